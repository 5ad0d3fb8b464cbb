/*
 * Reads and writes a circle annotation's interior colour "IC", intensity and cloudy border. Each
 * getter reads the annotation dictionary when there is one and stores the result in a cached
 * field. Each setter writes the dictionary when there is one and then updates the cache. A cached
 * value therefore answers for an annotation that has no dictionary.
 */
#include "pdf/annotations/vn_pd_circle_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDCircleAnnot::TvnPDCircleAnnot() {
  SetAnnotType(TvnPDAnnotType::annotCircle);
  FInteriorColor.Value = {1.0, 1.0, 1.0, 0.0};
}

TvnPDCircleAnnot::TvnPDCircleAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject), FIntensity(-1) {
  SetAnnotType(TvnPDAnnotType::annotCircle);
}

// "IC" is read on every call and overwrites the cache only when it is an array; otherwise the last
// cached colour is returned.
const TvnPDColorValue& TvnPDCircleAnnot::GetInteriorColor() {
  if (TvnPDDictionary* d = Dict())
    if (TvnPDArray* ic = AsArray(d->LookUp("IC"))) ReadColor(ic, FInteriorColor);
  return FInteriorColor;
}

// When Dict() gives none, only the cached colour changes.
void TvnPDCircleAnnot::SetInteriorColor(const TvnPDColorValue& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteColor(d, "IC", AValue);
  FInteriorColor = AValue;
}

double TvnPDCircleAnnot::GetIntensity() { return FIntensity = ReadIntensity(Dict(), FIntensity); }

void TvnPDCircleAnnot::SetIntensity(double AValue) {
  // AWithCA is false, so only the intensity itself is written.
  if (TvnPDDictionary* d = Dict()) WriteIntensity(d, AValue, /*AWithCA=*/false);
  FIntensity = AValue;
}

bool TvnPDCircleAnnot::GetIsCloudy() { return FIsCloudy = ReadCloudy(Dict(), FIsCloudy); }

void TvnPDCircleAnnot::SetIsCloudy(bool AValue) {
  if (TvnPDDictionary* d = Dict()) WriteCloudy(d, AValue);
  FIsCloudy = AValue;
}
