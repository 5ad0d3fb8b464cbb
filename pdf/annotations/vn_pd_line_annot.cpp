/*
 * Maps line-ending names to TvnLineStyle and gives the line annotation its accessors.
 * TvnPDLineEndings keeps two cached styles and reads or writes "LE" through the dictionary it is
 * handed. TvnPDLineAnnot reads "L", "IC" and "LL" into cached fields on request. It writes only
 * into an "L" or "LE" array that already exists, and keeps the given value even without a
 * dictionary.
 */
#include "pdf/annotations/vn_pd_line_annot.h"

#include <array>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

namespace {
// A name's position is the TvnLineStyle value it stands for, so the order must follow that
// enumeration.
constexpr std::array<const char*, 10> kLineStyleNames = {"Square", "Circle", "Diamond",      "OpenArrow",
                                                         "ClosedArrow", "None", "Butt",  "ROpenArrow",
                                                         "RClosedArrow", "Slash"};
}  // namespace

bool LineStyleOfName(const std::string& AName, TvnLineStyle& AStyle) {
  for (size_t i = 0; i < kLineStyleNames.size(); ++i) {
    if (AName == kLineStyleNames[i]) {
      AStyle = static_cast<TvnLineStyle>(i);
      return true;
    }
  }
  return false;
}

const char* NameOfLineStyle(TvnLineStyle AStyle) {
  const auto i = static_cast<size_t>(AStyle);
  return i < kLineStyleNames.size() ? kLineStyleNames[i] : "None";
}

TvnLineStyle TvnPDLineEndings::Get(TvnPDDictionary* ADict, size_t AIndex) {
  TvnLineStyle& cached = FStyles[AIndex];
  // A line made by the default constructor starts with laNone at both ends, so its getters never
  // read "LE".
  if (!ADict || cached == TvnLineStyle::laNone) return cached;
  if (TvnPDArray* le = AsArray(ADict->LookUp("LE"))) {
    // An index past a short array, or an unknown name, leaves the cached style.
    TvnPDBaseObject* e = AIndex < le->GetLength() ? le->Get(AIndex) : nullptr;
    if (e && e->IsName()) LineStyleOfName(static_cast<TvnPDName*>(e)->GetValue(), cached);
  }
  return cached;
}

void TvnPDLineEndings::Set(TvnPDDictionary* ADict, size_t AIndex, TvnLineStyle AValue) {
  if (ADict) {
    if (TvnPDArray* le = AsArray(ADict->LookUp("LE"))) {
      SetArrayName(le, AIndex, NameOfLineStyle(AValue));
      Touch(ADict);
    } else {
      // Without an "LE" array, a two-name one is made and the other end is written as "None":
      // setting end 1 to laClosedArrow gives [/None /ClosedArrow].
      auto a = std::make_unique<TvnPDArray>(ADict->GetParentDoc());
      a->Add(std::make_unique<TvnPDName>(AIndex == 0 ? NameOfLineStyle(AValue) : "None"));
      a->Add(std::make_unique<TvnPDName>(AIndex == 1 ? NameOfLineStyle(AValue) : "None"));
      ReplaceEntry(ADict, "LE", std::move(a));
    }
  }
  FStyles[AIndex] = AValue;
}

TvnPDLineAnnot::TvnPDLineAnnot() {
  SetAnnotType(TvnPDAnnotType::annotLine);
  SetBorderStyle(TvnAnnotBorderStyle::absSolid);
  FEndings.FStyles[0] = FEndings.FStyles[1] = TvnLineStyle::laNone;
  FInteriorColor.Value = {1.0, 1.0, 1.0, 0.0};
}

TvnPDLineAnnot::TvnPDLineAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject), FLeaderLines(-1) {
  SetAnnotType(TvnPDAnnotType::annotLine);
}

double TvnPDLineAnnot::Coordinate(size_t AIndex) {
  if (TvnPDDictionary* d = Dict()) ArrayNumber(AsArray(d->LookUp("L")), AIndex, FCoords[AIndex]);
  return FCoords[AIndex];
}

void TvnPDLineAnnot::SetCoordinate(size_t AIndex, double AValue) {
  if (TvnPDDictionary* d = Dict()) {
    // Y values arrive measured from the top: with H 792, SetY1(100) writes 692 and keeps 100, and
    // a later GetY1 reads 692 back from "L".
    const double written = AIndex % 2 == 1 ? PageHeightForWrite() - AValue : AValue;
    if (TvnPDArray* l = AsArray(d->LookUp("L"))) {
      SetArrayReal(l, AIndex, written, true);
      Touch(d);
    }
  }
  FCoords[AIndex] = AValue;
}

const TvnPDColorValue& TvnPDLineAnnot::GetInteriorColor() {
  if (TvnPDDictionary* d = Dict())
    if (TvnPDArray* ic = AsArray(d->LookUp("IC"))) ReadColor(ic, FInteriorColor);
  return FInteriorColor;
}

void TvnPDLineAnnot::SetInteriorColor(const TvnPDColorValue& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteColor(d, "IC", AValue);
  FInteriorColor = AValue;
}

double TvnPDLineAnnot::GetLeaderLines() {
  // Read only while the cache is -1, which only the dictionary constructor sets; an integer "LL"
  // is not taken.
  if (TvnPDDictionary* d = Dict(); d && FLeaderLines == -1) {
    TvnPDBaseObject* ll = d->LookUp("LL");
    if (ll && ll->IsReal()) FLeaderLines = static_cast<TvnPDReal*>(ll)->GetValue();
  }
  return FLeaderLines;
}
