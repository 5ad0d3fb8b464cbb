/*
 * Turns raw image samples into colours by building, once, one lookup table per component and then
 * answering each pixel with table reads plus a single colour-space conversion. The constructor
 * settles the bit depth, the component count and the decode low and range values, then Build fills
 * FLookUp. For Indexed spaces the tables go through the palette into the base space, for
 * Separation through the tint function into the alternate, and otherwise straight along the decode
 * line. PixelColor gathers one pixel's table entries into a TvnColor, and GrayOf, RGBOf and CMYKOf
 * hand that colour to FColorSpace2 when it is set, else to FColorSpace.
 */
#include "pdf/graphics/vn_pd_image_color_map.h"

#include <algorithm>

#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/limits.h"
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/graphics/vn_pd_special_color_space.h"

using namespace vnGraphicsInternal;
using vnGraphicsMath::ToFixed;

namespace {

// ToFixed's result is clamped into int32 range, so a huge decode value or function output
// saturates in the table instead of wrapping.
int32_t Entry(double AValue) {
  return static_cast<int32_t>(std::clamp<int64_t>(ToFixed(AValue), INT32_MIN, INT32_MAX));
}

}  // namespace

TvnPDImageColorMap::TvnPDImageColorMap(int ABits, const TvnPDBaseObject* ADecodeArray, TvnPDColorSpace* AColorSpace)
    : FBits(ABits == -1 ? 1 : ABits), FColorSpace(AColorSpace) {
  // Rejecting depths outside 1..16 here keeps the shift below in range and caps each table at
  // 65536 entries.
  if (FBits < 1 || FBits > 16) {
    FOk = false;
    return;
  }
  // For 8 bits this is 255, the largest raw sample.
  const double maxPixel = static_cast<double>((1 << FBits) - 1);
  const int spaceComps = AColorSpace ? AColorSpace->GetNoOfComps() : 1;
  if (!ADecodeArray) {
    if (AColorSpace) {
      // Clamped so later loops over FNComps stay within the decode arrays.
      FNComps = std::clamp(spaceComps, 0, kMaxColorComps);
      AColorSpace->GetDefaultRanges(FDecodeLow, FDecodeRange, maxPixel);
    } else {
      // With no colour space, one component decodes 0..1.
      FNComps = 1;
      FDecodeLow[0] = 0;
      FDecodeRange[0] = 1;
    }
  } else {
    const TvnPDArray* a = ArrayOf(ADecodeArray);
    // GetLength() / 2 rounds down, so a trailing odd element is ignored: 7 elements pass for a
    // 3-component space. Without a colour space, spaceComps is 1, so 2 or 3 elements are needed.
    if (!a || a->GetLength() / 2 != static_cast<size_t>(spaceComps) || spaceComps > kMaxColorComps) {
      FOk = false;
      return;
    }
    FNComps = spaceComps;
    for (int i = 0; i < FNComps; ++i) {
      double lo = 0, hi = 0;
      if (!NumberOf(a->Get(2 * i), lo) || !NumberOf(a->Get(2 * i + 1), hi)) {
        FOk = false;
        return;
      }
      FDecodeLow[i] = lo;
      // Storing hi - lo lets a decode such as [1 0] give a negative range, which inverts the
      // samples.
      FDecodeRange[i] = hi - lo;
    }
  }
  Build();
}

// Entry j of each table is the colour-space component for raw sample j; every built table has
// 2^FBits entries.
void TvnPDImageColorMap::Build() {
  const int maxPixel = (1 << FBits) - 1;
  const size_t entries = static_cast<size_t>(maxPixel) + 1;
  if (FColorSpace && FColorSpace->GetMode() == csIndexed) {
    auto* idx = static_cast<TvnPDIndexedColorSpace*>(FColorSpace);
    FColorSpace2 = idx->GetBase();
    if (!FColorSpace2) {
      FOk = false;
      return;
    }
    FNComps2 = std::clamp(FColorSpace2->GetNoOfComps(), 0, kMaxColorComps);
    const int hival = idx->GetIndexHigh();
    const std::string& palette = idx->GetLookup();
    TvnImageDecodeArray low2{}, range2{};
    FColorSpace2->GetDefaultRanges(low2, range2, hival);
    for (int i = 0; i < FNComps2; ++i) {
      FLookUp[i].resize(entries);
      for (int j = 0; j <= maxPixel; ++j) {
        const int64_t x = std::clamp<int64_t>(
            vnGraphicsMath::Trunc(FDecodeLow[0] + j * FDecodeRange[0] / maxPixel + 0.5), 0, hival);
        const size_t at = static_cast<size_t>(x) * FNComps2 + i;
        // A palette shorter than the index needs reads as byte 0 rather than past the string.
        const double byte = at < palette.size() ? static_cast<uint8_t>(palette[at]) : 0;
        FLookUp[i][j] = Entry(low2[i] + byte / 255 * range2[i]);
      }
    }
  } else if (FColorSpace && FColorSpace->GetMode() == csSeparation) {
    auto* sep = static_cast<TvnPDSeparationColorSpace*>(FColorSpace);
    FColorSpace2 = sep->GetAlt();
    if (!FColorSpace2) {
      FOk = false;
      return;
    }
    FNComps2 = std::clamp(FColorSpace2->GetNoOfComps(), 0, kMaxColorComps);
    for (int i = 0; i < FNComps2; ++i) FLookUp[i].resize(entries);
    const TvnPDFunction* f = sep->GetFunction();
    for (int j = 0; j <= maxPixel; ++j) {
      TvnDoubleArray in{}, y{};
      // The tint is not rounded. When the function is null, y stays zero, so every entry is
      // Entry(0).
      in[0] = FDecodeLow[0] + j * FDecodeRange[0] / maxPixel;
      if (f) f->Transform(in, y);
      for (int i = 0; i < FNComps2; ++i) FLookUp[i][j] = Entry(y[i]);
    }
  } else {
    for (int i = 0; i < FNComps; ++i) {
      FLookUp[i].resize(entries);
      // Linear decode: with 8 bits and decode [0 1], sample 255 maps to 1.0 and sample 128 to
      // about 0.502.
      for (int j = 0; j <= maxPixel; ++j) FLookUp[i][j] = Entry(FDecodeLow[i] + j * FDecodeRange[i] / maxPixel);
    }
  }
}

template <class T>
bool TvnPDImageColorMap::PixelColor(std::span<const T> AX, size_t ACurrentIndex, TvnColor& AColor) const {
  // A failed map answers false, so the callers leave their output untouched.
  if (!FOk) return false;
  const size_t maxPixel = (size_t(1) << FBits) - 1;
  // Samples above the bit depth read the last entry instead of past the table: 300 with 8-bit
  // tables reads entry 255.
  auto sample = [&](size_t AAt) { return std::min<size_t>(AX[AAt], maxPixel); };
  // Cleared first, so components no table fills are zero.
  AColor = {};
  if (FColorSpace2) {
    // Indexed and Separation pixels use one sample, which fans out to FNComps2 components.
    if (ACurrentIndex >= AX.size()) return false;
    const size_t s = sample(ACurrentIndex);
    for (int i = 0; i < FNComps2; ++i) AColor.Comps[i] = FLookUp[i][s];
    return true;
  }
  // Otherwise the pixel needs FNComps consecutive samples from ACurrentIndex; a row too short for
  // them answers false.
  if (ACurrentIndex >= AX.size() || AX.size() - ACurrentIndex < static_cast<size_t>(FNComps)) return false;
  for (int i = 0; i < FNComps; ++i) AColor.Comps[i] = FLookUp[i][sample(ACurrentIndex + i)];
  return true;
}

template <class T>
void TvnPDImageColorMap::GrayOf(std::span<const T> AX, size_t ACurrentIndex, int64_t& AGray) const {
  TvnColor c;
  if (!PixelColor(AX, ACurrentIndex, c)) return;
  // With no colour space at all, the gray is component 0's table entry as it stands.
  if (FColorSpace2)
    FColorSpace2->GetGray(c, AGray);
  else if (FColorSpace)
    FColorSpace->GetGray(c, AGray);
  else
    AGray = c.Comps[0];
}

template <class T>
void TvnPDImageColorMap::RGBOf(std::span<const T> AX, size_t ACurrentIndex, TvnRGB& ARGB) const {
  TvnColor c;
  if (!PixelColor(AX, ACurrentIndex, c)) return;
  if (FColorSpace2)
    FColorSpace2->GetRGB(c, ARGB);
  else if (FColorSpace)
    FColorSpace->GetRGB(c, ARGB);
}

template <class T>
void TvnPDImageColorMap::CMYKOf(std::span<const T> AX, size_t ACurrentIndex, TvnCMYK& ACMYK) const {
  TvnColor c;
  if (!PixelColor(AX, ACurrentIndex, c)) return;
  if (FColorSpace2)
    FColorSpace2->GetCMYK(c, ACMYK);
  else if (FColorSpace)
    FColorSpace->GetCMYK(c, ACMYK);
}

void TvnPDImageColorMap::GetGray(std::span<const uint8_t> AX, size_t ACurrentIndex, int64_t& AGray) const {
  GrayOf(AX, ACurrentIndex, AGray);
}

void TvnPDImageColorMap::GetRGB(std::span<const uint8_t> AX, size_t ACurrentIndex, TvnRGB& ARGB) const {
  RGBOf(AX, ACurrentIndex, ARGB);
}

void TvnPDImageColorMap::GetCMYK(std::span<const uint8_t> AX, size_t ACurrentIndex, TvnCMYK& ACMYK) const {
  CMYKOf(AX, ACurrentIndex, ACMYK);
}

void TvnPDImageColorMap::GetGray(std::span<const uint16_t> AX, size_t ACurrentIndex, int64_t& AGray) const {
  GrayOf(AX, ACurrentIndex, AGray);
}

void TvnPDImageColorMap::GetRGB(std::span<const uint16_t> AX, size_t ACurrentIndex, TvnRGB& ARGB) const {
  RGBOf(AX, ACurrentIndex, ARGB);
}

void TvnPDImageColorMap::GetCMYK(std::span<const uint16_t> AX, size_t ACurrentIndex, TvnCMYK& ACMYK) const {
  CMYKOf(AX, ACurrentIndex, ACMYK);
}
