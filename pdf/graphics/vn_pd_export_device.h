#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/graphics/pd_types.h"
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

// A box in the space of the content it bounds, as the content gives it:
// x0 = Left, y0 = Top, x1 = Right, y1 = Bottom (lower-left first, so Top
// is usually the lower y).
struct TvnDeviceBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A form drawn between BeginGroup and EndGroup: clipped to its box (when
// it has one) in the space of the state handed to BeginGroup, and, for a
// transparency group, composited as a whole with the opacity and blend
// mode of the state it is drawn in.
struct TvnGroupParams {
  bool HasBBox = false;
  TvnDeviceBox BBox;
  bool Transparency = false;  // /Group with /S /Transparency
  bool Isolated = false;      // /I
  bool Knockout = false;      // /K
  double Alpha = 1;           // the fill opacity in force where the form is drawn
  TvnBlendMode Blend = TvnBlendMode::Normal;
};

// The mask group drawn between BeginSoftMask and EndSoftMask: how it
// becomes a mask, and the box it is clipped to (in the space of the state
// handed to BeginSoftMask).
struct TvnSoftMaskGroup {
  TvnSoftMaskParams Params;
  bool HasBBox = false;
  TvnDeviceBox BBox;
};

// A shading (ISO 32000-1, 8.7.4.5) as the content layer reads it for the
// device: its kind and geometry, its colours through a callback, and for
// the mesh kinds the packed vertex data with its format. Values absent from
// the shading dictionary stay unset (the painter decides what that means).
struct TvnShadingDesc {
  int Type = 0;  // ShadingType 1 .. 7; 0: none
  // The pattern matrix of a shading pattern: shading space to pattern
  // space, the default space of the content that uses the pattern (the
  // state's PatternSpace); the identity for sh, which paints in user space.
  TvnPDMatrix Matrix;
  bool HasBBox = false;
  double BBox[4] = {0, 0, 0, 0};  // x0, y0, x1, y1, ordered
  // Axial and radial (types 2, 3).
  std::array<double, 6> Coords{};
  std::array<double, 2> Domain{0, 1};
  bool Extend[2] = {false, false};
  // Where the shading's function changes from one piece to the next (the
  // bounds of its stitching functions, nested ones included), as values
  // of the parameter t, ascending: the colour may jump there.
  std::vector<double> FunctionBreaks;
  // Function-based (type 1): "Domain" when it has four elements, "Matrix".
  std::array<double, 4> FunctionDomain{0, 1, 0, 1};
  std::array<double, 6> FunctionMatrix{1, 0, 0, 1, 0, 0};
  // Mesh kinds (types 4 .. 7): -1 where the entry is no integer; Decode's
  // elements as numbers (NaN for others).
  int64_t BitsPerCoordinate = -1, BitsPerComponent = -1, BitsPerFlag = -1, VerticesPerRow = -1;
  std::vector<double> Decode;
  bool HasDict = false;  // a shading dictionary stands behind the entries
  std::shared_ptr<const std::string> MeshData;
  // Colours: the shading's function (when it has one) and colour space
  // turn a vertex's or parameter's values into RGB 0 .. 1.
  bool HasFunction = false;
  int VertexComps = 0;  // values a mesh vertex carries: 1 with a function, else the space's
  std::function<void(const double* AIn, int ACount, double ARGB[3])> ToRGB;
};

// One cell of a tiling pattern (ISO 32000-1, 8.7.3), to be drawn between
// BeginTile and EndTile and repeated as the fill source.
struct TvnTileCell {
  const void* Id = nullptr;  // the pattern's identity: cells of one Id and colour are drawn once a page
  bool HasBBox = false;
  TvnDeviceBox BBox;         // the cell in pattern space
  double XStep = 0, YStep = 0;
  // The pattern matrix: pattern space to the default space of the content
  // that uses the pattern (the state's PatternSpace).
  TvnPDMatrix Matrix;
  int PaintType = 1;         // 1 coloured, 2 uncoloured
  std::array<int64_t, 3> RGB{};  // an uncoloured cell's colour, 16.16
  // The painting that follows fills the state's path (by the even-odd
  // rule when EvenOdd): the device may then draw the cells straight into
  // that path instead of repeating a drawn cell.
  bool PathFill = false;
  bool EvenOdd = false;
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
  // Groups, soft-mask groups and tiling cells of a device that sets
  // UseGroupPrimitives (groups and soft-mask groups also for one that sets
  // UseNestedContent): the interpreter runs their content itself, between
  // these calls, in place of DrawFormXObject; the device only draws.
  // BeginGroup: AState is the form's state (its matrix applied); true when
  // the device composites the group as a whole, so that its content starts
  // at full opacity in the normal blend mode. EndGroup: AComplete false
  // when the content ended with an error (the group is only unwound).
  virtual bool BeginGroup(TvnPDState* AState, const TvnGroupParams& AGroup) { return false; }
  virtual void EndGroup(TvnPDState* AState, bool AComplete) {}
  // The mask group's drawing becomes the mask that the next
  // UpdateExGStateforGroup applies.
  virtual void BeginSoftMask(TvnPDState* AState, const TvnSoftMaskGroup& AMask) {}
  virtual void EndSoftMask(TvnPDState* AState) {}
  // True when the cell must be drawn now: its content then runs once for
  // each matrix of ACellCTMs (cell space to the device space of the
  // drawing), each run between BeginTileCopy and EndTileCopy with a state
  // whose CTM is that matrix, all before EndTile. False when the cell is
  // drawn already this page or cannot be drawn. Either way the cell is the
  // fill source of the painting that follows while the state's fill is a
  // tiling pattern (a device that drew the cells straight into the path
  // of a PathFill paints nothing more there).
  virtual bool BeginTile(TvnPDState* AState, const TvnTileCell& ACell, std::vector<TvnPDMatrix>& ACellCTMs) {
    return false;
  }
  // One copy of the cell: the device clips it to the cell's BBox.
  virtual void BeginTileCopy(TvnPDState* AState) {}
  virtual void EndTileCopy(TvnPDState* AState) {}
  virtual void EndTile(TvnPDState* AState) {}
  // The shading of the fill (AStroke false) or stroke pattern, given before
  // each painting that uses it; null: the colour is no shading.
  virtual void SetShadingPaint(TvnPDState* AState, bool AStroke, const TvnShadingDesc* AShading) {}
  // sh: the shading painted over the clip, in the space of AState's CTM.
  virtual void PaintShading(TvnPDState* AState, const TvnShadingDesc& AShading) {}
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
  bool UseGroupPrimitives() const { return FUseGroupPrimitives; }
  // True when the interpreter runs forms and soft-mask groups itself,
  // between BeginGroup/EndGroup and BeginSoftMask/EndSoftMask, bounded by
  // the page's run context: for every device that sets UseGroupPrimitives,
  // and for one that only reads the content (text, elements) and sets
  // FUseNestedContent, keeping shadings and tiling cells out of its way.
  bool UseNestedContent() const { return FUseGroupPrimitives || FUseNestedContent; }
  // True when the device has no use for a soft mask's group: the
  // interpreter then neither opens the mask nor runs its content.
  bool SkipSoftMaskGroups() const { return FSkipSoftMaskGroups; }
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
  // An image left out of the page (drawn or handed out without its
  // samples) because it cannot be decoded, with the reason.
  void NoteImageError(const std::string& AReason) { NoteDrawingError("Image cannot be decoded: " + AReason); }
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
  bool FUseGroupPrimitives = false;
  bool FUseNestedContent = false;
  bool FSkipSoftMaskGroups = false;
  std::unique_ptr<TvnPDMatrix> FDefaultCTM;
  bool FUpsideDown = false;
  bool FCurrentDrawingIsSMask = false;
  TvnSoftMaskParams FSoftMaskParams;
  int FDrawingErrors = 0;
  std::string FFirstDrawingError;
};
