// Graphics-state dictionaries (gs): the line attributes and the font they
// set act as their operators do, for the interpreter, the image device and
// text extraction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/graphics_test_util.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "recording_device.h"
#include "tests/pdf/content/rendered_page.h"

namespace {

// Logs the line attributes in force at each stroke.
class TLineDevice : public TRecordingDevice {
 public:
  void Stroke(TvnPDState* s) override {
    TvnDashArray dash;
    int len = 0;
    double phase = 0;
    s->GetLineDash(dash, len, phase);
    std::string d;
    for (int i = 0; i < len; ++i) d += (i ? "," : "") + N(dash[size_t(i)]);
    Add("Stroke w " + N(s->LineWidth()) + " cap " + std::to_string(s->LineCap()) + " join " +
        std::to_string(s->LineJoin()) + " miter " + N(s->MiterLimit()) + " dash [" + d + "] " + N(phase));
  }
};

TEST(ExtGState, LineAttributesAndFontActAsTheirOperators) {
  const struct {
    const char* Name;
    const char* GState;
    const char* Expected;
  } cases[] = {
      {"all", "/LW 3 /LC 1 /LJ 2 /ML 4.5 /D [[2 1] 0.5] /Font [5 0 R 12]",
       "Stroke w 3 cap 1 join 2 miter 4.5 dash [2,1] 0.5; UpdateFont 12; BeginStringOp; "
       "DrawChar 65 at 10,20 adv 6,0; EndStringOp; EndTextObject"},
      {"solid dash", "/D [[] 0] /LW 0", "Stroke w 0 cap 0 join 0 miter 10 dash [] 0; EndTextObject"},
      {"entries of the wrong kind", "/LW /Thick /LC 1.5 /LJ (x) /ML [] /D [2 1] /Font [/F1 12]",
       "Stroke w 1 cap 0 join 0 miter 10 dash [] 0; EndTextObject"},
  };
  for (const auto& c : cases) {
    TGraphicsTestPdf pdf({"<< /ExtGState << /G 4 0 R >> >>", std::string("<< ") + c.GState + " >>",
                          "<< /Type /Font /Subtype /Type1 /BaseFont /NoSuchFace /FirstChar 65 /LastChar 65 "
                          "/Widths [500] >>"});
    TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
    TLineDevice dev;
    TvnPDContentStream cs(nullptr, nullptr, nullptr);
    cs.SetContentData("/G gs 0 0 m 1 1 l S BT 10 20 Td (A) Tj ET");
    cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, &res);
    EXPECT_EQ(Joined(dev.Log), c.Expected) << c.Name;
  }
}

bool HaveHelvetica() { return !FindSystemFont("Helvetica").Path.empty(); }

const char* kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

TEST(ExtGState, LinesAndTextOfTheGraphicsStateAreDrawn) {
  // Lines from x = 50 to 100, all set by gs: 20 points wide with square
  // caps at y = 150; 20 wide with flat caps and dashes 10 on, 10 off at
  // y = 100. Then text whose font only gs gives.
  auto r = RenderPdfPage("/L1 gs 50 150 m 100 150 l S /L2 gs 50 100 m 100 100 l S BT /T gs 150 90 Td (HH) Tj ET",
                         "/ExtGState << /L1 << /LW 20 /LC 2 >> /L2 << /LC 0 /D [[10 10] 0] >> "
                         "/T << /Font [5 0 R 40] >> >>",
                         {kHelvetica}, 72, 300, 200);
  ASSERT_TRUE(r->Device.Canvas());
  EXPECT_EQ(r->At(55, 158), 0x000000u);  // 8 above the line
  EXPECT_EQ(r->At(45, 150), 0x000000u);  // its square cap
  EXPECT_EQ(r->At(55, 108), 0x000000u);  // inside the first dash
  EXPECT_EQ(r->At(65, 100), 0xFFFFFFu);  // between dashes
  EXPECT_EQ(r->At(75, 100), 0x000000u);
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  // The H's stems: dark pixels along the text's baseline.
  int dark = 0;
  for (int x = 150; x < 210; ++x) dark += r->At(x, 100) == 0x000000u;
  EXPECT_GT(dark, 8);
}

TEST(ExtGState, TextInTheFontOfTheGraphicsStateIsExtracted) {
  const std::string content = "BT /T gs 72 700 Td (from gs) Tj ET";
  const std::string pdf = pdftest::BuildPdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
       "/Resources << /ExtGState << /T << /Font [5 0 R 12] >> >> >> >>",
       StreamObj("", content), kHelvetica});
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(pdf, ""));
  auto lines = doc.ExtractTextFromPage(1, true);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->GetCount(), 1);
  EXPECT_EQ(lines->Get(0), u"from gs");
}

}  // namespace
