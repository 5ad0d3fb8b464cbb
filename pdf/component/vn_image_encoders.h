#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/component/vn_image_properties.h"

// An RGB picture: 8 bits per channel, rows from the top, no padding.
struct TvnRgbImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;
  // Pixels per metre recorded with the picture (a BMP's header fields).
  uint32_t XPelsPerMeter = 0;
  uint32_t YPelsPerMeter = 0;
};

// Where encoders put their bytes, block by block.
using TvnByteSink = std::function<void(const char* AData, size_t ASize)>;

// A BMP file image of the picture in a pixel format: 1 bit (black where
// the luminance is under 128; also whatever the format when AMonochrome),
// 4 bits (the 16 standard colours), 8 bits (a 3-3-2 colour cube), 15 bits
// (5-5-5), 16 bits (5-6-5 with bit fields), 32 bits, else 24 bits.
void EncodeBmp(const TvnRgbImage& AImage, TvnPixelFormat AFormat, bool AMonochrome, const TvnByteSink& AOut);
// A baseline JFIF image, colour or grey; AQuality 1..100 (0: the default
// quality of TvnImageProperties).
void EncodeJpeg(const TvnRgbImage& AImage, TvnJPEGPixelFormat AFormat, int32_t AQuality, const TvnByteSink& AOut);
// Reads a BMP file image as the content writer's reader takes it; false for
// anything that reader refuses and for a page larger than a TIFF page may be.
bool DecodeBmp(std::string_view AData, TvnRgbImage& AImage);
