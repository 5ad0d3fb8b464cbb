// The component's text extraction and saving as text over a small
// three-page document set in Helvetica.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/component/vn_pdf_doc.h"
#include "pdf/content/vn_line_analyzer.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace fs = std::filesystem;

namespace {

// Wraps the data as a stream object whose /Length is the data's byte count; the newline before
// endstream is not counted, so "ab" gives /Length 2.
std::string Stream(const std::string& AData) {
  return "<< /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// One page per content; every page shows its content with /F1 Helvetica.
std::string Pdf(const std::vector<std::string>& APages) {
  // Object 1 is the catalog, object 2 is an empty slot for the page tree, and object 3 is the
  // Helvetica font that every page names /F1. Objects are numbered by their position from 1, which
  // matches the "2 0 R" and "3 0 R" references.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  std::string kids;
  for (size_t i = 0; i < APages.size(); ++i) {
    // Each page takes the next free number and its content stream the one after it. With
    // objs.size() at 3 the first page is object 4 and its stream is 5; the second page is 6 and 7.
    const size_t page = objs.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                   " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objs.push_back(Stream(APages[i]));
  }
  // The page tree is written only after the loop, because the kid numbers are known only then.
  // /Count is the number of contents passed in.
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages.size()) + " >>";
  return pdftest::BuildPdf(objs);
}

// Shows the text in 12-point /F1 at x 72 with its baseline at AY. The second lines use 680, 20
// points below the default of 700.
std::string Line(const std::string& AText, int AY = 700) {
  return "BT /F1 12 Tf 72 " + std::to_string(AY) + " Td (" + AText + ") Tj ET\n";
}

// Page n shows "page n" over "second n" (page 3: one line).
std::string ThreePages() {
  return Pdf({Line("page one") + Line("second one", 680), Line("page two") + Line("second two", 680),
              Line("page three")});
}

// The fixture skips when no installed face resolves for Helvetica, which shows as an empty path.
bool HaveHelvetica() { return !FindSystemFont("Helvetica").Path.empty(); }

// A null list gives an empty vector. Only the strings are kept; the objects paired with them are
// checked separately.
std::vector<std::u16string> Texts(const TvnWideStringList* AList) {
  std::vector<std::u16string> out;
  if (AList)
    for (int i = 0; i < AList->GetCount(); ++i) out.push_back(AList->Get(i));
  return out;
}

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts a zero byte after each character, which matches little-endian UTF-16 only for ASCII. No
// byte order mark is added, so the expected files have none. "Page 2" becomes 12 bytes.
std::string Utf16Le(const std::string& AAscii) {
  std::string out;
  for (char c : AAscii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

class ComponentText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
    ASSERT_TRUE(FDoc.LoadFromStream(ThreePages(), ""));
    // The directory name carries the process id so that test processes running at the same time
    // never share it. TearDown removes it through an error_code, so a failed removal does not
    // throw.
    FDir = fs::temp_directory_path() / ("sv_component_text_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    std::error_code ec;
    if (!FDir.empty()) fs::remove_all(FDir, ec);
  }

  TvnPDFDocument FDoc;
  fs::path FDir;
};

// "2,2" lists page two twice, and "3,1" keeps the order given. A form feed follows each page only
// when PageBreak is set. Every case is run in both modes and must give the same texts.
TEST_F(ComponentText, RangesGivePagesInTheirOrderWithFormFeeds) {
  const std::u16string ff(1, u'\f');
  struct TCase {
    std::string Range;
    bool PageBreak;
    std::vector<std::u16string> Want;
  } cases[] = {
      {"1-3", true, {u"page one", u"second one", ff, u"page two", u"second two", ff, u"page three", ff}},
      {"2,2", false, {u"page two", u"second two", u"page two", u"second two"}},
      {"3,1", true, {u"page three", ff, u"page one", u"second one", ff}},
      {" ", true, {}},  // blanks only name no page
  };
  for (const TCase& c : cases) {
    for (bool wysiwyg : {false, true}) {
      auto lines = FDoc.ExtractText(c.Range, wysiwyg, c.PageBreak);
      ASSERT_TRUE(lines) << c.Range;
      EXPECT_EQ(Texts(lines.get()), c.Want) << c.Range << " formatting " << wysiwyg;
    }
  }
  // The short form formats; the FromPage/ToPage form builds "from-to".
  EXPECT_EQ(Texts(FDoc.ExtractText("3", false).get()), std::vector<std::u16string>{u"page three"});
  // Pages 2 to 3 with page breaks give the same result as the range "2-3".
  EXPECT_EQ(Texts(FDoc.ExtractText(2, 3, false, true).get()),
            (std::vector<std::u16string>{u"page two", u"second two", ff, u"page three", ff}));
}

TEST_F(ComponentText, PlainLinesKeepTheirGlyphRectangles) {
  auto lines = FDoc.ExtractText("1", false, true);
  ASSERT_TRUE(lines);
  // Three entries: the two lines of page one, then the form feed.
  ASSERT_EQ(lines->GetCount(), 3);
  auto* line = dynamic_cast<TvnLine*>(lines->vnGetObject(0));
  ASSERT_NE(line, nullptr);
  // A plain line keeps one rectangle per character, so "page one" has 8.
  EXPECT_EQ(line->GetRectSize(), int32_t(std::u16string(u"page one").size()));
  EXPECT_EQ(lines->vnGetObject(2), nullptr);  // the form feed has none
  // Formatting mode hands over texts only.
  auto formatted = FDoc.ExtractTextFromPage(1, true);
  ASSERT_TRUE(formatted);
  EXPECT_EQ(Texts(formatted.get()), (std::vector<std::u16string>{u"page one", u"second one"}));
  EXPECT_EQ(formatted->vnGetObject(0), nullptr);
}

TEST_F(ComponentText, RejectedRangesRaiseBeforeAnyPageOrFile) {
  const fs::path out = FDir / "t.txt";
  struct TCase {
    std::string Range;
    std::string Message;
  } cases[] = {{"3-1", "Invalid page range (3-1)"}, {"4", "Invalid page number (4)"}, {"x", ""}};
  for (const TCase& c : cases) {
    try {
      FDoc.ExtractText(c.Range, false, false);
      ADD_FAILURE() << c.Range << " was accepted";
    } catch (const EInvalidPageError& e) {
      if (!c.Message.empty()) {
        EXPECT_EQ(std::string(e.what()), c.Message);
      }
    }
    // Saving with a rejected range raises the same error, and the next line checks that no file
    // was created first.
    EXPECT_THROW(FDoc.SaveAsText(out, c.Range, true, false), EInvalidPageError) << c.Range;
    EXPECT_FALSE(fs::exists(out));
  }
  try {
    FDoc.ExtractText(3, 1, true, true);
    ADD_FAILURE() << "3-1 was accepted";
  } catch (const EInvalidPageError& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid page range (3-1)");
  }
  EXPECT_THROW(FDoc.ExtractTextFromPage(4, false), EInvalidPageError);
  EXPECT_THROW(FDoc.ExtractTextFromPage(0, true), EInvalidPageError);
}

TEST_F(ComponentText, SaveAsTextWritesUtf16LinesWithPageHeadings) {
  const fs::path out = FDir / "t.txt";
  FDoc.SaveAsText(out, "2-3", true, false);
  // Each page opens with a "Page n" heading, and every line ends in CR LF.
  EXPECT_EQ(ReadFile(out), Utf16Le("Page 2\r\npage two\r\nsecond two\r\nPage 3\r\npage three\r\n"));
  // No page headings; an existing file is replaced. Trimmed spaces leave
  // their gap, which the analyser writes as a blank again.
  FDoc.SaveAsText(out, "3", false, true);
  EXPECT_EQ(ReadFile(out), Utf16Le("page three\r\n"));
  // A range naming no page writes no file.
  const fs::path none = FDir / "none.txt";
  FDoc.SaveAsText(none, " ", true, false);
  EXPECT_FALSE(fs::exists(none));
  // A file that cannot be made raises.
  EXPECT_ANY_THROW(FDoc.SaveAsText(FDir / "missing" / "t.txt", "1", true, false));
}

// With no document loaded, the page-number forms return null instead of raising.
TEST(ComponentTextWithoutDocument, NothingOrRejectedRanges) {
  TvnPDFDocument doc;
  EXPECT_EQ(doc.ExtractTextFromPage(1, false), nullptr);
  EXPECT_EQ(doc.ExtractText(1, 2, false, true), nullptr);
  // Ranges are read against a page count of 0: every range naming a page
  // (the empty one names them all) is rejected, blanks give nothing.
  EXPECT_THROW(doc.ExtractText("1", false, true), EInvalidPageError);
  // The empty range names every page, so a count of 0 rejects it; " " names none.
  EXPECT_THROW(doc.ExtractText("", true), EInvalidPageError);
  auto none = doc.ExtractText(" ", true);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetCount(), 0);
  const fs::path out = fs::temp_directory_path() / ("sv_component_text_none_" + std::to_string(::getpid()));
  EXPECT_THROW(doc.SaveAsText(out, "1", true, false), EInvalidPageError);
  // A range naming no page writes no file and raises no error.
  doc.SaveAsText(out, " ", true, false);
  EXPECT_FALSE(fs::exists(out));
}

TEST(ComponentFontNameMap, KeysAreNamesWithoutBlanks) {
  TvnPDFDocument doc;
  const auto& map = doc.FontNameMap();
  // The Windows core names stand for fontconfig's metric-compatible faces.
  ASSERT_TRUE(map.count("TimesNewRoman"));
  EXPECT_EQ(map.at("TimesNewRoman"), "Times New Roman");
  EXPECT_EQ(map.at("CourierNew"), "Courier New");
  EXPECT_EQ(map.at("Arial"), "Arial");
  // Every key must equal its face name with all spaces removed.
  for (const auto& [key, name] : map) {
    std::string bare;
    for (char c : name)
      if (c != ' ') bare.push_back(c);
    EXPECT_EQ(key, bare);
  }
  // A repeated call returns the same map object.
  EXPECT_EQ(&doc.FontNameMap(), &map);  // made once
}

}  // namespace
