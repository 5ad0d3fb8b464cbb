#include "pdf/filters/jpx_image_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pdf/filters/jpx_encode.h"

using pdf_filters::DecodeJpx;
using pdf_filters::TvnJpxImage;
using pdf_filters::TvnJpxSpace;

namespace {

// Planes of AComps components: component c of pixel (x, y) is
// (x * 7 + y * 3 + c * 50) & 0xFF.
std::vector<uint8_t> Planes(int AW, int AH, int AComps) {
  std::vector<uint8_t> v(size_t(AW) * AH * AComps);
  for (int c = 0; c < AComps; ++c)
    for (int y = 0; y < AH; ++y)
      for (int x = 0; x < AW; ++x) v[(size_t(c) * AH + y) * AW + x] = uint8_t((x * 7 + y * 3 + c * 50) & 0xFF);
  return v;
}

bool Decode(const std::string& AData, int AMaxW, int AMaxH, bool ASMaskInData, TvnJpxImage& AImage,
            std::string& AError, bool AIndex = false) {
  return DecodeJpx(reinterpret_cast<const uint8_t*>(AData.data()), AData.size(), AMaxW, AMaxH, ASMaskInData, AIndex,
                   AImage, AError);
}

}  // namespace

TEST(JpxImageDecoder, ColourSpacesComponentsAndAlpha) {
  const struct {
    int Comps;
    bool JP2;
    OPJ_COLOR_SPACE Space;
    bool SMaskInData;
    int ColourComps;
    TvnJpxSpace Want;
    bool Alpha;
  } cases[] = {
      {1, true, OPJ_CLRSPC_GRAY, false, 1, TvnJpxSpace::Gray, false},
      {3, false, OPJ_CLRSPC_SRGB, false, 3, TvnJpxSpace::RGB, false},
      {3, true, OPJ_CLRSPC_SRGB, false, 3, TvnJpxSpace::RGB, false},
      // The JP2 header marks the fourth component as opacity.
      {4, true, OPJ_CLRSPC_SRGB, false, 3, TvnJpxSpace::RGB, true},
      // A bare codestream of four components: CMYK, or RGB and opacity
      // when the dictionary asks for the soft mask in the data.
      {4, false, OPJ_CLRSPC_UNSPECIFIED, false, 4, TvnJpxSpace::CMYK, false},
      {4, false, OPJ_CLRSPC_UNSPECIFIED, true, 3, TvnJpxSpace::RGB, true},
      {2, false, OPJ_CLRSPC_UNSPECIFIED, true, 1, TvnJpxSpace::Gray, true},
  };
  for (const auto& c : cases) {
    const int w = 24, h = 10;
    std::vector<uint8_t> planes = Planes(w, h, c.Comps);
    std::string data = jpx_encode::EncodeJpx(w, h, c.Comps, c.JP2, planes, c.Space);
    ASSERT_FALSE(data.empty());
    TvnJpxImage img;
    std::string error;
    ASSERT_TRUE(Decode(data, w, h, c.SMaskInData, img, error)) << c.Comps << ": " << error;
    EXPECT_EQ(img.Width, w);
    EXPECT_EQ(img.Height, h);
    EXPECT_EQ(img.Comps, c.ColourComps) << c.Comps;
    EXPECT_EQ(img.Space, c.Want) << c.Comps;
    EXPECT_EQ(!img.Alpha.empty(), c.Alpha) << c.Comps;
    // Lossless data comes back as it went in.
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 5) {
        for (int k = 0; k < img.Comps; ++k)
          EXPECT_EQ(img.Samples[(size_t(y) * w + x) * img.Comps + k], planes[(size_t(k) * h + y) * w + x]);
        if (!img.Alpha.empty())
          EXPECT_EQ(img.Alpha[size_t(y) * w + x], planes[(size_t(c.Comps - 1) * h + y) * w + x]);
      }
  }
}

TEST(JpxImageDecoder, LowerResolutionForSmallOutput) {
  std::string data = jpx_encode::EncodeJpx(64, 48, 3, false, Planes(64, 48, 3), OPJ_CLRSPC_SRGB);
  TvnJpxImage img;
  std::string error;
  // Three resolution levels: at most a quarter in each direction, never
  // below the size asked for.
  ASSERT_TRUE(Decode(data, 10, 10, false, img, error)) << error;
  EXPECT_EQ(img.Width, 16);
  EXPECT_EQ(img.Height, 12);
  ASSERT_TRUE(Decode(data, 20, 20, false, img, error)) << error;
  EXPECT_EQ(img.Width, 32);
  // Palette indexes are never averaged: full size.
  ASSERT_TRUE(Decode(data, 10, 10, false, img, error, true)) << error;
  EXPECT_EQ(img.Width, 64);
}

TEST(JpxImageDecoder, DamagedAndOversizedDataIsRefused) {
  std::string data = jpx_encode::EncodeJpx(32, 32, 3, false, Planes(32, 32, 3), OPJ_CLRSPC_SRGB);
  ASSERT_GT(data.size(), 64u);
  TvnJpxImage img;
  std::string error;
  EXPECT_FALSE(Decode("", 10, 10, false, img, error));
  EXPECT_FALSE(Decode(std::string(200, '\x5a'), 10, 10, false, img, error));
  EXPECT_FALSE(error.empty());
  // Cut short: refused or decoded, never more than the header says.
  for (size_t cut : {size_t(20), size_t(60), data.size() / 2}) {
    if (Decode(data.substr(0, cut), 32, 32, false, img, error)) {
      EXPECT_LE(img.Width, 32);
      EXPECT_LE(img.Height, 32);
    }
  }
  // A header that claims 60000 x 60000 pixels (image and tile): refused
  // before anything is decoded.
  std::string big = data;
  ASSERT_EQ(static_cast<uint8_t>(big[2]), 0xFF);
  ASSERT_EQ(static_cast<uint8_t>(big[3]), 0x51);
  auto put32 = [&](size_t AAt, uint32_t AValue) {
    for (int i = 0; i < 4; ++i) big[AAt + size_t(i)] = char((AValue >> (24 - 8 * i)) & 0xFF);
  };
  put32(8, 60000);   // Xsiz
  put32(12, 60000);  // Ysiz
  put32(24, 60000);  // XTsiz
  put32(28, 60000);  // YTsiz
  EXPECT_FALSE(Decode(big, 60000, 60000, false, img, error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  // The same in tiles of 64 x 64: refused before OpenJPEG sets them up.
  put32(24, 64);
  put32(28, 64);
  EXPECT_FALSE(Decode(big, 100, 100, false, img, error));
  EXPECT_NE(error.find("tiles"), std::string::npos) << error;
  // More components than any colour space and an alpha channel.
  std::string many = jpx_encode::EncodeJpx(8, 8, 9, false, Planes(8, 8, 9), OPJ_CLRSPC_UNSPECIFIED);
  ASSERT_FALSE(many.empty());
  EXPECT_FALSE(Decode(many, 8, 8, false, img, error));
  EXPECT_NE(error.find("components"), std::string::npos) << error;
}
