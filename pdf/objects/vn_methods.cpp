/*
 * Implements the vnMethods conversions as free functions that keep no state beyond constant
 * tables, so they need no call order. Numbers go to and from text with std::to_chars/from_chars.
 * Hex texts are decoded with different leniency depending on the entry point. Text strings are
 * read by TextStringToWide and written by WideToTextString, which choose a byte-order mark, and
 * the Windows-1252 variants wrap those two with AnsiToWide and WideToAnsi. The store scans and the
 * hash read a TvnStore through ReadAt in fixed-size blocks, so a large store is never held whole
 * in memory.
 */
#include "pdf/objects/vn_methods.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdf/objects/vn_pdf_utils.h"
#include "pdf/objects/vn_store.h"

namespace vnMethods {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Returns -1 for any byte that is not a hex digit; callers test for a negative value to reject or
// zero a digit.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Case-insensitive, so "feff", "FEFF" and "FeFf" all count as the hex form of the UTF-16
// byte-order mark.
bool StartsWithFEFF(std::string_view s) {
  if (s.size() < 4) return false;
  return (s[0] == 'F' || s[0] == 'f') && (s[1] == 'E' || s[1] == 'e') && (s[2] == 'F' || s[2] == 'f') &&
         (s[3] == 'F' || s[3] == 'f');
}

// Code points of Windows-1252 bytes 0x80..0x9F; the undefined ones map to
// themselves (as the system conversion does).
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code points of the PDFDocEncoding bytes 0x18..0x1F and 0x80..0xA0 (0 for
// 0x9F, which it leaves undefined); the other defined bytes are Latin-1.
const char16_t kPDFDocLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
const char16_t kPDFDocHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                  0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                  0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                  0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

// Bytes 0x18..0x1F and 0x80..0xA0 are looked up in the tables; a table entry of 0 falls through to
// the byte itself, as does every other byte.
char16_t PDFDocToWide(unsigned char c) {
  if (c >= 0x18 && c <= 0x1F) return kPDFDocLow[c - 0x18];
  if (c >= 0x80 && c <= 0xA0 && kPDFDocHigh[c - 0x80] != 0) return kPDFDocHigh[c - 0x80];
  return c;  // Latin-1, and the undefined codes as themselves
}

// The PDFDocEncoding byte of AChar; false when it has none.
bool WideToPDFDoc(char16_t AChar, unsigned char& AByte) {
  // Only tab, LF, CR, 0x20..0x7E and 0xA1..0xFF except 0xAD map to the same byte; 0x7F, the other
  // controls and 0x80..0xA0 fall to the table searches because PDFDocEncoding assigns those bytes
  // other characters.
  if (AChar == 9 || AChar == 10 || AChar == 13 || (AChar >= 0x20 && AChar < 0x7F) ||
      (AChar >= 0xA1 && AChar <= 0xFF && AChar != 0xAD)) {
    AByte = static_cast<unsigned char>(AChar);
    return true;
  }
  for (unsigned c = 0x18; c <= 0x1F; ++c)
    if (kPDFDocLow[c - 0x18] == AChar) return AByte = static_cast<unsigned char>(c), true;
  // The AChar != 0 test keeps U+0000 from matching the table's 0 entry, so a NUL character has no
  // code and forces the UTF-16 form.
  for (unsigned c = 0x80; c <= 0xA0; ++c)
    if (kPDFDocHigh[c - 0x80] == AChar && AChar != 0) return AByte = static_cast<unsigned char>(c), true;
  return false;
}

// FE FF and the text's UTF-16BE code units.
std::string MarkedUTF16BE(std::u16string_view AText) {
  // Each code unit is written high byte first; a surrogate pair stays as its two units, giving
  // four bytes.
  std::string out = "\xFE\xFF";
  out.reserve(2 + 2 * AText.size());
  for (char16_t c : AText) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

std::string FixedText(double v, int decimals) {
  // 400 bytes hold the longest fixed form a double can take with the small decimal counts used
  // here; if to_chars still fails, the result is "0".
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

}  // namespace

std::string FormatNumber(double AValue) {
  if (!std::isfinite(AValue)) return "0";
  // Rounding happens here, before trimming: 0.1234567 gives "0.123457", and 1e-7 gives "0.000000",
  // which trims to "0".
  std::string s = FixedText(AValue, 6);
  size_t dot = s.find('.');
  if (dot != std::string::npos) {
    size_t end = s.size();
    while (end > dot + 1 && s[end - 1] == '0') --end;
    if (end == dot + 1) end = dot;
    s.resize(end);
  }
  // A small negative value such as -1e-9 rounds to "-0.000000" and trims to "-0", which is written
  // as "0".
  if (s == "-0") s = "0";
  return s;
}

// Non-finite values and negative zero both come out as "0.0000", so the output always has the same
// shape.
std::string FormatFixed4(double AValue) {
  if (!std::isfinite(AValue)) return "0.0000";
  std::string s = FixedText(AValue, 4);
  if (s == "-0.0000") s = "0.0000";
  return s;
}

std::string FormatFloatDot(double AValue, TvnFloatFormat AFormat, int APrecision, int ADigits) {
  if (!std::isfinite(AValue)) return std::isnan(AValue) ? "NAN" : (AValue < 0 ? "-INF" : "INF");
  // Both counts are clamped first: a precision of 0 acts as 1, and more than 18 digits is cut to
  // 18.
  APrecision = std::clamp(APrecision, 1, 18);
  ADigits = std::clamp(ADigits, 0, 18);
  char buf[400];
  std::to_chars_result r{};
  switch (AFormat) {
    case ffExponent:
      r = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::scientific, APrecision - 1);
      break;
    case ffFixed:
    case ffNumber:
    case ffCurrency:
      // Beyond the precision the fixed form gives way to the general one.
      if (std::fabs(AValue) >= std::pow(10.0, APrecision)) {
        // With precision 3, a value of 1234.5 is at least 10^3, so it is written in general form
        // with 3 significant digits ("1.23e+03") instead of the fixed form.
        r = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::general, APrecision);
      } else {
        r = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, ADigits);
      }
      break;
    case ffGeneral:
    default:
      r = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::general, APrecision);
      break;
  }
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

double StrToFloatDot(std::string_view AText) {
  std::string_view t = AText;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // from_chars accepts neither a leading '+' nor surrounding blanks, so both are removed first; "
  // +2.5\t" parses as 2.5.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole trimmed text must be consumed: "2.5x" and an empty or all-blank text raise
  // EConvertError, whose message quotes the untrimmed input.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
    throw EConvertError("'" + std::string(AText) + "' is not a valid floating point value");
  return v;
}

// Any text that TryParseInt rejects gives 0, so 0 is also the answer for bad input.
int32_t StrToIntOrZero(std::string_view AText) {
  int32_t v = 0;
  return vnPDFUtils::TryParseInt(AText, v) ? v : 0;
}

std::string IntToText(int64_t AValue) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

std::string HexToColorComponent(std::string_view AHex) {
  uint64_t v = 0;
  if (IsHexText(AHex)) {
    // Each digit is shifted in and the value is kept to 32 bits, so only the last eight digits
    // count; a text with a non-hex character leaves v at 0 and gives "0.0000".
    for (char c : AHex) v = (v << 4 | static_cast<uint64_t>(HexValue(static_cast<unsigned char>(c)))) & 0xFFFFFFFFu;
  }
  return FixedText(static_cast<double>(v) / 255.0, 4);
}

std::string RGBToPDFColor(uint8_t R, uint8_t G, uint8_t B) {
  // The byte is written as eight hex digits with leading zeros and turned back into a number, so
  // each component is c/255 with four decimals: 255 gives "1.0000" and 128 gives "0.5020".
  auto comp = [](uint8_t c) {
    char h[9];
    for (int i = 0; i < 8; ++i) h[i] = kHexDigits[(c >> (4 * (7 - i))) & 0xF];
    h[8] = 0;
    return HexToColorComponent(h);
  };
  return comp(R) + " " + comp(G) + " " + comp(B);
}

// In C++ the % operator keeps the sign of the dividend, so -90 % 360 is -90, and adding 360 gives
// 270; 720 gives 0.
int32_t NormalizeAngle(int32_t AAngle) {
  int32_t r = AAngle % 360;
  return r < 0 ? r + 360 : r;
}

std::string TextToHex(std::string_view AText) { return BufferToHex(AText, AText.size()); }

std::string BufferToHex(std::string_view AText, size_t ACount) {
  // ACount is capped at the text's length, so a count that is too large converts only the bytes
  // that exist.
  ACount = std::min(ACount, AText.size());
  std::string out;
  out.reserve(ACount * 2);
  for (size_t i = 0; i < ACount; ++i) {
    unsigned char c = static_cast<unsigned char>(AText[i]);
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 15];
  }
  return out;
}

// Writes the hex byte-order mark and then four upper-case digits per code unit; u"A" gives
// "FEFF0041", the form that PDFHexToWide reads back.
std::string WideToHexUTF16(std::u16string_view AText) {
  std::string out = "FEFF";
  for (char16_t u : AText) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(u >> shift) & 15];
  }
  return out;
}

bool IsHexText(std::string_view AText) {
  return std::all_of(AText.begin(), AText.end(), [](char c) { return HexValue(static_cast<unsigned char>(c)) >= 0; });
}

int32_t HexPairToByte(std::string_view AText, uint8_t& AByte) {
  if (!IsHexText(AText)) {
    AByte = 0;
    return -1;
  }
  unsigned v = 0;
  // Only the last two digits are kept by the 0xFF mask ("ABC" gives 0xBC); an empty text passes
  // IsHexText and gives 0 with result 0.
  for (char c : AText) v = (v << 4 | static_cast<unsigned>(HexValue(static_cast<unsigned char>(c)))) & 0xFF;
  AByte = static_cast<uint8_t>(v);
  return 0;
}

namespace {
// Pairs from the start; a pair that is not hexadecimal gives 0; an
// unpaired last digit is completed with 0.
template <class Out>
void DecodePairs(std::string_view AText, Out& out) {
  for (size_t i = 0; i < AText.size(); i += 2) {
    int hi = HexValue(static_cast<unsigned char>(AText[i]));
    // The digit after an odd-length text's last digit is taken as 0, so "414" gives 0x41, 0x40; a
    // pair such as "4G" gives 0.
    int lo = i + 1 < AText.size() ? HexValue(static_cast<unsigned char>(AText[i + 1])) : 0;
    out.push_back(static_cast<typename Out::value_type>(hi < 0 || lo < 0 ? 0 : (hi << 4 | lo)));
  }
}
}  // namespace

std::string HexToText(std::string_view AText) {
  // A text starting with the hex mark is read as UTF-16 and then brought down to Windows-1252,
  // with '?' for a character that has no code there.
  if (StartsWithFEFF(AText)) return WideToAnsi(PDFHexToWide(AText));
  std::string out;
  DecodePairs(AText, out);
  return out;
}

std::u16string HexToWide(std::string_view AText) {
  if (StartsWithFEFF(AText)) return PDFHexToWide(AText);
  std::string bytes;
  DecodePairs(AText, bytes);
  std::u16string out;
  // Each decoded byte becomes the code unit of the same value, which is Latin-1, not Windows-1252.
  for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
  return out;
}

Bytes HexTextToBytes(std::string_view AText) {
  Bytes out;
  out.reserve(AText.size() / 2 + 1);
  int hi = -1;
  for (char c : AText) {
    int v = HexValue(static_cast<unsigned char>(c));
    // Unlike DecodePairs, non-hex characters such as blanks are skipped, not turned into 0, so "41
    // 42 4" gives 0x41, 0x42, 0x40.
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi << 4 | v));
      hi = -1;
    }
  }
  if (hi >= 0) out.push_back(static_cast<uint8_t>(hi << 4));
  return out;
}

// The mark check comes first, so a marked text is decoded as UTF-16 and reduced to Windows-1252
// instead of being returned as raw bytes.
std::string HexTextToByteString(std::string_view AText) {
  if (StartsWithFEFF(AText)) return WideToAnsi(PDFHexToWide(AText));
  Bytes b = HexTextToBytes(AText);
  return std::string(b.begin(), b.end());
}

std::u16string PDFHexToWide(std::string_view AText) {
  // A text without the hex mark is decoded as bytes and widened as Windows-1252.
  if (!StartsWithFEFF(AText)) return AnsiToWide(HexTextToByteString(AText));
  std::u16string out;
  size_t i = 4;
  while (i < AText.size()) {
    // The '.' test is made only where a four-digit group would start; a '.' there becomes a '.'
    // character and shifts the grouping by one.
    if (AText[i] == '.') {
      out.push_back(u'.');
      ++i;
      continue;
    }
    std::string_view group = AText.substr(i, 4);
    i += group.size();
    // A repeated mark group after the first is skipped instead of becoming a U+FEFF character.
    if (StartsWithFEFF(group)) continue;
    unsigned v = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Missing digits of a short last group and non-hex digits count as 0: "FEFF004" gives
      // U+0040.
      int d = k < group.size() ? HexValue(static_cast<unsigned char>(group[k])) : 0;
      v = v << 4 | static_cast<unsigned>(d < 0 ? 0 : d);
    }
    out.push_back(static_cast<char16_t>(v));
  }
  return out;
}

std::u16string AnsiToWide(std::string_view AText) {
  std::u16string out;
  out.reserve(AText.size());
  for (char ch : AText) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Only 0x80..0x9F go through the table; every other byte becomes the code unit with the same
    // value.
    out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c));
  }
  return out;
}

// ACode is split into 1 to 4 bytes by magnitude: U+00E9 gives 0xC3, 0xA9.
void AppendUtf8(std::string& AOut, char32_t ACode) {
  const uint32_t c = ACode;
  if (c < 0x80) {
    AOut += static_cast<char>(c);
  } else if (c < 0x800) {
    AOut += static_cast<char>(0xC0 | (c >> 6));
    AOut += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    AOut += static_cast<char>(0xE0 | (c >> 12));
    AOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    AOut += static_cast<char>(0xF0 | (c >> 18));
    AOut += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    AOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string WideToUtf8(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, and i advances past both units.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view AText, bool* AValid) {
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  std::u16string out;
  out.reserve(AText.size());
  bool valid = true;
  for (size_t i = 0; i < AText.size();) {
    const auto c = static_cast<unsigned char>(AText[i]);
    // The sequence length comes from the lead byte; a continuation byte (10xxxxxx) or a byte
    // 0xF8..0xFF gets n = 0 and is always invalid.
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // 0x7F >> n leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    uint32_t cp = n <= 1 ? c : c & (0x7Fu >> n);
    bool ok = n != 0 && i + n <= AText.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto d = static_cast<unsigned char>(AText[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = cp << 6 | (d & 0x3F);
    }
    // kSmallest, indexed by length, rejects overlong forms: C0 80 decodes to 0, which is below
    // 0x80 for two bytes, so it is invalid.
    ok = ok && cp >= kSmallest[n] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (!ok) {
      valid = false;
      // On failure only the lead byte is taken, as Windows-1252, and decoding restarts at the next
      // byte, so the following bytes of a broken sequence are also read one by one.
      out += AnsiToWide(AText.substr(i, 1));
      ++i;
      continue;
    }
    i += n;
    // For example, 0x1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give D83D and its low
    // ten bits 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  if (AValid) *AValid = valid;
  return out;
}

std::string WideToAnsi(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (char16_t u : AText) {
    // ASCII and 0xA0..0xFF map to the byte of the same value; everything else is searched in the
    // table by position, and a character that is not found becomes '?'.
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    const char16_t* hit = std::find(kCp1252High, kCp1252High + 32, u);
    out.push_back(hit != kCp1252High + 32 ? static_cast<char>(0x80 + (hit - kCp1252High)) : '?');
  }
  return out;
}

std::u16string TextStringToWide(std::string_view ABytes) {
  std::u16string out;
  if (ABytes.size() >= 2 && static_cast<unsigned char>(ABytes[0]) == 0xFE &&
      static_cast<unsigned char>(ABytes[1]) == 0xFF) {
    // An odd last byte is no code unit.
    out.reserve(ABytes.size() / 2);
    // Bytes are taken two at a time after the mark; with an odd count the last byte is dropped,
    // because i + 1 must be inside the text.
    for (size_t i = 2; i + 1 < ABytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(ABytes[i]) << 8 |
                                          static_cast<unsigned char>(ABytes[i + 1])));
    return out;
  }
  // A UTF-8 text with a mark goes through Utf8ToWide, so its malformed bytes are read as
  // Windows-1252, not as PDFDocEncoding.
  if (ABytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToWide(ABytes.substr(3));
  out.reserve(ABytes.size());
  for (char c : ABytes) out.push_back(PDFDocToWide(static_cast<unsigned char>(c)));
  return out;
}

std::string WideToTextString(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  bool fits = true;
  for (char16_t c : AText) {
    unsigned char b = 0;
    // The scan stops at the first character with no PDFDocEncoding code; the partial output is
    // then discarded in favour of UTF-16.
    if (!WideToPDFDoc(c, b)) {
      fits = false;
      break;
    }
    out.push_back(static_cast<char>(b));
  }
  // A text that begins with the characters of a byte-order mark in Latin-1
  // ("thorn, y-diaeresis" or "i-diaeresis, guillemet, inverted question
  // mark") would be read as one.
  if (fits && out.rfind("\xFE\xFF", 0) != 0 && out.rfind("\xEF\xBB\xBF", 0) != 0) return out;
  // A text that fails the test, either because a character lacks a code or because the bytes begin
  // with a mark, is written whole as FE FF plus UTF-16BE.
  return MarkedUTF16BE(AText);
}

std::string AnsiToTextString(std::string_view AText) { return WideToTextString(AnsiToWide(AText)); }

std::string TextStringToAnsi(std::string_view ABytes) { return WideToAnsi(TextStringToWide(ABytes)); }

// Only the FE FF mark is recognised here; a UTF-8 mark is read as three Windows-1252 characters.
std::u16string AnsiOrUTF16ToWide(std::string_view AText) {
  if (AText.size() >= 2 && static_cast<unsigned char>(AText[0]) == 0xFE &&
      static_cast<unsigned char>(AText[1]) == 0xFF)
    return TextStringToWide(AText);
  return AnsiToWide(AText);
}

std::string TextStringToModel(std::string_view ABytes) {
  const std::u16string wide = TextStringToWide(ABytes);
  std::string ansi = WideToAnsi(wide);
  // A Windows-1252 text that begins "thorn, y-diaeresis" would be read as
  // UTF-16.
  if (AnsiToWide(ansi) == wide && ansi.rfind("\xFE\xFF", 0) != 0) return ansi;
  // The round trip through AnsiToWide detects characters that WideToAnsi replaced with '?': the
  // rebuilt text then differs from the wide one, so the UTF-16 form is used.
  return MarkedUTF16BE(wide);
}

std::string WideToURIString(std::u16string_view AText) {
  std::string out;
  for (unsigned char c : WideToUtf8(AText)) {
    // Only 0x21..0x7E are copied as they are; the blank, controls, DEL and every UTF-8 byte of a
    // non-ASCII character are percent-encoded, so "a é" gives "a%20%C3%A9".
    if (c > 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 15]);
    }
  }
  return out;
}

std::u16string UTF16BEToWide(std::string_view AText) {
  std::string bytes;
  bytes.reserve(AText.size());
  // Every adjacent FE FF byte pair is removed wherever it stands, not only at the start or at even
  // offsets, before the remaining bytes are paired.
  for (size_t i = 0; i < AText.size(); ++i) {
    if (i + 1 < AText.size() && static_cast<unsigned char>(AText[i]) == 0xFE &&
        static_cast<unsigned char>(AText[i + 1]) == 0xFF) {
      ++i;
      continue;
    }
    bytes.push_back(AText[i]);
  }
  std::u16string out;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    unsigned hi = static_cast<unsigned char>(bytes[i]);
    // An odd last byte becomes a code unit of its own value instead of being dropped.
    if (i + 1 < bytes.size())
      out.push_back(static_cast<char16_t>(hi << 8 | static_cast<unsigned char>(bytes[i + 1])));
    else
      out.push_back(static_cast<char16_t>(hi));
  }
  return out;
}

void UnescapeLiteral(std::string_view S, std::string& AOut) {
  // On empty input AOut is left as it was instead of being cleared.
  if (S.empty()) return;
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    char c = S[i];
    // A backslash that is the last byte is kept as a plain byte.
    if (c != '\\' || i + 1 >= S.size()) {
      out.push_back(c);
      continue;
    }
    char n = S[i + 1];
    switch (n) {
      case '(': case ')': case '\\': out.push_back(n); ++i; continue;
      case 'b': out.push_back('\b'); ++i; continue;
      case 'f': out.push_back('\f'); ++i; continue;
      case 'n': out.push_back('\n'); ++i; continue;
      case 'r': out.push_back('\r'); ++i; continue;
      case 't': out.push_back('\t'); ++i; continue;
      default: break;
    }
    if (n >= '0' && n <= '7') {
      unsigned v = 0;
      size_t k = i + 1;
      // One to three octal digits are read and masked to a byte: "\101" gives 'A', and "\1234"
      // gives 'S' followed by '4'.
      for (int d = 0; d < 3 && k < S.size() && S[k] >= '0' && S[k] <= '7'; ++d, ++k) v = v * 8 + (S[k] - '0');
      out.push_back(static_cast<char>(v & 0xFF));
      i = k - 1;
      continue;
    }
    out.push_back('\\');  // the next byte is read as an ordinary byte
  }
  AOut = std::move(out);
}

// The token is unescaped before its delimiters are removed. A hex body starting with FEFF goes to
// PDFHexToWide. A body that is marked or starts with a byte of 32 or less is read as UTF-16BE.
// Anything else is read as Windows-1252.
std::u16string PDFStringToWide(std::string_view AToken) {
  auto trivial = [](std::string_view s) { return s.empty() || s == "()" || s == "<>"; };
  if (trivial(AToken)) return {};
  std::string s;
  UnescapeLiteral(AToken, s);
  // The first and last bytes are removed whenever the first is '(' or '<', without checking that
  // the last one closes the string.
  if (!s.empty() && (s.front() == '(' || s.front() == '<')) s = s.size() >= 2 ? s.substr(1, s.size() - 2) : "";
  if (trivial(s)) return {};
  bool bom = s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFE && static_cast<unsigned char>(s[1]) == 0xFF;
  if (bom) s.erase(0, 2);
  if (trivial(s) && !bom) return {};
  if (StartsWithFEFF(s)) return PDFHexToWide(s);
  // In this branch, '.' bytes at a pair start are skipped and a zero code unit ends the text; an
  // odd last byte becomes the high byte, with a low byte of 0.
  if (bom || (!s.empty() && static_cast<unsigned char>(s[0]) <= 32)) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '.') {
        ++i;
        continue;
      }
      unsigned hi = static_cast<unsigned char>(s[i]);
      unsigned lo = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
      char16_t u = static_cast<char16_t>(hi << 8 | lo);
      if (u == 0) break;
      out.push_back(u);
      i += 2;
    }
    return out;
  }
  return AnsiToWide(s);
}

bool IsOctalText(std::string_view AText) {
  return std::all_of(AText.begin(), AText.end(), [](char c) { return c >= '0' && c <= '7'; });
}

void OctalToByte(std::string_view AText, uint8_t& AByte) {
  if (!IsOctalText(AText)) {
    AByte = 0;
    return;
  }
  unsigned v = 0;
  // The value is built from every digit and its low byte is kept: "377" gives 255 and "400" gives
  // 0; a non-octal or empty text gives 0.
  for (char c : AText) v = (v * 8 + static_cast<unsigned>(c - '0')) & 0xFFFF;
  AByte = static_cast<uint8_t>(v & 0xFF);
}

void ParsePDFDate(TvnDate& ADate, std::string_view AText) {
  size_t p = AText.find("D:");
  // Anything before "D:" is ignored; without "D:" the record is left untouched.
  if (p == std::string_view::npos) return;
  std::string_view s = AText.substr(p + 2);
  // Reads the decimal field of ALen digits at APos; false when any is missing.
  auto field = [&](size_t APos, size_t ALen, unsigned& AValue) {
    if (APos + ALen > s.size()) return false;
    unsigned v = 0;
    for (size_t i = APos; i < APos + ALen; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    AValue = v;
    return true;
  };
  // ISO 32000-1, 7.9.4: D:YYYYMMDDHHmmSSOHH'mm; every field after the year
  // is optional. Absent fields keep the record's value; out-of-range values
  // are brought back into range. Hour 0 is midnight.
  unsigned v = 0;
  // Parsing stops at the first field that is short or contains a non-digit; the fields set before
  // it keep their new values, and the time zone part and Millisecond are never read.
  if (!field(0, 4, v)) return;
  ADate.Year = static_cast<uint16_t>(v);
  if (!field(4, 2, v)) return;
  // Out-of-range values are reset instead of clamped: month 13 becomes 1, and hour 24 becomes 0.
  ADate.Month = static_cast<uint16_t>(v == 0 || v > 12 ? 1 : v);
  if (!field(6, 2, v)) return;
  ADate.Day = static_cast<uint16_t>(v == 0 || v > 31 ? 1 : v);
  if (!field(8, 2, v)) return;
  ADate.Hour = static_cast<uint16_t>(v > 23 ? 0 : v);
  if (!field(10, 2, v)) return;
  ADate.Minute = static_cast<uint16_t>(v >= 60 ? 0 : v);
  if (!field(12, 2, v)) return;
  ADate.Second = static_cast<uint16_t>(v >= 60 ? 0 : v);
}

TvnDate DateFromDays(double ADays) {
  TvnDate d;
  // Outside the accepted range, and for NaN or infinities, the default record with every field 0
  // is returned.
  if (!std::isfinite(ADays) || ADays < -693593 || ADays >= 2958466) return d;
  const double whole = std::floor(ADays);
  // floor makes the fraction count forward for negative values: -0.25 is day -1 with 0.75 of a
  // day, which is 64800 s, or 18:00:00.
  int64_t seconds = static_cast<int64_t>(std::nearbyint((ADays - whole) * 86400));
  // Civil date from the day count (Howard Hinnant's algorithm), with day 0
  // = 1899-12-30 = day -25569 of 1970-01-01.
  int64_t z = static_cast<int64_t>(whole) - 25569 + 719468;  // days since 0000-03-01
  // Rounding can reach 86400 s, for a fraction such as 0.999999999; that case moves to 00:00:00 of
  // the next day.
  if (seconds >= 86400) ++z, seconds -= 86400;
  // For negative z the era is computed with floor division, by subtracting 146096 before dividing,
  // so doe stays in 0..146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  d.Year = static_cast<uint16_t>(year);
  d.Month = static_cast<uint16_t>(month);
  d.Day = static_cast<uint16_t>(day);
  d.Hour = static_cast<uint16_t>(seconds / 3600);
  d.Minute = static_cast<uint16_t>(seconds / 60 % 60);
  d.Second = static_cast<uint16_t>(seconds % 60);
  return d;
}

std::string FormatPDFDate(const TvnDate& ADate) {
  // Every field after the year is padded to two digits; the year is written with as many digits as
  // it has.
  auto two = [](unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return "D:" + std::to_string(ADate.Year) + two(ADate.Month) + two(ADate.Day) + two(ADate.Hour) +
         two(ADate.Minute) + two(ADate.Second);
}

int64_t FindTextInStream(TvnStore& AStore, std::string_view AText, int64_t AStart) {
  if (AText.empty() || AStart < 0) return 0;
  const int64_t size = AStore.Size();
  const size_t block = 65536;
  // The buffer has room for one block plus the bytes carried over, which never exceed AText.size()
  // - 1.
  std::vector<uint8_t> buf(block + AText.size());
  int64_t pos = AStart;
  size_t kept = 0;  // bytes carried over from the previous block
  while (pos < size) {
    size_t got = AStore.ReadAt(pos, buf.data() + kept, block);
    if (got == 0) break;
    size_t have = kept + got;
    std::string_view hay(reinterpret_cast<const char*>(buf.data()), have);
    size_t hit = hay.find(AText);
    if (hit != std::string_view::npos) {
      // The hit's offset in the buffer is converted to a store offset by removing the carried
      // bytes from pos, and the result is counted 1-based from AStart.
      int64_t abs = pos - static_cast<int64_t>(kept) + static_cast<int64_t>(hit);
      int64_t result = abs - AStart + 1;
      // For a needle starting with 'e', up to two bytes before the hit, never before AStart, are
      // read back. With AStart 0, a hit at 10 preceded by CR LF at 8 and 9 gives 11 - 2 = 9.
      if (AText.front() == 'e' && abs > AStart) {
        uint8_t prev[2] = {0, 0};
        int64_t from = std::max<int64_t>(AStart, abs - 2);
        size_t n = AStore.ReadAt(from, prev, static_cast<size_t>(abs - from));
        if (n >= 1 && prev[n - 1] == '\n') {
          --result;
          if (n == 2 && prev[0] == '\r') --result;
        }
      }
      return result;
    }
    // The last AText.size() - 1 bytes are kept so that a match spanning two blocks is still found;
    // they are too short to hold a whole match, so none is reported twice.
    kept = std::min(have, AText.size() - 1);
    std::memmove(buf.data(), buf.data() + have - kept, kept);
    pos += static_cast<int64_t>(got);
  }
  return 0;
}

// Scans from offset 0 in 4096-byte blocks; an empty store gives 0.
int64_t FindGreaterThan(TvnStore& AStore) {
  uint8_t buf[4096];
  int64_t pos = 0;
  for (;;) {
    size_t n = AStore.ReadAt(pos, buf, sizeof buf);
    if (n == 0) return 0;
    const void* hit = std::memchr(buf, '>', n);
    if (hit) return pos + (static_cast<const uint8_t*>(hit) - buf) + 1;
    pos += static_cast<int64_t>(n);
  }
}

uint32_t HashStream(TvnStore& AStore, uint32_t ASeed) {
  const uint32_t m = 1540483477u;
  const int r = 24;
  int64_t len = AStore.Size();
  // The store's size, cut to 32 bits, is mixed into the seed, so contents that differ only in
  // trailing length hash differently.
  uint32_t h = ASeed ^ static_cast<uint32_t>(len);
  uint8_t buf[65536];
  int64_t pos = 0;
  uint8_t tail[4];
  size_t tailLen = 0;
  while (pos < len) {
    size_t n = AStore.ReadAt(pos, buf, sizeof buf);
    if (n == 0) break;
    pos += static_cast<int64_t>(n);
    // Bytes are collected into tail across block boundaries, so the 4-byte words, read
    // little-endian, do not depend on where one ReadAt call ended.
    for (size_t i = 0; i < n; ++i) {
      tail[tailLen++] = buf[i];
      if (tailLen == 4) {
        uint32_t k = tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        tailLen = 0;
      }
    }
  }
  // The one to three bytes left after the last whole word are mixed in here; with none left, the
  // switch does nothing and only the final mixing runs.
  switch (tailLen) {
    case 3: h ^= static_cast<uint32_t>(tail[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint32_t>(tail[1]) << 8; [[fallthrough]];
    case 1: h ^= tail[0]; h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

std::string ReadLineToken(std::string_view AText, size_t AIndex) {
  // AIndex is 1-based, and 0 is treated like 1; an index past the end gives an empty result.
  size_t i = AIndex == 0 ? 0 : AIndex - 1;
  auto skip = [](char c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32; };
  while (i < AText.size() && skip(AText[i])) ++i;
  size_t start = i;
  while (i < AText.size() && AText[i] != 0 && AText[i] != 9 && AText[i] != 10 && AText[i] != 13) ++i;
  return std::string(AText.substr(start, i - start));
}

// These are the six bytes PDF counts as white space; the form feed (12) is included here but is
// not skipped by ReadLineToken.
bool IsWhiteSpaceChar(int32_t C) { return C == 0 || C == 9 || C == 10 || C == 12 || C == 13 || C == 32; }

std::string ReplaceAll(std::string AText, std::string_view AOld, std::string_view ANew) {
  if (AOld.empty()) return AText;
  // Replacing left to right from where the last replacement ended gives the
  // same text as restarting from the start, as long as ANew holds no AOld.
  size_t from = 0;
  // Searching resumes after the inserted text, so ReplaceAll("aaa", "a", "aa") gives "aaaaaa"
  // instead of looping on its own output.
  for (size_t p; (p = AText.find(AOld, from)) != std::string::npos; from = p + ANew.size())
    AText.replace(p, AOld.size(), ANew);
  return AText;
}

}  // namespace vnMethods
