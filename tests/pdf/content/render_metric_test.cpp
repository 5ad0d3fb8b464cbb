/*
 * Checks render_metric::Compare on synthetic images. The reference is a white page with a black
 * block and a red block, and each variant must pass or fail as the case table says. Two blank
 * pages must pass with no ink cells counted.
 */
#include "tests/tools/render_metric.h"

#include <gtest/gtest.h>

namespace {

using render_metric::RgbImage;

RgbImage Blank(int AW, int AH) {
  RgbImage img;
  img.Width = AW;
  img.Height = AH;
  // Every byte is 255, so the image starts all white at three bytes per pixel.
  img.Pixels.assign(size_t(AW) * AH * 3, 255);
  return img;
}

// There is no bounds check, so callers must keep the rectangle inside the image.
void FillRect(RgbImage& AImg, int AX, int AY, int AW, int AH, uint8_t AR, uint8_t AG, uint8_t AB) {
  for (int y = AY; y < AY + AH; ++y)
    for (int x = AX; x < AX + AW; ++x) {
      uint8_t* p = &AImg.Pixels[(size_t(y) * AImg.Width + x) * 3];
      p[0] = AR;
      p[1] = AG;
      p[2] = AB;
    }
}

TEST(RenderMetricTest, Cases) {
  RgbImage ref = Blank(200, 160);
  FillRect(ref, 20, 20, 100, 60, 0, 0, 0);
  FillRect(ref, 130, 100, 40, 40, 200, 30, 30);

  RgbImage same = ref;
  // This image is one pixel wider and shifted by one pixel, and it must still pass. tooBig, three
  // pixels wider, must fail.
  RgbImage shifted = Blank(201, 160);  // one pixel wider, shifted by one
  FillRect(shifted, 21, 20, 100, 60, 0, 0, 0);
  FillRect(shifted, 131, 100, 40, 40, 200, 30, 30);
  RgbImage empty = Blank(200, 160);
  RgbImage recoloured = ref;
  // Only the red block turns blue, so the shapes still match and the colour alone must cause the
  // failure.
  FillRect(recoloured, 130, 100, 40, 40, 30, 30, 200);
  RgbImage tooBig = Blank(203, 160);

  struct Case {
    const char* Name;
    const RgbImage* Ours;
    bool Pass;
  } cases[] = {
      {"identical", &same, true},
      {"shifted one pixel", &shifted, true},
      {"nothing painted", &empty, false},
      {"wrong colour", &recoloured, false},
      {"size off by three", &tooBig, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    render_metric::Result r = render_metric::Compare(*k.Ours, ref);
    EXPECT_EQ(r.Pass, k.Pass) << "IoU " << r.IoU << " diff " << r.MeanDiff << " bad " << r.BadShare;
  }
}

TEST(RenderMetricTest, TwoBlankPagesPass) {
  render_metric::Result r = render_metric::Compare(Blank(50, 50), Blank(50, 50));
  EXPECT_TRUE(r.Pass);
  EXPECT_EQ(r.InkCells, 0);
}

}  // namespace
