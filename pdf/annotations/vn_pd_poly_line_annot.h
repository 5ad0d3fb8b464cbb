#pragma once

#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"

enum class TvnPolyLineIntent { itPolyLineDimension, itNone };

// A polyline annotation ("Subtype" "PolyLine", ISO 32000-1, 12.5.6.9): its
// vertices and line endings. Vertices read back as stored; SetVertices
// takes y values measured from the top of the page and writes H - y
// (raises ExBadAnnotation over a dictionary without a page, and
// vnMethods::EConvertError for an item that is no number). Interior colour
// and intent are kept values only.
class TvnPDPolyLineAnnot : public TvnPDAnnot {
 public:
  TvnPDPolyLineAnnot();
  TvnPDPolyLineAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  // The numbers joined by ",".
  std::string GetVertices();
  void SetVertices(const std::string& AVertices);
  TvnLineStyle GetLineBeginningStyle() { return FEndings.Get(Dict(), 0); }
  void SetLineBeginningStyle(TvnLineStyle AValue) { FEndings.Set(Dict(), 0, AValue); }
  TvnLineStyle GetLineEndingStyle() { return FEndings.Get(Dict(), 1); }
  void SetLineEndingStyle(TvnLineStyle AValue) { FEndings.Set(Dict(), 1, AValue); }
  const TvnPDColorValue& GetInteriorColor() const { return FInteriorColor; }
  void SetInteriorColor(const TvnPDColorValue&) {}
  TvnPolyLineIntent GetIntent() const { return FIntent; }
  void SetIntent(TvnPolyLineIntent) {}
  bool GetTransparantInterior() const { return FTransparantInterior; }
  void SetTransparantInterior(bool AValue) { FTransparantInterior = AValue; }

 private:
  TvnPDColorValue FInteriorColor;
  std::vector<std::string> FVertices;
  TvnPolyLineIntent FIntent = TvnPolyLineIntent::itPolyLineDimension;
  TvnPDLineEndings FEndings;
  bool FTransparantInterior = false;
};

// Writes the vertex items into "Vertices" (odd items as AHeight - y); the
// polyline's and the polygon's setter.
void WriteVertices(TvnPDDictionary* ADict, const std::vector<double>& ANumbers, double AHeight);
