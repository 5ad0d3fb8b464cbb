/*
 * Converts lengths between PDF points (1/72 inch) and the unit the caller chose; muPoints and any
 * unlisted unit pass through unchanged.
 */
#include "pdf/component/vn_measurement_unit.h"

#include "pdf/objects/vn_pdf_utils.h"

namespace {
// 72 / 25.4, rounded: 10 mm is 28.3464 points.
constexpr double kPointsPerMM = 2.83464;
constexpr double kPointsPerTwip = 0.05;
}  // namespace

double PointsToUnit(TvnMeasurementUnit AUnit, double AValue) {
  switch (AUnit) {
    case muPixels: return vnPDFUtils::PointsToPixels(AValue);
    case muInches: return AValue / 72.0;
    case muMM: return AValue / kPointsPerMM;
    // A twip is 1/20 point: 10 points give 200 twips.
    case muTwips: return AValue / kPointsPerTwip;
    default: return AValue;
  }
}

double UnitToPoints(TvnMeasurementUnit AUnit, double AValue) {
  switch (AUnit) {
    // 96 pixels make one inch, so 96 give 72 points.
    case muPixels: return AValue / 96.0 * 72.0;
    case muInches: return AValue * 72.0;
    case muMM: return AValue * kPointsPerMM;
    case muTwips: return AValue * kPointsPerTwip;
    default: return AValue;
  }
}
