#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/content/vn_line_analyzer.h"
#include "pdf/graphics/vn_pd_export_device.h"

class TvnGlyphResolver;
class TvnPDFont;
class TvnPDState;
class TvnPDForm;
class TvnWideStringList;

// The output device that reads a page's text instead of drawing it: every
// glyph is placed as the page rasteriser places it (the glyph comes from
// the glyph resolver, the same look-up the image device draws with), its
// box taken in page coordinates (top-left origin, y downwards, page units),
// and the characters gathered with their boxes into text elements: a new
// element starts at every change of the text matrix or position, and
// wherever the line frame changes (TvnLineFrame: the direction the glyphs
// advance in on the page, down for a vertical font). An element's boxes are
// in its line frame, its glyphs' page boxes kept beside them when that
// frame is turned. At the end of the page the line analyser turns the
// elements into lines, appended to the caller's list (the line's text, with
// its TvnLine attached).
//
// Left out: a character whose box lies wholly outside the page's crop
// box, and text that repeats text already collected on the page at nearly
// its place: a bold look made by drawing a glyph, a word or a line twice
// or three times a fraction of a point apart, or a shadow, whatever was
// drawn between the prints. Each word of a shown string (its characters
// between blanks; a blank is a word of its own) is judged whole when it
// ends: it is a repeat when every one of its characters stands where the
// same character was collected before (advance boxes whose corners lie
// less than a tenth of its run's em apart along its line and a fifth
// across it), and is then dropped whole; otherwise it is kept whole.
//
// Nothing is drawn: paths, images and colours do not matter to the text.
// Invisible text (render mode 3) is placed and boxed like painted text, so
// a scanned page's hidden text layer reads as any other. A device serves
// one page at a time (StartPage .. EndPage) and may serve several in turn.
class TvnSearchDevice : public TvnPDExportDevice {
 public:
  // A box of a glyph on the page and in its line frame (the same box in
  // the page's own frame).
  struct TGlyphBox {
    TvnFormatingRect Page, InFrame;
  };

  // ALines: the caller's list of lines; not owned, must outlive the pages.
  explicit TvnSearchDevice(TvnWideStringList* ALines);
  ~TvnSearchDevice() override;
  TvnSearchDevice(const TvnSearchDevice&) = delete;
  TvnSearchDevice& operator=(const TvnSearchDevice&) = delete;

  // Formatting mode of the line analyser: gaps kept as runs of spaces or
  // tabs so that table columns stay apart.
  bool MaintainTableAndColumn() const { return FMaintainTableAndColumn; }
  void SetMaintainTableAndColumn(bool AValue) { FMaintainTableAndColumn = AValue; }
  // Drops the space characters (code 32) and their boxes.
  bool TrimSpaces() const { return FTrimSpaces; }
  void SetTrimSpaces(bool AValue) { FTrimSpaces = AValue; }
  // The next collected character starts a new element.
  bool NewTJ() const { return FNewTJ; }
  void SetNewTJ(bool AValue) { FNewTJ = AValue; }
  // The page's elements so far (empty outside a page).
  TvnFormatingTextElements& TextItems() { return FTextItems; }
  // Glyphs come from AResolver (one per document); null: the device's own,
  // which forgets the fonts at the end of every page.
  void SetGlyphResolver(std::shared_ptr<TvnGlyphResolver> AResolver);
  // Space widths for the line analyser; null: FreeType's (the default).
  void SetMeasurer(TvnTextMeasurer* AMeasurer) { FMeasurer = AMeasurer; }
  // Installed font names by their form without blanks ("TimesNewRoman" ->
  // "Times New Roman"): an element font whose name the list holds is
  // measured in the installed font it names. Lent; null: names as they are.
  void SetFontList(const std::map<std::string, std::string>* AList) { FFontList = AList; }
  const std::map<std::string, std::string>* FontList() const { return FFontList; }

  void StartPage(int AnPage, TvnPDState* AState) override;
  void EndPage() override;
  void UpdateTextMatrix(TvnPDState* AState) override;
  void UpdateTextPos(TvnPDState* AState) override;
  void BeginString(TvnPDState* AState, std::string AStr) override;
  void EndString(TvnPDState* AState) override;
  void DrawChar(TvnPDState* AState, double AX, double AY, double ADx, double ADy, int ACode,
                const std::string& ACharName) override;
  // A form's content joins the page's text: the string being shown is
  // the page's, set aside while the form shows its own, and the text after
  // the form starts a new element.
  bool BeginGroup(TvnPDState* AState, const TvnGroupParams& AGroup) override;
  void EndGroup(TvnPDState* AState, bool AComplete) override;

  // The element font of a state: the PDF font's name without subset tag,
  // separators and style words, its style, the transformed font size
  // rounded.
  static vnFont::TvnFont FontFromState(TvnPDState* AState);

 protected:
  // The glyph's ink box; all zero when it has no outline. A Type 3 glyph's
  // box is the one its procedure declares, else AAdvance.
  TGlyphBox GlyphBox(TvnPDState* AState, double AX, double AY, int ACode, const std::string& ACharName,
                     const TGlyphBox& AAdvance);
  // The glyph's advance box: from the pen at (AX, AY) in text space along
  // the state's current advance, one em high; a vertical font's from the
  // pen down along the advance, one em wide about the pen.
  TGlyphBox AdvanceBox(TvnPDState* AState, double AX, double AY);
  // The line frame of the glyphs the state draws: the direction they
  // advance in (glyph space x, down for a vertical font) through the font
  // size and horizontal scaling, the text matrix and the CTM, and at right
  // angles to it the side their next line lies on (below the glyphs, left
  // of a vertical column): a negative font size turns a run half round. The
  // page's own frame when that direction is within TvnLineFrame::kTolerance
  // of the page's x axis.
  static TvnLineFrame LineFrameOf(TvnPDState* AState);
  // The d1 box (glyph space) of a Type 3 glyph procedure, kept per page.
  bool Type3GlyphBox(TvnPDFont* AFont, const std::string& AName, std::array<double, 4>& ABox);
  // The ToUnicode text of code 32; empty without one or for a blank.
  static std::u16string Code32Text(TvnPDFont* AFont);
  // A character of the string being shown, with what collecting it takes.
  struct TShownGlyph {
    std::u16string Text;
    TGlyphBox Box, Advance;
    TvnLineFrame Frame;
    // The space width (SpaceWidth) and element font of its state.
    double Space = 0;
    vnFont::TvnFont Font;
    // Its em on the page: the side of the glyph square along its line and
    // across it.
    double EmAlong = 0, EmAcross = 0;
  };
  // The em of the state's glyphs on the page, along their line and across.
  static void EmOf(TvnPDState* AState, double& AAlong, double& AAcross);
  // Ends the word being shown: it is dropped whole when it repeats text
  // already collected at its place, else its characters are collected.
  void EndShownWord();
  // Adds a character with its ink and advance boxes to the page's elements.
  void Collect(const TShownGlyph& AGlyph);
  // The width of a space in the state's font and size, in page units along
  // the line; 0 when the font gives none (see SpaceEm).
  double SpaceWidth(TvnPDState* AState);
  // A space of AFont in text space units per unit of font size, as
  // FontSpaceEm gives it; the font is its own program's (only it knows its
  // space) when it is a Type 3 font or embedded under a name fontconfig
  // does not know. AElementFont: the element font of the state (its name
  // is the one fontconfig is asked for).
  static double SpaceEm(TvnPDFont* AFont, const vnFont::TvnFont& AElementFont);

  TvnWideStringList* FLines;
  TvnFormatingTextElements FTextItems;
  bool FMaintainTableAndColumn = false;
  bool FTrimSpaces = false;
  bool FNewTJ = false;
  bool FSingleString = false;
  int FTJCount = 0;
  double FWidth = 0, FHeight = 0, FPageHeight = 0;
  std::shared_ptr<TvnGlyphResolver> FGlyphResolver;
  bool FOwnResolver = true;
  TvnTextMeasurer* FMeasurer = nullptr;
  const std::map<std::string, std::string>* FFontList = nullptr;
  // The string being shown and the next of its bytes (the code a simple
  // font's ToUnicode map is looked up by).
  std::string FString;
  size_t FStringPos = 0;
  // The strings (and positions) of the forms' callers, innermost last.
  std::vector<std::pair<std::string, size_t>> FOuterStrings;
  // The line frame of the glyph being collected.
  TvnLineFrame FFrame;
  // The characters collected this page by their places.
  class TPlacedGlyphs;
  std::unique_ptr<TPlacedGlyphs> FPlaced;
  // The characters of the word being shown, and whether a string is
  // (between BeginString and EndString; a character drawn outside a string
  // is a word of its own).
  std::vector<TShownGlyph> FShown;
  bool FInString = false;
  // SpaceEm by font dictionary, kept for the page.
  std::map<const void*, double> FSpaceEms;
  // Type 3 glyph boxes read this page, by font dictionary and glyph name:
  // whether the procedure declares one, and the box.
  std::map<std::pair<const void*, std::string>, std::pair<bool, std::array<double, 4>>> FType3Boxes;
};
