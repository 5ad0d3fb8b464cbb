// The component's text search and region text over small documents whose
// pages show known lines in Helvetica.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/graphics/cmap_search_path.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace {

std::string Stream(const std::string& AData) {
  return "<< /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// One page per content; every page shows its content with /F1 Helvetica.
std::string Pdf(const std::vector<std::string>& APages) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 "
                                   "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  std::string kids;
  for (size_t i = 0; i < APages.size(); ++i) {
    const size_t page = objs.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                   " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objs.push_back(Stream(APages[i]));
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages.size()) + " >>";
  return pdftest::BuildPdf(objs);
}

// A text object of its own (the newline keeps "ET" apart from the next
// line's "BT" when lines are joined).
std::string Line(const std::string& AText, int AY = 700) {
  return "BT /F1 12 Tf 72 " + std::to_string(AY) + " Td (" + AText + ") Tj ET\n";
}

bool HaveHelvetica() { return !FindSystemFont("Helvetica").Path.empty(); }

std::vector<int> Positions(TvnPDFDocument& ADoc, const std::u16string& AText, TvnSearchTypes AOptions) {
  TvnSearchList hits;
  ADoc.SearchInPage(1, AText, AOptions, hits);
  std::vector<int> pos;
  for (const auto& [line, e] : hits) pos.push_back(e->IndexToSearchStr());
  return pos;
}

TEST(ComponentTextSearch, PositionsWholeWordsAndCase) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pdf({Line("abab ab") + Line("PDF and pdf", 650)}), ""));
  struct TCase {
    std::u16string Text;
    TvnSearchTypes Options;
    std::vector<int> Want;
  } cases[] = {
      {u"ab", 0, {1, 3, 6}},
      {u"ab", SearchTypes({stWholeWord}), {3, 6}},  // the first is followed by a letter
      {u"pdf", 0, {1, 9}},
      {u"pdf", SearchTypes({stCaseSensitive}), {9}},
      {u"xyz", 0, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Positions(doc, c.Text, c.Options), c.Want);
  // A hit of one character has its glyph's rectangle times 4/3; a longer
  // hit covers its glyphs.
  TvnSearchList one, two;
  doc.SearchInPage(1, u"b", SearchTypes({stCaseSensitive}), one);
  doc.SearchInPage(1, u"ab", SearchTypes({stCaseSensitive}), two);
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  const TvnIntRectangle &b = one[0].second->BoundingRect(), &ab = two[0].second->BoundingRect();
  EXPECT_NEAR(b.Bottom, (792 - 700) * 4 / 3.0, 2);
  EXPECT_LT(ab.Left, b.Left);
  EXPECT_EQ(ab.Right, b.Right);
  EXPECT_GT(ab.Left, 72 * 4 / 3 - 2);
}

// A character past U+FFFF is found as any other, with its glyph's
// rectangle: from a ToUnicode range whose destination is a surrogate pair
// (/F1) and from the Adobe-Japan1 collection's Unicode map (/F2: CID 13706
// is U+20BB7).
TEST(ComponentTextSearch, CharactersPastTheBasicPlaneAreFound) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  if (!std::filesystem::exists(std::string(vnCMapSearchPath::kSystemCMapRoot) + "Adobe-Japan1/Adobe-Japan1-UCS2"))
    GTEST_SKIP() << "no Adobe-Japan1 Unicode map installed";
  const std::string map =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF>"
      " endcodespacerange 1 beginbfrange <41> <42> <D842DFB7> endbfrange endcmap end end";
  const std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R /F2 7 0 R >> >> >>",
      Stream("BT /F1 12 Tf 72 700 Td (xAyB) Tj ET\nBT /F2 12 Tf 72 650 Td <0022358A> Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>",
      Stream(map),
      "<< /Type /Font /Subtype /Type0 /BaseFont /MSMincho /Encoding /Identity-H /DescendantFonts [8 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MSMincho /CIDSystemInfo << /Registry (Adobe)"
      " /Ordering (Japan1) /Supplement 6 >> /DW 1000 >>",
  };
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(pdftest::BuildPdf(objs), ""));
  // Line 1: "x", the pair of "A", "y", the pair of "B"; line 2: "A" and
  // the pair of CID 13706.
  EXPECT_EQ(Positions(doc, u"\U00020BB7", 0), (std::vector<int>{2, 2}));
  EXPECT_EQ(Positions(doc, u"y\U00020BB8", 0), (std::vector<int>{4}));
  TvnSearchList hits;
  doc.SearchInPage(1, u"A\U00020BB7", SearchTypes({stCaseSensitive}), hits);
  ASSERT_EQ(hits.size(), 1u);
  const TvnIntRectangle& r = hits[0].second->BoundingRect();
  EXPECT_GT(r.Right, r.Left);
  EXPECT_NEAR(r.Bottom, (792 - 650) * 4 / 3.0, 4);
}

TEST(ComponentTextSearch, FirstAndNextWalkThePages) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pdf({Line("one"), Line("two"), Line("find find"), Line("four"), Line("find")}), ""));
  // From page 0: pages 1 and 2 have no hit, page 3 has two.
  TvnSearchElement* e = doc.SearchFirst(u"find", 0, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->PageNum(), 3);
  EXPECT_EQ(e->IndexToSearchStr(), 1);
  e = doc.SearchNext(e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->PageNum(), 3);
  EXPECT_EQ(e->IndexToSearchStr(), 6);
  // Page 4 has none: an empty element, then page 5's hit, then nothing.
  e = doc.SearchNext(e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->PageNum(), 4);
  EXPECT_TRUE(e->Line().empty());
  e = doc.SearchNext(e);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->PageNum(), 5);
  EXPECT_EQ(doc.SearchNext(e), nullptr);
  // A page past the end searches page 1 only.
  EXPECT_EQ(doc.SearchFirst(u"find", 0, 7), nullptr);
  // SearchAll: every hit from the start page; the event may stop it.
  TvnSearchList all;
  doc.SearchAll(u"find", 0, all, 1);
  EXPECT_EQ(all.size(), 3u);
  std::vector<int> pages;
  doc.SearchAll(u"find", 0, [&](TvnCustomPDFDocument* Sender, TvnSearchList& AList, int32_t APage, bool& AContinue) {
    EXPECT_EQ(Sender, &doc);
    pages.push_back(APage);
    AContinue = APage < 3;
  }, 2);
  EXPECT_EQ(pages, (std::vector<int>{2, 3}));
  TvnSearchList both;
  doc.SearchAll(std::vector<std::u16string>{u"four", u"one"}, 0, both, 1);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].second->PageNum(), 4);
  EXPECT_EQ(both[1].second->PageNum(), 1);
}

TEST(ComponentTextSearch, RegionText) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pdf({Line("upper line") + Line("lower line", 600)}), ""));
  // The region (display pixels) around the upper line's text.
  TvnSearchList upper;
  doc.GetText(1, {0, (792 - 720) * 4 / 3, 816, (792 - 690) * 4 / 3}, upper);
  ASSERT_EQ(upper.size(), 1u);
  EXPECT_EQ(upper[0].first, u"upper line");
  // A region that covers no line gives nothing.
  TvnSearchList none;
  doc.GetText(1, {0, 0, 816, 40}, none);
  EXPECT_TRUE(none.empty());
}

// The text of every page of ADoc, saved and loaded again.
std::u16string SavedText(TvnPDFDocument& ADoc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  ADoc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
  TvnPDFDocument back;
  EXPECT_TRUE(back.LoadFromStream(out->GetMemStore()->Data(), ""));
  std::u16string text;
  std::unique_ptr<TvnWideStringList> lines = back.ExtractText("", false, false);
  for (int32_t i = 0; lines && i < lines->GetCount(); ++i) text += lines->Get(i) + u"|";
  return text;
}

TEST(ComponentTextSearch, ElementsOfAnEarlierSearchAreRefusedNotRead) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pdf({Line("find find"), Line("find")}), ""));
  TvnSearchElement* first = doc.SearchFirst(u"find", 0, 1);
  ASSERT_NE(first, nullptr);
  TvnSearchElement* second = doc.SearchNext(first);
  ASSERT_NE(second, nullptr);
  // A new search replaces the list: the elements handed out before stay
  // readable, and SearchNext refuses them.
  ASSERT_NE(doc.SearchFirst(u"find", 0, 2), nullptr);
  EXPECT_EQ(first->Line(), u"find find");
  EXPECT_EQ(doc.SearchNext(first), nullptr);
  EXPECT_EQ(doc.SearchNext(second), nullptr);
  // A page change keeps them too.
  TvnSearchElement* a = doc.SearchFirst(u"find", 0, 1);
  TvnSearchElement* b = doc.SearchNext(doc.SearchNext(a));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PageNum(), 2);
  EXPECT_EQ(a->IndexToSearchStr(), 1);
  EXPECT_EQ(doc.SearchNext(a), nullptr);
  // After a reset and another load, the old elements are no search's.
  TvnSearchElement* old = doc.SearchFirst(u"find", 0, 1);
  doc.Reset();
  ASSERT_TRUE(doc.LoadFromStream(Pdf({Line("find find")}), ""));
  EXPECT_EQ(doc.SearchNext(old), nullptr);
  int32_t stack = 0;
  EXPECT_EQ(doc.SearchNext(reinterpret_cast<TvnSearchElement*>(&stack)), nullptr);
}

TEST(ComponentTextSearch, SearchAndReplaceTakesTheOldTextOut) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  struct TCase {
    std::vector<std::string> Pages;
    int32_t StartPage;
    int32_t Count;
    std::u16string Text;  // the lines of every page after the save
  } cases[] = {
      // Kerned arrays, repeated hits, a hit in the middle of a string.
      {{Line("one cat two"), "BT /F1 12 Tf 72 700 Td [(c) 20 (at) -500 (dog)] TJ ET"}, 1, 2, u""},
      // A start page without hits goes on to the next pages.
      {{Line("none"), Line("a cat")}, 1, 1, u""},
      // ' and " keep their line moves and spacing.
      {{"BT /F1 12 Tf 14 TL 72 700 Td (x) Tj (the cat) ' 2 1 (cat nap) \" ET"}, 1, 2, u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pages[0]);
    TvnPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(Pdf(c.Pages), ""));
    EXPECT_EQ(doc.SearchAndReplace(u"cat", u"<B>emu</B>", c.StartPage, 0), c.Count);
    const std::u16string text = SavedText(doc);
    EXPECT_EQ(text.find(u"cat"), std::u16string::npos) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(u"emu"), std::u16string::npos) << std::string(text.begin(), text.end());
  }
  // The words around a hit stay where they were.
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pdf({Line("one cat two")}), ""));
  TvnSearchList before;
  doc.SearchInPage(1, u"two", 0, before);
  doc.SearchAndReplace(u"cat", u"x", 1, 0);
  TvnSearchList after;
  doc.SearchInPage(1, u"two", 0, after);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(before[0].second->BoundingRect().Left, after[0].second->BoundingRect().Left);
  EXPECT_EQ(doc.MeasurementUnit(), muPixels);
}

TEST(ComponentTextSearch, FormattedTextIsTheLayoutExtraction) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  TvnPDFDocument doc;
  EXPECT_EQ(doc.ExtractTextFormatted(1), nullptr);
  ASSERT_TRUE(doc.LoadFromStream(Pdf({Line("left") + "BT /F1 12 Tf 300 700 Td (right) Tj ET"}), ""));
  std::unique_ptr<TvnWideStringList> a = doc.ExtractTextFormatted(1), b = doc.ExtractTextFromPage(1, true);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->GetCount(), b->GetCount());
  for (int32_t i = 0; i < a->GetCount(); ++i) EXPECT_EQ(a->Get(i), b->Get(i));
}

}  // namespace
