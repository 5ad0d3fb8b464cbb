/*
 * Builds the CalGray, CalRGB, Lab and ICCBased colour spaces from their defining arrays and
 * converts their colours to gray, RGB and CMYK. Each constructor reads the dictionary or stream at
 * element 1 once; missing or malformed entries fall back to defaults, and the conversions then use
 * only the stored fields. CalGray and CalRGB keep their parameters but convert as device spaces.
 * Lab goes through XYZ, with per-channel scales derived from the white point. ICCBased forwards
 * every conversion to an alternate device space, or yields black when there is none.
 */
#include "pdf/graphics/vn_pd_cie_color_space.h"

#include <algorithm>
#include <cmath>

#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/limits.h"
#include "pdf/graphics/vn_graphics_math.h"

using namespace vnGraphicsInternal;
using vnColorConvert::Clip;
using vnGraphicsMath::RoundHalfEven;
using vnGraphicsMath::ToFixed;

namespace {

// XYZ to linear RGB (sRGB primaries, D65).
constexpr double kXYZToRGB[3][3] = {
    {3.240449, -1.537136, -0.498531},
    {-0.969265, 1.876011, 0.041556},
    {0.055643, -0.204026, 1.057229},
};

// Element 1 of the defining array when it is a dictionary.
const TvnPDDictionary* CIEDict(TvnPDBaseObject* ABaseObject) {
  const TvnPDArray* a = ArrayOf(ABaseObject);
  return a ? DictOf(a->Get(1)) : nullptr;
}

// An array of exactly N numbers read into AOut; anything else leaves AOut.
template <size_t N>
bool ReadExactly(const TvnPDBaseObject* AObject, std::array<double, N>& AOut) {
  // Reads into a temporary so that a failed read leaves AOut as it was; for example, a two-number
  // WhitePoint keeps the caller's zeros.
  std::array<double, N> v{};
  if (!ReadNumbers(AObject, N, v)) return false;
  AOut = v;
  return true;
}

// WhitePoint (absent: 1 1 1; not 3 numbers: 0 0 0) and BlackPoint (absent
// or not 3 numbers: 0 0 0).
void ReadPoints(const TvnPDDictionary* ADict, TvnCIEPoints& APoints) {
  std::array<double, 3> white{};
  const TvnPDBaseObject* w = ADict->LookUp("WhitePoint");
  if (!w)
    white = {1, 1, 1};
  else
    ReadExactly(w, white);
  std::array<double, 3> black{};
  ReadExactly(ADict->LookUp("BlackPoint"), black);
  // Packs white, then black, in the field order of TvnCIEPoints.
  APoints = {white[0], white[1], white[2], black[0], black[1], black[2]};
}

}  // namespace

// --- CalGray ----------------------------------------------------------------

TvnPDCalGrayColorSpace::TvnPDCalGrayColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDCIEColorSpace(ABaseObject) {
  const TvnPDDictionary* d = CIEDict(ABaseObject);
  // Without a dictionary the points stay zero and FGamma keeps its initial 0; Gamma becomes 1 only
  // when a dictionary exists but Gamma is absent or not a number.
  if (!d) return;
  ReadPoints(d, FPoints);
  if (!NumberOf(d->LookUp("Gamma"), FGamma)) FGamma = 1;
}

// Gamma and the points are not used; the component is only clipped.
void TvnPDCalGrayColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const { AGray = Clip(AColor.Comps[0]); }

void TvnPDCalGrayColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  const int64_t g = Clip(AColor.Comps[0]);
  ARGB = {g, g, g};
}

void TvnPDCalGrayColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  // All ink goes to K: a gray of kColorOne gives K 0, and a gray of 0 gives full K.
  ACMYK = {0, 0, 0, Clip(kColorOne - AColor.Comps[0])};
}

std::unique_ptr<TvnPDColorSpace> TvnPDCalGrayColorSpace::Copy() const {
  auto c = std::make_unique<TvnPDCalGrayColorSpace>(*this);
  // The copy keeps every parameter but drops the tag name.
  c->FTagName.clear();
  return c;
}

// --- CalRGB -----------------------------------------------------------------

TvnPDCalRGBColorSpace::TvnPDCalRGBColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDCIEColorSpace(ABaseObject) {
  const TvnPDDictionary* d = CIEDict(ABaseObject);
  if (!d) return;
  ReadPoints(d, FPoints);
  const TvnPDBaseObject* g = d->LookUp("Gamma");
  // An absent Gamma gives 1 1 1; a present but malformed one stays 0 0 0, and so does a missing or
  // malformed Matrix. None of these values is used by the conversions below.
  if (!g)
    FGamma = {1, 1, 1};
  else
    ReadExactly(g, FGamma);
  ReadExactly(d->LookUp("Matrix"), FMatrix);
}

void TvnPDCalRGBColorSpace::GetDefaultColor(TvnColor& AColor) const {
  AColor.Comps[0] = AColor.Comps[1] = AColor.Comps[2] = 0;
}

void TvnPDCalRGBColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const {
  const auto& c = AColor.Comps;
  // Luma weights on the fixed-point components, with 0.5 added before rounding; for example, (200,
  // 0, 0) gives 59.8 + 0.5 = 60.3, which rounds to 60.
  AGray = Clip(RoundHalfEven(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] + 0.5));
}

void TvnPDCalRGBColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  ARGB = {Clip(AColor.Comps[0]), Clip(AColor.Comps[1]), Clip(AColor.Comps[2])};
}

void TvnPDCalRGBColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  // Unlike GetRGB, the components reach RGBToCMYK without being clipped first.
  vnColorConvert::RGBToCMYK({AColor.Comps[0], AColor.Comps[1], AColor.Comps[2]}, ACMYK);
}

std::unique_ptr<TvnPDColorSpace> TvnPDCalRGBColorSpace::Copy() const {
  auto c = std::make_unique<TvnPDCalRGBColorSpace>(*this);
  c->FTagName.clear();
  return c;
}

// --- Lab --------------------------------------------------------------------

TvnPDLabColorSpace::TvnPDLabColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDCIEColorSpace(ABaseObject) {
  const TvnPDDictionary* d = CIEDict(ABaseObject);
  if (!d) return;
  ReadPoints(d, FPoints);
  std::array<double, 4> range{};
  const TvnPDBaseObject* r = d->LookUp("Range");
  // An absent Range gives -100..100 for both a* and b*; a malformed one leaves all four at 0, so
  // both ranges collapse to 0..0.
  if (!r)
    range = {-100, 100, -100, 100};
  else
    ReadExactly(r, range);
  FAMin = range[0];
  FAMax = range[1];
  FBMin = range[2];
  FBMax = range[3];
  double* k[3] = {&FKR, &FKG, &FKB};
  // Each scale is the reciprocal of one XYZ-to-RGB row applied to the white point. GetRGB
  // therefore maps L* 100, a* 0, b* 0 (t = 1, so XYZ equals the white point) to linear RGB 1, 1,
  // 1.
  for (int i = 0; i < 3; ++i)
    *k[i] = 1 / (kXYZToRGB[i][0] * FPoints.WhiteX + kXYZToRGB[i][1] * FPoints.WhiteY +
                 kXYZToRGB[i][2] * FPoints.WhiteZ);
}

void TvnPDLabColorSpace::GetDefaultColor(TvnColor& AColor) const {
  // Picks the value nearest zero inside the range: 0 when the range spans zero, the minimum when
  // the range is all positive, the maximum when it is all negative; a* range 10..50 gives 10.
  auto start = [](double AMin, double AMax) { return AMin > 0 ? AMin : AMax < 0 ? AMax : 0.0; };
  AColor.Comps[0] = 0;
  AColor.Comps[1] = ToFixed(start(FAMin, FAMax));
  AColor.Comps[2] = ToFixed(start(FBMin, FBMax));
}

void TvnPDLabColorSpace::GetDefaultRanges(TvnImageDecodeArray& ADecodeLow, TvnImageDecodeArray& ADecodeRange,
                                          double AMaxImgPixel) const {
  // L* always decodes over 0..100 and a* and b* over their Range; AMaxImgPixel is not used.
  ADecodeLow[0] = 0;
  ADecodeRange[0] = 100;
  ADecodeLow[1] = FAMin;
  ADecodeRange[1] = FAMax - FAMin;
  ADecodeLow[2] = FBMin;
  ADecodeRange[2] = FBMax - FBMin;
}

void TvnPDLabColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  using vnGraphicsMath::FromFixed;
  // ISO 32000-1, 8.6.5.4: L*a*b* to XYZ, then to RGB with gamma 2.
  const double L = FromFixed(AColor.Comps[0]), a = FromFixed(AColor.Comps[1]), b = FromFixed(AColor.Comps[2]);
  // Inverse of the L*a*b* companding: a cube above 6/29, and below it a line of slope 3·(6/29)² =
  // 108/841.
  auto g = [](double u) { return u >= 6.0 / 29.0 ? u * u * u : (108.0 / 841.0) * (u - 4.0 / 29.0); };
  const double t = (L + 16) / 116;
  const double xyz[3] = {g(t + a / 500) * FPoints.WhiteX, g(t) * FPoints.WhiteY, g(t - b / 200) * FPoints.WhiteZ};
  const double k[3] = {FKR, FKG, FKB};
  int64_t out[3];
  for (int i = 0; i < 3; ++i) {
    double v = (kXYZToRGB[i][0] * xyz[0] + kXYZToRGB[i][1] * xyz[1] + kXYZToRGB[i][2] * xyz[2]) * k[i];
    // Clamped to 0..1, then square-rooted as the gamma 2 step; a linear value of 0.25 becomes 0.5
    // before ToFixed.
    out[i] = ToFixed(std::sqrt(vnGraphicsMath::Clamp(v, 0.0, 1.0)));
  }
  ARGB = {out[0], out[1], out[2]};
}

void TvnPDLabColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const {
  TvnRGB rgb;
  GetRGB(AColor, rgb);
  // The same luma weights and +0.5 rounding as CalRGB, applied to the RGB derived from Lab.
  AGray = Clip(RoundHalfEven(0.299 * rgb.R + 0.587 * rgb.G + 0.114 * rgb.B + 0.5));
}

void TvnPDLabColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  TvnRGB rgb;
  GetRGB(AColor, rgb);
  vnColorConvert::RGBToCMYK(rgb, ACMYK);
}

std::unique_ptr<TvnPDColorSpace> TvnPDLabColorSpace::Copy() const {
  auto c = std::make_unique<TvnPDLabColorSpace>(*this);
  c->FTagName.clear();
  return c;
}

// --- ICCBased ---------------------------------------------------------------

TvnPDICCBasedColorSpace::TvnPDICCBasedColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDColorSpace(ABaseObject) {
  // All 32 ranges start at 0..1 before any early return, so a space that fails to load still
  // reports ranges.
  for (int i = 0; i < 32; ++i) {
    FRangeMin[i] = 0;
    FRangeMax[i] = 1;
  }
  const TvnPDArray* a = ArrayOf(ABaseObject);
  TvnPDBaseObject* s = a ? a->Get(1) : nullptr;
  // Without a stream at element 1, FNoOfComps stays 0 and there is no alternate, so every
  // conversion yields black.
  if (!s || !s->IsStream()) return;
  FICCProfileStream = s;
  const TvnPDDictionary* d = static_cast<TvnPDStream*>(s)->GetDict();
  if (!d) return;
  if (const TvnPDBaseObject* n = d->LookUp("N")) {
    double v = 0;
    if (!NumberOf(n, v)) return;
    // N is truncated and clamped; N 3.7 gives 3. A non-number N returns before any alternate is
    // chosen.
    FNoOfComps = static_cast<int>(vnGraphicsMath::Clamp(std::trunc(v), 0.0, static_cast<double>(kMaxColorComps)));
  }
  const TvnPDBaseObject* alt = d->LookUp("Alternate");
  // A named alternate is used only for the three device names; any other name leaves FAlt null but
  // still reads Range. A non-name alternate, such as an array, falls to the choice by N.
  if (alt && alt->IsName()) {
    const std::string& name = static_cast<const TvnPDName*>(alt)->GetValue();
    if (name == "DeviceRGB")
      FAlt = std::make_unique<TvnPDDeviceRGBColorSpace>();
    else if (name == "DeviceGray")
      FAlt = std::make_unique<TvnPDDeviceGrayColorSpace>();
    else if (name == "DeviceCMYK")
      FAlt = std::make_unique<TvnPDDeviceCMYKColorSpace>();
  } else {
    switch (FNoOfComps) {
      case 1: FAlt = std::make_unique<TvnPDDeviceGrayColorSpace>(); break;
      case 3: FAlt = std::make_unique<TvnPDDeviceRGBColorSpace>(); break;
      case 4: FAlt = std::make_unique<TvnPDDeviceCMYKColorSpace>(); break;
      // Any N other than 1, 3 or 4 returns before Range is read, so the 0..1 defaults remain.
      default: return;
    }
  }
  std::array<double, 64> range{};
  // 64 slots hold the 2N numbers for the largest N; only a Range read as 2N numbers replaces the
  // defaults.
  if (ReadNumbers(d->LookUp("Range"), 2 * static_cast<size_t>(FNoOfComps), range)) {
    for (int i = 0; i < FNoOfComps; ++i) {
      FRangeMin[i] = range[2 * i];
      FRangeMax[i] = range[2 * i + 1];
    }
  }
}

void TvnPDICCBasedColorSpace::GetDefaultColor(TvnColor& AColor) const {
  for (int i = 0; i < FNoOfComps; ++i)
    AColor.Comps[i] = ToFixed(FRangeMin[i] > 0 ? FRangeMin[i] : FRangeMax[i] < 0 ? FRangeMax[i] : 0.0);
}

void TvnPDICCBasedColorSpace::GetDefaultRanges(TvnImageDecodeArray& ADecodeLow, TvnImageDecodeArray& ADecodeRange,
                                               double AMaxImgPixel) const {
  // Decode ranges come from the alternate space, not from this space's Range.
  if (FAlt)
    FAlt->GetDefaultRanges(ADecodeLow, ADecodeRange, AMaxImgPixel);
  else
    TvnPDColorSpace::GetDefaultRanges(ADecodeLow, ADecodeRange, AMaxImgPixel);
}

void TvnPDICCBasedColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const {
  if (FAlt)
    FAlt->GetGray(AColor, AGray);
  else
    AGray = 0;
}

void TvnPDICCBasedColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  if (FAlt)
    FAlt->GetRGB(AColor, ARGB);
  else
    ARGB = {};
}

void TvnPDICCBasedColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  if (FAlt)
    FAlt->GetCMYK(AColor, ACMYK);
  else
    ACMYK = {0, 0, 0, kColorOne};
}

std::unique_ptr<TvnPDColorSpace> TvnPDICCBasedColorSpace::Copy() const {
  // The copy re-reads the base object, then takes over the stored ranges.
  auto c = std::make_unique<TvnPDICCBasedColorSpace>(FBaseObject);
  c->FRangeMin = FRangeMin;
  c->FRangeMax = FRangeMax;
  return c;
}
