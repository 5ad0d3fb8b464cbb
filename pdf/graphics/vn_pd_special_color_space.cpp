/*
 * Implements the Indexed, Separation and DeviceN colour spaces. Each one turns its components into
 * gray, RGB or CMYK through a nested base or alternate space. The one-argument constructors open a
 * TvnBuildGuard limited to kMaxColorSpaceDepth, with a scope for their own object. The
 * guard-taking constructors pass the caller's guard on to MakeColorSpace, so a chain of nested
 * spaces shares one guard. Build parses the array and stops at the first unusable part, leaving
 * the remaining members at their defaults. The conversions check for the missing nested space and
 * then delegate to it.
 */
#include "pdf/graphics/vn_pd_special_color_space.h"

#include <algorithm>
#include <exception>

#include "pdf/graphics/build_guard.h"
#include "pdf/graphics/graphics_internal.h"
#include "pdf/graphics/limits.h"
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/objects/vn_pd_string.h"

using namespace vnGraphicsInternal;
using vnGraphicsMath::FromFixed;
using vnGraphicsMath::ToFixed;

namespace {

// Gives -1 for anything that is not a hex digit; the caller turns such a pair into byte 0.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Black, for spaces that have nothing to convert through.
void Black(int64_t& AGray) { AGray = 0; }
void Black(TvnRGB& ARGB) { ARGB = {}; }
// Black in CMYK is full key with no colourants.
void Black(TvnCMYK& ACMYK) { ACMYK = {0, 0, 0, kColorOne}; }

}  // namespace

// --- Indexed ----------------------------------------------------------------

TvnPDIndexedColorSpace::TvnPDIndexedColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDColorSpace(ABaseObject) {
  TvnBuildGuard guard(kMaxColorSpaceDepth);
  TvnBuildScope scope(guard, ABaseObject);
  Build(guard);
}

TvnPDIndexedColorSpace::TvnPDIndexedColorSpace(TvnPDBaseObject* ABaseObject, TvnBuildGuard& AGuard)
    : TvnPDColorSpace(ABaseObject) {
  Build(AGuard);
}

void TvnPDIndexedColorSpace::Build(TvnBuildGuard& AGuard) {
  const TvnPDArray* a = ArrayOf(FBaseObject);
  if (!a || a->GetLength() != 4) return;
  FBase = MakeColorSpace(a->Get(1), "", AGuard);
  if (!FBase) return;
  int64_t hival = -1;
  // A hival outside 0 .. kMaxIndexedHival leaves FIndexHigh 0 and the table empty, so every index
  // reads zero bytes.
  if (!IntegerOf(a->Get(2), hival) || hival < 0 || hival > kMaxIndexedHival) return;
  FIndexHigh = static_cast<int>(hival);
  // Example: hival 255 over a three-component base gives 256 x 3 = 768 bytes.
  const size_t size = static_cast<size_t>(hival + 1) * static_cast<size_t>(FBase->GetNoOfComps());
  // Zero-filled first, so a short stream or string leaves the missing entries 0.
  FLookup.assign(size, '\0');
  TvnPDBaseObject* lookup = a->Get(3);
  if (!lookup) return;
  if (lookup->IsStream()) {
    TvnStream* data = static_cast<TvnPDStream*>(lookup)->GetStream();
    if (!data) return;
    try {
      data->Reset();
      for (size_t i = 0; i < size; ++i) {
        int c = data->GetChar();
        if (c < 0) break;
        FLookup[i] = static_cast<char>(c);
      }
    } catch (const std::exception&) {
      // A decoder failing mid-way leaves the rest of the palette 0.
    }
  } else if (lookup->IsString()) {
    auto* s = static_cast<TvnPDString*>(lookup);
    FIndexArray = s->GetString();
    if (s->IsHexString()) {
      // A hex string needs two digits per byte; a shorter one leaves the whole table 0, not part
      // of it.
      if (FIndexArray.size() < 2 * size) return;
      for (size_t i = 0; i < size; ++i) {
        int hi = HexDigit(FIndexArray[2 * i]), lo = HexDigit(FIndexArray[2 * i + 1]);
        FLookup[i] = static_cast<char>(hi < 0 || lo < 0 ? 0 : hi << 4 | lo);
      }
    } else if (FIndexArray.size() >= size) {
      // A longer literal string is cut to size; a shorter one leaves the table all 0.
      FLookup.assign(FIndexArray, 0, size);
    }
  }
}

void TvnPDIndexedColorSpace::GetDefaultRanges(TvnImageDecodeArray& ADecodeLow, TvnImageDecodeArray& ADecodeRange,
                                              double AMaxImgPixel) const {
  ADecodeLow[0] = 0;
  ADecodeRange[0] = AMaxImgPixel;
}

TvnColor TvnPDIndexedColorSpace::MapColorToBase(const TvnColor& AColor) const {
  TvnColor out{};
  if (!FBase) return out;
  const int n = std::clamp(FBase->GetNoOfComps(), 0, kMaxColorComps);
  // The index is rounded and clamped: 2.6 reads entry 3, -1 reads entry 0, and 300 with hival 255
  // reads entry 255.
  const int64_t k =
      std::clamp<int64_t>(vnGraphicsMath::Trunc(FromFixed(AColor.Comps[0]) + 0.5), 0, static_cast<int64_t>(FIndexHigh));
  TvnImageDecodeArray low{}, range{};
  // Each byte is scaled into the base's default decode range as low + byte / 255 x range. Example:
  // low 0 and range 1 give 1.0 for byte 255 and 0.2 for byte 51.
  FBase->GetDefaultRanges(low, range, FIndexHigh);
  for (int j = 0; j < n; ++j) {
    const size_t at = static_cast<size_t>(k) * n + j;
    // Reading past the table gives 0 instead of indexing outside it.
    const double byte = at < FLookup.size() ? static_cast<uint8_t>(FLookup[at]) : 0;
    out.Comps[j] = ToFixed(low[j] + byte / 255 * range[j]);
  }
  return out;
}

void TvnPDIndexedColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const {
  if (!FBase) return Black(AGray);
  FBase->GetGray(MapColorToBase(AColor), AGray);
}

void TvnPDIndexedColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  if (!FBase) return Black(ARGB);
  FBase->GetRGB(MapColorToBase(AColor), ARGB);
}

void TvnPDIndexedColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  if (!FBase) return Black(ACMYK);
  FBase->GetCMYK(MapColorToBase(AColor), ACMYK);
}

// Unlike Separation and DeviceN, this copies the parsed state and deep-copies the base, so the
// palette is not read again.
std::unique_ptr<TvnPDColorSpace> TvnPDIndexedColorSpace::Copy() const {
  std::unique_ptr<TvnPDIndexedColorSpace> c(new TvnPDIndexedColorSpace());
  c->FBaseObject = FBaseObject;
  c->FBase = FBase ? FBase->Copy() : nullptr;
  c->FIndexHigh = FIndexHigh;
  c->FLookup = FLookup;
  c->FIndexArray = FIndexArray;
  return c;
}

// --- Separation -------------------------------------------------------------

TvnPDSeparationColorSpace::TvnPDSeparationColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDColorSpace(ABaseObject) {
  TvnBuildGuard guard(kMaxColorSpaceDepth);
  TvnBuildScope scope(guard, ABaseObject);
  Build(guard);
}

TvnPDSeparationColorSpace::TvnPDSeparationColorSpace(TvnPDBaseObject* ABaseObject, TvnBuildGuard& AGuard)
    : TvnPDColorSpace(ABaseObject) {
  Build(AGuard);
}

void TvnPDSeparationColorSpace::Build(TvnBuildGuard& AGuard) {
  const TvnPDArray* a = ArrayOf(FBaseObject);
  if (!a || a->GetLength() != 4) return;
  TvnPDBaseObject* name = a->Get(1);
  if (!name || !name->IsName()) return;
  FName = static_cast<TvnPDName*>(name)->GetValue();
  FAlt = MakeColorSpace(a->Get(2), "", AGuard);
  if (!FAlt) return;
  // A colorant named None makes the space non-marking.
  FIsNonMarking = FName == "None";
  FFunc = TvnPDFunction::MakeFunction(a->Get(3));
}

// Only the tint is fed in. Without a function y stays all zeros, so every alternate component is
// 0. FAlt must be non-null, and every caller checks it first.
TvnColor TvnPDSeparationColorSpace::AltColor(const TvnColor& AColor) const {
  TvnDoubleArray in{}, y{};
  in[0] = FromFixed(AColor.Comps[0]);
  if (FFunc) FFunc->Transform(in, y);
  TvnColor out{};
  const int m = std::clamp(FAlt->GetNoOfComps(), 0, kMaxColorComps);
  for (int j = 0; j < m; ++j) out.Comps[j] = ToFixed(y[j]);
  return out;
}

// The four process colorants over DeviceCMYK with no function take the alternate's initial colour;
// otherwise the initial tint is 1, full colorant.
void TvnPDSeparationColorSpace::GetDefaultColor(TvnColor& AColor) const {
  if (!FFunc && FAlt && FAlt->GetMode() == csDeviceCMYK &&
      (FName == "Black" || FName == "Cyan" || FName == "Magenta" || FName == "Yellow")) {
    FAlt->GetDefaultColor(AColor);
    return;
  }
  AColor.Comps[0] = kColorOne;
}

void TvnPDSeparationColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  if (!FAlt) return Black(ARGB);
  if (!FFunc) {
    // No usable tint transform: the alternate's initial colour, with the
    // tint as the black of a "Black" colorant.
    TvnColor alt{};
    FAlt->GetDefaultColor(alt);
    if (FName == "Black") alt.Comps[3] = AColor.Comps[0];
    FAlt->GetRGB(alt, ARGB);
    return;
  }
  FAlt->GetRGB(AltColor(AColor), ARGB);
}

// Unlike GetRGB, there is no separate no-function path here: AltColor's zeros are passed on.
// Without FAlt, AGray keeps the caller's value.
void TvnPDSeparationColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const {
  if (FAlt) FAlt->GetGray(AltColor(AColor), AGray);
}

void TvnPDSeparationColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  if (FAlt) FAlt->GetCMYK(AltColor(AColor), ACMYK);
}

std::unique_ptr<TvnPDColorSpace> TvnPDSeparationColorSpace::Copy() const {
  return std::make_unique<TvnPDSeparationColorSpace>(FBaseObject);
}

// --- DeviceN ----------------------------------------------------------------

TvnPDDeviceNColorSpace::TvnPDDeviceNColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDColorSpace(ABaseObject) {
  TvnBuildGuard guard(kMaxColorSpaceDepth);
  TvnBuildScope scope(guard, ABaseObject);
  Build(guard);
}

TvnPDDeviceNColorSpace::TvnPDDeviceNColorSpace(TvnPDBaseObject* ABaseObject, TvnBuildGuard& AGuard)
    : TvnPDColorSpace(ABaseObject) {
  Build(AGuard);
}

void TvnPDDeviceNColorSpace::Build(TvnBuildGuard& AGuard) {
  const TvnPDArray* a = ArrayOf(FBaseObject);
  const TvnPDArray* names = a ? ArrayOf(a->Get(1)) : nullptr;
  if (!names) return;
  // Names beyond kMaxColorComps are ignored.
  FNoOfComps = static_cast<int>(std::min<size_t>(names->GetLength(), kMaxColorComps));
  for (int i = 0; i < FNoOfComps; ++i) {
    TvnPDBaseObject* n = names->Get(i);
    if (!n || !n->IsName()) return;  // the count stays; no alternate
    FNames[i] = static_cast<TvnPDName*>(n)->GetValue();
  }
  FAlt = MakeColorSpace(a->Get(2), "", AGuard);
  if (!FAlt) return;
  // Non-marking only when every colorant is None.
  FIsNonMarking = std::all_of(FNames.begin(), FNames.begin() + FNoOfComps, [](const std::string& s) { return s == "None"; });
  FFunc = TvnPDFunction::MakeFunction(a->Get(3));
}

bool TvnPDDeviceNColorSpace::AltColor(const TvnColor& AColor, TvnColor& AAlt) const {
  if (!FAlt) return false;
  AAlt = {};
  const int m = std::clamp(FAlt->GetNoOfComps(), 0, kMaxColorComps);
  if (FFunc) {
    TvnDoubleArray in{}, y{};
    // Components past FNoOfComps stay 0 in the function's input.
    for (int i = 0; i < FNoOfComps; ++i) in[i] = FromFixed(AColor.Comps[i]);
    FFunc->Transform(in, y);
    for (int j = 0; j < m; ++j) AAlt.Comps[j] = ToFixed(y[j]);
    return true;
  }
  // Without a tint transform only one tint over a CMYK-like alternate has
  // an obvious meaning: the black.
  if (FNoOfComps == 1 && m == 4) {
    // Example: a single tint of 0.5 over a four-component alternate becomes C = M = Y = 0 and K =
    // 0.5.
    AAlt.Comps[3] = AColor.Comps[0];
    return true;
  }
  return false;
}

// Every colorant starts at full tint 1.
void TvnPDDeviceNColorSpace::GetDefaultColor(TvnColor& AColor) const {
  for (int i = 0; i < FNoOfComps; ++i) AColor.Comps[i] = kColorOne;
}

void TvnPDDeviceNColorSpace::GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const {
  TvnColor alt;
  // When AltColor gives nothing, ARGB keeps the caller's value.
  if (AltColor(AColor, alt)) FAlt->GetRGB(alt, ARGB);
}

void TvnPDDeviceNColorSpace::GetGray(const TvnColor& AColor, int64_t& AGray) const {
  TvnColor alt;
  if (AltColor(AColor, alt)) FAlt->GetGray(alt, AGray);
}

void TvnPDDeviceNColorSpace::GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const {
  TvnColor alt;
  if (AltColor(AColor, alt)) FAlt->GetCMYK(alt, ACMYK);
}

// The copy is rebuilt from the same array through the one-argument constructor, so it gets a fresh
// guard.
std::unique_ptr<TvnPDColorSpace> TvnPDDeviceNColorSpace::Copy() const {
  return std::make_unique<TvnPDDeviceNColorSpace>(FBaseObject);
}
