// Patterns through the whole page run: tiling cells larger than a tile
// may be, cells whose content reaches past their step, and the space a
// pattern is placed in when a form or an annotation uses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/pdf/content/rendered_page.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

int R(uint32_t AC) { return int(AC >> 16); }
int B(uint32_t AC) { return int(AC & 0xFF); }

// A coloured tiling pattern of AMatrix whose cell (ABBox, steps AStep) is
// drawn by AContent.
std::string Tiling(const std::string& ABBox, const std::string& AStep, const std::string& AMatrix,
                   const std::string& AContent) {
  return StreamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [" + ABBox + "] /XStep " + AStep + " /YStep " +
                       AStep + " /Matrix [" + AMatrix + "]",
                   AContent);
}

TEST(PatternPaint, CellLargerThanATileIsDrawnAtThePageResolution) {
  // A 60-unit cell with a black stripe from x = 2 to 3, scaled 40 times
  // across: a step of 2400 pixels, more than a tile may have. The stripe
  // covers pixels 80 .. 119 exactly, with sharp edges (a tile drawn
  // smaller and stretched back greys them).
  for (const char* matrix : {"40 0 0 40 0 0", "40 0 0 0.5 0 0"}) {
    auto r = RenderPdfPage("/Pattern cs /P scn 0 0 300 200 re f", "/Pattern << /P 5 0 R >>",
                           {Tiling("0 0 60 60", "60", matrix, "0 g 2 0 1 60 re f")}, 72, 300, 200);
    ASSERT_TRUE(r->Device.Canvas());
    for (int x = 60; x < 140; ++x) EXPECT_EQ(r->At(x, 100), x >= 80 && x < 120 ? kBlack : kWhite) << matrix << " " << x;
    EXPECT_EQ(r->Device.DrawingErrors(), 0);
  }
}

TEST(PatternPaint, CellContentBeyondItsStepWraps) {
  // Steps of 10 in a 20-unit box: a horizontal bar from x = 5 to 15 and a
  // vertical one from y = 5 to 15 join the next cells' into unbroken
  // lines (cut at the step, they would be dashes). Four pixels a unit.
  auto r = RenderPdfPage("/Pattern cs /P scn 0 0 300 200 re f", "/Pattern << /P 5 0 R >>",
                         {Tiling("0 0 20 20", "10", "4 0 0 4 0 0", "0 g 5 0 10 2 re f 0 5 2 10 re f")}, 72, 300,
                         200);
  ASSERT_TRUE(r->Device.Canvas());
  for (double x : {8.0, 28.0, 48.0, 68.0}) EXPECT_EQ(r->At(x, 44), kBlack) << "bar at " << x;
  for (double y : {48.0, 68.0, 88.0, 108.0}) EXPECT_EQ(r->At(44, y), kBlack) << "upright at " << y;
  EXPECT_EQ(r->At(100, 100), kWhite);
  EXPECT_EQ(r->At(112, 64), kWhite);
}

// An axial shading pattern from red at x = 0 to blue at x = 100 of its
// space, extended both ways.
const std::string kRamp =
    "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>";

TEST(PatternPaint, PatternSpaceIsTheSpaceOfTheContentUsingIt) {
  // The ramp fills a form moved to (100, 50) and an annotation whose
  // appearance lands there: it runs red to blue across them, from their
  // own origin, not the page's. A hatch (left half of a 10-unit cell)
  // in a form scaled twice has 10-point stripes from the form's origin.
  const std::string fill = "/Pattern cs /P scn 0 0 100 100 re f";
  const std::string res = "/Resources << /Pattern << /P 6 0 R >> >>";
  const struct {
    const char* Name;
    std::string Content, Resources;
    std::vector<std::string> Extra;
    std::string PageExtra;
  } shadings[] = {
      {"form", "/Fm Do", "/XObject << /Fm 5 0 R >>",
       {StreamObj("/Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 100 50] " + res, fill), kRamp},
       ""},
      {"appearance", "", "",
       {"<< /Type /Annot /Subtype /Square /F 4 /Rect [100 50 200 150] /AP << /N 7 0 R >> >>", kRamp,
        StreamObj("/Subtype /Form /BBox [0 0 100 100] " + res, fill)},
       "/Annots [5 0 R]"},
  };
  for (const auto& c : shadings) {
    auto r = RenderPdfPage(c.Content, c.Resources, c.Extra, 72, 300, 200, c.PageExtra);
    ASSERT_TRUE(r->Device.Canvas()) << c.Name;
    EXPECT_GT(R(r->At(104, 100)), 230) << c.Name;
    EXPECT_LT(B(r->At(104, 100)), 25) << c.Name;
    EXPECT_NEAR(R(r->At(150, 100)), 128, 4) << c.Name;
    EXPECT_GT(B(r->At(196, 100)), 230) << c.Name;
  }
  auto r = RenderPdfPage("/Fm Do", "/XObject << /Fm 5 0 R >>",
                         {StreamObj("/Subtype /Form /BBox [0 0 100 100] /Matrix [2 0 0 2 100 0] " + res, fill),
                          Tiling("0 0 10 10", "10", "1 0 0 1 0 0", "0 g 0 0 5 10 re f")},
                         72, 300, 200);
  ASSERT_TRUE(r->Device.Canvas());
  for (double x : {102.0, 122.0, 182.0}) {
    EXPECT_EQ(r->At(x, 100), kBlack) << x;
    EXPECT_EQ(r->At(x + 10, 100), kWhite) << x;
  }
}

TEST(PatternPaint, StrokedTextTakesTheShadingOfItsStrokeColour) {
  // A thick-stroked "I" whose stroke colour is the red-to-blue ramp, in
  // every mode that strokes (the fill, where there is one, white): the
  // stroke shows the ramp's colours, none of it black.
  for (int mode : {1, 2, 5, 6}) {
    SCOPED_TRACE(mode);
    auto r = RenderPdfPage("/Pattern CS /P SCN 1 g 6 w BT /F1 150 Tf " + std::to_string(mode) +
                               " Tr 20 30 Td (I) Tj ET",
                           "/Pattern << /P 5 0 R >> /Font << /F1 6 0 R >>",
                           {kRamp, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}, 72, 100, 200);
    ASSERT_TRUE(r->Device.Canvas());
    int ramp = 0, dark = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 100; ++x) {
        const uint32_t c = r->At(x + 0.5, y + 0.5);
        const int red = R(c), green = int((c >> 8) & 0xFF), blue = B(c);
        if (std::max({red, green, blue}) < 80) ++dark;
        if (green < 40 && red + blue > 200) ++ramp;
      }
    EXPECT_GT(ramp, 200);
    EXPECT_EQ(dark, 0);
  }
}

}  // namespace
