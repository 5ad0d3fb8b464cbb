// Transparency through the whole page run: graphics-state dictionaries
// (opacities, blend modes, soft masks) read by the interpreter and drawn
// by the image device, at a resolution other than 72 dpi.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/pdf/content/rendered_page.h"

namespace {

std::unique_ptr<TRenderedPage> Render(const std::string& AContent, const std::string& AResources,
                                      const std::vector<std::string>& AExtra) {
  return RenderPdfPage(AContent, AResources, AExtra);
}

// The red, green and blue of a colour.
int R(uint32_t AC) { return int(AC >> 16); }
int G(uint32_t AC) { return int((AC >> 8) & 0xFF); }
int B(uint32_t AC) { return int(AC & 0xFF); }

}  // namespace

TEST(Transparency, OpacitiesAndBlendModesOfTheGraphicsState) {
  // G1: only a stroke opacity, which must not thin the fill; G2: a blend
  // mode array whose first name is unknown.
  auto r = Render("0.5 g 0 0 100 50 re f /G1 gs 1 0 0 rg 0 0 50 100 re f /G2 gs 0 0 1 rg 50 0 50 100 re f",
                  "/ExtGState << /G1 5 0 R /G2 6 0 R >>",
                  {"<< /Type /ExtGState /CA 0.5 >>", "<< /Type /ExtGState /BM [/Bogus /Multiply] /CA 1 >>"});
  ASSERT_TRUE(r->Device.Canvas());
  EXPECT_EQ(0xFF0000u, r->At(25, 75));
  EXPECT_EQ(0xFF0000u, r->At(25, 25));
  EXPECT_EQ(0, R(r->At(75, 25)));  // blue times grey
  EXPECT_NEAR(128, B(r->At(75, 25)), 2);
  EXPECT_EQ(0x0000FFu, r->At(75, 75));  // blue over the transparent page
}

TEST(Transparency, GroupIsLaidDownWhereItWasDrawn) {
  // A transparency group under a scale and a translation, drawn at half
  // opacity: its square covers page (60 .. 80, 10 .. 30) only.
  auto r = Render("q /G1 gs 2 0 0 2 60 10 cm /Fm1 Do Q", "/ExtGState << /G1 5 0 R >> /XObject << /Fm1 6 0 R >>",
                  {"<< /Type /ExtGState /ca 0.5 >>",
                   StreamObj("/Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>",
                             "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 5 5 5 5 re f")});
  ASSERT_TRUE(r->Device.Canvas());
  EXPECT_EQ(255, R(r->At(65, 15)));
  EXPECT_NEAR(127, G(r->At(65, 15)), 2);
  // The blue quarter replaced the red inside the group: no red under it.
  EXPECT_NEAR(127, R(r->At(75, 25)), 2);
  EXPECT_EQ(255, B(r->At(75, 25)));
  EXPECT_EQ(0xFFFFFFu, r->At(50, 50));
  EXPECT_EQ(0xFFFFFFu, r->At(62, 35));
  EXPECT_EQ(0xFFFFFFu, r->At(30, 15));
}

TEST(Transparency, SoftMaskBackdropTransferAndExtent) {
  // A luminosity mask over a white backdrop (/BC in the group's grey
  // space): the group's black square hides the red fill, the rest of the
  // box shows it. The box covers the left half only: outside it the mask
  // is the backdrop (white: the fill shows). Second mask: the same with a
  // transfer function taking every value to 0.5, which the backdrop outside
  // the box does not go through.
  auto r = Render("/M1 gs 1 0 0 rg 0 50 100 50 re f /M2 gs 1 0 0 rg 0 0 100 50 re f",
                  "/ExtGState << /M1 5 0 R /M2 6 0 R >>",
                  {"<< /SMask << /S /Luminosity /BC [1] /G 7 0 R >> >>",
                   "<< /SMask << /S /Luminosity /BC [1] /G 7 0 R /TR << /FunctionType 2 /Domain [0 1] /C0 [0.5] "
                   "/C1 [0.5] /N 1 >> >> >>",
                   StreamObj("/Subtype /Form /BBox [0 0 50 100] /Group << /S /Transparency /CS /DeviceGray >>",
                             "0 g 10 60 20 20 re f 10 10 20 20 re f")});
  ASSERT_TRUE(r->Device.Canvas());
  EXPECT_EQ(0xFFFFFFu, r->At(20, 70));  // under the black square: hidden
  EXPECT_EQ(0xFF0000u, r->At(40, 90));  // the white backdrop: shown
  EXPECT_EQ(0xFF0000u, r->At(75, 75));  // outside the mask's box
  // The transfer function: half of the red everywhere inside the box.
  EXPECT_NEAR(127, G(r->At(20, 20)), 2);
  EXPECT_NEAR(127, G(r->At(40, 40)), 2);
  EXPECT_EQ(0xFF0000u, r->At(75, 25));
}

TEST(Transparency, LuminosityBackdropWithoutBCIsZeroInTheGroupSpace) {
  // No /BC: every component 0 in the group's colour space. In CMYK that is
  // white, so an empty group hides nothing; in grey it is black and hides
  // everything.
  auto r = Render("/M1 gs 1 0 0 rg 0 50 100 50 re f /M2 gs 1 0 0 rg 0 0 100 50 re f",
                  "/ExtGState << /M1 5 0 R /M2 6 0 R >>",
                  {"<< /SMask << /S /Luminosity /G 7 0 R >> >>", "<< /SMask << /S /Luminosity /G 8 0 R >> >>",
                   StreamObj("/Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceCMYK >>",
                             "q Q"),
                   StreamObj("/Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>",
                             "q Q")});
  ASSERT_TRUE(r->Device.Canvas());
  EXPECT_EQ(0xFF0000u, r->At(50, 75));
  EXPECT_EQ(0xFFFFFFu, r->At(50, 25));
}

TEST(Transparency, TilingCellsInsideASoftMaskGroupInsideAForm) {
  // A form whose red fill is masked by a group filled with a tiling
  // pattern (cells white on their left half, so the mask stripes); after
  // the form, a second pattern (blue left halves) on the page: each nested
  // drawing gives the right canvas back.
  auto r = Render("/Fm Do /Pattern cs /P2 scn 0 0 100 10 re f",
                  "/XObject << /Fm 5 0 R >> /Pattern << /P1 8 0 R /P2 9 0 R >>",
                  {StreamObj("/Subtype /Form /BBox [0 0 100 100] /Resources << /ExtGState << /GM 6 0 R >> >>",
                             "/GM gs 1 0 0 rg 0 20 100 80 re f"),
                   "<< /Type /ExtGState /SMask << /S /Luminosity /G 7 0 R >> >>",
                   StreamObj("/Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>"
                             " /Resources << /Pattern << /P1 8 0 R >> >>",
                             "/Pattern cs /P1 scn 0 0 100 100 re f"),
                   StreamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20",
                             "1 g 0 0 10 20 re f"),
                   StreamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20",
                             "0 0 1 rg 0 0 10 20 re f")});
  ASSERT_TRUE(r->Device.Canvas());
  for (double x : {5.0, 25.0, 85.0}) {
    EXPECT_EQ(0xFF0000u, r->At(x, 50)) << x;
    EXPECT_EQ(0xFFFFFFu, r->At(x + 10, 50)) << x;
    EXPECT_EQ(0x0000FFu, r->At(x, 5)) << x;
    EXPECT_EQ(0xFFFFFFu, r->At(x + 10, 5)) << x;
  }
}
