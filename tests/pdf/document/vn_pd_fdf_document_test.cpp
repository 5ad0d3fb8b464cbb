// The FDF export of a document's form data.
#include "pdf/document/vn_pd_fdf_document.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"

using pdftest::BuildPdf;

namespace {

std::unique_ptr<TvnPDDocument> Load(const std::string& bytes) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(bytes)));
  return doc;
}

std::string Form(const std::string& ATrailerExtra = "") {
  return BuildPdf(
      {
          "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >> >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /Annots [4 0 R 9 0 R 10 0 R 6 0 R 7 0 R 8 0 R] >>",
          // A text field whose value is outside Windows-1252.
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /V <FEFF04110435> /Rect [0 0 1 1] >>",
          // A radio group with two widgets, a kid field under a parent.
          "<< /FT /Btn /Ff 32768 /T (choice) /V /B /Kids [9 0 R 10 0 R] >>",
          "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (push) /Rect [0 0 1 1] >>",
          "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sign) /Rect [0 0 1 1] >>",
          "<< /Type /Annot /Subtype /Widget /FT /Btn /T (tick) /V /Yes /Rect [0 0 1 1] >>",
          "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /AS /Off /Rect [0 0 1 1] >>",
          "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /AS /B /Rect [0 0 1 1] >>",
      },
      ATrailerExtra);
}

}  // namespace

TEST(Fdf, FieldsByPageWithTheirValues) {
  auto doc = Load(Form());
  TvnPDFDFDocument fdf(doc.get(), std::filesystem::path("/tmp/out.fdf"));
  EXPECT_EQ(
      "%FDF-1.2\r\n1 0 obj\r\n<</FDF <</Fields [ <</T (city) /V <FEFF04110435> >> <</T (choice) /V /B >> "
      "<</T (sign) >> <</T (tick) /V /Yes >> ] /Version (1.4) /F () /UF () >> >>\r\nendobj\r\n"
      "trailer\r\n<</Root 1 0 R >>\r\n%%EOF",
      fdf.BuildText());
}

TEST(Fdf, TrailerCarriesTheIdInHex) {
  auto doc = Load(Form("/ID [<0102> (ab)]"));
  TvnPDFDFDocument fdf(doc.get(), std::filesystem::path("/tmp/out.fdf"));
  const std::string text = fdf.BuildText();
  EXPECT_NE(std::string::npos, text.find("trailer\r\n<</Root 1 0 R /ID [ <0102> <6162> ] >>\r\n%%EOF")) << text;
}

TEST(Fdf, FileThatCannotBeMade) {
  auto doc = Load(Form());
  TvnPDFDFDocument fdf(doc.get(), std::filesystem::path("/nonexistent-dir/x/out.fdf"));
  try {
    fdf.ExportToFDFDocument();
    FAIL() << "no error";
  } catch (const PDDocExceptions::ExFileCreateError& e) {
    EXPECT_STREQ("Error occured when creating the File: No such file or directory", e.what());
  }
}

namespace {

// The FDF dictionary of an export, parsed back by the toolkit's parser.
TvnPDObjectPtr Parsed(const std::string& AFdf) {
  const size_t from = AFdf.find("1 0 obj\r\n") + 9;
  auto parser = pdftest::ParserOver(AFdf.substr(from, AFdf.find("\r\nendobj") - from));
  return parser->GetObject();
}

TvnPDDictionary* Dict(TvnPDBaseObject* AObject) { return static_cast<TvnPDDictionary*>(AObject); }

// A string entry read back as text.
std::u16string Text(TvnPDBaseObject* AString) {
  return vnMethods::TextStringToWide(static_cast<TvnPDString*>(AString)->GetHexToString());
}

}  // namespace

// Names and values are written as text strings that our reader, and every
// other, takes back as they were: PDFDocEncoding when every character has
// a code there ("Price – 5€" would read "Price Œ 5•" from Windows-1252
// bytes), else UTF-16BE behind FE FF. UF holds the file's name the same
// way; F its bytes.
TEST(Fdf, TextsReadBackAsTheyWere) {
  const std::u16string price = u"Price \u2013 5\u20AC";
  const std::string pdf = BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (price) /V <" + vnMethods::WideToHexUTF16(price) +
          "> /Rect [0 0 1 1] >>",
      // PDFDocEncoding bytes: an en dash and a fi ligature.
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (n\\205) /V (\\223x) /Rect [0 0 1 1] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Ch /T (\\200) /V <FEFF0444> /Rect [0 0 1 1] >>",
  });
  std::string tmpl = (std::filesystem::temp_directory_path() / "sv_fdf_XXXXXX").string();
  ASSERT_NE(nullptr, ::mkdtemp(tmpl.data()));
  const std::filesystem::path dir(tmpl);
  const std::filesystem::path file = dir / "f\xC3\xA9.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  TvnPDDocument doc;
  doc.LoadDocument(file);
  TvnPDFDFDocument fdf(&doc, dir / "out.fdf");
  const std::string text = fdf.BuildText();
  EXPECT_NE(std::string::npos, text.find("<</T (price) /V (Price \x85 5\xA0) >>")) << text;
  TvnPDObjectPtr root = Parsed(text);
  ASSERT_TRUE(root && root->IsDict()) << text;
  TvnPDDictionary* body = Dict(Dict(root.get())->LookUp("FDF"));
  ASSERT_NE(nullptr, body);
  auto* fields = static_cast<TvnPDArray*>(body->LookUp("Fields"));
  ASSERT_EQ(3u, fields->GetLength());
  const std::u16string expected[3][2] = {{u"price", price}, {u"n\u2013", u"\uFB01x"}, {u"\u2022", u"\u0444"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i][0], Text(Dict(fields->Get(i))->LookUp("T")));
    EXPECT_EQ(expected[i][1], Text(Dict(fields->Get(i))->LookUp("V")));
  }
  EXPECT_EQ(u"f\u00E9.pdf", Text(body->LookUp("UF")));
  EXPECT_EQ("f\xC3\xA9.pdf", static_cast<TvnPDString*>(body->LookUp("F"))->GetHexToString());
  std::filesystem::remove_all(dir);
}
