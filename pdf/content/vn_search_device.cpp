#include "pdf/content/vn_search_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/content/vn_pd_content_lexer.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/content/vn_text_measure.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_ft_glyph_source.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_font_space.h"
#include "pdf/fonts/vn_glyph_resolver.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/fonts/engine/vn_type1_handler.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/graphics/vn_pd_cmap_parser.h"

namespace {

// Removes the first occurrence of AWord (case sensitive); true when found.
bool EraseFirst(std::string& AText, const std::string& AWord) {
  size_t p = AText.find(AWord);
  if (p == std::string::npos) return false;
  AText.erase(p, AWord.size());
  return true;
}

bool Finite(double AV) { return std::isfinite(AV) && std::fabs(AV) < 1e9; }

// Fonts whose space width a page keeps; a page names a handful.
constexpr size_t kMaxKeptSpaceWidths = 1024;

// Shares of a run's em within which a glyph drawn again stands at the
// place of one read before: along the run's line and across it. A bold
// look or a shadow printed this close is one text (pdftotext reads it
// once); a copy set further off reads again, as it does in pdftotext and
// mutool.
constexpr double kSamePlaceAlong = 0.1, kSamePlaceAcross = 0.2;

// Measures an element font in the installed font the font list names for
// it; other names go to the measurer as they are.
class TMappedMeasurer : public TvnTextMeasurer {
 public:
  TMappedMeasurer(TvnTextMeasurer& AMeasurer, const std::map<std::string, std::string>& AFontList)
      : FMeasurer(AMeasurer), FFontList(AFontList) {}
  int32_t TextWidthOf(const std::u16string& AText, const vnFont::TvnFont& AFont) override {
    auto it = FFontList.find(AFont.GetName());
    if (it == FFontList.end() || it->second == AFont.GetName()) return FMeasurer.TextWidthOf(AText, AFont);
    vnFont::TvnFont font = AFont;
    font.SetName(it->second);
    return FMeasurer.TextWidthOf(AText, font);
  }

 private:
  TvnTextMeasurer& FMeasurer;
  const std::map<std::string, std::string>& FFontList;
};

// The name an embedded Type 1 or CFF program's own encoding gives ACode
// (a TeX font's "fi" at 12, which the PDF's encoding leaves unnamed); empty
// when it names none.
std::string ProgramGlyphName(TvnBaseFontHandler* AProgram, uint32_t ACode) {
  if (auto* cff = dynamic_cast<TvnType1CFFHandler*>(AProgram)) {
    const int32_t gid = cff->GlyphIdOfCode(ACode);
    if (gid <= 0) return {};
    const TvnGlyphIdNameDict& names = cff->GetGlyphIdNameDict();
    auto it = names.find(gid);
    return it == names.end() ? std::string() : it->second;
  }
  if (auto* type1 = dynamic_cast<TvnType1PFBHandler*>(AProgram)) return type1->GetGlyphName(ACode);
  return {};
}

// The text of a glyph name the glyph list does not hold, by the rules
// producers name glyphs with: "Gxx" (two hex digits) is code xx of the
// Windows code page; a name with a suffix ("one.oldstyle") is its part
// before the first period; a ligature's name joins its parts with "_"
// ("f_f_i"). Empty when the name is in the list or follows no rule.
std::u16string GlyphNameText(const std::string& AName) {
  std::u16string out;
  if (AName.empty() || GlyphNameToUnicode(AName, false) != 0) return out;
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  if (AName.size() == 3 && AName[0] == 'G' && hex(AName[1]) >= 0 && hex(AName[2]) >= 0) {
    const int byte = hex(AName[1]) * 16 + hex(AName[2]);
    return byte > 0 ? vnMethods::AnsiToWide(std::string(1, char(byte))) : out;
  }
  const std::string base = AName.substr(0, AName.find('.'));
  // At most a handful of parts: a name is no text.
  constexpr size_t kMaxParts = 8;
  size_t parts = 0;
  for (size_t from = 0; from <= base.size(); ++parts) {
    const size_t to = std::min(base.find('_', from), base.size());
    const int32_t u = parts < kMaxParts ? GlyphNameToUnicode(base.substr(from, to - from), false) : 0;
    if (u <= 0 || u > 0xFFFF) return {};
    out.push_back(char16_t(u));
    from = to + 1;
  }
  return out;
}

}  // namespace

TvnSearchDevice::TvnSearchDevice(TvnWideStringList* ALines)
    : FLines(ALines), FGlyphResolver(std::make_shared<TvnGlyphResolver>()) {
  FUseShadedFill = true;
  FNeedNonText = true;
  // Type 3 glyphs reach DrawChar with their codes and names: their text
  // is what the device is after, never their drawings.
  FInterpretType3Chars = false;
  FUseDrawChar = true;
  FUseDrawForm = true;
  FUseTillingPatternFill = true;
  // Forms run through the interpreter; a soft mask's group is no text of
  // the page.
  FUseNestedContent = true;
  FSkipSoftMaskGroups = true;
  FUpsideDown = true;
  // CID fonts hand over their raw codes: the ToUnicode map is keyed by them.
  FCIDToGIDNeeded = false;
}

// The characters kept on a page by their texts, the places of their
// advance boxes (page boxes) and the ems of their runs: a grid per size
// class (half octaves of the em's larger side) whose cells are twice as
// wide as the least em of the class. A glyph at the place of another
// (SamePlace) lies less than a quarter of its em from it, less than a
// quarter of a cell of its own class's grid or of a neighbour's, so a
// look-up finds every such glyph of its own and the two neighbouring
// classes in at most two cells a side of each grid. Glyphs whose ems lie further apart
// are no prints of one text. A cell of a text holds a few characters on a
// real page; a look-up walks at most kMaxWalk of them, so glyphs a
// thousandth of an em apart packed into one cell cannot make a page's
// look-ups quadratic.
class TvnSearchDevice::TPlacedGlyphs {
 public:
  // Whether a character with AGlyph's text is kept at its place already.
  bool Holds(const TShownGlyph& AGlyph) const {
    const TvnFormatingRect& box = AGlyph.Advance.Page;
    const double em = std::max(AGlyph.EmAlong, AGlyph.EmAcross);
    if (!Storable(AGlyph.Text, box, em)) return false;
    const double reach = std::hypot(kSamePlaceAlong * AGlyph.EmAlong, kSamePlaceAcross * AGlyph.EmAcross);
    const uint64_t text = TextKey(AGlyph.Text);
    const int own = ClassOf(em);
    for (int c = own - 1; c <= own + 1; ++c) {
      const double cell = CellOf(c);
      for (int64_t cx = CellIndex(box.X() - reach, cell); cx <= CellIndex(box.X() + reach, cell); ++cx)
        for (int64_t cy = CellIndex(box.Y() - reach, cell); cy <= CellIndex(box.Y() + reach, cell); ++cy) {
          size_t walked = 0;
          for (uint32_t i = Head(Key(text, c, cx, cy)); i != kNone && walked < kMaxWalk; i = FGlyphs[i].Next, ++walked)
            if (FGlyphs[i].Is(AGlyph.Text) && SamePlace(AGlyph, FGlyphs[i].Box())) return true;
        }
    }
    return false;
  }
  // Keeps AGlyph's character at its place.
  void Add(const TShownGlyph& AGlyph) {
    const TvnFormatingRect& box = AGlyph.Advance.Page;
    const double em = std::max(AGlyph.EmAlong, AGlyph.EmAcross);
    if (!Storable(AGlyph.Text, box, em) || FGlyphs.size() >= kMaxGlyphs) return;
    const int own = ClassOf(em);
    const double cell = CellOf(own);
    uint32_t& head = HeadSlot(Key(TextKey(AGlyph.Text), own, CellIndex(box.X(), cell), CellIndex(box.Y(), cell)));
    TGlyph g;
    g.X = float(box.X()), g.Y = float(box.Y()), g.W = float(box.Width()), g.H = float(box.Height());
    g.Length = uint8_t(AGlyph.Text.size());
    std::copy(AGlyph.Text.begin(), AGlyph.Text.end(), g.Text);
    g.Next = head;
    head = uint32_t(FGlyphs.size());
    FGlyphs.push_back(g);
  }
  void Clear() {
    FGlyphs.clear();
    FKeys.clear();
    FHeads.clear();
    FUsed = 0;
  }

 private:
  // Characters of more units (a ligature's text) are never taken for
  // repeats; a page keeps this many characters for the look-up.
  static constexpr size_t kMaxUnits = 4;
  static constexpr size_t kMaxGlyphs = size_t(1) << 22;
  static constexpr size_t kMaxWalk = 64;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  struct TGlyph {
    float X, Y, W, H;  // boxes are single precision
    uint32_t Next;     // the glyph kept before in the same cell
    uint8_t Length;
    char16_t Text[kMaxUnits];
    TvnFormatingRect Box() const { return TvnFormatingRect(X, Y, W, H); }
    bool Is(const std::u16string& AText) const {
      return AText.size() == Length && std::equal(AText.begin(), AText.end(), Text);
    }
  };
  static bool Storable(const std::u16string& AText, const TvnFormatingRect& ABox, double AEm) {
    return AText.size() <= kMaxUnits && AEm > 0 && Finite(AEm) && Finite(ABox.X()) && Finite(ABox.Y()) &&
           Finite(ABox.Right()) && Finite(ABox.Bottom());
  }
  // Whether AGlyph stands at the place of a kept glyph with the advance
  // box ABox: both corners of the two boxes lie less than kSamePlaceAlong
  // of AGlyph's em apart along its line and kSamePlaceAcross across it.
  static bool SamePlace(const TShownGlyph& AGlyph, const TvnFormatingRect& ABox) {
    const TvnFormatingRect& a = AGlyph.Advance.Page;
    const TvnLineFrame& f = AGlyph.Frame;
    for (const auto& [dx, dy] : {std::pair(a.Left() - ABox.Left(), a.Top() - ABox.Top()),
                                 std::pair(a.Right() - ABox.Right(), a.Bottom() - ABox.Bottom())})
      if (!(std::fabs(f.X(dx, dy)) < kSamePlaceAlong * AGlyph.EmAlong &&
            std::fabs(f.Y(dx, dy)) < kSamePlaceAcross * AGlyph.EmAcross))
        return false;
    return true;
  }
  // Floor(2 log2 ASize), from the binary exponent and whether the
  // mantissa reaches the square root of 2; sizes are finite and positive.
  static int ClassOf(double ASize) {
    int exponent = 0;
    const double mantissa = std::frexp(ASize, &exponent);  // in [0.5, 1)
    return std::clamp(2 * (exponent - 1) + (mantissa >= 0.5 * std::numbers::sqrt2 ? 1 : 0), -2000, 2000);
  }
  // Twice the least size of the class: 2 x 2^(AClass / 2).
  static double CellOf(int AClass) {
    const int half = AClass >= 0 ? AClass / 2 : -((1 - AClass) / 2);  // floor(AClass / 2)
    return std::ldexp(AClass - 2 * half ? 2 * std::numbers::sqrt2 : 2.0, half);
  }
  static int64_t CellIndex(double AValue, double ACell) {
    return int64_t(std::clamp(std::floor(AValue / ACell), -1e15, 1e15));
  }
  static uint64_t TextKey(const std::u16string& AText) {
    uint64_t text = 0;
    for (char16_t u : AText) text = text * 0x10001ull + u;
    return text;
  }
  // Cells (and texts) that share a key share a chain. Never 0, the mark
  // of an empty slot.
  static uint64_t Key(uint64_t AText, int AClass, int64_t AX, int64_t AY) {
    uint64_t k = (AText + uint64_t(AClass + 1024)) * 0x9E3779B97F4A7C15ull ^ uint64_t(AX) * 0xC2B2AE3D27D4EB4Full ^
                 uint64_t(AY) * 0x165667B19E3779F9ull;
    k ^= k >> 29;
    return k ? k : 1;
  }
  // The cells: an open-addressed table of keys and their last glyphs,
  // kept at most half full.
  uint32_t Head(uint64_t AKey) const {
    if (FKeys.empty()) return kNone;
    const size_t mask = FKeys.size() - 1;
    for (size_t i = AKey & mask;; i = (i + 1) & mask) {
      if (FKeys[i] == AKey) return FHeads[i];
      if (FKeys[i] == 0) return kNone;
    }
  }
  uint32_t& HeadSlot(uint64_t AKey) {
    if (2 * (FUsed + 1) > FKeys.size()) Grow();
    const size_t mask = FKeys.size() - 1;
    size_t i = AKey & mask;
    while (FKeys[i] != AKey && FKeys[i] != 0) i = (i + 1) & mask;
    if (FKeys[i] == 0) {
      FKeys[i] = AKey;
      FHeads[i] = kNone;
      ++FUsed;
    }
    return FHeads[i];
  }
  void Grow() {
    std::vector<uint64_t> keys(std::max<size_t>(1024, 2 * FKeys.size()), 0);
    std::vector<uint32_t> heads(keys.size(), kNone);
    const size_t mask = keys.size() - 1;
    for (size_t k = 0; k < FKeys.size(); ++k)
      if (FKeys[k] != 0) {
        size_t i = FKeys[k] & mask;
        while (keys[i] != 0) i = (i + 1) & mask;
        keys[i] = FKeys[k];
        heads[i] = FHeads[k];
      }
    FKeys = std::move(keys);
    FHeads = std::move(heads);
  }
  std::vector<TGlyph> FGlyphs;
  std::vector<uint64_t> FKeys;
  std::vector<uint32_t> FHeads;
  size_t FUsed = 0;
};

TvnSearchDevice::~TvnSearchDevice() = default;

void TvnSearchDevice::SetGlyphResolver(std::shared_ptr<TvnGlyphResolver> AResolver) {
  FOwnResolver = !AResolver;
  FGlyphResolver = AResolver ? std::move(AResolver) : std::make_shared<TvnGlyphResolver>();
}

void TvnSearchDevice::StartPage(int AnPage, TvnPDState* AState) {
  FWidth = std::fabs(AState->PageWidth());
  FHeight = std::fabs(AState->PageHeight());
  FPageHeight = FHeight;
  FTextItems.clear();
  FNewTJ = false;
  FSingleString = false;
  FString.clear();
  FStringPos = 0;
  FOuterStrings.clear();
  FType3Boxes.clear();
  if (FPlaced) FPlaced->Clear();
  FShown.clear();
  FInString = false;
  FSpaceEms.clear();
}

void TvnSearchDevice::EndPage() {
  // A string cut short by a failing operator ends with the page.
  EndShownWord();
  FInString = false;
  if (FLines) {
    // Lines of earlier pages keep their text; entries without a line go.
    for (int i = FLines->GetCount() - 1; i >= 0; --i) {
      if (auto* line = dynamic_cast<TvnLine*>(FLines->vnGetObject(i)))
        FLines->Put(i, line->Text());
      else
        FLines->Delete(i);
    }
    FLines->CustomSort(CompareLinesByStartY);
    std::unique_ptr<TvnFreeTypeTextMeasurer> own;
    std::unique_ptr<TMappedMeasurer> mapped;
    TvnTextMeasurer* measurer = FMeasurer;
    if (FFontList) {
      if (!measurer) {
        own = std::make_unique<TvnFreeTypeTextMeasurer>();
        measurer = own.get();
      }
      mapped = std::make_unique<TMappedMeasurer>(*measurer, *FFontList);
      measurer = mapped.get();
    }
    TvnLineAnalyzer analyzer(FTextItems, *FLines, measurer);
    analyzer.SetNeedFormatting(FMaintainTableAndColumn);
    analyzer.Analyze();
  }
  // The list stays, empty, for the next page.
  FTextItems.clear();
  FString.clear();
  FStringPos = 0;
  FType3Boxes.clear();
  if (FPlaced) FPlaced->Clear();
  FSpaceEms.clear();
  if (FOwnResolver) FGlyphResolver->Clear();
}

void TvnSearchDevice::UpdateTextMatrix(TvnPDState*) { FNewTJ = true; }

void TvnSearchDevice::UpdateTextPos(TvnPDState*) { FNewTJ = true; }

void TvnSearchDevice::BeginString(TvnPDState*, std::string AStr) {
  EndShownWord();
  FInString = true;
  FSingleString = false;
  FString = std::move(AStr);
  FStringPos = 0;
}

void TvnSearchDevice::EndString(TvnPDState*) {
  EndShownWord();
  FInString = false;
  FSingleString = true;
}

vnFont::TvnFont TvnSearchDevice::FontFromState(TvnPDState* AState) {
  TvnPDFont* font = AState->Font();
  std::string name;
  vnFont::TFontStyles style = 0;
  if (font) {
    name = font->GetName().empty() ? font->GetBaseFont() : font->GetName();
    bool italic = font->IsItalic() || name.find("Italic") != std::string::npos;
    bool bold = font->IsBold() || name.find("Bold") != std::string::npos;
    if (size_t plus = name.find('+'); plus != std::string::npos) name.erase(0, plus + 1);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ',' || c == '-'; }), name.end());
    for (const char* w : {"PS", "MT", "Bold", "Italic"}) EraseFirst(name, w);
    if (bold) style |= vnFont::fsBold;
    if (italic) style |= vnFont::fsItalic;
  }
  double size = AState->GetTransformedFontSize();
  int32_t isize = Finite(size) ? int32_t(std::lround(std::min(std::fabs(size), 1e6))) : 0;
  return vnFont::TvnFont(name, isize, style, 0);
}

namespace {

// Bounds of text-space points (before the text matrix; y upwards) on the
// page: through the text matrix and the CTM to device space (y upwards),
// then y downwards from the page's top; and in a line frame.
class TPageBounds {
 public:
  TPageBounds(TvnPDState* AState, double APageHeight, const TvnLineFrame& AFrame)
      : FTm(AState->TextMatrix()), FCtm(AState->CTM()), FPageHeight(APageHeight), FFrame(AFrame),
        FUpright(AFrame.Upright()) {}
  void Add(double ATx, double ATy) {
    const double ux = FTm.M11() * ATx + FTm.M21() * ATy + FTm.Dx(), uy = FTm.M12() * ATx + FTm.M22() * ATy + FTm.Dy();
    const double px = FCtm.M11() * ux + FCtm.M21() * uy + FCtm.Dx();
    const double py = FPageHeight - (FCtm.M12() * ux + FCtm.M22() * uy + FCtm.Dy());
    FPage.Add(px, py);
    if (!FUpright) AddInFrame(px, py);
  }
  void AddInFrame(double APx, double APy) { FInFrame.Add(FFrame.X(APx, APy), FFrame.Y(APx, APy)); }
  TvnSearchDevice::TGlyphBox Boxes() const {
    const TvnFormatingRect page = FPage.Box();
    return {page, FUpright ? page : FInFrame.Box()};
  }

 private:
  struct TBounds {
    double X0 = INFINITY, Y0 = INFINITY, X1 = -INFINITY, Y1 = -INFINITY;
    void Add(double AX, double AY) {
      X0 = std::min(X0, AX), X1 = std::max(X1, AX);
      Y0 = std::min(Y0, AY), Y1 = std::max(Y1, AY);
    }
    // All zero when no finite point was added.
    TvnFormatingRect Box() const {
      if (!(X0 <= X1) || !(Y0 <= Y1) || !Finite(X0) || !Finite(Y0) || !Finite(X1) || !Finite(Y1)) return {};
      // Single precision, as the boxes are kept.
      return TvnFormatingRect(float(X0), float(Y0), float(X1 - X0), float(Y1 - Y0));
    }
  };
  const TvnPDMatrix& FTm;
  const TvnPDMatrix& FCtm;
  double FPageHeight;
  const TvnLineFrame& FFrame;
  bool FUpright;
  TBounds FPage, FInFrame;
};

// The box a Type 3 glyph procedure declares with d1 (llx lly urx ury in
// glyph space); false for d0, a missing procedure or an empty box. The
// operator leads the procedure, so only its first bytes are read.
bool ReadType3GlyphBox(TvnPDFont* AFont, const std::string& AName, std::array<double, 4>& ABox) {
  auto* dict = dynamic_cast<TvnPDDictionary*>(AFont->BaseObject());
  TvnPDBaseObject* procs = dict && !AName.empty() ? dict->LookUp("CharProcs") : nullptr;
  TvnPDBaseObject* proc = procs && procs->IsDict() ? static_cast<TvnPDDictionary*>(procs)->LookUp(AName) : nullptr;
  if (!proc || !proc->IsStream()) return false;
  constexpr size_t kHead = 512;
  std::string head(kHead, '\0');
  try {
    auto* stream = static_cast<TvnPDStream*>(proc);
    stream->Reset();
    head.resize(stream->Read(reinterpret_cast<uint8_t*>(head.data()), kHead));
  } catch (const std::exception&) {
    return false;
  }
  TvnContentLexer lexer(head);
  TvnContentToken token;
  std::vector<double> numbers;
  for (lexer.Next(token); token.IsNumber() && numbers.size() < 6; lexer.Next(token)) numbers.push_back(token.Num);
  if (token.Kind != TvnContentToken::tkOperator || token.Text != "d1" || numbers.size() != 6) return false;
  ABox = {std::min(numbers[2], numbers[4]), std::min(numbers[3], numbers[5]), std::max(numbers[2], numbers[4]),
          std::max(numbers[3], numbers[5])};
  return ABox[0] < ABox[2] && ABox[1] < ABox[3] && Finite(ABox[0]) && Finite(ABox[1]) && Finite(ABox[2]) &&
         Finite(ABox[3]);
}

}  // namespace

TvnSearchDevice::TGlyphBox TvnSearchDevice::AdvanceBox(TvnPDState* AState, double AX, double AY) {
  // Text space: from the pen along the advance (without character and
  // word spacing), from the base line one em up; a vertical font's advance
  // goes down from its pen (the glyph hangs from it by its position
  // vector), one em wide about the pen, so every glyph of a column, wide or
  // narrow, stands on the column's one base.
  const double size = AState->FontSize();
  const double th = AState->HorizScaling();
  TvnPDFont* font = AState->Font();
  const bool vertical = font && font->WritingMode() == wmVertical;
  const double w = vertical ? size * th : AState->CurCharW() * th;
  const double h = vertical ? AState->CurCharW() : size;
  const double x = vertical ? AState->CurX() - w / 2 : AX;
  const double base = (vertical ? AState->CurY() : AY) + AState->Rise();
  TPageBounds bounds(AState, FPageHeight, FFrame);
  for (double tx : {x, x + w})
    for (double ty : {base, base + h}) bounds.Add(tx, ty);
  return bounds.Boxes();
}

TvnLineFrame TvnSearchDevice::LineFrameOf(TvnPDState* AState) {
  TvnPDFont* font = AState->Font();
  const bool vertical = font && font->WritingMode() == wmVertical;
  // Glyph space: the advance, and the side of the next line (below the
  // glyphs, left of a vertical column); in text space through the font
  // size and the horizontal scaling, whose signs turn the glyphs: a
  // negative size by a half turn (the glyphs stand on their heads and
  // advance the other way), a negative scaling mirrors them.
  const double sx = AState->FontSize() * AState->HorizScaling() < 0 ? -1 : 1;
  const double sy = AState->FontSize() < 0 ? -1 : 1;
  const double ax = vertical ? 0 : sx, ay = vertical ? -sy : 0;
  const double bx = vertical ? -sx : 0, by = vertical ? 0 : -sy;
  const TvnPDMatrix& tm = AState->TextMatrix();
  const TvnPDMatrix& ctm = AState->CTM();
  // A text-space vector on the page (y downwards).
  auto onPage = [&](double ATx, double ATy, double& APx, double& APy) {
    const double ux = tm.M11() * ATx + tm.M21() * ATy, uy = tm.M12() * ATx + tm.M22() * ATy;
    APx = ctm.M11() * ux + ctm.M21() * uy;
    APy = -(ctm.M12() * ux + ctm.M22() * uy);
  };
  double px = 0, py = 0, nx = 0, ny = 0;
  onPage(ax, ay, px, py);
  onPage(bx, by, nx, ny);
  const double length = std::hypot(px, py);
  TvnLineFrame frame;
  if (!(length > 0) || !Finite(length) || !Finite(nx) || !Finite(ny)) return frame;
  const double ux = px / length, uy = py / length;
  if (ux > 0 && std::fabs(uy) <= TvnLineFrame::kTolerance) return frame;
  frame.Ux = ux;
  frame.Uy = uy;
  // At right angles to the advance, on the next line's side (a mirrored
  // matrix puts it on the other).
  const bool other = -uy * nx + ux * ny < 0;
  frame.Nx = other ? uy : -uy;
  frame.Ny = other ? -ux : ux;
  return frame;
}

bool TvnSearchDevice::Type3GlyphBox(TvnPDFont* AFont, const std::string& AName, std::array<double, 4>& ABox) {
  auto* dict = dynamic_cast<TvnPDDictionary*>(AFont->BaseObject());
  const auto key = std::make_pair(static_cast<const void*>(dict), AName);
  auto it = FType3Boxes.find(key);
  if (it == FType3Boxes.end()) {
    std::array<double, 4> box{};
    const bool found = ReadType3GlyphBox(AFont, AName, box);
    it = FType3Boxes.emplace(key, std::make_pair(found, box)).first;
  }
  ABox = it->second.second;
  return it->second.first;
}

TvnSearchDevice::TGlyphBox TvnSearchDevice::GlyphBox(TvnPDState* AState, double AX, double AY, int ACode,
                                                     const std::string& ACharName, const TGlyphBox& AAdvance) {
  TvnPDFont* font = AState->Font();
  if (!font) return {};
  if (font->GetFontType() == Type3) {
    // A Type 3 glyph is a content stream, not an outline: its box is the
    // one its d1 declares, through the font matrix; its advance box when
    // it declares none.
    const TvnPDMatrix* fm = font->GetFontMatrix();
    std::array<double, 4> box{};
    if (!fm || !Type3GlyphBox(font, ACharName, box)) return AAdvance;
    const double fs = AState->FontSize(), th = AState->HorizScaling(), base = AY + AState->Rise();
    TPageBounds bounds(AState, FPageHeight, FFrame);
    for (double bx : {box[0], box[2]})
      for (double by : {box[1], box[3]}) {
        const double gx = fm->M11() * bx + fm->M21() * by + fm->Dx(), gy = fm->M12() * bx + fm->M22() * by + fm->Dy();
        bounds.Add(gx * fs * th + AX, gy * fs + base);
      }
    return bounds.Boxes();
  }
  TvnResolvedGlyph g = FGlyphResolver->Resolve(font, ACode, ACharName);
  if (!g.Outline) return {};
  // Glyph units (y downwards) -> text space -> the page.
  const double fs = AState->FontSize() / TvnGlyphResolver::kGlyphSize;
  const double th = AState->HorizScaling();
  const double base = AY + AState->Rise();
  TPageBounds bounds(AState, FPageHeight, FFrame);
  const TvnGlyphDrawingData& d = *g.Outline;
  // Points of shapes with a transform of their own go through it first.
  std::unique_ptr<TvnGlyphDrawingData> flat;
  const TvnGlyphDrawingData* src = &d;
  for (size_t i = 0; i < d.Count(); ++i)
    if (d.Get(i).Command == otTransform) {
      flat = FlattenGlyphTransforms(d);
      src = flat.get();
      break;
    }
  for (size_t i = 0; i < src->Count(); ++i) {
    const TvnGlyphDrawingInstruction& in = src->Get(i);
    int n = in.Command == otMoveTo ? 1 : in.Command == otLineTo ? 2 : in.Command == otCurveTo ? 4 : 0;
    for (int k = 0; k < n; ++k)
      if (Finite(in.Arguments[2 * k]) && Finite(in.Arguments[2 * k + 1]))
        bounds.Add(in.Arguments[2 * k] * fs * th + AX, -in.Arguments[2 * k + 1] * fs + base);
  }
  return bounds.Boxes();
}

// The ToUnicode text of code 32, unless the map has none or gives the
// blank itself (the code then reads as any blank does).
std::u16string TvnSearchDevice::Code32Text(TvnPDFont* AFont) {
  TvnPDCMapParser* map = AFont->GetToUnicode();
  if (!map) return {};
  std::u16string out = map->GetText(32);
  if (out.empty()) {
    int64_t v = -1;
    try {
      v = map->GetCode(32);
    } catch (const std::exception&) {
      v = -1;
    }
    // UTF-16 units packed into the value, the first in the highest bits.
    for (int shift = 48; v > 0 && shift >= 0; shift -= 16)
      if (const auto unit = char16_t(uint64_t(v) >> shift)) out.push_back(unit);
  }
  return out == u" " ? std::u16string() : out;
}

void TvnSearchDevice::DrawChar(TvnPDState* AState, double AX, double AY, double, double, int ACode,
                               const std::string& ACharName) {
  TvnPDFont* font = AState->Font();
  if (!font) return;
  // The code as the string holds it (the ToUnicode key) and the one the
  // glyph is looked up by.
  uint32_t stringCode = uint32_t(ACode);
  int glyphCode = ACode;
  size_t charPos = FStringPos;
  if (font->IsCIDFont()) {
    if (FStringPos < FString.size()) {
      int processed = 1;
      int32_t code = 0;
      std::string name;
      double w0 = 0, w1 = 0, ox = 0, oy = 0;
      font->GetNextChar(FString, FStringPos, processed, code, name, w0, w1, ox, oy);
      FStringPos += size_t(std::max(processed, 1));
      glyphCode = code;
    }
  } else if (FStringPos < FString.size()) {
    stringCode = uint8_t(FString[FStringPos++]);
  }
  // Code 0 reads nothing through the map; code 32 does, as any other
  // code: fonts put letters there.
  const bool zero = ACode == 0 && (font->IsCIDFont() || stringCode == 0);
  const std::u16string mapped = zero                ? std::u16string()
                                : stringCode != 32 ? TvnGlyphResolver::MappedText(font, stringCode)
                                                   : Code32Text(font);
  std::u16string text = mapped;
  if (font->IsCIDFont()) {
    // Without a ToUnicode value: the collection's map of the CID, else the
    // embedded program's Unicode character map of the glyph, else the code.
    if (text.empty() && ACode != 0) {
      uint32_t u = 0;
      auto* cid = static_cast<TvnPDCIDFont*>(font);
      if (charPos < FString.size()) u = uint32_t(std::max(cid->CharUnicode(FString, charPos), 0));
      if (!u && font->GetEmbeddedFontStream()) u = FGlyphResolver->ProgramUnicode(font, uint32_t(glyphCode));
      text = TvnGlyphResolver::TextOf(nullptr, 0xFFFFFFFFu, u ? int(u) : ACode, std::string());
    }
  } else if (text.empty()) {
    // No name from the PDF's encoding: the program's own encoding may name
    // the glyph, which then gives its text.
    std::string name = ACharName;
    if (name.empty() && font->GetEmbeddedFontStream())
      name = ProgramGlyphName(FGlyphResolver->ProgramFor(font), stringCode);
    text = GlyphNameText(name);
    if (text.empty()) text = TvnGlyphResolver::TextOf(font, stringCode, ACode, name);
  }
  if (text.empty()) return;
  if (FTrimSpaces && stringCode == 32 && mapped.empty()) return;
  FFrame = LineFrameOf(AState);
  TShownGlyph g;
  g.Advance = AdvanceBox(AState, AX, AY);
  g.Box = GlyphBox(AState, AX, AY, glyphCode, ACharName, g.Advance);
  // Text wholly outside the crop box (the page's 0 .. width, 0 .. height)
  // is not on the page.
  const TvnFormatingRect& place = g.Box.Page.Width() != 0 && g.Box.Page.Height() != 0 ? g.Box.Page : g.Advance.Page;
  if (place.Right() < 0 || place.Left() > FWidth || place.Bottom() < 0 || place.Top() > FHeight) return;
  g.Text = std::move(text);
  g.Frame = FFrame;
  g.Space = SpaceWidth(AState);
  g.Font = FontFromState(AState);
  EmOf(AState, g.EmAlong, g.EmAcross);
  // A blank ends the word before it and is a word of its own.
  const bool blank = std::all_of(g.Text.begin(), g.Text.end(),
                                 [](char16_t c) { return c == u' ' || c == u'\u00A0' || c == u'\u3000'; });
  if (blank) EndShownWord();
  FShown.push_back(std::move(g));
  if (blank || !FInString) EndShownWord();
}

void TvnSearchDevice::EmOf(TvnPDState* AState, double& AAlong, double& AAcross) {
  // The glyph square's sides in text space, through the text matrix and
  // the CTM.
  const TvnPDMatrix& tm = AState->TextMatrix();
  const TvnPDMatrix& ctm = AState->CTM();
  auto length = [&](double ATx, double ATy) {
    const double ux = tm.M11() * ATx + tm.M21() * ATy, uy = tm.M12() * ATx + tm.M22() * ATy;
    const double l = std::hypot(ctm.M11() * ux + ctm.M21() * uy, ctm.M12() * ux + ctm.M22() * uy);
    return Finite(l) ? l : 0.0;
  };
  const double size = AState->FontSize();
  const double wide = length(size * AState->HorizScaling(), 0), high = length(0, size);
  TvnPDFont* font = AState->Font();
  const bool vertical = font && font->WritingMode() == wmVertical;
  AAlong = vertical ? high : wide;
  AAcross = vertical ? wide : high;
}

void TvnSearchDevice::EndShownWord() {
  // Text printed again over text already there (a bold look made of prints
  // a fraction of a point apart, a shadow) is read once. A word is judged
  // whole, so that a copy set a little off reads either once or twice,
  // never with some of its glyphs; every glyph is measured against the same
  // share of its run's em.
  if (!FPlaced) FPlaced = std::make_unique<TPlacedGlyphs>();
  const bool repeat = !FShown.empty() && std::all_of(FShown.begin(), FShown.end(),
                                                     [&](const TShownGlyph& g) { return FPlaced->Holds(g); });
  if (!repeat)
    for (const TShownGlyph& g : FShown) {
      FPlaced->Add(g);
      Collect(g);
    }
  FShown.clear();
}

double TvnSearchDevice::SpaceEm(TvnPDFont* AFont, const vnFont::TvnFont& AElementFont) {
  if (!AFont) return 0;
  // Only the font knows its space when no installed face draws it.
  const bool own = AFont->GetFontType() == Type3 ||
                   (AFont->HasEmbeddedProgram() &&
                    !IsKnownSystemFont(AElementFont.GetName(), AElementFont.GetStyle() & vnFont::fsBold,
                                       AElementFont.GetStyle() & vnFont::fsItalic));
  return FontSpaceEm(AFont, own);
}

double TvnSearchDevice::SpaceWidth(TvnPDState* AState) {
  TvnPDFont* font = AState->Font();
  if (!font) return 0;
  // Kept by font dictionary (the document's, the same all page long); a
  // font without one is asked each time.
  const void* key = font->BaseObject();
  double em = 0;
  if (!key) {
    em = SpaceEm(font, FontFromState(AState));
  } else {
    auto it = FSpaceEms.find(key);
    if (it == FSpaceEms.end()) {
      if (FSpaceEms.size() >= kMaxKeptSpaceWidths) FSpaceEms.clear();
      it = FSpaceEms.emplace(key, SpaceEm(font, FontFromState(AState))).first;
    }
    em = it->second;
  }
  if (!(em > 0)) return 0;
  // Along the line: the text-space vector of one space through the text
  // matrix and the CTM.
  const double tx = em * AState->FontSize() * AState->HorizScaling();
  const TvnPDMatrix& tm = AState->TextMatrix();
  const TvnPDMatrix& ctm = AState->CTM();
  const double ux = tm.M11() * tx, uy = tm.M12() * tx;
  const double px = ctm.M11() * ux + ctm.M21() * uy, py = ctm.M12() * ux + ctm.M22() * uy;
  const double w = std::hypot(px, py);
  return Finite(w) ? w : 0;
}

void TvnSearchDevice::Collect(const TShownGlyph& AGlyph) {
  // The element's boxes are in its line frame; a turned one keeps the
  // page boxes beside them.
  const TvnFormatingRect& glyph = AGlyph.Box.InFrame;
  const TvnFormatingRect& advance = AGlyph.Advance.InFrame;
  const bool hasBox = glyph.Width() != 0 && glyph.Height() != 0;
  const TvnFormatingRect& page = hasBox ? AGlyph.Box.Page : AGlyph.Advance.Page;
  const double space = AGlyph.Space;
  const double em = AGlyph.EmAlong;
  // A word gap is measured against the space and the size of its glyphs'
  // own font: a glyph whose font spaces otherwise than the element's, or
  // is of another size (a Tf within a run), starts an element of its own.
  if (!FNewTJ && !FTextItems.empty()) {
    const TvnFormatingTextElement& last = *FTextItems.back();
    if (space != last.SpaceWidth || em != last.EmWidth) {
      FNewTJ = true;
    } else if (!(space > 0)) {
      const vnFont::TvnFont& f = AGlyph.Font;
      FNewTJ = f.GetName() != last.Font.GetName() || f.GetSize() != last.Font.GetSize() ||
               f.GetStyle() != last.Font.GetStyle();
    }
  }
  // Glyphs in another line frame than the element's (a font of the other
  // writing mode, a CTM changed in the text object) start one of their own.
  if (FNewTJ || FTextItems.empty() || !(FTextItems.back()->Frame == AGlyph.Frame)) {
    ++FTJCount;
    FNewTJ = false;
    if (!FTextItems.empty()) FTextItems.back()->CompleteBoundingRect();
    auto e = std::make_unique<TvnFormatingTextElement>();
    e->Text = AGlyph.Text;
    e->Font = AGlyph.Font;
    // A glyph without ink (a blank) starts its element with its advance
    // box. The element's base is the base line of its first glyph (the
    // bottom of the advance box), not the bottom of the ink: glyphs
    // placed one by one whose inks end at different heights ("e" below
    // "M") share the line they stand on.
    const TvnFormatingRect& box = hasBox ? glyph : advance;
    const bool advances = advance.Width() != 0 || advance.Height() != 0;
    e->BoundingRect = TvnFormatingRect(box.X(), advances ? advance.Bottom() : box.Bottom(), 0, 0);
    e->SpaceWidth = space;
    e->EmWidth = em;
    e->Frame = AGlyph.Frame;
    e->AddBox(box, advance, &page);
    FTextItems.push_back(std::move(e));
  } else {
    TvnFormatingTextElement& e = *FTextItems.back();
    e.Text += AGlyph.Text;
    e.Font = AGlyph.Font;
    e.SpaceWidth = space;
    e.EmWidth = em;
    if (hasBox) {
      e.AddBox(glyph, advance, &page);
    } else {
      const TvnFormatingRect last = e.CharBoundingRect.back();
      e.AddBox(TvnFormatingRect(last.X() + last.Width(), last.Y(), 3.6, last.Height()), advance);
    }
  }
  // A character of several units (a surrogate pair, a ligature) has one
  // box per unit, so the boxes follow the text.
  TvnFormatingTextElement& e = *FTextItems.back();
  while (e.CharBoundingRect.size() < e.Text.size()) {
    const size_t last = e.CharBoundingRect.size() - 1;
    const TvnFormatingRect box = e.CharBoundingRect.back(), next = e.AdvanceOf(last), onPage = e.PageRectOf(last);
    e.AddBox(box, next, &onPage);
  }
  FSingleString = true;
}

bool TvnSearchDevice::BeginGroup(TvnPDState*, const TvnGroupParams&) {
  FOuterStrings.emplace_back(std::move(FString), FStringPos);
  FString.clear();
  FStringPos = 0;
  return false;
}

void TvnSearchDevice::EndGroup(TvnPDState*, bool) {
  if (!FOuterStrings.empty()) {
    FString = std::move(FOuterStrings.back().first);
    FStringPos = FOuterStrings.back().second;
    FOuterStrings.pop_back();
  }
  FNewTJ = true;
}
