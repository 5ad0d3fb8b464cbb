/*
 * Maps a polygon annotation's properties onto its dictionary: vertices through the shared
 * WriteVertices, interior colour in "IC", and intensity and cloudiness through the border-effect
 * helpers. Each setter writes the dictionary when there is one and then updates its cached field.
 * Each getter reads into that field and returns it, so the cache holds the last value seen when
 * there is no dictionary or no entry.
 */
#include "pdf/annotations/vn_pd_polygon_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDPolygonAnnot::TvnPDPolygonAnnot() {
  SetAnnotType(TvnPDAnnotType::annotPolygon);
  FInteriorColor.Value = {1.0, 1.0, 1.0, 0.0};
}

TvnPDPolygonAnnot::TvnPDPolygonAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                     TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject), FIntensity(-1) {
  SetAnnotType(TvnPDAnnotType::annotPolygon);
}

std::string TvnPDPolygonAnnot::GetVertices() { return ReadVertices(Dict(), FVertices); }

void TvnPDPolygonAnnot::SetVertices(const std::string& AVertices) {
  std::vector<std::string> items;
  const std::vector<double> numbers = ParseNumberList(AVertices, items);
  if (TvnPDDictionary* d = Dict()) WriteVertices(d, numbers, PageHeightForWrite());
  FVertices = std::move(items);
}

const TvnPDColorValue& TvnPDPolygonAnnot::GetInteriorColor() {
  // Integers count as well: the writer stores a whole-number real as an
  // integer, so a colour set here would otherwise not read back.
  if (TvnPDDictionary* d = Dict())
    if (TvnPDArray* ic = AsArray(d->LookUp("IC"))) ReadColor(ic, FInteriorColor);
  return FInteriorColor;
}

void TvnPDPolygonAnnot::SetInteriorColor(const TvnPDColorValue& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteColor(d, "IC", AValue);
  FInteriorColor = AValue;
}

// The result is stored back, so once a value other than -1 has been read, later calls keep it
// rather than reading "BE" again.
double TvnPDPolygonAnnot::GetIntensity() { return FIntensity = ReadIntensity(Dict(), FIntensity); }

void TvnPDPolygonAnnot::SetIntensity(double AValue) {
  if (TvnPDDictionary* d = Dict()) WriteIntensity(d, AValue, false);
  FIntensity = AValue;
}

// Passing the cached flag in and storing the result keeps the cache in step with what the
// dictionary last gave.
bool TvnPDPolygonAnnot::GetIsCloudy() { return FIsCloudy = ReadCloudy(Dict(), FIsCloudy); }

void TvnPDPolygonAnnot::SetIsCloudy(bool AValue) {
  if (TvnPDDictionary* d = Dict()) WriteCloudy(d, AValue);
  FIsCloudy = AValue;
}
