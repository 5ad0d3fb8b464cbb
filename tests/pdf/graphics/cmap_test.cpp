/*
 * Tests PostScript tokenizing, the CMap parser's range, character and system-info tables, and
 * TvnPDCMap's decoding of byte strings into CIDs or Unicode values. Programs come from memory
 * streams through Tokens, Parse and FromText, or are written as files into a per-test CMapFolder
 * and loaded by name through MakeCMap, which also exercises name checks, usecmap chains and a
 * Unicode companion map. GetCID takes a start index and reports through its out-parameter how many
 * bytes it used; every caller advances by that count, so a result of at least one byte is what
 * keeps decoding loops finite. SystemCMap tests run only where the poppler CMap files are
 * installed.
 */
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "pdf/graphics/cmap_search_path.h"
#include "pdf/graphics/limits.h"
#include "pdf/graphics/vn_pd_cmap.h"
#include "pdf/graphics/vn_pd_cmap_parser.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"

namespace {

namespace fs = std::filesystem;

// Collects tokens until GetNextToken returns false; the token left by that last call must be
// empty, so a failing call leaves no text behind.
std::vector<std::string> Tokens(const std::string& AText) {
  RefPtr<TvnMemoryStream> s = TvnMemoryStream::Create(AText);
  TvnPSTokenizer t(s.get());
  std::vector<std::string> out;
  std::string tok;
  while (t.GetNextToken(tok)) out.push_back(tok);
  EXPECT_TRUE(tok.empty());
  return out;
}

// The constructor parses the whole program, so parse errors are thrown from this call, which
// RefusesBadNumbers relies on.
TvnPDCMapParser Parse(const std::string& AText) {
  RefPtr<TvnMemoryStream> s = TvnMemoryStream::Create(AText);
  return TvnPDCMapParser(s.get());
}

// The default folder does not exist, so any file lookup the program triggers finds nothing.
std::unique_ptr<TvnPDCMap> FromText(const std::string& AText, const std::string& AFolder = "/nonexistent/") {
  RefPtr<TvnMemoryStream> s = TvnMemoryStream::Create(AText);
  return TvnPDCMap::MakeCMapFromStream(s.get(), "", "Test", AFolder);
}

// A folder of CMap files for one test, removed afterwards.
class CMapFolder {
 public:
  CMapFolder() {
    // The process id and a shared counter keep folders apart between concurrent test processes and
    // between tests of one process.
    FPath = fs::temp_directory_path() / ("cmap_test_" + std::to_string(getpid()) + "_" + std::to_string(++FCount));
    fs::create_directories(FPath);
  }
  ~CMapFolder() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(FPath, ec);
  }
  void Write(const std::string& AName, const std::string& AText) const {
    // Binary mode writes the bytes unchanged; the temporary stream closes at the end of the
    // statement, so the file is complete before any load.
    std::ofstream(FPath / AName, std::ios::binary) << AText;
  }
  // Ends in a separator because MakeCMap is handed folder prefixes in that form.
  std::string Folder() const { return FPath.string() + "/"; }

 private:
  fs::path FPath;
  static inline int FCount = 0;
};

// Hex strings lose their inner whitespace, comments run to the line end, and a "<" token runs to
// the first ">", so "<< /A 1 >>" becomes one spaceless token plus a lone ">".
TEST(PSTokenizer, CutsTokens) {
  const struct {
    const char* In;
    std::vector<std::string> Out;
  } kCases[] = {
      {"/Registry (Adobe) def", {"/Registry", "(Adobe)", "def"}},
      {"(a\\)b) c", {"(a\\)b)", "c"}},
      {"<00 41> <0041>", {"<0041>", "<0041>"}},
      {"[<01>]", {"[", "<01>", "]"}},
      {"% comment <00>\r\n12 begincidrange", {"12", "begincidrange"}},
      {"<< /A 1 >>", {"<</A1>", ">"}},  // "<" runs to the first ">"
      {"}bind def", {"}bind", "def"}},
      {"", {}},
      {"   \t\n", {}},
      {"(unterminated", {"(unterminated"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(Tokens(c.In), c.Out) << c.In;
  // A lone 0 byte inside a token is dropped.
  EXPECT_EQ(Tokens(std::string("abc\0def", 7)), std::vector<std::string>{"abcdef"});
  // A 1000-character run is cut to a 255-character token.
  EXPECT_EQ(Tokens(std::string(1000, 'x'))[0].size(), 255u);
}

// 0x0151 lies only in <0100> <01FF> 5000, so its CID is 5000 plus the offset 0x51, that is 5081;
// 0x0150 also lies in the later one-code range and takes its 7000.
TEST(CMapParser, RangesCharsAndSystemInfo) {
  auto p = Parse(
      "/CIDSystemInfo 3 dict dup begin /Registry (Adobe) def /Ordering (Japan1) def\n"
      "/Supplement 2 def end def\n/WMode 1 def\n"
      "2 beginbfrange\n<20> <7E> <0020>\n<80> <80> [<20AC>]\nendbfrange\n"
      "1 begincidrange\n<0000> <FFFF> 0\nendcidrange\n"
      "2 begincidrange\n<0100> <01FF> 5000\n<0150> <0150> 7000\nendcidrange\n"
      "1 beginbfchar\n<41> <0041>\nendbfchar\n"
      "1 begincidrange\n<0041> <0041> 9\nendcidrange\n"
      "endcmap\n"
      "1 begincidrange <0041> <0041> 777 endcidrange\n");
  EXPECT_EQ(p.Registry(), "Adobe");
  EXPECT_EQ(p.Ordering(), "Japan1");
  EXPECT_EQ(p.Supplement(), "2");
  EXPECT_EQ(p.WMode(), 1);
  EXPECT_EQ(p.GetCIDCount(), 6u);  // nothing after endcmap
  EXPECT_EQ(p.GetCodeCount(), 1u);
  EXPECT_EQ(p.GetCID(0x1234), 0x1234);  // the identity range
  EXPECT_EQ(p.GetCID(0x0150), 7000);    // the later range wins
  EXPECT_EQ(p.GetCID(0x0151), 5000 + 0x51);
  EXPECT_EQ(p.GetCode(0x41), 0x41);  // bfchar before the range holding 0x41
  EXPECT_EQ(p.GetCID(0x41), 9);
  EXPECT_EQ(p.GetCode(0x42), 0x42);
  // 0x20 and 0x80 lie in ranges written with one-byte bounds; 0x81 lies only in two-byte ones.
  EXPECT_TRUE(p.IsSingleByteCodeRange(0x20));
  EXPECT_TRUE(p.IsSingleByteCodeRange(0x80));
  EXPECT_FALSE(p.IsSingleByteCodeRange(0x81));
  // Codes below zero or above 0xFFFF fall in no range and give -1.
  EXPECT_EQ(p.GetCID(-5), -1);
  EXPECT_EQ(p.GetCID(0x10000), -1);
}

// The fixed seed makes the ranges reproducible; the reference scan walks ranges from the last
// backwards, so a code in a range from 100 to 150 with destination 9000 expects 9020 for code 120
// unless a later range holds it.
TEST(CMapParser, OverlappingRangesMatchALinearScan) {
  // Random overlapping ranges; the last range holding a code wins.
  std::mt19937 rng(7);
  struct TRange {
    int64_t Lo, Hi, Dest;
  };
  std::vector<TRange> ranges;
  std::string text = "300 begincidrange\n";
  char buf[64];
  for (int i = 0; i < 300; ++i) {
    int64_t lo = rng() % 2000, len = rng() % 300, dest = rng() % 60000;
    ranges.push_back({lo, lo + len, dest});
    snprintf(buf, sizeof buf, "<%04llx> <%04llx> %lld\n", (long long)lo, (long long)(lo + len), (long long)dest);
    text += buf;
  }
  text += "endcidrange\n1 begincidrange <0500> <0400> 9 endcidrange\n";  // reversed: holds nothing
  auto p = Parse(text);
  // Codes run from -2 past the highest possible bound, 1999 plus 299, so values outside every
  // range are checked too.
  for (int64_t c = -2; c < 2400; ++c) {
    int64_t want = -1;
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
      if (it->Lo <= c && c <= it->Hi) {
        want = c - it->Lo + it->Dest;
        break;
      }
    ASSERT_EQ(p.GetCID(c), want) << c;
  }
}

// Each code of an array bfrange takes the element at its offset from the low bound, and a
// four-byte destination is kept whole.
TEST(CMapParser, BfrangeArrayAndLongDestinations) {
  auto p = Parse(
      "1 beginbfrange\n<80> <82> [<20AC> <0066006C> <D835DC00>]\nendbfrange\n"
      "2 beginbfchar\n<0001> <00660069> <0002> /space\nendbfchar\n");
  EXPECT_EQ(p.GetCode(0x80), 0x20AC);
  EXPECT_EQ(p.GetCode(0x81), 0x0066006C);
  EXPECT_EQ(p.GetCode(0x82), 0xD835DC00LL);  // a surrogate pair fits, unsigned
  EXPECT_EQ(p.GetCode(0x0001), 0x0066);      // a ligature's code is its first unit
  EXPECT_EQ(p.GetCode(0x0002), -1);          // a glyph name carries no value
}

// GetText returns only texts of two or more units, cut to kMaxCMapTextUnits; an unmapped code
// gives an empty text.
TEST(CMapParser, SingleCodeTextsKeepEveryUnit) {
  std::string word = "<";
  for (int i = 0; i < 40; ++i) word += "0061";  // 40 units: more than are kept
  word += ">";
  auto p = Parse("5 beginbfchar\n<01> <00660066006C> <02> <D835DC00> <03> <0041> <04> " + word +
                 "\n<05> <00660069>\nendbfchar\n1 beginbfchar <05> <0046> endbfchar\n");
  EXPECT_EQ(p.GetText(0x01), u"ffl");
  EXPECT_EQ(p.GetText(0x02), std::u16string({char16_t(0xD835), char16_t(0xDC00)}));  // a surrogate pair
  EXPECT_EQ(p.GetText(0x03), u"");  // one unit: GetCode gives it
  EXPECT_EQ(p.GetText(0x04), std::u16string(kMaxCMapTextUnits, u'a'));
  EXPECT_EQ(p.GetText(0x05), u"");  // a later one-unit entry wins
  EXPECT_EQ(p.GetCode(0x05), 0x46);
  EXPECT_EQ(p.GetText(0x06), u"");
  // Through usecmap the base's texts serve only the codes the program does
  // not map itself.
  auto base = Parse("2 beginbfchar <01> <00660066006C> <02> <00660069> endbfchar");
  auto own = Parse("1 beginbfchar <02> <0041> endbfchar");
  own.InheritFrom(base);
  EXPECT_EQ(own.GetText(0x01), u"ffl");
  EXPECT_EQ(own.GetText(0x02), u"");
  EXPECT_EQ(own.GetCode(0x02), 0x41);
}

TEST(CMapParser, RefusesBadNumbers) {
  // Nine hex digits, a destination that is no number, bad hex digits and a code that is no hex
  // string each throw EConvertError.
  const char* kBad[] = {
      "/WMode x def",
      "1 begincidrange\n<000000000> <000000001> 1\nendcidrange",  // 9 digits
      "1 begincidrange\n<0000> <00FF> abc\nendcidrange",
      "1 begincidchar\n<00GG> 1\nendcidchar",
      "1 begincidchar\nx 1\nendcidchar",
  };
  for (const char* text : kBad) EXPECT_THROW(Parse(text), vnMethods::EConvertError) << text;
  // Truncated programs stop quietly.
  for (const char* text : {"1 begincidrange <00>", "1 begincidrange <00> <01>", "1 beginbfchar <01>", "/Registry"})
    EXPECT_NO_THROW(Parse(text)) << text;
}

// Decoding at index 1 reads 0x8002 from the two-byte space, giving 1000 plus 2; at index 6 it
// reads 0xB0000100, giving 40000 plus 256.
TEST(CMap, CodeSpacesOfOneToFourBytes) {
  auto cmap = FromText(
      "4 begincodespacerange\n<00> <7F>\n<8000> <8FFF>\n<A00000> <A0FFFF>\n<B0000000> <B0FFFFFF>\n"
      "endcodespacerange\n"
      "4 begincidrange\n<00> <7F> 1\n<8000> <8FFF> 1000\n<A00000> <A0FFFF> 20000\n"
      "<B0000000> <B0FFFFFF> 40000\nendcidrange\n");
  ASSERT_NE(cmap, nullptr);
  const std::string s("\x41\x80\x02\xA0\x00\x05\xB0\x00\x01\x00\x42", 11);
  const struct {
    size_t Index;
    int Processed;
    uint16_t CID;
  } kSteps[] = {{0, 1, 0x42}, {1, 2, 1002}, {3, 3, 20005}, {6, 4, static_cast<uint16_t>(40000 + 256)}, {10, 1, 0x43}};
  for (const auto& st : kSteps) {
    int processed = 0;
    EXPECT_EQ(cmap->GetCID(s, st.Index, processed, true), st.CID) << st.Index;
    EXPECT_EQ(processed, st.Processed) << st.Index;
  }
  // Bytes no code space holds: unmapped, and the decoder moves on by the
  // length of a code starting with that byte.
  int processed = 0;
  // A lone lead byte of the three-byte space and a byte outside every space each give 0xFFFF and
  // consume one byte.
  EXPECT_EQ(cmap->GetCID(std::string("\xA0", 1), 0, processed, true), 0xFFFF);
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(cmap->GetCID(std::string("\x90\x01\x02", 3), 0, processed, true), 0xFFFF);
  EXPECT_EQ(processed, 1);
  // 0xB0010203 is 0x010203 into its range, so the CID 40000 plus 66051 is cut to 16 bits, 40515.
  EXPECT_EQ(cmap->GetCID(std::string("\xB0\x01\x02\x03", 4), 0, processed, true), 0x0000 + ((40000 + 0x010203) & 0xFFFF));
  EXPECT_EQ(processed, 4);
}

// 0x0041 falls in the range at offset 1, giving 101; 0x0042 takes its cidchar value 7; an unmapped
// code still consumes its two bytes.
TEST(CMap, SingleCodesMapBesideRanges) {
  // cidchar entries (the predefined Unicode CMaps use them for most
  // characters) map codes as ranges do, and win inside a range.
  auto cmap = FromText(
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
      "2 begincidchar\n<76ee> 2850\n<0042> 7\nendcidchar\n"
      "1 begincidrange\n<0040> <0045> 100\nendcidrange\n");
  ASSERT_NE(cmap, nullptr);
  const struct {
    const char* Code;
    uint16_t CID;
  } kCases[] = {{"\x76\xee", 2850}, {"\x00\x42", 7}, {"\x00\x41", 101}, {"\x76\xef", 0xFFFF}};
  for (const auto& c : kCases) {
    int processed = 0;
    EXPECT_EQ(cmap->GetCID(std::string(c.Code, 2), 0, processed, true), c.CID);
    EXPECT_EQ(processed, 2);
  }
}

// With no code spaces, 0x41 maps through the one-byte range to 0x41 minus 0x20 plus 1, 34; at 0x81
// the decoder takes two bytes, 0x8140, which the identity range maps to itself.
TEST(CMap, WithoutCodeSpacesAlwaysProgresses) {
  auto cmap = FromText("1 begincidrange\n<0000> <FFFF> 0\nendcidrange\n1 begincidrange\n<20> <7E> 1\nendcidrange\n");
  int processed = 0;
  const std::string s("\x41\x81\x40\x81", 4);
  EXPECT_EQ(cmap->GetCID(s, 0, processed, true), 0x41 - 0x20 + 1);
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(cmap->GetCID(s, 1, processed, true), 0x8140);
  EXPECT_EQ(processed, 2);
  processed = 0;
  EXPECT_EQ(cmap->GetCID(s, 3, processed, true), 0x81);
  EXPECT_EQ(processed, 1);  // one byte left: the decoder still moves on
  EXPECT_EQ(cmap->GetCID(s, 4, processed, true), 0xFFFF);
  EXPECT_EQ(processed, 1);
  // Decoding a whole string ends whatever the bytes.
  const std::string junk("\xFF\x00\xFF\x81", 4);
  size_t i = 0, steps = 0;
  // The step cap stops a decoder that never advances, and the final check proves the four bytes
  // ended well inside it.
  while (i < junk.size() && steps < 10) {
    cmap->GetCID(junk, i, processed, true);
    ASSERT_GE(processed, 1);
    i += processed;
    ++steps;
  }
  EXPECT_LT(steps, 10u);
}

TEST(CMap, IdentityNeedsNoFile) {
  // No file is read for these names, so no parser exists; two bytes map to their big-endian value
  // and a trailing byte to itself.
  for (const char* name : {"Identity-H", "IdentityH", "Identity", "Identity-V"}) {
    auto cmap = TvnPDCMap::MakeCMap("", name, "/nonexistent/");
    ASSERT_NE(cmap, nullptr) << name;
    EXPECT_EQ(cmap->WMode(), std::string(name) == "Identity-V" ? wmVertical : wmHorizontal);
    EXPECT_EQ(cmap->CMapParser(), nullptr);
    int processed = 0;
    EXPECT_EQ(cmap->GetCID(std::string("\x12\x34\x56", 3), 0, processed, true), 0x1234);
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(cmap->GetCID(std::string("\x12\x34\x56", 3), 2, processed, true), 0x56);
    EXPECT_FALSE(cmap->IsSingleByteCodeRange(0x12));
  }
  EXPECT_EQ(TvnPDCMap::MakeCMap("", "Identity-H", "/x/")->cMapName(), "Identity-H");
}

TEST(CMapSearchPath, NamesAreChecked) {
  const struct {
    const char* Name;
    bool Valid;
  } kCases[] = {
      {"UniJIS-UCS2-H", true}, {"90ms-RKSJ-H", true}, {"Adobe_Japan1.x", true}, {"", false},
      {".hidden", false},      {"..", false},         {"../etc/passwd", false}, {"a/b", false},
      {"/dev/zero", false},    {"a\\b", false},       {"a b", false},           {"ab\n", false},
  };
  // Rejected are the empty name, a leading dot, either path separator and whitespace or control
  // characters.
  for (const auto& c : kCases) EXPECT_EQ(vnCMapSearchPath::IsValidCMapName(c.Name), c.Valid) << c.Name;

  CMapFolder dir;
  dir.Write("Good-H", "1 begincidrange <00> <FF> 5 endcidrange");
  fs::create_directories(dir.Folder() + "sub");
  dir.Write("sub/Inner-H", "1 begincidrange <00> <FF> 5 endcidrange");
  EXPECT_NE(TvnPDCMap::MakeCMap("", "Good-H", dir.Folder()), nullptr);
  // Names that climb out of the folder, descend into it or point elsewhere give nullptr even where
  // the file exists, as does a missing file.
  for (const char* name : {"../Good-H", "sub/Inner-H", "/dev/zero", ".", "..", "Missing-H"})
    EXPECT_EQ(TvnPDCMap::MakeCMap("", name, dir.Folder() + "sub/"), nullptr) << name;
  // A folder written the Windows way still works.
  std::string backslashed = dir.Folder();
  // The trailing slash becomes a backslash.
  backslashed.back() = '\\';
  EXPECT_NE(TvnPDCMap::MakeCMap("", "Good-H", backslashed), nullptr);
}

// Base-V maps 0x0001 to 7 itself and takes 0x0005 from Base-H as 100 plus 5, and the Registry
// comes from Base-H as well.
TEST(CMap, UseCMapChainIsFollowedAndBounded) {
  CMapFolder dir;
  dir.Write("Base-H", "/Registry (Test) /Ordering (X) 1 begincidrange <0000> <FFFF> 100 endcidrange");
  dir.Write("Base-V", "/Base-H usecmap /WMode 1 def 1 begincidrange <0001> <0001> 7 endcidrange");
  // A cycle: each uses the other.
  dir.Write("Loop-A", "/Loop-B usecmap 1 begincidrange <0000> <0000> 1 endcidrange");
  dir.Write("Loop-B", "/Loop-A usecmap 1 begincidrange <0001> <0001> 2 endcidrange");
  // A chain longer than any real one.
  for (int i = 0; i < 30; ++i)
    dir.Write("Chain-" + std::to_string(i),
              "/Chain-" + std::to_string(i + 1) + " usecmap 1 begincidrange <" +
                  std::string(i < 16 ? "000" : "00") + [&] {
                    // Writes i in hex after a prefix that keeps four digits: i 5 gives "0005", i
                    // 20 gives "0014".
                    char b[8];
                    snprintf(b, sizeof b, "%x", i);
                    return std::string(b);
                  }() + "> <00ff> " + std::to_string(i) + " endcidrange");
  // A usecmap name that would escape the folder.
  dir.Write(".Hidden-H", "1 begincidrange <0003> <0003> 4 endcidrange");
  dir.Write("Escape-H", "/.Hidden-H usecmap 1 begincidrange <0002> <0002> 3 endcidrange");

  auto v = TvnPDCMap::MakeCMap("", "Base-V", dir.Folder());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->WMode(), wmVertical);
  int processed = 0;
  EXPECT_EQ(v->GetCID(std::string("\x00\x01", 2), 0, processed, true), 7);
  EXPECT_EQ(v->GetCID(std::string("\x00\x05", 2), 0, processed, true), 105);  // from Base-H
  EXPECT_EQ(v->CMapParser()->Registry(), "Test");

  // Loading a cycle ends, and each file's own range survives.
  auto loop = TvnPDCMap::MakeCMap("", "Loop-A", dir.Folder());
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->CMapParser()->GetCID(0), 1);
  EXPECT_EQ(loop->CMapParser()->GetCID(1), 2);

  auto chain = TvnPDCMap::MakeCMap("", "Chain-0", dir.Folder());
  ASSERT_NE(chain, nullptr);
  // The thirty-link chain is cut off, leaving at most ten ranges.
  EXPECT_LE(chain->CMapParser()->GetCIDCount(), 10u);

  // The rejected usecmap name is ignored, so only Escape-H's own range is loaded.
  auto escape = TvnPDCMap::MakeCMap("", "Escape-H", dir.Folder());
  ASSERT_NE(escape, nullptr);
  EXPECT_EQ(escape->CMapParser()->GetCIDCount(), 1u);
}

// 0x0042 maps to CID 11; with the last argument false that CID goes through the companion map,
// where the bfchar value 0xE9 holds instead of the range's 0x62.
TEST(CMap, UnicodeCompanionMap) {
  CMapFolder dir;
  dir.Write("Test-H",
            "/CIDSystemInfo 2 dict dup begin /Registry (Test) def /Ordering (X) def end def\n"
            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            "1 begincidrange <0041> <0043> 10 endcidrange\n");
  dir.Write("Test-X-UCS2", "1 beginbfrange <000A> <000C> <0061> endbfrange\n1 beginbfchar <000B> <00E9> endbfchar\n");
  auto cmap = TvnPDCMap::MakeCMap("Test-X-UCS2", "Test-H", dir.Folder());
  ASSERT_NE(cmap, nullptr);
  ASSERT_NE(cmap->UCSParser(), nullptr);
  int processed = 0;
  const std::string s("\x00\x41\x00\x42", 4);
  EXPECT_EQ(cmap->GetCID(s, 0, processed, true), 10);     // embedded font: the CID
  EXPECT_EQ(cmap->GetCID(s, 0, processed, false), 0x61);  // otherwise Unicode
  EXPECT_EQ(cmap->GetCID(s, 2, processed, false), 0xE9);
}

TEST(CMap, DamagedProgramsFailCleanly) {
  CMapFolder dir;
  // The ten-digit code throws out of MakeCMap itself; a null stream gives nullptr, and runs of "<"
  // or a broken code-space list parse without throwing.
  dir.Write("Bad-H", "1 begincidrange <0000000000> <01> 0 endcidrange");
  EXPECT_THROW(TvnPDCMap::MakeCMap("", "Bad-H", dir.Folder()), vnMethods::EConvertError);
  EXPECT_EQ(TvnPDCMap::MakeCMapFromStream(nullptr, "", "X"), nullptr);
  EXPECT_NO_THROW(FromText(std::string(5000, '<')));
  EXPECT_NO_THROW(FromText("begincodespacerange <00> <FFFF> <0> <1> 12 34 <000000000000> <01> endcodespacerange"));
}

// Predefined CMaps of the system tree.
class SystemCMap : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips rather than fails where the files are missing.
    if (!fs::exists("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H"))
      GTEST_SKIP() << "poppler-data is not installed (/usr/share/poppler/cMap)";
  }
  struct Step {
    int Processed;
    uint16_t CID;
  };
  // Walks the expected steps, advancing by each consumed count; the ASSERT stops reading past the
  // end after an overlong step, and the last check requires every byte to be used.
  void Decode(const TvnPDCMap& ACMap, const std::string& AText, const std::vector<Step>& AExpected) {
    size_t i = 0;
    for (const Step& st : AExpected) {
      ASSERT_LT(i, AText.size());
      int processed = 0;
      EXPECT_EQ(ACMap.GetCID(AText, i, processed, true), st.CID) << "at byte " << i;
      EXPECT_EQ(processed, st.Processed) << "at byte " << i;
      i += processed;
    }
    EXPECT_EQ(i, AText.size());
  }
};

TEST_F(SystemCMap, ShiftJISMixesOneAndTwoByteCodes) {
  auto cmap = TvnPDCMap::MakeCMap("", "90ms-RKSJ-H", "/nonexistent/");
  ASSERT_NE(cmap, nullptr);
  EXPECT_EQ(cmap->WMode(), wmHorizontal);
  // "A", a kanji, a half-width katakana, the ideographic space.
  Decode(*cmap, "A\x88\x9F\xB1\x81\x40", {{1, 264}, {2, 1125}, {1, 343}, {2, 633}});
  EXPECT_EQ(cmap->CMapParser()->Registry(), "Adobe");
  EXPECT_EQ(cmap->CMapParser()->Ordering(), "Japan1");
  ASSERT_NE(cmap->UCSParser(), nullptr);  // Adobe-Japan1-UCS2
  int processed = 0;
  // With the last argument false, "A" comes back through the UCS parser as 0x41.
  EXPECT_EQ(cmap->GetCID("A", 0, processed, false), 0x41);
}

TEST_F(SystemCMap, UnicodeCMapTakesTwoBytes) {
  auto cmap = TvnPDCMap::MakeCMap("", "UniJIS-UCS2-H", "/nonexistent/");
  ASSERT_NE(cmap, nullptr);
  // Every code of this Unicode CMap takes exactly two bytes.
  Decode(*cmap, std::string("\x00\x41\x30\x42\x30\x01\x4E\x00", 8), {{2, 34}, {2, 843}, {2, 634}, {2, 1200}});
}

TEST_F(SystemCMap, VerticalCMapsCarryTheirHorizontalBase) {
  auto uni = TvnPDCMap::MakeCMap("", "UniJIS-UCS2-V", "/nonexistent/");
  ASSERT_NE(uni, nullptr);
  EXPECT_EQ(uni->WMode(), wmVertical);
  // The vertical comma, then codes only the horizontal CMap maps.
  Decode(*uni, std::string("\x30\x01\x30\x42\x00\x41", 6), {{2, 7887}, {2, 843}, {2, 34}});

  auto sjis = TvnPDCMap::MakeCMap("", "90ms-RKSJ-V", "/nonexistent/");
  ASSERT_NE(sjis, nullptr);
  EXPECT_EQ(sjis->WMode(), wmVertical);
  Decode(*sjis, "\x81\x41" "A\x81\x40\xB1", {{2, 7887}, {1, 264}, {2, 633}, {1, 343}});
}

}  // namespace
