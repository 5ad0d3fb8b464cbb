#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/vn_pd_content_lexer.h"
#include "pdf/content/vn_pd_content_writer.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_text_shaping.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"

class TvnPDExportDevice;
struct TvnSoftMaskParams;
namespace vnContentRun {
struct TRunContext;
}
class TvnPDFont;
class TvnPDForm;
class TvnPDGState;
class TvnPDMatrix;
class TvnPDWritablePage;
class TvnPDWriterFonts;
class TvnStream;
class TvnPDRect;
class TvnPDResource;
class TvnPDState;

enum TvnClip { clipNone, clipNormal, clipEO };

// Reads a content stream and turns it into calls on an output device while
// it keeps the graphics and text state (ISO 32000-1, 8 and 9).
//
// Two entry points: Display runs a page (it sets the device's default CTM
// and sends UpdateAll first, and swallows every error: the page keeps what
// was painted); DispalyObject runs nested content (forms, soft masks,
// appearances, Type 3 glyphs, pattern cells) on a state the caller has
// prepared, and passes errors on.
//
// Operators: the 73 operators of the table, each with its operand rule:
// only the first c operands count for an operator of c operands (more are
// dropped from the end), at most 32 operands are kept, an operand of the
// wrong kind skips the operator (J, j and Tr want integers). Unknown
// operators are dropped with their operands.
//
// Guards: nested runs share a depth limit and a set of content objects in
// progress (per thread), so a form that paints itself, a Type 3 glyph that
// shows its own font, a pattern cell that fills with its own pattern or a
// soft mask that applies its own graphics state ends quietly; one page run
// executes a bounded number of operators. A run never pops below the
// state it started on (an extra Q is ignored), and q left open at the end
// of a run are closed on the device.
//
// The object keeps the decoded content after the first run, so a glyph or
// cell run many times reads its stream once. One thread at a time.
class TvnPDContentStream : public TvnPDElement {
 public:
  TvnPDContentStream(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDContentStream() override;

  // The page run of the interpreter. Makes the state when none was given
  // (SetState), sets its page number, calls the device's SetDefaultCTM and
  // UpdateAll, then interprets the content with AResources (none: no named
  // resource is found).
  void Display(TvnPDExportDevice* AExportDev, double AhDPI, double AvDPI, int APageNum, int ARotate,
               TvnPDRect* ABox, TvnPDRect* ACropBox, TvnPDResource* AResources);
  // Runs the content on AState (lent; the caller prepared it) with
  // AResources. Nothing happens beyond the depth limit or when this
  // content is already running further up.
  void DispalyObject(TvnPDExportDevice* AExportDev, TvnPDState* AState, TvnPDResource* AResources);

  TvnPDState* GetCurrentState() const { return FState; }
  TvnPDState* State() const { return FState; }
  // Hands a state to the object for the next Display.
  void SetState(std::unique_ptr<TvnPDState> AState);
  bool IsNestedCall() const { return FIsNestedCall; }
  void SetIsNestedCall(bool AValue) { FIsNestedCall = AValue; }
  bool IsPatternStream() const { return FIsPatternStream; }
  void SetIsPatternStream(bool AValue) { FIsPatternStream = AValue; }
  // Content bytes used in place of the base object's data.
  void SetContentData(std::string AData);

  // Runs a form on a state the device has prepared (form matrix applied,
  // clipped to its box), with the form's resources.
  static void DisplayForm(TvnPDExportDevice* AExportDev, TvnPDState* AState, TvnPDForm* AForm);
  // Paints a form XObject (or an appearance) drawn in AState: on a device
  // that sets UseNestedContent, the form's content runs here on a copy of
  // the state with the form's matrix, between the device's BeginGroup and
  // EndGroup; any other device gets DrawFormXObject. Errors of the content
  // pass on to the caller.
  static void PaintForm(TvnPDExportDevice* AExportDev, TvnPDState* AState, TvnPDForm* AForm);
  // Operators handled in the last run (the benchmark's count).
  uint64_t OperatorCount() const { return FOperatorCount; }

  // q and Q as the operators do them.
  void SaveState();
  void RestoreState();

  void Update() override {}

  // ---- Writing (vn_pd_content_writer*.cpp) ----
  // The writer appends content text to the end of the stream object it
  // stands on; its parent element is the page, whose boxes, rotation and
  // resources it uses. Points are given relative to the lower-left corner
  // of the page's visible box (crop box, else media box) with the y axis
  // upward, and are turned with the page's Rotate inside that box. Every
  // operator ends with "\r\n" (SetDashPattern excepted).
  void MoveTo(double AX, double AY);
  void LineTo(double AX, double AY);
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  // Corners (X1, Y1) upper and (X2, Y2) lower; not painted.
  void Rectangle(double X1, double Y1, double X2, double Y2);
  void ClosePath();
  void FillPath();
  void StrokePath();
  void FillAndStrokePath();
  void CloseAndStrokePath();
  void CloseFillAndStrokePath();
  void EndPath();
  void Save();
  void Restore();
  void SetBrushColor(uint8_t AR, uint8_t AG, uint8_t AB);
  void SetPenColor(uint8_t AR, uint8_t AG, uint8_t AB);
  void SetPenWidth(double AValue);
  void SetTextRenderMode(TTextRenderMode AValue);
  // Dash, join and cap of the pen settings, without a line end.
  void SetDashPattern();
  // Stroke and fill opacity in per cent (clamped to 0 .. 100) through an
  // ExtGState of the page's resources: the one made last is used again
  // while it holds the same values, else a new one is made.
  void SetOpacity(int32_t AStrokeValue, int32_t AFillValue);
  void SetBrushStyle(TBrushStyle) {}
  // The pattern name of a hatch style; empty for solid and clear.
  static std::string GetPattern(TBrushStyle ABrushStyle);
  // A writer over the same document, page and stream object (the stream
  // object is shared, not copied).
  std::unique_ptr<TvnPDContentStream> Clone() const;

  bool EvenOddFillMode() const { return FEvenOddFillMode; }
  void SetEvenOddFillMode(bool AValue) { FEvenOddFillMode = AValue; }
  TvnPenJoinStyle PenJoinStyle() const { return FPenJoinStyle; }
  void SetPenJoinStyle(TvnPenJoinStyle AValue) { FPenJoinStyle = AValue; }
  TvnPenCapStyle PenCapStyle() const { return FPenCapStyle; }
  void SetPenCapStyle(TvnPenCapStyle AValue) { FPenCapStyle = AValue; }
  TPenStyle PenStyle() const { return FPenStyle; }
  void SetPenStyle(TPenStyle AValue) { FPenStyle = AValue; }

  // Text in a simple font (Windows-1252 bytes): AX is the left end, AY the
  // top of the first line. The first form reuses an equivalent font of the
  // page; the clipped form adds a new font each call.
  void TextOut(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY,
               TvnWritingMode AWritingMode, int32_t AAngle);
  void TextOut(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY,
               const TvnPDRect& AClipRect, TvnWritingMode AWritingMode, int32_t AAngle);
  // Shaped glyphs (AGlyphInfoList, one font) in a composite font with the
  // glyph ids as codes.
  void TextOutEx(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY, bool AIsComplex,
                 const TvnGlyphInfoList& AGlyphInfoList, TvnWritingMode AWritingMode, int32_t AAngle);
  // Unicode text: shaped into runs (fallback fonts where the font lacks
  // glyphs), runs of one font written together. AFont is not changed.
  void UniCodeTextOut(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY,
                      TvnWritingMode AWritingMode, int32_t AAngle);
  // The composite fonts the writer makes, shared by the writers of one
  // document (one font object per face); made on first use when not set.
  void SetWriterFonts(std::shared_ptr<TvnPDWriterFonts> AFonts) { FWriterFonts = std::move(AFonts); }
  const std::shared_ptr<TvnPDWriterFonts>& WriterFonts();

  // A bitmap file (AStream, read from its start) placed with its upper-left
  // corner at (AX, AY) and the size AWidth x AHeight, turned by AAngle
  // degrees; inline or as an image XObject of the page.
  void InsertImage(double AX, double AY, TvnStream* AStream, TvnOutFormat AImageFormat, bool AInLine, double AWidth,
                   double AHeight, int32_t AAngle, TvnImageOutFormat AOutFormat);

  struct TvnOperator;

 private:
  using TvnOperationFunc = void (TvnPDContentStream::*)(int);
  // The operator table, sorted by packed name for a binary search.
  static const std::vector<TvnOperator>& OpTable();

  void Run(TvnPDState* AState);
  void LoadData();
  void ParseContent();
  void ExecuteOperator(int ANumArgs);
  bool CheckOperand(const TvnContentToken& AOperand, char AKind) const;
  void CloseOpenSaves();

  // Operand helpers.
  double Num(int AIndex) const;
  void ColorFromOperands(int ACount, TvnColor& AColor) const;
  void ApplyCTM(const TvnPDMatrix& AMatrix);

  // Graphics state, paths, painting, clipping, colour.
  void OpSave(int);
  void OpGlyphBox(int);
  static bool IsColourOperator(uint32_t ACode);
  void OpRestore(int);
  void OpConcat(int);
  void OpLineWidth(int);
  void OpLineCap(int);
  void OpLineJoin(int);
  void OpMiterLimit(int);
  void OpDash(int);
  void OpNothing(int);
  void OpFlatness(int);
  void OpExtGState(int);
  void OpMoveTo(int);
  void OpLineTo(int);
  void OpCurveTo(int);
  void OpCurveToV(int);
  void OpCurveToY(int);
  void OpClosePath(int);
  void OpRectangle(int);
  void OpStroke(int);
  void OpCloseStroke(int);
  void OpFill(int);
  void OpEOFill(int);
  void OpFillStroke(int);
  void OpEOFillStroke(int);
  void OpCloseFillStroke(int);
  void OpCloseEOFillStroke(int);
  void OpEndPath(int);
  void OpClip(int);
  void OpEOClip(int);
  void OpFillGray(int);
  void OpStrokeGray(int);
  void OpFillRGB(int);
  void OpStrokeRGB(int);
  void OpFillCMYK(int);
  void OpStrokeCMYK(int);
  void OpFillColorSpace(int);
  void OpStrokeColorSpace(int);
  void OpFillColor(int);
  void OpStrokeColor(int);
  void OpFillColorN(int);
  void OpStrokeColorN(int);
  void ClipAndClearPath();
  void Paint(bool AClose, int AFill, bool AStroke);
  void SetDeviceColor(bool AFill, int AComps);
  void SetColorSpace(bool AFill);

  // Text, XObjects, inline images, marked content, shadings.
  void OpBeginText(int);
  void OpEndText(int);
  void OpCharSpace(int);
  void OpWordSpace(int);
  void OpHorizScale(int);
  void OpLeading(int);
  void OpFont(int);
  void OpRender(int);
  void OpRise(int);
  void OpTextMove(int);
  void OpTextMoveSet(int);
  void OpTextMatrix(int);
  void OpNextLine(int);
  void OpShow(int);
  void OpNextLineShow(int);
  void OpNextLineSpaceShow(int);
  void OpShowArray(int);
  void OpXObject(int);
  void OpInlineImage(int);
  void OpShading(int);
  void OpBeginCompat(int);
  void OpEndCompat(int);
  bool BeginTextOp();
  void ShowString(const std::string& ABytes);
  void ShowType3String(const std::string& ABytes);
  void SetupGlyphSpace(TvnPDFont* AFont);
  // The glyph procedure of a Type 3 code, or none.
  TvnPDContentStream* FindType3Glyph(TvnPDFont* AFont, int ACode);
  TvnPDResource* Type3Resources(TvnPDFont* AFont);
  void ApplySoftMask(TvnPDBaseObject* AGState, TvnPDBaseObject* ASMask);
  // The line width, cap, join, miter limit, dash and font of an ExtGState.
  void ApplyLineAndFont(const TvnPDGState& AGState);
  // The soft mask's group drawn between the device's BeginSoftMask and
  // EndSoftMask (a broken group keeps what it drew); nothing on a device
  // that skips soft-mask groups.
  void PaintSoftMaskGroup(TvnPDForm* AForm, const TvnSoftMaskParams& AParams);
  // Before a painting operator that fills (strokes) with a pattern, on a
  // device that draws groups itself: a tiling pattern's cell is drawn (once
  // a page per pattern, colour and pattern space) and made the device's
  // fill source, or, for a fill of the current path (APathFill, by the
  // even-odd rule when AEvenOdd), drawn by the device straight into it; a
  // shading is described to the device.
  void PrepareFillPaint(bool APathFill = false, bool AEvenOdd = false);
  void PrepareStrokePaint();

  TvnPDExportDevice* FExportDev = nullptr;  // lent
  TvnPDState* FState = nullptr;             // the current state
  std::unique_ptr<TvnPDState> FOwnedState;  // the page state of Display
  // The run context of the run under way: the page run's (through the
  // state), or FOwnRun for a run started without one.
  vnContentRun::TRunContext* FRun = nullptr;
  std::unique_ptr<vnContentRun::TRunContext> FOwnRun;
  TvnPDState* FFloor = nullptr;             // the state the run started on
  std::vector<std::unique_ptr<TvnPDState>> FSaveStack;  // states pushed by q
  double FhDPI = 72;
  double FvDPI = 72;
  int FRotate = 0;
  TvnPDRect* FBox = nullptr;      // lent
  TvnPDRect* FCropBox = nullptr;  // lent
  int FPageNum = 0;
  TvnPDResource* FPageResource = nullptr;  // lent
  TvnClip FClip = clipNone;
  int FIgnoreUndef = 0;
  bool FIsNestedCall = false;
  bool FIsPatternStream = false;
  bool FIsCapitalTJ = false;
  bool FColourlessGlyph = false;  // a Type 3 glyph after d1
  bool FFontChanged = false;
  double LLDx = 0;

  // The decoded content; shared with the page run's cache, so a form
  // painted many times on a page is decoded once.
  std::shared_ptr<const std::string> FData;
  bool FDataLoaded = false;
  std::unique_ptr<TvnContentLexer> FLexer;
  std::array<TvnContentToken, 33> FArgs;
  int FNumArgs = 0;
  TvnContentToken FToken;
  uint64_t FOperatorCount = 0;

  // Type 3 fonts: their resources and glyph procedures, made once, keyed
  // by the font object and by the glyph's stream object.
  std::map<const TvnPDFont*, std::unique_ptr<TvnPDResource>> FType3Resources;
  std::map<const TvnPDBaseObject*, std::unique_ptr<TvnPDContentStream>> FType3Glyphs;
  std::string FGlyphName;
  // What a simple (one byte per code) font answers for each byte, asked
  // once per font and run: the text path's cost is the font's decoding.
  struct TGlyphInfo {
    int32_t Code = 0;
    double W0 = 0;
    double W1 = 0;
    std::string Name;
  };
  struct TGlyphCache {
    const TvnPDFont* Font = nullptr;
    std::array<TGlyphInfo, 256> Glyphs;
    std::array<bool, 256> Filled{};
  };
  std::unique_ptr<TGlyphCache> FGlyphCache;
  const TGlyphInfo& SimpleGlyph(TvnPDFont* AFont, const std::string& ABytes, size_t APos);

  // Writing.
  TvnPDWritablePage* Page() const;
  void Emit(std::string_view AText);
  // A point relative to the visible box, turned by the page's rotation.
  void MapPoint(double AX, double AY, double& AOutX, double& AOutY);
  // The lower-left corner of the visible box, and its rotation.
  void BoxOrigin(double& ALeft, double& ABottom);
  int32_t PageRotate();
  void EnsureResources();
  // Text (vn_pd_content_writer_text.cpp).
  void WriteText(const std::u16string& AText, const vnFont::TvnFont& AFont, double AX, double AY,
                 const TvnPDRect* AClipRect, TvnWritingMode AWritingMode, int32_t AAngle);
  void DrawDecorationLine(double AX, double AY, double AOffset, double AThickness, double AWidth,
                          vnFont::TColor AColor);

  bool FEvenOddFillMode = false;
  TvnPenJoinStyle FPenJoinStyle = pjsNone;
  TvnPenCapStyle FPenCapStyle = pcsNone;
  TPenStyle FPenStyle = psSolid;
  std::string FPrevGStateTag;
  std::shared_ptr<TvnPDWriterFonts> FWriterFonts;
};
