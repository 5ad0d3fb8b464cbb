// The CFF operator table, the entry reader and the per-font layout with its
// accessors and adders.
#include <gtest/gtest.h>

#include "pdf/fonts/cff_builder.h"
#include "pdf/fonts/engine/vn_cff.h"

namespace {

using namespace cff_builder;

// Copies the characters of a builder string byte for byte into the Bytes that TvnCFFDataTypes
// reads, so N and Op output can be parsed directly.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(CFFCommands, TableKeysAndNames) {
  const TvnCFFCommands& table = TvnCFFCommands::Table();
  struct TCase {
    int32_t Key;
    const char* Name;  // nullptr: not registered
  };
  // The cases mix one-byte keys with keys of 1200 and above; 1215, 1216, 12 and 22 are keys the
  // table must answer with null.
  const TCase cases[] = {{0, "version"},         {17, "Charstrings"}, {127, "FontMatrix"}, {1230, "ROS"},
                         {1238, "FontName"},     {19, "Subrs"},       {21, "nominalWidthX"}, {1219, "initialRandomSeed"},
                         {1215, nullptr},        {1216, nullptr},     {12, nullptr},       {22, nullptr}};
  for (const TCase& c : cases) {
    // Lookup by key hands back an owned unique_ptr, a separate object for each call, so it is
    // never the table's own entry.
    std::unique_ptr<TvnCFFCommands> op = table.GetOperator(c.Key);
    if (!c.Name) {
      EXPECT_EQ(op, nullptr) << c.Key;
      continue;
    }
    ASSERT_NE(op, nullptr) << c.Key;
    EXPECT_EQ(op->GetCommandValue(), c.Key);
    EXPECT_EQ(op->GetCommandName(), c.Name);
    // By key a copy; by name the table's own object.
    const TvnCFFCommands* byName = table.GetOperator(std::string(c.Name));
    ASSERT_NE(byName, nullptr);
    EXPECT_NE(byName, op.get());
    EXPECT_EQ(byName, table.FindOperator(c.Key));
    EXPECT_EQ(byName->GetCommandValue(), c.Key);
  }
  // Name lookup matches the exact spelling, case included.
  EXPECT_EQ(table.GetOperator(std::string("CharStrings")), nullptr);  // registered as "Charstrings"
  // 34 Top DICT and 18 Private DICT operators.
  int registered = 0;
  // Keys 0 to 1299 cover every case above, the highest being 1238, so the count covers the whole
  // table.
  for (int32_t key = 0; key < 1300; ++key) registered += table.FindOperator(key) != nullptr;
  EXPECT_EQ(registered, 52);
}

// A default-built TvnCFFCommands already holds the full table; registering evicts any entry that
// shares either the key or the name.
TEST(CFFCommands, RegisterReplacesTheSameKeyOrName) {
  TvnCFFCommands table;
  // Key 13 now maps to "Unique", so the old name "UniqueID" no longer resolves.
  table.RegisterCommand(13, "Unique");  // the key of "UniqueID" under a new name
  EXPECT_EQ(table.GetOperator(std::string("UniqueID")), nullptr);
  EXPECT_EQ(table.GetOperator(13)->GetCommandName(), "Unique");
  // Moving "version" to key 500 leaves key 0 with no operator.
  table.RegisterCommand(500, "version");  // the name of key 0 under a new key
  EXPECT_EQ(table.GetOperator(0), nullptr);
  EXPECT_EQ(table.GetOperator(std::string("version"))->GetCommandValue(), 500);
  // An operator built from a key and a name stands alone: its setters change only its own fields,
  // and it answers no lookups.
  TvnCFFCommands single(7, "OtherBlues");
  single.SetCommandValue(8);
  single.SetCommandName("FamilyBlues");
  EXPECT_EQ(single.GetCommandValue(), 8);
  EXPECT_EQ(single.GetCommandName(), "FamilyBlues");
  EXPECT_EQ(single.GetOperator(8), nullptr);  // a single operator has no table
}

TEST(CFFReader, EntriesAndOperators) {
  // Operands 1 and 2 end at escaped operator 1207; operand 3 ends at unregistered 1215; operands 4
  // and 5 reach the end of data with no operator.
  TvnCFFDataTypes r(B(N(1) + N(2) + Op(1207) + N(3) + Op(1215) + N(4) + N(5)));
  // ReadEntry collects numbers until an operator byte, then resolves it; escaped 1207 resolves to
  // key 127, "FontMatrix".
  TvnCFFDictEntry first = TvnCFFHeaderAndIndexReader::ReadEntry(r);
  EXPECT_EQ(first.FOperands, (std::vector<double>{1, 2}));
  EXPECT_EQ(first.FKey, 127);
  EXPECT_EQ(first.FName, "FontMatrix");
  // An escaped operator the table does not know keeps its key.
  TvnCFFDictEntry second = TvnCFFHeaderAndIndexReader::ReadEntry(r);
  EXPECT_EQ(second.FKey, 1215);
  EXPECT_EQ(second.FName, "");
  // The data ends inside an entry: no operator.
  TvnCFFDictEntry last = TvnCFFHeaderAndIndexReader::ReadEntry(r);
  EXPECT_EQ(last.FOperands, (std::vector<double>{4, 5}));
  EXPECT_EQ(last.FKey, -1);
  EXPECT_FALSE(r.HasRemaining());

  // ReadOperator takes the first byte already read by the caller as b0 and reads an escape's
  // second byte itself; Op(5) resolves to "FontBBox".
  TvnCFFDataTypes ops(B(Op(1230) + Op(1215) + Op(5)));
  for (const char* want : {"ROS", "", "FontBBox"}) {
    const int32_t b0 = ops.Read();
    std::unique_ptr<TvnCFFCommands> op = TvnCFFHeaderAndIndexReader::ReadOperator(ops, b0);
    // A null result for the unknown 1215 is compared as an empty name.
    EXPECT_EQ(op ? op->GetCommandName() : std::string(), want);
  }
  EXPECT_FALSE(ops.HasRemaining());
}

TEST(CFFLayout, AddersKeepTheFirstValueExceptTopDictObjects) {
  TvnCFFDataLayout layout;
  // The second "Weight" is ignored because primitive adders keep the first value stored under a
  // name.
  layout.AddValueToTopDictOfPrimitives("Weight", std::string("Bold"));
  layout.AddValueToTopDictOfPrimitives("Weight", std::string("Light"));
  layout.AddValueToTopDictOfPrimitives("ItalicAngle", -12.0);
  layout.AddValueToTopDictOfPrimitives("isFixedPitch", true);
  EXPECT_EQ(std::get<std::string>(layout.GetTopDictOfPrimitives().at("Weight")), "Bold");
  EXPECT_EQ(std::get<double>(layout.GetTopDictOfPrimitives().at("ItalicAngle")), -12.0);
  EXPECT_TRUE(std::get<bool>(layout.GetTopDictOfPrimitives().at("isFixedPitch")));

  layout.AddValueToPrivateDictOfPrimitives("BlueScale", 0.04);
  layout.AddValueToPrivateDictOfPrimitives("BlueScale", 0.5);
  EXPECT_EQ(std::get<double>(layout.GetPrivateDictOfPrimitives().at("BlueScale")), 0.04);

  const std::vector<double> a = {1, 2}, b = {3, 4};
  // A null pointer stores nothing, so a later real value can still become the first.
  layout.AddValueToPrivateDictOfObjects("BlueValues", nullptr);
  EXPECT_EQ(layout.GetPrivateDictOfObjects().count("BlueValues"), 0u);
  layout.AddValueToPrivateDictOfObjects("BlueValues", &a);
  // b is ignored because a is already stored, so the stored array equals a.
  layout.AddValueToPrivateDictOfObjects("BlueValues", &b);
  EXPECT_EQ(layout.GetPrivateDictOfObjects().at("BlueValues"), a);
  // The Top DICT's arrays: the last value stays, nullptr changes nothing.
  layout.AddValueToTopDictOfObjects("FontMatrix", &a);
  layout.AddValueToTopDictOfObjects("FontMatrix", &b);
  layout.AddValueToTopDictOfObjects("FontMatrix", nullptr);
  EXPECT_EQ(layout.GetTopDictOfObjects().at("FontMatrix"), b);

  TvnCFFDictEntry entry;
  entry.FOperands = {9};
  entry.FKey = 13;
  entry.FName = "UniqueID";
  // The stored operands stay {9} although the same entry is changed to {10} and added again, so
  // the first add keeps its own value and the second is ignored.
  layout.AddValueToTopDict("UniqueID", &entry);
  entry.FOperands = {10};
  layout.AddValueToTopDict("UniqueID", &entry);
  // A null entry leaves the Private DICT empty.
  layout.AddValueToPrivateDict("Subrs", nullptr);
  EXPECT_EQ(layout.GetTopDict().at("UniqueID").FOperands, std::vector<double>{9});
  EXPECT_TRUE(layout.GetPrivateDict().empty());
}

TEST(CFFLayout, SettersAndGetters) {
  TvnCFFDataLayout layout;
  // A fresh layout starts with null header, name index, encoding and charset.
  EXPECT_EQ(layout.GetHead(), nullptr);
  EXPECT_EQ(layout.GetNameIndex(), nullptr);
  EXPECT_EQ(layout.GetEncoding(), nullptr);
  EXPECT_EQ(layout.GetCharset(), nullptr);
  TvnCFFHeader header;
  header.SetMajor(1);
  header.SetMinor(0);
  header.SetHdrSize(4);
  header.SetOffSize(2);
  layout.SetHead(&header);
  EXPECT_EQ(layout.GetHead()->GetHdrSize(), 4);
  EXPECT_EQ(layout.GetHead()->GetOffSize(), 2);
  layout.SetFontName("Test");
  EXPECT_EQ(layout.GetFontName(), "Test");
  auto names = std::make_unique<TvnCFFIndex>();
  names->Fcount = 1;
  const TvnCFFIndex* raw = names.get();
  // Indexes are handed over as unique_ptr; the getter returns the same raw pointer that was moved
  // in.
  layout.SetNameIndex(std::move(names));
  layout.SetTopDictIndex(std::make_unique<TvnCFFIndex>());
  layout.SetStringIndex(std::make_unique<TvnCFFIndex>());
  EXPECT_EQ(layout.GetNameIndex(), raw);
  EXPECT_NE(layout.GetTopDictIndex(), nullptr);
  EXPECT_NE(layout.GetStringIndex(), nullptr);
  auto globals = std::make_shared<TvnCFFIndex>();
  // Subr indexes are shared_ptr; the getter returns the shared object's raw pointer.
  layout.Setglobalsubrindex(globals);
  layout.Setlocalsubrindex(std::make_shared<TvnCFFIndex>());
  EXPECT_EQ(layout.Getglobalsubrindex(), globals.get());
  EXPECT_NE(layout.Getlocalsubrindex(), nullptr);
  layout.SetEncoding(std::make_unique<TvnCFFStandardEncoding>());
  layout.SetCharset(std::make_unique<TvnCFFISOAdobeCharset>());
  // The standard encoding maps code 65 to SID 34, and the ISO Adobe charset maps SID 34 back to
  // its glyph name.
  EXPECT_EQ(layout.GetEncoding()->GetSID(65), 34);        // "A"
  EXPECT_EQ(layout.GetCharset()->GetName(34), "A");
  // Whole-map setters replace the stored dictionaries; empty maps are accepted.
  layout.SetCharStringsDict({{".notdef", 0}, {"A", 1}});
  EXPECT_EQ(layout.GetCharStringsDict().at("A"), 1);
  layout.SetTopDictOfPrimitives({{"FullName", std::string("Test Regular")}});
  layout.SetTopDictOfObjects({{"FontBBox", {0, -200, 1000, 800}}});
  layout.SetPrivateDictOfPrimitives({{"StdVW", 80.0}});
  layout.SetPrivateDictOfObjects({{"StemSnapV", {80, 90}}});
  layout.SetTopDict({});
  layout.SetPrivateDict({});
  EXPECT_EQ(std::get<std::string>(layout.GetTopDictOfPrimitives().at("FullName")), "Test Regular");
  EXPECT_EQ(layout.GetTopDictOfObjects().at("FontBBox")[1], -200);
  EXPECT_EQ(std::get<double>(layout.GetPrivateDictOfPrimitives().at("StdVW")), 80);
  EXPECT_EQ(layout.GetPrivateDictOfObjects().at("StemSnapV").size(), 2u);
}

}  // namespace
