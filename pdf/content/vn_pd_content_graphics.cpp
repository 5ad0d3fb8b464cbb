// Operator handlers: graphics state, paths, painting, clipping, colour.

#include <algorithm>
#include <cmath>
#include <vector>

#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/content/limits.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_pattern.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_run_guard.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_gstate.h"
#include "pdf/graphics/vn_pd_special_color_space.h"
#include "pdf/graphics/vn_pd_function.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// A colour operand in 16.16 fixed point, rounded half to even; names give
// 0. Reals far outside any colour range are clamped first.
int64_t Component(const TvnContentToken& AToken) {
  // Clamped as every 16.16 component is, so later sums cannot overflow.
  if (AToken.Kind == TvnContentToken::tkInt) return vnGraphicsMath::ToFixed(static_cast<double>(AToken.Int));
  // A real is clamped to ±1e9 and then scaled by 65536 and rounded by nearbyint. For example, 0.25
  // gives 16384, and 1e12 is first cut to 1e9. Integer tokens go through ToFixed instead.
  if (AToken.Kind == TvnContentToken::tkReal)
    return static_cast<int64_t>(std::nearbyint(std::clamp(AToken.Num, -1e9, 1e9) * 65536.0));
  // Every token kind other than an integer or a real gives 0, not only names.
  return 0;
}

}  // namespace

// At most 32 operands are read into Comps, and extra operands are ignored. Components past ACount
// keep whatever AColor already held, which is why callers start from a zeroed TvnColor.
void TvnPDContentStream::ColorFromOperands(int ACount, TvnColor& AColor) const {
  for (int i = 0; i < ACount && i < 32; ++i) AColor.Comps[i] = Component(FArgs[i]);
}

// The device is told after ConcatCTM, so it sees the updated CTM together with the matrix that was
// just applied.
void TvnPDContentStream::ApplyCTM(const TvnPDMatrix& AMatrix) {
  FState->ConcatCTM(AMatrix);
  if (FExportDev) FExportDev->UpdateCTM(FState, &AMatrix);
}

// Handler for operators that change nothing here; the operand count is ignored.
void TvnPDContentStream::OpNothing(int) {}
void TvnPDContentStream::OpSave(int) { SaveState(); }
void TvnPDContentStream::OpRestore(int) { RestoreState(); }

// The six operands a b c d e f build the matrix in order. FFontChanged is raised after every CTM
// change, as it is after a font set by an ExtGState.
void TvnPDContentStream::OpConcat(int) {
  const TvnPDMatrix m(Num(0), Num(1), Num(2), Num(3), Num(4), Num(5));
  ApplyCTM(m);
  FFontChanged = true;
}

void TvnPDContentStream::OpLineWidth(int) {
  FState->SetLineWidth(Num(0));
  if (FExportDev) FExportDev->UpdateLineWidth(FState);
}

void TvnPDContentStream::OpLineCap(int) {
  // The integer operand is clamped to the int range before narrowing, so 5000000000 becomes
  // INT32_MAX rather than wrapping.
  FState->SetLineCap(static_cast<int>(std::clamp<int64_t>(FArgs[0].Int, INT32_MIN, INT32_MAX)));
  if (FExportDev) FExportDev->UpdateLineCap(FState);
}

void TvnPDContentStream::OpLineJoin(int) {
  FState->SetLineJoin(static_cast<int>(std::clamp<int64_t>(FArgs[0].Int, INT32_MIN, INT32_MAX)));
  if (FExportDev) FExportDev->UpdateLineJoin(FState);
}

void TvnPDContentStream::OpMiterLimit(int) {
  FState->SetMiterLimit(Num(0));
  if (FExportDev) FExportDev->UpdateMiterLimit(FState);
}

// The first operand is the dash array token. At most kMaxDashLengths entries are copied,
// non-numbers become 0, and each length is clamped to ±1e30 so it fits a float. The second operand
// is the phase, and the count passed is the size of the copied vector.
void TvnPDContentStream::OpDash(int) {
  const TvnContentToken& a = FArgs[0];
  TvnDashArray dash;
  const size_t n = std::min(a.ItemCount, kMaxDashLengths);
  dash.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const TvnContentToken& e = a.Items[i];
    dash.push_back(e.IsNumber() ? static_cast<float>(std::clamp(e.Num, -1e30, 1e30)) : 0.0f);
  }
  FState->SetLineDash(dash, static_cast<int>(dash.size()), Num(1));
  if (FExportDev) FExportDev->UpdateLineDash(FState);
}

void TvnPDContentStream::OpFlatness(int) {
  FState->SetFlatness(Num(0));
  if (FExportDev) FExportDev->UpdateFlatness(FState);
}

// Each Get call reports whether the ExtGState has that entry, and only present entries change
// FState and are reported to the device. v and k are reused as out-parameters, so v ends as the
// dash phase and then as the font size.
void TvnPDContentStream::ApplyLineAndFont(const TvnPDGState& AGState) {
  // Line attributes and the font set by an ExtGState act as their
  // operators (w, J, j, M, d, Tf) do.
  double v = 0;
  int k = 0;
  if (AGState.GetLineWidth(v)) {
    FState->SetLineWidth(v);
    if (FExportDev) FExportDev->UpdateLineWidth(FState);
  }
  if (AGState.GetLineCap(k)) {
    FState->SetLineCap(k);
    if (FExportDev) FExportDev->UpdateLineCap(FState);
  }
  if (AGState.GetLineJoin(k)) {
    FState->SetLineJoin(k);
    if (FExportDev) FExportDev->UpdateLineJoin(FState);
  }
  if (AGState.GetMiterLimit(v)) {
    FState->SetMiterLimit(v);
    if (FExportDev) FExportDev->UpdateMiterLimit(FState);
  }
  // GetDash caps the lengths at kMaxDashLengths, and each length and the phase are clamped to
  // ±1e30 as the d operator does.
  std::vector<double> lengths;
  if (AGState.GetDash(lengths, v, kMaxDashLengths)) {
    TvnDashArray dash;
    for (double l : lengths) dash.push_back(static_cast<float>(std::clamp(l, -1e30, 1e30)));
    FState->SetLineDash(dash, static_cast<int>(dash.size()), std::clamp(v, -1e30, 1e30));
    if (FExportDev) FExportDev->UpdateLineDash(FState);
  }
  // The font changes only when there is a page resource and it maps the ExtGState's font
  // dictionary to a font. Otherwise the font and size in FState stay as they were.
  TvnPDBaseObject* fontDict = nullptr;
  if (FPageResource && AGState.GetFont(fontDict, v))
    if (TvnPDFont* font = FPageResource->FontOfObject(fontDict)) {
      FState->SetFont(font);
      FState->SetFontSize(v);
      FFontChanged = true;
    }
}

// The SMask check comes before every other step, so the mask in force is ended before the new
// state's own settings, including a new mask, are applied.
void TvnPDContentStream::OpExtGState(int) {
  TvnPDGState* gs = FPageResource ? FPageResource->LookUpGState(FArgs[0].Text) : nullptr;
  // The soft mask in force ends only at a graphics state that sets one
  // (a mask or /None); a state of opacity or line width alone keeps it.
  const TvnPDBaseObject* gsObj = gs ? gs->BaseObject() : nullptr;
  if (FExportDev && gsObj && gsObj->IsDict() && static_cast<const TvnPDDictionary*>(gsObj)->LookUp("SMask"))
    FExportDev->EndExGState(FState);
  // An unknown name, or no page resource, leaves the state untouched.
  if (!gs) return;
  ApplyLineAndFont(*gs);
  // -1 marks an absent alpha entry, so FState keeps its opacity. The device is still told of the
  // opacity in either case.
  const double ca = gs->GetStrokeAlpha();
  if (ca != -1) FState->SetStrokeOpacity(ca);
  if (FExportDev) FExportDev->UpdateStrokeOpacity(FState);
  const double fa = gs->GetNonStrokeAlpha();
  if (fa != -1) FState->SetFillOpacity(fa);
  if (FExportDev) FExportDev->UpdateFillOpacity(FState);
  // The blend mode changes only when the state has one.
  if (TvnBlendMode bm; gs->GetBlendMode(bm)) {
    FState->SetBlendMode(bm);
    if (FExportDev) FExportDev->UpdateBlendMode(FState);
  }
  // The soft mask is applied last, after opacity and blend mode. It receives the ExtGState object
  // itself, which ApplySoftMask uses to detect a mask that re-enters this state.
  if (TvnPDBaseObject* mask = gs->GetSMask()) ApplySoftMask(gs->BaseObject(), mask);
}

namespace {

// Reads one BC entry. Reals and integers count, while a missing or non-numeric entry gives 0. The
// result is clamped to [0,1], and non-finite values become 0; for example, -0.3 gives 0 and 2
// gives 1.
double Component(TvnPDArray* AArray, size_t AIndex) {
  TvnPDBaseObject* o = AArray->Get(AIndex);
  double v = 0;
  if (o && o->IsReal())
    v = static_cast<TvnPDReal*>(o)->GetValue();
  else if (o && o->IsInteger())
    v = double(static_cast<TvnPDInteger*>(o)->GetValue());
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// How a soft mask dictionary turns its group into a mask: its kind, the
// backdrop of a luminosity mask ("BC" in the group's colour space; when
// absent, every component 0 in that space: black for gray and RGB, white
// for CMYK, as the reference readers take it) and its transfer function
// sampled at 256 points.
TvnSoftMaskParams SoftMaskParamsOf(TvnPDDictionary* ASMask, TvnPDBaseObject* AGroup) {
  // Alpha is true only when S is the name Alpha; a missing or different S gives a luminosity mask.
  TvnSoftMaskParams p;
  TvnPDBaseObject* s = ASMask->LookUp("S");
  p.Alpha = s && s->IsName("Alpha");
  TvnPDBaseObject* bcObj = ASMask->LookUp("BC");
  // Without a BC array, the backdrop is the RGB of an all-zero colour in the group's CS. This
  // needs the group to have a CS with 1 to 32 components; otherwise the backdrop stays as
  // initialised.
  if (!p.Alpha && (!bcObj || !bcObj->IsArray())) {
    TvnPDDictionary* gd = AGroup->IsStream() ? static_cast<TvnPDStream*>(AGroup)->GetDict() : nullptr;
    TvnPDBaseObject* g = gd ? gd->LookUp("Group") : nullptr;
    TvnPDBaseObject* csObj = g && g->IsDict() ? static_cast<TvnPDDictionary*>(g)->LookUp("CS") : nullptr;
    std::unique_ptr<TvnPDColorSpace> cs = csObj ? TvnPDColorSpace::MakeColorSpace(csObj, "") : nullptr;
    if (cs && cs->GetNoOfComps() >= 1 && cs->GetNoOfComps() <= 32) {
      TvnColor c{};
      TvnRGB rgb;
      cs->GetRGB(c, rgb);
      // The RGB values are read as 16.16 fixed point, divided by 65536 and clamped to 0..1; for
      // example, R 65536 gives 1.0.
      p.Backdrop = {std::clamp(double(rgb.R) / 65536.0, 0.0, 1.0), std::clamp(double(rgb.G) / 65536.0, 0.0, 1.0),
                    std::clamp(double(rgb.B) / 65536.0, 0.0, 1.0)};
    }
  } else if (!p.Alpha) {
    // With a BC array, the group's own colour space is used only when its component count equals
    // the array length and that length is at most 32.
    auto* bc = static_cast<TvnPDArray*>(bcObj);
    const size_t n = bc->GetLength();
    TvnPDDictionary* gd = AGroup->IsStream() ? static_cast<TvnPDStream*>(AGroup)->GetDict() : nullptr;
    TvnPDBaseObject* g = gd ? gd->LookUp("Group") : nullptr;
    TvnPDBaseObject* csObj = g && g->IsDict() ? static_cast<TvnPDDictionary*>(g)->LookUp("CS") : nullptr;
    std::unique_ptr<TvnPDColorSpace> cs = csObj ? TvnPDColorSpace::MakeColorSpace(csObj, "") : nullptr;
    if (cs && size_t(cs->GetNoOfComps()) == n && n <= 32) {
      TvnColor c;
      // Each entry is clamped to 0..1 and scaled to 16.16 with lround, so 0.5 gives 32768.
      for (size_t i = 0; i < n; ++i) c.Comps[i] = int64_t(std::lround(Component(bc, i) * 65536.0));
      TvnRGB rgb;
      cs->GetRGB(c, rgb);
      p.Backdrop = {std::clamp(double(rgb.R) / 65536.0, 0.0, 1.0), std::clamp(double(rgb.G) / 65536.0, 0.0, 1.0),
                    std::clamp(double(rgb.B) / 65536.0, 0.0, 1.0)};
    } else if (n == 1) {
      const double v = Component(bc, 0);
      p.Backdrop = {v, v, v};
    } else if (n == 3) {
      p.Backdrop = {Component(bc, 0), Component(bc, 1), Component(bc, 2)};
    } else if (n == 4) {
      // Each channel is (1 - component) × (1 - K). For example, C 0.2 with K 0.5 gives R = 0.8 ×
      // 0.5 = 0.4.
      const double k = 1 - Component(bc, 3);
      p.Backdrop = {(1 - Component(bc, 0)) * k, (1 - Component(bc, 1)) * k, (1 - Component(bc, 2)) * k};
    }
  }
  // A transfer given as a name sets no table. Only a function with one input and at least one
  // output is sampled.
  TvnPDBaseObject* tr = ASMask->LookUp("TR");
  if (tr && !tr->IsName()) {
    std::unique_ptr<TvnPDFunction> fn = TvnPDFunction::MakeFunction(tr);
    if (fn && fn->GetInputSize() == 1 && fn->GetOutputSize() >= 1) {
      p.HasTransfer = true;
      // Input i/255 is mapped for each i from 0 to 255. The first output is clamped to 0..1, with
      // non-finite values giving 0, and stored as 0..255; an output of 0.5 stores lround(127.5) =
      // 128.
      for (int i = 0; i < 256; ++i) {
        TvnDoubleArray in{}, out{};
        in[0] = i / 255.0;
        fn->Transform(in, out);
        const double v = std::isfinite(out[0]) ? std::clamp(out[0], 0.0, 1.0) : 0.0;
        p.Transfer[size_t(i)] = uint8_t(std::lround(v * 255));
      }
    }
  }
  return p;
}

}  // namespace

void TvnPDContentStream::ApplySoftMask(TvnPDBaseObject* AGState, TvnPDBaseObject* ASMask) {
  // A device and a dictionary mask are both required.
  if (!FExportDev || !ASMask->IsDict()) return;
  // A soft mask whose group applies this same graphics state again would
  // never end: the state is in progress while its mask is drawn.
  vnContentRun::TRunScope scope(*FRun, AGState);
  if (!scope.Entered()) return;
  TvnPDBaseObject* group = static_cast<TvnPDDictionary*>(ASMask)->LookUp("G");
  // A mask without G draws nothing.
  if (!group) return;
  std::unique_ptr<TvnPDXObject> x = TvnPDXObject::MakeXObject(FParentDoc, FPageResource, group, "Tag");
  if (!x || !x->IsForm()) return;
  auto* form = static_cast<TvnPDForm*>(x.get());
  // A group form without its own resources uses the page's resources.
  if (!form->GetResources() && FPageResource) form->SetResources(FPageResource);
  const TvnSoftMaskParams params = SoftMaskParamsOf(static_cast<TvnPDDictionary*>(ASMask), group);
  // On a device that draws nested content, the interpreter runs the group itself through
  // PaintSoftMaskGroup. Other devices receive the params and draw the form themselves.
  if (FExportDev->UseNestedContent()) {
    PaintSoftMaskGroup(form, params);
    FExportDev->UpdateExGStateforGroup(FState);
    return;
  }
  // The params and the SMask flag are set before DrawFormXObject. The TClear destructor resets
  // both when the function leaves, by return or by exception, so later drawing is not taken as
  // mask drawing.
  FExportDev->SetSoftMaskParams(params);
  FExportDev->SetCurrentDrawingIsSMask(true);
  struct TClear {
    TvnPDExportDevice* D;
    ~TClear() {
      D->SetCurrentDrawingIsSMask(false);
      D->SetSoftMaskParams({});
    }
  } clear{FExportDev};
  FExportDev->DrawFormXObject(FState, form);
  FExportDev->UpdateExGStateforGroup(FState);
}

// m always starts a subpath, even without a current point. The path operators below do nothing
// until a current point exists.
void TvnPDContentStream::OpMoveTo(int) { FState->MoveTo(Num(0), Num(1)); }

void TvnPDContentStream::OpLineTo(int) {
  if (FState->IsCurrentPoint()) FState->LineTo(Num(0), Num(1));
}

void TvnPDContentStream::OpCurveTo(int) {
  if (FState->IsCurrentPoint()) FState->CurveTo(Num(0), Num(1), Num(2), Num(3), Num(4), Num(5));
}

// v uses the current point (PathX, PathY) as the first control point; the operands give the second
// control point and the end point.
void TvnPDContentStream::OpCurveToV(int) {
  if (FState->IsCurrentPoint())
    FState->CurveTo(FState->PathX(), FState->PathY(), Num(0), Num(1), Num(2), Num(3));
}

// y makes the second control point equal to the end point, so operands 2 and 3 are passed twice.
void TvnPDContentStream::OpCurveToY(int) {
  if (FState->IsCurrentPoint()) FState->CurveTo(Num(0), Num(1), Num(2), Num(3), Num(2), Num(3));
}

void TvnPDContentStream::OpClosePath(int) {
  if (FState->IsCurrentPoint()) FState->ClosePath();
}

// A width or height in [0,1) is raised to 1, so w 0.2 and w 0 both become 1. Negative values are
// kept, so w -0.2 stays and the rectangle extends the other way.
void TvnPDContentStream::OpRectangle(int) {
  const double x = Num(0);
  const double y = Num(1);
  double w = Num(2);
  double h = Num(3);
  if (w >= 0 && w < 1) w = 1;
  if (h >= 0 && h < 1) h = 1;
  FState->MoveTo(x, y);
  FState->LineTo(x + w, y);
  FState->LineTo(x + w, y + h);
  FState->LineTo(x, y + h);
  FState->ClosePath();
}

// A pending W or W* is applied to the path now being ended, then reset, so a clip operator affects
// only the next painting or n operator. Without a current point, the mode is dropped and no clip
// is made.
void TvnPDContentStream::ClipAndClearPath() {
  if (FExportDev && FState->IsCurrentPoint()) {
    if (FClip == clipNormal)
      FExportDev->Clip(FState);
    else if (FClip == clipEO)
      FExportDev->EvenOddClip(FState);
  }
  FClip = clipNone;
  FState->ClearPath();
}

// AFill is 0 for no fill, 1 for nonzero and 2 for even-odd. Without a current point this returns
// at once, leaving both FClip and the path as they are. Paint is prepared before drawing, and fill
// is drawn before stroke.
void TvnPDContentStream::Paint(bool AClose, int AFill, bool AStroke) {
  if (!FState->IsCurrentPoint()) return;
  // A current point with no path segments (a lone m) paints nothing but still clips and clears.
  if (FState->IsCurrentPath()) {
    if (AClose) FState->ClosePath();
    if (FExportDev) {
      if (AFill != 0) PrepareFillPaint(true, AFill == 2);
      if (AStroke) PrepareStrokePaint();
      if (AFill == 1) FExportDev->Fill(FState);
      if (AFill == 2) FExportDev->EvenOddFill(FState);
      if (AStroke) FExportDev->Stroke(FState);
    }
  }
  ClipAndClearPath();
}

void TvnPDContentStream::OpStroke(int) { Paint(false, 0, true); }
void TvnPDContentStream::OpCloseStroke(int) { Paint(true, 0, true); }
void TvnPDContentStream::OpFill(int) { Paint(false, 1, false); }
void TvnPDContentStream::OpEOFill(int) { Paint(false, 2, false); }
void TvnPDContentStream::OpFillStroke(int) { Paint(false, 1, true); }
void TvnPDContentStream::OpEOFillStroke(int) { Paint(false, 2, true); }
void TvnPDContentStream::OpCloseFillStroke(int) { Paint(true, 1, true); }
void TvnPDContentStream::OpCloseEOFillStroke(int) { Paint(true, 2, true); }
void TvnPDContentStream::OpEndPath(int) { ClipAndClearPath(); }
// W and W* only record the mode; the clip itself is made by ClipAndClearPath at the next painting
// or n operator.
void TvnPDContentStream::OpClip(int) { FClip = clipNormal; }
void TvnPDContentStream::OpEOClip(int) { FClip = clipEO; }

// AComps of 1 selects gray, 3 selects RGB, and any other value selects CMYK. The space is set and
// reported before the colour, so the device has the new space when the colour arrives.
void TvnPDContentStream::SetDeviceColor(bool AFill, int AComps) {
  TvnColor c{};
  std::unique_ptr<TvnPDColorSpace> space;
  if (AComps == 1)
    space = std::make_unique<TvnPDDeviceGrayColorSpace>();
  else if (AComps == 3)
    space = std::make_unique<TvnPDDeviceRGBColorSpace>();
  else
    space = std::make_unique<TvnPDDeviceCMYKColorSpace>();
  ColorFromOperands(AComps, c);
  if (AFill) {
    FState->SetFillPattern(nullptr);
    FState->SetFillColorSpace(std::move(space));
    if (FExportDev) FExportDev->UpdateFillColorSpace(FState);
    FState->SetFillColor(c);
    if (FExportDev) FExportDev->UpdateFillColor(FState);
  } else {
    FState->SetStrokeColorSpace(std::move(space));
    if (FExportDev) FExportDev->UpdateStrokeColorSpace(FState);
    FState->SetStrokeColor(c);
    if (FExportDev) FExportDev->UpdateStrokeColor(FState);
  }
}

void TvnPDContentStream::OpFillGray(int) { SetDeviceColor(true, 1); }
void TvnPDContentStream::OpStrokeGray(int) { SetDeviceColor(false, 1); }
void TvnPDContentStream::OpFillRGB(int) { SetDeviceColor(true, 3); }
void TvnPDContentStream::OpStrokeRGB(int) { SetDeviceColor(false, 3); }
void TvnPDContentStream::OpFillCMYK(int) { SetDeviceColor(true, 4); }
void TvnPDContentStream::OpStrokeCMYK(int) { SetDeviceColor(false, 4); }

// A name found in the page resources is lent and stays owned by the resource. Otherwise only the
// three device names and Pattern create an owned space, and any other name changes nothing. The
// space's default colour becomes the current colour.
void TvnPDContentStream::SetColorSpace(bool AFill) {
  const std::string& name = FArgs[0].Text;
  TvnColor c{};
  TvnPDColorSpace* lent = FPageResource ? FPageResource->LookUpColorSpace(name) : nullptr;
  std::unique_ptr<TvnPDColorSpace> owned;
  if (!lent) {
    if (name == "DeviceRGB")
      owned = std::make_unique<TvnPDDeviceRGBColorSpace>();
    else if (name == "DeviceGray")
      owned = std::make_unique<TvnPDDeviceGrayColorSpace>();
    else if (name == "DeviceCMYK")
      owned = std::make_unique<TvnPDDeviceCMYKColorSpace>();
    else if (name == "Pattern")
      owned = std::make_unique<TvnPDPatternColorSpace>(nullptr);
    else
      return;
  }
  TvnPDColorSpace* space = lent ? lent : owned.get();
  space->GetDefaultColor(c);
  // For a fill Pattern space the fill colour is left as it was; the stroke side sets the default
  // colour in every case.
  const bool pattern = space->GetMode() == csPattern;
  if (AFill) {
    if (lent)
      FState->SetFillColorSpace(lent);
    else
      FState->SetFillColorSpace(std::move(owned));
    if (FExportDev) FExportDev->UpdateFillColorSpace(FState);
    if (!pattern) {
      FState->SetFillColor(c);
      if (FExportDev) FExportDev->UpdateFillColor(FState);
    }
  } else {
    if (lent)
      FState->SetStrokeColorSpace(lent);
    else
      FState->SetStrokeColorSpace(std::move(owned));
    if (FExportDev) FExportDev->UpdateStrokeColorSpace(FState);
    FState->SetStrokeColor(c);
    if (FExportDev) FExportDev->UpdateStrokeColor(FState);
  }
}

void TvnPDContentStream::OpFillColorSpace(int) { SetColorSpace(true); }
void TvnPDContentStream::OpStrokeColorSpace(int) { SetColorSpace(false); }

// Clears any fill pattern and takes up to 32 operands as components of the current fill space.
void TvnPDContentStream::OpFillColor(int ANumArgs) {
  TvnColor c{};
  FState->SetFillPattern(nullptr);
  ColorFromOperands(ANumArgs, c);
  FState->SetFillColor(c);
  if (FExportDev) FExportDev->UpdateFillColor(FState);
}

void TvnPDContentStream::OpStrokeColor(int ANumArgs) {
  TvnColor c{};
  TvnPDColorSpace* space = FState->StrokeColorSpace();
  // A count that differs from the stroke space's component count ignores the whole operator. With
  // no stroke space, any count is taken.
  if (space && space->GetNoOfComps() != ANumArgs) return;
  FState->SetStrokePattern(nullptr);
  ColorFromOperands(ANumArgs, c);
  FState->SetStrokeColor(c);
  if (FExportDev) FExportDev->UpdateStrokeColor(FState);
}

void TvnPDContentStream::OpFillColorN(int ANumArgs) {
  TvnColor c{};
  TvnPDColorSpace* space = FState->FillColorSpace();
  if (space && space->GetMode() == csPattern) {
    if (!FPageResource || ANumArgs < 1) return;
    const TvnContentToken& last = FArgs[ANumArgs - 1];
    if (last.Kind != TvnContentToken::tkName) return;
    TvnPDPattern* pattern = FPageResource->LookUpPattern(last.Text);
    if (!pattern) return;
    if (ANumArgs > 1) {
      ColorFromOperands(ANumArgs - 1, c);
      pattern->SetFillColor(c);
    }
    // The pattern records whether the stream setting it is itself a pattern's content.
    pattern->SetIsInnerPattern(FIsPatternStream);
    FState->SetFillPattern(pattern);
    return;
  }
  // Outside a Pattern space the fill pattern is cleared even when the count check then rejects the
  // operands.
  FState->SetFillPattern(nullptr);
  if (space && space->GetNoOfComps() != ANumArgs) return;
  ColorFromOperands(ANumArgs, c);
  FState->SetFillColor(c);
  if (FExportDev) FExportDev->UpdateFillColor(FState);
}

void TvnPDContentStream::OpStrokeColorN(int ANumArgs) {
  TvnColor c{};
  TvnPDColorSpace* space = FState->StrokeColorSpace();
  // Colour operands are taken only when the Pattern space has an underlying space and the count is
  // that space's count plus one; otherwise nothing changes, including the pattern. The colour is
  // stored as the stroke colour in FState.
  if (space && space->GetMode() == csPattern) {
    if (ANumArgs > 1) {
      auto* ps = dynamic_cast<TvnPDPatternColorSpace*>(space);
      TvnPDColorSpace* under = ps ? ps->GetUnder() : nullptr;
      if (!under || ANumArgs != under->GetNoOfComps() + 1) return;
      ColorFromOperands(ANumArgs - 1, c);
      FState->SetStrokeColor(c);
      if (FExportDev) FExportDev->UpdateStrokeColor(FState);
    }
    // The stroke pattern is set only when the last operand names a known pattern; an unknown name
    // keeps the previous one.
    if (ANumArgs >= 1 && FArgs[ANumArgs - 1].Kind == TvnContentToken::tkName && FPageResource) {
      if (TvnPDPattern* pattern = FPageResource->LookUpPattern(FArgs[ANumArgs - 1].Text))
        FState->SetStrokePattern(pattern);
    }
    return;
  }
  if (space && space->GetNoOfComps() != ANumArgs) return;
  FState->SetStrokePattern(nullptr);
  ColorFromOperands(ANumArgs, c);
  FState->SetStrokeColor(c);
  if (FExportDev) FExportDev->UpdateStrokeColor(FState);
}
