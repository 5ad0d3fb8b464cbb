#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/content/vn_pd_path.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_matrix.h"

class TvnPDColorSpace;
class TvnPDFont;
class TvnPDPattern;
class TvnPDRect;

using TvnDashArray = std::vector<float>;

// The graphics and text state of the content interpreter, passed first to
// every device operation: the geometry of the run (resolutions, page box,
// rotation, device page size), the CTM, the current path, line attributes,
// colours and colour spaces, patterns, opacities, the text matrix and text
// parameters, and a link to the saved state below it.
//
// Ownership: the state owns its path, CTM, text matrix and dash array, and
// the colour spaces handed to it as unique_ptr (FillCSOwned/StrokeCSOwned
// tell which). The font, the patterns, the pattern transform and the
// soft-mask record are lent. The saved link is only a link: the
// interpreter owns the states it pushes (q) and frees the top after
// Restore. Copy gives a state with no saved link, so a nested run (form,
// pattern cell, Type 3 glyph) cannot reach its caller's saved states.
//
// The CTM maps user space to device space without flipping y: device y
// grows with PDF y; a device whose y axis grows downwards turns the page
// itself.
namespace vnContentRun {
struct TRunContext;
}

class TvnPDState : public TvnObject {
 public:
  // APageBox may be null: then 0 0 850 1191. ARotate 90, 180 or 270 turns
  // the page; any other value is upright. The starting CTM maps the box,
  // turned, onto the device page (0 .. PageWidth, 0 .. PageHeight) from
  // its own corners, whatever their signs: a box below or left of the
  // origin shows its own area.
  TvnPDState(double AhDPI, double AvDPI, int ARotate, const TvnPDRect* APageBox);
  ~TvnPDState() override;
  TvnPDState(const TvnPDState&) = delete;
  TvnPDState& operator=(const TvnPDState&) = delete;

  // A new state with this state's values, its own path, CTM and text
  // matrix, the same (lent) font, colour spaces and patterns, no saved
  // link, CurCharW 0.
  std::unique_ptr<TvnPDState> Copy() const;
  // Copy with the saved link set to this state: the new current state.
  // The caller keeps this state alive below it.
  std::unique_ptr<TvnPDState> Save();
  // The saved state with this state's path, current point and text line
  // start handed down (Q restores everything else); this state without a
  // saved state. The caller frees this state afterwards when the answer
  // differs from it.
  TvnPDState* Restore();
  bool HasSaves() const { return FSaved != nullptr; }
  TvnPDState* Saved() const { return FSaved; }

  // CTM := AMatrix x CTM, each entry clamped to +-1e10.
  void ConcatCTM(const TvnPDMatrix& AMatrix);
  // The path operators take points in user space as given: the starting
  // CTM alone places the page box, wherever it lies (see the constructor).
  void MoveTo(double AX, double AY);
  void LineTo(double AX, double AY);
  void CurveTo(double AX1, double AY1, double AX2, double AY2, double AX3, double AY3);
  void ClosePath();
  void ClearPath();
  void TextMoveTo(double ATx, double ATy);
  void TextSetPos(double ATx, double ATy) {
    FLineX = ATx;
    FLineY = ATy;
  }
  void TextShift(double ATx, double ATy) {
    FCurX += ATx;
    FCurY += ATy;
  }
  void Shift(double ADx, double ADy) { TextShift(ADx, ADy); }

  // Through the CTM; the Delta forms without translation.
  void Transform(double AX1, double AY1, double& AX2, double& AY2) const;
  void TransformDelta(double AX1, double AY1, double& AX2, double& AY2) const;
  // Through the text matrix, without translation.
  void TextTransformDelta(double AX1, double AY1, double& AX2, double& AY2) const;
  // TextMatrix x CTM scaled by the font size, without translation.
  std::unique_ptr<TvnPDMatrix> GetFontTransMatrix() const;
  // The device length of one unit of text-space height at the font size.
  double GetTransformedFontSize() const;

  void GetLineDash(TvnDashArray& ADash, int& ALength, double& AStart) const;
  void SetLineDash(const TvnDashArray& ADash, int ALength, double AStart);

  void GetFillColor(TvnColor& AColor) const { AColor = FFillColor; }
  void SetFillColor(const TvnColor& AValue) { FFillColor = AValue; }
  void GetStrokeColor(TvnColor& AColor) const { AColor = FStrokeColor; }
  void SetStrokeColor(const TvnColor& AValue) { FStrokeColor = AValue; }
  const TvnColor& FillColor() const { return FFillColor; }
  const TvnColor& StrokeColor() const { return FStrokeColor; }
  TvnColor& MutableFillColor() { return FFillColor; }
  TvnColor& MutableStrokeColor() { return FStrokeColor; }
  void GetFillGray(int64_t& AGray) const;
  void GetFillRGB(TvnRGB& ARGB) const;
  void GetFillCMYK(TvnCMYK& ACMYK) const;
  void GetStrokeGray(int64_t& AGray) const;
  void GetStrokeRGB(TvnRGB& ARGB) const;
  void GetStrokeCMYK(TvnCMYK& ACMYK) const;

  // Colour spaces: a lent space (the resources own it) or one the state
  // owns from now on. Either frees the space the state owned before.
  TvnPDColorSpace* FillColorSpace() const { return FFillColorSpace; }
  TvnPDColorSpace* StrokeColorSpace() const { return FStrokeColorSpace; }
  void SetFillColorSpace(TvnPDColorSpace* AValue);
  void SetFillColorSpace(std::unique_ptr<TvnPDColorSpace> AValue);
  void SetStrokeColorSpace(TvnPDColorSpace* AValue);
  void SetStrokeColorSpace(std::unique_ptr<TvnPDColorSpace> AValue);
  bool FillCSOwned() const { return FFillCSOwned != nullptr; }
  bool StrokeCSOwned() const { return FStrokeCSOwned != nullptr; }

  // Geometry of the run.
  double hDPI() const { return FhDPI; }
  double vDPI() const { return FvDPI; }
  double X1() const { return FX1; }
  double Y1() const { return FY1; }
  double X2() const { return FX2; }
  double Y2() const { return FY2; }
  double PageWidth() const { return FPageWidth; }
  double PageHeight() const { return FPageHeight; }
  int Rotate() const { return FRotate; }
  void SetRotate(int AValue) { FRotate = AValue; }
  int PageNumber() const { return FPageNumber; }
  // The run context of the page run this state belongs to (not owned), or
  // none; copies share it.
  vnContentRun::TRunContext* RunContext() const { return FRunContext; }
  void SetRunContext(vnContentRun::TRunContext* AContext) { FRunContext = AContext; }
  void SetPageNumber(int AValue) { FPageNumber = AValue; }

  TvnPDMatrix& CTM() { return *FCTM; }
  const TvnPDMatrix& CTM() const { return *FCTM; }
  void SetCTM(const TvnPDMatrix& AValue) { *FCTM = AValue; }
  // Pattern space: the default space of the content being run (the page's
  // CTM at the start of the page, a form's or appearance's CTM with its
  // matrix, a tiling cell's space); patterns used in that content are
  // placed on it.
  const TvnPDMatrix& PatternSpace() const { return FPatternSpace; }
  void SetPatternSpace(const TvnPDMatrix& AValue) { FPatternSpace = AValue; }
  TvnPDMatrix& TextMatrix() { return *FTextMatrix; }
  const TvnPDMatrix& TextMatrix() const { return *FTextMatrix; }
  void SetTextMatrix(const TvnPDMatrix& AValue) { *FTextMatrix = AValue; }
  TvnPDPath& Path() { return *FPath; }
  const TvnPDPath& Path() const { return *FPath; }
  void SetPath(std::unique_ptr<TvnPDPath> AValue) { FPath = std::move(AValue); }
  bool IsCurrentPoint() const { return FPath->IsCurrentPoint(); }
  bool IsCurrentPath() const { return FPath->IsPath(); }

  double LineWidth() const { return FLineWidth; }
  void SetLineWidth(double AValue) { FLineWidth = AValue; }
  double Flatness() const { return FFlatness; }
  void SetFlatness(double AValue) { FFlatness = AValue; }
  int LineJoin() const { return FLineJoin; }
  void SetLineJoin(int AValue) { FLineJoin = AValue; }
  int LineCap() const { return FLineCap; }
  void SetLineCap(int AValue) { FLineCap = AValue; }
  double MiterLimit() const { return FMiterLimit; }
  void SetMiterLimit(double AValue) { FMiterLimit = AValue; }
  bool StrokeAdjust() const { return FStrokeAdjust; }
  void SetStrokeAdjust(bool AValue) { FStrokeAdjust = AValue; }
  double FillOpacity() const { return FFillOpacity; }
  void SetFillOpacity(double AValue) { FFillOpacity = AValue; }
  double StrokeOpacity() const { return FStrokeOpacity; }
  void SetStrokeOpacity(double AValue) { FStrokeOpacity = AValue; }
  TvnBlendMode BlendMode() const { return FBlendMode; }
  void SetBlendMode(TvnBlendMode AValue) { FBlendMode = AValue; }
  bool FillOverprint() const { return FFillOverprint; }
  void SetFillOverprint(bool AValue) { FFillOverprint = AValue; }
  bool StrokeOverPrint() const { return FStrokeOverPrint; }
  void SetStrokeOverPrint(bool AValue) { FStrokeOverPrint = AValue; }
  TvnPDPattern* FillPattern() const { return FFillPattern; }
  // True when fills paint a tiling pattern: the fill colour space is a
  // pattern space and the fill pattern a tiling one.
  bool FillIsTiling() const;
  // True when fills paint the shading of the fill pattern (also the one sh
  // leaves as the fill pattern, whatever the colour space).
  bool FillIsShading() const;
  // True when strokes paint a shading: a pattern stroke colour space and a
  // shading stroke pattern.
  bool StrokeIsShading() const;
  void SetFillPattern(TvnPDPattern* AValue) { FFillPattern = AValue; }
  TvnPDPattern* StrokePattern() const { return FStrokePattern; }
  void SetStrokePattern(TvnPDPattern* AValue) { FStrokePattern = AValue; }

  TvnPDFont* Font() const { return FFont; }
  void SetFont(TvnPDFont* AValue) { FFont = AValue; }
  double FontSize() const { return FFontSize; }
  void SetFontSize(double AValue) { FFontSize = AValue; }
  double CharSpace() const { return FCharSpace; }
  void SetCharSpace(double AValue) { FCharSpace = AValue; }
  double WordSpace() const { return FWordSpace; }
  void SetWordSpace(double AValue) { FWordSpace = AValue; }
  double CurCharW() const { return FCurCharW; }
  void SetCurCharW(double AValue) { FCurCharW = AValue; }
  // A factor: Tz 50 gives 0.5.
  double HorizScaling() const { return FHorizScaling; }
  void SetHorizScaling(double AValue) { FHorizScaling = AValue; }
  double Leading() const { return FLeading; }
  void SetLeading(double AValue) { FLeading = AValue; }
  double Rise() const { return FRise; }
  void SetRise(double AValue) { FRise = AValue; }
  double Render() const { return FRender; }
  void SetRender(double AValue) { FRender = AValue; }
  // The text position; path operators inside a text object leave it
  // alone (they move PathX/PathY, the path's current point).
  double CurX() const { return FCurX; }
  double CurY() const { return FCurY; }
  double PathX() const { return FPathX; }
  double PathY() const { return FPathY; }
  void SetCurX(double AValue) { FCurX = AValue; }
  void SetCurY(double AValue) { FCurY = AValue; }
  double LineX() const { return FLineX; }
  double LineY() const { return FLineY; }
  void SetLineX(double AValue) { FLineX = AValue; }
  void SetLineY(double AValue) { FLineY = AValue; }

  // Set and read by the image device only; lent.
  void* PatternParentTransform() const { return FPatternParentTransform; }
  void SetPatternParentTransform(void* AValue) { FPatternParentTransform = AValue; }
  void* SMaskStateRef() const { return FSMaskState; }
  void SetSMaskStateRef(void* AValue) { FSMaskState = AValue; }

 private:
  TvnPDState() = default;

  std::unique_ptr<TvnPDPath> FPath;
  int FLineJoin = 0;
  TvnDashArray FLineDash;
  int FLineLength = 0;
  double FLineStart = 0;
  double FLineWidth = 1;
  int FLineCap = 0;
  double FMiterLimit = 10;
  double FFillOpacity = 1;
  double FFlatness = 1;
  double FvDPI = 72;
  double FhDPI = 72;
  double FPageWidth = 0;
  double FPageHeight = 0;
  double FX1 = 0;
  double FY1 = 0;
  double FX2 = 0;
  double FY2 = 0;
  double FLineX = 0;
  double FLineY = 0;
  double FPathX = 0;
  double FPathY = 0;
  double FCurX = 0;
  double FCurY = 0;
  std::unique_ptr<TvnPDMatrix> FCTM;
  std::unique_ptr<TvnPDMatrix> FTextMatrix;
  TvnPDMatrix FPatternSpace;
  double FFontSize = 0;
  TvnPDFont* FFont = nullptr;  // lent
  double FWordSpace = 0;
  double FCharSpace = 0;
  double FCurCharW = 0;
  bool FStrokeAdjust = false;
  double FHorizScaling = 1;
  bool FFillOverprint = false;
  bool FStrokeOverPrint = false;
  double FRender = 0;
  double FLeading = 0;
  double FStrokeOpacity = 1;
  TvnBlendMode FBlendMode = TvnBlendMode::Normal;
  TvnPDPattern* FFillPattern = nullptr;  // lent
  TvnPDColorSpace* FStrokeColorSpace = nullptr;
  TvnPDColorSpace* FFillColorSpace = nullptr;
  std::unique_ptr<TvnPDColorSpace> FStrokeCSOwned;
  std::unique_ptr<TvnPDColorSpace> FFillCSOwned;
  TvnColor FFillColor;
  TvnColor FStrokeColor;
  TvnPDPattern* FStrokePattern = nullptr;  // lent
  double FRise = 0;
  TvnPDState* FSaved = nullptr;  // a link; never freed here
  int FRotate = 0;
  void* FPatternParentTransform = nullptr;  // lent
  void* FSMaskState = nullptr;              // lent
  int FPageNumber = 0;
  vnContentRun::TRunContext* FRunContext = nullptr;
};
