#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_object.h"
#include "pdf/objects/vn_pdf_classes.h"

class TvnTextMeasurer;
class TvnWideStringList;

// Where a text element sits on its line.
enum TvnFormatingTextAlignment { ftaBaseLine, ftaSuperScript, ftaSubScript };

// A box in device coordinates (top-left origin, y downwards).
class TvnFormatingRect {
 public:
  TvnFormatingRect() = default;
  TvnFormatingRect(double AX, double AY, double AWidth, double AHeight)
      : FX(AX), FY(AY), FHeight(AHeight), FWidth(AWidth) {}

  double X() const { return FX; }
  double Y() const { return FY; }
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  void SetX(double AValue) { FX = AValue; }
  void SetY(double AValue) { FY = AValue; }
  void SetWidth(double AValue) { FWidth = AValue; }
  void SetHeight(double AValue) { FHeight = AValue; }
  double Left() const { return FX; }
  double Right() const { return FX + FWidth; }
  double Top() const { return FY; }
  double Bottom() const { return FY + FHeight; }

 private:
  double FX = 0, FY = 0, FHeight = 0, FWidth = 0;
};

// The frame a run's lines are read in: the unit vector its glyphs advance
// along (its base line's direction) and the unit vector at right angles to
// it towards the run's next line, in page coordinates (y downwards). Upright
// text reads in the page's own frame; a stamp at an angle, text turned a
// quarter, a column of a vertical font (advancing down, its next column to
// the left) each read in theirs, as upright text does in the page's.
struct TvnLineFrame {
  double Ux = 1, Uy = 0, Nx = 0, Ny = 1;
  // Directions closer than this (in radians) are one: upright text whose
  // matrices carry rounding noise stays upright, and the runs of a stamp
  // drawn through products of the same turn share its frame.
  static constexpr double kTolerance = 1e-4;

  bool Upright() const { return Ux == 1 && Uy == 0 && Nx == 0 && Ny == 1; }
  bool operator==(const TvnLineFrame& A) const { return Ux == A.Ux && Uy == A.Uy && Nx == A.Nx && Ny == A.Ny; }
  // The frame's coordinates of a page point, and the page point of a
  // frame's point.
  double X(double APx, double APy) const { return APx * Ux + APy * Uy; }
  double Y(double APx, double APy) const { return APx * Nx + APy * Ny; }
  double PageX(double AX, double AY) const { return AX * Ux + AY * Nx; }
  double PageY(double AX, double AY) const { return AX * Uy + AY * Ny; }
  // The page box of a box in the frame: the bounds of its four corners.
  TvnFormatingRect ToPage(const TvnFormatingRect& ABox) const;
};

// A run of glyphs drawn between two changes of the text position: its
// characters, its font, one box per glyph and a bounding box whose Y is the
// run's base (the base line its first glyph stands on: the bottom of that
// glyph's advance box, else of its glyph box).
//
// Glyph boxes are ink bounds. Beside them the collector keeps each glyph's
// advance box (from its pen position to the pen plus its advance, without
// character and word spacing): word and line gaps are measured between
// advances, since a narrow glyph in a wide advance (a tabular "1", a dot
// leader) leaves an ink gap as wide as a word space. An element without
// advance boxes (one per glyph box) measures its gaps between its inks.
//
// The boxes are in the run's line frame, where its base line runs along x
// and its next line lies towards greater y: page boxes for upright text.
// A run in a turned frame keeps its glyphs' ink boxes on the page beside
// them (PageRects), which its lines report.
class TvnFormatingTextElement {
 public:
  std::u16string Text;
  vnFont::TvnFont Font;
  TvnFormatingRect BoundingRect;
  std::vector<TvnFormatingRect> CharBoundingRect;
  std::vector<TvnFormatingRect> AdvanceRects;
  TvnFormatingTextAlignment TextAlignment = ftaBaseLine;
  // Left of the first glyph's advance and right of the last one's, the
  // bounding box's left and right without advances; set by the analyser
  // before it adds to the element.
  double AdvanceLeft = 0, AdvanceRight = 0;
  // The width of a space in the run's PDF font, in page units along its
  // line, as the font itself gives it; 0 when it gives none (the analyser
  // then measures a space of Font).
  double SpaceWidth = 0;
  // One em of the run's font (its size) in page units along its line; 0
  // when unknown (the analyser then takes the size of Font).
  double EmWidth = 0;
  TvnLineFrame Frame;
  // For a run in a turned frame, each glyph box's page box (one per
  // CharBoundingRect entry); empty for upright runs.
  std::vector<TvnFormatingRect> PageRects;

  // Width from the first glyph box's left to the last one's right, height
  // the tallest glyph box; X and Y are left as they are.
  void CompleteBoundingRect();
  bool HasAdvances() const { return !AdvanceRects.empty() && AdvanceRects.size() == CharBoundingRect.size(); }
  // The advance box of glyph AIndex, or its ink box without advances.
  const TvnFormatingRect& AdvanceOf(size_t AIndex) const {
    return HasAdvances() ? AdvanceRects[AIndex] : CharBoundingRect[AIndex];
  }
  // Appends a glyph box and, when the element keeps advances, its advance.
  // A run in a turned frame also appends APage, or the page bounds of
  // ABox without one.
  void AddBox(const TvnFormatingRect& ABox, const TvnFormatingRect& AAdvance,
              const TvnFormatingRect* APage = nullptr);
  // The page box of glyph box AIndex.
  TvnFormatingRect PageRectOf(size_t AIndex) const;
};

using TvnFormatingTextElements = std::vector<std::unique_ptr<TvnFormatingTextElement>>;

// One output line: its text and one rectangle per character (a blank the
// analyser inserts between words or elements has the gap as its box).
class TvnLine : public TvnObject {
 public:
  std::u16string LineText;

  const std::u16string& Text() const { return FText; }
  void SetText(std::u16string AValue) { FText = std::move(AValue); }
  // Appends (AIndex is not used).
  void AddRect(std::unique_ptr<TvnPDRect> ARect, int32_t AIndex);
  // Lent; none when AIndex is not a rectangle's index.
  TvnPDRect* GetRect(int32_t AIndex) const;
  // Replaces an existing rectangle; other indexes are ignored.
  void SetRect(int32_t AIndex, std::unique_ptr<TvnPDRect> AValue);
  int32_t GetRectSize() const { return static_cast<int32_t>(FRects.size()); }
  int32_t GetStartY() const { return FStartY; }
  void SetStartY(int32_t AValue) { FStartY = AValue; }
  int32_t getYFactor() const { return FYFactor; }
  void SetYFactor(int32_t AValue) { FYFactor = AValue; }

 private:
  std::u16string FText;
  std::vector<std::unique_ptr<TvnPDRect>> FRects;
  int32_t FStartY = 0;
  int32_t FYFactor = 0;
};

// Orders a page's text elements into lines and appends one entry per line
// to a string list (the line's text, with its TvnLine attached and owned by
// the list).
//
// Plain mode: elements on one base join a line; a gap wider than twice a
// space splits it; small neighbouring lines, superscripts and subscripts
// are merged into their main line. Formatting mode: elements whose base
// lies within an element's height join a line, and gaps become runs of
// spaces or a tab so that table columns stay apart.
//
// Each run is read in its line frame (TvnLineFrame): the runs of one frame
// form lines as upright runs do on the page, and the lines of a turned
// frame (a stamp at an angle, a quarter-turned note, the columns of a
// vertical font, right to left) follow each other in their frame, as one
// block placed among the upright lines by where its first line starts on
// the page. Lines report page boxes whatever their frame.
//
// An element's space width is the one its PDF font gives (SpaceWidth),
// else the measurer's in whole 96-dpi pixels (at least 1; a font of size 0
// measures as 8) converted to page points (72 / 96 points a pixel). A gap
// is a word break when it is wide against the font size as well as
// against the space (WordGapPoints), inside an element and between two
// elements alike (there against the narrower of the two elements' word
// gaps, so that a change of font is no word gap without a gap). Word gaps
// inside an element, the gap that starts a new line element and the gap
// that writes a blank between elements are measured between glyph
// advances; the formatting mode's gap characters and the merging of lines
// go by ink bounds. Every sort is stable, so equal keys keep the order the
// elements were drawn in; the whole analysis is O(n log n) for real pages.
// The analysis changes the elements in place (texts, alignments, boxes)
// but leaves them in the caller's list, in the caller's order.
class TvnLineAnalyzer {
 public:
  // AMeasurer null: the analyser measures with FreeType itself. Completes
  // the bounding box of the last element (the collector completes the
  // others as it starts each next one).
  TvnLineAnalyzer(TvnFormatingTextElements& ATextItemList, TvnWideStringList& AFinalList,
                  TvnTextMeasurer* AMeasurer = nullptr);
  ~TvnLineAnalyzer();
  TvnLineAnalyzer(const TvnLineAnalyzer&) = delete;
  TvnLineAnalyzer& operator=(const TvnLineAnalyzer&) = delete;

  bool NeedFormatting() const { return FNeedFormatting; }
  void SetNeedFormatting(bool AValue) { FNeedFormatting = AValue; }

  void Analyze();

  // The measured space width of an element's font in whole 96-dpi pixels.
  int32_t SpaceWidth(const TvnFormatingTextElement& AElement);
  // The element's space width in page points, as the gaps are compared
  // with it: its own SpaceWidth, else the measured one converted.
  double SpacePoints(const TvnFormatingTextElement& AElement);
  // Points a 96-dpi pixel is.
  static constexpr double kPointsPerPixel = 72.0 / 96.0;
  // One em of the element's font in page points: its EmWidth, else the
  // size of its Font (8 for a font of size 0, as it is measured).
  double EmPoints(const TvnFormatingTextElement& AElement);
  // The least gap between two glyphs' advances in the element that is a
  // word break: over kWordGapEm of its em and over kWordGap of its space.
  // A space wider than kMaxSpaceEm of the em (a code that holds another
  // glyph's advance, a monospaced face's blank) says nothing of the word
  // gaps of the text and leaves the em alone to decide.
  double WordGapPoints(const TvnFormatingTextElement& AElement);
  // The share of the em that makes a gap between two glyphs a word break.
  static constexpr double kWordGapEm = 0.125;
  // The share of a space that makes a gap between two glyphs a word break.
  static constexpr double kWordGap = 0.4;
  // The widest space, as a share of the em, that raises the word gap.
  static constexpr double kMaxSpaceEm = 0.5;
  // The share of an element's font size within which its base joins a
  // line's in a turned line frame (where rounding makes the bases of one
  // line differ a little); upright bases join only when equal.
  static constexpr double kTurnedBaseShare = 0.05;

 private:
  TvnFormatingTextElements& FTextItemList;
  TvnWideStringList& FFinalList;
  std::unique_ptr<TvnTextMeasurer> FOwnMeasurer;
  TvnTextMeasurer* FMeasurer;
  bool FNeedFormatting = false;
};

// The box of a blank written between two glyph boxes: from the right of
// the first to the left of the second, at the first one's top and height.
TvnFormatingRect GapBox(const TvnFormatingRect& ABefore, const TvnFormatingRect& AAfter);

// The text of entry AIndex; empty for a missing list or index.
std::u16string GetLineText(const TvnWideStringList* AList, int32_t AIndex);
// The rectangle of glyph ACharIndex (1-based) of the line at ALineIndex.
// False for a missing list, an index outside the list, an entry without a
// line, or a glyph index outside the line (then ARect is all zero).
// ARect is in whole units: Left and Top rounded down, Right and Bottom up.
bool GetLineRect(const TvnWideStringList* AList, int32_t ALineIndex, int32_t ACharIndex, TvnIntRect& ARect);
// -1, 0 or 1 as the StartY of the lines attached to two entries ascend.
int CompareLinesByStartY(TvnWideStringList& AList, int AIndex1, int AIndex2);
