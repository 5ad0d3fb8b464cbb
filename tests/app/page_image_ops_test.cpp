// Bitmap work of the page actions and the filters of the filters dialog.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "app/image_filters.h"
#include "app/page_image_ops.h"

namespace {

// Column x of the image holds the grey value x (for a band check).
QImage Ramp(int w, int h) {
  // RGB32 keeps every pixel opaque. x % 256 wraps the grey, so column 599 holds 87.
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x % 256, x % 256, x % 256));
  return img;
}

TEST(PageImageOps, ClipBandJoinsTheLeftAndRightParts) {
  const QImage page = Ramp(600, 4);
  // Removing columns 100 to 199 leaves 600 - 100 = 500 columns. Output column 100 is page column
  // 200.
  const QImage out = ClipBand(page, 100, 200);
  ASSERT_EQ(out.size(), QSize(500, 4));
  EXPECT_EQ(qRed(out.pixel(99, 0)), 99);
  EXPECT_EQ(qRed(out.pixel(100, 0)), 200);
  EXPECT_EQ(qRed(out.pixel(499, 3)), 599 % 256);
  // Each of these bands is expected to throw: one starting at column 0, one ending at the page
  // width 600, and a reversed one.
  for (auto [x0, x1] : {std::pair{0, 10}, std::pair{10, 600}, std::pair{20, 10}})
    EXPECT_THROW(ClipBand(page, x0, x1), std::invalid_argument) << x0 << " " << x1;
}

TEST(PageImageOps, JoinSideBySideStretchesTheSecondPageOverTheRightHalf) {
  QImage a(40, 60, QImage::Format_RGB32);
  a.fill(Qt::red);
  QImage b(20, 30, QImage::Format_RGB32);
  b.fill(Qt::blue);
  QImage joined;
  JoinSideBySide(a, b, joined);
  // The width is twice a's 40, and the height is a's. b (20x30) is stretched to fill the right
  // 40x60.
  ASSERT_EQ(joined.size(), QSize(80, 60));
  EXPECT_EQ(joined.format(), a.format());
  EXPECT_EQ(QColor(joined.pixel(39, 59)), QColor(Qt::red));
  EXPECT_EQ(QColor(joined.pixel(40, 0)), QColor(Qt::blue));
  EXPECT_EQ(QColor(joined.pixel(79, 59)), QColor(Qt::blue));
}

TEST(PageImageOps, CropTakesTheSelectionCutToThePage) {
  const QImage page = Ramp(100, 50);
  // The square from (10,5) to (30,25) gives 20x20, and its first pixel is page column 10.
  const TCropPolygon inside{QPointF(10, 5), QPointF(30, 5), QPointF(30, 25), QPointF(10, 25)};
  const QImage c = CropToPolygon(page, inside);
  EXPECT_EQ(c.size(), QSize(20, 20));
  EXPECT_EQ(qRed(c.pixel(0, 0)), 10);
  // A polygon past every edge is cut down to the whole 100x50 page. One lying wholly right of the
  // page throws.
  const TCropPolygon over{QPointF(-5, -5), QPointF(200, -5), QPointF(200, 80), QPointF(-5, 80)};
  EXPECT_EQ(CropToPolygon(page, over).size(), QSize(100, 50));
  const TCropPolygon outside{QPointF(150, 5), QPointF(160, 5), QPointF(160, 25), QPointF(150, 25)};
  EXPECT_THROW(CropToPolygon(page, outside), std::invalid_argument);
}

TEST(ImageFilters, EachFilterChangesAMidGreyAsExpected) {
  QImage grey(8, 8, QImage::Format_RGB32);
  grey.fill(QColor(100, 150, 200));
  struct Case {
    TImageFilter Filter;
    int P1, P2;
    QColor Expected;
    int Tolerance;
  };
  // Expected values: inversion gives 255 - 100 = 155. Brightness 20 adds 51 to each channel (100
  // -> 151). Gamma 100 changes nothing. The tolerance allows for rounding.
  const Case cases[] = {
      {ifInvert, 0, 0, QColor(155, 105, 55), 0},
      {ifGreyscale, 0, 0, QColor(qGray(100, 150, 200), qGray(100, 150, 200), qGray(100, 150, 200)), 0},
      {ifBrightnessContrast, 0, 0, QColor(100, 150, 200), 1},
      {ifBrightnessContrast, 20, 0, QColor(151, 201, 251), 1},
      {ifGamma, 100, 0, QColor(100, 150, 200), 1},
      {ifGamma, 200, 0, QColor(160, 196, 226), 2},
      {ifHueSaturation, 0, -100, QColor(150, 150, 150), 2},
      {ifSharpen, 50, 0, QColor(100, 150, 200), 0},  // a flat image stays flat
      {ifSoften, 50, 0, QColor(100, 150, 200), 0},
  };
  for (const Case& c : cases) {
    // Pixel (4,4) lies away from the image border, so how a filter treats edges does not enter the
    // result.
    const QColor got = ApplyImageFilter(grey, c.Filter, c.P1, c.P2).pixelColor(4, 4);
    EXPECT_NEAR(got.red(), c.Expected.red(), c.Tolerance) << ImageFilterName(c.Filter).toStdString();
    EXPECT_NEAR(got.green(), c.Expected.green(), c.Tolerance) << ImageFilterName(c.Filter).toStdString();
    EXPECT_NEAR(got.blue(), c.Expected.blue(), c.Tolerance) << ImageFilterName(c.Filter).toStdString();
  }
}

TEST(ImageFilters, SharpenRaisesAnEdgeAndSoftenLowersIt) {
  QImage edge(10, 3, QImage::Format_RGB32);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 3; ++y) edge.setPixel(x, y, x < 5 ? qRgb(100, 100, 100) : qRgb(200, 200, 200));
  // Column 5 is the first bright column beside the 100/200 edge. Sharpen must push it above 200,
  // and soften must pull it below.
  const int sharp = qRed(ApplyImageFilter(edge, ifSharpen, 100).pixel(5, 1));
  const int soft = qRed(ApplyImageFilter(edge, ifSoften, 100).pixel(5, 1));
  EXPECT_GT(sharp, 200);
  EXPECT_LT(soft, 200);
  // A null image gives a null result instead of an error.
  EXPECT_TRUE(ApplyImageFilter(QImage(), ifInvert).isNull());
}

}  // namespace
