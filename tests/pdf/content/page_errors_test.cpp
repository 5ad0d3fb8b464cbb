// Pages drawn with errors: an image that cannot be decoded draws nothing
// and the page goes on; a canvas that fails mid-page ends the page's
// drawing once and cleanly; a path too long or too costly is left out
// alone, and the page's pixel budget stops a page that asks for too much.
// Each is noted as an error of the page.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pdf/component/vn_page_render.h"
#include "pdf/content/limits.h"
#include "pdf/content/vn_canvas.h"
#include "pdf/content/vn_pd_image_device.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/filters/jbig2/vn_jbig2_work.h"
#include "tests/tools/render_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The pixel at (AX, AY) of the page (surface pixels), over white.
uint32_t PixelAt(const TvnCanvas& ACanvas, int AX, int AY) {
  cairo_surface_flush(ACanvas.Surface());
  const uint8_t* d = cairo_image_surface_get_data(ACanvas.Surface());
  const int stride = cairo_image_surface_get_stride(ACanvas.Surface());
  return reinterpret_cast<const uint32_t*>(d + size_t(AY) * stride)[AX] & 0xFFFFFF;
}

class PageErrors : public ::testing::Test {
 protected:
  // Loads APdf from a file of its own.
  TvnPDDocument& Load(const std::string& APdf) {
    FFile = fs::temp_directory_path() / ("sv_page_errors_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf");
    std::ofstream(FFile, std::ios::binary) << APdf;
    FDoc = std::make_unique<TvnPDDocument>();
    FDoc->LoadDocument(FFile);
    return *FDoc;
  }
  void TearDown() override {
    FDoc.reset();
    if (!FFile.empty()) fs::remove(FFile);
  }
  fs::path FFile;
  std::unique_ptr<TvnPDDocument> FDoc;
};

// Page 300 x 200 at 72 dpi: surface y = 200 - page y.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

TEST_F(PageErrors, UndecodableImageDrawsNothingAndThePageGoesOn) {
  const std::string image = "/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 ";
  const struct {
    const char* Name;
    std::string Stream;
  } cases[] = {
      {"JPX", render_fixtures::Stream(image + "/ColorSpace /DeviceRGB /Filter /JPXDecode",
                                      std::string("\0\0\0\x0CjP  \r\n\x87\n garbage", 22))},
      {"no size", render_fixtures::Stream("/Type /XObject /Subtype /Image /Width 0 /Height 8 /BitsPerComponent 8 "
                                          "/ColorSpace /DeviceGray",
                                          std::string(8, '\0'))},
      {"JBIG2", render_fixtures::Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 1 "
                                        "/ColorSpace /DeviceGray /Filter /JBIG2Decode",
                                        std::string(12, '\xFF'))},
  };
  for (const auto& c : cases) {
    // The image is drawn with the state as the rectangle then uses it: a
    // failed image must not leave a save or a clip behind.
    TvnPDDocument& doc = Load(render_fixtures::MakePdf("q 1 0 0 1 0 0 cm 100 0 0 100 0 0 cm /Im1 Do Q "
                                                       "/Im1 Do 0 g 200 20 60 60 re f",
                                                       "/XObject << /Im1 5 0 R >>", {c.Stream}));
    TvnPageDrawErrors errors;
    std::unique_ptr<TvnCanvas> page = RenderPage(doc, 1, 72, 72, false, true, &errors);
    ASSERT_TRUE(page) << c.Name;
    EXPECT_EQ(PixelAt(*page, 230, 200 - 50), kBlack) << c.Name;
    EXPECT_EQ(PixelAt(*page, 50, 200 - 50), kWhite) << c.Name;
    EXPECT_GE(errors.Count, 1) << c.Name;
    EXPECT_NE(errors.First.find("Image cannot be decoded"), std::string::npos) << c.Name << ": " << errors.First;
  }
}

TEST_F(PageErrors, CleanPageHasNoErrors) {
  TvnPDDocument& doc = Load(render_fixtures::MakePdf("1 0 0 rg 20 20 60 60 re f"));
  TvnPageDrawErrors errors;
  std::unique_ptr<TvnCanvas> page = RenderPage(doc, 1, 72, 72, false, true, &errors);
  ASSERT_TRUE(page);
  EXPECT_EQ(errors.Count, 0);
  EXPECT_EQ(PixelAt(*page, 50, 200 - 50), kRed);
}

// A device whose cairo context goes into an error state at the first fill
// inside a form, as when a shading in a form runs cairo out of memory.
class TFailingInFormDevice : public TvnPDImageDevice {
 public:
  TFailingInFormDevice() : TvnPDImageDevice(false) {}
  bool BeginGroup(TvnPDState* AState, const TvnGroupParams& AGroup) override {
    ++FInForm;
    return TvnPDImageDevice::BeginGroup(AState, AGroup);
  }
  void EndGroup(TvnPDState* AState, bool AComplete) override {
    --FInForm;
    TvnPDImageDevice::EndGroup(AState, AComplete);
  }
  void Fill(TvnPDState* AState) override {
    if (FInForm > 0 && !FBroken && Canvas()) {
      FBroken = true;
      // A restore without a save: cairo's context is in error from now on.
      cairo_restore(Canvas()->Context());
    }
    TvnPDImageDevice::Fill(AState);
  }
  int FInForm = 0;
  bool FBroken = false;
};

TEST_F(PageErrors, CanvasFailingInsideAFormEndsThePageOnce) {
  // Red square, then a form (in a transparency group with a soft mask set,
  // saves open) whose fill breaks the context, then more content and an
  // annotation-free end: nothing may throw out of the page's end.
  const std::string form = render_fixtures::Stream(
      "/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Group << /S /Transparency >>",
      "q q 0 0 1 rg 100 100 50 50 re f Q 0 1 0 rg 0 0 300 200 re f Q");
  TvnPDDocument& doc = Load(render_fixtures::MakePdf("1 0 0 rg 20 20 60 60 re f q q /GS1 gs /Fm1 Do Q "
                                                     "0 g 200 20 60 60 re f Q",
                                                     "/XObject << /Fm1 5 0 R >> /ExtGState << /GS1 << /ca 0.5 >> >>",
                                                     {form}));
  TFailingInFormDevice device;
  DisplayRenderedPage(doc, device, 1, 72, 72, true);
  EXPECT_TRUE(device.FBroken);
  EXPECT_GE(device.DrawingErrors(), 1);
  EXPECT_NE(device.FirstDrawingError().find("Drawing failed"), std::string::npos) << device.FirstDrawingError();
  std::unique_ptr<TvnCanvas> page = device.TakeCanvas();
  ASSERT_TRUE(page);
  // What was drawn before the failure stays, on white paper; nothing after
  // it is drawn.
  EXPECT_EQ(PixelAt(*page, 50, 200 - 50), kRed);
  EXPECT_EQ(PixelAt(*page, 150, 10), kWhite);
  EXPECT_EQ(PixelAt(*page, 230, 200 - 50), kWhite);
}

TEST_F(PageErrors, PathsOverTheBudgetAreLeftOutAloneAndThePixelBudgetStopsThePage) {
  // Random segments across the page (each pair of numbers a point).
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
  auto random = [&](int ACount) {
    std::string out = "0 0 m ";
    for (int i = 0; i < ACount; ++i) out += std::to_string(next() % 300) + " " + std::to_string(next() % 200) + " l ";
    return out;
  };
  // A stroked path of 2 x 10^5 random segments: the edges crossing each
  // row pass the path work of a page; cairo never sees it.
  const std::string work = "1 0 0 rg 20 20 60 60 re f " + random(200000) + "S 0 g 200 20 60 60 re f";
  // One path of more segments than a path may have, a square walked in
  // steps of a thousandth of a pixel: drawn flattened.
  std::string dense = "1 0 0 rg 20 20 60 60 re f 0 0 1 rg 100 110 m ";
  const int steps = 75000;
  for (int side = 0; side < 4; ++side)
    for (int i = 1; i <= steps; ++i) {
      const double t = 75.0 * i / steps;
      const double x = side == 0 ? 100 + t : side == 1 ? 175 : side == 2 ? 175 - t : 100;
      const double y = side == 0 ? 110 : side == 1 ? 110 + t : side == 2 ? 185 : 185 - t;
      dense += std::to_string(x) + " " + std::to_string(y) + " l ";
    }
  dense += "f 0 g 200 20 60 60 re f";
  // 300,000 random segments, too many even flattened: filled, and as a
  // clip (which becomes its box, the page).
  const std::string wide = random(300000);
  const std::string fill = "1 0 0 rg 20 20 60 60 re f " + wide + "f 0 g 200 20 60 60 re f";
  const std::string clip = "1 0 0 rg 20 20 60 60 re f " + wide + "W n 0 g 200 20 60 60 re f";
  // Fills of the whole page past the pixels a page may composite.
  std::string layers = "1 0 0 rg 20 20 60 60 re f 0 0 1 rg ";
  const uint64_t fills = kMaxPagePixelWork / (301 * 201) + 10;
  for (uint64_t i = 0; i < fills; ++i) layers += "0 0 300 200 re f ";
  layers += "0 g 200 20 60 60 re f";
  const struct {
    const char* Name;
    std::string Content;
    const char* Error;  // empty: none
    bool SquareDrawn;   // the black square after it
    bool RedStays;
  } cases[] = {
      {"path work", work, "Path stroke left out: path work above", true, true},
      {"dense", dense, "", true, true},
      {"segments", fill, "Path left out: 300001 segments, more than 262144 once flattened", true, true},
      {"clip", clip, "Clip path taken as its box: 300001 segments", true, true},
      {"pixels", layers, "pixels composited above", false, false},
  };
  for (const auto& c : cases) {
    TvnPDDocument& doc = Load(render_fixtures::MakePdf(c.Content));
    TvnPageDrawErrors errors;
    std::unique_ptr<TvnCanvas> page = RenderPage(doc, 1, 72, 72, false, true, &errors);
    ASSERT_TRUE(page) << c.Name;
    EXPECT_EQ(errors.Count, *c.Error ? 1 : 0) << c.Name << ": " << errors.First;
    EXPECT_NE(errors.First.find(c.Error), std::string::npos) << c.Name << ": " << errors.First;
    EXPECT_EQ(PixelAt(*page, 230, 200 - 50) == kBlack, c.SquareDrawn) << c.Name;
    if (c.RedStays) {
      EXPECT_EQ(PixelAt(*page, 50, 200 - 50), kRed) << c.Name;
    }
    if (c.Content == dense) {
      EXPECT_EQ(PixelAt(*page, 137, 200 - 147), 0x0000FFu);
      EXPECT_EQ(PixelAt(*page, 137, 200 - 105), kWhite);
    }
  }
}

// Records whether a page run's JBIG2 budget is open while images draw.
class TScopeDevice : public TvnPDImageDevice {
 public:
  void DrawImage(TvnPDState* AState, TvnPDImage* AImage) override {
    FPageScope = jbig2::TvnWorkScope::IsOpen("page");
    TvnPDImageDevice::DrawImage(AState, AImage);
  }
  bool FPageScope = false;
};

TEST_F(PageErrors, JBIG2ImagesOfAPageShareItsBudget) {
  TvnPDDocument& doc = Load(render_fixtures::MakePdf(
      "100 0 0 100 0 0 cm /Im1 Do", "/XObject << /Im1 5 0 R >>",
      {render_fixtures::Stream("/Type /XObject /Subtype /Image /Width 8 /Height 2 /BitsPerComponent 1 "
                               "/ColorSpace /DeviceGray",
                               std::string(2, '\0'))}));
  TScopeDevice device;
  DisplayRenderedPage(doc, device, 1, 72, 72, true);
  EXPECT_TRUE(device.FPageScope);
  EXPECT_FALSE(jbig2::TvnWorkScope::IsOpen("page"));
}

}  // namespace
