/*
 * Resolves glyph names to Unicode values, glyph indices and built-in widths. Names are ordered
 * case-insensitively, with lower case breaking ties, and every binary search here relies on that
 * order. Name lookup tries the sorted glyph or dingbat table first, then numeric name forms.
 * Alongside sit a Unicode-to-Symbol table built on first use, encoding accessors, the standard 14
 * font names and metrics, system colour conversion and the vnFont font setters.
 */
#include "pdf/fonts/vn_glyph_names.h"

#include <array>
#include <cctype>

#include "pdf/fonts/font_tables.h"
#include "pdf/objects/vn_base_stream.h"

using namespace font_tables;

// Compares letters case-insensitively, then puts the shorter name first, then at the first case
// difference puts lower case first: "a" < "A" < "ab".
int CompareGlyphNames(std::string_view A, std::string_view B) {
  size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    int a = std::tolower(static_cast<unsigned char>(A[i]));
    int b = std::tolower(static_cast<unsigned char>(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  // A name that is a prefix of the other sorts first, before any case tie-break is looked at.
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  for (size_t i = 0; i < n; ++i) {
    if (A[i] == B[i]) continue;
    // Same letter, different case: lower case first.
    return std::islower(static_cast<unsigned char>(A[i])) ? -1 : 1;
  }
  return 0;
}

namespace {
// Requires ATable to be sorted ascending by CompareGlyphNames on its Name member; gives null when
// no entry matches.
template <class T>
const T* Find(const T* ATable, size_t ACount, std::string_view AName) {
  size_t lo = 0, hi = ACount;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = CompareGlyphNames(ATable[mid].Name, AName);
    if (c == 0) return &ATable[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

// Unicode (16 bits) -> Symbol code, built once.
const std::array<uint16_t, 65536>& SymbolMap() {
  // Built on the first call and never freed; C++11 makes this static initialisation thread-safe.
  // Unicode values no Symbol glyph reads as stay 0.
  static const auto* map = [] {
    auto* m = new std::array<uint16_t, 65536>{};
    for (int code = 0; code < 256; ++code) {
      const char* name = kSymbolEncoding[code];
      if (!*name) continue;
      // A later code with the same Unicode value overwrites an earlier one.
      int32_t u = GlyphNameToUnicode(name, false);
      if (u > 0 && u < 65536) (*m)[u] = static_cast<uint16_t>(code);
    }
    // These pairs are applied after the encoding loop, so they override it; for example U+00A0
    // maps to code 0x20.
    const std::pair<uint16_t, uint16_t> extra[] = {{0x00A0, 0x20}, {0x03BC, 0x6D}, {0x00B7, 0xB7}, {0x0394, 0x44},
                                                   {0x03A9, 0x57}, {0x2215, 0xA4}, {0x20AC, 0xA0}};
    for (auto [u, c] : extra) (*m)[u] = c;
    return m;
  }();
  return *map;
}
// The value of AText as AMinDigits to AMaxDigits upper-case (or, with
// ALowerToo, either case) hexadecimal digits; -1 when it is not such a
// number.
int32_t HexValue(std::string_view AText, size_t AMinDigits, size_t AMaxDigits, bool ALowerToo = false) {
  // A length outside the range, or any other character, gives -1; with ALowerToo false, "00e9"
  // gives -1.
  if (AText.size() < AMinDigits || AText.size() > AMaxDigits) return -1;
  int32_t v = 0;
  for (char c : AText) {
    int d = c >= '0' && c <= '9'               ? c - '0'
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
            : ALowerToo && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

int32_t DecimalValue(std::string_view AText, size_t AMaxDigits, int32_t AMax) {
  // At most five digits keep v within int32; a value above AMax also gives -1, so "256" with AMax
  // 255 fails.
  if (AText.empty() || AText.size() > AMaxDigits) return -1;
  int32_t v = 0;
  for (char c : AText) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= AMax ? v : -1;
}

int32_t NumericGlyphName(std::string_view AName) {
  // Zero, surrogates and values past U+10FFFF count as no value (0).
  auto usable = [](int32_t AValue) {
    return AValue > 0 && AValue <= 0x10FFFF && (AValue < 0xD800 || AValue > 0xDFFF) ? AValue : 0;
  };
  // Every four-digit group after "uni" must be upper-case hex, but only the first is returned:
  // "uni00410042" gives 0x41.
  if (AName.size() >= 7 && AName.substr(0, 3) == "uni" && (AName.size() - 3) % 4 == 0) {
    for (size_t i = 3; i < AName.size(); i += 4)
      if (HexValue(AName.substr(i, 4), 4, 4) < 0) return 0;
    return usable(HexValue(AName.substr(3, 4), 4, 4));
  }
  // "u" followed by 4 to 6 hex digits: "u1F600" gives 0x1F600; "uni004" fails here because "ni004"
  // is not hex.
  if (AName.size() >= 5 && AName.size() <= 7 && AName[0] == 'u') return usable(HexValue(AName.substr(1), 4, 6));
  // "c" or "C" followed by 2 or 3 decimal digits up to 255: "c65" gives 65.
  if (AName.size() >= 3 && AName.size() <= 4 && (AName[0] == 'c' || AName[0] == 'C'))
    return usable(DecimalValue(AName.substr(1), 3, 255));
  return 0;
}

}  // namespace

// Tries the table lookup first; dingbat names are searched only with ADingbats and get two fixed
// fallbacks before numeric parsing.
int32_t GlyphNameToUnicode(std::string_view AName, bool ADingbats) {
  if (AName.empty()) return 0;
  const TvnGlyphCode* hit =
      ADingbats ? Find(kDingbatsList, kDingbatsListCount, AName) : Find(kGlyphList, kGlyphListCount, AName);
  if (hit) return hit->Code;
  if (ADingbats) {
    if (AName == "four") return 0x2714;
    if (AName == "l") return 0x25CF;
  }
  return NumericGlyphName(AName);
}

int32_t GlyphIndexOfName(std::string_view AName) {
  std::string_view digits;
  // "glyph" is tested before the bare "g" form, so "glyph12" gives 12 and is not read as "g" plus
  // "lyph12".
  if (AName.size() >= 6 && AName.substr(0, 5) == "glyph") {
    digits = AName.substr(5);
  } else if (AName.size() >= 2 && AName[0] == 'g') {
    digits = AName.substr(1);
    // "gXX" and "gXXXX" give the index in hexadecimal ("g0037" is glyph
    // 0x37); other lengths are decimal.
    if (digits.size() == 2 || digits.size() == 4) return HexValue(digits, 2, 4, true);
  } else if (AName.size() >= 6 && AName.substr(0, 5) == "index") {
    digits = AName.substr(5);
  }
  // "g123" and "g12345" are decimal, and "index7" gives 7. An unmatched prefix leaves digits
  // empty, which gives -1.
  return DecimalValue(digits, 5, 65535);
}

// Only the low 16 bits are used, so U+10020 gives the same code as U+0020.
uint16_t UnicodeToSymbolCode(uint32_t AValue) { return SymbolMap()[AValue & 0xFFFF]; }

TvnEncodingArray StandardEncoding() { return kStandardEncoding; }
TvnEncodingArray WinAnsiEncoding() { return kWinAnsiEncoding; }
TvnEncodingArray MacRomanEncoding() { return kMacRomanEncoding; }
TvnEncodingArray MacExpertEncoding() { return kMacExpertEncoding; }
TvnEncodingArray SymbolEncoding() { return kSymbolEncoding; }
TvnEncodingArray ZapfDingbatsEncoding() { return kZapfDingbatsEncoding; }

const char* EncodingName(int AIndex) {
  static const char* const kNames[] = {"StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding",
                                       "PDFDocEncoding",   "MacExpertEncoding", "CustomEncoding"};
  // Indices outside 0..5 give the empty string.
  return AIndex >= 0 && AIndex < 6 ? kNames[AIndex] : "";
}

const char* const kStandard14Names[14] = {
    "Courier",   "Courier-Bold",     "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Symbol", "Times-Bold",
    "Times-BoldItalic", "Times-Italic", "Times-Roman", "ZapfDingbats"};

TvnBuiltInFont::TvnBuiltInFont(std::string AName) : FName(std::move(AName)) {}

std::unique_ptr<TvnBuiltInFont> TvnBuiltInFont::MakeBuiltInFont(std::string_view AName) {
  // Linear, case-sensitive exact match; Encoding 0 selects the standard base encoding, 1 selects
  // Symbol and any other value selects ZapfDingbats. Null when no name matches.
  for (const TvnBuiltInMetrics& m : kBuiltInMetrics) {
    if (AName != m.Name) continue;
    auto f = std::make_unique<TvnBuiltInFont>(m.Name);
    f->FAscent = m.Ascent;
    f->FDescent = m.Descent;
    f->FBBox = std::make_unique<TvnPDRect>(m.BBox[0], m.BBox[1], m.BBox[2], m.BBox[3]);
    f->FSize = m.Count;
    f->FWidths = m.Widths;
    f->FEncodingName = m.Encoding == 0 ? "StandardEncoding" : "CustomEncoding";
    f->FDefaultBaseEnc = m.Encoding == 0 ? kStandardEncoding : m.Encoding == 1 ? kSymbolEncoding : kZapfDingbatsEncoding;
    return f;
  }
  return nullptr;
}

double TvnBuiltInFont::GetWidth(std::string_view AChar) const {
  if (AChar.empty() || !FWidths) return -1;
  // The widths use the same binary search, so they must be sorted by CompareGlyphNames; -1 means
  // no width.
  const auto* hit = Find(static_cast<const TvnGlyphWidth*>(FWidths), static_cast<size_t>(FSize), AChar);
  return hit ? hit->Width : -1;
}

namespace vnFont {

namespace {

// The Windows default of each system colour, COLOR_SCROLLBAR (0) ..
// COLOR_MENUBAR (30), red in the low byte.
constexpr TColor kSystemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

}  // namespace

TColor ColorToRGB(TColor AColor) {
  // A high byte of 0xFF marks a system colour index in the low byte: 0xFF00000D gives 0xD77800,
  // and an index past 30 gives 0. Otherwise the high byte is dropped.
  if ((AColor & 0xFF000000u) == 0xFF000000u) {
    const uint32_t index = AColor & 0xFFu;
    return index < std::size(kSystemColors) ? kSystemColors[index] : 0;
  }
  return AColor & 0x00FFFFFFu;
}

// Copies the whole stream from position 0 into a new memory stream held by this font; a null
// stream leaves FStream as it was.
void TvnFont::SetStream(TvnStream* AStream) {
  if (!AStream) return;
  std::string data;
  AStream->SetPosition(0, soBeginning);
  AStream->ReadAll(data);
  FStream = TvnMemoryStream::Create(std::move(data));
}

void TvnFont::SetFont(std::string AFontFileName, int32_t ASize, TColor AColor) {
  FFileName = std::move(AFontFileName);
  FSize = ASize;
  FColor = AColor;
}

// Shares the stream through RefPtr and leaves FFileName unchanged.
void TvnFont::SetFont(RefPtr<TvnStream> AFontStream, int32_t ASize, TColor AColor) {
  FStream = std::move(AFontStream);
  FSize = ASize;
  FColor = AColor;
}

}  // namespace vnFont
