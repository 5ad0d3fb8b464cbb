#pragma once

#include <cstdint>

#include "pdf/content/vn_bmp_writer.h"

// What SaveAsImage writes for each page.
enum TvnImageType { itBitmap, itJPEG, itEMF, itSinglePageTIFF, itMultiPageTIFF };
enum TvnJPEGPixelFormat { jf24Bit, jf8Bit };
// Scale and smoothing only change how a JPEG is drawn when it is read; a
// written JPEG is always the full picture.
enum TvnJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };

// The settings of the images the component writes for pages.
class TvnImageProperties {
 public:
  // The quality libjpeg is given when none is set (JPEGCompressionQuality 0).
  static constexpr int32_t kDefaultJPEGQuality = 90;

  TvnPixelFormat BMPpixelformat() const { return FPixelFormat; }
  void SetBMPpixelformat(TvnPixelFormat AValue) { FPixelFormat = AValue; }
  bool BMPMonochrome() const { return FMonoChrome; }
  void SetBMPMonochrome(bool AValue) { FMonoChrome = AValue; }
  TvnJPEGPixelFormat JPEGpixelformat() const { return FJPixelFormat; }
  void SetJPEGpixelformat(TvnJPEGPixelFormat AValue) { FJPixelFormat = AValue; }
  TvnJPEGScale JPEGScale() const { return FScale; }
  void SetJPEGScale(TvnJPEGScale AValue) { FScale = AValue; }
  bool JPEGSmoothing() const { return FSmoothing; }
  void SetJPEGSmoothing(bool AValue) { FSmoothing = AValue; }
  // 1..100; 0 means not set.
  int32_t JPEGCompressionQuality() const { return FCompresssionQuality; }
  void SetJPEGCompressionQuality(int32_t AValue) { FCompresssionQuality = AValue; }
  int32_t xDPI() const { return FxDPI; }
  void SetxDPI(int32_t AValue) { FxDPI = AValue; }
  int32_t yDPI() const { return FyDPI; }
  void SetyDPI(int32_t AValue) { FyDPI = AValue; }

 private:
  TvnPixelFormat FPixelFormat = pfDevice;
  bool FMonoChrome = false;
  TvnJPEGPixelFormat FJPixelFormat = jf24Bit;
  TvnJPEGScale FScale = jsFullSize;
  bool FSmoothing = false;
  int32_t FCompresssionQuality = 0;
  int32_t FxDPI = 96;
  int32_t FyDPI = 96;
};
