#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/ccitt_encode.h"
#include "pdf/filters/ccitt_fax_decoder.h"

namespace {

using pdf_filters::CcittEncode;

// Bits of a byte string as "0"/"1" text.
std::string Bits(const std::string& ABytes) {
  std::string s;
  for (unsigned char c : ABytes)
    for (int i = 7; i >= 0; --i) s += (c >> i & 1) ? '1' : '0';
  return s;
}

std::string Padded(std::string ABits) {
  while (ABits.size() % 8) ABits += '0';
  return ABits;
}

// Decodes with our decoder; one byte per pixel, 1 for black.
std::vector<uint8_t> Decode(const std::string& AData, int32_t AWidth, int32_t AHeight, int32_t AK) {
  pdf_filters::CcittParams p;
  p.k = AK;
  p.columns = AWidth;
  p.rows = AHeight;
  pdf_filters::CcittFaxDecoder dec(p);
  size_t pos = 0;
  dec.Reset([&](uint8_t* buf, size_t cap) {
    const size_t n = std::min(cap, AData.size() - pos);
    std::memcpy(buf, AData.data() + pos, n);
    pos += n;
    return n;
  });
  std::vector<uint8_t> out;
  while (static_cast<int32_t>(out.size()) < AWidth * AHeight && dec.NextRow()) {
    auto row = dec.Row();
    for (int32_t x = 0; x < AWidth; ++x) out.push_back((row[x / 8] >> (7 - x % 8) & 1) ? 0 : 1);
  }
  return out;
}

TEST(CcittEncode, OneDimensionalCodes) {
  // White row of 100: make-up 64, terminating 36.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>(100, 0), 100, 1, false)), Padded("11011" "00010101"));
  // A row starting black starts with a white run of 0.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>{1, 1, 0}, 3, 1, false)), Padded("00110101" "11" "000111"));
  // 2600 white: extended make-up 2560, then terminating 40.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>(2600, 0), 2600, 1, false)), Padded("000000011111" "00101001"));
  // Black 2600 after a white run of 0; the extended codes are shared.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>(2600, 1), 2600, 1, false)),
            Padded("00110101" "000000011111" "000001101100"));
  // Rows follow each other without EOL or byte alignment.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>(4, 0), 2, 2, false)), Padded("0111" "0111"));
}

TEST(CcittEncode, TwoDimensionalCodes) {
  // White rows are V0 each, then EOFB.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>(30, 0), 10, 3, true)),
            Padded("111" "000000000001" "000000000001"));
  // Black pixel 2 of 4 under a white reference (b1 at the end, 4): VL3,
  // VL2, then V0 for the end.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>{0, 1, 0, 0}, 4, 1, true)),
            Padded("0000010" "000010" "1" "000000000001" "000000000001"));
  // The same row below it: V0 V0 V0.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>{0, 1, 0, 0, 0, 1, 0, 0}, 4, 2, true)),
            Padded("0000010" "000010" "1" "111" "000000000001" "000000000001"));
  // Far from the reference change: horizontal mode, white 6 then black 1, then V0 for the end.
  EXPECT_EQ(Bits(CcittEncode(std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 12, 1, true)),
            Padded("001" "1110" "010" "1" "000000000001" "000000000001"));
}

TEST(CcittEncode, EmptyOrShortInputGivesNothing) {
  EXPECT_EQ(CcittEncode({}, 0, 5, false), "");
  EXPECT_EQ(CcittEncode({}, 5, 0, true), "");
  EXPECT_EQ(CcittEncode(std::vector<uint8_t>(3, 0), 2, 2, true), "");
}

TEST(CcittEncode, RoundTripsThroughTheDecoder) {
  const int32_t widths[] = {1, 7, 8, 63, 64, 65, 100, 1728, 2560, 2600, 5200};
  const char* patterns[] = {"white", "black", "random", "checker", "bars", "blocks"};
  std::mt19937 rng(33);
  const int32_t height = 9;
  for (int32_t w : widths) {
    for (const char* pattern : patterns) {
      std::vector<uint8_t> px(static_cast<size_t>(w) * height);
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          uint8_t v = 0;
          const std::string p = pattern;
          if (p == "black") v = 1;
          else if (p == "random") v = rng() & 1;
          else if (p == "checker") v = (x + y) & 1;
          else if (p == "bars") v = (x / 3) & 1;
          else if (p == "blocks") v = ((x / 70) + (y / 4)) & 1;
          px[static_cast<size_t>(y) * w + x] = v;
        }
      }
      for (bool g4 : {false, true}) {
        const std::string data = CcittEncode(px, w, height, g4);
        EXPECT_EQ(Decode(data, w, height, g4 ? -1 : 0), px) << w << " " << pattern << (g4 ? " G4" : " G3");
      }
    }
  }
}

}  // namespace
