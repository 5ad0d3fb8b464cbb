#include "pdf/content/vn_glyph_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/content/vn_canvas.h"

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

}  // namespace
