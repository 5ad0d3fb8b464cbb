#pragma once

#include "pdf/annotations/vn_pd_annot.h"

// A circle annotation ("Subtype" "Circle", ISO 32000-1, 12.5.6.8): interior
// colour and the border effect over the base's properties.
class TvnPDCircleAnnot : public TvnPDAnnot {
 public:
  TvnPDCircleAnnot();
  TvnPDCircleAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  const TvnPDColorValue& GetInteriorColor();
  void SetInteriorColor(const TvnPDColorValue& AValue);
  // "BE" "I" while the cached value is -1.
  double GetIntensity();
  void SetIntensity(double AValue);
  bool GetIsCloudy();
  void SetIsCloudy(bool AValue);
  bool GetTransparantInterior() const { return FTransparantInterior; }
  void SetTransparantInterior(bool AValue) { FTransparantInterior = AValue; }

 private:
  TvnPDColorValue FInteriorColor;
  double FIntensity = 0;
  bool FIsCloudy = false;
  bool FTransparantInterior = false;
};
