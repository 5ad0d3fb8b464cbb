/*
 * Models a square annotation whose interior colour, intensity and cloudy flag are reread from the
 * dictionary on each get and kept in fields. The fields are returned when there is no dictionary
 * or entry; each set writes the dictionary, if any, and then the field.
 */
#include "pdf/annotations/vn_pd_square_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDSquareAnnot::TvnPDSquareAnnot() {
  SetAnnotType(TvnPDAnnotType::annotSquare);
  FInteriorColor.Value = {1.0, 1.0, 1.0, 0.0};
}

TvnPDSquareAnnot::TvnPDSquareAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject), FIntensity(-1) {
  SetAnnotType(TvnPDAnnotType::annotSquare);
}

const TvnPDColorValue& TvnPDSquareAnnot::GetInteriorColor() {
  // The cached colour changes only when "IC" is an array, so a missing or malformed entry returns
  // the last value read or set.
  if (TvnPDDictionary* d = Dict())
    if (TvnPDArray* ic = AsArray(d->LookUp("IC"))) ReadColor(ic, FInteriorColor);
  return FInteriorColor;
}

void TvnPDSquareAnnot::SetInteriorColor(const TvnPDColorValue& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteColor(d, "IC", AValue);
  FInteriorColor = AValue;
}

double TvnPDSquareAnnot::GetIntensity() { return FIntensity = ReadIntensity(Dict(), FIntensity); }

void TvnPDSquareAnnot::SetIntensity(double AValue) {
  if (TvnPDDictionary* d = Dict()) WriteIntensity(d, AValue, /*AWithCA=*/true);
  FIntensity = AValue;
}

bool TvnPDSquareAnnot::GetIsCloudy() { return FIsCloudy = ReadCloudy(Dict(), FIsCloudy); }

void TvnPDSquareAnnot::SetIsCloudy(bool AValue) {
  if (TvnPDDictionary* d = Dict()) WriteCloudy(d, AValue);
  FIsCloudy = AValue;
}
