/*
 * Converts colours between TColor values and the component's text forms, names font types by
 * ordinal, and answers font properties from the document's font model. ColorToString and
 * StringToColor share one name table, so a named value round-trips through its name and any other
 * value through "$" and hexadecimal digits. TvnPDFFontObject forwards each property to the
 * referenced font and answers empty, false or tfeNone without one. TvnFontInfo copies a font's
 * settings into a font it owns.
 */
#include "pdf/component/vn_pdf_font_object.h"

#include <cctype>
#include <cstdio>

#include "pdf/fonts/vn_pd_font.h"
#include "pdf/objects/vn_methods.h"

namespace {

struct TColorName {
  vnFont::TColor Value;
  const char* Name;
};

// The standard colours and the system colours (index | $FF000000).
constexpr TColorName kColorNames[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
    {0xFF000000, "clScrollBar"},
    {0xFF000001, "clBackground"},
    {0xFF000002, "clActiveCaption"},
    {0xFF000003, "clInactiveCaption"},
    {0xFF000004, "clMenu"},
    {0xFF000005, "clWindow"},
    {0xFF000006, "clWindowFrame"},
    {0xFF000007, "clMenuText"},
    {0xFF000008, "clWindowText"},
    {0xFF000009, "clCaptionText"},
    {0xFF00000A, "clActiveBorder"},
    {0xFF00000B, "clInactiveBorder"},
    {0xFF00000C, "clAppWorkSpace"},
    {0xFF00000D, "clHighlight"},
    {0xFF00000E, "clHighlightText"},
    {0xFF00000F, "clBtnFace"},
    {0xFF000010, "clBtnShadow"},
    {0xFF000011, "clGrayText"},
    {0xFF000012, "clBtnText"},
    {0xFF000013, "clInactiveCaptionText"},
    {0xFF000014, "clBtnHighlight"},
    {0xFF000015, "cl3DDkShadow"},
    {0xFF000016, "cl3DLight"},
    {0xFF000017, "clInfoText"},
    {0xFF000018, "clInfoBk"},
    {0xFF00001A, "clHotLight"},
    {0xFF00001B, "clGradientActiveCaption"},
    {0xFF00001C, "clGradientInactiveCaption"},
    {0xFF00001D, "clMenuHighlight"},
    {0xFF00001E, "clMenuBar"},
};

// Lengths are compared first, then each byte through tolower, so "CLRED" matches "clRed". The
// unsigned char cast keeps tolower defined for bytes above 127.
bool SameNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
      return false;
  return true;
}

// Answers -1 for any character that is not a hexadecimal digit; the caller turns that into a
// conversion error.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void NotAColor(std::string_view AText) {
  throw vnMethods::EConvertError("'" + std::string(AText) + "' is not a valid integer value");
}

}  // namespace

std::string ColorToString(vnFont::TColor AColor) {
  // The scan is linear and the first match wins. A value missing from the table, such as 0x123456,
  // gives "$00123456".
  for (const TColorName& c : kColorNames)
    if (c.Value == AColor) return c.Name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(AColor));
  return buf;
}

vnFont::TColor StringToColor(std::string_view AText) {
  for (const TColorName& c : kColorNames)
    if (SameNoCase(AText, c.Name)) return c.Value;
  if (AText.empty()) NotAColor(AText);
  if (AText[0] == '$') {
    // "$" must be followed by 1 to 8 digits, which keeps the result within 32 bits: "$FF" gives
    // 0x000000FF, while "$" alone or nine digits raise EConvertError.
    if (AText.size() < 2 || AText.size() > 9) NotAColor(AText);
    uint32_t v = 0;
    for (char ch : AText.substr(1)) {
      const int d = HexDigit(ch);
      if (d < 0) NotAColor(AText);
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    return v;
  }
  size_t i = 0;
  bool negative = false;
  if (AText[0] == '-' || AText[0] == '+') {
    negative = AText[0] == '-';
    i = 1;
  }
  // A lone sign with no digits is rejected.
  if (i >= AText.size()) NotAColor(AText);
  int64_t v = 0;
  for (; i < AText.size(); ++i) {
    const char ch = AText[i];
    if (ch < '0' || ch > '9') NotAColor(AText);
    v = v * 10 + (ch - '0');
    // The check after each digit keeps the int64 accumulator from overflowing, however long the
    // text is.
    if (v > 0xFFFFFFFFLL) NotAColor(AText);
  }
  if (negative) {
    // Negative values down to -2147483648 are taken as two's complement: "-1" gives 0xFFFFFFFF and
    // "-16777216" gives 0xFF000000 (clScrollBar).
    if (v > 0x80000000LL) NotAColor(AText);
    return static_cast<vnFont::TColor>(static_cast<uint32_t>(-v));
  }
  // Positive decimal text is limited to 0x7FFFFFFF. "4278190080" is rejected, so system colours
  // must be written by name, with "$", or as negative numbers.
  if (v > 0x7FFFFFFFLL) NotAColor(AText);
  return static_cast<vnFont::TColor>(v);
}

std::string TvnPDFFontObject::FontTypeText(int AOrdinal) {
  static constexpr const char* kTexts[] = {"UnknowType", "Type1",      "Type1C",   "Type1COT",
                                           "Type3",      "TrueType",   "TrueTypeOT", "CIDType0",
                                           "CIDType0C",  "CIDType0COT", "CIDType2", "CIDType2OT"};
  // Negative or past-the-end ordinals fall back to the first entry, "UnknowType".
  if (AOrdinal < 0 || AOrdinal >= static_cast<int>(std::size(kTexts))) return kTexts[0];
  return kTexts[AOrdinal];
}

std::u16string TvnPDFFontObject::GetFontName() const {
  return FPDFont ? vnMethods::AnsiToWide(FPDFont->GetName()) : u"";
}
std::string TvnPDFFontObject::GetBaseFont() const { return FPDFont ? FPDFont->GetBaseFont() : std::string(); }
std::string TvnPDFFontObject::GetEncodingName() const {
  return FPDFont ? FPDFont->GetEncodingName() : std::string();
}
std::string TvnPDFFontObject::GetFontType() const {
  // Without a font, ordinal 0 gives "UnknowType".
  return FontTypeText(FPDFont ? static_cast<int>(FPDFont->GetFontType()) : 0);
}
TvnFontEmbedding TvnPDFFontObject::GetEmbeddingType() const {
  if (!FPDFont) return tfeNone;
  // The three model embedding types map one to one. etNone, and any value outside the cases, end
  // at tfeNone below.
  switch (FPDFont->GetEmbeddingType()) {
    case TvnPDFFontEmbeddingType::etFull:
      return tfeFull;
    case TvnPDFFontEmbeddingType::etSubset:
      return tfeSubset;
    case TvnPDFFontEmbeddingType::etNone:
      break;
  }
  return tfeNone;
}
bool TvnPDFFontObject::GetIsBold() const { return FPDFont && FPDFont->IsBold(); }
bool TvnPDFFontObject::GetIsItalic() const { return FPDFont && FPDFont->IsItalic(); }

void TvnFontInfo::SetFont(const vnFont::TvnFont& AValue) {
  // The owned font is created on the first write and reused after that, so GetFont stays null
  // until then.
  if (!FFont) FFont = std::make_unique<vnFont::TvnFont>();
  FFont->SetName(AValue.GetName());
  FFont->SetSize(AValue.GetSize());
  FFont->SetStyle(AValue.GetStyle());
  FFont->SetColor(AValue.GetColor());
  FFont->SetFileName(AValue.GetFileName());
  FFont->SetEncoding(AValue.GetEncoding());
  FFont->SetAutoSize(AValue.GetAutoSize());
  // The stream is copied only when the source has one, so an earlier stream is kept when AValue
  // carries none.
  if (AValue.GetStream()) FFont->SetStream(AValue.GetStream());
}
