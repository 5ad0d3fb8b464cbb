#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/objects/vn_object.h"

// A PDF date ("D:YYYYMMDDHHmmSS" with an optional time zone, which is read
// past but not kept) parsed into six fields, read-only once made. Missing
// or out-of-range fields take fixed defaults (month and day 1, hour 12 for
// 0); a string without "D:" leaves every field 0. Never throws.
class TvnPDDate : public TvnObject {
 public:
  explicit TvnPDDate(std::string_view AString);

  uint16_t Year() const { return FYear; }
  uint16_t Month() const { return FMonth; }
  uint16_t Day() const { return FDay; }
  uint16_t Hour() const { return FHour; }
  uint16_t Minutes() const { return FMinutes; }
  uint16_t Seconds() const { return FSeconds; }

  // "D:" and the fields (year as is, the others two digits), no time zone.
  std::string ToString() const;

 private:
  uint16_t FYear = 0;
  uint16_t FMonth = 0;
  uint16_t FDay = 0;
  uint16_t FHour = 0;
  uint16_t FMinutes = 0;
  uint16_t FSeconds = 0;
};
