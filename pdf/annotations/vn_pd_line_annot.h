#pragma once

#include "pdf/annotations/vn_pd_annot.h"

// Names of the line endings of "LE"; false for a name outside the table.
bool LineStyleOfName(const std::string& AName, TvnLineStyle& AStyle);
const char* NameOfLineStyle(TvnLineStyle AStyle);

// Reads and writes the line endings ("LE" elements 0 and 1) for the line,
// polyline and polygon kinds. A cached laNone is answered without reading.
class TvnPDLineEndings {
 public:
  TvnLineStyle Get(TvnPDDictionary* ADict, size_t AIndex);
  void Set(TvnPDDictionary* ADict, size_t AIndex, TvnLineStyle AValue);
  TvnLineStyle FStyles[2] = {TvnLineStyle::laSquare, TvnLineStyle::laSquare};
};

// A line annotation ("Subtype" "Line", ISO 32000-1, 12.5.6.7): the end
// points of "L", line endings, interior colour and leader lines. Getters
// of "L" yield the numbers stored in the dictionary; the Y setters take
// values measured from the top of the page and write H - v. Raises
// ExBadAnnotation from a Y setter over a dictionary without a page.
class TvnPDLineAnnot : public TvnPDAnnot {
 public:
  TvnPDLineAnnot();
  TvnPDLineAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  double GetX1() { return Coordinate(0); }
  double GetY1() { return Coordinate(1); }
  double GetX2() { return Coordinate(2); }
  double GetY2() { return Coordinate(3); }
  void SetX1(double AValue) { SetCoordinate(0, AValue); }
  void SetY1(double AValue) { SetCoordinate(1, AValue); }
  void SetX2(double AValue) { SetCoordinate(2, AValue); }
  void SetY2(double AValue) { SetCoordinate(3, AValue); }
  TvnLineStyle GetLineBeginningStyle() { return FEndings.Get(Dict(), 0); }
  void SetLineBeginningStyle(TvnLineStyle AValue) { FEndings.Set(Dict(), 0, AValue); }
  TvnLineStyle GetLineEndingStyle() { return FEndings.Get(Dict(), 1); }
  void SetLineEndingStyle(TvnLineStyle AValue) { FEndings.Set(Dict(), 1, AValue); }
  const TvnPDColorValue& GetInteriorColor();
  void SetInteriorColor(const TvnPDColorValue& AValue);
  // A real "LL" while the cached value is -1; setting has no effect.
  double GetLeaderLines();
  void SetLeaderLines(double) {}
  TvnPDDictionary* GetMeasure() const { return nullptr; }
  bool GetTransparantInterior() const { return FTransparantInterior; }
  void SetTransparantInterior(bool AValue) { FTransparantInterior = AValue; }

 private:
  double Coordinate(size_t AIndex);
  void SetCoordinate(size_t AIndex, double AValue);

  TvnPDColorValue FInteriorColor;
  double FCoords[4] = {0, 0, 0, 0};  // X1, Y1, X2, Y2 as last read or given
  TvnPDLineEndings FEndings;
  double FLeaderLines = 0;
  bool FTransparantInterior = false;
};
