#pragma once

#include <cstdint>
#include <vector>

namespace pdf_filters::test {

// What to make with libjpeg.
struct JpegRecipe {
  int width = 16, height = 16;
  int components = 3;        // 1 grey, 3 colour, 4 CMYK
  int color_space = 0;       // 0: YCbCr (or grey); 1: RGB ids, no markers; 2: Adobe CMYK; 3: YCCK
  int h0 = 2, v0 = 2;        // sampling of the first component (others 1x1)
  bool progressive = false;
  bool separate_scans = false;  // sequential, one scan per component
  int restart_rows = 0;      // restart interval in MCU rows
  int restart_mcus = 0;      // restart interval in MCUs
  int quality = 85;
  bool jfif = true;
  uint32_t seed = 1;
};

// A test picture: smooth gradients with noise and a few hard edges.
std::vector<uint8_t> MakePicture(int width, int height, int components, uint32_t seed);

std::vector<uint8_t> EncodeJpeg(const JpegRecipe& recipe);

struct Decoded {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> samples;
};

// libjpeg's decoding with the integer DCT and without fancy upsampling;
// colour output is RGB for three components and CMYK for four.
Decoded DecodeWithLibjpeg(const std::vector<uint8_t>& jpeg);

}  // namespace pdf_filters::test
