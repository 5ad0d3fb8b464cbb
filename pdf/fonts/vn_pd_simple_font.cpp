/*
 * Builds the one-byte-per-code simple font. The constructor maps the font's name through an alias
 * table to a standard-14 font where it can, starts from built-in or fallback metrics, and lets the
 * font descriptor override them. It then builds a glyph-name encoding and a width table for each
 * of the 256 codes. The order matters: widths depend on the final encoding and flags, and built-in
 * metrics are applied again after the descriptor when a program is present. MeasuredName chooses
 * the name each code is measured by, and GetNextChar later turns each shown byte into a code, a
 * glyph name and an advance from these tables.
 */
#include "pdf/fonts/vn_pd_simple_font.h"

#include <cmath>

#include "pdf/fonts/fonts_internal.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

using namespace vnFontsInternal;

namespace {

// Face names and the standard font each stands for, searched in order.
const std::pair<const char*, const char*> kAliases[] = {
    {"Arial", "Helvetica"},
    {"Arial,Bold", "Helvetica-Bold"},
    {"Arial,BoldItalic", "Helvetica-BoldOblique"},
    {"Arial,Italic", "Helvetica-Oblique"},
    {"Arial-Bold", "Helvetica-Bold"},
    {"Arial-BoldItalic", "Helvetica-BoldOblique"},
    {"Arial-BoldItalicMT", "Helvetica-BoldOblique"},
    {"Arial-BoldMT", "Helvetica-Bold"},
    {"Arial-Italic", "Helvetica-Oblique"},
    {"Arial-ItalicMT", "Helvetica-Oblique"},
    {"Helvetica-Compressed", "Helvetica"},
    {"ArialMT", "Helvetica"},
    {"CourierNew", "Courier"},
    {"CourierNew,Bold", "Courier-Bold"},
    {"CourierNew,BoldItalic", "Courier-BoldOblique"},
    {"CourierNew,Italic", "Courier-Oblique"},
    {"CourierNew-Bold", "Courier-Bold"},
    {"CourierNew-BoldItalic", "Courier-BoldOblique"},
    {"CourierNew-Italic", "Courier-Oblique"},
    {"CourierNewPS-BoldItalicMT", "Courier-BoldOblique"},
    {"CourierNewPS-BoldMT", "Courier-Bold"},
    {"CourierNewPS-ItalicMT", "Courier-Oblique"},
    {"CourierNewPSMT", "Courier"},
    {"Helvetica,Bold", "Helvetica-Bold"},
    {"Helvetica,BoldItalic", "Helvetica-BoldOblique"},
    {"Helvetica,Italic", "Helvetica-Oblique"},
    {"Helvetica-BoldItalic", "Helvetica-BoldOblique"},
    {"Helvetica-Italic", "Helvetica-Oblique"},
    {"Symbol,Bold", "Symbol"},
    {"Symbol,BoldItalic", "Symbol"},
    {"Symbol,Italic", "Symbol"},
    {"TimesNewRoman", "Times-Roman"},
    {"TimesNewRoman,Bold", "Times-Bold"},
    {"TimesNewRoman,BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman,Italic", "Times-Italic"},
    {"TimesNewRoman-Bold", "Times-Bold"},
    {"TimesNewRoman-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRoman-Italic", "Times-Italic"},
    {"TimesNewRomanPS", "Times-Roman"},
    {"TimesNewRomanPS-Bold", "Times-Bold"},
    {"TimesNewRomanPS-BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldItalicMT", "Times-BoldItalic"},
    {"TimesNewRomanPS-BoldMT", "Times-Bold"},
    {"TimesNewRomanPS-Italic", "Times-Italic"},
    {"TimesNewRomanPS-ItalicMT", "Times-Italic"},
    {"TimesNewRomanPSMT", "Times-Roman"},
    {"TimesNewRomanPSMT,Bold", "Times-Bold"},
    {"TimesNewRomanPSMT,BoldItalic", "Times-BoldItalic"},
    {"TimesNewRomanPSMT,Italic", "Times-Italic"},
};
// Entries are matched in order and the first match wins, so a standard name takes the first face
// listed with it.
static_assert(sizeof(kAliases) / sizeof(kAliases[0]) == 49);

// Standard names and the installed face that draws them.
const std::pair<const char*, const char*> kStandardToFace[] = {
    {"Courier", "CourierNew"},
    {"Courier-Bold", "CourierNewBold"},
    {"Courier-BoldOblique", "CourierNewBoldItalic"},
    {"Courier-Oblique", "CourierNewItalic"},
    {"Helvetica", "Arial"},
    {"Helvetica-Bold", "ArialBold"},
    {"Helvetica-BoldOblique", "ArialBoldItalic"},
    {"Helvetica-Oblique", "ArialItalic"},
    {"Symbol", "Symbol"},
    {"Times-Bold", "TimesNewRomanBold"},
    {"Times-BoldItalic", "TimesNewRomanBoldItalic"},
    {"Times-Italic", "TimesNewRomanItalic"},
    {"Times-Roman", "TimesNewRoman"},
    {"ZapfDingbats", "ArialUnicodeMS"},
};

bool Contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Strips bytes up to 0x20 from both ends; an all-blank name gives an empty string.
std::string TrimName(std::string_view s) {
  size_t a = 0, e = s.size();
  while (a < e && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
  while (e > a && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(a, e - a));
}

// Exact, case-sensitive comparison against each entry of kStandard14Names.
bool IsStandard14(std::string_view AName) {
  for (const char* n : kStandard14Names)
    if (AName == n) return true;
  return false;
}

}  // namespace

TvnPD8bitFont::TvnPD8bitFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                             std::string_view ATag, std::string_view AName, TvnPDFontType AFontType)
    : TvnPDFont(AParentDoc, AParentElement, ABaseObject, ATag, AName) {
  auto* dict = ABaseObject && ABaseObject->IsDict() ? static_cast<TvnPDDictionary*>(ABaseObject) : nullptr;
  FBaseFont = "Arial Unicode MS";
  FFontType = AFontType;

  // Standard-name resolution through the alias table.
  std::string working = TrimName(FName);
  // Either side of an entry matches. "Helvetica-Bold" first meets {"Arial,Bold",
  // "Helvetica-Bold"}, so working stays Helvetica-Bold while FName and FBaseFont become
  // Arial,Bold.
  for (const auto& [face, standard] : kAliases) {
    if (working == face || working == standard) {
      working = standard;
      FName = face;
      FBaseFont = face;
      break;
    }
  }
  std::unique_ptr<TvnBuiltInFont> builtIn;
  // Built-in metrics are looked up by the aliased name: " ArialMT " is trimmed and mapped to
  // Helvetica before this test.
  if (IsStandard14(working)) builtIn = TvnBuiltInFont::MakeBuiltInFont(working);
  auto applyBuiltIn = [&] {
    // Built-in values are in 1000ths and are scaled here: an ascent of 718 becomes 0.718.
    FAscent = builtIn->GetAscent() * 0.001;
    FDescent = builtIn->GetDescent() * 0.001;
    const TvnPDRect* b = builtIn->GetBBox();
    FFontBox = std::make_unique<TvnPDRect>(b->Left() * 0.001, b->Top() * 0.001, b->Right() * 0.001,
                                           b->Bottom() * 0.001);
  };
  if (builtIn) {
    applyBuiltIn();
  } else {
    FAscent = 0.95;
    FDescent = -0.35;
    FFontBox = std::make_unique<TvnPDRect>(0, 0, 0, 0);
  }

  // Overrides ascent, descent and box with nonzero descriptor values, and resets the flags and
  // missing width.
  ReadFontDescriptor(dict);

  // A descriptor naming a face that is drawn by an installed font.
  if (!FEmbeddedFontName.empty() && FEmbededFontObjNum == 0 &&
      (FFontType == TrueType || FEmbeddingType == TvnPDFFontEmbeddingType::etNone)) {
    // Runs only for a descriptor FontName without a program reference, in a TrueType font or an
    // unembedded one. Commas, pluses and hyphens go, then the first PS and the first MT:
    // TimesNewRomanPS-BoldMT becomes TimesNewRomanBold, which sets FIsBold.
    std::string clean;
    for (char c : FEmbeddedFontName)
      if (c != ',' && c != '+' && c != '-') clean.push_back(c);
    if (size_t p = clean.find("PS"); p != std::string::npos) clean.erase(p, 2);
    if (size_t p = clean.find("MT"); p != std::string::npos) clean.erase(p, 2);
    working = clean;
    if (Contains(working, "Bold")) FIsBold = true;
    if (Contains(working, "Italic")) FIsItalic = true;
    // Only an exact standard name is swapped for its installed face, e.g. a FontName of Helvetica
    // becomes Arial.
    for (const auto& [standard, face] : kStandardToFace)
      if (working == standard) FEmbeddedFontName = face;
  }
  // With a program present, a standard-14 font takes the built-in ascent, descent and box again,
  // replacing the descriptor's.
  if (builtIn && FEmbededFontObjNum != 0) applyBuiltIn();

  // A standard-14 font that is not Type3 keeps a null font matrix.
  if (!builtIn || FFontType == Type3) {
    TvnPDBaseObject* m = dict ? dict->LookUp("FontMatrix") : nullptr;
    FFontMatrix = m && m->IsArray() ? std::make_unique<TvnPDMatrix>(m) : std::make_unique<TvnPDMatrix>();
  }

  // Encoding.
  TvnEncodingArray working_enc = nullptr;
  bool explicitEnc = false;
  if (builtIn) FEncodingName = builtIn->GetEncodingName();
  // Matched anywhere in FName; a recognised /Encoding name below still replaces this table.
  if (Contains(FName, "ZapfDingbats")) {
    working_enc = ZapfDingbatsEncoding();
    FEncodingName = "WinAnsiEncoding";
    FHasEncoding = explicitEnc = true;
  }
  TvnPDBaseObject* encObj = dict ? dict->LookUp("Encoding") : nullptr;
  TvnPDDictionary* encDict = encObj && encObj->IsDict() ? static_cast<TvnPDDictionary*>(encObj) : nullptr;
  // /Encoding may be a name or a dictionary whose /BaseEncoding holds one; an unrecognised name
  // leaves explicitEnc false.
  TvnPDBaseObject* encName = encDict ? encDict->LookUp("BaseEncoding") : encObj;
  if (encName && encName->IsName()) {
    const std::string& n = static_cast<TvnPDName*>(encName)->GetValue();
    int index = -1;
    if (n == "MacRomanEncoding") {
      working_enc = MacRomanEncoding();
      index = 1;
      FUsesMacRomanEnc = true;
    } else if (n == "MacExpertEncoding") {
      working_enc = MacExpertEncoding();
      index = 4;
    } else if (n == "WinAnsiEncoding") {
      working_enc = WinAnsiEncoding();
      index = 2;
    }
    if (index >= 0) {
      FEncodingName = EncodingName(index);
      FHasEncoding = explicitEnc = true;
    }
  }
  // Without an explicit encoding, a non-standard or embedded font gets WinAnsi if TrueType,
  // StandardEncoding if not symbolic, and otherwise no table, so every name is empty. An
  // unembedded standard font uses its built-in table.
  if (!explicitEnc) {
    if (!builtIn || FEmbededFontObjNum != 0) {
      if (FFontType == TrueType) {
        working_enc = WinAnsiEncoding();
        FEncodingName = "WinAnsiEncoding";
      } else if (!IsSymbolic()) {
        working_enc = StandardEncoding();
        FEncodingName = "StandardEncoding";
      }
    } else {
      working_enc = builtIn->GetDefaultBaseEnc();
      FEncodingName = builtIn->GetEncodingName();
      FHasEncoding = true;
    }
  }
  // Codes count as named by the dictionary only for an explicit encoding; Differences also mark
  // the codes they name.
  for (int i = 0; i < 256; ++i) {
    FEncoding[i] = working_enc ? working_enc[i] : "";
    FNamedByDictionary[i] = explicitEnc;
  }
  if (TvnPDBaseObject* diffs = encDict ? encDict->LookUp("Differences") : nullptr; diffs && diffs->IsArray()) {
    FHasEncoding = FHasDifferences = true;
    if (Contains(FName, "ZapfDingbats"))
      for (int i = 0; i < 256; ++i) FEncoding[i] = ZapfDingbatsEncoding()[i];
    // The base name is kept in FBaseEncoding before FEncodingName becomes CustomEncoding.
    FBaseEncoding.assign(FEncodingName.begin(), FEncodingName.end());
    FEncodingName = "CustomEncoding";
    auto* arr = static_cast<TvnPDArray*>(diffs);
    int64_t code = 0;
    // An integer sets the current code, and each name fills that code and advances it: [32 /space
    // /exclam 65 /A] names 32, 33 and 65. Codes outside 0-255 are skipped but still advance; other
    // entries are ignored.
    for (size_t i = 0; i < arr->GetLength(); ++i) {
      TvnPDBaseObject* e = arr->Get(i);
      if (!e) continue;
      if (e->IsInteger()) {
        code = static_cast<TvnPDInteger*>(e)->GetValue();
      } else if (e->IsName()) {
        if (code >= 0 && code <= 255) {
          FEncoding[code] = static_cast<TvnPDName*>(e)->GetValue();
          FNamedByDictionary[code] = true;
        }
        if (code < INT32_MAX) ++code;
      }
    }
  }

  // Widths.
  for (double& w : FWidths) w = FMissingWidth * 0.001;
  // A missing or non-integer entry gives the fallback; an integer outside 0-255 gives the outside
  // value, so a bad LastChar means 255 and a bad FirstChar means 0.
  auto intOf = [&](const char* key, int64_t fallback, int64_t outside) {
    TvnPDBaseObject* o = dict ? dict->LookUp(key) : nullptr;
    if (!o || !o->IsInteger()) return fallback;
    int64_t v = static_cast<TvnPDInteger*>(o)->GetValue();
    return v < 0 || v > 255 ? outside : v;
  };
  int64_t first = intOf("FirstChar", 0, 0);
  int64_t last = intOf("LastChar", 0, 255);
  // Type3 widths stay in glyph-space units; all others are thousandths.
  double scale = FFontType == Type3 ? 1.0 : 0.001;
  TvnPDBaseObject* widths = dict ? dict->LookUp("Widths") : nullptr;
  if (widths && widths->IsArray()) {
    auto* arr = static_cast<TvnPDArray*>(widths);
    // The fixed-pitch bit is set first and cleared when any width differs from the first code's.
    FFlags |= 1;
    int64_t len = static_cast<int64_t>(arr->GetLength());
    // The range is cut to the array: FirstChar 32, LastChar 126 and ten widths cover codes 32 to
    // 41.
    if (len < last - first + 1) last = first + len - 1;
    double firstWidth = FWidths[first];
    for (int64_t code = first; code <= last; ++code) {
      double v;
      // A non-numeric entry leaves that code at the missing width.
      if (!AsNumber(arr->Get(static_cast<size_t>(code - first)), v)) continue;
      FWidths[code] = v * scale;
      if (code == first) firstWidth = FWidths[code];
      if (FWidths[code] != firstWidth) FFlags &= ~1;
    }
  } else if (builtIn) {
    for (int i = 0; i < 256; ++i) FWidths[i] = builtIn->GetWidth(MeasuredName(i, working_enc, *builtIn)) * 0.001;
  } else {
    const char* face;
    bool b = IsBold(), it = IsItalic();
    // The face is chosen from the flags. Because the default flags are 2, a font without a
    // descriptor is measured as Times, in the bold or italic variant if its name set those.
    if (IsFixedWidth())
      face = b ? (it ? "Courier-BoldOblique" : "Courier-Bold") : (it ? "Courier-Oblique" : "Courier");
    else if (IsSerif())
      face = b ? (it ? "Times-BoldItalic" : "Times-Bold") : (it ? "Times-Italic" : "Times-Roman");
    else
      face = b ? (it ? "Helvetica-BoldOblique" : "Helvetica-Bold") : (it ? "Helvetica-Oblique" : "Helvetica");
    auto metrics = TvnBuiltInFont::MakeBuiltInFont(face);
    for (int i = 0; i < 256; ++i) FWidths[i] = metrics->GetWidth(MeasuredName(i, working_enc, *metrics)) * 0.001;
  }

  ReadToUnicode(dict);
}

std::string_view TvnPD8bitFont::MeasuredName(int ACode, TvnEncodingArray ABase, const TvnBuiltInFont& AFace) const {
  // A code that /Differences names .notdef is measured by its name in the
  // encoding beneath the differences; in a font without such an encoding
  // (a symbolic font without one), a code without a name or named .notdef
  // by the name in the face's own encoding.
  std::string_view name = FEncoding[ACode];
  if (!name.empty() && name != ".notdef") return name;
  // With a base table, .notdef takes the base's name for that code when it has one; an empty name
  // stays empty.
  if (ABase) return !name.empty() && *ABase[ACode] ? std::string_view(ABase[ACode]) : name;
  TvnEncodingArray own = AFace.GetDefaultBaseEnc();
  return own && *own[ACode] ? std::string_view(own[ACode]) : name;
}

std::unique_ptr<TvnPD8bitFont> TvnPD8bitFont::Clone() const {
  // Runs the constructor again on the same dictionary, so every table is rebuilt rather than
  // copied; an aliased FName maps to itself.
  return std::make_unique<TvnPD8bitFont>(FDoc, FParentElement, FBaseObject, FTag, FName, FFontType);
}

int TvnPD8bitFont::GetNextChar(std::string_view AStr, size_t AIndex, int& AProcessed, int32_t& ACode,
                               std::string& ACharName, double& ADx, double& ADy, double& AOx, double& AOy) {
  ACode = 0;
  ACharName.clear();
  ADx = ADy = AOx = AOy = 0;
  // Past the end nothing is decoded, but one byte is still reported so the caller's loop moves on.
  if (AIndex >= AStr.size()) {
    AProcessed = 1;
    return 0;
  }
  uint8_t b = static_cast<uint8_t>(AStr[AIndex]);
  bool dingbats = Contains(FName, "ZapfDingbats");
  bool symbolName = Contains(FName, "Symbol");
  switch (FFontType) {
    case Type1:
    case Type1C:
    case Type1COT:
    case Type3:
      // A symbolic font with no name for the byte passes the byte through as the code.
      if (IsSymbolic() && FEncoding[b].empty()) {
        ACode = b;
        break;
      }
      ACharName = FEncoding[b];
      if (!symbolName || FHasDifferences)
        ACode = GlyphNameToUnicode(ACharName, dingbats);
      else
        ACode = b;
      // Without a program, a Symbol-named font's code is mapped to a Symbol code, falling back to
      // the byte when that gives 0.
      if (symbolName && !HasEmbeddedProgram()) {
        uint16_t s = UnicodeToSymbolCode(static_cast<uint32_t>(ACode));
        ACode = s != 0 ? s : b;
      }
      break;
    default:
      // A TrueType font's glyph name goes with the code, for a program
      // whose character map does not have it or that has no character map
      // (the name in its post table, or a glyph-index name such as "g3").
      if (FFontType == TrueType) ACharName = FEncoding[b];
      // A non-symbolic TrueType font with Differences, or any unembedded non-symbolic font with an
      // encoding and no Symbol in its name, gets a Unicode value from the glyph name; all others
      // get the raw byte.
      if (FFontType == TrueType && FHasEncoding && FHasDifferences && !IsSymbolic())
        ACode = GlyphNameToUnicode(FEncoding[b], dingbats);
      else if (FHasEncoding && !IsSymbolic() && !symbolName && FEmbeddingType == TvnPDFFontEmbeddingType::etNone)
        ACode = GlyphNameToUnicode(FEncoding[b], dingbats);
      else
        ACode = b;
      break;
  }
  // The advance comes from the constructor's width table; ADy and the origin stay 0.
  ADx = FWidths[b];
  AProcessed = 1;
  return 1;
}
