#pragma once

#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"

enum class TvnPolygonIntent { itPolygonCloud, itPolygonDimension };

// A polygon annotation ("Subtype" "Polygon", ISO 32000-1, 12.5.6.9): the
// polyline's vertices and line endings, plus interior colour and the
// border effect. Raises as the polyline does.
class TvnPDPolygonAnnot : public TvnPDAnnot {
 public:
  TvnPDPolygonAnnot();
  TvnPDPolygonAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  std::string GetVertices();
  void SetVertices(const std::string& AVertices);
  TvnLineStyle GetLineBeginningStyle() { return FEndings.Get(Dict(), 0); }
  void SetLineBeginningStyle(TvnLineStyle AValue) { FEndings.Set(Dict(), 0, AValue); }
  TvnLineStyle GetLineEndingStyle() { return FEndings.Get(Dict(), 1); }
  void SetLineEndingStyle(TvnLineStyle AValue) { FEndings.Set(Dict(), 1, AValue); }
  const TvnPDColorValue& GetInteriorColor();
  void SetInteriorColor(const TvnPDColorValue& AValue);
  // "BE" "I" while the cached value is -1.
  double GetIntensity();
  void SetIntensity(double AValue);
  bool GetIsCloudy();
  void SetIsCloudy(bool AValue);
  TvnPolygonIntent GetIntent() const { return FIntent; }
  void SetIntent(TvnPolygonIntent) {}
  bool GetTransparantInterior() const { return FTransparantInterior; }
  void SetTransparantInterior(bool AValue) { FTransparantInterior = AValue; }

 private:
  TvnPDColorValue FInteriorColor;
  double FIntensity = 0;
  bool FIsCloudy = false;
  std::vector<std::string> FVertices;
  TvnPolygonIntent FIntent = TvnPolygonIntent::itPolygonCloud;
  TvnPDLineEndings FEndings;
  bool FTransparantInterior = false;
};
