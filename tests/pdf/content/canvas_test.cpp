/*
 * Drives TvnCanvas and reads the results back from the cairo image surface it wraps, one
 * premultiplied ARGB32 word per pixel. Drawing goes through the canvas methods, and Check confirms
 * the cairo context is still healthy after unusual input. The tests cover the initial fill, size
 * limits, and the Save/Restore depth counter and how it stops at groups. They also cover refused
 * matrices, the minimum stroke width, dash phases, and coordinates far outside the surface.
 */
#include "pdf/content/vn_canvas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

// The premultiplied ARGB32 pixel at (AX, AY).
uint32_t PixelAt(TvnCanvas& ACanvas, int AX, int AY) {
  // The flush makes pending drawing reach memory before it is read. Rows are stride bytes apart,
  // which can exceed width x 4.
  cairo_surface_flush(ACanvas.Surface());
  const uint8_t* d = cairo_image_surface_get_data(ACanvas.Surface());
  int stride = cairo_image_surface_get_stride(ACanvas.Surface());
  return *reinterpret_cast<const uint32_t*>(d + size_t(AY) * stride + size_t(AX) * 4);
}

TEST(CanvasTest, StartsWhiteOrTransparent) {
  TvnCanvas white(8, 8);
  // An opaque canvas starts all white (0xFFFFFFFF); a transparent one starts as all zero.
  EXPECT_EQ(PixelAt(white, 3, 3), 0xFFFFFFFFu);
  TvnCanvas clear(8, 8, true);
  EXPECT_EQ(PixelAt(clear, 3, 3), 0u);
}

TEST(CanvasTest, RefusesSizesOutOfRange) {
  EXPECT_THROW(TvnCanvas(0, 10), ExCanvasError);
  EXPECT_THROW(TvnCanvas(10, -1), ExCanvasError);
  // Zero, negative and very large dimensions all throw ExCanvasError.
  EXPECT_THROW(TvnCanvas(100000, 100000), ExCanvasError);
}

TEST(CanvasTest, RestoreWithoutSaveDoesNothing) {
  TvnCanvas c(10, 10);
  // A Restore without a matching Save is ignored, so the depth never drops below zero.
  c.Restore();
  c.Restore();
  EXPECT_EQ(c.Depth(), 0);
  c.Save();
  c.Save();
  EXPECT_EQ(c.Depth(), 2);
  c.Restore();
  c.Restore();
  c.Restore();
  EXPECT_EQ(c.Depth(), 0);
  c.Check("after restores");
  // Still draws afterwards.
  c.SetSourceRGBA(0, 0, 0, 1);
  c.Rectangle(0, 0, 10, 10);
  c.Fill(false);
  EXPECT_EQ(PixelAt(c, 5, 5), 0xFF000000u);
}

TEST(CanvasTest, SaveRestoreBracketsClipAndMatrix) {
  TvnCanvas c(20, 20);
  c.Save();
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, 2, 2);
  ASSERT_TRUE(c.Transform(m));
  c.Rectangle(0, 0, 5, 5);
  c.Clip(false);
  c.Restore();
  EXPECT_EQ(c.GetMatrix().xx, 1.0);
  c.SetSourceRGBA(1, 0, 0, 1);
  c.Rectangle(0, 0, 20, 20);
  c.Fill(false);
  // The clip was 5 x 5 under a scale of 2, covering surface pixels 0..10. After Restore, (15, 15)
  // outside it gets painted and the matrix is identity again.
  EXPECT_EQ(PixelAt(c, 15, 15), 0xFFFF0000u);  // outside the old clip: painted
}

TEST(CanvasTest, RefusesSingularAndNonFiniteMatrices) {
  TvnCanvas c(10, 10);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    cairo_matrix_t M;
  } cases[] = {
      {"zero", {0, 0, 0, 0, 0, 0}},
      {"rank one", {1, 2, 2, 4, 0, 0}},
      {"nan", {nan, 0, 0, 1, 0, 0}},
      {"inf translation", {1, 0, 0, 1, inf, 0}},
      {"tiny", {1e-9, 0, 0, 1e-9, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    // Each refused matrix leaves the identity in place and the context healthy. The "tiny" case
    // has determinant 1e-18.
    EXPECT_FALSE(c.SetMatrix(k.M));
    EXPECT_FALSE(c.Transform(k.M));
    EXPECT_EQ(c.GetMatrix().xx, 1.0);
    c.Check("after refused matrix");
  }
}

TEST(CanvasTest, HairlinesAreAtLeastOnePixel) {
  TvnCanvas c(20, 20);
  c.SetSourceRGBA(0, 0, 0, 1);
  c.MoveTo(0, 10.5);
  c.LineTo(20, 10.5);
  // A stroke of width 0 still covers the pixel row that the line at y = 10.5 runs through.
  c.Stroke(0, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER, 10, {}, 0);
  EXPECT_EQ(PixelAt(c, 10, 10), 0xFF000000u);
}

TEST(CanvasTest, ThinLinesUnderAStretchedMatrixStayOnePixel) {
  // A chart squeezed by its matrix: x scaled by 0.3, y by 0.01. A line of
  // width 1 is thinner than a pixel both ways, so it is drawn one pixel
  // wide, not widened to a pixel in y (a hundred units, thirty pixels in x).
  TvnCanvas c(40, 40);
  cairo_matrix_t m;
  cairo_matrix_init(&m, 0.3, 0, 0, 0.01, 0, 0);
  ASSERT_TRUE(c.SetMatrix(m));
  c.SetSourceRGBA(0, 0, 0, 1);
  // 66.6667 x 0.3 places the line at surface x = 20.
  c.MoveTo(66.6667, 0);  // x = 20 on the surface
  c.LineTo(66.6667, 4000);
  c.Stroke(1, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND, 10, {}, 0);
  EXPECT_NE(PixelAt(c, 20, 20), 0xFFFFFFFFu);
  // Pixels three to the side stay white, so the line is at most about a pixel wide in x.
  EXPECT_EQ(PixelAt(c, 17, 20), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(c, 23, 20), 0xFFFFFFFFu);
}

TEST(CanvasTest, DashPhaseShiftsTheDashes) {
  TvnCanvas c(40, 4);
  c.SetSourceRGBA(0, 0, 0, 1);
  c.MoveTo(0, 2);
  c.LineTo(40, 2);
  c.Stroke(4, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER, 10, {10, 10}, 5);
  // Phase 5: on 0..5, off 5..15, on 15..25.
  EXPECT_EQ(PixelAt(c, 2, 2), 0xFF000000u);
  EXPECT_EQ(PixelAt(c, 10, 2), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(c, 20, 2), 0xFF000000u);
}

TEST(CanvasTest, HugeCoordinatesStayInTheGuardBox) {
  TvnCanvas c(50, 50);
  auto start = std::chrono::steady_clock::now();
  c.SetSourceRGBA(0, 0, 1, 1);
  // A sloped triangle reaching a billion units out still paints its part
  // of the surface and leaves cairo healthy.
  c.MoveTo(0, 0);
  c.LineTo(1e9, 3e8);
  c.LineTo(-1e9, 1e9);
  c.ClosePath();
  c.Fill(false);
  c.MoveTo(-1e300, 25);
  c.LineTo(1e300, 25);
  c.Stroke(2, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER, 10, {}, 0);
  c.MoveTo(std::numeric_limits<double>::quiet_NaN(), 0);
  c.LineTo(10, 10);
  c.Stroke(1, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER, 10, {}, 0);
  c.Check("after huge coordinates");
  // The point (10, 40) lies inside the triangle and must be painted blue.
  EXPECT_EQ(PixelAt(c, 10, 40), 0xFF0000FFu);
  // The time limit guards against drawing cost growing with the size of the coordinates.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(CanvasTest, TinyDashesOnALongLineDrawSolid) {
  TvnCanvas c(100, 4);
  c.SetSourceRGBA(0, 0, 0, 1);
  c.MoveTo(-1e9, 2);
  c.LineTo(1e9, 2);
  c.Stroke(4, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER, 10, {1e-6, 1e-6}, 0);
  // Dashes far smaller than a pixel are expected to paint the line solid.
  EXPECT_EQ(PixelAt(c, 50, 2), 0xFF000000u);
}

TEST(CanvasTest, EmptyClipPaintsNothing) {
  TvnCanvas c(10, 10);
  // An empty clip blocks even a full Paint.
  c.ClipNothing();
  c.SetSourceRGBA(0, 0, 0, 1);
  c.Paint();
  EXPECT_EQ(PixelAt(c, 5, 5), 0xFFFFFFFFu);
}

}  // namespace

namespace {

// PushGroup raises the depth like Save. A Restore that would end a group is refused, and only
// PopGroup lowers the depth past it. PopGroup returns a pattern that the caller destroys.
TEST(CanvasTest, GroupsAreEndedOnlyByPopGroup) {
  TvnCanvas c(10, 10);
  c.Save();
  c.PushGroup();
  EXPECT_EQ(c.GroupDepth(), 2);
  c.Restore();  // would cross the group: refused
  EXPECT_EQ(c.Depth(), 2);
  c.SetSourceRGBA(0, 0, 0, 1);
  c.Paint();
  cairo_pattern_t* g = c.PopGroup();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(c.Depth(), 1);
  cairo_set_source(c.Context(), g);
  c.Paint(0.5);
  cairo_pattern_destroy(g);
  c.Check("after group");
  // An unpopped group is painted by RestoreAll.
  c.PushGroup();
  // RestoreAll also ends an unpopped group and brings the depth back to 0.
  c.RestoreAll();
  EXPECT_EQ(c.Depth(), 0);
  c.Check("after restore all");
}

}  // namespace
