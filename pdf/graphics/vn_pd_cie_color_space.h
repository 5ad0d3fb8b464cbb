#pragma once

#include <array>
#include <memory>

#include "pdf/graphics/vn_pd_color_space.h"

using TvnMatrix = std::array<double, 9>;

// White and black points shared by the CIE-based spaces.
struct TvnCIEPoints {
  double WhiteX = 0, WhiteY = 0, WhiteZ = 0;
  double BlackX = 0, BlackY = 0, BlackZ = 0;
};

// Base of the spaces with white and black points (CalGray, CalRGB, Lab):
// the points, read by each space's constructor, and their accessors.
class TvnPDCIEColorSpace : public TvnPDColorSpace {
 public:
  double GetWhiteX() const { return FPoints.WhiteX; }
  double GetWhiteY() const { return FPoints.WhiteY; }
  double GetWhiteZ() const { return FPoints.WhiteZ; }
  double GetBlackX() const { return FPoints.BlackX; }
  double GetBlackY() const { return FPoints.BlackY; }
  double GetBlackZ() const { return FPoints.BlackZ; }

 protected:
  using TvnPDColorSpace::TvnPDColorSpace;

  TvnCIEPoints FPoints;
};

// CalGray ([/CalGray dict]): its parameters are read but converts as
// DeviceGray.
class TvnPDCalGrayColorSpace : public TvnPDCIEColorSpace {
 public:
  explicit TvnPDCalGrayColorSpace(TvnPDBaseObject* ABaseObject);
  void GetDefaultColor(TvnColor& AColor) const override { AColor.Comps[0] = 0; }
  int GetNoOfComps() const override { return 1; }
  TvnColorSpaceMode GetMode() const override { return csCalGray; }
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override;

  double GetGamma() const { return FGamma; }

 private:
  double FGamma = 0;
};

// CalRGB ([/CalRGB dict]): converts as DeviceRGB with its own gray weights.
class TvnPDCalRGBColorSpace : public TvnPDCIEColorSpace {
 public:
  explicit TvnPDCalRGBColorSpace(TvnPDBaseObject* ABaseObject);
  void GetDefaultColor(TvnColor& AColor) const override;
  int GetNoOfComps() const override { return 3; }
  TvnColorSpaceMode GetMode() const override { return csCalRGB; }
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override;

  double GetGammaR() const { return FGamma[0]; }
  double GetGammaG() const { return FGamma[1]; }
  double GetGammaB() const { return FGamma[2]; }
  const TvnMatrix& GetMatrix() const { return FMatrix; }

 private:
  std::array<double, 3> FGamma{};
  TvnMatrix FMatrix{};
};

// CIE L*a*b* ([/Lab dict]), converted to sRGB-like RGB through XYZ.
class TvnPDLabColorSpace : public TvnPDCIEColorSpace {
 public:
  explicit TvnPDLabColorSpace(TvnPDBaseObject* ABaseObject);
  void GetDefaultColor(TvnColor& AColor) const override;
  int GetNoOfComps() const override { return 3; }
  TvnColorSpaceMode GetMode() const override { return csLab; }
  void GetDefaultRanges(TvnImageDecodeArray& ADecodeLow, TvnImageDecodeArray& ADecodeRange,
                        double AMaxImgPixel) const override;
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override;

  double GetAMin() const { return FAMin; }
  double GetAMax() const { return FAMax; }
  double GetBMin() const { return FBMin; }
  double GetBMax() const { return FBMax; }

 private:
  double FAMin = 0, FAMax = 0, FBMin = 0, FBMax = 0;
  double FKR = 0, FKG = 0, FKB = 0;
};

// ICCBased ([/ICCBased stream]): the profile is carried, not applied; the
// colours go through the alternate space (named, or chosen by N). Without
// an alternate every colour is black and the default ranges are 0..1.
class TvnPDICCBasedColorSpace : public TvnPDColorSpace {
 public:
  explicit TvnPDICCBasedColorSpace(TvnPDBaseObject* ABaseObject);
  void GetDefaultColor(TvnColor& AColor) const override;
  int GetNoOfComps() const override { return FNoOfComps; }
  TvnColorSpaceMode GetMode() const override { return csICCBased; }
  void GetDefaultRanges(TvnImageDecodeArray& ADecodeLow, TvnImageDecodeArray& ADecodeRange,
                        double AMaxImgPixel) const override;
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override;

  // Lent; owned by this space; may be null.
  TvnPDColorSpace* GetAlt() const { return FAlt.get(); }
  double GetRangeMin(int I) const { return FRangeMin[I & 31]; }
  double GetRangeMax(int I) const { return FRangeMax[I & 31]; }
  // The profile stream (not owned; never read).
  TvnPDBaseObject* GetICCProfileStream() const { return FICCProfileStream; }

 private:
  int FNoOfComps = 0;  // 0 .. 32
  std::unique_ptr<TvnPDColorSpace> FAlt;
  // One pair per component (32, not 4: N may be up to 32).
  std::array<double, 32> FRangeMin{};
  std::array<double, 32> FRangeMax{};
  TvnPDBaseObject* FICCProfileStream = nullptr;
};
