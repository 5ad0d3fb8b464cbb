// Fonts of new text are made once per document: a stamp over many pages,
// the runs of a tagged text output and the appearances of new form fields
// all refer to one font dictionary (with one descriptor, program and
// ToUnicode map) per face, and every page's text still reads right in it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_watermark.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "tests/pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

// Makes the inherited PDDoc accessor public so the tests can reach the model document.
class TTestDocument : public TvnExPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

// A folder of the test's own, removed at the end.
struct TScratch {
  fs::path Dir;
  // If mkdtemp fails, Dir stays empty, and the tests assert it is not before writing.
  TScratch() {
    std::string templ = (fs::temp_directory_path() / "sv_shared_fonts_XXXXXX").string();
    if (::mkdtemp(templ.data())) Dir = templ;
  }
  ~TScratch() {
    std::error_code ec;
    if (!Dir.empty()) fs::remove_all(Dir, ec);
  }
};

// APages pages of 300 x 200 points: even pages name a Helvetica of the file
// in their own resources, pages 10 to 12 share one indirect resources
// dictionary, page 7 is turned.
std::string Pages(int APages) {
  // The catalog is object 1, the page tree 2 and the Helvetica 3; pages follow from 4. The shared
  // resources come after the last page: for 20 pages, pages are 4 to 23 and shared is 24.
  const int first = 4, shared = first + APages;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < APages; ++i) kids += std::to_string(first + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages) +
                    " /MediaBox [0 0 300 200] >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int n = 1; n <= APages; ++n) {
    std::string page = "<< /Type /Page /Parent 2 0 R";
    // Pages 10 to 12 take the shared dictionary before the even-page rule applies; odd pages other
    // than these get no resources at all.
    if (n >= 10 && n <= 12) page += " /Resources " + std::to_string(shared) + " 0 R";
    else if (n % 2 == 0) page += " /Resources << /Font << /F1 3 0 R >> >>";
    if (n == 7) page += " /Rotate 90";
    objects.push_back(page + " >>");
  }
  objects.push_back("<< /Font << /F1 3 0 R >> >>");
  return pdftest::BuildPdf(objects);
}

std::string Saved(TvnCustomPDFDocument& ADoc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  ADoc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
  return out->GetMemStore()->Data();
}

std::string NameOf(TvnPDBaseObject* AObject) {
  // Anything missing or not a name gives an empty string.
  return AObject && AObject->IsName() ? static_cast<TvnPDName*>(AObject)->GetValue() : std::string();
}

struct TPageFont {
  uint32_t Number = 0;   // the font dictionary's object
  std::string BaseFont;
};

// The fonts each page's resources name by indirect reference, page by page,
// leaving out the file's own Type 1 Helvetica.
std::vector<std::vector<TPageFont>> NewFontsByPage(TvnPDDocument& ADoc) {
  std::vector<std::vector<TPageFont>> out;
  for (int32_t n = 1; n <= ADoc.GetPageCount(); ++n) {
    std::vector<TPageFont> fonts;
    auto* resources = dynamic_cast<TvnPDDictionary*>(ADoc.GetPage(n)->GetDict()->LookUp("Resources"));
    auto* dict = resources ? dynamic_cast<TvnPDDictionary*>(resources->LookUp("Font")) : nullptr;
    for (size_t i = 0; dict && i < dict->GetLength(); ++i) {
      TvnPDBaseObject* ref = dict->GetValueRefObj(i);
      auto* font = dynamic_cast<TvnPDDictionary*>(dict->GetValue(i));
      // Only fonts named by indirect reference are kept, and any Type1 subtype is dropped, which
      // removes the file's Helvetica (object 3).
      if (!ref || !ref->IsIndirectRef() || !font || NameOf(font->LookUp("Subtype")) == "Type1") continue;
      fonts.push_back({ref->GetObjNumber(), NameOf(font->LookUp("BaseFont"))});
    }
    out.push_back(fonts);
  }
  return out;
}

size_t Count(const std::string& AText, const std::string& AWhat) {
  size_t n = 0;
  // The search restarts one byte after each hit, so overlapping matches are counted too.
  for (size_t at = AText.find(AWhat); at != std::string::npos; at = AText.find(AWhat, at + 1)) ++n;
  return n;
}

TEST(SharedTextFonts, AStampOverManyPagesWritesItsFontOnce) {
  const TvnSystemFontFile face = FindSystemFont("DejaVu Sans");
  // FindSystemFont may return another family, so the test skips unless the family matches exactly.
  if (face.Family != "DejaVu Sans") GTEST_SKIP() << "DejaVu Sans is not installed";
  constexpr int kPages = 20;
  const std::string in = Pages(kPages);
  // The font program's size bounds how much the saved file may grow when embedding.
  const uintmax_t program = fs::file_size(face.Path);
  TScratch scratch;
  ASSERT_FALSE(scratch.Dir.empty());
  for (bool embed : {true, false}) {
    SCOPED_TRACE(embed ? "embedded" : "not embedded");
    TTestDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(in, ""));
    TvnTextWatermarkTemplate t;
    // The page number changes the characters from page to page.
    t.Text = u"Page <%PageNo%> of <%TotPage%>";
    t.SetFont(vnFont::TvnFont("DejaVu Sans", 20, 0, 0));
    t.Overlay = true;
    t.EmbedTrueTypeFonts = embed ? tfeFull : tfeNone;
    doc.InsertWatermark(&t);
    const std::string out = Saved(doc);

    TTestDocument back;
    ASSERT_TRUE(back.LoadFromStream(out, ""));
    const auto pages = NewFontsByPage(*back.PDDoc());
    ASSERT_EQ(pages.size(), static_cast<size_t>(kPages));
    std::set<uint32_t> numbers;
    for (size_t i = 0; i < pages.size(); ++i) {
      // Exactly one new font per page, including the shared-resource pages 10 to 12 and rotated
      // page 7.
      EXPECT_EQ(pages[i].size(), 1u) << "page " << i + 1;
      for (const TPageFont& f : pages[i]) {
        EXPECT_EQ(f.BaseFont, "DejaVuSans") << "page " << i + 1;
        numbers.insert(f.Number);
      }
    }
    EXPECT_EQ(numbers.size(), 1u) << "every page refers to the same font";
    EXPECT_EQ(Count(out, "/FontFile2"), embed ? 1u : 0u);
    EXPECT_EQ(Count(out, "/FontDescriptor"), 2u);  // the font's entry and the descriptor's type
    if (embed) {
      // Growth must stay under two copies of the program: with a 700000-byte program, the file may
      // grow by less than 1400000 bytes, so a second embedded copy fails the check.
      EXPECT_LT(out.size() - in.size(), 2 * program) << "one program, not one per page";
    }

    const fs::path file = scratch.Dir / (embed ? "embedded.pdf" : "named.pdf");
    std::ofstream(file, std::ios::binary) << out;
    if (pdftest::HaveTool("pdftotext")) {
      // pdftotext ends every page with a form feed.
      const pdftest::CommandOutput text = pdftest::RunShell("pdftotext -q " + pdftest::ShellQuoted(file.string()) + " -");
      // `read` starts with one empty page, and each form feed opens the next. After 20 pages there
      // are 21 entries, the last one empty.
      std::vector<std::string> read(1);
      for (char c : text.Out) {
        if (c == '\f') read.emplace_back();
        else read.back() += c;
      }
      ASSERT_GE(read.size(), static_cast<size_t>(kPages)) << text.Out;
      for (int n = 1; n <= kPages; ++n) {
        const std::string& page = read[static_cast<size_t>(n - 1)];
        // "of 20" matches kPages; changing one means changing the other.
        EXPECT_NE(page.find("Page " + std::to_string(n) + " of 20"), std::string::npos) << "page " << n << ": " << page;
      }
    } else {
      std::printf("[  SKIPPED ] pdftotext is not installed: the pages' text is not read back\n");
    }
    if (pdftest::HaveTool("pdffonts")) {
      const pdftest::CommandOutput listed = pdftest::RunShell("pdffonts " + pdftest::ShellQuoted(file.string()));
      int rows = 0;
      for (const auto& row : pdftest::PdffontsRows(listed.Out)) {
        // Rows for other fonts are skipped. Column 3 is emb and column 5 is uni, and cutting at
        // the first blank drops the padding.
        if (row[0].find("DejaVuSans") == std::string::npos) continue;
        ++rows;
        EXPECT_EQ(row[3].substr(0, row[3].find(' ')), embed ? "yes" : "no");
        EXPECT_EQ(row[5].substr(0, row[5].find(' ')), "yes");  // a ToUnicode map
      }
      // A second font dictionary for the face would add a second row.
      EXPECT_EQ(rows, 1) << listed.Out;
    }
  }
}

TEST(SharedTextFonts, RunsOfATaggedTextShareOneFontPerFace) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pages(3), ""));
  // The <B> tags switch to a bold face, and the text goes on pages 1 to 3.
  doc.TextOut(u"plain <B>bold</B> plain again", "1-3", 10, 10);
  TTestDocument back;
  ASSERT_TRUE(back.LoadFromStream(Saved(doc), ""));
  std::map<std::string, std::set<uint32_t>> objects;  // base font -> font dictionaries
  for (const auto& page : NewFontsByPage(*back.PDDoc())) {
    std::set<std::string> faces;
    for (const TPageFont& f : page) {
      objects[f.BaseFont].insert(f.Number);
      faces.insert(f.BaseFont);
    }
    EXPECT_EQ(faces.size(), 2u) << "a plain and a bold face on every page";
  }
  ASSERT_EQ(objects.size(), 2u);
  // Each face must use a single dictionary across all three pages.
  for (const auto& [name, numbers] : objects) EXPECT_EQ(numbers.size(), 1u) << name;
}

TEST(SharedTextFonts, NewFieldsShareTheirFont) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Pages(3), ""));
  TvnPDDocument& model = *doc.PDDoc();
  // A push button writes three appearances; a text field one.
  TvnPDFormPushButton button;
  button.SetFieldName("go");
  button.SetRect(TvnPDRect(10, 10, 80, 30));
  button.SetNormalCaption("Go");
  // Two fields go on page 1 and one on page 3; page 2 gets none and is not checked.
  model.AddFormField(&button, 1);
  TvnPDFormTextField text;
  text.SetFieldName("name");
  text.SetRect(TvnPDRect(10, 40, 150, 60));
  text.SetValue(u"Ann");
  model.AddFormField(&text, 1);
  TvnPDFormTextField other;
  other.SetFieldName("city");
  // The same rectangle as the text field, but on another page, so the font is shared across pages,
  // not only within one.
  other.SetRect(TvnPDRect(10, 40, 150, 60));
  other.SetValue(u"Rome");
  model.AddFormField(&other, 3);

  const std::string out = Saved(doc);
  TTestDocument back;
  ASSERT_TRUE(back.LoadFromStream(out, ""));
  std::set<uint32_t> numbers;
  const auto pages = NewFontsByPage(*back.PDDoc());
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(pages[i].size(), 1u) << "page " << i + 1;
    for (const TPageFont& f : pages[i]) numbers.insert(f.Number);
  }
  // All three fields, on both pages, refer to one font dictionary.
  EXPECT_EQ(numbers.size(), 1u);
  // Two occurrences are one font's /FontDescriptor entry and the descriptor's /Type; any more
  // would mean a second descriptor.
  EXPECT_EQ(Count(out, "/FontDescriptor"), 2u);
}

}  // namespace
