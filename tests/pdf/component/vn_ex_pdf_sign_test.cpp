// Signing through the component: AddSignature's conversions (display
// options, colour, rectangle, default name), IsDocumentSigned, and the
// failures that must leave the document and the target as they were.
// Certificates are made by openssl at test time.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "tests/pdf/annotations/sign_test_util.h"

namespace {

using namespace signtest;
using namespace vnExPDFDoc;

// The component with its model in reach, to look at what AddSignature
// handed over.
class TSignDocument : public TvnExPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

TEST(ComponentSigning, DisplayOptionsAndColourReachTheModel) {
  struct Case {
    TvnDisplayTextOptions Component;
    uint8_t Model;
  } cases[] = {
      {0, 0},
      {DisplayOption(dtoReason), 1u << sdoReason},
      {DisplayOption(dtoName), 1u << sdoName},
      {DisplayOption(dtoDate), 1u << sdoDate},
      {DisplayOption(dtoLabels), 1u << sdoLabels},  // ordinal 4, not 3
      {DisplayOption(dtoLocation), 1u << sdoLocation},
      {0x1F, 63 & ~(1u << sdoLogo)},  // the logo is never asked for
  };
  for (const Case& c : cases) EXPECT_EQ(c.Model, ToSigDisplayOptions(c.Component)) << int(c.Component);
  EXPECT_EQ(16, ToSigDisplayOptions(DisplayOption(dtoLabels)));

  const TvnPDColorValue orange = ToSigBackground(0x0080FF);
  EXPECT_EQ(TvnPDColorSpaceType::DeviceRGB, orange.ColorSpace);
  EXPECT_DOUBLE_EQ(1.0, orange.Value[0]);
  EXPECT_NEAR(0.50196, orange.Value[1], 1e-5);
  EXPECT_DOUBLE_EQ(0.0, orange.Value[2]);
  // A system colour is taken as it stands, not resolved.
  const TvnPDColorValue system = ToSigBackground(0xFF00000F);
  EXPECT_NEAR(15 / 255.0, system.Value[0], 1e-9);
}

TEST(ComponentSigning, WithoutDocumentNothingHappens) {
  TvnExPDFDocument doc;
  doc.AddSignature("missing.pfx", "pw", "r", "l", "c", 1, "Sig");
  EXPECT_FALSE(doc.IsDocumentSigned());
}

class ComponentSign : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("openssl")) GTEST_SKIP() << "openssl is not installed";
    FSigner = std::make_unique<TSigner>(std::string("component_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(FSigner->Ok) << FSigner->Output;
    FIn = FSigner->Dir / "in.pdf";
    // One A4 page, no form.
    Write(FIn, pdftest::BuildPdf({
                   "<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
                   "<< /Length 25 >>\nstream\n0 0 1 rg 10 10 50 50 re f\nendstream",
               }));
  }

  // The signature fields the model holds, and the n-th one's "Rect".
  static size_t FieldCount(TSignDocument& ADoc) { return ADoc.PDDoc()->GetSignatureFields()->GetCount(); }
  static std::vector<double> RectOf(TSignDocument& ADoc, size_t AIndex) {
    TvnPDSignatureField* f = ADoc.PDDoc()->GetSignatureFields()->GetItem(AIndex);
    auto* dict = static_cast<TvnPDDictionary*>(f->BaseObject());
    auto* rect = static_cast<TvnPDArray*>(dict->LookUp("Rect"));
    const TvnPDRect r(rect);
    return {r.Left(), r.Top(), r.Right(), r.Bottom()};
  }

  std::unique_ptr<TSigner> FSigner;
  fs::path FIn;
};

TEST_F(ComponentSign, BoundsNamesAndUnitsAsTheModelGetsThem) {
  struct Case {
    TvnMeasurementUnit Unit;
    vnPDFUtils::TvnRect Bounds;
    std::string Name, Expected;
    std::vector<double> Rect;  // as stored, PDF user space
  } cases[] = {
      // No bounds: 0, H, 0, H with H in the unit, which the model takes
      // as points: an invisible field without width.
      {muPoints, {}, "", "Signature", {0, 0, 0, 0}},
      {muInches, {}, "Approval", "Approval", {0, 842 - 842 / 72.0, 0, 842 - 842 / 72.0}},
      // Each side from the unit to points, y from the top of the page.
      {muInches, {1, 2, 3, 4}, "Inch", "Inch", {72, 842 - 144, 216, 842 - 288}},
      {muPoints, {10, 100, 210, 50}, "Pt", "Pt", {10, 742, 210, 792}},
      {muPixels, {96, 96, 192, 192}, "Px", "Px", {72, 770, 144, 698}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    TSignDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(FIn, ""));
    doc.SetMeasurementUnit(c.Unit);
    doc.AddSignature(FSigner->Pfx().string(), FSigner->Password, "why", "where", "who", 1, c.Name, c.Bounds,
                     DisplayOption(dtoName), 0xFFFFFF, nullptr);
    ASSERT_EQ(1u, FieldCount(doc));
    TvnPDSignatureField* field = doc.PDDoc()->GetSignatureFields()->GetItem(0);
    EXPECT_EQ(c.Expected, field->GetFieldName());
    const std::vector<double> rect = RectOf(doc, 0);
    ASSERT_EQ(4u, rect.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(c.Rect[i], rect[i], 1e-3) << i;
    // A new field carries the placeholder; nothing is signed before the save.
    EXPECT_TRUE(doc.PDDoc()->GetBaseDoc()->GetSignDoc());
    EXPECT_FALSE(doc.IsDocumentSigned());
  }
}

TEST_F(ComponentSign, SavedSignatureIsValidAndThePasswordGoes) {
  const fs::path out = FSigner->Dir / "out.pdf";
  {
    TSignDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(FIn, ""));
    doc.SetMeasurementUnit(muPoints);
    vnFont::TvnFont font("Arial", 12, 0, 0x800000);
    doc.AddSignature(FSigner->Pfx().string(), FSigner->Password, 43539.5, "Approved (final)", "Lab", "me", 1, "",
                     {50, 50, 300, 150}, 0x1F, 0x0080FF, &font);
    TvnPDBaseDoc* base = doc.PDDoc()->GetBaseDoc();
    EXPECT_EQ(FSigner->Password, base->GetSignature().PFXPassWord);
    doc.SaveToFile(out, false, false);
    // Signed: the certificate's password is not kept.
    EXPECT_TRUE(base->GetSignature().PFXPassWord.empty());
  }
  const std::string bytes = Read(out);
  EXPECT_EQ(std::string::npos, bytes.find(FSigner->Password));
  EXPECT_NE(std::string::npos, bytes.find("/Reason (Approved \\(final\\))"));
  EXPECT_NE(std::string::npos, bytes.find("/M (D:20190315120000)"));
  TSignDocument reread;
  ASSERT_TRUE(reread.LoadFromFile(out, ""));
  EXPECT_TRUE(reread.IsDocumentSigned());
  TvnPDSignatures* sigs = reread.PDDoc()->GetSignatures();
  ASSERT_EQ(1u, sigs->GetCount());
  EXPECT_TRUE(sigs->GetItem(0)->GetIsValid());
  EXPECT_EQ(sigs, reread.PDDoc()->GetSignatures());  // made once
  if (Have("pdfsig")) {
    const std::string report = Shell("pdfsig " + out.string());
    EXPECT_NE(std::string::npos, report.find("Signature is Valid.")) << report;
  }
}

TEST_F(ComponentSign, FailuresLeaveDocumentAndTargetAsTheyWere) {
  const std::string d = FSigner->Dir.string();
  int status = 0;
  // A PFX file that holds the certificate without its key.
  const std::string made = Shell("openssl pkcs12 -export -nokeys -in " + d + "/cert.pem -out " + d +
                                     "/nokey.pfx -passout file:" + d + "/pw.txt",
                                 &status);
  ASSERT_EQ(0, status) << made;
  const fs::path out = FSigner->Dir / "out.pdf";
  Write(out, "old");
  struct Case {
    std::string Pfx, Password;
    int32_t Page;
    std::string Error;
  } cases[] = {
      {FSigner->Pfx().string(), "wrong", 1, "Invalid password!"},
      {d + "/missing.pfx", FSigner->Password, 1, "Invalid password!"},
      {d + "/nokey.pfx", FSigner->Password, 1, "private key"},
      {FSigner->Pfx().string(), FSigner->Password, 2, "Invalid page number (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pfx + " " + std::to_string(c.Page));
    TSignDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(FIn, ""));
    try {
      doc.AddSignature(c.Pfx, c.Password, "r", "l", "c", c.Page, "Sig", {10, 10, 100, 100}, 0x1F, 0xFFFFFF,
                       nullptr);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.Error)) << e.what();
    }
    EXPECT_EQ(0u, FieldCount(doc));
    EXPECT_FALSE(doc.PDDoc()->GetBaseDoc()->GetSignDoc());
    EXPECT_EQ("old", Read(out));
  }

  // The certificate file gone between AddSignature and the save: the
  // writer cannot sign, the save raises and the target stays.
  fs::copy_file(FSigner->Pfx(), FSigner->Dir / "gone.pfx");
  TSignDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(FIn, ""));
  doc.AddSignature((FSigner->Dir / "gone.pfx").string(), FSigner->Password, "r", "l", "c", 1, "");
  fs::remove(FSigner->Dir / "gone.pfx");
  EXPECT_ANY_THROW(doc.SaveToFile(out, false, false));
  EXPECT_EQ("old", Read(out));
}

}  // namespace
