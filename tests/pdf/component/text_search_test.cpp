// The component's text search and region text over small documents whose
// pages show known lines in Helvetica.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/test_support.h"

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

std::string Line(const std::string& AText, int AY = 700) {
  return "BT /F1 12 Tf 72 " + std::to_string(AY) + " Td (" + AText + ") Tj ET";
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
  doc.SearchAll(u"find", 0, [&](TvnSearchList& AList, int32_t APage, bool& AContinue) {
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

}  // namespace
