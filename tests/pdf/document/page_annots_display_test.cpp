// The page display draws the annotation appearances after the contents,
// inside the same page, on the image device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_pd_image_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"

namespace {

std::string StreamObj(const std::string& ADict, const std::string& AData) {
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// A 200 x 200 page: the content (when given) fills a black square at
// (10, 10) 40 x 40. Objects from 5 on are AExtra; the page lists AAnnots.
std::unique_ptr<TvnPDDocument> Page(const std::string& AAnnots, const std::vector<std::string>& AExtra,
                                    bool AContents = true, const std::string& AResources = "") {
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " +
                                    std::string(AContents ? "/Contents 4 0 R " : "") + "/Resources << " +
                                    AResources + " >> /Annots [" + AAnnots + "] >>",
                                StreamObj("", "0 g 10 10 40 40 re f")};
  o.insert(o.end(), AExtra.begin(), AExtra.end());
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(o))));
  return doc;
}

// The colour at page point (x, y) of a 72-dpi picture, as 0xRRGGBB.
uint32_t At(const TvnCanvas& ACanvas, int AX, int AY) {
  cairo_surface_flush(ACanvas.Surface());
  const uint8_t* d = cairo_image_surface_get_data(ACanvas.Surface());
  const int stride = cairo_image_surface_get_stride(ACanvas.Surface());
  const uint32_t p = reinterpret_cast<const uint32_t*>(d + size_t(ACanvas.Height() - 1 - AY) * stride)[AX];
  return p & 0xFFFFFF;
}

// Dark pixels inside the page rectangle (x0, y0) .. (x1, y1).
int DarkPixels(const TvnCanvas& ACanvas, int AX0, int AY0, int AX1, int AY1) {
  int n = 0;
  for (int y = AY0; y < AY1; ++y)
    for (int x = AX0; x < AX1; ++x) n += (At(ACanvas, x, y) & 0xFF) < 0x80;
  return n;
}

// Appearance objects: 5 red, 6 green, 7 blue, each filling its BBox.
const std::vector<std::string> kAppearances = {
    StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "1 0 0 rg 0 0 10 10 re f"),
    StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 1 0 rg 0 0 10 10 re f"),
    StreamObj("/Subtype /Form /BBox [0 0 10 10]", "0 0 1 rg 0 0 10 10 re f"),
};

std::vector<std::string> With(std::vector<std::string> AMore) {
  std::vector<std::string> v = kAppearances;
  v.insert(v.end(), AMore.begin(), AMore.end());
  return v;
}

}  // namespace

TEST(PageAnnotsDisplay, PrintableAnnotationsOrSignaturesAreDrawnAfterTheContents) {
  // 8: printable, red; 9: not printable, green; 10: a signature field
  // without flags, blue; 11: printable, over the content square.
  auto doc = Page("8 0 R 9 0 R 10 0 R 11 0 R",
                  With({"<< /Type /Annot /Subtype /Square /F 4 /Rect [100 100 150 150] /AP << /N 5 0 R >> >>",
                        "<< /Type /Annot /Subtype /Square /F 0 /Rect [100 20 150 70] /AP << /N 6 0 R >> >>",
                        "<< /FT /Sig /Subtype /Widget /Rect [20 100 70 150] /AP << /N 7 0 R >> >>",
                        "<< /Type /Annot /Subtype /Square /F 4 /Rect [30 30 40 40] /AP << /N 5 0 R >> >>"}));
  {
    TvnPDImageDevice dev;
    doc->DisplayPage(&dev, 1, 72, 72, 0, false, true, true, true);
    ASSERT_TRUE(dev.Canvas());
    EXPECT_EQ(0x000000u, At(*dev.Canvas(), 15, 15));    // the contents
    EXPECT_EQ(0xFF0000u, At(*dev.Canvas(), 125, 125));  // printable
    EXPECT_EQ(0xFFFFFFu, At(*dev.Canvas(), 125, 45));   // not printable
    EXPECT_EQ(0xFFFFFFu, At(*dev.Canvas(), 45, 125));   // the signature has no print flag
    EXPECT_EQ(0xFF0000u, At(*dev.Canvas(), 35, 35));    // over the contents
    EXPECT_EQ(0xFFFFFFu, At(*dev.Canvas(), 175, 175));
  }
  {
    // Without annotations only the signature fields are drawn.
    TvnPDImageDevice dev;
    doc->DisplayPage(&dev, 1, 72, 72, 0, false, true, false, false);
    ASSERT_TRUE(dev.Canvas());
    EXPECT_EQ(0x000000u, At(*dev.Canvas(), 35, 35));
    EXPECT_EQ(0xFFFFFFu, At(*dev.Canvas(), 125, 125));
    EXPECT_EQ(0x0000FFu, At(*dev.Canvas(), 45, 125));
  }
}

TEST(PageAnnotsDisplay, AppearanceIsFittedOntoItsRectangleAndClippedToItsBox) {
  // 8: a box away from the origin with a matrix that doubles it, fitted
  // onto [20 20 60 60]; the content paints beyond the box and is clipped.
  // The page has no contents: the annotation is drawn on a blank page.
  auto doc = Page("6 0 R",
                  {StreamObj("/Subtype /Form /BBox [100 100 120 120] /Matrix [2 0 0 2 0 0]",
                             "1 0 0 rg 0 0 1000 1000 re f"),
                   "<< /Subtype /Square /F 4 /Rect [20 20 60 60] /AP << /N 5 0 R >> >>"},
                  false);
  TvnPDImageDevice dev;
  doc->DisplayPage(&dev, 1, 72, 72, 0, false, true, true, true);
  ASSERT_TRUE(dev.Canvas());
  EXPECT_EQ(0xFF0000u, At(*dev.Canvas(), 22, 22));
  EXPECT_EQ(0xFF0000u, At(*dev.Canvas(), 58, 58));
  EXPECT_EQ(0xFFFFFFu, At(*dev.Canvas(), 65, 40));
  EXPECT_EQ(0xFFFFFFu, At(*dev.Canvas(), 40, 65));
  EXPECT_EQ(0xFFFFFFu, At(*dev.Canvas(), 15, 15));  // no contents: nothing but the annotation

  TvnPDImageDevice turned;
  doc->DisplayPage(&turned, 1, 72, 72, 90, false, true, true, true);
  ASSERT_TRUE(turned.Canvas());
  // Turned by 90 degrees clockwise the square moves from the lower left
  // corner of the picture to its upper left.
  EXPECT_EQ(0xFF0000u, At(*turned.Canvas(), 40, 159));
  EXPECT_EQ(0xFFFFFFu, At(*turned.Canvas(), 40, 40));
}

TEST(PageAnnotsDisplay, PageWithoutContentsOrAnnotationsDrawsNothing) {
  auto doc = Page("8 0 R", With({"<< /Subtype /Square /F 0 /Rect [20 20 60 60] /AP << /N 5 0 R >> >>"}), false);
  TvnPDImageDevice dev;
  doc->DisplayPage(&dev, 1, 72, 72, 0, false, true, true, true);
  EXPECT_FALSE(dev.Canvas());
}

TEST(PageAnnotsDisplay, AppearanceWithoutFontsUsesThePageFonts) {
  // 5: text under a font name only the page's resources define; 6: the
  // same appearance without resources at all.
  const std::string text = "0 g BT /F1 40 Tf 2 8 Td (HH) Tj ET";
  auto doc = Page("7 0 R 8 0 R",
                  {StreamObj("/Subtype /Form /BBox [0 0 60 50] /Resources << /ProcSet [/PDF /Text] >>", text),
                   StreamObj("/Subtype /Form /BBox [0 0 60 50]", text),
                   "<< /Subtype /FreeText /F 4 /Rect [100 20 160 70] /AP << /N 5 0 R >> >>",
                   "<< /Subtype /FreeText /F 4 /Rect [100 120 160 170] /AP << /N 6 0 R >> >>",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                  true, "/Font << /F1 9 0 R >>");
  TvnPDImageDevice dev;
  doc->DisplayPage(&dev, 1, 72, 72, 0, false, true, true, true);
  ASSERT_TRUE(dev.Canvas());
  EXPECT_GT(DarkPixels(*dev.Canvas(), 100, 20, 160, 70), 100);
  EXPECT_GT(DarkPixels(*dev.Canvas(), 100, 120, 160, 170), 100);
}

TEST(PageAnnotsDisplay, BrokenAppearancesLeaveThePageDrawn) {
  // 8: "N" names a missing state and has no "Off"; 9: no "Rect"; 10: an
  // empty box; 11: an appearance that draws itself (a form naming itself);
  // 12: drawn.
  auto doc = Page(
      "8 0 R 9 0 R 10 0 R 11 0 R 12 0 R",
      With({"<< /Subtype /Widget /F 4 /AS /On /Rect [0 0 200 200] /AP << /N << /Yes 5 0 R >> >> >>",
            "<< /Subtype /Square /F 4 /AP << /N 5 0 R >> >>",
            "<< /Subtype /Square /F 4 /Rect [0 0 200 200] /AP << /N 13 0 R >> >>",
            "<< /Subtype /Square /F 4 /Rect [0 0 200 200] /AP << /N 14 0 R >> >>",
            "<< /Subtype /Square /F 4 /Rect [150 150 160 160] /AP << /N 7 0 R >> >>",
            StreamObj("/Subtype /Form /BBox [0 0 0 10]", "1 0 0 rg 0 0 10 10 re f"),
            StreamObj("/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X 14 0 R >> >>", "/X Do")}));
  TvnPDImageDevice dev;
  doc->DisplayPage(&dev, 1, 72, 72, 0, false, true, true, true);
  ASSERT_TRUE(dev.Canvas());
  EXPECT_EQ(0x000000u, At(*dev.Canvas(), 15, 15));
  EXPECT_EQ(0xFFFFFFu, At(*dev.Canvas(), 100, 100));
  EXPECT_EQ(0x0000FFu, At(*dev.Canvas(), 155, 155));
}
