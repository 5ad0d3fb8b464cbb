#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pdf/graphics/pd_types.h"
#include "pdf/objects/vn_object.h"

class TvnPDBaseObject;
class TvnPDColorSpace;

// Turns the samples of an image into colours. Built once per image from
// its bits per component, /Decode and colour space: a table per component
// maps every sample value to the 16.16 component the colour space is given
// (through the palette of an Indexed space and the tint transform of a
// Separation space, which are then converted by their base or alternate
// space), so that a pixel costs lookups and one conversion.
//
// IsOk is false (and the pixel reads leave their result alone) for a
// /Decode that does not fit the space, a bit depth other than 1 to 16, and
// Indexed or Separation spaces without a base or alternate. The colour
// space is borrowed and must outlive the map. Never throws after
// construction; one thread at a time.
class TvnPDImageColorMap : public TvnObject {
 public:
  // ABits -1 is read as 1; ADecodeArray is the /Decode object or null.
  TvnPDImageColorMap(int ABits, const TvnPDBaseObject* ADecodeArray, TvnPDColorSpace* AColorSpace);

  // AX: a row of unpacked samples, one per element; ACurrentIndex: the
  // pixel's first sample. A pixel running past the row is not read.
  void GetGray(std::span<const uint8_t> AX, size_t ACurrentIndex, int64_t& AGray) const;
  void GetRGB(std::span<const uint8_t> AX, size_t ACurrentIndex, TvnRGB& ARGB) const;
  void GetCMYK(std::span<const uint8_t> AX, size_t ACurrentIndex, TvnCMYK& ACMYK) const;
  // The same for 16-bit samples.
  void GetGray(std::span<const uint16_t> AX, size_t ACurrentIndex, int64_t& AGray) const;
  void GetRGB(std::span<const uint16_t> AX, size_t ACurrentIndex, TvnRGB& ARGB) const;
  void GetCMYK(std::span<const uint16_t> AX, size_t ACurrentIndex, TvnCMYK& ACMYK) const;

  TvnPDColorSpace* GetColorSpace() const { return FColorSpace; }
  int GetNumberOfBits() const { return FBits; }
  int GetNumberOfPixelComps() const { return FNComps; }
  double GetDecodeLow(int I) const { return FDecodeLow[I & 511]; }
  double GetDecodeHigh(int I) const { return FDecodeLow[I & 511] + FDecodeRange[I & 511]; }
  bool IsOk() const { return FOk; }
  // Table AComp (empty when not built); entry s is sample value s.
  const std::vector<int32_t>& GetLookup(int AComp) const { return FLookUp[AComp & 31]; }

 private:
  template <class T>
  bool PixelColor(std::span<const T> AX, size_t ACurrentIndex, TvnColor& AColor) const;
  // One pixel through the colour space (the Indexed base or Separation
  // alternate when there is one); the sample width is the only difference
  // between the public overloads.
  template <class T>
  void GrayOf(std::span<const T> AX, size_t ACurrentIndex, int64_t& AGray) const;
  template <class T>
  void RGBOf(std::span<const T> AX, size_t ACurrentIndex, TvnRGB& ARGB) const;
  template <class T>
  void CMYKOf(std::span<const T> AX, size_t ACurrentIndex, TvnCMYK& ACMYK) const;
  void Build();

  int FBits = 1;
  TvnPDColorSpace* FColorSpace = nullptr;   // borrowed
  TvnPDColorSpace* FColorSpace2 = nullptr;  // the Indexed base or Separation alternate; borrowed
  std::array<std::vector<int32_t>, 32> FLookUp;  // each empty or 2^bits entries
  int FNComps = 0;                           // 0 .. 32
  int FNComps2 = 0;                          // 0 .. 32
  TvnImageDecodeArray FDecodeLow{};
  TvnImageDecodeArray FDecodeRange{};
  bool FOk = true;
};
