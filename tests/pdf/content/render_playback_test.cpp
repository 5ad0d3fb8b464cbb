/*
 * Checks PlayRenderedPage, which puts a drawn page canvas onto a target canvas of a given size and
 * rotation. Each case reads single pixels back from the target.
 */
#include "pdf/content/vn_render_playback.h"

#include <gtest/gtest.h>

namespace {

uint32_t At(TvnCanvas& AC, int AX, int AY) {
  cairo_surface_flush(AC.Surface());
  const uint8_t* d = cairo_image_surface_get_data(AC.Surface());
  // Flushes first so that pending drawing is in memory. It then reads one 32-bit pixel at row AY,
  // four bytes per pixel, and the test compares it as 0xAARRGGBB.
  return *reinterpret_cast<const uint32_t*>(d + size_t(AY) * cairo_image_surface_get_stride(AC.Surface()) + AX * 4);
}

TEST(RenderPlaybackTest, RotationsTurnThePicture) {
  // A 40 x 20 page with its top-left quarter red.
  TvnCanvas page(40, 20);
  page.SetSourceRGBA(1, 0, 0, 1);
  page.Rectangle(0, 0, 20, 10);
  page.Fill(false);
  struct Case {
    int Rotation;
    int W, H;
    int RedX, RedY;  // a pixel that must be red
    bool Drawn;
  } cases[] = {
      {0, 40, 20, 5, 5, true},   {90, 20, 40, 15, 5, true},  {-270, 20, 40, 15, 5, true},
      {180, 40, 20, 35, 15, true}, {270, 20, 40, 5, 35, true}, {-90, 20, 40, 5, 35, true},
      {45, 40, 20, 5, 5, false},
  };
  // For 90 and 270 degrees width and height swap, and -270 and -90 give the same result as 90 and
  // 270. At 90 degrees the red quarter ends top-right, at pixel (15, 5) of the 20 x 40 target. At
  // 45 degrees nothing is drawn and the pixel stays white.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Rotation);
    TvnCanvas target(k.W, k.H, true);
    PlayRenderedPage(&page, target, k.W, k.H, k.Rotation);
    EXPECT_EQ(At(target, k.RedX, k.RedY), k.Drawn ? 0xFFFF0000u : 0xFFFFFFFFu);
  }
}

TEST(RenderPlaybackTest, StretchesAndEmptyPageDrawsNothing) {
  TvnCanvas page(10, 10);
  page.SetSourceRGBA(0, 0, 1, 1);
  page.Rectangle(5, 0, 5, 10);
  page.Fill(false);
  TvnCanvas target(40, 20, true);
  PlayRenderedPage(&page, target, 40, 20, 0);
  // Stretched from 10 x 10 to 40 x 20, target x 35 maps to page x 8.75, in the blue right half.
  // Target x 5 maps to page x 1.25, in the white left half.
  EXPECT_EQ(At(target, 35, 10), 0xFF0000FFu);
  EXPECT_EQ(At(target, 5, 10), 0xFFFFFFFFu);
  TvnCanvas untouched(10, 10, true);
  PlayRenderedPage(nullptr, untouched, 10, 10, 0);
  // With no page the target is left as it was created and reads 0.
  EXPECT_EQ(At(untouched, 5, 5), 0u);
}

}  // namespace
