/*
 * Logs every call the content interpreter makes on a TvnPDExportDevice, one text line per call, so
 * tests can compare the exact sequence of device calls and the state values at each. Path
 * operations print the current path through PathText, and numbers go through N. The Update* calls
 * go through Up, which drops them unless LogUpdates is set, while UpdateCTM, UpdateFont and
 * TextShift are always logged. Form XObjects recurse into a nested content run that writes into
 * the same Log between a DrawForm line and an EndForm line.
 */
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_matrix.h"

// A device that writes every call it receives into a log, one line per
// call, with the state values the call is about. Forms are run like the
// image device does: a copy of the state with the form matrix, through a
// nested content run.
class TRecordingDevice : public TvnPDExportDevice {
 public:
  // The base-class flags choose what reaches the device: DrawChar calls when ADrawChar is true,
  // Type 3 glyphs interpreted as content, and forms handed to DrawFormXObject.
  explicit TRecordingDevice(bool ADrawChar = true) {
    FUseDrawChar = ADrawChar;
    FInterpretType3Chars = true;
    FUseDrawForm = true;
  }

  std::vector<std::string> Log;
  bool LogUpdates = false;  // the Update* calls too

  // %g keeps log lines short and stable: 0.5 prints as 0.5, 100 as 100, and 0.0000001 as 1e-07.
  static std::string N(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  // Each subpath prints as its points in brackets, with " z" before the closing bracket when it is
  // closed. A closed two-point subpath gives "[0,0 10,0 z]", and an empty path gives "".
  static std::string PathText(const TvnPDState* s) {
    std::string out;
    const TvnPDPath& p = s->Path();
    for (int i = 0; i < p.SubPathCount(); ++i) {
      const TvnPDSubPath* sp = p.GetSubPath(i);
      out += "[";
      for (int k = 0; k < sp->PointCount(); ++k) out += (k ? " " : "") + N(sp->X(k)) + "," + N(sp->Y(k));
      out += sp->IsClosed() ? " z]" : "]";
    }
    return out;
  }
  void Add(std::string s) { Log.push_back(std::move(s)); }

  void StartPage(int n, TvnPDState*) override { Add("StartPage " + std::to_string(n)); }
  void EndPage() override { Add("EndPage"); }
  void SaveState(TvnPDState*) override { Add("SaveState"); }
  void RestoreState(TvnPDState*) override { Add("RestoreState"); }
  void EndExGState(TvnPDState*) override {
    if (LogUpdates) Add("EndExGState");
  }
  void UpdateCTM(TvnPDState* s, const TvnPDMatrix* m) override {
    Add("UpdateCTM " + N(m->M11()) + " " + N(m->M12()) + " " + N(m->M21()) + " " + N(m->M22()) + " " + N(m->Dx()) +
        " " + N(m->Dy()));
  }
  void UpdateLineWidth(TvnPDState* s) override { Up("LineWidth " + N(s->LineWidth())); }
  void UpdateLineCap(TvnPDState* s) override { Up("LineCap " + std::to_string(s->LineCap())); }
  void UpdateLineJoin(TvnPDState* s) override { Up("LineJoin " + std::to_string(s->LineJoin())); }
  void UpdateLineDash(TvnPDState* s) override { Up("LineDash"); }
  void UpdateFillColorSpace(TvnPDState* s) override { Up("FillColorSpace"); }
  void UpdateStrokeColorSpace(TvnPDState* s) override { Up("StrokeColorSpace"); }
  // All four components are printed, whatever the colour space uses. std::to_string prints six
  // decimals, so a component of 1 logs as 1.000000.
  void UpdateFillColor(TvnPDState* s) override {
    Up("FillColor " + std::to_string(s->FillColor().Comps[0]) + " " + std::to_string(s->FillColor().Comps[1]) +
       " " + std::to_string(s->FillColor().Comps[2]) + " " + std::to_string(s->FillColor().Comps[3]));
  }
  void UpdateStrokeColor(TvnPDState* s) override { Up("StrokeColor " + std::to_string(s->StrokeColor().Comps[0])); }
  void UpdateFillOpacity(TvnPDState* s) override { Up("FillOpacity " + N(s->FillOpacity())); }
  void UpdateStrokeOpacity(TvnPDState* s) override { Up("StrokeOpacity " + N(s->StrokeOpacity())); }
  void UpdateFont(TvnPDState* s) override { Add("UpdateFont " + N(s->FontSize())); }
  void UpdateTextPos(TvnPDState* s) override { Up("TextPos " + N(s->LineX()) + " " + N(s->LineY())); }
  // Logs the shift together with the state's CurX at the time of the call, so kerning in TJ can be
  // checked against the position.
  void UpdateTextShift(TvnPDState* s, double v) override { Add("TextShift " + N(v) + " -> " + N(s->CurX())); }
  void UpdateExGStateforGroup(TvnPDState*) override { Add("ExGStateforGroup"); }
  void Stroke(TvnPDState* s) override { Add("Stroke " + PathText(s)); }
  void Fill(TvnPDState* s) override { Add("Fill " + PathText(s)); }
  void EvenOddFill(TvnPDState* s) override { Add("EvenOddFill " + PathText(s)); }
  void Clip(TvnPDState* s) override { Add("Clip " + PathText(s)); }
  void EvenOddClip(TvnPDState* s) override { Add("EvenOddClip " + PathText(s)); }
  void DoPathShade(TvnPDState*) override { Add("DoPathShade"); }
  void ProcessShadingPattern(TvnPDState*, TvnPDShadingPattern* p, const TvnPDMatrix*, bool scn) override {
    Add(std::string("ProcessShadingPattern ") + (p ? "found" : "none"));
  }
  void BeginStringOp(TvnPDState*) override { Add("BeginStringOp"); }
  void EndStringOp(TvnPDState*) override { Add("EndStringOp"); }
  void DrawChar(TvnPDState* s, double x, double y, double dx, double dy, int code, const std::string&) override {
    Add("DrawChar " + std::to_string(code) + " at " + N(x) + "," + N(y) + " adv " + N(dx) + "," + N(dy));
  }
  void RawTextOut(TvnPDState* s, double x, double y, const std::string& t) override {
    Add("RawTextOut " + t + " at " + N(x));
  }
  void EndTextObject(TvnPDState*) override { Add("EndTextObject"); }
  // Inline images log their data size, and other images log their tag name. LastInline keeps the
  // bytes of the latest inline image and is emptied by any other image, so it always holds what
  // the last call drew.
  void DrawImage(TvnPDState*, TvnPDImage* image) override {
    Add(std::string("DrawImage ") + (image->IsInline() ? "inline " + std::to_string(image->GetInlineData().size())
                                                       : image->TagName()));
    LastInline.clear();
    if (image->IsInline()) LastInline = image->GetInlineData();
  }
  void DrawFormXObject(TvnPDState* s, TvnPDForm* form) override {
    Add("DrawForm " + form->TagName());
    // Runs the form's own content on this same device, so its calls appear in Log between DrawForm
    // and EndForm.
    TvnPDContentStream content(form->ParentDoc(), form, form->BaseObject());
    // Working on a copy keeps the form's state changes, its matrix included, out of the caller's
    // state once the form ends.
    std::unique_ptr<TvnPDState> copy = s->Copy();
    if (const TvnPDMatrix* m = form->GetMatrix()) copy->ConcatCTM(*m);
    // Names used inside the form are looked up in the form's resources, not the page's.
    content.DispalyObject(this, copy.get(), dynamic_cast<TvnPDResource*>(form->GetResources()));
    Add("EndForm " + form->TagName());
  }

  std::string LastInline;

 private:
  // Drops the line unless LogUpdates is set, so default logs hold only the drawing calls.
  void Up(const std::string& s) {
    if (LogUpdates) Add(s);
  }
};

// The calls from "StartPage" on, of the log as one text, lines joined by
// "; " (the set-up calls left out).
inline std::string Joined(const std::vector<std::string>& ALog) {
  std::string out;
  // The separator goes only between entries: {"A", "B"} gives "A; B", and an empty log gives "".
  for (const std::string& s : ALog) out += (out.empty() ? "" : "; ") + s;
  return out;
}
