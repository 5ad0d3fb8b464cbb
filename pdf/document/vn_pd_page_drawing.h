#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pdf/content/vn_pd_content_writer.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_text_measure.h"
#include "pdf/graphics/pd_types.h"

// Types of the page drawing API (TvnPDPage::SetRenderMode and the shapes).

// Where a new drawing stream goes: under the page's content or over it.
enum TRenderMode { rmUnderLay, rmOverLay };
// Declared path state of the drawing API.
enum TvnPathStatus { psPathBegins, psPathEnds, psNoPath };

// Colours are red in the low byte, green in the next, blue in the third.
using TColor = vnFont::TColor;
using vnFont::clNone;

// A pen as the shapes take it: colour, width in points, style.
struct TPen {
  TColor Color = 0;
  double Width = 1;
  TPenStyle Style = psSolid;
};

// A brush: fill colour and style (bsClear paints nothing).
struct TBrush {
  TColor Color = 0xFFFFFF;
  TBrushStyle Style = bsSolid;
};

// One figure of a TvnPolyShapeItem: optional pen and brush, its points and
// how many of them count (at most Points.size() are read).
struct TvnPolyShape {
  std::optional<TBrush> Brush;
  std::optional<TPen> Pen;
  TPDPoints Points;
  int32_t Count = 0;
  const TPDPoints& GetPoints() const { return Points; }
};

// Figures drawn by TvnPDPage::DrawPolyPolyline, each with its own pen and
// brush.
class TvnPolyShapeItem {
 public:
  std::vector<TvnPolyShape>& Shapes() { return FShapes; }
  const std::vector<TvnPolyShape>& Shapes() const { return FShapes; }
  bool FillAlternate() const { return FFillAlternate; }
  void SetFillAlternate(bool AValue) { FFillAlternate = AValue; }

 private:
  std::vector<TvnPolyShape> FShapes;
  bool FFillAlternate = false;
};

// Points with one operation code each, drawn by TvnPDPage::PolyDraw:
// 2 or 3 line, 4 Bezier (this and the next two points), 5 nothing, 6 move.
class TvnPolyDrawItem {
 public:
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& AValue) { FBrush = AValue; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& AValue) { FPen = AValue; }
  // Sizes both arrays to FNoPoints.
  void SetPoints() {
    const size_t n = FNoPoints > 0 ? static_cast<size_t>(FNoPoints) : 0;
    FOperations.resize(n);
    FPoints.resize(n);
  }

  int32_t FNoPoints = 0;
  std::vector<uint8_t> FOperations;
  TPDPoints FPoints;

 private:
  TBrush FBrush;
  TPen FPen;
};

// Polygons drawn by TvnPDPage::DrawPolyPolygon: FNoPoints[j] points of
// polygon j, all polygons' points one after the other in FPoints.
class TvnPolyPolygonItem {
 public:
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& AValue) { FBrush = AValue; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& AValue) { FPen = AValue; }
  int32_t NoPoly() const { return FNoPoly; }
  void SetNoPoly(int32_t AValue) { FNoPoly = AValue; }
  bool FillAlternate() const { return FFillAlternate; }
  void SetFillAlternate(bool AValue) { FFillAlternate = AValue; }
  // Sizes FNoPoints to NoPoly.
  void SetNoPoints() { FNoPoints.resize(FNoPoly > 0 ? static_cast<size_t>(FNoPoly) : 0); }
  // Sizes FPoints to the sum of FNoPoints (negative counts add nothing).
  void SetPoints() {
    size_t n = 0;
    for (int32_t c : FNoPoints) n += c > 0 ? static_cast<size_t>(c) : 0;
    FPoints.resize(n);
  }
  // Point APosition when it is below NoPoly and held; else (0, 0).
  TPDPoint GetPoints(int32_t APosition) const {
    if (APosition < 0 || APosition >= FNoPoly || static_cast<size_t>(APosition) >= FPoints.size()) return {};
    return FPoints[static_cast<size_t>(APosition)];
  }

  std::vector<int32_t> FNoPoints;
  TPDPoints FPoints;

 private:
  TBrush FBrush;
  TPen FPen;
  int32_t FNoPoly = 0;
  bool FFillAlternate = false;
};

// The screen extent (pixels at 96 dpi) of single-byte text in AFont: the
// width of the whole text and the face's height.
TvnTextExtent GetFontTextExtent(std::string_view AText, const vnFont::TvnFont& AFont);
