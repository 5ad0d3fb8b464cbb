// Shadings as cairo patterns: one-sided extends, function-based and mesh
// shadings, and hostile mesh data.

#include "pdf/content/vn_shading_paint.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pdf/content/vn_pd_pattern.h"
#include "tests/pdf/graphics/graphics_test_util.h"

namespace {

// Paints AShading (shading space = pixels) onto a surface AWidth pixels
// wide and 100 high; the pixel at (AX, AY) as ARGB.
struct TPainted {
  cairo_surface_t* Surface;
  bool Painted = false;
  explicit TPainted(TvnPDShadingPattern* AShading, int AWidth = 100)
      : Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, AWidth, 100)) {
    cairo_matrix_t id;
    cairo_matrix_init_identity(&id);
    if (cairo_pattern_t* p = MakeShadingPaint(DescribeShading(AShading), id)) {
      cairo_t* cr = cairo_create(Surface);
      cairo_set_source(cr, p);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_pattern_destroy(p);
      Painted = true;
    }
    cairo_surface_flush(Surface);
  }
  ~TPainted() { cairo_surface_destroy(Surface); }
  uint32_t At(int AX, int AY) const {
    const uint8_t* d = cairo_image_surface_get_data(Surface);
    return *reinterpret_cast<const uint32_t*>(d + size_t(AY) * cairo_image_surface_get_stride(Surface) + size_t(AX) * 4);
  }
};

int Red(uint32_t APixel) { return int(APixel >> 16 & 0xFF); }
int Blue(uint32_t APixel) { return int(APixel & 0xFF); }
int Alpha(uint32_t APixel) { return int(APixel >> 24); }

std::unique_ptr<TvnPDShadingPattern> Shading(TGraphicsTestPdf& APdf) {
  return TvnPDPattern::MakeShaddingPattern(&APdf.Doc(), nullptr, "Sh", APdf.Obj(3));
}

const char* kRamp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

TEST(ShadingPaint, ExtendPadsOnlyTheEndsAskedFor) {
  const struct {
    const char* Extend;
    bool Before, After;
  } kCases[] = {{"[true false]", true, false}, {"[false true]", false, true}, {"[false false]", false, false},
                {"[true true]", true, true}};
  for (const auto& c : kCases) {
    TGraphicsTestPdf pdf({std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [30 0 70 0] /Extend ") +
                          c.Extend + " " + kRamp + " >>"});
    auto sh = Shading(pdf);
    ASSERT_NE(sh, nullptr);
    TPainted p(sh.get());
    ASSERT_TRUE(p.Painted);
    EXPECT_EQ(Alpha(p.At(10, 50)), c.Before ? 255 : 0) << c.Extend;
    EXPECT_EQ(Alpha(p.At(90, 50)), c.After ? 255 : 0) << c.Extend;
    if (c.Before) {
      EXPECT_EQ(Red(p.At(10, 50)), 255) << c.Extend;
    }
    if (c.After) {
      EXPECT_EQ(Blue(p.At(90, 50)), 255) << c.Extend;
    }
    EXPECT_EQ(Alpha(p.At(50, 50)), 255) << c.Extend;
  }
}

TEST(ShadingPaint, AxialStopsFollowTheFunctionAtDeviceResolution) {
  // A stitching function of two flat pieces: red up to t = 0.5, blue
  // after: a sharp step at x = 50, no ramp. A sampled function of 101
  // alternating values over 400 pixels: a peak every 8 pixels, each
  // drawn (a fixed number of stops would blur them into a ramp).
  const std::string flat = "<< /FunctionType 2 /Domain [0 1] /C0 [%] /C1 [%] /N 1 >>";
  auto piece = [&](const char* AColour) {
    std::string f = flat;
    for (int i = 0; i < 2; ++i) f.replace(f.find('%'), 1, AColour);
    return f;
  };
  TGraphicsTestPdf step({"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 3 "
                         "/Domain [0 1] /Functions [" + piece("1 0 0") + " " + piece("0 0 1") +
                         "] /Bounds [0.5] /Encode [0 1 0 1] >> >>"});
  auto sh = Shading(step);
  ASSERT_NE(sh, nullptr);
  TPainted p(sh.get());
  ASSERT_TRUE(p.Painted);
  EXPECT_EQ(p.At(49, 50), 0xFFFF0000u);
  EXPECT_EQ(p.At(50, 50), 0xFF0000FFu);
  std::string samples;
  for (int i = 0; i <= 100; ++i) samples += (i % 2) ? '\xFF' : '\0';
  TGraphicsTestPdf fine({"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 400 0] /Function 4 0 R >>",
                         TGraphicsTestPdf::Stream("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [101] "
                                                  "/BitsPerSample 8",
                                                  samples)});
  auto sampled = Shading(fine);
  ASSERT_NE(sampled, nullptr);
  TPainted q(sampled.get(), 400);
  ASSERT_TRUE(q.Painted);
  // Pixel centres 4.5 + 8k lie an eighth of a sample past a peak (7/8
  // white), 0.5 + 8k by a trough (1/8 white).
  for (int x : {4, 100, 196, 396}) EXPECT_NEAR(Red(q.At(x, 50)), 223, 4) << x;
  for (int x : {8, 104, 200, 392}) EXPECT_NEAR(Red(q.At(x, 50)), 32, 4) << x;
}

TEST(ShadingPaint, FunctionBasedSamplesOverItsDomain) {
  // Red = x, blue = y over the domain mapped onto (20, 20) .. (80, 80).
  TGraphicsTestPdf pdf({"<< /ShadingType 1 /ColorSpace /DeviceRGB /Matrix [60 0 0 60 20 20] /Function 4 0 R >>",
                        TGraphicsTestPdf::Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]",
                                                 "{ 0 exch }")});
  auto sh = Shading(pdf);
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->GetShadingPatternType(), ptSHADING_TYPE_1_FUNCTION_BASED);
  TPainted p(sh.get());
  ASSERT_TRUE(p.Painted);
  EXPECT_NEAR(Red(p.At(25, 50)), 21, 6);
  EXPECT_NEAR(Red(p.At(75, 50)), 234, 6);
  EXPECT_NEAR(Blue(p.At(50, 75)), 234, 6);
  EXPECT_EQ(Alpha(p.At(10, 10)), 0);  // outside the domain: nothing
  EXPECT_EQ(Alpha(p.At(90, 50)), 0);
}

std::string Hex(const std::string& ABytes) {
  static const char* k = "0123456789abcdef";
  std::string o;
  for (unsigned char c : ABytes) o += {k[c >> 4], k[c & 15]};
  return o + ">";
}

TEST(ShadingPaint, FreeFormTrianglesAndSharedEdges) {
  // A red triangle above the diagonal, and one more through flag 2 below it
  // sharing the first one's (a, c) and turning blue towards (100, 100).
  std::string d;
  auto vert = [&](int AFlag, int AX, int AY, int AR, int AG, int AB) {
    d += {char(AFlag), char(AX), char(AY), char(AR), char(AG), char(AB)};
  };
  vert(0, 0, 0, 255, 0, 0), vert(0, 100, 0, 255, 0, 0), vert(0, 0, 100, 255, 0, 0);
  vert(2, 100, 100, 0, 0, 255);  // (a, c, new): (0,0) (0,100) (100,100)
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(
      "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [0 255 0 255 0 1 0 1 0 1] /Filter /ASCIIHexDecode",
      Hex(d))});
  auto sh = Shading(pdf);
  ASSERT_NE(sh, nullptr);
  TPainted p(sh.get());
  ASSERT_TRUE(p.Painted);
  EXPECT_EQ(p.At(40, 10), 0xFFFF0000u);  // inside the red triangle
  EXPECT_NEAR(Blue(p.At(20, 90)), 51, 6);  // a fifth of the way to the blue corner
  EXPECT_GT(Blue(p.At(85, 95)), 200);
  EXPECT_EQ(Alpha(p.At(95, 60)), 0);  // covered by neither
}

TEST(ShadingPaint, TrianglesFollowTheirFunctionInside) {
  // The parameter runs 0 .. 1 across the triangle and the colour is t^4:
  // halfway along, the grey is about 1/16, not the corners' average.
  std::string d;
  auto vert = [&](int AX, int AY, int AT) { d += {char(0), char(AX), char(AY), char(AT)}; };
  vert(0, 0, 0), vert(0, 100, 0), vert(100, 50, 255);
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(
      "/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [0 255 0 255 0 1] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 4 >> "
      "/Filter /ASCIIHexDecode",
      Hex(d))});
  auto sh = Shading(pdf);
  ASSERT_NE(sh, nullptr);
  TPainted p(sh.get());
  ASSERT_TRUE(p.Painted);
  EXPECT_LT(Red(p.At(50, 50)), 40);
  EXPECT_GT(Red(p.At(95, 50)), 180);
}

TEST(ShadingPaint, HostileMeshDataEndsSafely) {
  // Random bytes as the data of every mesh kind, with every format the
  // readers accept: whatever reads, nothing crashes or runs away.
  std::mt19937 rng(31);
  for (int kind = 4; kind <= 7; ++kind)
    for (int round = 0; round < 20; ++round) {
      std::string data(size_t(rng() % 4000), '\0');
      for (char& c : data) c = char(rng());
      const int bc = int((rng() % 2) ? 8 : 32), bk = int((rng() % 2) ? 8 : 16);
      std::string dict = "/ShadingType " + std::to_string(kind) +
                         " /ColorSpace /DeviceRGB /BitsPerCoordinate " + std::to_string(bc) +
                         " /BitsPerComponent " + std::to_string(bk) +
                         " /BitsPerFlag 8 /VerticesPerRow 3 /Decode [-1e6 1e6 -1e6 1e6 0 1 0 1 0 1]";
      TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(dict + " /Filter /ASCIIHexDecode", Hex(data))});
      auto sh = Shading(pdf);
      ASSERT_NE(sh, nullptr);
      TPainted p(sh.get());
      SUCCEED();
    }
  // Unusable formats paint nothing.
  for (const char* dict : {"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 7 /BitsPerComponent 8 "
                           "/BitsPerFlag 8 /Decode [0 1 0 1 0 1 0 1 0 1]",
                           "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                           "/BitsPerFlag 8 /Decode [0 1 0 1]",
                           "/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                           "/VerticesPerRow 1 /Decode [0 1 0 1 0 1 0 1 0 1]"}) {
    TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(dict, std::string(600, '\x40'))});
    auto sh = Shading(pdf);
    ASSERT_NE(sh, nullptr);
    EXPECT_FALSE(TPainted(sh.get()).Painted) << dict;
  }
}

TEST(ShadingPaint, ManyPageSizedPatchesStopAtTheAreaBudget) {
  // 20,000 lattice rows of two page-sized triangles each: far more area
  // than the budget; the mesh keeps the first ones and ends quickly.
  std::string d;
  for (int r = 0; r < 20000; ++r)
    for (int c = 0; c < 2; ++c) d += {char(c * 255), char((r % 2) * 255), char(r)};
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(
      "/ShadingType 5 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 2 "
      "/Decode [0 4000 0 4000 0 1]",
      d)});
  auto sh = Shading(pdf);
  ASSERT_NE(sh, nullptr);
  cairo_matrix_t id;
  cairo_matrix_init_identity(&id);
  cairo_pattern_t* p = MakeShadingPaint(DescribeShading(sh.get()), id);
  ASSERT_NE(p, nullptr);
  unsigned count = 0;
  cairo_mesh_pattern_get_patch_count(p, &count);
  EXPECT_GT(count, 0u);
  EXPECT_LE(double(count) * 4000 * 4000 / 2, kMaxMeshPaintArea * 2);
  cairo_pattern_destroy(p);
}

}  // namespace
