/*
 * Helpers for numbers and text that work on ASCII and take no locale into account. The screen
 * resolution is fixed at 96 dots per inch, and point/pixel conversions and GetMonitorDpi are built
 * on it. Text positions from PosFrom are 1-based.
 */
#include "pdf/objects/vn_pdf_utils.h"

#include <charconv>
#include <cmath>

#include "pdf/objects/vn_methods.h"

namespace vnPDFUtils {

namespace {
constexpr double kScreenDpi = 96.0;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

double ScreenResolution() { return kScreenDpi; }

int32_t GetMonitorDpi(const void*) { return static_cast<int32_t>(kScreenDpi); }

bool TryParseInt(std::string_view AText, int32_t& AValue) {
  std::string_view t = AText;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  bool neg = false;
  // Only one sign is taken here. A hex prefix may follow the sign, so "-$FF" gives -255.
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return false;
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, base);
  // Trailing characters, including trailing spaces, make the whole text invalid.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  if (neg) v = -v;
  // Hex texts may go up to 0xFFFFFFFF and keep that bit pattern through the uint32_t cast.
  // "$FFFFFFFF" yields -1, but decimal "4294967295" is refused.
  if (v < INT32_MIN || v > (base == 16 ? int64_t(UINT32_MAX) : int64_t(INT32_MAX))) return false;
  AValue = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

size_t PosFrom(std::string_view ASub, std::string_view AText, size_t AStart) {
  // A start of 0 counts as 1. For example, PosFrom("b", "abc", 0) searches from index 0 and
  // returns 2.
  if (AStart == 0) AStart = 1;
  if (ASub.empty() || AStart > AText.size()) return 0;
  size_t p = AText.find(ASub, AStart - 1);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string ReplaceTextNoCase(std::string_view AText, std::string_view APattern, std::string_view AReplacement) {
  if (AText.empty()) return {};
  // Only a-z are folded to upper case, so both copies keep their lengths. A hit found in upperText
  // can therefore be sliced out of AText at the same offsets.
  std::string upperText(AText), upperPattern(APattern);
  for (char& c : upperText) c = Upper(c);
  for (char& c : upperPattern) c = Upper(c);
  if (upperPattern.empty()) return std::string(AText);
  std::string out;
  size_t pos = 0;
  // Matches are replaced left to right without overlap, and the scan resumes after each match.
  // Replacing "aa" in "AAA" gives the replacement followed by "A".
  while (pos < AText.size()) {
    size_t hit = upperText.find(upperPattern, pos);
    if (hit == std::string::npos) {
      out.append(AText.substr(pos));
      break;
    }
    out.append(AText.substr(pos, hit - pos));
    out.append(AReplacement);
    pos = hit + upperPattern.size();
  }
  return out;
}

TvnRect MakeRect(double Left, double Top, double Right, double Bottom) { return {Left, Top, Right, Bottom}; }

std::string RightText(std::string_view AText, size_t ACount) {
  return std::string(AText.substr(AText.size() - std::min(ACount, AText.size())));
}

std::string LeftText(std::string_view AText, size_t ACount) { return std::string(AText.substr(0, ACount)); }

// There are 72 points per inch. At 96 dpi, 72 points become 96 pixels.
double PointsToPixels(double AValue) { return AValue * ScreenResolution() / 72.0; }

double PixelsToPoints(double AValue) { return AValue / ScreenResolution() * 72.0; }

double StrToFloatDot(std::string_view AText) { return vnMethods::StrToFloatDot(AText); }

std::string FloatToStrDot(double AValue) {
  // Up to 15 significant digits, the shortest form that holds them.
  if (!std::isfinite(AValue)) return std::isnan(AValue) ? "NAN" : (AValue < 0 ? "-INF" : "INF");
  // Fixed notation unless the decimal exponent is below -5 or above 14, as
  // printf's %.15g decides; the exponent is then written "E", a minus sign
  // only when negative, and no leading zeros: 1E20, 1E-5, 1.5E-7.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::general, 15);
  std::string text(buf, r.ptr);
  size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  text.resize(e);
  text += 'E';
  // The sign is skipped and so are the leading zeros, but the last digit always stays, so "+00"
  // would become "0".
  size_t digits = 0;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') text += '-';
    digits = 1;
  }
  while (digits + 1 < exponent.size() && exponent[digits] == '0') ++digits;
  return text + exponent.substr(digits);
}

}  // namespace vnPDFUtils
