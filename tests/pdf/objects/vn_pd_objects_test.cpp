/*
 * Checks the exact bytes that objects write through pdftest::Written, and how indirect objects are
 * renumbered against a cross-reference table on save. It also checks how arrays, dictionaries,
 * clones and streams behave. Each test builds objects directly with no document (nullptr owner),
 * so references are never resolved.
 */
#include <gtest/gtest.h>

#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_xref.h"
#include "test_support.h"

using pdftest::Written;

TEST(ObjectWriters, GoldenBytes) {
  TvnPDInteger i(-5);
  EXPECT_EQ("-5", Written(i));
  // Writing an object also marks it as written.
  EXPECT_TRUE(i.GetIsWritten());
  TvnPDReal r1(2.0), r2(0.5), r3(-1.25), r4(0.0000004);
  EXPECT_EQ("2", Written(r1));
  EXPECT_EQ("0.5", Written(r2));
  EXPECT_EQ("-1.25", Written(r3));
  // Reals are written without trailing zeros, and a value as small as 0.0000004 comes out as "0".
  EXPECT_EQ("0", Written(r4));
  TvnPDBoolean t(true);
  EXPECT_EQ("true", Written(t));
  TvnPDNull n;
  EXPECT_EQ("null", Written(n));
  TvnPDName a("A B"), e(""), sp("   "), hash("A#23B");
  // A space inside a name is written as "#20", and an empty name writes as a bare "/".
  EXPECT_EQ("/A#20B", Written(a));
  EXPECT_EQ("/", Written(e));
  EXPECT_EQ("/   ", Written(sp));
  EXPECT_EQ("/A#23B", Written(hash));
  TvnPDName controls(std::string("\x0B" "A\x7F" "B\x80\xFF~!", 8));
  // Control bytes and bytes of 0x7F and above become "#" plus two uppercase hex digits, while
  // printable '~' and '!' stay as they are.
  EXPECT_EQ("/#0BA#7FB#80#FF~!", Written(controls));
  TvnPDName tab(std::string_view("\t"));
  EXPECT_EQ("/#09", Written(tab));
  TvnPDName nul(std::string_view("A\0B", 3));
  // Zero bytes inside a name are dropped on output.
  EXPECT_EQ("/AB", Written(nul));
  TvnPDIndirectRef ref(7, 2);
  // The generation given as 2 is both written and stored as 0.
  EXPECT_EQ("7 0 R", Written(ref));
  EXPECT_EQ(0u, ref.GetGenNumber());
  TvnPDString lit(std::string("a(b)\\"), false);
  // Literal strings escape '(', ')' and '\' with a backslash.
  EXPECT_EQ("(a\\(b\\)\\\\)", Written(lit));
  EXPECT_EQ("(a\\(b\\)\\\\)", Written(lit));  // the string itself is unchanged
  TvnPDString hex("48656C6C6F", true);
  EXPECT_EQ("Hello", hex.GetHexToString());
  EXPECT_EQ("<48656C6C6F>", Written(hex));
  TvnPDString odd("414", true);
  // With an odd number of digits, the last digit is the high nibble: "414" gives 0x41 0x40.
  EXPECT_EQ("\x41\x40", odd.GetHexToString());
  TvnPDString forHex(std::string_view("AB"));
  // Built from a string_view, the text is stored as UTF-16BE hex after a FEFF mark: "AB" becomes
  // "FEFF00410042".
  EXPECT_EQ("FEFF00410042", forHex.GetString());
  // Saving to a null stream throws ExInvalidStream.
  EXPECT_THROW(t.SaveToStream(nullptr, false, nullptr), PDBaseExceptions::ExInvalidStream);
}

TEST(ObjectWriters, IndirectRenumbering) {
  TvnPDXRef xref(nullptr, nullptr);
  xref.SetLastObjectNumber(11);
  auto out = TvnMemoryStream::Create("%PDF\n");
  // Moving to the end makes the object write after the 5-byte "%PDF\n" header.
  out->SetPosition(0, soEnd);
  TvnPDReal real(2.5, 40, 3);
  // The last number in use is 11, so the real numbered 40 is renumbered to 12 and written with
  // generation 0. Its start offset of 5 is recorded in entry 12 as uncompressed.
  real.SaveToStream(out.get(), false, &xref);
  EXPECT_EQ("%PDF\n12 0 obj\r\n2.5\r\nendobj\r\n", out->GetMemStore()->Data());
  EXPECT_EQ(12u, real.GetObjNumber());
  EXPECT_EQ(5u, xref.GetEntry(12).GetOffset());
  EXPECT_EQ(xeUnCompressed, xref.GetEntry(12).GetEntryType());
  // Unchanged and OnlyChanged: nothing written, number kept.
  TvnPDBoolean b(true, 30, 0);
  // The second argument asks that only changed objects be written.
  EXPECT_EQ(0u, b.SaveToStream(out.get(), true, &xref));
  EXPECT_EQ(30u, b.GetObjNumber());
}

TEST(Arrays, SharingCloneAssignAndWriting) {
  TvnPDArray arr(nullptr);
  // An empty array writes as "[ ]", and elements are separated by single spaces.
  EXPECT_EQ("[ ]", Written(arr));
  arr.Add(std::make_unique<TvnPDInteger>(1));
  arr.Add(std::make_unique<TvnPDInteger>(2));
  arr.Add(std::make_unique<TvnPDIndirectRef>(5, 0));
  EXPECT_EQ("[ 1 2 5 0 R ]", Written(arr));
  {
    // The clone shares its element list: the "X" added to arr afterwards shows in the clone as a
    // fourth element.
    auto clone = arr.Clone();
    arr.Add(std::make_unique<TvnPDName>("X"));
    EXPECT_EQ(4u, static_cast<TvnPDArray&>(*clone).GetLength());
  }
  // An index past the end gives a null object, not an exception.
  auto c7 = arr.GetClone(7);
  EXPECT_TRUE(c7->IsNull());
  // With no document to resolve through, Get returns the reference object itself.
  EXPECT_TRUE(arr.Get(2)->IsIndirectRef());  // no document: the reference itself
  TvnPDArray target(nullptr);
  target.Add(std::make_unique<TvnPDName>("N"));
  TvnPDArray src(nullptr);
  src.Add(std::make_unique<TvnPDInteger>(1));
  src.Add(std::make_unique<TvnPDInteger>(2));
  // Assign appends the source's elements after the ones target already holds, giving "[ /N 1 2 ]".
  target.Assign(src);
  EXPECT_EQ("[ /N 1 2 ]", Written(target));
  // Inserting at index 9 into a three-element array throws std::out_of_range.
  EXPECT_THROW(target.Insert(std::make_unique<TvnPDNull>(), 9), std::out_of_range);
}

TEST(Dictionaries, LookupRuleOrderAndWriting) {
  TvnPDDictionary d(nullptr);
  d.Add("Length", std::make_unique<TvnPDInteger>(5));
  d.Add("Length", std::make_unique<TvnPDInteger>(7));
  // Adding a key twice makes lookup give the later value, 7.
  EXPECT_EQ(7, d.LookUpInt("Length", 0));
  // Lookup falls back to a case-insensitive match when no exact key exists.
  EXPECT_EQ(7, d.LookUpInt("length", 0));
  d.Add("length", std::make_unique<TvnPDInteger>(9));
  EXPECT_EQ(7, d.LookUpInt("Length", 0));  // exact match first
  // A missing key gives a null object from LookUpClone, where LookUp gives nullptr.
  EXPECT_TRUE(d.LookUpClone("Missing")->IsNull());

  TvnPDDictionary k(nullptr);
  k.Add("C", std::make_unique<TvnPDInteger>(1));
  k.Add("Type", std::make_unique<TvnPDName>("Page"));
  k.Add("A", std::make_unique<TvnPDInteger>(2));
  k.SetKeyValue("Type", std::make_unique<TvnPDName>("Pages"));
  // After SetKeyValue the keys read back as A, C, Type, not in the order they were added.
  EXPECT_EQ("A", k.GetKey(0));
  EXPECT_EQ("C", k.GetKey(1));
  EXPECT_EQ("Type", k.GetKey(2));
  EXPECT_TRUE(k.IsDict("Pages"));
  // IsDict compares the /Type value case-sensitively.
  EXPECT_FALSE(k.IsDict("pages"));
  EXPECT_EQ("<</A 2 /C 1 /Type /Pages >>", Written(k));

  // A key that stands more than once (or in another case) is gone after
  // Remove, and SetKeyValue leaves only the new value.
  TvnPDDictionary twice(nullptr);
  twice.Add("F", std::make_unique<TvnPDInteger>(1));
  twice.Add("T", std::make_unique<TvnPDInteger>(2));
  twice.Add("F", std::make_unique<TvnPDInteger>(3));
  twice.Add("f", std::make_unique<TvnPDInteger>(4));
  // Remove drops both "F" entries and the lowercase "f".
  twice.Remove("F");
  EXPECT_EQ(nullptr, twice.LookUp("F"));
  EXPECT_EQ(nullptr, twice.LookUp("f"));
  EXPECT_EQ("<</T 2 >>", Written(twice));
  twice.Add("CA", std::make_unique<TvnPDInteger>(5));
  twice.Add("CA", std::make_unique<TvnPDInteger>(6));
  twice.SetKeyValue("CA", std::make_unique<TvnPDInteger>(7));
  EXPECT_EQ(7, twice.LookUpInt("CA", 0));
  EXPECT_EQ("<</T 2 /CA 7 >>", Written(twice));

  TvnPDDictionary key(nullptr);
  key.Add("A B#", std::make_unique<TvnPDInteger>(1));
  // Keys are escaped like names: the space becomes "#20" and the '#' becomes "#23".
  EXPECT_EQ("<</A#20B#23 1 >>", Written(key));
}

TEST(Objects, TypesAndClones) {
  TvnPDInteger big(0);
  big.SetValue(int64_t(1) << 40);
  // Integers hold 64 bits, so 2^40 survives Clone.
  EXPECT_EQ(int64_t(1) << 40, static_cast<TvnPDInteger&>(*big.Clone()).GetValue());
  TvnPDString s("x", false);
  EXPECT_EQ("AnsiString", s.GetTypeName());
  TvnPDStream st(nullptr);
  EXPECT_EQ(otStream, st.GetType());
  TvnPDBoolean a(true, 4, 0), b(false, 9, 1);
  // Assign copies the value but keeps the target's own object number, 4.
  a.Assign(b);
  EXPECT_EQ(4u, a.GetObjNumber());
  EXPECT_FALSE(a.GetValue());
  TvnPDName name("type");
  // IsName compares case-sensitively.
  EXPECT_FALSE(name.IsName("Type"));
  EXPECT_EQ(otCommand, TvnPDCommand("x").GetType());
}

TEST(Streams, CloneSharesDataAndEmbeddedWindow) {
  auto data = TvnMemoryStream::Create("abcdef");
  auto dict = std::make_unique<TvnPDDictionary>(nullptr);
  dict->Add("Length", std::make_unique<TvnPDInteger>(6));
  auto s = std::make_unique<TvnPDStream>(data, std::move(dict));
  // Clone shares the data stream, so it can still read "abcdef" after the original is destroyed.
  auto c = s->Clone();
  s.reset();
  EXPECT_EQ("abcdef", static_cast<TvnPDStream&>(*c).ReadAllData());

  auto src = TvnMemoryStream::Create("abcdef");
  // The window covers only the first 3 bytes of src. GetSize reports the bytes left, which is 1
  // after two reads, and GetChar returns -1 past the end.
  TvnEmbededStream w(src.get(), 3, true);
  EXPECT_EQ('a', w.GetChar());
  EXPECT_EQ('b', w.GetChar());
  EXPECT_EQ(1u, w.GetSize());
  EXPECT_EQ('c', w.GetChar());
  EXPECT_EQ(-1, w.GetChar());
  EXPECT_EQ('d', src->GetChar());  // the window consumed exactly its bytes
}
