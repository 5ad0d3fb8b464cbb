#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Number conversions of the graphics code. Values from files may be NaN,
// infinite or huge: each routine clamps before it converts, so no
// conversion to an integer is ever out of range (undefined behaviour).
namespace vnGraphicsMath {

// Clamps to [ALow, AHigh]; NaN gives ALow.
inline double Clamp(double AValue, double ALow, double AHigh) {
  if (!(AValue >= ALow)) return ALow;  // also NaN
  if (AValue > AHigh) return AHigh;
  return AValue;
}

// Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, 2.5 -> 2); NaN
// gives 0, out-of-range values the nearest limit of int64.
inline int64_t RoundHalfEven(double AValue) {
  if (std::isnan(AValue)) return 0;
  // 2^62 keeps the conversion well inside int64.
  constexpr double kLimit = 4611686018427387904.0;
  double v = Clamp(AValue, -kLimit, kLimit);
  return static_cast<int64_t>(std::nearbyint(v));  // default mode: to nearest, ties to even
}

// RoundHalfEven limited to the 32-bit range.
inline int32_t RoundHalfEven32(double AValue) {
  int64_t v = RoundHalfEven(AValue);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Truncation toward zero with the same clamping (NaN gives 0).
inline int64_t Trunc(double AValue) {
  if (std::isnan(AValue)) return 0;
  constexpr double kLimit = 4611686018427387904.0;
  return static_cast<int64_t>(Clamp(AValue, -kLimit, kLimit));
}

// A colour component 0.0 .. 1.0 (or beyond) to 16.16 fixed point,
// truncating toward zero: 1.0 -> 65536, 0.5 -> 32768. Clamped to +-2^40 so
// that products of two components stay inside int64.
inline int64_t ToFixed(double AValue) {
  if (std::isnan(AValue)) return 0;
  constexpr double kLimit = 1099511627776.0;  // 2^40
  return static_cast<int64_t>(Clamp(AValue * 65536.0, -kLimit, kLimit));
}

// A double as a float, clamped to +-1e30 so the conversion stays in range;
// NaN gives 0.
inline float ToFloat(double AValue) {
  if (std::isnan(AValue)) return 0.0f;
  return static_cast<float>(Clamp(AValue, -1e30, 1e30));
}
// 16.16 fixed point to a double.
inline double FromFixed(int64_t AValue) { return static_cast<double>(AValue) / 65536.0; }

}  // namespace vnGraphicsMath
