#include "pdf/content/vn_pd_image_device.h"
#include "pdf/content/vn_shading_paint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "pdf/content/vn_pd_image.h"
#include "pdf/content/vn_pd_path.h"
#include "pdf/content/vn_pd_pattern.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "tests/pdf/fonts/sfnt_builder.h"
#include "tests/pdf/graphics/graphics_test_util.h"

namespace {

// A 100 x 100 point page at 72 dpi: one pixel per point, surface y = 100 - y.
struct Page {
  TvnPDRect Box{0, 0, 100, 100};
  TvnPDState State{72, 72, 0, &Box};
  TvnPDImageDevice Device;
  explicit Page(bool AAntiAlias = true) : Device(AAntiAlias) { Device.StartPage(1, &State); }
  uint32_t At(int AX, int AY) {
    cairo_surface_flush(Device.Canvas()->Surface());
    const uint8_t* d = cairo_image_surface_get_data(Device.Canvas()->Surface());
    int stride = cairo_image_surface_get_stride(Device.Canvas()->Surface());
    const uint32_t px = *reinterpret_cast<const uint32_t*>(d + size_t(AY) * stride + size_t(AX) * 4);
    // The page is drawn over nothing and laid on white when it ends: what
    // it shows is the premultiplied pixel over white.
    const uint32_t a = px >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) out |= (((px >> shift) & 0xFF) + (255 - a)) << shift;
    return out;
  }
  void Rect(double AX, double AY, double AW, double AH) {
    State.MoveTo(AX, AY);
    State.LineTo(AX + AW, AY);
    State.LineTo(AX + AW, AY + AH);
    State.LineTo(AX, AY + AH);
    State.ClosePath();
  }
  void SetFillRGB(double AR, double AG, double AB) {
    State.SetFillColorSpace(std::make_unique<TvnPDDeviceRGBColorSpace>());
    TvnColor c;
    c.Comps[0] = int64_t(AR * 65536);
    c.Comps[1] = int64_t(AG * 65536);
    c.Comps[2] = int64_t(AB * 65536);
    State.SetFillColor(c);
  }
};

TEST(ImageDeviceTest, PageIsWhiteAndFillsPaintWithYUp) {
  Page p;
  EXPECT_EQ(p.Device.Canvas()->Width(), 100);
  EXPECT_EQ(p.At(50, 50), 0xFFFFFFFFu);
  p.SetFillRGB(1, 0, 0);
  p.Rect(0, 0, 20, 20);  // lower-left corner of the page
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  EXPECT_EQ(p.At(10, 90), 0xFFFF0000u);
  EXPECT_EQ(p.At(10, 10), 0xFFFFFFFFu);
}

TEST(ImageDeviceTest, EverySubpathClosedByHIsClosed) {
  Page p;
  // Two open-ended triangles, both closed; stroking must draw the closing
  // edge of the first one too.
  p.State.MoveTo(10, 10);
  p.State.LineTo(40, 10);
  p.State.LineTo(10, 40);
  p.State.ClosePath();
  p.State.MoveTo(60, 10);
  p.State.LineTo(90, 10);
  p.State.LineTo(60, 40);
  p.State.ClosePath();
  p.State.SetLineWidth(3);
  p.Device.Stroke(&p.State);
  // Midpoint of the first triangle's closing edge (10,40)-(10,10): x 10, y 25.
  EXPECT_EQ(p.At(10, 75) >> 24, 0xFFu);
  EXPECT_EQ(p.At(10, 75) & 0xFFFFFF, 0u);
}

TEST(ImageDeviceTest, BadGeometryLeavesTheRestOfThePagePainted) {
  Page p;
  auto start = std::chrono::steady_clock::now();
  p.SetFillRGB(0, 0, 1);
  // Extra restores.
  p.Device.RestoreState(&p.State);
  p.Device.RestoreState(&p.State);
  // A singular CTM: the fill under it is skipped.
  p.Device.SaveState(&p.State);
  p.State.ConcatCTM(TvnPDMatrix(0, 0, 0, 0, 0, 0));
  p.Rect(0, 0, 100, 100);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  p.Device.RestoreState(&p.State);
  p.State.SetCTM(TvnPDMatrix(1, 0, 0, 1, 0, 0));
  // Coordinates of 1e9.
  p.State.MoveTo(0, 0);
  p.State.LineTo(1e9, 1e9 / 3);
  p.State.LineTo(-1e9, 1e9);
  p.State.ClosePath();
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  // A later fill still paints.
  p.SetFillRGB(0, 1, 0);
  p.Rect(80, 80, 20, 20);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  p.Device.EndPage();
  EXPECT_EQ(p.At(90, 10), 0xFF00FF00u);
  EXPECT_EQ(p.At(20, 60), 0xFF0000FFu);  // inside the huge triangle
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(ImageDeviceTest, HugeImageIsDrawnWithinTheCap) {
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(
      "/Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace /DeviceGray", std::string(200, '\0'))});
  Page p;
  TvnPDImage img(&pdf.Doc(), nullptr, pdf.Obj(3));
  p.State.SetCTM(TvnPDMatrix(50, 0, 0, 50, 0, 0));
  p.Device.DrawImage(&p.State, &img);
  // Past the data the samples read 0xFF: white.
  EXPECT_EQ(p.At(25, 75), 0xFFFFFFFFu);
  EXPECT_EQ(p.At(75, 75), 0xFFFFFFFFu);  // outside the image
}

TEST(ImageDeviceTest, StencilImagePaintsTheFillColour) {
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream("/Width 2 /Height 1 /ImageMask true", "\x40")});
  Page p;
  p.SetFillRGB(1, 0, 0);
  TvnPDImage img(&pdf.Doc(), nullptr, pdf.Obj(3));
  p.State.SetCTM(TvnPDMatrix(100, 0, 0, 100, 0, 0));
  p.Device.DrawImage(&p.State, &img);
  EXPECT_EQ(p.At(25, 50), 0xFFFF0000u);
  EXPECT_EQ(p.At(75, 50), 0xFFFFFFFFu);
}

TEST(ImageDeviceTest, AxialShadingConvertsThroughItsColourSpace) {
  TGraphicsTestPdf pdf({
      "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 100 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >> /Extend [true true] >>",
  });
  auto sh = TvnPDPattern::MakeShaddingPattern(&pdf.Doc(), nullptr, "Sh0", pdf.Obj(3));
  ASSERT_NE(sh, nullptr);
  Page p;
  p.Device.PaintShading(&p.State, DescribeShading(sh.get()));
  uint32_t left = p.At(1, 50), right = p.At(98, 50);
  EXPECT_GT((left >> 16) & 0xFF, 240u);  // white at C = 0
  EXPECT_LT((right >> 16) & 0xFF, 40u);  // cyan: no red at C = 1
  EXPECT_GT(right & 0xFF, 200u);
}

}  // namespace

namespace {

TEST(ImageDeviceTest, SoftMaskLuminosityAndEndsWithItsState) {
  Page p;
  // Mask: left half white, right half black.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* cr = cairo_create(mask);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, 50, 100);
  cairo_fill(cr);
  cairo_destroy(cr);
  p.Device.SaveState(&p.State);
  p.Device.SetPendingSoftMask(mask, TvnSoftMaskParams{});
  p.Device.UpdateExGStateforGroup(&p.State);
  p.SetFillRGB(1, 0, 0);
  p.Rect(0, 0, 100, 100);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  p.Device.RestoreState(&p.State);  // ends the mask
  EXPECT_EQ(p.At(25, 50), 0xFFFF0000u);
  EXPECT_EQ(p.At(75, 50), 0xFFFFFFFFu);
  // Drawing after the restore is not masked.
  p.SetFillRGB(0, 0, 1);
  p.Rect(60, 0, 40, 40);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  EXPECT_EQ(p.At(80, 80), 0xFF0000FFu);
}

}  // namespace

#include "pdf/fonts/vn_pd_font.h"

namespace {

// Ink pixels (not white) in the surface rectangle.
int InkIn(Page& AP, int AX0, int AY0, int AX1, int AY1) {
  int n = 0;
  for (int y = AY0; y < AY1; ++y)
    for (int x = AX0; x < AX1; ++x) n += AP.At(x, y) != 0xFFFFFFFFu;
  return n;
}

TEST(ImageDeviceTest, TextThroughASystemFontAndClipModes) {
  TGraphicsTestPdf pdf({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  auto font = TvnPDFont::MakeFont(&pdf.Doc(), nullptr, "F1", pdf.Obj(3));
  ASSERT_NE(font, nullptr);
  Page p;
  p.State.SetFont(font.get());
  p.State.SetFontSize(50);
  p.State.SetTextMatrix(TvnPDMatrix(1, 0, 0, 1, 10, 30));
  p.Device.UpdateFont(&p.State);
  p.Device.BeginStringOp(&p.State);
  p.Device.DrawChar(&p.State, 0, 0, 0, 0, 'H', "H");
  p.Device.EndStringOp(&p.State);
  // The H stands on y = 30 (surface row 70), about 36 points high.
  EXPECT_GT(InkIn(p, 10, 35, 50, 70), 200);
  EXPECT_EQ(InkIn(p, 10, 72, 50, 100), 0);

  // Mode 7: nothing drawn, the glyph becomes the clip at the end of the
  // text object.
  p.State.SetRender(7);
  p.State.SetTextMatrix(TvnPDMatrix(1, 0, 0, 1, 55, 30));
  p.Device.SaveState(&p.State);
  p.Device.DrawChar(&p.State, 0, 0, 0, 0, 'H', "H");
  EXPECT_EQ(InkIn(p, 55, 35, 95, 70), 0);
  p.Device.EndTextObject(&p.State);
  p.SetFillRGB(0, 0, 1);
  p.Rect(0, 0, 100, 100);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  p.Device.RestoreState(&p.State);
  EXPECT_GT(InkIn(p, 55, 35, 95, 70), 200);
  EXPECT_EQ(p.At(97, 10), 0xFFFFFFFFu);  // outside the glyph: clipped away
}

// Pixels of the surface that are neither paper nor full black ink: the
// smoothed edges of what was drawn in black.
int EdgePixels(Page& AP) {
  int n = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint32_t c = AP.At(x, y) & 0xFFFFFF;
      n += c != 0xFFFFFF && c != 0;
    }
  return n;
}

// Anti-aliasing off draws text unsmoothed, whichever way its glyphs are
// painted (a cached coverage mask, a path too large for one, a stroke);
// shapes stay smooth.
TEST(ImageDeviceTest, AntiAliasingOffLeavesOnlyTextUnsmoothed) {
  TGraphicsTestPdf pdf({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  auto font = TvnPDFont::MakeFont(&pdf.Doc(), nullptr, "F1", pdf.Obj(3));
  ASSERT_NE(font, nullptr);
  struct Case {
    const char* Name;
    bool Text;
    double Size;  // font size
    int Mode;     // text render mode
  } cases[] = {
      {"slanted triangle", false, 0, 0},
      {"filled glyph", true, 60, 0},
      {"glyph too large for a mask", true, 400, 0},
      {"stroked glyph", true, 60, 1},
  };
  for (const Case& c : cases) {
    for (bool antiAlias : {true, false}) {
      Page p(antiAlias);
      if (!c.Text) {
        p.State.MoveTo(10, 10);
        p.State.LineTo(90, 30);
        p.State.LineTo(30, 90);
        p.State.ClosePath();
        p.Device.Fill(&p.State);
        p.State.ClearPath();
      } else {
        p.State.SetFont(font.get());
        p.State.SetFontSize(c.Size);
        p.State.SetRender(c.Mode);
        p.State.SetLineWidth(2);
        // The large O's ring crosses the page.
        p.State.SetTextMatrix(TvnPDMatrix(1, 0, 0, 1, c.Size > 100 ? -30 : 10.3, c.Size > 100 ? -60 : 20.3));
        p.Device.UpdateFont(&p.State);
        p.Device.BeginStringOp(&p.State);
        p.Device.DrawChar(&p.State, 0, 0, 0, 0, 'O', "O");
        p.Device.EndStringOp(&p.State);
      }
      ASSERT_GT(InkIn(p, 0, 0, 100, 100), 100) << c.Name;
      const bool smooth = antiAlias || !c.Text;
      if (smooth)
        EXPECT_GT(EdgePixels(p), 20) << c.Name << (antiAlias ? ", anti-aliased" : ", not anti-aliased");
      else
        EXPECT_EQ(EdgePixels(p), 0) << c.Name << ", not anti-aliased";
    }
  }
}

// Embedded TrueType programs whose glyph is found only by glyph index:
// without a cmap the code is the index; a symbolic cmap that maps the code
// (at 0xF000) to glyph 0 on purpose means glyph 0.
TEST(ImageDeviceTest, EmbeddedTrueTypeGlyphsByIndex) {
  struct Case {
    const char* Name;
    bool Cmap;
    int Glyph;
  } cases[] = {{"no cmap", false, 66}, {"cmap to glyph 0", true, 0}};
  for (const Case& c : cases) {
    SfntBuilder b;
    b.Table("head", SfntBuilder::Head(1000));
    b.Table("maxp", SfntBuilder::Maxp(67));
    if (c.Cmap) b.Table("cmap", SfntBuilder::Cmap4({{0xF042, 0xF042, uint16_t(0x10000 - 0xF042)}}, 3, 0));
    std::vector<std::string> glyphs(67);
    // A 600 x 700 box.
    glyphs[size_t(c.Glyph)] =
        SfntBuilder::SimpleGlyph({{{0, 0, true}, {600, 0, true}, {600, 700, true}, {0, 700, true}}});
    b.Glyphs(glyphs);
    TGraphicsTestPdf pdf({"<< /Type /Font /Subtype /TrueType /BaseFont /Idx /FirstChar 66 /LastChar 66"
                          " /Widths [600] /FontDescriptor 4 0 R >>",
                          "<< /Type /FontDescriptor /FontName /Idx /Flags 4 /FontFile2 5 0 R >>",
                          TGraphicsTestPdf::Stream("", b.Build())});
    auto font = TvnPDFont::MakeFont(&pdf.Doc(), nullptr, "F1", pdf.Obj(3));
    ASSERT_NE(font, nullptr) << c.Name;
    Page p;
    p.State.SetFont(font.get());
    p.State.SetFontSize(50);
    p.State.SetTextMatrix(TvnPDMatrix(1, 0, 0, 1, 10, 30));
    p.Device.UpdateFont(&p.State);
    p.Device.BeginStringOp(&p.State);
    p.Device.DrawChar(&p.State, 0, 0, 0, 0, 'B', "B");
    p.Device.EndStringOp(&p.State);
    // The box: 30 x 35 points standing on y = 30 (surface rows 35 to 70).
    EXPECT_GT(InkIn(p, 12, 38, 38, 68), 600) << c.Name;
    EXPECT_EQ(InkIn(p, 45, 0, 100, 100), 0) << c.Name;
  }
}

}  // namespace

namespace {

TEST(ImageDeviceTest, BlendModesMeetTheBackdrop) {
  Page p;
  // A grey square, then red through Multiply over it and beyond it (over
  // the page, which is transparent until the page ends), then Difference.
  p.SetFillRGB(0.5, 0.5, 0.5);
  p.Rect(0, 0, 50, 100);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  p.Device.SaveState(&p.State);
  p.State.SetBlendMode(TvnBlendMode::Multiply);
  p.Device.UpdateBlendMode(&p.State);
  p.SetFillRGB(1, 0, 0);
  p.Rect(0, 50, 100, 50);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  EXPECT_EQ(p.At(25, 25), 0xFF800000u);  // grey times red
  EXPECT_EQ(p.At(75, 25), 0xFFFF0000u);  // red over nothing
  p.State.SetBlendMode(TvnBlendMode::Difference);
  p.Device.UpdateBlendMode(&p.State);
  p.SetFillRGB(1, 1, 1);
  p.Rect(0, 0, 100, 50);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  EXPECT_EQ(p.At(25, 75), 0xFF7F7F7Fu);  // white minus grey
  EXPECT_EQ(p.At(75, 75), 0xFFFFFFFFu);
  // The restore brings the normal mode back with the saved state.
  p.State.SetBlendMode(TvnBlendMode::Normal);
  p.Device.RestoreState(&p.State);
  p.SetFillRGB(0, 0, 1);
  p.Rect(0, 0, 10, 10);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  EXPECT_EQ(p.At(5, 95), 0xFF0000FFu);
  p.Device.EndPage();
  EXPECT_EQ(p.At(75, 90), 0xFFFFFFFFu);  // laid on white at the end
}

// A 100 x 100 mask drawing: its left half painted with AColour at alpha
// AAlpha, the right half left transparent.
cairo_surface_t* HalfMask(double AColour, double AAlpha) {
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* cr = cairo_create(mask);
  cairo_set_source_rgba(cr, AColour, AColour, AColour, AAlpha);
  cairo_rectangle(cr, 0, 0, 50, 100);
  cairo_fill(cr);
  cairo_destroy(cr);
  return mask;
}

// Red through the pending mask over the whole page; the red share of the
// pixels at surface (25, 50) and (75, 50) over white.
std::pair<int, int> MaskedRed(cairo_surface_t* AMask, const TvnSoftMaskParams& AParams,
                              const cairo_rectangle_int_t* ARegion = nullptr) {
  Page p;
  p.Device.SaveState(&p.State);
  p.Device.SetPendingSoftMask(AMask, AParams, ARegion);
  p.Device.UpdateExGStateforGroup(&p.State);
  p.SetFillRGB(1, 0, 0);
  p.Rect(0, 0, 100, 100);
  p.Device.Fill(&p.State);
  p.State.ClearPath();
  p.Device.RestoreState(&p.State);
  // Over white, red at coverage c leaves green at 255 * (1 - c).
  return {255 - int((p.At(25, 50) >> 8) & 0xFF), 255 - int((p.At(75, 50) >> 8) & 0xFF)};
}

TEST(ImageDeviceTest, SoftMaskKindsRegionAndTransfer) {
  TvnSoftMaskParams alpha;
  alpha.Alpha = true;
  // An alpha mask takes the coverage, whatever the colour.
  auto [in, out] = MaskedRed(HalfMask(0, 0.5), alpha);
  EXPECT_NEAR(in, 128, 2);
  EXPECT_EQ(out, 0);
  // A luminosity mask of the same drawing (over black) is black: nothing.
  std::tie(in, out) = MaskedRed(HalfMask(0, 0.5), TvnSoftMaskParams{});
  EXPECT_EQ(in, 0);
  EXPECT_EQ(out, 0);
  // The transfer function maps each mask value: here 1 - v.
  TvnSoftMaskParams inverted;
  inverted.HasTransfer = true;
  for (int i = 0; i < 256; ++i) inverted.Transfer[size_t(i)] = uint8_t(255 - i);
  std::tie(in, out) = MaskedRed(HalfMask(1, 1), inverted);
  EXPECT_EQ(in, 0);
  EXPECT_EQ(out, 255);
  // Outside the mask group's box the mask is the backdrop: black (hidden)
  // without /BC, white (shown) with a white one, the transfer function
  // left out.
  const cairo_rectangle_int_t left{0, 0, 50, 100};
  std::tie(in, out) = MaskedRed(HalfMask(1, 1), TvnSoftMaskParams{}, &left);
  EXPECT_EQ(in, 255);
  EXPECT_EQ(out, 0);
  TvnSoftMaskParams white = inverted;
  white.Backdrop = {1, 1, 1};
  std::tie(in, out) = MaskedRed(HalfMask(1, 1), white, &left);
  EXPECT_EQ(in, 0);
  EXPECT_EQ(out, 255);
  std::tie(in, out) = MaskedRed(HalfMask(1, 1), alpha, &left);
  EXPECT_EQ(in, 255);
  EXPECT_EQ(out, 0);
}

}  // namespace
