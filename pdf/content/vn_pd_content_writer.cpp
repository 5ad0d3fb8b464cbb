// The writing half of the content stream object: paths, colours, the pen
// settings and opacity, appended as content text to the stream the object
// stands on.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/vn_pd_object_holder.h"
#include "pdf/content/vn_pd_writable_page.h"
#include "pdf/graphics/vn_pd_gstate.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace vnContentWriter {

// Rounds to ADigits decimals (clamped to 0..18) in fixed notation, with NaN and infinities written
// as 0; a result that is only zeros, as "-0.00" from -0.0001 at two digits, loses its minus sign
// and reads "0.00".
std::string Fixed(double AValue, int ADigits) {
  if (!std::isfinite(AValue)) AValue = 0;
  ADigits = std::clamp(ADigits, 0, 18);
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, ADigits);
  if (r.ec != std::errc()) return "0";
  std::string s(buf, r.ptr);
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

}  // namespace vnContentWriter

namespace {

std::string N(double AValue) { return vnMethods::FormatNumber(AValue); }

}  // namespace

// Null when the parent element is not a writable page; the methods that need the page then fall
// back to an unrotated origin at (0, 0) or do nothing.
TvnPDWritablePage* TvnPDContentStream::Page() const { return dynamic_cast<TvnPDWritablePage*>(FParentElement); }

// Appends to the end of the stream's data whatever the stream position was; when the object does
// not stand on a stream with data, the text is dropped.
void TvnPDContentStream::Emit(std::string_view AText) {
  if (!FBaseObject || !FBaseObject->IsStream()) return;
  auto* stream = static_cast<TvnPDStream*>(FBaseObject);
  TvnStream* data = stream->GetStream();
  if (!data) return;
  data->SetPosition(0, soEnd);
  stream->Write(AText);
  // What the interpreter read before is stale now.
  FDataLoaded = false;
  FData.reset();
}

// Any value other than 90, 180 or 270, such as -90 or 450, takes the unrotated branch in MapPoint.
int32_t TvnPDContentStream::PageRotate() {
  TvnPDWritablePage* page = Page();
  return page ? page->GetRotate() : 0;
}

// The crop box is preferred to the media box; the minimum of each pair gives the lower-left corner
// even when a box's corners are stored swapped.
void TvnPDContentStream::BoxOrigin(double& ALeft, double& ABottom) {
  ALeft = 0;
  ABottom = 0;
  TvnPDWritablePage* page = Page();
  if (!page) return;
  TvnPDRect* box = page->GetCropbox();
  if (!box) box = page->GetMediabox();
  if (!box) return;
  ALeft = std::min(box->Left(), box->Right());
  ABottom = std::min(box->Top(), box->Bottom());
}

// Rotation inside the box, then the box's lower-left corner: a point keeps
// its place relative to the page as it is shown, whatever the rotation and
// wherever the box lies.
void TvnPDContentStream::MapPoint(double AX, double AY, double& AOutX, double& AOutY) {
  double l = 0, b = 0;
  BoxOrigin(l, b);
  TvnPDWritablePage* page = Page();
  // Without a page, the default size of 612 by 792 is used.
  const double w = page ? page->GetPageWidth() : 612;
  const double h = page ? page->GetPageHeight() : 792;
  // Example with the box at (0, 0), w = 612: at 90 degrees, (100, 50) becomes (612 - 50, 100) =
  // (562, 100).
  switch (PageRotate()) {
    case 90:
      AOutX = l + w - AY;
      AOutY = b + AX;
      break;
    case 180:
      AOutX = l + w - AX;
      AOutY = b + h - AY;
      break;
    case 270:
      AOutX = l + AY;
      AOutY = b + h - AX;
      break;
    default:
      AOutX = l + AX;
      AOutY = b + AY;
      break;
  }
}

void TvnPDContentStream::MoveTo(double AX, double AY) {
  double x, y;
  MapPoint(AX, AY, x, y);
  Emit(N(x) + " " + N(y) + " m\r\n");
}

void TvnPDContentStream::LineTo(double AX, double AY) {
  double x, y;
  MapPoint(AX, AY, x, y);
  Emit(N(x) + " " + N(y) + " l\r\n");
}

void TvnPDContentStream::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  double p[6];
  MapPoint(X1, Y1, p[0], p[1]);
  MapPoint(X2, Y2, p[2], p[3]);
  MapPoint(X3, Y3, p[4], p[5]);
  std::string s;
  for (double v : p) s += N(v) + " ";
  Emit(s + "c\r\n");
}

// Unrotated, X1 = 10, Y1 = 50, X2 = 30, Y2 = 20 writes corner (10, 20), width 20, height 30.
void TvnPDContentStream::Rectangle(double X1, double Y1, double X2, double Y2) {
  double ax, ay, bx, by;
  MapPoint(X1, Y2, ax, ay);
  MapPoint(X2, Y1, bx, by);
  std::string s;
  if (PageRotate() == 0) {
    // Written as given: corner (X1, Y2), width X2 - X1, height Y1 - Y2.
    s = N(ax) + " " + N(ay) + " " + N(X2 - X1) + " " + N(Y1 - Y2);
  } else {
    // Rotated, both opposite corners are mapped and the lower one is taken: at 180 degrees on 612
    // by 792, (10, 20) and (30, 50) map to (602, 772) and (582, 742), giving "582 742 20 30".
    s = N(std::min(ax, bx)) + " " + N(std::min(ay, by)) + " " + N(std::fabs(bx - ax)) + " " + N(std::fabs(by - ay));
  }
  Emit(s + " re\r\n");
}

void TvnPDContentStream::ClosePath() { Emit("h\r\n"); }
// FEvenOddFillMode picks the even-odd form of each fill operator here and in the combined
// fill-and-stroke methods below.
void TvnPDContentStream::FillPath() { Emit(FEvenOddFillMode ? "f*\r\n" : "f\r\n"); }
void TvnPDContentStream::StrokePath() { Emit("S\r\n"); }
void TvnPDContentStream::FillAndStrokePath() { Emit(FEvenOddFillMode ? "B*\r\n" : "B\r\n"); }
void TvnPDContentStream::CloseAndStrokePath() { Emit("s\r\n"); }
void TvnPDContentStream::CloseFillAndStrokePath() { Emit(FEvenOddFillMode ? "b*\r\n" : "b\r\n"); }
void TvnPDContentStream::EndPath() { Emit("n\r\n"); }
void TvnPDContentStream::Save() { Emit("q\r\n"); }
void TvnPDContentStream::Restore() { Emit("Q\r\n"); }

void TvnPDContentStream::SetBrushColor(uint8_t AR, uint8_t AG, uint8_t AB) {
  Emit(vnMethods::RGBToPDFColor(AR, AG, AB) + " rg\r\n");
}

void TvnPDContentStream::SetPenColor(uint8_t AR, uint8_t AG, uint8_t AB) {
  Emit(vnMethods::RGBToPDFColor(AR, AG, AB) + " RG\r\n");
}

void TvnPDContentStream::SetPenWidth(double AValue) { Emit(N(AValue) + " w\r\n"); }

void TvnPDContentStream::SetTextRenderMode(TTextRenderMode AValue) {
  Emit(std::to_string(static_cast<int>(AValue)) + " Tr\r\n");
}

void TvnPDContentStream::SetDashPattern() {
  // Tables indexed by FPenStyle, FPenJoinStyle and FPenCapStyle; an empty entry writes nothing for
  // that setting, and when all three are empty no text is emitted.
  static const char* const kDash[] = {"[]0", "[16 8]0", "[3 4]0", "[8 4 2 4]0", "[8 4 2 4 2 8]0", "", "", "", ""};
  static const char* const kJoin[] = {"", "2 j ", "0 j ", "1 j "};
  static const char* const kCap[] = {"", "1 J ", "2 J ", "0 J "};
  std::string s = kDash[FPenStyle];
  if (!s.empty()) s += " d ";
  // Join index 1 writes PDF join 2 (bevel), 2 writes 0 (miter), 3 writes 1 (round); caps map 1, 2,
  // 3 to PDF caps 1, 2, 0.
  s += kJoin[FPenJoinStyle];
  s += kCap[FPenCapStyle];
  if (!s.empty()) Emit(s);
}

// Brush styles not listed give an empty name.
std::string TvnPDContentStream::GetPattern(TBrushStyle ABrushStyle) {
  switch (ABrushStyle) {
    case bsHorizontal: return "PH";
    case bsVertical: return "PV";
    case bsFDiagonal: return "PFD";
    case bsBDiagonal: return "PBD";
    case bsCross: return "PC";
    case bsDiagCross: return "PDC";
    default: return {};
  }
}

// The clone stands on the same base object and carries over FWriterFonts; the rest of its state
// starts fresh from the constructor.
std::unique_ptr<TvnPDContentStream> TvnPDContentStream::Clone() const {
  auto c = std::make_unique<TvnPDContentStream>(FParentDoc, FParentElement, FBaseObject);
  c->FWriterFonts = FWriterFonts;
  return c;
}

// Only a page without resources gets one, an empty Resources dictionary, so SetOpacity has
// somewhere to register its state.
void TvnPDContentStream::EnsureResources() {
  TvnPDWritablePage* page = Page();
  if (!page || page->GetResource()) return;
  TvnPDDictionary* dict = page->GetDict();
  TvnPDObjectHolder* doc = TvnPDResource::BaseDocOf(FParentDoc);
  if (dict) dict->SetKeyValue("Resources", std::make_unique<TvnPDDictionary>(doc));
}

void TvnPDContentStream::SetOpacity(int32_t AStrokeValue, int32_t AFillValue) {
  TvnPDWritablePage* page = Page();
  TvnPDObjectHolder* doc = TvnPDResource::BaseDocOf(FParentDoc);
  if (!page || !doc) return;
  // Percentages out of range are clamped: 150 and 40 become alpha 1.0 and 0.4.
  AStrokeValue = std::clamp(AStrokeValue, 0, 100);
  AFillValue = std::clamp(AFillValue, 0, 100);
  const double stroke = AStrokeValue / 100.0;
  const double fill = AFillValue / 100.0;
  EnsureResources();
  TvnPDResource* res = page->GetResource();
  if (!res) return;
  // The previous state is reused only when both alphas match it exactly.
  if (!FPrevGStateTag.empty()) {
    // A state that is gone (resources replaced) is made again below.
    TvnPDGState* prev = res->LookUpGState(FPrevGStateTag);
    if (prev && prev->GetStrokeAlpha() == stroke && prev->GetNonStrokeAlpha() == fill) {
      Emit("/" + FPrevGStateTag + " gs\r\n");
      return;
    }
  }
  // A fresh ExtGState name, with the dictionary made an indirect object that the document
  // collection takes over; the page resource then refers to it by the raw pointer.
  const std::string name = res->GetResourceName(resExtGState);
  auto dict = std::make_unique<TvnPDDictionary>(doc->NewObjectNumber(), 0, doc);
  dict->Add("Type", std::make_unique<TvnPDName>("ExtGState"));
  dict->Add("ca", std::make_unique<TvnPDReal>(fill));
  dict->Add("CA", std::make_unique<TvnPDReal>(stroke));
  TvnPDDictionary* raw = dict.get();
  doc->AddToCollection(std::move(dict));
  page->AddResource(resExtGState, name, raw);
  FPrevGStateTag = name;
  Emit("/" + name + " gs\r\n");
}
