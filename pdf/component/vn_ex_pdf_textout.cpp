// Tagged text output: a short text with B, I, U, S and FONT tags drawn on
// pages as one overlay text watermark per run of text in one font.
#include "pdf/component/vn_ex_pdf_textout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_pdf_watermark.h"
#include "pdf/document/vn_pd_page_drawing.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace {

using vnFont::TvnFont;

struct TNamedValue {
  std::u16string_view Name;
  uint32_t Value;
};

// Colour names and their values, 0x00BBGGRR.
constexpr TNamedValue kColorNames[] = {
    {u"aqua", 0xFFFF00},   {u"black", 0x000000}, {u"blue", 0xFF0000},   {u"fuchsia", 0xFF00FF},
    {u"green", 0x008000},  {u"gray", 0x808080},  {u"lime", 0x00FF00},   {u"maroon", 0x000080},
    {u"navy", 0x800000},   {u"olive", 0x008080}, {u"purple", 0x800080}, {u"red", 0x0000FF},
    {u"silver", 0xC0C0C0}, {u"teal", 0x808000},  {u"white", 0xFFFFFF},  {u"yellow", 0x00FFFF},
};

constexpr TNamedValue kCharSetNames[] = {
    {u"ANSI_CHARSET", 0},          {u"RUSSIAN_CHARSET", 204},  {u"SYMBOL_CHARSET", 2},
    {u"SHIFTJIS_CHARSET", 128},    {u"HANGEUL_CHARSET", 129},  {u"GB2312_CHARSET", 134},
    {u"CHINESEBIG5_CHARSET", 136}, {u"OEM_CHARSET", 255},      {u"JOHAB_CHARSET", 130},
    {u"HEBREW_CHARSET", 177},      {u"ARABIC_CHARSET", 178},   {u"GREEK_CHARSET", 161},
    {u"TURKISH_CHARSET", 162},     {u"VIETNAMESE_CHARSET", 163}, {u"EASTEUROPE_CHARSET", 238},
    {u"DEFAULT_CHARSET", 1},       {u"MAC_CHARSET", 77},       {u"BALTIC_CHARSET", 186},
    {u"THAI_CHARSET", 222},
};

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameText(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (Upper(A[i]) != Upper(B[i])) return false;
  return true;
}

const TNamedValue* Find(std::u16string_view AName, const auto& ATable) {
  for (const TNamedValue& entry : ATable)
    if (SameText(AName, entry.Name)) return &entry;
  return nullptr;
}

// A colour value that names no table colour, read as "#RRGGBB": the blue,
// green and red pairs behind "$00" as one hexadecimal number. Pairs past
// the end of a short value are empty; a value that does not convert is
// black.
uint32_t HexColor(std::u16string_view AValue) {
  auto pair = [&](size_t AFrom) { return AFrom < AValue.size() ? AValue.substr(AFrom, 2) : std::u16string_view(); };
  const std::u16string digits = std::u16string(u"$00") + std::u16string(pair(5)) + std::u16string(pair(3)) +
                                std::u16string(pair(1));
  int32_t value = 0;
  if (!vnPDFUtils::TryParseInt(vnMethods::WideToAnsi(digits), value)) return 0;
  return static_cast<uint32_t>(value);
}

// Reads one tagged text and hands each run to a handler with its font.
class TTagScanner {
 public:
  explicit TTagScanner(std::u16string_view AText) : FText(AText) { FStack.emplace_back(); }

  void Scan(const TvnTaggedRunEvent& APlace) {
    while (!AtEnd()) {
      if (FText[FPos] != u'<') {
        FRun += FText[FPos++];
        continue;
      }
      const size_t start = FPos;
      ++FPos;
      ReadUntil(u" >");
      const std::u16string_view name = FText.substr(start, FPos - start);
      static constexpr std::u16string_view kClosing[] = {u"</B", u"</I", u"</U", u"</S"};
      static constexpr std::u16string_view kOpening[] = {u"<B", u"<I", u"<U", u"<S"};
      static constexpr vnFont::TFontStyles kStyles[] = {vnFont::fsBold, vnFont::fsItalic, vnFont::fsUnderline,
                                                        vnFont::fsStrikeOut};
      int closing = -1, opening = -1;
      for (int i = 0; i < 4; ++i) {
        if (SameText(name, kClosing[i])) closing = i;
        if (SameText(name, kOpening[i])) opening = i;
      }
      const bool closeFont = SameText(name, u"</FONT"), openFont = SameText(name, u"<FONT");
      if (closing < 0 && opening < 0 && !closeFont && !openFont) {
        // Not a tag: its name and what follows up to the next "<" are text.
        ReadUntil(u"<");
        FRun += FText.substr(start, FPos - start);
        continue;
      }
      Flush(APlace);
      TvnFont& top = FStack.back().Font;
      if (closing >= 0) {
        top.SetStyle(static_cast<vnFont::TFontStyles>(top.GetStyle() & ~kStyles[closing]));
        ++FPos;
      } else if (closeFont) {
        if (FStack.size() > 1) FStack.pop_back();
        ++FPos;
      } else if (opening >= 0) {
        top.SetStyle(static_cast<vnFont::TFontStyles>(top.GetStyle() | kStyles[opening]));
        ReadUntil(u">");
        ++FPos;
      } else {
        OpenFont();
      }
    }
    Flush(APlace);
  }

 private:
  bool AtEnd() const { return FPos >= FText.size(); }
  bool At(char16_t c) const { return !AtEnd() && FText[FPos] == c; }
  void SkipWhile(std::u16string_view AChars) {
    while (!AtEnd() && AChars.find(FText[FPos]) != std::u16string_view::npos) ++FPos;
  }
  // From the scan position up to, not including, one of AStops or the end.
  std::u16string_view ReadUntil(std::u16string_view AStops) {
    const size_t from = FPos;
    while (!AtEnd() && AStops.find(FText[FPos]) == std::u16string_view::npos) ++FPos;
    return FText.substr(from, FPos - from);
  }
  // Past a "=" (when one follows the blanks) and the blanks and quotes
  // behind it; false when there is none.
  bool TakeEquals() {
    SkipWhile(u" ");
    if (!At(u'=')) return false;
    ++FPos;
    SkipWhile(u" \"");
    return true;
  }

  // The attributes of a FONT tag up to its ">": a new font of the default
  // face, size, colour and character set with the current style. A tag the
  // text ends inside opens nothing.
  void OpenFont() {
    TvnTaggedFont font;
    font.Font.SetStyle(FStack.back().Font.GetStyle());
    while (!AtEnd() && !At(u'>')) {
      SkipWhile(u" \"");
      if (AtEnd() || At(u'>')) break;
      const std::u16string_view name = ReadUntil(u" =>");
      if (SameText(name, u"SIZE")) {
        if (!TakeEquals()) continue;
        const std::u16string value(ReadUntil(u" \">"));
        int32_t size = 0;
        if (!vnPDFUtils::TryParseInt(vnMethods::WideToAnsi(value), size))
          throw vnMethods::EConvertError("'" + vnMethods::WideToAnsi(value) + "' is not a valid integer value");
        font.Font.SetSize(size);
      } else if (SameText(name, u"COLOR")) {
        const std::u16string_view value = TakeEquals() ? ReadUntil(u" \">") : name;
        const TNamedValue* entry = Find(value, kColorNames);
        font.Font.SetColor(entry ? entry->Value : HexColor(value));
      } else if (SameText(name, u"FACE") || SameText(name, u"CHARSET")) {
        if (!TakeEquals()) continue;
        const std::u16string_view value = ReadUntil(u"\"");
        if (SameText(name, u"FACE")) {
          font.Font.SetName(vnMethods::WideToAnsi(value));
        } else if (const TNamedValue* entry = Find(value, kCharSetNames)) {
          font.CharSet = static_cast<int32_t>(entry->Value);
        }
      } else if (TakeEquals()) {
        // An attribute of another name: its value is passed over.
        ReadUntil(u" \">");
      }
    }
    if (AtEnd()) return;
    ++FPos;
    FStack.push_back(font);
  }

  void Flush(const TvnTaggedRunEvent& APlace) {
    if (FRun.empty()) return;
    APlace(FRun, FStack.back());
    FRun.clear();
  }

  std::u16string_view FText;
  size_t FPos = 0;
  std::u16string FRun;
  std::vector<TvnTaggedFont> FStack;  // never empty: the default font stays at the bottom
};

// Puts the component's measurement unit back when the call ends.
class TUnitRestorer {
 public:
  explicit TUnitRestorer(TvnCustomPDFDocument& ADoc) : FDoc(ADoc), FUnit(ADoc.MeasurementUnit()) {}
  ~TUnitRestorer() { FDoc.SetMeasurementUnit(FUnit); }
  TUnitRestorer(const TUnitRestorer&) = delete;
  TUnitRestorer& operator=(const TUnitRestorer&) = delete;

 private:
  TvnCustomPDFDocument& FDoc;
  TvnMeasurementUnit FUnit;
};

// A length in AUnit as screen pixels.
double ToPixels(TvnMeasurementUnit AUnit, double AValue) {
  switch (AUnit) {
    case muPixels: return AValue;
    case muInches: return vnPDFUtils::PointsToPixels(AValue * 72);
    case muMM: return vnPDFUtils::PointsToPixels(AValue * 2.83464);
    case muTwips: return vnPDFUtils::PointsToPixels(AValue * 0.05);
    case muPoints: break;
  }
  return vnPDFUtils::PointsToPixels(AValue);
}

}  // namespace

void ScanTaggedText(std::u16string_view AText, const TvnTaggedRunEvent& AOnRun) {
  if (AOnRun) TTagScanner(AText).Scan(AOnRun);
}

void TvnExPDFDocument::TextOut(const std::u16string& HTMLStr, const std::string& PageRange, double XPos,
                               double YPos) {
  const double x = ToPixels(MeasurementUnit(), XPos), y = ToPixels(MeasurementUnit(), YPos);
  TUnitRestorer restore(*this);
  SetMeasurementUnit(muPixels);

  TvnTextWatermarkTemplate pen;
  pen.X = x;
  pen.Y = y;
  pen.SetFont(TvnFont("Arial", 12, 0, 0));
  ScanTaggedText(HTMLStr, [&](const std::u16string& ARun, const TvnTaggedFont& AFont) {
    pen.RenderMode = rmFill;
    pen.Overlay = true;
    pen.HorizPos = hpCustom;
    pen.VertPos = vpCustom;
    // Each run starts where the one placed before it ends, in whole pixels.
    if (!pen.Text.empty()) pen.X += WatermarkTextWidth(pen.Text, pen.Font());
    pen.Y = y;
    pen.SetFont(AFont.Font);
    pen.Text = ARun;
    InsertWatermark(&pen, PageRange);
  });
}

void TvnExPDFDocument::TextOut(const std::u16string& HTMLStr, double XPos, double YPos) {
  TextOut(HTMLStr, "1-" + std::to_string(GetPageCount()), XPos, YPos);
}
