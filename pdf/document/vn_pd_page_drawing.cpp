// The page drawing API: new content streams wrapped under or over the
// page's content, and shapes, text and images written into the last one
// through the content writer. Coordinates come from the top-left corner of
// the page as shown; FlipY turns them into the writer's upward y.
#include <algorithm>
#include <cmath>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_contents.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// The factor 4/3·(√2−1) that places Bezier control points so four cubic curves approximate an
// ellipse; DrawRoundRect computes the same value at run time.
constexpr double kEllipseK = 0.5522847498;
constexpr double kPi = 3.141592653589793;

// A TColor keeps red in its lowest byte, green in the next and blue in the third, so 0x00FF8040
// gives red 0x40, green 0x80 and blue 0xFF.
uint8_t Red(TColor C) { return static_cast<uint8_t>(C & 0xFF); }
uint8_t Green(TColor C) { return static_cast<uint8_t>((C >> 8) & 0xFF); }
uint8_t Blue(TColor C) { return static_cast<uint8_t>((C >> 16) & 0xFF); }

// A null pen or brush paints nothing, the same as one with the clear style.
bool PenPaints(const TPen* APen) { return APen && APen->Style != psClear; }
bool BrushPaints(const TBrush* ABrush) { return ABrush && ABrush->Style != bsClear; }

double DegToRad(double A) { return A * 0.017453292519943295; }
double RadToDeg(double A) { return A * 57.29577951308232; }

// Returns the direction of (X, Y) seen from (CX, CY) in degrees, from 0 up to but not including
// 360. With centre (0, 0): (1, −1) gives atan(−1) = −45, plus 360 = 315; (−1, 1) gives −45 + 180 =
// 135. When X equals CX the slope is skipped to avoid dividing by zero, and points straight above
// or below get 90 or 270; the centre itself gets 270.
double GetAngle(double CX, double CY, double X, double Y) {
  if (X > CX) {
    double t = RadToDeg(std::atan((Y - CY) / (X - CX))) + 360;
    if (t >= 360) t -= 360;
    return t;
  }
  if (X < CX) return RadToDeg(std::atan((Y - CY) / (X - CX))) + 180;
  return Y > CY ? 90 : 270;
}

}  // namespace

// Data longer than INT32_MAX is refused because Length is stored as a 32-bit integer. The new
// stream gets a fresh object number with generation 0, its dictionary and itself are flagged as
// changed, and ownership passes to the holder, so the returned pointer does not own the stream.
TvnPDStream* TvnPDPage::NewStream(TvnPDObjectHolder& ADoc, std::string AData) {
  if (AData.size() > size_t(INT32_MAX)) return nullptr;
  auto dict = std::make_unique<TvnPDDictionary>(&ADoc);
  dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(AData.size())));
  dict->SetIsChanged(true);
  auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(std::move(AData))),
                                              std::move(dict), ADoc.NewObjectNumber(), 0);
  stream->SetIsChanged(true);
  TvnPDStream* raw = stream.get();
  ADoc.AddToCollection(std::move(stream));
  return raw;
}

// Returns null when the parent is not a TvnPDDocument or has no base document. The appended CRLF
// keeps the last operator of this stream apart from the first token of the next one when a page's
// content streams are read one after another.
TvnPDStream* TvnPDPage::NewContentStream(const std::string& AText) {
  auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
  TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
  return base ? NewStream(*base, AText + "\r\n") : nullptr;
}

void TvnPDPage::SetRenderMode(TRenderMode ARenderMode) {
  // The old writer is dropped first, so if nothing can be added the page is left with no drawing
  // stream and CS() falls back to its sink.
  FCurrentCS.reset();
  TvnPDContents* contents = GetContents();
  if (!contents) return;
  // Adds a stream to the page's contents only when one was created, and returns it, or null.
  auto add = [&](const std::string& AText, bool AtFirst, int32_t AtIndex) {
    TvnPDStream* s = NewContentStream(AText);
    if (s) contents->AddStream(std::make_unique<TvnPDContentStream>(FParentDoc, contents, s), AtFirst, AtIndex);
    return s;
  };
  TvnPDStream* drawing = nullptr;
  // Overlay gives the order q, existing content, Q, q, drawing, Q. The first q/Q pair keeps
  // graphics-state changes made by the existing content out of the new drawing. Each call adds up
  // to five streams, so repeated calls nest further wrappers.
  if (ARenderMode == rmOverLay) {
    add("q", true, 0);
    add("Q", false, -1);
    add("q", false, -1);
    drawing = add("", false, -1);
    add("Q", false, -1);
  } else {
    // Underlay inserts at indices 0 to 3, giving q, drawing, Q, q, existing content, Q, so the new
    // drawing comes first and lies under the existing content.
    add("q", true, 0);
    drawing = add("", true, 1);
    add("Q", true, 2);
    add("q", true, 3);
    add("Q", false, -1);
  }
  // Without a drawing stream FCurrentCS stays empty.
  if (!drawing) return;
  // The writer hangs off the page rather than the contents and takes the document's writer-font
  // set, the same set AddTextFont uses.
  FCurrentCS = std::make_unique<TvnPDContentStream>(FParentDoc, this, drawing);
  if (auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc)) FCurrentCS->SetWriterFonts(doc->GetWriterFonts());
}

// Every operation draws into a stream: the first one on a page starts an
// overlay stream (primitives and setters included, so that nothing is
// written into nowhere).
TvnPDContentStream& TvnPDPage::CS() {
  // The first call on a page wraps its content as an overlay; later calls reuse the same writer
  // until SetRenderMode runs again.
  if (!FCurrentCS) SetRenderMode(rmOverLay);
  if (!FCurrentCS) {
    // A page without a dictionary or document: the drawing goes into a
    // stream object no page lists.
    static thread_local std::unique_ptr<TvnPDContentStream> sink;
    // The sink is replaced on every call, so whatever was written to it before is thrown away, and
    // the returned reference holds only until the next such call on the same thread.
    sink = std::make_unique<TvnPDContentStream>(nullptr, nullptr, nullptr);
    return *sink;
  }
  return *FCurrentCS;
}

void TvnPDPage::UpdateStreamLength() {
  // Nothing happens without a writer, or when its object is not a stream with data.
  if (!FCurrentCS) return;
  auto* stream = dynamic_cast<TvnPDStream*>(FCurrentCS->BaseObject());
  if (!stream || !stream->GetStream()) return;
  const int64_t size = stream->GetStream()->GetSize();
  // Length is rewritten from the size of the whole in-memory data, so one refresh also covers
  // earlier writes that skipped it.
  stream->GetDict()->SetKeyValue("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(size)));
  stream->SetIsChanged(true);
}

// Turns a y measured down from the top of the page as shown into the writer's upward y. On a page
// rotated 90 or 270 degrees the shown height is the media width. With height 842, Y = 100 gives
// 742; fabs makes Y = 900 give 58 rather than −58. A zero height gives 0.
double TvnPDPage::FlipY(double Y) {
  const TvnPageSize size = GetPageSize();
  const int32_t rotate = GetRotate();
  const double h = (rotate == 90 || rotate == 270) ? size.Width : size.Height;
  if (h == 0) return 0;
  return std::fabs(h - Y);
}

// ---- State ----

void TvnPDPage::SetPenWidth(double AValue) {
  // Each setter goes through CS(), so it can be the call that creates the drawing stream, and then
  // brings Length up to date.
  CS().SetPenWidth(AValue);
  UpdateStreamLength();
}

void TvnPDPage::SetPenColor(uint8_t AR, uint8_t AG, uint8_t AB) {
  CS().SetPenColor(AR, AG, AB);
  UpdateStreamLength();
}

void TvnPDPage::SetBrushColor(uint8_t AR, uint8_t AG, uint8_t AB) {
  CS().SetBrushColor(AR, AG, AB);
  UpdateStreamLength();
}

void TvnPDPage::SetOpacity(int32_t AStrokeValue, int32_t AFillValue) {
  CS().SetOpacity(AStrokeValue, AFillValue);
  UpdateStreamLength();
}

void TvnPDPage::SetTextRenderMode(TTextRenderMode AValue) {
  CS().SetTextRenderMode(AValue);
  UpdateStreamLength();
}

void TvnPDPage::SetDashPattern(TPenStyle aPenStyle, TvnPenJoinStyle aPenJoinStyle, TvnPenCapStyle aPenCapStyle) {
  // The writer's SetDashPattern() takes no arguments, so the style, join and cap have to be stored
  // on it before that call.
  TvnPDContentStream& w = CS();
  w.SetPenStyle(aPenStyle);
  w.SetPenJoinStyle(aPenJoinStyle);
  w.SetPenCapStyle(aPenCapStyle);
  w.SetDashPattern();
  UpdateStreamLength();
}

// These two setters leave Length alone; the next call that runs UpdateStreamLength measures the
// whole stream and covers them.
void TvnPDPage::SetBrushStyle(const TBrush& aBrush) { CS().SetBrushStyle(aBrush.Style); }

void TvnPDPage::SetEvenOddFillMode(bool AValue) { CS().SetEvenOddFillMode(AValue); }

// ---- Path primitives ----

void TvnPDPage::MoveTo(double AX, double AY, bool isNative) {
  TvnPDContentStream& w = CS();
  // isNative means AY is already in the writer's upward y; DrawArcFamily and DrawRoundRect flip
  // their coordinates themselves and then pass true.
  w.MoveTo(AX, isNative ? AY : FlipY(AY));
  UpdateStreamLength();
}

void TvnPDPage::LineTo(double AX, double AY, bool isNative) {
  TvnPDContentStream& w = CS();
  w.LineTo(AX, isNative ? AY : FlipY(AY));
  UpdateStreamLength();
}

void TvnPDPage::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3, bool isNative) {
  TvnPDContentStream& w = CS();
  if (!isNative) {
    Y1 = FlipY(Y1);
    Y2 = FlipY(Y2);
    Y3 = FlipY(Y3);
  }
  w.CurveTo(X1, Y1, X2, Y2, X3, Y3);
  UpdateStreamLength();
}

void TvnPDPage::Rectangle(double X1, double Y1, double X2, double Y2) {
  TvnPDContentStream& w = CS();
  // Both corners are always flipped, since Rectangle has no isNative form.
  w.Rectangle(X1, FlipY(Y1), X2, FlipY(Y2));
  UpdateStreamLength();
}

void TvnPDPage::ClosePath() {
  CS().ClosePath();
  UpdateStreamLength();
}
void TvnPDPage::EndPath() {
  CS().EndPath();
  UpdateStreamLength();
}
void TvnPDPage::StrokePath() {
  CS().StrokePath();
  UpdateStreamLength();
}
void TvnPDPage::FillPath() {
  CS().FillPath();
  UpdateStreamLength();
}
void TvnPDPage::FillAndStrokePath() {
  CS().FillAndStrokePath();
  UpdateStreamLength();
}
void TvnPDPage::CloseAndStrokePath() {
  CS().CloseAndStrokePath();
  UpdateStreamLength();
}
void TvnPDPage::CloseFillAndStrokePath() {
  CS().CloseFillAndStrokePath();
  UpdateStreamLength();
}

// ---- Shapes ----

// Width, colour and dash of a pen (AWidthFirst), else colour, width, dash.
void TvnPDPage::ApplyPen(const TPen& APen, bool AWidthFirst) {
  // Both branches write the same width and colour and differ only in their order; join and cap are
  // always set to none.
  if (AWidthFirst) {
    SetPenWidth(APen.Width);
    SetPenColor(Red(APen.Color), Green(APen.Color), Blue(APen.Color));
  } else {
    SetPenColor(Red(APen.Color), Green(APen.Color), Blue(APen.Color));
    SetPenWidth(APen.Width);
  }
  SetDashPattern(APen.Style, pjsNone, pcsNone);
}

namespace {

// Painting of the pen/brush forms.
enum TPaint { kNone, kStroke, kFill, kFillStroke };

// If pen and brush both paint, fill and stroke. Otherwise stroke when the pen paints or the brush
// is null or clear, so a null pen with a null brush still strokes. Fill only when the pen does not
// paint and the brush does: for example, a clear pen with a solid brush.
TPaint RuleA(const TPen* APen, const TBrush* ABrush) {
  if (APen && ABrush && APen->Style != psClear && ABrush->Style != bsClear) return kFillStroke;
  if (PenPaints(APen) || !ABrush || ABrush->Style == bsClear) return kStroke;
  return kFill;
}

// Like RuleA, except that when neither pen nor brush paints it gives kNone, and the path is left
// unpainted.
TPaint RuleB(const TPen* APen, const TBrush* ABrush) {
  if (APen && ABrush && APen->Style != psClear && ABrush->Style != bsClear) return kFillStroke;
  if (PenPaints(APen)) return kStroke;
  if (BrushPaints(ABrush)) return kFill;
  return kNone;
}

// Decides from raw colours only: clNone means no stroke or no fill. When both are clNone it still
// strokes.
TPaint RuleC(TColor APen, TColor AFill) {
  if (APen != clNone && AFill != clNone) return kFillStroke;
  if (AFill == clNone && APen != clNone) return kStroke;
  if (APen == clNone && AFill != clNone) return kFill;
  return kStroke;
}

// Fills only when the brush paints, and adds a stroke when the pen also paints; every other case
// strokes, including a pen and brush that both paint nothing.
TPaint RuleD(const TPen* APen, const TBrush* ABrush) {
  if (PenPaints(APen) && BrushPaints(ABrush)) return kFillStroke;
  if (!PenPaints(APen) && BrushPaints(ABrush)) return kFill;
  return kStroke;
}

}  // namespace

// A macro rather than a function because it calls the page's own members in whatever method it
// appears in; kNone falls to default and writes no painting operator. It is #undef'd after the
// shape code.
#define PAINT(APaint)                          \
  do {                                         \
    switch (APaint) {                          \
      case kStroke: StrokePath(); break;       \
      case kFill: FillPath(); break;           \
      case kFillStroke: FillAndStrokePath(); break; \
      default: break;                          \
    }                                          \
  } while (0)

void TvnPDPage::DrawLine(double aX1, double aY1, double aX2, double aY2, double aPenWidth, TColor aPenColor,
                         int32_t aOpacityStroke, int32_t aOpacityFill) {
  // The call only makes sure the drawing stream exists before anything else runs; its result is
  // not used.
  CS();
  SetPenColor(Red(aPenColor), Green(aPenColor), Blue(aPenColor));
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetPenWidth(aPenWidth);
  MoveTo(aX1, aY1);
  LineTo(aX2, aY2);
  // Always strokes, whatever the colour.
  StrokePath();
}

void TvnPDPage::DrawLine(double aX1, double aY1, double aX2, double aY2, const TPen* APen, int32_t aOpacityStroke,
                         int32_t aOpacityFill) {
  CS();
  if (APen) ApplyPen(*APen, false);
  SetOpacity(aOpacityStroke, aOpacityFill);
  MoveTo(aX1, aY1);
  LineTo(aX2, aY2);
  // With a null or clear pen the path is built but not painted.
  if (PenPaints(APen)) StrokePath();
}

void TvnPDPage::DrawRectangle(double aX1, double aY1, double aX2, double aY2, double aPenWidth, TColor aPenColor,
                              TColor aBrushColor, int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  SetPenColor(Red(aPenColor), Green(aPenColor), Blue(aPenColor));
  SetBrushColor(Red(aBrushColor), Green(aBrushColor), Blue(aBrushColor));
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetPenWidth(aPenWidth);
  Rectangle(aX1, aY1, aX2, aY2);
  // Always fills and strokes, even when a colour is clNone.
  FillAndStrokePath();
}

void TvnPDPage::DrawRectangle(double aX1, double aY1, double aX2, double aY2, const TPen* APen,
                              const TBrush* aBrush, int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  if (APen) ApplyPen(*APen, false);
  if (aBrush) {
    SetBrushColor(Red(aBrush->Color), Green(aBrush->Color), Blue(aBrush->Color));
    SetBrushStyle(*aBrush);
  }
  SetOpacity(aOpacityStroke, aOpacityFill);
  Rectangle(aX1, aY1, aX2, aY2);
  // Example: a clear pen with a clear brush gives kNone, so the rectangle is only a path.
  PAINT(RuleB(APen, aBrush));
}

namespace {

// The ellipse as four curves from its top point, not closed.
void EllipsePath(TvnPDPage& APage, double cx, double cy, double a, double b) {
  const double k = kEllipseK;
  // a is the horizontal radius and b the vertical one. The curves pass through (cx, cy+b), (cx+a,
  // cy), (cx, cy−b) and (cx−a, cy), and back to the start, with each control point a·k or b·k from
  // its end point. All points are page-shown coordinates and are flipped by MoveTo and CurveTo.
  APage.MoveTo(cx, cy + b);
  APage.CurveTo(cx + a * k, cy + b, cx + a, cy + b * k, cx + a, cy);
  APage.CurveTo(cx + a, cy - b * k, cx + a * k, cy - b, cx, cy - b);
  APage.CurveTo(cx - a * k, cy - b, cx - a, cy - b * k, cx - a, cy);
  APage.CurveTo(cx - a, cy + b * k, cx - a * k, cy + b, cx, cy + b);
}

}  // namespace

void TvnPDPage::DrawEllipse(double aCenterX, double aCenterY, double aMajorRadius, double aMinorRadius,
                            double aPenWidth, TColor aPenColor, TColor aBrushColor, int32_t aOpacityStroke,
                            int32_t aOpacityFill) {
  CS();
  // The path is written before the width, opacity and colours. RuleC then works on the raw
  // colours, so a clNone pen with a coloured brush only fills.
  EllipsePath(*this, aCenterX, aCenterY, aMajorRadius, aMinorRadius);
  SetPenWidth(aPenWidth);
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetPenColor(Red(aPenColor), Green(aPenColor), Blue(aPenColor));
  SetBrushColor(Red(aBrushColor), Green(aBrushColor), Blue(aBrushColor));
  SetEvenOddFillMode(true);
  PAINT(RuleC(aPenColor, aBrushColor));
}

void TvnPDPage::DrawEllipse(double aCenterX, double aCenterY, double aMajorRadius, double aMinorRadius,
                            const TPen* APen, const TBrush* aBrush, int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  EllipsePath(*this, aCenterX, aCenterY, aMajorRadius, aMinorRadius);
  SetOpacity(aOpacityStroke, aOpacityFill);
  // Unlike most shapes, this one sets the pen width before its colour.
  if (APen) ApplyPen(*APen, true);
  if (aBrush) SetBrushColor(Red(aBrush->Color), Green(aBrush->Color), Blue(aBrush->Color));
  SetEvenOddFillMode(true);
  PAINT(RuleB(APen, aBrush));
}

void TvnPDPage::DrawPolygon(double aCenterX, double aCenterY, double aSideLength, int32_t aNumOfSides,
                            double aPenWidth, TColor aPenColor, TColor aFillColor, int32_t aOpacityStroke,
                            int32_t aOpacityFill) {
  CS();
  // Fewer than three sides make no polygon (and one or none would divide
  // by zero).
  if (aNumOfSides < 3) return;
  // For a square of side 10, r = 5 / tan(45°) = 5.
  const double r = aSideLength / 2 / std::tan(kPi / aNumOfSides);
  auto vertex = [&](int32_t i, double& x, double& y) {
    // The angle starts at π/2, and the subtracted sine puts vertex 0 at (cx, cy−r), above the
    // centre with y growing down the page. For the square above the vertices are (cx, cy−5),
    // (cx−5, cy), (cx, cy+5) and (cx+5, cy).
    const double t = i * 6.283185307179586 / aNumOfSides + 1.5707963267948966;
    x = aCenterX + r * std::cos(t);
    y = aCenterY - r * std::sin(t);
  };
  double x0, y0;
  vertex(0, x0, y0);
  MoveTo(x0, y0);
  for (int32_t i = 1; i < aNumOfSides; ++i) {
    double x, y;
    vertex(i, x, y);
    LineTo(x, y);
  }
  // The outline is closed by a line back to the first vertex, not by ClosePath.
  LineTo(x0, y0);
  SetPenWidth(aPenWidth);
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetPenColor(Red(aPenColor), Green(aPenColor), Blue(aPenColor));
  SetBrushColor(Red(aFillColor), Green(aFillColor), Blue(aFillColor));
  SetEvenOddFillMode(true);
  PAINT(RuleC(aPenColor, aFillColor));
}

namespace {

// The points of a closed point-list polygon: the first ANum, never more
// than given.
size_t PolygonCount(const TPDPoints& APoints, int32_t ANum) {
  // With 5 points, ANum 3 gives 3 and ANum 8 gives 5; an ANum of 0 or less gives 0.
  return ANum > 0 ? std::min(APoints.size(), static_cast<size_t>(ANum)) : 0;
}

}  // namespace

void TvnPDPage::DrawPolygon(const TPDPoints& aCoordinates, int32_t aNumOfSides, double aPenWidth, TColor aPenColor,
                            TColor aFillColor, int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  const size_t n = PolygonCount(aCoordinates, aNumOfSides);
  if (n == 0) return;
  MoveTo(aCoordinates[0].X, aCoordinates[0].Y);
  for (size_t i = 1; i < n; ++i) LineTo(aCoordinates[i].X, aCoordinates[i].Y);
  // With a single point this adds a zero-length line back to it.
  LineTo(aCoordinates[0].X, aCoordinates[0].Y);
  SetPenWidth(aPenWidth);
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetPenColor(Red(aPenColor), Green(aPenColor), Blue(aPenColor));
  SetBrushColor(Red(aFillColor), Green(aFillColor), Blue(aFillColor));
  SetEvenOddFillMode(true);
  PAINT(RuleC(aPenColor, aFillColor));
}

void TvnPDPage::DrawPolygon(const TPDPoints& aCoordinates, int32_t aNumOfSides, const TPen* APen,
                            const TBrush* aBrush, int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  const size_t n = PolygonCount(aCoordinates, aNumOfSides);
  if (n == 0) return;
  MoveTo(aCoordinates[0].X, aCoordinates[0].Y);
  for (size_t i = 1; i < n; ++i) LineTo(aCoordinates[i].X, aCoordinates[i].Y);
  LineTo(aCoordinates[0].X, aCoordinates[0].Y);
  if (APen) ApplyPen(*APen, false);
  if (aBrush) SetBrushColor(Red(aBrush->Color), Green(aBrush->Color), Blue(aBrush->Color));
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetEvenOddFillMode(true);
  PAINT(RuleB(APen, aBrush));
}

void TvnPDPage::DrawPolyline(const TPen* APen, const TBrush* aBrush, const TPDPoints& aPoints,
                             int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  if (aPoints.empty()) return;
  // A polyline is not closed back to its first point, but RuleA can still fill it.
  MoveTo(aPoints[0].X, aPoints[0].Y);
  for (size_t i = 1; i < aPoints.size(); ++i) LineTo(aPoints[i].X, aPoints[i].Y);
  if (APen) ApplyPen(*APen, false);
  if (aBrush) SetBrushColor(Red(aBrush->Color), Green(aBrush->Color), Blue(aBrush->Color));
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetEvenOddFillMode(true);
  PAINT(RuleA(APen, aBrush));
}

// AKind: 0 arc, 1 chord, 2 pie. Only the path; the caller paints.
void TvnPDPage::DrawArcFamily(int AKind, double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                              double Y4) {
  // Everything is flipped once here, so every path call below passes isNative true.
  Y1 = FlipY(Y1);
  Y2 = FlipY(Y2);
  Y3 = FlipY(Y3);
  Y4 = FlipY(Y4);
  // The centre and radii come from the bounding box: corners (0, 0) and (100, 50) give radii 50
  // and 25.
  const double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
  const double rx = std::fabs(X1 - X2) / 2, ry = std::fabs(Y1 - Y2) / 2;
  // Adding 180 matches pointAt, which subtracts the cosine and sine. Direction θ becomes s = θ +
  // 180, and pointAt(s) = (cx + rx·cos θ, cy + ry·sin θ). A start point to the right of the centre
  // gives θ = 0, s = 180 and the point (cx+rx, cy).
  double s = GetAngle(cx, cy, X3, Y3) + 180;
  double e = GetAngle(cx, cy, X4, Y4) + 180;
  while (e <= s) e += 360;
  auto pointAt = [&](double t, double& x, double& y) {
    x = cx - rx * std::cos(DegToRad(t));
    y = cy - ry * std::sin(DegToRad(t));
  };
  auto segment = [&](double A, double B) {
    A = DegToRad(A);
    B = DegToRad(B);
    const double half = (B - A) / 2;
    // k = 4/3·(1−cos h)/sin h sets the control-point length for a span of 2h. For a 90-degree span
    // h is 45°, and k = 4/3 · 0.2929 / 0.7071 ≈ 0.5523, the same as kEllipseK.
    const double k = 1.3333333333333333 * (1 - std::cos(half)) / std::sin(half);
    CurveTo(cx - rx * (std::cos(A) - k * std::sin(A)), cy - ry * (std::sin(A) + k * std::cos(A)),
            cx - rx * (std::cos(B) + k * std::sin(B)), cy - ry * (std::sin(B) - k * std::cos(B)),
            cx - rx * std::cos(B), cy - ry * std::sin(B), true);
  };
  double sx, sy;
  pointAt(s, sx, sy);
  MoveTo(sx, sy, true);
  // A pie first draws its start radius as a subpath of its own, then starts over at the start
  // point so the arc begins there; the end radius is added after the arc.
  if (AKind == 2) {
    LineTo(cx, cy, true);
    MoveTo(sx, sy, true);
  }
  // The sweep is cut into pieces of at most 90 degrees: a 200-degree sweep becomes 90, 90 and 20.
  while (e - s > 90) {
    segment(s, s + 90);
    s += 90;
  }
  if (s != e) segment(s, e);
  // A chord is closed by a straight line from the arc's end back to its start.
  if (AKind == 1) LineTo(sx, sy, true);
  if (AKind == 2) LineTo(cx, cy, true);
}

void TvnPDPage::DrawArc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                        const TPen* APen) {
  CS();
  if (APen) ApplyPen(*APen, false);
  DrawArcFamily(0, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  // Always strokes, even with a null pen.
  StrokePath();
}

void TvnPDPage::DrawChord(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                          const TPen* APen, const TBrush* aBrush, int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  if (APen) ApplyPen(*APen, false);
  if (aBrush) SetBrushColor(Red(aBrush->Color), Green(aBrush->Color), Blue(aBrush->Color));
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetEvenOddFillMode(true);
  DrawArcFamily(1, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  PAINT(RuleA(APen, aBrush));
}

void TvnPDPage::DrawPie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                        const TPen* APen, const TBrush* aBrush, int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  if (APen) ApplyPen(*APen, false);
  if (aBrush) SetBrushColor(Red(aBrush->Color), Green(aBrush->Color), Blue(aBrush->Color));
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetEvenOddFillMode(true);
  DrawArcFamily(2, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  PAINT(RuleA(APen, aBrush));
}

void TvnPDPage::DrawRoundRect(double X1, double Y1, double X2, double Y2, double X3, double Y3, const TPen* APen,
                              const TBrush* aBrush, int32_t aOpacityStroke, int32_t aOpacityFill) {
  CS();
  if (APen) ApplyPen(*APen, false);
  if (aBrush) {
    SetBrushColor(Red(aBrush->Color), Green(aBrush->Color), Blue(aBrush->Color));
    SetBrushStyle(*aBrush);
  }
  SetOpacity(aOpacityStroke, aOpacityFill);
  SetEvenOddFillMode(true);
  // X3 and Y3 are the width and height of the corner ellipse. One that is larger than the box is
  // cut to the box size plus 1: in a box 100 wide, X3 = 150 gives w = 101.
  double w = X3, h = Y3;
  if (h > std::fabs(Y2 - Y1)) h = std::fabs(Y2 - Y1) + 1;
  if (w > std::fabs(X2 - X1)) w = std::fabs(X2 - X1) + 1;
  // The top-left corner's box in user space.
  const double ya = FlipY(Y1), yb = FlipY(Y1 + h);
  const double x0 = std::min(X1, X1 + w), x4 = std::max(X1, X1 + w), x2 = (x0 + x4) / 2;
  const double e = (std::sqrt(2.0) - 1) * 4 / 3;
  // x2 is the middle of the corner box, and x1 and x3 are control points e·(half-width) either
  // side of it; the y values below work the same way, with y0 the upper edge in upward y.
  const double x1 = x2 - e * (x2 - x0), x3 = x2 + e * (x2 - x0);
  const double y0 = std::max(ya, yb), y4 = std::min(ya, yb), y2 = (y0 + y4) / 2;
  const double y1 = y2 - e * (y2 - y0), y3 = y2 + e * (y2 - y0);
  // dx and dy move the corner box to the right and bottom corners. For a box (0, 0)–(100, 60) with
  // X3 = Y3 = 20: w = h = 20, dx = 80, dy = 40, and the right edge lands at x4 + dx = 20 + 80 =
  // 100.
  const double dx = X2 - X1 - w, dy = Y2 - Y1 - h;
  // Starts in the middle of the top edge of the top-left corner and goes right, down the right
  // side, left along the bottom and up the left side, with one quarter curve at each corner.
  MoveTo(x2, y0, true);
  LineTo(x2 + dx, y0, true);
  CurveTo(x3 + dx, y0, x4 + dx, y1, x4 + dx, y2, true);
  LineTo(x4 + dx, y2 - dy, true);
  CurveTo(x4 + dx, y3 - dy, x3 + dx, y4 - dy, x2 + dx, y4 - dy, true);
  LineTo(x2, y4 - dy, true);
  CurveTo(x1, y4 - dy, x0, y3 - dy, x0, y2 - dy, true);
  LineTo(x0, y2, true);
  CurveTo(x0, y1, x1, y0, x2, y0, true);
  PAINT(RuleA(APen, aBrush));
}

void TvnPDPage::DrawPolyBezier(const TPDPoints& aPoints, const TPen* APen) {
  CS();
  // FFirstPoint stays true until the first MoveTo is written, and is still true on return when the
  // list is empty.
  FFirstPoint = true;
  if (APen) ApplyPen(*APen, false);
  if (aPoints.empty()) return;
  MoveTo(aPoints[0].X, aPoints[0].Y);
  FFirstPoint = false;
  // Only whole curves of three points are drawn. With 8 points last = 7/3·3 = 6, so curves use
  // points 1–3 and 4–6 and point 7 is dropped; a single point leaves only the MoveTo, which is
  // then stroked.
  const size_t last = (aPoints.size() - 1) / 3 * 3;
  for (size_t pos = 1; pos <= last; pos += 3)
    CurveTo(aPoints[pos].X, aPoints[pos].Y, aPoints[pos + 1].X, aPoints[pos + 1].Y, aPoints[pos + 2].X,
            aPoints[pos + 2].Y);
  StrokePath();
}

void TvnPDPage::PolyDraw(const TvnPolyDrawItem& AObject) {
  CS();
  // Only as far as both the codes and the points go.
  size_t n = AObject.FNoPoints > 0 ? static_cast<size_t>(AObject.FNoPoints) : 0;
  n = std::min({n, AObject.FOperations.size(), AObject.FPoints.size()});
  const TPDPoints& p = AObject.FPoints;
  size_t i = 0;
  while (i < n) {
    // Code 2 or 3 draws a line, 4 a Bezier and 6 a move; every other code skips its point.
    switch (AObject.FOperations[i]) {
      case 2:
      case 3:
        LineTo(p[i].X, p[i].Y);
        i += 1;
        break;
      case 4:
        // A Bezier wants this point and two more.
        if (i + 2 >= n) {
          // An unfinished curve ends the walk, and the remaining codes are ignored: with n = 5, a
          // 4 at i = 3 stops because 3 + 2 ≥ 5. A complete curve uses the three points at i, i+1
          // and i+2 and skips the codes of the last two.
          i = n;
          break;
        }
        CurveTo(p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
        i += 3;
        break;
      case 6:
        MoveTo(p[i].X, p[i].Y);
        i += 1;
        break;
      default:  // 5 and unknown codes: nothing
        i += 1;
        break;
    }
  }
  StrokePath();
}

void TvnPDPage::DrawPolyPolygon(const TvnPolyPolygonItem& AObject) {
  CS();
  const TPDPoints& p = AObject.FPoints;
  size_t offset = 0;
  // Each count takes the next points in turn. With 10 points and counts {4, 0, 8}: the first ring
  // uses 4, the 0 adds nothing, and the last ring is cut to min(8, 6) = 6. Each ring is closed by
  // a line back to its first point.
  for (int32_t count : AObject.FNoPoints) {
    if (offset >= p.size()) break;
    const size_t n = std::min(count > 0 ? static_cast<size_t>(count) : 0, p.size() - offset);
    if (n == 0) continue;
    MoveTo(p[offset].X, p[offset].Y);
    for (size_t i = 1; i < n; ++i) LineTo(p[offset + i].X, p[offset + i].Y);
    LineTo(p[offset].X, p[offset].Y);
    offset += n;
  }
  // The pen and brush are set once, after all rings, and even-odd filling is turned on only when
  // the rule fills and FillAlternate() is set.
  ApplyPen(AObject.Pen(), false);
  SetBrushColor(Red(AObject.Brush().Color), Green(AObject.Brush().Color), Blue(AObject.Brush().Color));
  const TPaint paint = RuleD(&AObject.Pen(), &AObject.Brush());
  if (paint != kStroke && AObject.FillAlternate()) SetEvenOddFillMode(true);
  PAINT(paint);
}

void TvnPDPage::DrawPolyPolyline(const TvnPolyShapeItem& AObject, bool IsClosed) {
  CS();
  const auto& shapes = AObject.Shapes();
  if (shapes.empty()) return;
  const TvnPolyShape& first = shapes.front();
  // Only the first shape decides whether anything is drawn. It needs a pen of nonzero width that
  // is not clear; failing that, it needs a closed figure with a brush that is not clear.
  if (!first.Pen || first.Pen->Width == 0 || first.Pen->Style == psClear) {
    if (!IsClosed) return;
    if (!first.Brush || first.Brush->Style == bsClear) return;
  }
  for (const TvnPolyShape& shape : shapes) {
    // A shape without a pen or brush keeps whatever the previous shape set.
    if (shape.Pen) ApplyPen(*shape.Pen, true);
    if (shape.Brush) SetBrushColor(Red(shape.Brush->Color), Green(shape.Brush->Color), Blue(shape.Brush->Color));
    const size_t n = std::min(shape.Points.size(), static_cast<size_t>(std::max(shape.Count, 0)));
    if (n > 0) {
      MoveTo(shape.Points[0].X, shape.Points[0].Y);
      for (size_t i = 1; i < n; ++i) LineTo(shape.Points[i].X, shape.Points[i].Y);
      if (IsClosed) LineTo(shape.Points[0].X, shape.Points[0].Y);
    }
    const TPen* pen = shape.Pen ? &*shape.Pen : nullptr;
    const TBrush* brush = shape.Brush ? &*shape.Brush : nullptr;
    const TPaint paint = RuleD(pen, brush);
    if (paint != kStroke && AObject.FillAlternate()) SetEvenOddFillMode(true);
    // Each shape is painted on its own, even when it has no points.
    PAINT(paint);
  }
}

#undef PAINT

// ---- Text and images ----

TvnTextExtent GetFontTextExtent(std::string_view AText, const vnFont::TvnFont& AFont) {
  // Empty text always measures zero wide, whatever MeasureText returns; the other fields are kept.
  TvnTextExtent e = MeasureText(AText, AFont);
  if (AText.empty()) e.Width = 0;
  return e;
}

void TvnPDPage::TextOut(const std::u16string& Text, const vnFont::TvnFont& AFont, double AX, double AY,
                        TvnWritingMode AWritingMode, int32_t AAngle) {
  TvnPDContentStream& w = CS();
  // The font colour becomes the brush colour, the non-stroking colour that filled glyphs are
  // painted with.
  const TColor c = vnFont::ColorToRGB(AFont.GetColor());
  SetBrushColor(Red(c), Green(c), Blue(c));
  w.TextOut(Text, AFont, AX, FlipY(AY), AWritingMode, AAngle);
  UpdateStreamLength();
}

void TvnPDPage::TextOut(const std::u16string& Text, const vnFont::TvnFont& AFont, double AX, double AY,
                        const TvnPDRect& aClipRect, TvnWritingMode AWritingMode, int32_t AAngle) {
  TvnPDContentStream& w = CS();
  // The clip's y is taken from the page's bottom on a copy: the caller's
  // rectangle stays as it was.
  TvnPDRect clip(aClipRect.Left(), GetPageHeight() - aClipRect.Bottom(), aClipRect.Right(), aClipRect.Bottom());
  w.TextOut(Text, AFont, AX, FlipY(AY), clip, AWritingMode, AAngle);
  UpdateStreamLength();
}

void TvnPDPage::UniCodeTextOut(const std::u16string& Text, const vnFont::TvnFont& AFont, double AX, double AY,
                               TvnWritingMode AWritingMode, int32_t AAngle) {
  TvnPDContentStream& w = CS();
  const TColor c = vnFont::ColorToRGB(AFont.GetColor());
  SetBrushColor(Red(c), Green(c), Blue(c));
  w.UniCodeTextOut(Text, AFont, AX, FlipY(AY), AWritingMode, AAngle);
  UpdateStreamLength();
}

void TvnPDPage::TextOut(const std::u16string&, const TvnPDRect&, double, double, const vnFont::TvnFont&, bool, bool,
                        double, double, TvnWritingMode, TvnHAlignment, TvnVAlignment, int32_t) {
  // Writes no text: it only makes sure the drawing stream exists and refreshes Length.
  CS();
  UpdateStreamLength();
}

TvnPDBaseObject* TvnPDPage::AddTextFont(const vnFont::TvnFont& AFont, std::string& ATag) {
  // The tag is cleared first, so every failure returns null with an empty tag.
  ATag.clear();
  TvnPDObjectHolder* base = TvnPDResource::BaseDocOf(FParentDoc);
  if (!base) return nullptr;
  // A page outside a document model has nobody to share its fonts with.
  auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
  // Pages of a TvnPDDocument draw on the document's shared font set; any other page gets a fresh
  // set of its own.
  const std::shared_ptr<TvnPDWriterFonts> fonts = doc ? doc->GetWriterFonts() : std::make_shared<TvnPDWriterFonts>();
  TvnPD8bitFont* font = fonts->SimpleFont(base, AFont);
  if (!font || font->GetName().empty()) return nullptr;
  ATag = NameWriterFont(*this, *font);
  // The call fails when the font has no name or when naming it on the page yields an empty tag.
  return ATag.empty() ? nullptr : font->BaseObject();
}

void TvnPDPage::TextOutU(const std::u16string&, const vnFont::TvnFont& AFont, double, double, TvnWritingMode,
                         int32_t) {
  // Only the brush colour is set from the font; no text is written and Length is not refreshed.
  CS();
  const TColor c = vnFont::ColorToRGB(AFont.GetColor());
  SetBrushColor(Red(c), Green(c), Blue(c));
}

void TvnPDPage::InsertImage(double AX, double AY, TvnStream* AStream, TvnOutFormat AImageFormat, bool AInLine,
                            double AWidth, double AHeight, int32_t AAngle, TvnImageOutFormat OutFormat) {
  TvnPDContentStream& w = CS();
  // Only Y is flipped; width, height and angle go to the writer unchanged.
  w.InsertImage(AX, FlipY(AY), AStream, AImageFormat, AInLine, AWidth, AHeight, AAngle, OutFormat);
  UpdateStreamLength();
}
