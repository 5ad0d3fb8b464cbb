#include "pdf/graphics/vn_pd_date.h"

#include <charconv>

namespace {

// The decimal value of characters AFrom .. AFrom + ACount - 1 (1-based);
// anything that is not a whole unsigned number counts as 0.
uint16_t Piece(std::string_view AText, size_t AFrom, size_t ACount) {
  std::string_view s = AText.substr(AFrom - 1, ACount);
  uint32_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v > 0xFFFF) return 0;
  return static_cast<uint16_t>(v);
}

// 1-based position of the first AChar, 0 when absent.
size_t Pos(std::string_view AText, char AChar) {
  size_t p = AText.find(AChar);
  return p == std::string_view::npos ? 0 : p + 1;
}

void AppendTwoDigits(std::string& AOut, uint16_t AValue) {
  if (AValue < 10) AOut += '0';
  AOut += std::to_string(AValue);
}

}  // namespace

TvnPDDate::TvnPDDate(std::string_view AString) {
  size_t prefix = AString.find("D:");
  if (prefix == std::string_view::npos) return;
  // The prefix is cut out where it stands; what stood in front stays.
  std::string s(AString.substr(0, prefix));
  s += AString.substr(prefix + 2);
  const size_t n = s.size();

  if (n >= 4) FYear = Piece(s, 1, 4);
  if (n >= 6) FMonth = Piece(s, 5, 2);
  if (FMonth == 0 || FMonth > 12) FMonth = 1;
  if (n >= 8) FDay = Piece(s, 7, 2);
  if (FDay == 0 || FDay >= 32) FDay = 1;
  if (n >= 10) FHour = Piece(s, 9, 2);
  if (FHour == 0)
    FHour = 12;
  else if (FHour > 23)
    FHour = 0;
  // The time zone's sign or "Z" tells where the time part ends: at
  // position 11 the minutes are missing, at 15 the seconds are present.
  const size_t p = Pos(s, '+') | Pos(s, '-') | Pos(s, 'Z');
  if (n >= 12 && p != 11) FMinutes = Piece(s, 11, 2);
  if (FMinutes > 59) FMinutes = 0;
  if ((p == 0 && n == 14) || (p == 15 && n >= 14)) FSeconds = Piece(s, 13, 2);
  if (FSeconds > 59) FSeconds = 0;
}

std::string TvnPDDate::ToString() const {
  std::string out = "D:" + std::to_string(FYear);
  for (uint16_t v : {FMonth, FDay, FHour, FMinutes, FSeconds}) AppendTwoDigits(out, v);
  return out;
}
