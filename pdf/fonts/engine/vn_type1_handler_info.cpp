// The Type 1 handler's font values as texts, and its small helpers.
#include <algorithm>
#include <charconv>
#include <iterator>

#include "pdf/fonts/engine/vn_type1_handler.h"
#include "pdf/fonts/font_tables.h"

namespace {

// The text most getters below return when GetFontInfo has no entry; FontFullNameVa and
// FontItalicAngleVa pass their own, differing texts.
constexpr const char* kAbsent = "Key not Found";

// The Latin names StandardEncoding does not encode, keyed -1, -2, ... in
// this order by GetGlyphID.
constexpr const char* kUnencodedLatinNames[] = {
    "Aacute", "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex",
    "Edieresis", "Egrave", "Eth", "Euro", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute",
    "Ocircumflex", "Odieresis", "Ograve", "Otilde", "Scaron", "Thorn", "Uacute", "Ucircumflex", "Udieresis", "Ugrave",
    "Yacute", "Ydieresis", "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring", "atilde", "brokenbar",
    "ccedilla", "copyright", "degree", "divide", "eacute", "ecircumflex", "edieresis", "egrave", "eth", "iacute",
    "icircumflex", "idieresis", "igrave", "logicalnot", "minus", "mu", "multiply", "ntilde", "oacute", "ocircumflex",
    "odieresis", "ograve", "onehalf", "onequarter", "onesuperior", "otilde", "plusminus", "registered", "scaron",
    "thorn", "threequarters", "threesuperior", "trademark", "twosuperior", "uacute", "ucircumflex", "udieresis",
    "ugrave", "yacute", "ydieresis", "zcaron"};
// Pins the list at 80 names, so the negative keys run from -1 to -80. Every user maps index i to
// key -1 - i.
static_assert(std::size(kUnencodedLatinNames) == 80);

// Shortest text that reads back to the same double: -250.0 gives "-250" and 0.5 gives "0.5". Empty
// when to_chars reports an error.
std::string NumberText(double AValue) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), AValue);
  return ec == std::errc() ? std::string(buf, p) : std::string();
}

}  // namespace

std::string TvnType1PFBHandler::FontFullNameVa() const { return GetFontInfo("FullName", "Key not found!"); }
std::string TvnType1PFBHandler::FontTypeVa() const { return GetFontInfo("FontType", kAbsent); }
std::string TvnType1PFBHandler::FontVersionVa() const { return GetFontInfo("version", kAbsent); }
std::string TvnType1PFBHandler::FontWeightVa() const { return GetFontInfo("Weight", kAbsent); }
std::string TvnType1PFBHandler::FontisFixedVa() const { return GetFontInfo("FixedPitch", kAbsent); }
std::string TvnType1PFBHandler::FontItalicAngleVa() const { return GetFontInfo("ItalicAngle", "key not found"); }
std::string TvnType1PFBHandler::FontUnderlinePositionVa() const { return GetFontInfo("UnderlinePosition", kAbsent); }
std::string TvnType1PFBHandler::GetUnderlineThickness() const { return GetFontInfo("UnderlineThickness", kAbsent); }
std::string TvnType1PFBHandler::FontPaintTypeVa() const { return GetFontInfo("PaintType", kAbsent); }
std::string TvnType1PFBHandler::FontUniqueIDVa() const { return GetFontInfo("UniqueID", kAbsent); }

std::string TvnType1PFBHandler::FontEncodingTypeVa() const {
  return FNamedEncoding.empty() ? std::string(kAbsent) : FNamedEncoding;
}

// Joins at most four values with ", ": {-50, -200, 1000, 900} gives "-50, -200, 1000, 900".
std::string TvnType1PFBHandler::FontBBoxVa() const {
  if (FFontBBox.empty()) return kAbsent;
  std::string out;
  for (size_t i = 0; i < FFontBBox.size() && i < 4; ++i) out += (i ? ", " : "") + NumberText(FFontBBox[i]);
  return out;
}

// When both names are empty, the result is "/" alone.
std::string TvnType1PFBHandler::FontnameVa() const {
  const std::string name = GetFontInfo("FontName");
  return name.empty() ? "/" + GetFontInfo("FullName") : name;
}

// A box too short for the index gives a single space rather than kAbsent.
std::string TvnType1PFBHandler::Fontascender() const {
  return FFontBBox.size() >= 4 ? NumberText(FFontBBox[3]) : std::string(" ");
}

std::string TvnType1PFBHandler::Fontdescender() const {
  return FFontBBox.size() >= 2 ? NumberText(FFontBBox[1]) : std::string(" ");
}

// With an encoding array, returns the code of the first matching pair in FEncodings, or empty.
// Otherwise, any named encoding searches the StandardEncoding codes, then the unencoded names:
// "Eacute", at index 7, gives "-8". A name in neither table gives empty when the font has its
// charstring, and "-1" when it has none.
std::string TvnType1PFBHandler::GetGlyphID(const std::string& AName) const {
  if (FHasEncodingArray) {
    for (const auto& [code, name] : FEncodings)
      if (name == AName) return std::to_string(code);
    return {};
  }
  if (FNamedEncoding.empty()) return {};
  if (!AName.empty()) {
    for (int32_t code = 0; code < 256; ++code)
      if (AName == font_tables::kStandardEncoding[code]) return std::to_string(code);
    for (size_t i = 0; i < std::size(kUnencodedLatinNames); ++i)
      if (AName == kUnencodedLatinNames[i]) return std::to_string(-1 - static_cast<int64_t>(i));
  }
  return FCharStringsDict.count(AName) ? std::string() : std::string("-1");
}

// -8 gives index 7, "Eacute"; keys of 0 and up, or below -80, give "". The 64-bit arithmetic keeps
// -1 - AKey from overflowing.
const char* TvnType1PFBHandler::UnencodedLatinName(int32_t AKey) {
  const int64_t i = -1 - static_cast<int64_t>(AKey);
  return i >= 0 && i < static_cast<int64_t>(std::size(kUnencodedLatinNames)) ? kUnencodedLatinNames[i] : "";
}

// The member map is rebuilt on each call, so the next call changes the returned reference. Any
// named encoding other than "StandardEncoding" leaves it empty.
const TvnGlyphIdNameDict& TvnType1PFBHandler::GetGlyphIdNameDict() {
  FGlyphIdNameDict.clear();
  if (FHasEncodingArray) {
    for (const auto& [code, name] : FEncodings)
      if (!name.empty()) FGlyphIdNameDict[code] = name;
  } else if (FNamedEncoding == "StandardEncoding") {
    for (int32_t code = 0; code < 256; ++code) {
      const char* name = font_tables::kStandardEncoding[code];
      if (*name && FCharStringsDict.count(name)) FGlyphIdNameDict[code] = name;
    }
    for (size_t i = 0; i < std::size(kUnencodedLatinNames); ++i)
      if (FCharStringsDict.count(kUnencodedLatinNames[i]))
        FGlyphIdNameDict[-1 - static_cast<int32_t>(i)] = kUnencodedLatinNames[i];
  }
  return FGlyphIdNameDict;
}

std::vector<TvnFontEncoding> TvnType1PFBHandler::GetSupportedEncodings() const {
  if (FNamedEncoding.empty()) return {fe_Standard};
  if (FNamedEncoding == "Standard") return {};
  return {fe_None};
}

// The whole text must parse as one signed 64-bit decimal: "-12" passes, while "12a", "" and
// out-of-range values fail.
bool TvnType1PFBHandler::IsDigit(const std::string& AText) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), v);
  return !AText.empty() && ec == std::errc() && p == AText.data() + AText.size();
}

// Empty text gives an empty list. Otherwise n delimiters give n + 1 pieces, and empty pieces are
// kept: "a,,b" gives "a", "", "b".
void TvnType1PFBHandler::Split(char ADelimiter, const std::string& AText, std::vector<std::string>& AList) {
  AList.clear();
  if (AText.empty()) return;
  size_t from = 0;
  for (;;) {
    const size_t at = AText.find(ADelimiter, from);
    AList.push_back(AText.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
}

// Clamps both bounds into the array and sorts the inclusive range. Fewer than two elements are
// left unsorted.
void TvnType1PFBHandler::QuickSort(std::vector<int32_t>& AArray, int32_t ALow, int32_t AHigh) {
  const int64_t low = std::max<int64_t>(ALow, 0);
  const int64_t high = std::min<int64_t>(AHigh, static_cast<int64_t>(AArray.size()) - 1);
  if (low >= high) return;
  std::sort(AArray.begin() + low, AArray.begin() + high + 1);
}

std::string TvnType1PFBHandler::ReadNextLine(TvnBinaryReader& AReader) { return ReadLineFromReader(AReader); }
