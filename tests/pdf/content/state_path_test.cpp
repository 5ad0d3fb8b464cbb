/*
 * Checks the graphics state and path classes on their own, without a document. It covers how the
 * starting CTM follows from resolution, rotation and page box, and how Save and Restore carry the
 * path and text line start back down. It also covers colours through colour spaces, dash arrays
 * and font matrices, and how paths split into subpaths, close, copy and append. Each test builds
 * its own state or path, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pdf/content/vn_pd_path.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_special_color_space.h"
#include "pdf/graphics/vn_pd_rect.h"

namespace {

// Compares all six entries, each within 1e-9, as a, b, c, d, e, f in the order TvnPDMatrix's
// constructor takes them below.
void ExpectMatrix(const TvnPDMatrix& m, double a, double b, double c, double d, double e, double f) {
  EXPECT_NEAR(m.M11(), a, 1e-9);
  EXPECT_NEAR(m.M12(), b, 1e-9);
  EXPECT_NEAR(m.M21(), c, 1e-9);
  EXPECT_NEAR(m.M22(), d, 1e-9);
  EXPECT_NEAR(m.Dx(), e, 1e-9);
  EXPECT_NEAR(m.Dy(), f, 1e-9);
}

TEST(PDState, StartingMatrixByRotation) {
  // With no page box the test expects 850 by 1191 as the page size at 72 dpi, with an identity
  // CTM.
  TvnPDState none(72, 72, 0, nullptr);
  ExpectMatrix(none.CTM(), 1, 0, 0, 1, 0, 0);
  EXPECT_EQ(none.PageWidth(), 850);
  EXPECT_EQ(none.PageHeight(), 1191);

  TvnPDRect letter(0, 0, 612, 792);
  // At 150 dpi the scale is 150/72 on both axes, so the 612 by 792 box becomes 1275 by 1650 (612 *
  // 150 / 72 = 1275).
  TvnPDState at150(150, 150, 0, &letter);
  ExpectMatrix(at150.CTM(), 150.0 / 72, 0, 0, 150.0 / 72, 0, 0);
  EXPECT_NEAR(at150.PageWidth(), 1275, 1e-9);
  EXPECT_NEAR(at150.PageHeight(), 1650, 1e-9);

  // At 90 degrees width and height swap; with the CTM (0, -1, 1, 0, 0, 612), x' = y and y' = 612 -
  // x, so user (0, 0) lands at device (0, 612).
  TvnPDState r90(72, 72, 90, &letter);
  ExpectMatrix(r90.CTM(), 0, -1, 1, 0, 0, 612);
  EXPECT_EQ(r90.PageWidth(), 792);
  EXPECT_EQ(r90.PageHeight(), 612);
  double x = 0, y = 0;
  r90.Transform(0, 0, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 612);

  // At 180 both axes flip with the whole box (612, 792) as translation; at 270 the turn is the
  // other way, with the box height 792 as the x offset.
  TvnPDState r180(72, 72, 180, &letter);
  ExpectMatrix(r180.CTM(), -1, 0, 0, -1, 612, 792);
  TvnPDState r270(72, 72, 270, &letter);
  ExpectMatrix(r270.CTM(), 0, 1, -1, 0, 792, 0);

  // Corners given in reverse are normalised, so X1 and Y1 hold the smaller coordinates and X2 and
  // Y2 the larger.
  TvnPDRect reversed(612, 792, 0, 0);
  TvnPDState norm(72, 72, 0, &reversed);
  EXPECT_EQ(norm.X1(), 0);
  EXPECT_EQ(norm.Y1(), 0);
  EXPECT_EQ(norm.X2(), 612);
  EXPECT_EQ(norm.Y2(), 792);
}

// Points are kept in user space as given, on any page box; the starting
// CTM alone places the box: at every rotation its corners land on the
// corners of the device page, wherever the box lies.
TEST(PDState, PageBoxPlacedByTheStartingMatrixAlone) {
  // The box lies wholly below y = 0, yet MoveTo, LineTo and CurveTo keep the y as given, with no
  // shift by the box origin.
  TvnPDRect below(0, -300, 100, -100);
  TvnPDState s(72, 72, 0, &below);
  s.MoveTo(10, -50);
  EXPECT_EQ(s.PathY(), -50);
  s.LineTo(20, -110);
  EXPECT_EQ(s.PathY(), -110);
  s.CurveTo(0, -1, 0, -2, 0, -3);
  EXPECT_EQ(s.PathY(), -3);
  EXPECT_EQ(s.CurY(), 0);  // the text position is no path's
  // The text line start also keeps the user y unchanged, below the box as well.
  s.TextMoveTo(1, -101);
  EXPECT_EQ(s.LineY(), -101);

  struct TCorner {
    double X, Y;  // box corner: 0 the smaller side, 1 the larger
  };
  const TCorner corners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  // The boxes lie wholly below the axis, wholly left of it, across the origin, and with reversed
  // corners; each is tried at all four rotations at 144 dpi (scale 2).
  for (const TvnPDRect& box : {TvnPDRect(0, -300, 100, -100), TvnPDRect(-250, 20, -50, 70),
                               TvnPDRect(-40, -60, 160, 90), TvnPDRect(100, -100, 0, -300)}) {
    const double x1 = std::min(box.Left(), box.Right()), y1 = std::min(box.Top(), box.Bottom());
    const double x2 = std::max(box.Left(), box.Right()), y2 = std::max(box.Top(), box.Bottom());
    for (int rotate : {0, 90, 180, 270}) {
      SCOPED_TRACE(std::to_string(x1) + " " + std::to_string(y1) + ", rotated " + std::to_string(rotate));
      TvnPDState st(144, 144, rotate, &box);
      const double w = st.PageWidth(), h = st.PageHeight();
      // At 144 dpi the page spans twice the box width; at 90 and 270 that span is the height,
      // since width and height swap.
      EXPECT_NEAR((rotate % 180 ? h : w), (x2 - x1) * 2, 1e-9);
      for (const TCorner& c : corners) {
        // Where the corner goes on the page turned clockwise (device y up).
        double wantX = 0, wantY = 0;
        // For example, at 90 degrees the box corner (0, 0) goes to wantX = 0 * w, wantY = (1 - 0)
        // * h, which is device (0, h).
        switch (rotate) {
          case 90: wantX = c.Y * w, wantY = (1 - c.X) * h; break;
          case 180: wantX = (1 - c.X) * w, wantY = (1 - c.Y) * h; break;
          case 270: wantX = (1 - c.Y) * w, wantY = c.X * h; break;
          default: wantX = c.X * w, wantY = c.Y * h; break;
        }
        double x = 0, y = 0;
        // The corner is taken from the min/max bounds, so a reversed box is checked at its true
        // extent.
        st.Transform(c.X ? x2 : x1, c.Y ? y2 : y1, x, y);
        EXPECT_NEAR(x, wantX, 1e-9) << c.X << " " << c.Y;
        EXPECT_NEAR(y, wantY, 1e-9) << c.X << " " << c.Y;
      }
    }
  }

  // A concatenated scale of 1e12 is expected to come out as 1e10 in magnitude, with the sign of
  // -1e12 and the translation 5 kept.
  TvnPDState c(72, 72, 0, nullptr);
  c.ConcatCTM(TvnPDMatrix(1e12, 0, 0, -1e12, 5, 0));
  ExpectMatrix(c.CTM(), 1e10, 0, 0, -1e10, 5, 0);
}

TEST(PDState, SaveRestoreKeepsPathAndLineStart) {
  TvnPDState base(72, 72, 0, nullptr);
  TvnColor gray{};
  gray.Comps[0] = 100;
  // The fill colour is set before saving, so changes made on the saved top must not reach it.
  base.SetFillColor(gray);
  std::unique_ptr<TvnPDState> top = base.Save();
  EXPECT_TRUE(top->HasSaves());
  TvnColor red{};
  red.Comps[0] = 65536;
  top->SetFillColor(red);
  top->MoveTo(0, 0);
  top->LineTo(5, 5);
  top->TextMoveTo(7, 8);
  // Restore hands back the state below, and the top is freed only after that. The path and line
  // start drawn on the top are expected on base, while the fill colour goes back to 100.
  TvnPDState* back = top->Restore();
  ASSERT_EQ(back, &base);
  top.reset();
  EXPECT_EQ(base.FillColor().Comps[0], 100);
  EXPECT_TRUE(base.IsCurrentPath());
  EXPECT_EQ(base.Path().LastX(), 5);
  EXPECT_EQ(base.LineX(), 7);
  EXPECT_EQ(base.CurY(), 8);
  EXPECT_EQ(base.Restore(), &base);  // nothing saved

  // A copy for a nested run reaches none of the saved states.
  std::unique_ptr<TvnPDState> pushed = base.Save();
  // Copy gives a state with no save chain, so Restore returns the copy itself. It shares the
  // source's fill colour space pointer without owning it, while base still owns its own.
  std::unique_ptr<TvnPDState> nested = pushed->Copy();
  EXPECT_FALSE(nested->HasSaves());
  EXPECT_EQ(nested->Restore(), nested.get());
  EXPECT_EQ(nested->FillColorSpace(), pushed->FillColorSpace());
  EXPECT_FALSE(nested->FillCSOwned());
  EXPECT_TRUE(base.FillCSOwned());
}

TEST(PDState, ColoursThroughSpaces) {
  TvnPDState s(72, 72, 0, nullptr);
  TvnColor five{};
  for (int i = 0; i < 5; ++i) five.Comps[i] = (i + 1) * 1000;
  // All five components are kept as set, before any colour space is chosen.
  s.SetStrokeColor(five);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.StrokeColor().Comps[i], (i + 1) * 1000);

  s.SetStrokeColorSpace(std::make_unique<TvnPDDeviceRGBColorSpace>());
  // A space passed by pointer is not owned by the state, unlike the RGB space handed over as a
  // unique_ptr.
  TvnPDPatternColorSpace pattern(nullptr);
  s.SetFillColorSpace(&pattern);
  EXPECT_FALSE(s.FillCSOwned());
  TvnColor c{};
  c.Comps[0] = 65536;
  s.SetStrokeColor(c);
  s.SetFillColor(c);
  TvnRGB rgb;
  // In the RGB space the first component comes back as R unchanged, and the unset ones as 0.
  s.GetStrokeRGB(rgb);
  EXPECT_EQ(rgb.R, 65536);
  EXPECT_EQ(rgb.G, 0);
  s.GetFillRGB(rgb);  // a pattern space: components as they are
  EXPECT_EQ(rgb.R, 65536);

  TvnDashArray dash{3, 2, 1};
  // The count 2 limits the three entries to their first two; the phase is 0.5.
  s.SetLineDash(dash, 2, 0.5);
  TvnDashArray out;
  int len = 0;
  double start = 0;
  s.GetLineDash(out, len, start);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(start, 0.5);
}

TEST(PDState, FontMatrices) {
  // At 144 dpi a size of 10 under a text matrix with y scale 2 gives 10 * 2 * 2 = 40. The font
  // matrix scales by size, text matrix and device: 20 across and 40 up, without the text offset
  // (30, 40).
  TvnPDState s(144, 144, 0, nullptr);
  s.SetFontSize(10);
  s.SetTextMatrix(TvnPDMatrix(1, 0, 0, 2, 30, 40));
  EXPECT_NEAR(s.GetTransformedFontSize(), 40, 1e-9);
  auto m = s.GetFontTransMatrix();
  ExpectMatrix(*m, 20, 0, 0, 40, 0, 0);
}

TEST(PDPath, SubpathsAndCounts) {
  TvnPDPath p;
  // A lone MoveTo gives a current point but no path and no subpath.
  p.MoveTo(1, 2);
  EXPECT_TRUE(p.IsCurrentPoint());
  EXPECT_FALSE(p.IsPath());
  EXPECT_EQ(p.SubPathCount(), 0);

  TvnPDPath l;
  l.MoveTo(0, 0);
  l.LineTo(10, 0);
  // The subpath appears at the first LineTo. NumPoints counts the points after the start, while
  // PointCount counts them all.
  ASSERT_EQ(l.SubPathCount(), 1);
  EXPECT_EQ(l.GetSubPath(0)->NumPoints(), 1);
  l.LineTo(10, 10);
  EXPECT_EQ(l.GetSubPath(0)->NumPoints(), 2);
  // Close appends the start point again: 1 + 2 + 1 = 4 points, the last at x = 0.
  l.Close();
  const TvnPDSubPath* s = l.GetSubPath(0);
  EXPECT_TRUE(s->IsClosed());
  EXPECT_EQ(s->PointCount(), 4);
  EXPECT_EQ(s->LastX(), 0);
  EXPECT_EQ(s->X(7), 0);  // beyond the end: the last point
  EXPECT_FALSE(s->Curve(7));
  // An index past the subpaths gives nullptr.
  EXPECT_EQ(l.GetSubPath(3), nullptr);

  TvnPDPath c;
  c.MoveTo(0, 0);
  c.CurveTo(1, 1, 2, 2, 3, 0);
  const TvnPDSubPath* cs = c.GetSubPath(0);
  // A curve counts as one step of three points; Curve marks only the two control points (1 and 2),
  // not the start or the end.
  EXPECT_EQ(cs->NumPoints(), 1);
  EXPECT_FALSE(cs->Curve(0));
  EXPECT_TRUE(cs->Curve(1));
  EXPECT_TRUE(cs->Curve(2));
  EXPECT_FALSE(cs->Curve(3));
}

TEST(PDPath, CloseRules) {
  TvnPDPath back;
  back.MoveTo(0, 0);
  back.LineTo(10, 0);
  back.LineTo(0, 0);
  back.Close();
  // The last point already equals the start, so Close leaves the first subpath open with 3 points
  // and starts a second, closed subpath of one point.
  ASSERT_EQ(back.SubPathCount(), 2);
  EXPECT_FALSE(back.GetSubPath(0)->IsClosed());
  EXPECT_EQ(back.GetSubPath(0)->PointCount(), 3);
  EXPECT_TRUE(back.GetSubPath(1)->IsClosed());
  EXPECT_EQ(back.GetSubPath(1)->PointCount(), 1);

  TvnPDPath dot;
  // Closing right after a MoveTo makes a closed one-point subpath at the move point.
  dot.MoveTo(5, 5);
  dot.Close();
  ASSERT_EQ(dot.SubPathCount(), 1);
  EXPECT_TRUE(dot.GetSubPath(0)->IsClosed());
  EXPECT_EQ(dot.GetSubPath(0)->X(0), 5);

  // Without any current point the operations still have a subpath to use.
  TvnPDPath empty;
  // A LineTo with no MoveTo before it still creates a subpath.
  empty.LineTo(1, 1);
  EXPECT_EQ(empty.SubPathCount(), 1);
  EXPECT_EQ(empty.LastX(), 1);

  TvnPDPath a;
  a.MoveTo(0, 0);
  a.LineTo(1, 1);
  // The copy is independent: extending and offsetting it leaves a with 2 points, ending at x = 1.
  std::unique_ptr<TvnPDPath> copy = a.Copy();
  copy->LineTo(2, 2);
  copy->AddOffset(1, 1);
  EXPECT_EQ(a.GetSubPath(0)->PointCount(), 2);
  EXPECT_EQ(a.LastX(), 1);
  // Appending the one-subpath copy makes 2 subpaths, and appending a to itself doubles that to 4;
  // the copy keeps its single subpath.
  a.Append(*copy);
  a.Append(a);
  EXPECT_EQ(a.SubPathCount(), 4);
  EXPECT_EQ(copy->SubPathCount(), 1);
}

}  // namespace
