/*
 * Unit tests pin the glyph-name tables and lookups: name-to-Unicode search over the standard and
 * dingbats lists, names that carry their own code or glyph index, the Symbol reverse map, the
 * byte-code encoding tables, the built-in font metrics and the defaults of a font description. The
 * tables are checked for the sort order that bisection relies on, and their sizes are fixed, so
 * any edit to the tables must update these counts and samples together.
 */
#include <gtest/gtest.h>

#include "pdf/fonts/font_tables.h"
#include "pdf/fonts/vn_glyph_names.h"

namespace {

TEST(GlyphNames, UnicodeLookupsInBothLists) {
  EXPECT_EQ(GlyphNameToUnicode("Euro", false), 0x20AC);
  EXPECT_EQ(GlyphNameToUnicode("dalethatafpatah", false), 0x05D3);
  EXPECT_EQ(GlyphNameToUnicode("a20", true), 0x2714);
  EXPECT_EQ(GlyphNameToUnicode("a71", true), 0x25CF);
  EXPECT_EQ(GlyphNameToUnicode("four", true), 0x2714);
  EXPECT_EQ(GlyphNameToUnicode("l", true), 0x25CF);
  EXPECT_EQ(GlyphNameToUnicode("four", false), 0x0034);
  EXPECT_EQ(GlyphNameToUnicode("a20", false), 0);
  EXPECT_EQ(GlyphNameToUnicode("", false), 0);
  EXPECT_EQ(GlyphNameToUnicode("", true), 0);
  EXPECT_EQ(GlyphNameToUnicode("A", false), 0x41);
  EXPECT_EQ(GlyphNameToUnicode("a", false), 0x61);
  // The counts are fixed so that adding or dropping a table entry fails here.
  EXPECT_EQ(font_tables::kGlyphListCount, 4281u);
  EXPECT_EQ(font_tables::kDingbatsListCount, 201u);
}

TEST(GlyphNames, NamesThatCarryTheirValue) {
  const struct {
    const char* Name;
    int32_t Unicode;
  } cases[] = {
      {"uni0041", 0x41},     {"uni20AC", 0x20AC},  {"uni00410042", 0x41}, {"uni20ac", 0},   {"uni004", 0},
      {"uni00410", 0},       {"uniD800", 0},       {"u0041", 0x41},       {"u1F600", 0x1F600},
      {"u10FFFF", 0x10FFFF}, {"u110000", 0},       {"u004", 0},           {"u0041a", 0},   {"c65", 0x41},
      {"C101", 0x65},        {"c256", 0},          {"c6", 0},             {"c6x", 0},      {"g3", 0},
  };
  // As the cases show, "uni" accepts only uppercase hex in groups of four, keeps the first group
  // and rejects surrogates. "u" takes four to six hex digits up to 0x10FFFF. "c" takes two or
  // three decimal digits below 256. Any failure gives 0.
  for (const auto& c : cases) EXPECT_EQ(GlyphNameToUnicode(c.Name, false), c.Unicode) << c.Name;
  // A name of the list keeps its value.
  EXPECT_EQ(GlyphNameToUnicode("uni", false), 0);
  // The dingbats flag does not stop a "uni" name from being parsed.
  EXPECT_EQ(GlyphNameToUnicode("uni0041", true), 0x41);
}

TEST(GlyphNames, GlyphIndexNames) {
  const struct {
    const char* Name;
    int32_t Index;
  } cases[] = {
      // "g" with 2 or 4 digits: hexadecimal, either case.
      {"g0037", 0x37}, {"g37", 0x37}, {"g1F", 0x1F}, {"g00ff", 0xFF}, {"gFFFF", 0xFFFF}, {"g10", 0x10},
      {"g00G1", -1}, {"gx", -1},
      // 1, 3 or 5 digits: decimal.
      {"g3", 3}, {"g123", 123}, {"g65535", 65535}, {"g65536", -1}, {"g12A", -1},
      // "glyph" and "index" are always decimal.
      {"glyph12", 12}, {"glyph0037", 37}, {"index7", 7}, {"index10", 10},
      {"g", -1}, {"germandbls", -1}, {"A", -1},
  };
  // -1 means the name carries no glyph index, including an index above 65535.
  for (const auto& c : cases) EXPECT_EQ(GlyphIndexOfName(c.Name), c.Index) << c.Name;
}

TEST(GlyphNames, TablesAreInLookupOrder) {
  // The list must be strictly ascending under CompareGlyphNames, or the bisection in
  // GlyphNameToUnicode misses names.
  for (size_t i = 1; i < font_tables::kGlyphListCount; ++i)
    ASSERT_LT(CompareGlyphNames(font_tables::kGlyphList[i - 1].Name, font_tables::kGlyphList[i].Name), 0) << i;
  // This order puts lowercase before uppercase and digits before letters, so it is not plain byte
  // order.
  EXPECT_LT(CompareGlyphNames("a", "A"), 0);
  EXPECT_LT(CompareGlyphNames("A", "aabengali"), 0);
  EXPECT_LT(CompareGlyphNames("a1", "aa"), 0);
  // Every name of the list is found by bisection.
  for (size_t i = 0; i < font_tables::kGlyphListCount; ++i)
    ASSERT_EQ(GlyphNameToUnicode(font_tables::kGlyphList[i].Name, false), font_tables::kGlyphList[i].Code);
}

TEST(GlyphNames, SymbolCodes) {
  EXPECT_EQ(UnicodeToSymbolCode(0x03B1), 0x61);
  // 0x2022 and 0x00B7 both give 0xB7, so the reverse map is many-to-one.
  EXPECT_EQ(UnicodeToSymbolCode(0x2022), 0xB7);
  EXPECT_EQ(UnicodeToSymbolCode(0x00B7), 0xB7);
  EXPECT_EQ(UnicodeToSymbolCode(0x0041), 0);
  EXPECT_EQ(UnicodeToSymbolCode(0x20AC), 0xA0);
  int pairs = 0;
  // This counts every BMP value that has a Symbol code; 0 means none.
  for (uint32_t u = 0; u < 65536; ++u) pairs += UnicodeToSymbolCode(u) != 0;
  EXPECT_EQ(pairs, 195);
}

TEST(GlyphNames, EncodingsCarryTheirNotes) {
  EXPECT_STREQ(MacRomanEncoding()[0xFF], "caron");
  EXPECT_STREQ(MacRomanEncoding()[0xDB], "currency");
  EXPECT_STREQ(MacRomanEncoding()[0xCA], "space");
  EXPECT_STREQ(MacRomanEncoding()[0xF0], "apple");
  EXPECT_STREQ(WinAnsiEncoding()[0x95], "bullet");
  // WinAnsi 0x81 repeats "bullet", like 0x95.
  EXPECT_STREQ(WinAnsiEncoding()[0x81], "bullet");
  EXPECT_STREQ(WinAnsiEncoding()[0x80], "Euro");
  EXPECT_STREQ(WinAnsiEncoding()[0xAD], "hyphen");
  EXPECT_STREQ(StandardEncoding()[0x27], "quoteright");
  EXPECT_STREQ(StandardEncoding()[0x60], "quoteleft");
  // Unassigned codes are empty strings, so callers can compare without a null check.
  EXPECT_STREQ(StandardEncoding()[0x80], "");
  EXPECT_STREQ(SymbolEncoding()[0xA0], "");
  EXPECT_STREQ(SymbolEncoding()[0x61], "alpha");
  EXPECT_STREQ(ZapfDingbatsEncoding()[0x20], "space");
  EXPECT_STREQ(ZapfDingbatsEncoding()[0x80], "");
  EXPECT_STREQ(MacExpertEncoding()[0x21], "exclamsmall");
  EXPECT_STREQ(EncodingName(5), "CustomEncoding");
}

TEST(BuiltInFonts, StandardWidthsAndCounts) {
  // Names outside the built-in set, such as "Arial", give null, and GetWidth returns -1 for an
  // empty or absent glyph name.
  auto helv = TvnBuiltInFont::MakeBuiltInFont("Helvetica");
  ASSERT_TRUE(helv);
  EXPECT_EQ(helv->GetWidth("A"), 667);
  EXPECT_EQ(helv->GetWidth("Euro"), -1);
  EXPECT_EQ(helv->GetWidth(""), -1);
  EXPECT_EQ(helv->GetAscent(), 718);
  EXPECT_EQ(helv->GetDescent(), -207);
  EXPECT_EQ(helv->GetEncodingName(), "StandardEncoding");
  EXPECT_EQ(TvnBuiltInFont::MakeBuiltInFont("Helvetica-Bold")->GetWidth("A"), 722);
  EXPECT_EQ(TvnBuiltInFont::MakeBuiltInFont("Times-Roman")->GetWidth("a"), 444);
  auto tbi = TvnBuiltInFont::MakeBuiltInFont("Times-BoldItalic");
  EXPECT_EQ(tbi->GetWidth("dotaccent"), 333);
  EXPECT_EQ(tbi->GetWidth("Edotaccent"), 667);
  auto courier = TvnBuiltInFont::MakeBuiltInFont("Courier");
  for (const char* g : {"A", "space", "zcaron", "Lslash"}) EXPECT_EQ(courier->GetWidth(g), 600) << g;
  EXPECT_EQ(courier->GetAscent(), 629);
  EXPECT_EQ(TvnBuiltInFont::MakeBuiltInFont("Arial"), nullptr);
  auto symbol = TvnBuiltInFont::MakeBuiltInFont("Symbol");
  EXPECT_EQ(symbol->GetAscent(), 1010);
  EXPECT_EQ(symbol->GetDescent(), -293);
  EXPECT_EQ(symbol->GetEncodingName(), "CustomEncoding");
  auto zapf = TvnBuiltInFont::MakeBuiltInFont("ZapfDingbats");
  EXPECT_EQ(zapf->GetAscent(), 820);
  EXPECT_EQ(zapf->GetDescent(), -143);
  // GetSize counts the font's glyph entries; the Euro is absent from Symbol and Helvetica, as
  // GetWidth("Euro") shows.
  EXPECT_EQ(zapf->GetSize(), 202);
  EXPECT_EQ(symbol->GetSize(), 189);  // without the Euro
  EXPECT_EQ(helv->GetSize(), 314);    // without the Euro
}

TEST(FontDescription, Defaults) {
  // A default-constructed description has no stream and no file name, so a caller must attach one
  // before any font program can be loaded.
  vnFont::TvnFont f;
  EXPECT_EQ(f.GetName(), "Arial");
  EXPECT_EQ(f.GetSize(), 8);
  EXPECT_EQ(f.GetColor(), 0u);
  EXPECT_EQ(f.GetEncoding(), vnFont::feWinAnsiEncoding);
  EXPECT_EQ(f.GetStream(), nullptr);
  EXPECT_TRUE(f.GetFileName().empty());
}

}  // namespace
