#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Bits per pixel of a written bitmap; the device format is 24 bits.
enum TvnPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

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

// The luminance (0..255) of an R, G, B triple, ITU-R BT.601 weights.
int RgbLuminance(const uint8_t* ARgb);

// A BMP file image of the picture in a pixel format: 1 bit (black where
// the luminance is under 128; also whatever the format when AMonochrome),
// 4 bits (the 16 standard colours), 8 bits (a 3-3-2 colour cube), 15 bits
// (5-5-5), 16 bits (5-6-5 with bit fields), 32 bits, else 24 bits. Raises
// vnPDFUtils::EPDFException when the file would pass 4 GiB.
void EncodeBmp(const TvnRgbImage& AImage, TvnPixelFormat AFormat, bool AMonochrome, const TvnByteSink& AOut);
