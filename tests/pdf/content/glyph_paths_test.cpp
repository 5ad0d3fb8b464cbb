#include "pdf/content/vn_glyph_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "pdf/content/vn_canvas.h"

#include <vector>

namespace {

TEST(GlyphPathsTest, ShapesWithTransformsAndEverySegmentsStart) {
  TvnGlyphDrawingData d;
  // A square whose segments each carry their start point, then a second
  // shape moved by its transform.
  d.Add(otMoveTo, {0, 0});
  d.Add(otLineTo, {0, 0, 10, 0});
  d.Add(otLineTo, {10, 0, 10, 10});
  d.Add(otLineTo, {10, 10, 0, 10});
  d.Add(otClosePath);
  d.Add(otAddShape);
  d.Add(otTransform, {1, 0, 0, 1, 20, 0});
  d.Add(otLineTo, {0, 0, 5, 5});
  d.Add(otAddShape);
  cairo_path_t* p = TvnGlyphPathCache::BuildPath(d);
  ASSERT_NE(p, nullptr);
  // move, 3 lines, close, (cairo adds a move after close), move, line
  double lastX = 0;
  for (int i = 0; i < p->num_data; i += p->data[i].header.length)
    if (p->data[i].header.type == CAIRO_PATH_LINE_TO) lastX = p->data[i + 1].point.x;
  EXPECT_EQ(lastX, 25.0);
  cairo_path_destroy(p);

  TvnGlyphDrawingData empty;
  EXPECT_EQ(TvnGlyphPathCache::BuildPath(empty), nullptr);
}

TEST(GlyphPathsTest, RealFontGlyphIsCachedAndPaints) {
  const char* file = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "Liberation Sans not installed";
  TvnFontEngine engine;
  TvnBaseFontHandler* h = engine.CreateFontFromFile(file);
  ASSERT_NE(h, nullptr);
  TvnGlyphPathCache cache;
  const cairo_path_t* a = cache.Get(h, TvnGlyphPathCache::gkCharCode, 'H', "", 100, fe_Microsoft_Unicode_BMPonly);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cache.Get(h, TvnGlyphPathCache::gkCharCode, 'H', "", 100, fe_Microsoft_Unicode_BMPonly), a);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.Get(h, TvnGlyphPathCache::gkGlyphId, 60000, "", 100, fe_None), nullptr);

  TvnCanvas c(120, 120);
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, 10, 100);  // y downwards already
  TvnGlyphPathCache::AppendPath(c, a, m);
  c.SetSourceRGBA(0, 0, 0, 1);
  c.Fill(true);
  cairo_surface_flush(c.Surface());
  // The left stem of the H is inked, the space between the stems is not.
  const uint8_t* px = cairo_image_surface_get_data(c.Surface());
  int stride = cairo_image_surface_get_stride(c.Surface());
  auto at = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(px + y * stride + x * 4); };
  int inked = 0;
  for (int x = 10; x < 40; ++x) inked += at(x, 80) == 0xFF000000u;
  EXPECT_GT(inked, 3);
  EXPECT_EQ(at(45, 90), 0xFFFFFFFFu);
}

// A triangle and a square in glyph units (y downwards), built as the cache
// builds glyph paths.
cairo_path_t* Shape(bool ATriangle) {
  TvnGlyphDrawingData d;
  d.Add(otMoveTo, {0, 0});
  if (ATriangle) {
    d.Add(otLineTo, {0, 0, 10, 0});
    d.Add(otLineTo, {10, 0, 0, -10});
  } else {
    d.Add(otLineTo, {0, 0, 10, 0});
    d.Add(otLineTo, {10, 0, 10, -10});
    d.Add(otLineTo, {10, -10, 0, -10});
  }
  d.Add(otClosePath);
  return TvnGlyphPathCache::BuildPath(d);
}

// Grey levels of an ARGB32 surface (blue channel; the pages are grey).
std::vector<int> Grey(cairo_surface_t* AS) {
  cairo_surface_flush(AS);
  const uint8_t* px = cairo_image_surface_get_data(AS);
  int w = cairo_image_surface_get_width(AS), h = cairo_image_surface_get_height(AS);
  int stride = cairo_image_surface_get_stride(AS);
  std::vector<int> g;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.push_back(px[y * stride + x * 4]);
  return g;
}

TEST(GlyphMasksTest, MasksAreKeptPerMatrixAndPhaseAndPaintLikeTheFilledPath) {
  TvnGlyphPathCache cache;
  cairo_path_t* tri = Shape(true);
  cairo_path_t* sq = Shape(false);
  // Glyph units to device: scale 3, origins at fractional pixels.
  struct Placed {
    const cairo_path_t* Path;
    double X, Y;
  } placed[] = {{tri, 5.3, 40.6}, {sq, 38.9, 40.1}, {tri, 70.55, 42.8}, {sq, 75.0, 42.0}};  // the last two overlap
  TvnCanvas byMasks(120, 60), byPaths(120, 60);
  TvnGlyphRun run;
  for (const Placed& p : placed) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, 3, 0, 0, 3, p.X, p.Y);
    int ox = 0, oy = 0;
    auto mask = cache.Mask(p.Path, m, true, ox, oy);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(ox, int(std::floor(p.X + 1.0 / 16)));
    run.Add(mask, ox + mask->Left, oy + mask->Top);
    // The same glyph at the same phase, another pixel: the same mask.
    cairo_matrix_t moved = m;
    moved.x0 += 7;
    int mx = 0, my = 0;
    EXPECT_EQ(cache.Mask(p.Path, moved, true, mx, my), mask);
    EXPECT_EQ(mx, ox + 7);
    TvnGlyphPathCache::AppendPath(byPaths, p.Path, m);
  }
  // Every placement has a phase of its own: four masks.
  EXPECT_EQ(cache.MaskCount(), 4u);
  // The run survives the cache starting over.
  cache.Clear();
  EXPECT_EQ(cache.MaskCount(), 0u);
  byMasks.SetSourceRGBA(0, 0, 0, 1);
  run.Paint(byMasks.Context(), byMasks.Width(), byMasks.Height());
  EXPECT_TRUE(run.Empty());
  byPaths.SetSourceRGBA(0, 0, 0, 1);
  byPaths.Fill(false);
  std::vector<int> a = Grey(byMasks.Surface()), b = Grey(byPaths.Surface());
  ASSERT_EQ(a.size(), b.size());
  long inkA = 0, inkB = 0;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    inkA += 255 - a[i];
    inkB += 255 - b[i];
    worst = std::max(worst, std::abs(a[i] - b[i]));
  }
  // Positions are kept to an eighth of a pixel: edges differ a little,
  // the ink hardly.
  EXPECT_GT(inkB, 4 * 255 * 40);
  EXPECT_NEAR(double(inkA), double(inkB), 0.02 * double(inkB));
  EXPECT_LE(worst, 80);
  cairo_path_destroy(tri);
  cairo_path_destroy(sq);
}

TEST(GlyphMasksTest, LargeOrBrokenGlyphsAndRunsOutsideTheSurface) {
  TvnGlyphPathCache cache;
  cairo_path_t* sq = Shape(false);
  int ox = 0, oy = 0;
  cairo_matrix_t big, bad, far;
  cairo_matrix_init(&big, 40, 0, 0, 40, 0, 0);  // 400 pixels: drawn as a path
  EXPECT_EQ(cache.Mask(sq, big, true, ox, oy), nullptr);
  cairo_matrix_init(&bad, NAN, 0, 0, 1, 0, 0);
  EXPECT_EQ(cache.Mask(sq, bad, true, ox, oy), nullptr);
  cairo_matrix_init(&far, 1, 0, 0, 1, 1e12, 0);
  EXPECT_EQ(cache.Mask(sq, far, true, ox, oy), nullptr);
  EXPECT_EQ(cache.Mask(nullptr, big, true, ox, oy), nullptr);
  // Masks wholly or partly outside the surface paint only what is inside.
  cairo_matrix_t m;
  cairo_matrix_init(&m, 2, 0, 0, 2, 0, 0);
  auto mask = cache.Mask(sq, m, false, ox, oy);
  ASSERT_NE(mask, nullptr);
  TvnCanvas c(30, 30);
  TvnGlyphRun run;
  run.Add(mask, -2000000000, 5);
  run.Add(mask, 25, 25);
  run.Add(mask, 2000000000, -2000000000);
  c.SetSourceRGBA(0, 0, 0, 1);
  run.Paint(c.Context(), c.Width(), c.Height());
  c.Check("test");
  std::vector<int> g = Grey(c.Surface());
  int inked = 0;
  for (int v : g) inked += v < 128;
  EXPECT_GT(inked, 0);
  EXPECT_LE(inked, 25);
  EXPECT_EQ(g[0], 255);
  cairo_path_destroy(sq);
}

}  // namespace
