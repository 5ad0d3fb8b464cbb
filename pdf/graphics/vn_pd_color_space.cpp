/*
 * Converts colours between the device colour spaces and builds colour-space objects from PDF names
 * and arrays. Components are fixed-point integers clipped to 0..kColorOne. vnColorConvert holds
 * the RGB-to-CMYK and CMYK-to-RGB conversions that the device classes share. MakeColorSpace
 * answers a device space for a device name, including a one-element array holding one. Otherwise
 * it dispatches on the array's first name, passing a TvnBuildGuard through the builders that refer
 * to other colour spaces, so that nesting is bounded.
 */
#include "pdf/graphics/vn_pd_color_space.h"

#include <algorithm>

#include "pdf/graphics/build_guard.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/limits.h"
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/graphics/vn_pd_cie_color_space.h"
#include "pdf/graphics/vn_pd_special_color_space.h"

using vnGraphicsMath::RoundHalfEven;
using vnGraphicsMath::ToFixed;

namespace vnColorConvert {

// Out-of-range inputs are pinned to the ends, so negative components become 0 and anything above
// kColorOne becomes kColorOne.
int64_t Clip(int64_t AValue) { return AValue < 0 ? 0 : AValue > kColorOne ? kColorOne : AValue; }

void RGBToCMYK(const TvnRGB& ARGB, TvnCMYK& ACMYK) {
  int64_t c = Clip(kColorOne - ARGB.R), m = Clip(kColorOne - ARGB.G), y = Clip(kColorOne - ARGB.B);
  // The common part of C, M and Y moves into K. For example, black RGB (0, 0, 0) gives C = M = Y =
  // kColorOne, hence k = kColorOne and the result (0, 0, 0, kColorOne). Pure red gives (0,
  // kColorOne, kColorOne, 0).
  int64_t k = std::min({c, m, y});
  ACMYK = {c - k, m - k, y - k, k};
}

namespace {
// RGB of the 16 corners of the CMYK cube, index C*8 + M*4 + Y*2 + K.
constexpr double kCorners[16][3] = {
    {1, 1, 1},                {0.1373, 0.1216, 0.1255}, {1, 0.949, 0},           {0.1098, 0.102, 0},
    {0.9255, 0, 0.549},       {0.1412, 0, 0},           {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},
    {0, 0.6784, 0.9373},      {0, 0.0588, 0.1412},      {0, 0.651, 0.3137},      {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},           {0.2118, 0.2119, 0.2235}, {0, 0, 0},
};
}  // namespace

void CMYKToRGB(int64_t C, int64_t M, int64_t Y, int64_t K, TvnRGB& ARGB) {
  const double v[4] = {vnGraphicsMath::FromFixed(C), vnGraphicsMath::FromFixed(M), vnGraphicsMath::FromFixed(Y),
                       vnGraphicsMath::FromFixed(K)};
  double r = 0, g = 0, b = 0;
  // Multilinear interpolation over the 16 corners: each corner's weight is the product, for each
  // component, of v or 1 - v, depending on that corner's bit. For inputs in 0..1 the weights sum
  // to 1.
  for (int corner = 0; corner < 16; ++corner) {
    double w = 1;
    // Bit 3 - i of the corner index selects component i, matching the C*8 + M*4 + Y*2 + K layout.
    // For example, v = (1, 0, 0, 0) gives weight 1 only to corner 8, so the result is that row
    // exactly.
    for (int i = 0; i < 4; ++i) w *= (corner >> (3 - i) & 1) ? v[i] : 1 - v[i];
    r += w * kCorners[corner][0];
    g += w * kCorners[corner][1];
    b += w * kCorners[corner][2];
  }
  // The interpolated doubles are converted back to fixed point and clipped, since inputs outside
  // 0..1 give weights outside that range.
  ARGB = {Clip(ToFixed(r)), Clip(ToFixed(g)), Clip(ToFixed(b))};
}

}  // namespace vnColorConvert

using vnColorConvert::Clip;

void TvnPDColorSpace::GetDefaultRanges(TvnImageDecodeArray& ADecodeLow, TvnImageDecodeArray& ADecodeRange,
                                       double AMaxImgPixel) const {
  // The component count is clamped so that a bad count cannot write past the fixed-size decode
  // arrays. Each component gets the decode interval 0 to 1.
  const int n = std::clamp(GetNoOfComps(), 0, kMaxColorComps);
  for (int i = 0; i < n; ++i) {
    ADecodeLow[i] = 0;
    ADecodeRange[i] = 1;
  }
}

// --- DeviceGray -------------------------------------------------------------

void TvnPDDeviceGrayColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const { AGray = Clip(AColor.Comps[0]); }

void TvnPDDeviceGrayColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  const int64_t g = Clip(AColor.Comps[0]);
  ARGB = {g, g, g};
}

void TvnPDDeviceGrayColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  // Gray maps to K alone, inverted: full white (kColorOne) gives K = 0.
  ACMYK = {0, 0, 0, Clip(kColorOne - AColor.Comps[0])};
}

// --- DeviceRGB --------------------------------------------------------------

void TvnPDDeviceRGBColorSpace::GetDefaultColor(TvnColor& AColor) const {
  AColor.Comps[0] = AColor.Comps[1] = AColor.Comps[2] = 0;
}

void TvnPDDeviceRGBColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const {
  const auto& c = AColor.Comps;
  // For example, white (kColorOne in all three) gives kColorOne + 0.5 before rounding. Rounding
  // can then exceed kColorOne, which the clip brings back.
  AGray = Clip(RoundHalfEven(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2] + 0.5));
}

void TvnPDDeviceRGBColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  ARGB = {Clip(AColor.Comps[0]), Clip(AColor.Comps[1]), Clip(AColor.Comps[2])};
}

void TvnPDDeviceRGBColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  vnColorConvert::RGBToCMYK({AColor.Comps[0], AColor.Comps[1], AColor.Comps[2]}, ACMYK);
}

// --- DeviceCMYK -------------------------------------------------------------

void TvnPDDeviceCMYKColorSpace::GetDefaultColor(TvnColor& AColor) const {
  AColor.Comps[0] = AColor.Comps[1] = AColor.Comps[2] = 0;
  // The CMYK default is full K with no C, M or Y.
  AColor.Comps[3] = kColorOne;
}

void TvnPDDeviceCMYKColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const {
  const auto& c = AColor.Comps;
  // Evaluated left to right, unclipped: (1, 1, 1, 1) gives -65535.
  AGray = RoundHalfEven(static_cast<double>(kColorOne - c[3]) - 0.3 * c[0] - 0.59 * c[1] - 0.11 * c[2] + 0.5);
}

void TvnPDDeviceCMYKColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  vnColorConvert::CMYKToRGB(AColor.Comps[0], AColor.Comps[1], AColor.Comps[2], AColor.Comps[3], ARGB);
}

void TvnPDDeviceCMYKColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  ACMYK = {Clip(AColor.Comps[0]), Clip(AColor.Comps[1]), Clip(AColor.Comps[2]), Clip(AColor.Comps[3])};
}

// --- The factory ------------------------------------------------------------

std::unique_ptr<TvnPDColorSpace> TvnPDColorSpace::MakeColorSpace(TvnPDBaseObject* ABaseObject,
                                                                 std::string_view ATagName) {
  // Each top-level build starts a fresh guard with depth kMaxColorSpaceDepth; nested builders
  // receive the same guard through the other overload.
  TvnBuildGuard guard(kMaxColorSpaceDepth);
  return MakeColorSpace(ABaseObject, ATagName, guard);
}

namespace {

std::unique_ptr<TvnPDColorSpace> DeviceSpace(std::string_view AName) {
  // The short names are accepted as well as the full ones: G, RGB and CMYK.
  if (AName == "DeviceGray" || AName == "G") return std::make_unique<TvnPDDeviceGrayColorSpace>();
  if (AName == "DeviceRGB" || AName == "RGB") return std::make_unique<TvnPDDeviceRGBColorSpace>();
  if (AName == "DeviceCMYK" || AName == "CMYK") return std::make_unique<TvnPDDeviceCMYKColorSpace>();
  return nullptr;
}

}  // namespace

std::unique_ptr<TvnPDColorSpace> TvnPDColorSpace::MakeColorSpace(TvnPDBaseObject* ABaseObject,
                                                                 std::string_view ATagName, TvnBuildGuard& AGuard) {
  if (!ABaseObject) return nullptr;
  std::unique_ptr<TvnPDColorSpace> cs;
  if (ABaseObject->IsName()) {
    cs = DeviceSpace(static_cast<TvnPDName*>(ABaseObject)->GetValue());
  } else if (ABaseObject->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(ABaseObject);
    TvnPDBaseObject* first = a->Get(0);
    // An empty array, or one whose first element is not a name, gives no colour space.
    if (!first || !first->IsName()) return nullptr;
    const std::string& kind = static_cast<TvnPDName*>(first)->GetValue();
    cs = DeviceSpace(kind);
    if (!cs) {
      // The set in progress holds the arrays being built: an Indexed base
      // or an alternate that leads back to its own array ends here.
      TvnBuildScope scope(AGuard, ABaseObject);
      // When the guard refuses the array (too deep, or already being built), the result is null
      // rather than a partly built space.
      if (!scope) return nullptr;
      if (kind == "CalRGB")
        cs = std::make_unique<TvnPDCalRGBColorSpace>(ABaseObject);
      else if (kind == "CalGray")
        cs = std::make_unique<TvnPDCalGrayColorSpace>(ABaseObject);
      else if (kind == "Lab")
        cs = std::make_unique<TvnPDLabColorSpace>(ABaseObject);
      else if (kind == "ICCBased")
        cs = std::make_unique<TvnPDICCBasedColorSpace>(ABaseObject);
      else if (kind == "Indexed" || kind == "I")
        cs = std::make_unique<TvnPDIndexedColorSpace>(ABaseObject, AGuard);
      else if (kind == "Separation")
        cs = std::make_unique<TvnPDSeparationColorSpace>(ABaseObject, AGuard);
      else if (kind == "DeviceN")
        cs = std::make_unique<TvnPDDeviceNColorSpace>(ABaseObject, AGuard);
      else if (kind == "Pattern")
        cs = std::make_unique<TvnPDPatternColorSpace>(ABaseObject);
    }
  }
  // The tag name is set only on a space that was built; unknown names and kinds give null.
  if (cs) cs->FTagName = ATagName;
  return cs;
}
