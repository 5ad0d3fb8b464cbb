#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/objects/vn_types.h"

class TvnPDState;
class TvnPDShadingPattern;
class TvnPDImage;
class TvnPDForm;

// How the mask group drawn next (while CurrentDrawingIsSMask is set)
// becomes a soft mask (ISO 32000-1, 11.6.5.2).
struct TvnSoftMaskParams {
  bool Alpha = false;                  // /S /Alpha: the group's coverage; else its luminosity
  std::array<double, 3> Backdrop{};    // /BC as RGB 0 .. 1: luminosity masks are drawn over it
  bool HasTransfer = false;            // /TR: mask values go through Transfer
  std::array<uint8_t, 256> Transfer{};
};

// The output device of the page interpreter. The interpreter walks a
// page's content and calls the device for every state change and every
// painting operation, always passing its current graphics state; a device
// (the cairo image device, the text search and export devices, the
// component's element enumerator) overrides what it needs; every operation
// of the base does nothing.
//
// Call order for one page run:
//   SetDefaultCTM(page CTM); UpdateAll(state);
//   StartPage(n, state);
//     [CheckPageSlice before a slice is displayed]
//     SaveState/RestoreState, the Update* calls, path painting, text
//     (BeginStringOp .. EndStringOp around each text operator), images
//     and forms, in content order;
//   EndPage() (also after an error).
// UpdateAll is the one fixed sequence: line dash, flatness, line join,
// line cap, miter limit, line width, stroke adjustment, fill colour space,
// fill colour, stroke colour space, stroke colour, blend mode, fill
// opacity, stroke opacity, fill overprint, stroke overprint, transfer (not
// the CTM, not the font).
//
// Arguments are borrowed for the call. The flags are false in the base;
// devices set them in their constructors. One device may run many pages,
// one thread at a time.
class TvnPDExportDevice : public TvnObject {
 public:
  TvnPDExportDevice() = default;
  ~TvnPDExportDevice() override = default;
  TvnPDExportDevice(const TvnPDExportDevice&) = delete;
  TvnPDExportDevice& operator=(const TvnPDExportDevice&) = delete;

  // Stores a copy of AMatrix as the default CTM (user to device space)
  // and its inverse; the matrices are made on the first call and reused.
  // A singular matrix leaves the inverse as it was (identity at first).
  virtual void SetDefaultCTM(const TvnPDMatrix& AMatrix);
  virtual void WriteFromStoredMetafile(int A, int I) {}
  // Asked before a page or slice is displayed; true in the base.
  virtual bool CheckPageSlice(TvnObject* APage, double AhDPI, double AvDPI, int ARotate, bool AUseMediaBox,
                              bool ACrop, double ASliceX, double ASliceY, double ASliceW, double ASliceH) {
    return true;
  }
  virtual void StartPage(int AnPage, TvnPDState* AState) {}
  virtual void EndPage() {}
  virtual void Dump() {}
  // Valid after SetDefaultCTM: the inverse default CTM applied.
  virtual void ConvertDevToUser(double ADx, double ADy, double& AUx, double& AUy) const;
  // Valid after SetDefaultCTM: the default CTM applied, plus 0.5 on both
  // axes (not rounded).
  virtual void ConvertUserToDev(double AUx, double AUy, double& ADx, double& ADy) const;
  virtual void SaveState(TvnPDState* AState) {}
  virtual void RestoreState(TvnPDState* AState) {}
  // The seventeen updates in the order above, through the virtual slots.
  virtual void UpdateAll(TvnPDState* AState);
  // ACTM: the matrix just concatenated (the state holds the product).
  virtual void UpdateCTM(TvnPDState* AState, const TvnPDMatrix* ACTM) {}
  virtual void UpdateLineDash(TvnPDState* AState) {}
  virtual void UpdateFlatness(TvnPDState* AState) {}
  virtual void UpdateLineJoin(TvnPDState* AState) {}
  virtual void UpdateLineCap(TvnPDState* AState) {}
  virtual void UpdateMiterLimit(TvnPDState* AState) {}
  virtual void UpdateLineWidth(TvnPDState* AState) {}
  virtual void UpdateStrokeAdjust(TvnPDState* AState) {}
  virtual void UpdateFillColorSpace(TvnPDState* AState) {}
  virtual void UpdateStrokeColorSpace(TvnPDState* AState) {}
  virtual void UpdateFillColor(TvnPDState* AState) {}
  virtual void UpdateStrokeColor(TvnPDState* AState) {}
  virtual void UpdateBlendMode(TvnPDState* AState) {}
  virtual void UpdateFillOpacity(TvnPDState* AState) {}
  virtual void UpdateStrokeOpacity(TvnPDState* AState) {}
  virtual void UpdateFillOverPrint(TvnPDState* AState) {}
  virtual void UpdateStrokeOverPrint(TvnPDState* AState) {}
  virtual void UpdateTransfer(TvnPDState* AState) {}
  virtual void ClearSoftMask(TvnPDState* AState) {}
  virtual void UpdateExGStateforGroup(TvnPDState* AState) {}
  virtual void EndExGState(TvnPDState* AState) {}
  virtual void UpdateFont(TvnPDState* AState) {}
  virtual void UpdateTextMatrix(TvnPDState* AState) {}
  virtual void UpdateCharSpace(TvnPDState* AState) {}
  virtual void UpdateRender(TvnPDState* AState) {}
  virtual void UpdateRise(TvnPDState* AState) {}
  virtual void UpdateWordSpace(TvnPDState* AState) {}
  virtual void UpdateHorizScaling(TvnPDState* AState) {}
  virtual void UpdateTextPos(TvnPDState* AState) {}
  // AShift: the number of the TJ array as written.
  virtual void UpdateTextShift(TvnPDState* AState, double AShift) {}
  virtual void Stroke(TvnPDState* AState) {}
  virtual void Fill(TvnPDState* AState) {}
  virtual void EvenOddFill(TvnPDState* AState) {}
  virtual void Clip(TvnPDState* AState) {}
  virtual void EvenOddClip(TvnPDState* AState) {}
  virtual void ClipToStrokePath(TvnPDState* AState) {}
  virtual void DoPathShade(TvnPDState* AState) {}
  virtual void ProcessShadingPattern(TvnPDState* AState, TvnPDShadingPattern* AShadingPattern,
                                     const TvnPDMatrix* ACTM, bool AIsSCN) {}
  virtual void BeginStringOp(TvnPDState* AState) {}
  virtual void EndStringOp(TvnPDState* AState) {}
  virtual void BeginString(TvnPDState* AState, std::string AStr) {}
  virtual void EndString(TvnPDState* AState) {}
  // One glyph at (AX, AY) in text space with its advance (ADx, ADy).
  virtual void DrawChar(TvnPDState* AState, double AX, double AY, double ADx, double ADy, int ACode,
                        const std::string& ACharName) {}
  virtual void DrawString(const std::string& AStr, TvnPDState* AState) {}
  // False in the base: the interpreter runs Type 3 glyph procedures itself.
  virtual bool BeginType3Char(TvnPDState* AState, double AX, double AY, double ADx, double ADy, int ACode,
                              const TvnUnicodes& AUnicode, int ALen) {
    return false;
  }
  virtual void EndType3Char(TvnPDState* AState) {}
  virtual void EndTextObject(TvnPDState* AState) {}
  virtual void DrawImage(TvnPDState* AState, TvnPDImage* AImage) {}
  virtual void DrawFormXObject(TvnPDState* AState, TvnPDForm* AForm) {}
  virtual void ResetDevice(TvnPDState* AState) {}
  virtual void RawTextOut(TvnPDState* AState, double AX, double AY, const std::string& AText) {}

  bool CIDToGIDNeeded() const { return FCIDToGIDNeeded; }
  void SetCIDToGIDNeeded(bool AValue) { FCIDToGIDNeeded = AValue; }
  // Null until the first SetDefaultCTM.
  const TvnPDMatrix* DefaultCTM() const { return FDefaultCTM.get(); }
  const TvnPDMatrix* DefaultInverseCTM() const { return FDefaultInverseCTM.get(); }
  bool UseShadedFill() const { return FUseShadedFill; }
  bool NeedNonText() const { return FNeedNonText; }
  bool InterpretType3Chars() const { return FInterpretType3Chars; }
  bool UseDrawChar() const { return FUseDrawChar; }
  bool UseDrawForm() const { return FUseDrawForm; }
  bool UseTillingPatternFill() const { return FUseTillingPatternFill; }
  bool UpsideDown() const { return FUpsideDown; }
  bool CurrentDrawingIsSMask() const { return FCurrentDrawingIsSMask; }
  void SetCurrentDrawingIsSMask(bool AValue) { FCurrentDrawingIsSMask = AValue; }
  // Set by the interpreter before the mask group is drawn.
  const TvnSoftMaskParams& SoftMaskParams() const { return FSoftMaskParams; }
  void SetSoftMaskParams(const TvnSoftMaskParams& AValue) { FSoftMaskParams = AValue; }

  // Errors met while a page is drawn (an image that cannot be decoded, a
  // content stream that cannot be read, an operator or the canvas that
  // failed, the page's work budget spent): the page goes on or ends, and
  // whoever asked for it learns that it was drawn with errors. The page
  // run clears them when it starts.
  void NoteDrawingError(const std::string& AMessage) {
    if (FDrawingErrors++ == 0) FFirstDrawingError = AMessage;
  }
  int DrawingErrors() const { return FDrawingErrors; }
  const std::string& FirstDrawingError() const { return FFirstDrawingError; }
  void ClearDrawingErrors() {
    FDrawingErrors = 0;
    FFirstDrawingError.clear();
  }

 protected:
  bool FCIDToGIDNeeded = false;
  std::unique_ptr<TvnPDMatrix> FDefaultInverseCTM;
  bool FUseShadedFill = false;
  bool FNeedNonText = false;
  bool FInterpretType3Chars = false;
  bool FUseDrawChar = false;
  bool FUseDrawForm = false;
  bool FUseTillingPatternFill = false;
  std::unique_ptr<TvnPDMatrix> FDefaultCTM;
  bool FUpsideDown = false;
  bool FCurrentDrawingIsSMask = false;
  TvnSoftMaskParams FSoftMaskParams;
  int FDrawingErrors = 0;
  std::string FFirstDrawingError;
};
