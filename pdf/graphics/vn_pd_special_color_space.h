#pragma once

#include <array>
#include <memory>
#include <string>

#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_function.h"

// Indexed ([/Indexed base hival lookup]): a palette of at most 256 colours
// of the base space. Without a base every colour is black.
class TvnPDIndexedColorSpace : public TvnPDColorSpace {
 public:
  explicit TvnPDIndexedColorSpace(TvnPDBaseObject* ABaseObject);
  TvnPDIndexedColorSpace(TvnPDBaseObject* ABaseObject, TvnBuildGuard& AGuard);
  void GetDefaultColor(TvnColor& AColor) const override { AColor.Comps[0] = 0; }
  int GetNoOfComps() const override { return 1; }
  TvnColorSpaceMode GetMode() const override { return csIndexed; }
  // Low 0 and range AMaxImgPixel: the sample is the index.
  void GetDefaultRanges(TvnImageDecodeArray& ADecodeLow, TvnImageDecodeArray& ADecodeRange,
                        double AMaxImgPixel) const override;
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override;

  // The base-space colour of the index in component 0 (rounded, limited to
  // 0 .. hival).
  TvnColor MapColorToBase(const TvnColor& AColor) const;
  // Lent; owned by this space; may be null.
  TvnPDColorSpace* GetBase() const { return FBase.get(); }
  int GetIndexHigh() const { return FIndexHigh; }
  // (hival + 1) x n bytes; entry k's component j at k * n + j.
  const std::string& GetLookup() const { return FLookup; }
  const std::string& GetIndexArray() const { return FIndexArray; }

 private:
  TvnPDIndexedColorSpace() = default;
  void Build(TvnBuildGuard& AGuard);

  std::unique_ptr<TvnPDColorSpace> FBase;
  int FIndexHigh = 0;
  std::string FLookup;
  std::string FIndexArray;
};

// Separation ([/Separation name alternate tint]): one colorant turned into
// the alternate space by the tint function.
class TvnPDSeparationColorSpace : public TvnPDColorSpace {
 public:
  explicit TvnPDSeparationColorSpace(TvnPDBaseObject* ABaseObject);
  TvnPDSeparationColorSpace(TvnPDBaseObject* ABaseObject, TvnBuildGuard& AGuard);
  void GetDefaultColor(TvnColor& AColor) const override;
  int GetNoOfComps() const override { return 1; }
  TvnColorSpaceMode GetMode() const override { return csSeparation; }
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override;

  // Lent; may be null.
  TvnPDColorSpace* GetAlt() const { return FAlt.get(); }
  const TvnPDFunction* GetFunction() const { return FFunc.get(); }
  const std::string& GetColorantName() const { return FName; }
  bool IsNonMarking() const { return FIsNonMarking; }

 private:
  void Build(TvnBuildGuard& AGuard);
  // The alternate's colour for the tint of AColor (function outputs, or
  // zeros without a function).
  TvnColor AltColor(const TvnColor& AColor) const;

  std::string FName;
  std::unique_ptr<TvnPDColorSpace> FAlt;
  std::unique_ptr<TvnPDFunction> FFunc;
  bool FIsNonMarking = false;
};

// DeviceN ([/DeviceN names alternate tint attributes]): up to 32 colorants.
class TvnPDDeviceNColorSpace : public TvnPDColorSpace {
 public:
  explicit TvnPDDeviceNColorSpace(TvnPDBaseObject* ABaseObject);
  TvnPDDeviceNColorSpace(TvnPDBaseObject* ABaseObject, TvnBuildGuard& AGuard);
  void GetDefaultColor(TvnColor& AColor) const override;
  int GetNoOfComps() const override { return FNoOfComps; }
  TvnColorSpaceMode GetMode() const override { return csDeviceN; }
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override;

  TvnPDColorSpace* GetAlt() const { return FAlt.get(); }
  const TvnPDFunction* GetFunction() const { return FFunc.get(); }
  const std::string& GetColorantName(int AIndex) const { return FNames[AIndex & 31]; }
  bool IsNonMarking() const { return FIsNonMarking; }

 private:
  void Build(TvnBuildGuard& AGuard);
  // The alternate's colour; false when there is none to give (no
  // alternate, or no function and not one tint over CMYK).
  bool AltColor(const TvnColor& AColor, TvnColor& AAlt) const;

  int FNoOfComps = 0;  // 0 .. 32
  std::array<std::string, 33> FNames;
  std::unique_ptr<TvnPDColorSpace> FAlt;
  std::unique_ptr<TvnPDFunction> FFunc;
  bool FIsNonMarking = false;
};

// Pattern: paints with a pattern; no components, no underlying space.
class TvnPDPatternColorSpace : public TvnPDColorSpace {
 public:
  // ABaseObject: the [/Pattern ...] array, or null for the plain name.
  explicit TvnPDPatternColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDColorSpace(ABaseObject) {}
  int GetNoOfComps() const override { return 0; }
  TvnColorSpaceMode GetMode() const override { return csPattern; }
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override { AGray = 0; }
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override { ARGB = {}; }
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override { ACMYK = {0, 0, 0, kColorOne}; }
  std::unique_ptr<TvnPDColorSpace> Copy() const override {
    return std::make_unique<TvnPDPatternColorSpace>(FBaseObject);
  }
  // Always null: the underlying space of uncoloured patterns is not built.
  TvnPDColorSpace* GetUnder() const { return nullptr; }
};
