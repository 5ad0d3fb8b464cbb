#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"

class TvnBuildGuard;

// Ordinals are compared by callers: keep the order.
enum TvnColorSpaceMode {
  csDeviceGray,
  csCalGray,
  csDeviceRGB,
  csCalRGB,
  csDeviceCMYK,
  csLab,
  csICCBased,
  csIndexed,
  csSeparation,
  csDeviceN,
  csPattern
};

// A colour space: turns the components of a colour (16.16 fixed point,
// 65536 = 1.0, see TvnColor) into gray, RGB or CMYK for the devices
// (ISO 32000-1, 8.6). Made by MakeColorSpace from a name or an array; the
// caller owns what it answers. A space never owns the PDF object it was
// made from, only the spaces and functions it builds itself. Conversions
// allocate nothing and never throw. Not thread-safe (one page, one thread).
class TvnPDColorSpace : public TvnPDElement {
 public:
  // From a name (DeviceGray/G, DeviceRGB/RGB, DeviceCMYK/CMYK) or an array
  // ([/DeviceRGB], [/CalRGB d], [/Lab d], [/ICCBased s], [/Indexed ...],
  // [/Separation ...], [/DeviceN ...], [/Pattern ...]); none for anything
  // else (the plain name Pattern included). Nested spaces are followed to
  // kMaxColorSpaceDepth, and a space that contains itself gives none.
  static std::unique_ptr<TvnPDColorSpace> MakeColorSpace(TvnPDBaseObject* ABaseObject, std::string_view ATagName);
  // The same inside an outer build (the base or alternate of a space).
  static std::unique_ptr<TvnPDColorSpace> MakeColorSpace(TvnPDBaseObject* ABaseObject, std::string_view ATagName,
                                                         TvnBuildGuard& AGuard);
  // By a bare name: always none.
  static std::unique_ptr<TvnPDColorSpace> MakeColorSpace(std::string_view AColorSpaceName) { return nullptr; }
  static int NoOfColorSpaceModes() { return 0; }

  // The resource name the space was found under (CS0 ...); empty for
  // spaces made directly.
  const std::string& TagName() const { return FTagName; }
  // Exact, case-sensitive comparison with the tag name.
  bool IsName(std::string_view ATagName) const { return FTagName == ATagName; }
  void SetTagName(std::string_view ATagName) { FTagName = ATagName; }

  void Update() override { TvnPDElement::Update(); }
  // The initial colour of the space (the base leaves AColor alone).
  virtual void GetDefaultColor(TvnColor& AColor) const {}
  virtual int GetNoOfComps() const = 0;
  virtual TvnColorSpaceMode GetMode() const = 0;
  // Per component, the decode low and range an image without /Decode
  // uses (base: 0 and 1). AMaxImgPixel is the largest sample value.
  virtual void GetDefaultRanges(TvnImageDecodeArray& ADecodeLow, TvnImageDecodeArray& ADecodeRange,
                                double AMaxImgPixel) const;
  virtual void GetGray(const TvnColor& AColor, int64_t& AGray) const = 0;
  virtual void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const = 0;
  virtual void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const = 0;
  // A new space of the same kind and values; the tag name is not copied.
  virtual std::unique_ptr<TvnPDColorSpace> Copy() const = 0;

 protected:
  TvnPDColorSpace() = default;
  explicit TvnPDColorSpace(TvnPDBaseObject* ABaseObject) : TvnPDElement(nullptr, nullptr, ABaseObject) {}

  std::string FTagName;
};

class TvnPDDeviceGrayColorSpace : public TvnPDColorSpace {
 public:
  TvnPDDeviceGrayColorSpace() = default;
  void GetDefaultColor(TvnColor& AColor) const override { AColor.Comps[0] = 0; }
  int GetNoOfComps() const override { return 1; }
  TvnColorSpaceMode GetMode() const override { return csDeviceGray; }
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override { return std::make_unique<TvnPDDeviceGrayColorSpace>(); }
};

class TvnPDDeviceRGBColorSpace : public TvnPDColorSpace {
 public:
  TvnPDDeviceRGBColorSpace() = default;
  void GetDefaultColor(TvnColor& AColor) const override;
  int GetNoOfComps() const override { return 3; }
  TvnColorSpaceMode GetMode() const override { return csDeviceRGB; }
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override { return std::make_unique<TvnPDDeviceRGBColorSpace>(); }
};

class TvnPDDeviceCMYKColorSpace : public TvnPDColorSpace {
 public:
  TvnPDDeviceCMYKColorSpace() = default;
  // (0, 0, 0, 65536): black.
  void GetDefaultColor(TvnColor& AColor) const override;
  int GetNoOfComps() const override { return 4; }
  TvnColorSpaceMode GetMode() const override { return csDeviceCMYK; }
  // Not clipped: full CMYK gives -65535.
  void GetGray(const TvnColor& AColor, int64_t& AGray) const override;
  // Through the 16 corner colours of the CMYK cube.
  void GetRGB(const TvnColor& AColor, TvnRGB& ARGB) const override;
  void GetCMYK(const TvnColor& AColor, TvnCMYK& ACMYK) const override;
  std::unique_ptr<TvnPDColorSpace> Copy() const override { return std::make_unique<TvnPDDeviceCMYKColorSpace>(); }
};

// Conversions shared by the spaces.
namespace vnColorConvert {
// 0 .. 65536.
int64_t Clip(int64_t AValue);
// RGB to CMYK with full black generation: C = 1 - R ..., K = min, C, M, Y
// lose K.
void RGBToCMYK(const TvnRGB& ARGB, TvnCMYK& ACMYK);
// DeviceCMYK to RGB by the corner table.
void CMYKToRGB(int64_t C, int64_t M, int64_t Y, int64_t K, TvnRGB& ARGB);
}  // namespace vnColorConvert
