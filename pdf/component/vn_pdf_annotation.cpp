/*
 * Wraps the document model's annotations for the component. TvnPDFAnnotation holds a pointer to a
 * model annotation, which it either owns or only refers to. Each subclass reaches its model kind
 * through a dynamic_cast; when that cast fails, or there is no annotation, getters return fixed
 * defaults and setters do nothing. Texts are converted between UTF-16 and model byte strings, and
 * colours between packed RGB bytes and model colour values. Once a measurement unit is set,
 * getters for geometry return converted values. The first SetMeasurementUnit call also rewrites
 * the stored geometry from that unit into points. Link annotations keep a wrapper for their action
 * and take ownership of actions assigned to them.
 */
#include "pdf/component/vn_pdf_annotation.h"

#include <cmath>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_caret_annot.h"
#include "pdf/annotations/vn_pd_circle_annot.h"
#include "pdf/annotations/vn_pd_free_text_annot.h"
#include "pdf/annotations/vn_pd_ink_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/annotations/vn_pd_mark_up_annot.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_destination.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace {

// Writes no byte-order mark, so text written here comes back through the AnsiToWide branch of
// FromModel unless its first two bytes happen to be 0xFE 0xFF.
std::string ToModel(const std::u16string& AText) { return vnMethods::WideToAnsi(AText); }
// A text string of the model: UTF-16BE after its byte-order mark, else
// Windows-1252 bytes.
std::u16string FromModel(const std::string& AText) {
  // Needs at least two bytes for a byte-order mark. Empty and one-byte texts always take the
  // Windows-1252 branch.
  if (AText.size() >= 2 && static_cast<unsigned char>(AText[0]) == 0xFE &&
      static_cast<unsigned char>(AText[1]) == 0xFF)
    return vnMethods::UTF16BEToWide(std::string_view(AText).substr(2));
  return vnMethods::AnsiToWide(AText);
}

// One colour component (0..1) as a byte: times 255, half to even, low 8
// bits. A value that is no finite number of sane size gives 0.
uint32_t ComponentByte(double AValue) {
  // Example: 0.5 gives 127.5, which rounds to the even 128. 1.0 gives 255. Values outside 0..1
  // keep only the low byte, so 1.5 gives 382 & 0xFF = 126.
  const double v = AValue * 255.0;
  // NaN and infinities fail isfinite. The 1e15 bound keeps the later int64 conversion well inside
  // its range.
  if (!std::isfinite(v) || std::fabs(v) > 1e15) return 0;
  const auto n = static_cast<int64_t>(std::nearbyint(v));  // the default rounding mode: half to even
  return static_cast<uint32_t>(n) & 0xFF;
}

// dynamic_cast yields null both for a null annotation and for one of another kind. Every subclass
// accessor below uses that to fall back to its default.
template <class T>
T* As(TvnPDAnnot* AAnnot) {
  return dynamic_cast<T*>(AAnnot);
}

// The model's interior colour of the three kinds that have one with the
// transparent interior flag.
template <class T>
TColor InteriorOf(TvnPDAnnot* AAnnot, TColor ADefault) {
  // ADefault is what a mismatched or missing annotation reads as. Line and circle callers pass 0,
  // the square caller passes 0x00FFFF.
  T* a = As<T>(AAnnot);
  return a ? ModelColorToColor(a->GetInteriorColor()) : ADefault;
}
template <class T>
void SetInteriorOf(TvnPDAnnot* AAnnot, TColor AValue) {
  // The colour is written even when it is clNone; clNone additionally sets the transparent flag.
  // Nothing in this code clears that flag, so a later real colour leaves it set.
  T* a = As<T>(AAnnot);
  if (!a) return;
  a->SetInteriorColor(ColorToModelColor(AValue));
  if (AValue == clNone) a->SetTransparantInterior(true);
}

// Maps by numeric value. Any model value past laNone reads as laNone.
vnExPDFDoc::TvnLineStyle LineStyleToComponent(TvnLineStyle AValue) {
  const auto n = static_cast<unsigned>(AValue);
  return n <= vnExPDFDoc::laNone ? static_cast<vnExPDFDoc::TvnLineStyle>(n) : vnExPDFDoc::laNone;
}
// Returns false for values past laNone, so the setters that call it leave the model unchanged.
bool LineStyleToModel(vnExPDFDoc::TvnLineStyle AValue, TvnLineStyle& AModel) {
  if (AValue > vnExPDFDoc::laNone) return false;
  AModel = static_cast<TvnLineStyle>(AValue);
  return true;
}

}  // namespace

// Packs red into the low byte, green into bits 8..15 and blue into bits 16..23. Gray repeats v[0].
// CMYK example: C 0, M 1, Y 0, K 0.5 gives r 0.5, g 0, b 0.5, which packs as 0x800080. Transparent
// reads as 0.
TColor ModelColorToColor(const TvnPDColorValue& AValue) {
  const auto& v = AValue.Value;
  double r = v[0], g = v[1], b = v[2];
  switch (AValue.ColorSpace) {
    case TvnPDColorSpaceType::DeviceGray:
      g = b = r;
      break;
    case TvnPDColorSpaceType::DeviceCMYK:
      r = (1 - v[0]) * (1 - v[3]);
      g = (1 - v[1]) * (1 - v[3]);
      b = (1 - v[2]) * (1 - v[3]);
      break;
    case TvnPDColorSpaceType::Transparent:
      r = g = b = 0;
      break;
    case TvnPDColorSpaceType::DeviceRGB:
      break;
  }
  return ComponentByte(r) | (ComponentByte(g) << 8) | (ComponentByte(b) << 16);
}

// The inverse of the packing above, always in DeviceRGB with the fourth component 0. Example:
// 0x0080FF gives r 1.0, g 128/255, b 0. ModelColorToColor maps these values back to the same
// bytes.
TvnPDColorValue ColorToModelColor(TColor AValue) {
  TvnPDColorValue c;
  c.ColorSpace = TvnPDColorSpaceType::DeviceRGB;
  c.Value = {(AValue & 0xFF) / 255.0, ((AValue >> 8) & 0xFF) / 255.0, ((AValue >> 16) & 0xFF) / 255.0, 0.0};
  return c;
}

// Splits on commas and also on runs of blanks, where a blank is any byte up to the space
// character. A double-quoted item may hold commas and blanks, and a doubled quote inside it is one
// quote; an unterminated quote takes the rest of the text. Example: `1, 2 "a,""b"""` gives 1, 2
// and a,"b". `1,,2` gives 1, an empty item and 2. Empty or blank-only text gives no items.
std::vector<std::string> SplitCommaText(std::string_view AText) {
  std::vector<std::string> items;
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t i = 0;
  const size_t n = AText.size();
  while (i < n && blank(AText[i])) ++i;
  while (i < n) {
    std::string item;
    if (AText[i] == '"') {
      ++i;
      while (i < n) {
        if (AText[i] == '"') {
          if (i + 1 < n && AText[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += AText[i++];
      }
    } else {
      while (i < n && AText[i] != ',' && !blank(AText[i])) item += AText[i++];
    }
    items.push_back(std::move(item));
    while (i < n && blank(AText[i])) ++i;
    if (i < n && AText[i] == ',') {
      ++i;
      while (i < n && blank(AText[i])) ++i;
      if (i >= n) items.emplace_back();  // a trailing comma ends with an empty item
    }
  }
  return items;
}

// ---- TvnPDFAnnotation ----

TvnPDFAnnotation::TvnPDFAnnotation(TvnPDAnnot* AObject) : FAnnot(AObject), FAnnotIsExternal(true) {}

TvnPDFAnnotation::TvnPDFAnnotation(std::unique_ptr<TvnPDAnnot> AOwned)
    : FAnnot(AOwned.get()), FOwned(std::move(AOwned)) {}

TvnPDFAnnotation::~TvnPDFAnnotation() = default;

// Before any unit is set, stored values are read as points unchanged. Afterwards every geometry
// getter passes them through PointsToUnit. Setters do not pass through this and write their value
// as given.
double TvnPDFAnnotation::Converted(double APoints) const {
  return FIsSetMeasurementUnit ? PointsToUnit(FMeasurementUnit, APoints) : APoints;
}

namespace {
enum class TSide { Left, Top, Right, Bottom };
double SideOf(const TvnPDRect& R, TSide S) {
  switch (S) {
    case TSide::Left:
      return R.Left();
    case TSide::Top:
      return R.Top();
    case TSide::Right:
      return R.Right();
    case TSide::Bottom:
      return R.Bottom();
  }
  return 0;
}
// Reads 0 when there is no annotation or it has no rectangle.
double ReadSide(TvnPDAnnot* A, TSide S) {
  if (!A) return 0;
  TvnPDRect* r = A->GetRect();
  return r ? SideOf(*r, S) : 0;
}
// Builds a fresh rectangle from the four current sides, changes one side and hands the whole
// rectangle to SetRect rather than editing the model's rectangle in place.
void WriteSide(TvnPDAnnot* A, TSide S, double V) {
  if (!A) return;
  TvnPDRect* r = A->GetRect();
  if (!r) return;
  TvnPDRect copy(r->Left(), r->Top(), r->Right(), r->Bottom());
  switch (S) {
    case TSide::Left:
      copy.SetLeft(V);
      break;
    case TSide::Top:
      copy.SetTop(V);
      break;
    case TSide::Right:
      copy.SetRight(V);
      break;
    case TSide::Bottom:
      copy.SetBottom(V);
      break;
  }
  A->SetRect(copy);
}
}  // namespace

double TvnPDFAnnotation::GetRectLeft() const { return Converted(ReadSide(FAnnot, TSide::Left)); }
double TvnPDFAnnotation::GetRectTop() const { return Converted(ReadSide(FAnnot, TSide::Top)); }
double TvnPDFAnnotation::GetRectRight() const { return Converted(ReadSide(FAnnot, TSide::Right)); }
double TvnPDFAnnotation::GetRectBottom() const { return Converted(ReadSide(FAnnot, TSide::Bottom)); }
void TvnPDFAnnotation::SetRectLeft(double AValue) { WriteSide(FAnnot, TSide::Left, AValue); }
void TvnPDFAnnotation::SetRectTop(double AValue) { WriteSide(FAnnot, TSide::Top, AValue); }
void TvnPDFAnnotation::SetRectRight(double AValue) { WriteSide(FAnnot, TSide::Right, AValue); }
void TvnPDFAnnotation::SetRectBottom(double AValue) { WriteSide(FAnnot, TSide::Bottom, AValue); }

// Checks for a rectangle once up front. Each side then goes through its own read, copy and SetRect
// round, four writes in all.
void TvnPDFAnnotation::SetBounds(double ALeft, double ATop, double ARight, double ABottom) {
  if (!FAnnot || !FAnnot->GetRect()) return;
  SetRectTop(ATop);
  SetRectLeft(ALeft);
  SetRectRight(ARight);
  SetRectBottom(ABottom);
}

// Read through Converted but written as given, like the rectangle sides.
double TvnPDFAnnotation::GetBorderWidth() const { return FAnnot ? Converted(FAnnot->GetBorderWidth()) : 0; }
void TvnPDFAnnotation::SetBorderWidth(double AValue) {
  if (FAnnot) FAnnot->SetBorderWidth(AValue);
}

// Maps by numeric value. Model values past bsUnderline read as bsSolid, and the setter ignores
// them.
vnExPDFDoc::TvnAnnotBorderStyle TvnPDFAnnotation::GetBorderStyle() const {
  if (!FAnnot) return vnExPDFDoc::bsSolid;
  const auto n = static_cast<unsigned>(FAnnot->GetBorderStyle());
  return n <= vnExPDFDoc::bsUnderline ? static_cast<vnExPDFDoc::TvnAnnotBorderStyle>(n) : vnExPDFDoc::bsSolid;
}
void TvnPDFAnnotation::SetBorderStyle(vnExPDFDoc::TvnAnnotBorderStyle AValue) {
  if (FAnnot && AValue <= vnExPDFDoc::bsUnderline) FAnnot->SetBorderStyle(static_cast<TvnAnnotBorderStyle>(AValue));
}

// The model's general annotation colour. A free-text annotation also uses it as its border colour.
TColor TvnPDFAnnotation::GetBackgroundColor() const { return FAnnot ? ModelColorToColor(FAnnot->GetColor()) : 0; }
void TvnPDFAnnotation::SetBackgroundColor(TColor AValue) {
  if (FAnnot) FAnnot->SetColor(ColorToModelColor(AValue));
}

std::u16string TvnPDFAnnotation::GetContents() const { return FAnnot ? FromModel(FAnnot->GetContents()) : u""; }
void TvnPDFAnnotation::SetContents(const std::u16string& AValue) {
  if (FAnnot) FAnnot->SetContents(ToModel(AValue));
}
std::u16string TvnPDFAnnotation::GetName() const { return FAnnot ? FromModel(FAnnot->GetName()) : u""; }
void TvnPDFAnnotation::SetName(const std::u16string& AValue) {
  if (FAnnot) FAnnot->SetName(ToModel(AValue));
}
std::u16string TvnPDFAnnotation::GetAnnotTitle() const { return FAnnot ? FromModel(FAnnot->GetTitle()) : u""; }
void TvnPDFAnnotation::SetAnnotTitle(const std::u16string& AValue) {
  if (FAnnot) FAnnot->SetTitle(ToModel(AValue));
}

// Casts the model kind by number with no range check; only a missing annotation falls back to
// annotText.
vnExPDFDoc::TvnPDAnnotType TvnPDFAnnotation::GetAnnotType() const {
  if (!FAnnot) return vnExPDFDoc::annotText;
  return static_cast<vnExPDFDoc::TvnPDAnnotType>(static_cast<unsigned>(FAnnot->GetAnnotType()));
}

double TvnPDFAnnotation::GetOpacity() const { return FAnnot ? FAnnot->GetOpacity() : 0; }
void TvnPDFAnnotation::SetOpacity(double AValue) {
  if (FAnnot) FAnnot->SetOpacity(AValue);
}
int32_t TvnPDFAnnotation::GetRotate() const { return FAnnot ? FAnnot->GetRotate() : 0; }
void TvnPDFAnnotation::SetRotate(int32_t AValue) {
  if (FAnnot) FAnnot->SetRotate(AValue);
}

// The unit is stored before the sides are read and the flag is set only afterwards. On the first
// call the getters return raw values, so a stored left of 10 becomes UnitToPoints(unit, 10). On
// later calls the getters already apply PointsToUnit with the new unit, so the round trip leaves
// the stored points about the same and only changes how they read.
void TvnPDFAnnotation::ConvertBase(TvnMeasurementUnit AUnit) {
  FMeasurementUnit = AUnit;
  if (FAnnot && FAnnot->GetRect()) {
    SetRectLeft(UnitToPoints(AUnit, GetRectLeft()));
    SetRectTop(UnitToPoints(AUnit, GetRectTop()));
    SetRectRight(UnitToPoints(AUnit, GetRectRight()));
    SetRectBottom(UnitToPoints(AUnit, GetRectBottom()));
  }
  SetBorderWidth(UnitToPoints(AUnit, GetBorderWidth()));
  FIsSetMeasurementUnit = true;
}

// The base version converts only the rectangle and border width. Line, polygon, polyline, ink and
// markup annotations add their own geometry on top.
void TvnPDFAnnotation::SetMeasurementUnit(TvnMeasurementUnit AUnit) { ConvertBase(AUnit); }

// Each item that SplitCommaText yields is passed through StrToFloatDot. For example "10, 20 30"
// gives three numbers.
std::vector<double> TvnPDFAnnotation::ParseNumbers(std::string_view AText) {
  std::vector<double> numbers;
  for (const std::string& item : SplitCommaText(AText)) numbers.push_back(vnPDFUtils::StrToFloatDot(item));
  return numbers;
}

// Converts each number with UnitToPoints and joins the results with bare commas and no spaces. An
// empty list gives an empty text.
std::string TvnPDFAnnotation::JoinConverted(const std::vector<double>& ANumbers, TvnMeasurementUnit AUnit) {
  std::string text;
  for (size_t i = 0; i < ANumbers.size(); ++i) {
    if (i) text += ',';
    text += vnPDFUtils::FloatToStrDot(UnitToPoints(AUnit, ANumbers[i]));
  }
  return text;
}

// ---- line ----

TvnPDFLineAnnotation::TvnPDFLineAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDLineAnnot>()) {}

// Endpoints read converted like the rectangle, while the setters below store their value as given.
double TvnPDFLineAnnotation::GetX1() const {
  auto* a = As<TvnPDLineAnnot>(FAnnot);
  return a ? Converted(a->GetX1()) : 0;
}
double TvnPDFLineAnnotation::GetY1() const {
  auto* a = As<TvnPDLineAnnot>(FAnnot);
  return a ? Converted(a->GetY1()) : 0;
}
double TvnPDFLineAnnotation::GetX2() const {
  auto* a = As<TvnPDLineAnnot>(FAnnot);
  return a ? Converted(a->GetX2()) : 0;
}
double TvnPDFLineAnnotation::GetY2() const {
  auto* a = As<TvnPDLineAnnot>(FAnnot);
  return a ? Converted(a->GetY2()) : 0;
}
void TvnPDFLineAnnotation::SetX1(double AValue) {
  if (auto* a = As<TvnPDLineAnnot>(FAnnot)) a->SetX1(AValue);
}
void TvnPDFLineAnnotation::SetY1(double AValue) {
  if (auto* a = As<TvnPDLineAnnot>(FAnnot)) a->SetY1(AValue);
}
void TvnPDFLineAnnotation::SetX2(double AValue) {
  if (auto* a = As<TvnPDLineAnnot>(FAnnot)) a->SetX2(AValue);
}
void TvnPDFLineAnnotation::SetY2(double AValue) {
  if (auto* a = As<TvnPDLineAnnot>(FAnnot)) a->SetY2(AValue);
}
// Sets the four endpoint coordinates independently, so the order of the calls has no effect.
void TvnPDFLineAnnotation::vnLine(double XX1, double YY1, double XX2, double YY2) {
  SetX1(XX1);
  SetY1(YY1);
  SetX2(XX2);
  SetY2(YY2);
}

vnExPDFDoc::TvnLineStyle TvnPDFLineAnnotation::GetLineBeginingStyle() const {
  auto* a = As<TvnPDLineAnnot>(FAnnot);
  return a ? LineStyleToComponent(a->GetLineBeginningStyle()) : vnExPDFDoc::laNone;
}
void TvnPDFLineAnnotation::SetLineBeginingStyle(vnExPDFDoc::TvnLineStyle AValue) {
  TvnLineStyle s;
  if (auto* a = As<TvnPDLineAnnot>(FAnnot); a && LineStyleToModel(AValue, s)) a->SetLineBeginningStyle(s);
}
vnExPDFDoc::TvnLineStyle TvnPDFLineAnnotation::GetLineEndingStyle() const {
  auto* a = As<TvnPDLineAnnot>(FAnnot);
  return a ? LineStyleToComponent(a->GetLineEndingStyle()) : vnExPDFDoc::laNone;
}
void TvnPDFLineAnnotation::SetLineEndingStyle(vnExPDFDoc::TvnLineStyle AValue) {
  TvnLineStyle s;
  if (auto* a = As<TvnPDLineAnnot>(FAnnot); a && LineStyleToModel(AValue, s)) a->SetLineEndingStyle(s);
}

TColor TvnPDFLineAnnotation::GetLineInteriorColor() const { return InteriorOf<TvnPDLineAnnot>(FAnnot, 0); }
void TvnPDFLineAnnotation::SetLineInteriorColor(TColor AValue) { SetInteriorOf<TvnPDLineAnnot>(FAnnot, AValue); }

// The flag must be read before ConvertBase sets it. Only the first call rewrites the endpoints
// from the unit into points, so later calls do not scale them again. The endpoints are read
// straight from the model, not through GetX1, to get the raw values.
void TvnPDFLineAnnotation::SetMeasurementUnit(TvnMeasurementUnit AUnit) {
  const bool first = !FIsSetMeasurementUnit;
  ConvertBase(AUnit);
  if (auto* a = As<TvnPDLineAnnot>(FAnnot); a && first) {
    a->SetX1(UnitToPoints(AUnit, a->GetX1()));
    a->SetX2(UnitToPoints(AUnit, a->GetX2()));
    a->SetY1(UnitToPoints(AUnit, a->GetY1()));
    a->SetY2(UnitToPoints(AUnit, a->GetY2()));
  }
}

// ---- circle, square ----

TvnPDFCircleAnnotation::TvnPDFCircleAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDCircleAnnot>()) {}
// A circle's interior defaults to 0 when the annotation is of another kind.
TColor TvnPDFCircleAnnotation::GetCircleInteriorColor() const { return InteriorOf<TvnPDCircleAnnot>(FAnnot, 0); }
void TvnPDFCircleAnnotation::SetCircleInteriorColor(TColor AValue) { SetInteriorOf<TvnPDCircleAnnot>(FAnnot, AValue); }
// Reads false when the annotation is missing or of another kind.
bool TvnPDFCircleAnnotation::GetIsCloudy() const {
  auto* a = As<TvnPDCircleAnnot>(FAnnot);
  return a && a->GetIsCloudy();
}
void TvnPDFCircleAnnotation::SetIsCloudy(bool AValue) {
  if (auto* a = As<TvnPDCircleAnnot>(FAnnot)) a->SetIsCloudy(AValue);
}
double TvnPDFCircleAnnotation::GetIntensity() const {
  auto* a = As<TvnPDCircleAnnot>(FAnnot);
  return a ? a->GetIntensity() : 0;
}
void TvnPDFCircleAnnotation::SetIntensity(double AValue) {
  if (auto* a = As<TvnPDCircleAnnot>(FAnnot)) a->SetIntensity(AValue);
}

TvnPDFSquareAnnotation::TvnPDFSquareAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDSquareAnnot>()) {}
// The default 0x00FFFF reads as red 255, green 255, blue 0 in ModelColorToColor's layout.
TColor TvnPDFSquareAnnotation::GetInteriorColor() const { return InteriorOf<TvnPDSquareAnnot>(FAnnot, 0x00FFFF); }
void TvnPDFSquareAnnotation::SetInteriorColor(TColor AValue) { SetInteriorOf<TvnPDSquareAnnot>(FAnnot, AValue); }
bool TvnPDFSquareAnnotation::GetIsCloudy() const {
  auto* a = As<TvnPDSquareAnnot>(FAnnot);
  return a && a->GetIsCloudy();
}
void TvnPDFSquareAnnotation::SetIsCloudy(bool AValue) {
  if (auto* a = As<TvnPDSquareAnnot>(FAnnot)) a->SetIsCloudy(AValue);
}
double TvnPDFSquareAnnotation::GetIntensity() const {
  auto* a = As<TvnPDSquareAnnot>(FAnnot);
  return a ? a->GetIntensity() : 0;
}
void TvnPDFSquareAnnotation::SetIntensity(double AValue) {
  if (auto* a = As<TvnPDSquareAnnot>(FAnnot)) a->SetIntensity(AValue);
}

// ---- link ----

TvnPDFLinkAnnotation::TvnPDFLinkAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDLinkAnnot>()) {}
// Refers to a document's link annotation without owning it.
TvnPDFLinkAnnotation::TvnPDFLinkAnnotation(TvnPDAnnot* AObject) : TvnPDFAnnotation(AObject) {}
TvnPDFLinkAnnotation::~TvnPDFLinkAnnotation() = default;

// Reuses the cached wrapper while it still reports the link's current model action. Otherwise it
// makes a new non-owning wrapper, which replaces and destroys any wrapper made earlier. A pointer
// returned before stays valid only until such a rebuild or until this annotation is destroyed.
TvnPDFAction* TvnPDFLinkAnnotation::GetAction() {
  auto* link = As<TvnPDLinkAnnot>(FAnnot);
  TvnPDAction* model = link ? link->GetAction() : nullptr;
  if (!model) return nullptr;
  if (FLinkAction && FLinkAction->ModelAction() == model) return FLinkAction;
  FOwnedAction = std::make_unique<TvnPDFActionRef>(model);
  FLinkAction = FOwnedAction.get();
  return FLinkAction;
}

// A null value detaches the link's action and clears the cache. If the value already wraps the
// link's action, it is only cached. Otherwise the link takes the model action the value owns.
// Example: a new URI action set on a first link hands its model to that link; setting it on a
// second link then finds nothing to release while it still refers to a model, so it throws. The
// caller keeps the wrapper object itself.
void TvnPDFLinkAnnotation::SetAction(TvnPDFAction* AValue) {
  auto* link = As<TvnPDLinkAnnot>(FAnnot);
  if (!link) return;
  if (!AValue) {
    link->SetAction(nullptr);
    FLinkAction = nullptr;
    return;
  }
  if (AValue->ModelAction() != link->GetAction()) {
    std::unique_ptr<TvnPDAction> owned = AValue->ReleaseModelAction();
    if (!owned && AValue->ModelAction())
      throw vnPDFUtils::EPDFException("The action belongs to another item");
    link->SetAction(std::move(owned));
  }
  FLinkAction = AValue;
}

// Built once, from the page of the link's model destination only: it is always XYZ at 0, 0 with
// 100, whatever the model destination holds. A missing destination, or a page that is not a
// TvnPDPage, leaves it null, and the next call tries again.
TvnPDFDestination* TvnPDFLinkAnnotation::GetDestination() {
  if (!FDestination) {
    auto* link = As<TvnPDLinkAnnot>(FAnnot);
    TvnPDDestination* d = link ? link->GetDestination() : nullptr;
    auto* page = d ? dynamic_cast<TvnPDPage*>(d->GetPage()) : nullptr;
    if (page) FDestination = std::make_unique<TvnPDFDestination>(page->GetPageNum(), dtXYZ, 0.0, 0.0, 100.0);
  }
  return FDestination.get();
}

// lhNone, and any value not listed, reads as laNoHighLight.
vnExPDFDoc::TvnLinkHighlightType TvnPDFLinkAnnotation::GetLinkHighlightType() const {
  auto* a = As<TvnPDLinkAnnot>(FAnnot);
  if (!a) return vnExPDFDoc::laInvert;
  switch (a->GetHighLightType()) {
    case TvnLinkHighlightType::lhInvert:
      return vnExPDFDoc::laInvert;
    case TvnLinkHighlightType::lhOutline:
      return vnExPDFDoc::laOutline;
    case TvnLinkHighlightType::lhPush:
      return vnExPDFDoc::laPush;
    case TvnLinkHighlightType::lhNone:
      break;
  }
  return vnExPDFDoc::laNoHighLight;
}
// Passes values up to laPush to the model by number; larger values are ignored.
void TvnPDFLinkAnnotation::SetLinkHighlightType(vnExPDFDoc::TvnLinkHighlightType AValue) {
  auto* a = As<TvnPDLinkAnnot>(FAnnot);
  if (a && AValue <= vnExPDFDoc::laPush) a->SetHighLightType(static_cast<TvnLinkHighlightType>(AValue));
}

// ---- polygon, polyline ----

TvnPDFPolygonAnnotation::TvnPDFPolygonAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDPolygonAnnot>()) {}
bool TvnPDFPolygonAnnotation::GetIsCloudy() const {
  auto* a = As<TvnPDPolygonAnnot>(FAnnot);
  return a && a->GetIsCloudy();
}
void TvnPDFPolygonAnnotation::SetIsCloudy(bool AValue) {
  if (auto* a = As<TvnPDPolygonAnnot>(FAnnot)) a->SetIsCloudy(AValue);
}
double TvnPDFPolygonAnnotation::GetIntensity() const {
  auto* a = As<TvnPDPolygonAnnot>(FAnnot);
  return a ? a->GetIntensity() : 0;
}
void TvnPDFPolygonAnnotation::SetIntensity(double AValue) {
  if (auto* a = As<TvnPDPolygonAnnot>(FAnnot)) a->SetIntensity(AValue);
}
// Stores the text as given, without unit conversion; that happens only in SetMeasurementUnit.
void TvnPDFPolygonAnnotation::SetVertices(const std::u16string& AVerticesString) {
  if (auto* a = As<TvnPDPolygonAnnot>(FAnnot)) a->SetVertices(ToModel(AVerticesString));
}

namespace {
// The vertex text of a polygon or polyline converted from AUnit: checked
// in full before anything is written.
template <class T>
void ConvertVertices(TvnPDAnnot* AAnnot, TvnMeasurementUnit AUnit, const std::vector<double>& ANumbers,
                     std::string (*AJoin)(const std::vector<double>&, TvnMeasurementUnit)) {
  // An empty list leaves the vertex text alone. The list is empty when this is not the first unit,
  // the annotation is of another kind, or the vertex text has no items.
  if (auto* a = As<T>(AAnnot); a && !ANumbers.empty()) a->SetVertices(AJoin(ANumbers, AUnit));
}
}  // namespace

// The vertices must be parsed before ConvertBase sets the flag. Only the first unit set converts
// them.
void TvnPDFPolygonAnnotation::SetMeasurementUnit(TvnMeasurementUnit AUnit) {
  auto* a = As<TvnPDPolygonAnnot>(FAnnot);
  const std::vector<double> numbers =
      a && !FIsSetMeasurementUnit ? ParseNumbers(a->GetVertices()) : std::vector<double>{};
  ConvertBase(AUnit);
  ConvertVertices<TvnPDPolygonAnnot>(FAnnot, AUnit, numbers, &JoinConverted);
}

// The model annotation was just created as this kind, so the cast cannot fail here. Both line ends
// start with no style.
TvnPDFPolylineAnnotation::TvnPDFPolylineAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDPolyLineAnnot>()) {
  auto* a = As<TvnPDPolyLineAnnot>(FAnnot);
  a->SetLineBeginningStyle(TvnLineStyle::laNone);
  a->SetLineEndingStyle(TvnLineStyle::laNone);
}
vnExPDFDoc::TvnLineStyle TvnPDFPolylineAnnotation::GetPolyLineEndingStyle() const {
  auto* a = As<TvnPDPolyLineAnnot>(FAnnot);
  return a ? LineStyleToComponent(a->GetLineEndingStyle()) : vnExPDFDoc::laNone;
}
void TvnPDFPolylineAnnotation::SetPolyLineEndingStyle(vnExPDFDoc::TvnLineStyle AValue) {
  TvnLineStyle s;
  if (auto* a = As<TvnPDPolyLineAnnot>(FAnnot); a && LineStyleToModel(AValue, s)) a->SetLineEndingStyle(s);
}
void TvnPDFPolylineAnnotation::SetVertices(const std::u16string& AVerticesString) {
  if (auto* a = As<TvnPDPolyLineAnnot>(FAnnot)) a->SetVertices(ToModel(AVerticesString));
}
// The same first-call-only conversion as for the polygon.
void TvnPDFPolylineAnnotation::SetMeasurementUnit(TvnMeasurementUnit AUnit) {
  auto* a = As<TvnPDPolyLineAnnot>(FAnnot);
  const std::vector<double> numbers =
      a && !FIsSetMeasurementUnit ? ParseNumbers(a->GetVertices()) : std::vector<double>{};
  ConvertBase(AUnit);
  ConvertVertices<TvnPDPolyLineAnnot>(FAnnot, AUnit, numbers, &JoinConverted);
}

// ---- caret, stamp, text, free text ----

TvnPDFCaretAnnotation::TvnPDFCaretAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDCaretAnnot>()) {}
// Any model symbol other than paragraph reads as caNoSymbol.
vnExPDFDoc::TvnCaretSymbol TvnPDFCaretAnnotation::GetCaretSymbol() const {
  auto* a = As<TvnPDCaretAnnot>(FAnnot);
  return a && a->GetCaretSymbol() == TvnCaretSymbol::csParagraph ? vnExPDFDoc::caParagraph : vnExPDFDoc::caNoSymbol;
}
// Passes values up to caNoSymbol to the model by number.
void TvnPDFCaretAnnotation::SetCaretSymbol(vnExPDFDoc::TvnCaretSymbol AValue) {
  auto* a = As<TvnPDCaretAnnot>(FAnnot);
  if (a && AValue <= vnExPDFDoc::caNoSymbol) a->SetCaretSymbol(static_cast<TvnCaretSymbol>(AValue));
}

TvnPDFStampAnnotation::TvnPDFStampAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDRubberStampAnnot>()) {}
std::string TvnPDFStampAnnotation::GetStampName() const {
  auto* a = As<TvnPDRubberStampAnnot>(FAnnot);
  return a ? a->GetStampName() : std::string();
}
void TvnPDFStampAnnotation::SetStampName(const std::string& AValue) {
  if (auto* a = As<TvnPDRubberStampAnnot>(FAnnot)) a->SetStampName(AValue);
}

TvnPDFTextAnnotation::TvnPDFTextAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDTextAnnot>()) {}
bool TvnPDFTextAnnotation::GetOpen() const {
  auto* a = As<TvnPDTextAnnot>(FAnnot);
  return a && a->GetOpen();
}
void TvnPDFTextAnnotation::SetOpen(bool AValue) {
  if (auto* a = As<TvnPDTextAnnot>(FAnnot)) a->SetOpen(AValue);
}
// Returns the lowest-numbered flag from 0 up to annotReadOnly that is set. With flags 1 and 3 both
// set it returns 1. With none of them set it returns annotInvisible.
vnExPDFDoc::TvnAnnotationFlag TvnPDFTextAnnotation::GetAnnotationFlag() const {
  if (!FAnnot) return vnExPDFDoc::annotInvisible;
  const TvnPDAnnotFlags flags = FAnnot->GetFlags();
  for (unsigned i = 0; i <= vnExPDFDoc::annotReadOnly; ++i)
    if (flags.Has(static_cast<TvnPDAnnotFlag>(i))) return static_cast<vnExPDFDoc::TvnAnnotationFlag>(i);
  return vnExPDFDoc::annotInvisible;
}
// Include only adds a flag, so flags set earlier stay. A later read can therefore return a lower
// flag than the one just set.
void TvnPDFTextAnnotation::SetAnnotationFlag(vnExPDFDoc::TvnAnnotationFlag AValue) {
  if (!FAnnot || AValue > vnExPDFDoc::annotReadOnly) return;
  TvnPDAnnotFlags flags = FAnnot->GetFlags();
  flags.Include(static_cast<TvnPDAnnotFlag>(AValue));
  FAnnot->SetFlags(flags);
}

TvnPDFFreeTextAnnotation::TvnPDFFreeTextAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDFreeTextAnnot>()) {}
// Shares the background colour's model value, so setting either colour changes both.
TColor TvnPDFFreeTextAnnotation::GetBorderColor() const { return GetBackgroundColor(); }
void TvnPDFFreeTextAnnotation::SetBorderColor(TColor AValue) { SetBackgroundColor(AValue); }
// Maps by numeric value; values past ftaRightJustified read as left-justified.
vnExPDFDoc::TvnFreeTextAllignment TvnPDFFreeTextAnnotation::GetFreeTextAllignment() const {
  auto* a = As<TvnPDFreeTextAnnot>(FAnnot);
  if (!a) return vnExPDFDoc::ftaLeftJustified;
  const auto n = static_cast<unsigned>(a->GetTextAllign());
  return n <= vnExPDFDoc::ftaRightJustified ? static_cast<vnExPDFDoc::TvnFreeTextAllignment>(n)
                                            : vnExPDFDoc::ftaLeftJustified;
}
void TvnPDFFreeTextAnnotation::SetFreeTextAllignment(vnExPDFDoc::TvnFreeTextAllignment AValue) {
  auto* a = As<TvnPDFreeTextAnnot>(FAnnot);
  if (a && AValue <= vnExPDFDoc::ftaRightJustified) a->SetTextAllign(static_cast<TvnFreeTextAllign>(AValue));
}
// The model's own font object, which the annotation keeps. It is null when the annotation is not a
// free-text annotation.
vnFont::TvnFont* TvnPDFFreeTextAnnotation::GetFreeTextFont() const {
  auto* a = As<TvnPDFreeTextAnnot>(FAnnot);
  return a ? a->GetFont() : nullptr;
}
// Copies name, size, colour and style into the model's font instead of replacing the font object.
void TvnPDFFreeTextAnnotation::SetFreeTextFont(const vnFont::TvnFont& AValue) {
  vnFont::TvnFont* f = GetFreeTextFont();
  if (!f) return;
  f->SetName(AValue.GetName());
  f->SetSize(AValue.GetSize());
  f->SetColor(AValue.GetColor());
  f->SetStyle(AValue.GetStyle());
}

// ---- ink ----

TvnPDFInkAnnotation::TvnPDFInkAnnotation() : TvnPDFAnnotation(std::make_unique<TvnPDInkAnnot>()) {}
// Decoded by FromModel, so a text with a UTF-16BE byte-order mark is read that way.
std::u16string TvnPDFInkAnnotation::GetInkList() const {
  auto* a = As<TvnPDInkAnnot>(FAnnot);
  return a ? FromModel(a->GetInkList()) : u"";
}
void TvnPDFInkAnnotation::SetInkList(const std::u16string& AValue) {
  if (auto* a = As<TvnPDInkAnnot>(FAnnot)) a->SetInkList(ToModel(AValue));
}
// Parses before ConvertBase sets the flag, so only the first unit set rewrites the ink list, as
// comma-joined point values.
void TvnPDFInkAnnotation::SetMeasurementUnit(TvnMeasurementUnit AUnit) {
  auto* a = As<TvnPDInkAnnot>(FAnnot);
  const std::vector<double> numbers =
      a && !FIsSetMeasurementUnit ? ParseNumbers(a->GetInkList()) : std::vector<double>{};
  ConvertBase(AUnit);
  if (a && !numbers.empty()) a->SetInkList(JoinConverted(numbers, AUnit));
}

// ---- markup ----

TvnPDFMarkUpAnnotation::TvnPDFMarkUpAnnotation()
    : TvnPDFAnnotation(std::make_unique<TvnPDMarkUpAnnot>(TvnMarkUpType::maHighlight)) {}

// The markup kind is the annotation's own type. Highlight and any unlisted type read as
// maHighlight.
vnExPDFDoc::TvnMarkUpType TvnPDFMarkUpAnnotation::GetMarkUpType() const {
  if (!FAnnot) return vnExPDFDoc::maHighlight;
  switch (FAnnot->GetAnnotType()) {
    case TvnPDAnnotType::annotUnderline:
      return vnExPDFDoc::maUnderline;
    case TvnPDAnnotType::annotSquiggly:
      return vnExPDFDoc::maSquiggly;
    case TvnPDAnnotType::annotStrikeOut:
      return vnExPDFDoc::maStrikeOut;
    default:
      return vnExPDFDoc::maHighlight;
  }
}
// The table is indexed by the component value, so its order follows maHighlight through
// maStrikeOut by number. The bound keeps the index within its four entries.
void TvnPDFMarkUpAnnotation::SetMarkUpType(vnExPDFDoc::TvnMarkUpType AValue) {
  static constexpr TvnPDAnnotType kTypes[] = {TvnPDAnnotType::annotHighlight, TvnPDAnnotType::annotUnderline,
                                              TvnPDAnnotType::annotSquiggly, TvnPDAnnotType::annotStrikeOut};
  if (FAnnot && AValue <= vnExPDFDoc::maStrikeOut) FAnnot->SetAnnotType(kTypes[AValue]);
}
// Keeps a copy of the eight values so that SetMeasurementUnit can convert them later without
// reading them back from the model.
void TvnPDFMarkUpAnnotation::SetQuad(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                                     double Y4) {
  const double q[8] = {X1, Y1, X2, Y2, X3, Y3, X4, Y4};
  std::copy(q, q + 8, FQuad);
  FQuadSet = true;
  if (auto* a = As<TvnPDMarkUpAnnot>(FAnnot)) a->SetQuadPoints(X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}
// Only the first unit set converts, and only if a quad was already given. SetQuad then overwrites
// the kept copy with point values. A quad set after a unit is stored as given.
void TvnPDFMarkUpAnnotation::SetMeasurementUnit(TvnMeasurementUnit AUnit) {
  const bool first = !FIsSetMeasurementUnit;
  ConvertBase(AUnit);
  if (!FQuadSet || !first) return;
  double q[8];
  for (int i = 0; i < 8; ++i) q[i] = UnitToPoints(AUnit, FQuad[i]);
  SetQuad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
}
