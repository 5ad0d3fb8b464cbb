/*
 * Holds the graphics state of a content run: the page box, resolution and rotation fixed at
 * construction, the CTM derived from them, the path and text positions, dash, colours, colour
 * spaces and patterns. The constructor builds an initial CTM from page units to device pixels, and
 * ConcatCTM composes each cm operator in front of it. Save returns a copy that links back through
 * FSaved. Restore on that copy hands the path and current points to the saved state and returns
 * the saved state. Each colour space is either owned or lent, tracked by a unique pointer beside
 * the raw one.
 */
#include "pdf/content/vn_pd_state.h"

#include <algorithm>
#include <cmath>

#include "pdf/content/limits.h"
#include "pdf/content/vn_pd_pattern.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_rect.h"

namespace {

// NaN becomes 0 and magnitudes are capped at kMaxCTMValue, so repeated cm operators cannot drive
// the matrix to infinity.
double ClampCTM(double AValue) {
  if (std::isnan(AValue)) return 0;
  return std::clamp(AValue, -kMaxCTMValue, kMaxCTMValue);
}

}  // namespace

TvnPDState::TvnPDState(double AhDPI, double AvDPI, int ARotate, const TvnPDRect* APageBox)
    : FvDPI(AvDPI), FhDPI(AhDPI), FRotate(ARotate) {
  if (APageBox) {
    FX1 = APageBox->Left();
    FY1 = APageBox->Top();
    FX2 = APageBox->Right();
    FY2 = APageBox->Bottom();
    // Normalized so that FX1 <= FX2 and FY1 <= FY2 whatever the corner order; the rotation
    // formulas below rely on this.
    if (FX1 > FX2) std::swap(FX1, FX2);
    if (FY1 > FY2) std::swap(FY1, FY2);
  } else {
    FX1 = 0;
    FY1 = 0;
    FX2 = 850;
    FY2 = 1191;
  }
  const double sx = AhDPI / 72;
  const double sy = AvDPI / 72;
  switch (ARotate) {
    case 90:
      // A point (x, y) maps to (sx*(y - FY1), sy*(FX2 - x)), so the width comes from the y extent.
      // With a 0 0 612 792 box at 72 DPI, (0, 0) goes to (0, 612) and (612, 792) goes to (792, 0).
      FCTM = std::make_unique<TvnPDMatrix>(0, -sy, sx, 0, -sx * FY1, sy * FX2);
      FPageWidth = sx * (FY2 - FY1);
      FPageHeight = sy * (FX2 - FX1);
      break;
    case 180:
      FCTM = std::make_unique<TvnPDMatrix>(-sx, 0, 0, -sy, sx * FX2, sy * FY2);
      FPageWidth = sx * (FX2 - FX1);
      FPageHeight = sy * (FY2 - FY1);
      break;
    case 270:
      FCTM = std::make_unique<TvnPDMatrix>(0, sy, -sx, 0, sx * FY2, -sy * FX1);
      FPageWidth = sx * (FY2 - FY1);
      FPageHeight = sy * (FX2 - FX1);
      break;
    default:
      // A point (x, y) maps to (sx*(x - FX1), sy*(y - FY1)), where sx = DPI/72. A 0 0 612 792 box
      // at 144 DPI gives a 1224 x 1584 page.
      FCTM = std::make_unique<TvnPDMatrix>(sx, 0, 0, sy, -sx * FX1, -sy * FY1);
      FPageWidth = sx * (FX2 - FX1);
      FPageHeight = sy * (FY2 - FY1);
      break;
  }
  // Pattern space takes a value copy of the initial CTM, so later ConcatCTM calls leave it
  // unchanged.
  FPatternSpace = *FCTM;
  SetFillColorSpace(std::make_unique<TvnPDDeviceGrayColorSpace>());
  SetStrokeColorSpace(std::make_unique<TvnPDDeviceGrayColorSpace>());
  FTextMatrix = std::make_unique<TvnPDMatrix>();
  FPath = std::make_unique<TvnPDPath>();
}

TvnPDState::~TvnPDState() = default;

std::unique_ptr<TvnPDState> TvnPDState::Copy() const {
  std::unique_ptr<TvnPDState> s(new TvnPDState());
  s->FX1 = FX1;
  s->FY1 = FY1;
  s->FX2 = FX2;
  s->FY2 = FY2;
  s->FhDPI = FhDPI;
  s->FvDPI = FvDPI;
  s->FPageWidth = FPageWidth;
  s->FPageHeight = FPageHeight;
  s->FRotate = FRotate;
  s->FLineJoin = FLineJoin;
  // The dash array is copied only when it has entries; otherwise the copy keeps its own default.
  if (FLineLength > 0) s->FLineDash = FLineDash;
  s->FLineLength = FLineLength;
  s->FLineStart = FLineStart;
  s->FLineWidth = FLineWidth;
  s->FLineCap = FLineCap;
  s->FMiterLimit = FMiterLimit;
  s->FStrokeAdjust = FStrokeAdjust;
  s->FLineX = FLineX;
  s->FLineY = FLineY;
  s->FCurX = FCurX;
  s->FCurY = FCurY;
  s->FPathX = FPathX;
  s->FPathY = FPathY;
  s->FHorizScaling = FHorizScaling;
  s->FFillOverprint = FFillOverprint;
  s->FStrokeOverPrint = FStrokeOverPrint;
  s->FWordSpace = FWordSpace;
  s->FCharSpace = FCharSpace;
  s->FFontSize = FFontSize;
  s->FFlatness = FFlatness;
  s->FRender = FRender;
  s->FLeading = FLeading;
  s->FFillOpacity = FFillOpacity;
  s->FStrokeOpacity = FStrokeOpacity;
  s->FBlendMode = FBlendMode;
  s->FRise = FRise;
  s->FPageNumber = FPageNumber;
  s->FFillColor = FFillColor;
  s->FStrokeColor = FStrokeColor;
  s->FPath = FPath->Copy();
  s->FCTM = FCTM->Copy();
  s->FTextMatrix = FTextMatrix->Copy();
  s->FPatternSpace = FPatternSpace;
  s->FFont = FFont;
  s->FRunContext = FRunContext;
  // Only the raw colour-space pointers are copied. The copy borrows the spaces, and ownership
  // stays with this state.
  s->FFillColorSpace = FFillColorSpace;
  s->FStrokeColorSpace = FStrokeColorSpace;
  s->FFillPattern = FFillPattern;
  s->FStrokePattern = FStrokePattern;
  s->FPatternParentTransform = FPatternParentTransform;
  s->FSMaskState = FSMaskState;
  return s;
}

std::unique_ptr<TvnPDState> TvnPDState::Save() {
  std::unique_ptr<TvnPDState> s = Copy();
  // Copy leaves FSaved null; this link is what Restore follows.
  s->FSaved = this;
  return s;
}

TvnPDState* TvnPDState::Restore() {
  // A state with no saved parent (an unbalanced restore) stays the current one.
  if (!FSaved) return this;
  TvnPDState* s = FSaved;
  // The path under construction and the text and path points carry over to the restored state;
  // this state is left with an empty path.
  s->FPath = std::move(FPath);
  FPath = std::make_unique<TvnPDPath>();
  s->FCurX = FCurX;
  s->FCurY = FCurY;
  s->FPathX = FPathX;
  s->FPathY = FPathY;
  s->FLineX = FLineX;
  s->FLineY = FLineY;
  FSaved = nullptr;
  return s;
}

void TvnPDState::ConcatCTM(const TvnPDMatrix& m) {
  const TvnPDMatrix o = *FCTM;
  // Computes m x CTM with row vectors. For example, CTM (2,0,0,2,0,0) and m a translation by (10,
  // 5) give Dx = 20 and Dy = 10.
  FCTM->SetValues(ClampCTM(m.M11() * o.M11() + m.M12() * o.M21()), ClampCTM(m.M11() * o.M12() + m.M12() * o.M22()),
                  ClampCTM(m.M21() * o.M11() + m.M22() * o.M21()), ClampCTM(m.M21() * o.M12() + m.M22() * o.M22()),
                  ClampCTM(m.Dx() * o.M11() + m.Dy() * o.M21() + o.Dx()),
                  ClampCTM(m.Dx() * o.M12() + m.Dy() * o.M22() + o.Dy()));
}

void TvnPDState::MoveTo(double AX, double AY) {
  FPath->MoveTo(AX, AY);
  FPathX = AX;
  FPathY = AY;
}

void TvnPDState::LineTo(double AX, double AY) {
  FPath->LineTo(AX, AY);
  FPathX = AX;
  FPathY = AY;
}

void TvnPDState::CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3) {
  FPath->CurveTo(AX1, AY1, AX2, AY2, AX3, AY3);
  FPathX = AX3;
  FPathY = AY3;
}

void TvnPDState::ClosePath() {
  FPath->Close();
  // Close may add a line back to the start point, so the current point is read back from the path.
  FPathX = FPath->LastX();
  FPathY = FPath->LastY();
}

void TvnPDState::ClearPath() { FPath = std::make_unique<TvnPDPath>(); }

void TvnPDState::TextMoveTo(double ATx, double ATy) {
  FLineX = ATx;
  FLineY = ATy;
  FCurX = ATx;
  FCurY = ATy;
}

void TvnPDState::Transform(double AX1, double AY1, double& AX2, double& AY2) const {
  // Row-vector convention: x' = a*x + c*y + e and y' = b*x + d*y + f.
  AX2 = FCTM->M11() * AX1 + FCTM->M21() * AY1 + FCTM->Dx();
  AY2 = FCTM->M12() * AX1 + FCTM->M22() * AY1 + FCTM->Dy();
}

void TvnPDState::TransformDelta(double AX1, double AY1, double& AX2, double& AY2) const {
  AX2 = FCTM->M11() * AX1 + FCTM->M21() * AY1;
  AY2 = FCTM->M12() * AX1 + FCTM->M22() * AY1;
}

void TvnPDState::TextTransformDelta(double AX1, double AY1, double& AX2, double& AY2) const {
  AX2 = FTextMatrix->M11() * AX1 + FTextMatrix->M21() * AY1;
  AY2 = FTextMatrix->M12() * AX1 + FTextMatrix->M22() * AY1;
}

std::unique_ptr<TvnPDMatrix> TvnPDState::GetFontTransMatrix() const {
  const TvnPDMatrix& t = *FTextMatrix;
  const TvnPDMatrix& c = *FCTM;
  const double f = FFontSize;
  // The linear part of Tm x CTM is scaled by the font size, and the translation is dropped. With
  // Tm the identity, CTM (2,0,0,2,0,0) and size 12, the result is (24,0,0,24,0,0).
  return std::make_unique<TvnPDMatrix>((t.M11() * c.M11() + t.M12() * c.M21()) * f,
                                       (t.M11() * c.M12() + t.M12() * c.M22()) * f,
                                       (t.M21() * c.M11() + t.M22() * c.M21()) * f,
                                       (t.M21() * c.M12() + t.M22() * c.M22()) * f, 0, 0);
}

double TvnPDState::GetTransformedFontSize() const {
  // The length of (0, size) mapped through Tm and then the CTM. With size 12, Tm the identity and
  // CTM (2,0,0,3,0,0), the vector is (0, 36), so the result is 36.
  const double a = FTextMatrix->M21() * FFontSize;
  const double b = FTextMatrix->M22() * FFontSize;
  const double x = FCTM->M11() * a + FCTM->M21() * b;
  const double y = FCTM->M12() * a + FCTM->M22() * b;
  return std::sqrt(x * x + y * y);
}

void TvnPDState::GetLineDash(TvnDashArray& ADash, int& ALength, double& AStart) const {
  ADash = FLineDash;
  ALength = FLineLength;
  AStart = FLineStart;
}

void TvnPDState::SetLineDash(const TvnDashArray& ADash, int ALength, double AStart) {
  // A negative length counts as 0, and the length is capped at the array size, so length 5 with
  // two entries stores 2.
  if (ALength < 0) ALength = 0;
  ALength = static_cast<int>(std::min<size_t>(static_cast<size_t>(ALength), ADash.size()));
  FLineDash.assign(ADash.begin(), ADash.begin() + ALength);
  FLineLength = ALength;
  FLineStart = AStart;
}

void TvnPDState::GetFillGray(int64_t& AGray) const {
  AGray = 0;
  if (FFillColorSpace) FFillColorSpace->GetGray(FFillColor, AGray);
}

void TvnPDState::GetFillRGB(TvnRGB& ARGB) const {
  // In pattern mode, or without a colour space, the first three components are returned
  // unconverted.
  if (!FFillColorSpace || FFillColorSpace->GetMode() == csPattern) {
    ARGB.R = FFillColor.Comps[0];
    ARGB.G = FFillColor.Comps[1];
    ARGB.B = FFillColor.Comps[2];
  } else {
    FFillColorSpace->GetRGB(FFillColor, ARGB);
  }
}

void TvnPDState::GetFillCMYK(TvnCMYK& ACMYK) const {
  ACMYK = TvnCMYK();
  if (FFillColorSpace) FFillColorSpace->GetCMYK(FFillColor, ACMYK);
}

void TvnPDState::GetStrokeGray(int64_t& AGray) const {
  AGray = 0;
  if (FStrokeColorSpace) FStrokeColorSpace->GetGray(FStrokeColor, AGray);
}

void TvnPDState::GetStrokeRGB(TvnRGB& ARGB) const {
  // Unlike the fill side, a missing stroke colour space gives a default TvnRGB.
  if (!FStrokeColorSpace) {
    ARGB = TvnRGB();
  } else if (FStrokeColorSpace->GetMode() == csPattern) {
    ARGB.R = FStrokeColor.Comps[0];
    ARGB.G = FStrokeColor.Comps[1];
    ARGB.B = FStrokeColor.Comps[2];
  } else {
    FStrokeColorSpace->GetRGB(FStrokeColor, ARGB);
  }
}

void TvnPDState::GetStrokeCMYK(TvnCMYK& ACMYK) const {
  ACMYK = TvnCMYK();
  if (FStrokeColorSpace) FStrokeColorSpace->GetCMYK(FStrokeColor, ACMYK);
}

void TvnPDState::SetFillColorSpace(TvnPDColorSpace* AValue) {
  // Passing the currently owned space again does nothing, because resetting first would free the
  // object about to be stored. Any other pointer is lent, and the previously owned space is freed.
  if (FFillCSOwned.get() == AValue) return;
  FFillCSOwned.reset();
  FFillColorSpace = AValue;
}

void TvnPDState::SetFillColorSpace(std::unique_ptr<TvnPDColorSpace> AValue) {
  FFillCSOwned = std::move(AValue);
  FFillColorSpace = FFillCSOwned.get();
}

void TvnPDState::SetStrokeColorSpace(TvnPDColorSpace* AValue) {
  if (FStrokeCSOwned.get() == AValue) return;
  FStrokeCSOwned.reset();
  FStrokeColorSpace = AValue;
}

void TvnPDState::SetStrokeColorSpace(std::unique_ptr<TvnPDColorSpace> AValue) {
  FStrokeCSOwned = std::move(AValue);
  FStrokeColorSpace = FStrokeCSOwned.get();
}

bool TvnPDState::FillIsTiling() const {
  // A tiling fill also needs the fill colour space in pattern mode, whereas FillIsShading checks
  // only the pattern.
  return FFillPattern && FFillPattern->GetPatternType() == ptTiling && FillColorSpace() &&
         FillColorSpace()->GetMode() == csPattern;
}

bool TvnPDState::FillIsShading() const { return FFillPattern && FFillPattern->GetPatternType() == ptShading; }

bool TvnPDState::StrokeIsShading() const {
  return FStrokePattern && FStrokePattern->GetPatternType() == ptShading && StrokeColorSpace() &&
         StrokeColorSpace()->GetMode() == csPattern;
}
