#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/objects/vn_types.h"

// Raised for data that is not a bitmap file the reader takes.
SV_DECLARE_QUILLWORK_EXCEPTION(ExBitmapError);

// A bitmap as the content writer places it: 8-bit red, green and blue per
// pixel, rows from the top, no padding.
struct TvnRGBBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> RGB;  // 3 x Width x Height bytes
};

// Reads a BMP file (Windows 3 and later, and OS/2 1.x headers): 1, 4 and 8
// bits per pixel with a palette, 16 and 32 bits (plain or with bit-field
// masks), 24 bits; bottom-up or top-down rows. Compressed bitmaps (RLE,
// JPEG, PNG inside) are not taken. Raises ExBitmapError when the data is
// not such a file, when the sizes in the header do not fit the data, or
// when the image has more than kMaxImageSamples pixels.
TvnRGBBitmap ReadBMP(std::string_view AData);

// Luminance below 128 is black: one byte per pixel, 1 for black.
std::vector<uint8_t> BinarizeBitmap(const TvnRGBBitmap& ABitmap);
