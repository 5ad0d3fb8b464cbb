// The interpreter drives forms, transparency groups, soft-mask groups and
// tiling cells on a device that draws groups itself: the device only sees
// where each drawing opens and closes, with plain values, and the content
// runs in between under the page's guards.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../graphics/graphics_test_util.h"
#include "recording_device.h"

namespace {

// Logs the group, mask and tile calls with their values; a cell is drawn
// the first time its pattern is asked for.
class TNestedDevice : public TRecordingDevice {
 public:
  TNestedDevice() { FUseGroupPrimitives = true; }

  static std::string Box(const TvnDeviceBox& b) { return N(b.Left) + "," + N(b.Top) + " " + N(b.Right) + "," + N(b.Bottom); }

  bool BeginGroup(TvnPDState* s, const TvnGroupParams& g) override {
    const bool whole = g.Transparency && g.Alpha < 1;
    Add("BeginGroup " + (g.HasBBox ? Box(g.BBox) : std::string("nobox")) + (g.Transparency ? " transparency" : "") +
        (g.Isolated ? " isolated" : "") + (g.Knockout ? " knockout" : "") + " alpha " + N(g.Alpha) + " ctm " +
        N(s->CTM().M11()) + " " + N(s->CTM().Dx() + 0.0));
    return whole;
  }
  void EndGroup(TvnPDState*, bool complete) override { Add(complete ? "EndGroup" : "EndGroup failed"); }
  void BeginSoftMask(TvnPDState* s, const TvnSoftMaskGroup& m) override {
    Add(std::string("BeginSoftMask ") + (m.Params.Alpha ? "alpha" : "luminosity") + " backdrop " +
        N(m.Params.Backdrop[0]) + " " + (m.HasBBox ? Box(m.BBox) : std::string("nobox")) + " opacity " +
        N(s->FillOpacity()));
  }
  void EndSoftMask(TvnPDState*) override { Add("EndSoftMask"); }
  bool BeginTile(TvnPDState*, const TvnTileCell& c, std::vector<TvnPDMatrix>& ACellCTMs) override {
    const bool draw = Drawn.insert({c.Id, c.RGB[0]}).second;
    Add("BeginTile " + Box(c.BBox) + " step " + N(c.XStep) + " " + N(c.YStep) + " paint " +
        std::to_string(c.PaintType) + " rgb " + std::to_string(c.RGB[0] >> 16) + (draw ? "" : " kept"));
    ACellCTMs.emplace_back(2, 0, 0, 2, 0, 0);
    return draw;
  }
  void EndTile(TvnPDState*) override { Add("EndTile"); }
  static std::string ShadingText(const TvnShadingDesc& d) {
    double rgb[3] = {0, 0, 0};
    const double t = 1;
    if (d.ToRGB) d.ToRGB(&t, 1, rgb);
    return "type " + std::to_string(d.Type) + " matrix " + N(d.Matrix.M11()) + " bbox " +
           (d.HasBBox ? N(d.BBox[0]) + "," + N(d.BBox[1]) + " " + N(d.BBox[2]) + "," + N(d.BBox[3]) : "none") +
           " red at 1: " + N(rgb[0]);
  }
  void SetShadingPaint(TvnPDState*, bool stroke, const TvnShadingDesc* d) override {
    Add(std::string(stroke ? "StrokeShading " : "FillShading ") + (d ? ShadingText(*d) : "none"));
  }
  void PaintShading(TvnPDState*, const TvnShadingDesc& d) override { Add("PaintShading " + ShadingText(d)); }
  void Fill(TvnPDState* s) override {
    Add("Fill " + PathText(s) + " ctm " + N(s->CTM().M11()) + " opacity " + N(s->FillOpacity()) + " r " +
        std::to_string(s->FillColor().Comps[0] >> 16));
  }

  std::set<std::pair<const void*, int64_t>> Drawn;
};

std::string RunNested(const std::string& AContent, TvnPDResource* AResources) {
  TNestedDevice dev;
  TvnPDContentStream cs(nullptr, nullptr, nullptr);
  cs.SetContentData(AContent);
  cs.Display(&dev, 72, 72, 0, 0, nullptr, nullptr, AResources);
  return Joined(dev.Log);
}

TGraphicsTestPdf NestedPdf() {
  return TGraphicsTestPdf({
      "<< /XObject << /Fm 4 0 R /Grp 5 0 R /Self 7 0 R >> /Pattern << /P1 6 0 R /P2 8 0 R /Loop 9 0 R /SP 11 0 R >>"
      "   /Shading << /Sh 10 0 R >>"
      "   /ExtGState << /Half << /ca 0.5 >> /Mask << /SMask << /S /Luminosity /G 4 0 R /BC [1] >> >> >> >>",  // 3
      TGraphicsTestPdf::Stream("/Subtype /Form /BBox [0 0 9 9] /Matrix [3 0 0 3 5 0]", "0 0 1 1 re f"),    // 4
      TGraphicsTestPdf::Stream("/Subtype /Form /BBox [1 2 3 4] /Group << /S /Transparency /I true /K true >>"
                               " /Resources 3 0 R",
                               "0 0 2 2 re f"),                                                            // 5
      TGraphicsTestPdf::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 5 /YStep 6",
                               "0 0 4 4 re f"),                                                            // 6
      TGraphicsTestPdf::Stream("/Subtype /Form /BBox [0 0 1 1] /Resources 3 0 R", "/Self Do"),             // 7
      TGraphicsTestPdf::Stream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 2 2] /XStep 2 /YStep 2",
                               "0 0 1 1 re f"),                                                            // 8
      TGraphicsTestPdf::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 2] /XStep 2 /YStep 2"
                               " /Resources 3 0 R",
                               "/Pattern cs /Loop scn 0 0 1 1 re f"),                                      // 9
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /BBox [4 3 2 1]"
      "   /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 0] /N 1 >> >>",              // 10
      "<< /PatternType 2 /Shading 10 0 R /Matrix [2 0 0 2 0 0] >>",                                     // 11
  });
}

TEST(NestedDrawing, FormsAndGroupsOpenAndCloseAroundTheirContent) {
  TGraphicsTestPdf pdf = NestedPdf();
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  // A plain form: its box and matrix; the content runs on the device in
  // between, never by the device.
  EXPECT_EQ(RunNested("/Fm Do", &res),
            "BeginGroup 0,0 9,9 alpha 1 ctm 3 5; Fill [0,0 1,0 1,1 0,1 0,0 z] ctm 3 opacity 1 r 0; EndGroup");
  // A transparency group the device composites as a whole: its content
  // starts opaque; the opacity goes to the device once.
  EXPECT_EQ(RunNested("/Half gs /Grp Do", &res),
            "BeginGroup 1,2 3,4 transparency isolated knockout alpha 0.5 ctm 1 0; "
            "Fill [0,0 2,0 2,2 0,2 0,0 z] ctm 1 opacity 1 r 0; EndGroup");
  // A form that draws itself: the inner Do finds it in progress.
  EXPECT_EQ(RunNested("/Self Do", &res), "BeginGroup 0,0 1,1 alpha 1 ctm 1 0; EndGroup");
}

TEST(NestedDrawing, SoftMaskGroupIsDrawnBetweenItsCalls) {
  TGraphicsTestPdf pdf = NestedPdf();
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  // The mask group runs opaque with the form's matrix, then the mask is
  // applied.
  EXPECT_EQ(RunNested("/Half gs /Mask gs", &res),
            "BeginSoftMask luminosity backdrop 1 0,0 9,9 opacity 1; "
            "Fill [0,0 1,0 1,1 0,1 0,0 z] ctm 3 opacity 1 r 0; EndSoftMask; ExGStateforGroup");
}

TEST(NestedDrawing, TilingCellIsDrawnOnceAPageBeforeItsFirstFill) {
  TGraphicsTestPdf pdf = NestedPdf();
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  // The cell runs under the matrix the device gives it, before the fill
  // that uses it; the second fill finds it kept.
  EXPECT_EQ(RunNested("/Pattern cs /P1 scn 0 0 9 9 re f 1 1 2 2 re f", &res),
            "BeginTile 0,0 4,4 step 5 6 paint 1 rgb 0; Fill [0,0 4,0 4,4 0,4 0,0 z] ctm 2 opacity 1 r 0; EndTile; "
            "Fill [0,0 9,0 9,9 0,9 0,0 z] ctm 1 opacity 1 r 0; "
            "BeginTile 0,0 4,4 step 5 6 paint 1 rgb 0 kept; Fill [1,1 3,1 3,3 1,3 1,1 z] ctm 1 opacity 1 r 0");
  // An uncoloured cell paints in the colour given with the pattern.
  EXPECT_EQ(RunNested("/Pattern cs 1 0 0 /P2 scn 0 0 1 1 re f", &res),
            "BeginTile 0,0 2,2 step 2 2 paint 2 rgb 1; Fill [0,0 1,0 1,1 0,1 0,0 z] ctm 2 opacity 1 r 1; EndTile; "
            "Fill [0,0 1,0 1,1 0,1 0,0 z] ctm 1 opacity 1 r 0");
  // Stroking and a plain colour draw no cell.
  EXPECT_EQ(RunNested("/Pattern cs /P1 scn 0 0 1 1 re S 0 g 0 0 1 1 re f", &res),
            "Stroke [0,0 1,0 1,1 0,1 0,0 z]; Fill [0,0 1,0 1,1 0,1 0,0 z] ctm 1 opacity 1 r 0");
  // A cell that fills with its own pattern: the inner cell finds the
  // pattern in progress and draws nothing.
  const std::string loop = RunNested("/Pattern cs /Loop scn 0 0 1 1 re f", &res);
  EXPECT_EQ(loop.rfind("BeginTile 0,0 2,2 step 2 2 paint 1 rgb 0; BeginTile 0,0 2,2 step 2 2 paint 1 rgb 0 kept; ", 0),
            0u)
      << loop;
}

}  // namespace

namespace {

TEST(NestedDrawing, ShadingsReachTheDeviceDescribed) {
  TGraphicsTestPdf pdf = NestedPdf();
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  // sh: painted in user space, its box ordered, its colours through the
  // description's callback.
  EXPECT_EQ(RunNested("/Sh sh /Missing sh", &res), "PaintShading type 2 matrix 1 bbox 2,1 4,3 red at 1: 1");
  // A shading pattern: described with its matrix before the fill or the
  // stroke that paints it.
  EXPECT_EQ(RunNested("/Pattern cs /SP scn 0 0 1 1 re f", &res),
            "FillShading type 2 matrix 2 bbox 2,1 4,3 red at 1: 1; Fill [0,0 1,0 1,1 0,1 0,0 z] ctm 1 opacity 1 r 0");
  EXPECT_EQ(RunNested("/Pattern CS /SP SCN 0 0 1 1 re S", &res),
            "StrokeShading type 2 matrix 2 bbox 2,1 4,3 red at 1: 1; Stroke [0,0 1,0 1,1 0,1 0,0 z]");
}

}  // namespace
