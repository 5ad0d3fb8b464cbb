/*
 * Tests the writer's text output (TextOut, its clipped form, UniCodeTextOut and TextOutEx) by
 * checking each page's content text and its /Font resources. Each test builds a TWriterTestDoc,
 * writes through Writer(i), then reads the content back with Text(i) and the resources through
 * Page(i). Count and FontNames turn both into simple checks: occurrences of an operator sequence,
 * and the resource names the writer registered.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "writer_test_util.h"

namespace {

// Counts matches that may overlap, because each search resumes one byte after the last match:
// "aaa" holds "aa" twice.
int Count(const std::string& AText, const std::string& APart) {
  int n = 0;
  for (size_t p = AText.find(APart); p != std::string::npos; p = AText.find(APart, p + 1)) ++n;
  return n;
}

// Returns the keys of the page's /Font resource dictionary in dictionary order. The result is
// empty when there is no resource dictionary or when /Font is missing or not a dictionary.
std::vector<std::string> FontNames(TvnPDPage* APage) {
  std::vector<std::string> names;
  TvnPDDictionary* res = APage->GetResourceDict();
  TvnPDBaseObject* fonts = res ? res->LookUp("Font") : nullptr;
  if (!fonts || !fonts->IsDict()) return names;
  auto* d = static_cast<TvnPDDictionary*>(fonts);
  for (size_t i = 0; i < d->GetLength(); ++i) names.push_back(d->GetKey(i));
  return names;
}

// Times-Roman at size 12, with style 0 and colour 0, the same argument order as the underlined
// font further down.
const vnFont::TvnFont kTimes("Times-Roman", 12, 0, 0);

TEST(ContentWriterText, OneLineObjectByteForByte) {
  TWriterTestDoc doc({TWriterPage{}});
  doc.Writer(0).TextOut(u"a(b)\\c", kTimes, 10, 700, wmHorizontal, 0);
  const std::string text = doc.Text(0);
  const auto names = FontNames(doc.Page(0));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("PPFnt", 0), 0u);
  std::smatch m;
  // The baseline is 700 - 0.75 * 12 = 691, and TL gets the font size. The parentheses and
  // backslash of a(b)\c are escaped as \( \) \\.
  ASSERT_TRUE(std::regex_match(text, m, std::regex("BT\r\n(-?[0-9]+\\.[0-9]{8}) Tc\r\n0 Tw 100 Tz 12 TL\r\n/(PPFnt[0-9]+) 12 Tf\r\n"
                                                   "10 691 Td\r\n\\(a\\\\\\(b\\\\\\)\\\\\\\\c\\) Tj\r\nET\r\n")))
      << text;
  // The font that Tf selects must be the one the writer added to the page's resources.
  EXPECT_EQ(m[2].str(), names[0]);
}

TEST(ContentWriterText, LinesTabsAndControlCharacters) {
  struct TCase {
    std::u16string Text;
    std::vector<std::string> Shown;
  } cases[] = {
      {u"one\r\ntwo", {"(one)", "(two)"}},
      {u"a\tb\fc\bd", {"(a        bcd)"}},
      {u"x\ry", {"(x)", "(y)"}},
      {u"end\n", {"(end)", "()"}},
      {u"", {}},
  };
  // Each case uses a fresh document. CR LF, CR and LF all break lines, and a trailing LF yields an
  // empty line "()". A tab becomes eight spaces, \f and \b are dropped, and empty text writes no
  // text object at all.
  for (const TCase& c : cases) {
    TWriterTestDoc doc({TWriterPage{}});
    doc.Writer(0).TextOut(c.Text, kTimes, 10, 700, wmHorizontal, 0);
    const std::string text = doc.Text(0);
    ASSERT_EQ(Count(text, "BT\r\n"), static_cast<int>(c.Shown.size())) << text;
    size_t at = 0;
    for (size_t i = 0; i < c.Shown.size(); ++i) {
      // Searching from the previous match also checks that the lines appear in order.
      at = text.find(c.Shown[i] + " Tj", at);
      EXPECT_NE(at, std::string::npos) << c.Shown[i];
      // Each line one size lower.
      EXPECT_NE(text.find("10 " + std::to_string(691 - 12 * static_cast<int>(i)) + " Td"), std::string::npos);
    }
    // The font resource is added also for an empty text.
    EXPECT_EQ(FontNames(doc.Page(0)).size(), 1u);
  }
}

TEST(ContentWriterText, FontsAreReusedOnlyWhenEquivalent) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDContentStream& w = doc.Writer(0);
  w.TextOut(u"a", kTimes, 10, 700, wmHorizontal, 0);
  w.TextOut(u"b", kTimes, 10, 600, wmHorizontal, 0);
  EXPECT_EQ(FontNames(doc.Page(0)).size(), 1u);
  // The clipped form writes in the same font of the document, and clips
  // each line.
  const TvnPDRect clip(1, 2, 3, 4);
  // The clipped form wraps each line in q, the rectangle clip (re W n) and Q, while still reusing
  // the font registered above.
  w.TextOut(u"c", kTimes, 10, 500, clip, wmHorizontal, 0);
  w.TextOut(u"d", kTimes, 10, 400, clip, wmHorizontal, 0);
  EXPECT_EQ(FontNames(doc.Page(0)).size(), 1u);
  EXPECT_EQ(Count(doc.Text(0), "q 1 2 3 4 re W n\r\nBT\r\n"), 2);
  EXPECT_EQ(Count(doc.Text(0), "ET Q\r\n"), 2);

  // A page font of the same name with other widths is left alone.
  TWriterPage page;
  // The page already has a Times-Roman font whose widths differ. The writer therefore adds a
  // second font and never selects /F1.
  page.Resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding"
                   " /FirstChar 32 /LastChar 32 /Widths [999] >> >> >>";
  TWriterTestDoc other({page});
  other.Writer(0).TextOut(u"a", kTimes, 10, 700, wmHorizontal, 0);
  EXPECT_EQ(FontNames(other.Page(0)).size(), 2u);
  EXPECT_EQ(other.Text(0).find("/F1 "), std::string::npos);
}

// On a page with /Rotate 90, each TextOut gets its own q cm ... Q wrapper and writes text at 0 0
// Td. The second line's baseline 600 - 9 = 591 gives 612 - 591 = 21 in its matrix.
TEST(ContentWriterText, RotatedPageWrapsThePrefixWithItsObject) {
  TWriterPage page;
  page.Rotate = 90;
  TWriterTestDoc doc({page});
  doc.Writer(0).TextOut(u"ab", kTimes, 10, 700, wmHorizontal, 0);
  doc.Writer(0).TextOut(u"cd", kTimes, 10, 600, wmHorizontal, 0);
  const std::string text = doc.Text(0);
  // (10, 691) of the shown page: 612 - 691 = -79, 10.
  EXPECT_EQ(text.rfind("q\r\n0.000 1.000 -1.000 0.000 -79.000 10.000 cm\r\nBT\r\n", 0), 0u) << text;
  EXPECT_NE(text.find(" Tf\r\n0 0 Td\r\n(ab) Tj\r\nET\r\nQ\r\nq\r\n0.000 1.000 -1.000 0.000 21.000 10.000 cm\r\n"),
            std::string::npos)
      << text;
}

// The text "ab", "", "cd" gives three text objects, but only the two non-empty lines are
// underlined. Colour 0x0000FF comes out as 1 0 0 RG, so the low byte is red, and size 10 gives a
// 0.5 line width.
TEST(ContentWriterText, UnderlineFollowsNonEmptyLines) {
  TWriterTestDoc doc({TWriterPage{}});
  vnFont::TvnFont font("Times-Roman", 10, vnFont::fsUnderline, 0x0000FF);
  doc.Writer(0).TextOut(u"ab\n\ncd", font, 10, 700, wmHorizontal, 0);
  const std::string text = doc.Text(0);
  EXPECT_EQ(Count(text, "BT\r\n"), 3);
  EXPECT_EQ(Count(text, "1.0000 0.0000 0.0000 RG\r\n0.5 w\r\n"), 2) << text;
  EXPECT_EQ(Count(text, " m\r\n"), 2);
  EXPECT_EQ(Count(text, " l\r\nS\r\n"), 2);
}

// Both writers share one TvnPDWriterFonts, so one font object is written per face across pages.
TEST(ContentWriterText, UnicodeRunsShareFontsPerFace) {
  TWriterTestDoc doc({TWriterPage{}, TWriterPage{}});
  auto fonts = std::make_shared<TvnPDWriterFonts>();
  doc.Writer(0).SetWriterFonts(fonts);
  doc.Writer(1).SetWriterFonts(fonts);
  vnFont::TvnFont arial("Arial", 20, 0, 0);
  doc.Writer(0).UniCodeTextOut(u"Hello שלום", arial, 10, 700, wmHorizontal, 0);
  // The call leaves the caller's font name unchanged.
  EXPECT_EQ(arial.GetName(), "Arial");
  const std::string text = doc.Text(0);
  // Latin and Hebrew in one face: one object, hexadecimal glyph ids.
  EXPECT_EQ(Count(text, "BT\r\n"), 1) << text;
  // "Hello שלום" is 10 characters, so 10 four-digit glyph ids are written. At size 20 the Td y is
  // 680 for y = 700.
  EXPECT_TRUE(std::regex_search(text, std::regex("\r\n10 680 Td\r\n<([0-9A-F]{4}){10}> Tj\r\n"))) << text;
  doc.Writer(1).UniCodeTextOut(u"Hello مرحبا", arial, 10, 700, wmHorizontal, 0);
  const std::string second = doc.Text(1);
  // Arabic goes to a second face, giving a second text object and a second page font.
  EXPECT_EQ(Count(second, "BT\r\n"), 2) << second;
  // The second run starts after the first one's width.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(second, m, std::regex("ET\r\nBT\r\n[^]*?\r\n([0-9.]+) 680 Td")));
  // The second run's x lies past the width of "Hello " at size 20.
  EXPECT_GT(std::stod(m[1].str()), 60);
  // One font object per face: both pages refer to the same dictionary.
  TvnPDDictionary* r0 = doc.Page(0)->GetResourceDict();
  TvnPDDictionary* r1 = doc.Page(1)->GetResourceDict();
  auto* f0 = static_cast<TvnPDDictionary*>(r0->LookUp("Font"));
  auto* f1 = static_cast<TvnPDDictionary*>(r1->LookUp("Font"));
  ASSERT_EQ(f0->GetLength(), 1u);
  ASSERT_EQ(f1->GetLength(), 2u);
  // Page 1's first font is the same dictionary object as page 0's.
  EXPECT_EQ(f0->GetValue(0), f1->GetValue(0));
  // The same glyphs with AIsComplex either way.
  TWriterTestDoc a({TWriterPage{}}), b({TWriterPage{}});
  TvnGlyphInfoList glyphs;
  // Glyph id 36 shows as <0024>. The run is written the same way whether AIsComplex is true or
  // false.
  glyphs.push_back(std::make_unique<TvnGlyphInfo>(36, 800, TvnABCWidth{}, 0, "Liberation Sans", "", 0, 0, 1, u"A"));
  a.Writer(0).TextOutEx(u"A", arial, 0, 100, true, glyphs, wmHorizontal, 0);
  b.Writer(0).TextOutEx(u"A", arial, 0, 100, false, glyphs, wmHorizontal, 0);
  EXPECT_EQ(std::regex_replace(a.Text(0), std::regex("PPFnt[0-9]+"), "F"),
            std::regex_replace(b.Text(0), std::regex("PPFnt[0-9]+"), "F"));
  EXPECT_EQ(std::regex_replace(a.Text(0), std::regex("PPFnt[0-9]+"), "F"),
            "BT\r\n0.00000000 Tc\r\n0 Tw 100 Tz 20 TL\r\n/F 20 Tf\r\n0 80 Td\r\n<0024> Tj\r\nET\r\n");
}

TEST(ContentWriterText, AngledAndVerticalLayouts) {
  TWriterTestDoc doc({TWriterPage{}});
  // Turned by 90 degrees about the upper-left corner: the baseline runs
  // up from (10 + 0.75 s, 700).
  doc.Writer(0).TextOut(u"ab", kTimes, 10, 700, wmHorizontal, 90);
  // Rotation by 90 degrees writes a Tm of cos 0, sin 1. The origin is x = 10 + 0.75 * 12 = 19 at y
  // = 700, with no Tc, Tw or Td lines.
  EXPECT_TRUE(std::regex_match(doc.Text(0), std::regex("BT\r\n/PPFnt[0-9]+ 12 Tf\r\n0.000 1.000 -1.000 0.000 19.000 "
                                                       "700.000 Tm \r\n\\(ab\\) Tj\r\nET\r\n")))
      << doc.Text(0);
  TWriterTestDoc vertical({TWriterPage{}});
  // Vertical mode writes each character in its own text object, each one below the previous.
  vertical.Writer(0).TextOut(u"a(", kTimes, 10, 700, wmVertical, 0);
  const std::string text = vertical.Text(0);
  EXPECT_EQ(Count(text, "BT\r\n"), 2);
  EXPECT_NE(text.find("10 691 Td\r\n(a) Tj"), std::string::npos) << text;
  EXPECT_NE(text.find("Td\r\n(\\() Tj"), std::string::npos) << text;
}

TEST(ContentWriterText, UncoveredCharactersAreWrittenAsNotdef) {
  TWriterTestDoc doc({TWriterPage{}});
  // A private-use character no installed face has: its run is still
  // written, with glyph 0, after the covered text.
  doc.Writer(0).UniCodeTextOut(u"AB\uE123", vnFont::TvnFont("Arial", 10, 0, 0), 0, 100, wmHorizontal, 0);
  const std::string text = doc.Text(0);
  EXPECT_NE(text.find("0000> Tj"), std::string::npos) << text;
}

}  // namespace
