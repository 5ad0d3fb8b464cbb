// The FDF export of a document's form data.
#include "pdf/document/vn_pd_fdf_document.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/test_support.h"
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
