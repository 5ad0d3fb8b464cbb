/*
 * Tests how image samples become colour values through per-component lookup tables, where 65536
 * counts as full intensity. Each map is built from a bit depth, an optional Decode array and an
 * optional colour space. IsOk reports whether these fit together, and GetGray and GetRGB read one
 * pixel at a sample index of an 8- or 16-bit row. Indexed and Separation spaces are checked
 * against palette entries and the tint transform's output.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_image_color_map.h"
#include "pdf/graphics/vn_pd_special_color_space.h"

namespace {

// MakeColorSpace gets only a raw pointer, so the parsed object is kept in the caller's holder
// after this call returns.
std::unique_ptr<TvnPDColorSpace> Space(TvnPDObjectPtr& AHolder, const std::string& AText) {
  AHolder = ParseObject(AText);
  return TvnPDColorSpace::MakeColorSpace(AHolder.get(), "");
}

TEST(ImageColorMap, GrayTablesAndDecode) {
  TvnPDDeviceGrayColorSpace gray;
  TvnPDImageColorMap plain(1, nullptr, &gray);
  ASSERT_TRUE(plain.IsOk());
  EXPECT_EQ(plain.GetLookup(0), (std::vector<int32_t>{0, 65536}));
  const std::vector<uint8_t> row = {1, 0};
  int64_t g = -1;
  plain.GetGray(row, 0, g);
  EXPECT_EQ(g, 65536);

  auto inverted = ParseObject("[1 0]");
  TvnPDImageColorMap inv(1, inverted.get(), &gray);
  // Decode [1 0] reverses the table: sample 0 maps to full intensity and sample 1 to zero.
  EXPECT_EQ(inv.GetLookup(0), (std::vector<int32_t>{65536, 0}));
  EXPECT_EQ(inv.GetDecodeLow(0), 1);
  EXPECT_EQ(inv.GetDecodeHigh(0), 0);

  // A bit depth of -1 is read as one bit.
  TvnPDImageColorMap minusOne(-1, nullptr, &gray);
  EXPECT_EQ(minusOne.GetNumberOfBits(), 1);

  // No colour space: one component 0..1, gray is the looked-up value.
  TvnPDImageColorMap mask(8, nullptr, nullptr);
  ASSERT_TRUE(mask.IsOk());
  EXPECT_EQ(mask.GetNumberOfPixelComps(), 1);
  const std::vector<uint8_t> m = {255};
  mask.GetGray(m, 0, g);
  EXPECT_EQ(g, 65536);
  TvnRGB rgb{-1, -1, -1};
  // With no colour space GetRGB writes nothing, so the -1 placed beforehand remains.
  mask.GetRGB(m, 0, rgb);
  EXPECT_EQ(rgb.R, -1);
}

TEST(ImageColorMap, RGBDecodeAndBadDecode) {
  TvnPDDeviceRGBColorSpace rgbSpace;
  auto decode = ParseObject("[0 1 0 1 0 1]");
  TvnPDImageColorMap map(8, decode.get(), &rgbSpace);
  ASSERT_TRUE(map.IsOk());
  EXPECT_EQ(map.GetNumberOfPixelComps(), 3);
  EXPECT_EQ(map.GetLookup(2)[255], 65536);
  EXPECT_EQ(map.GetLookup(2)[128], 32896);  // 128/255 of 65536, truncated
  const std::vector<uint8_t> row = {255, 128, 0, 7};
  TvnRGB rgb;
  map.GetRGB(row, 0, rgb);
  EXPECT_EQ(rgb.R, 65536);
  EXPECT_EQ(rgb.G, 32896);
  EXPECT_EQ(rgb.B, 0);
  // Starting at index 2 needs samples 2, 3 and 4, and sample 4 lies one past the end of the
  // four-sample row.
  rgb = {-1, -1, -1};
  map.GetRGB(row, 2, rgb);  // runs past the row: not read
  EXPECT_EQ(rgb.R, -1);

  // Each bad value makes the map unusable: four numbers for three components, a name instead of an
  // array, or a non-number entry. GetRGB then leaves rgb as it was.
  for (const char* bad : {"[0 1 0 1]", "/Decode", "[0 1 0 1 0 x]"}) {
    auto d = ParseObject(bad);
    TvnPDImageColorMap m(8, d.get(), &rgbSpace);
    EXPECT_FALSE(m.IsOk()) << bad;
    m.GetRGB(row, 0, rgb);
    EXPECT_EQ(rgb.R, -1);
  }
  for (int bits : {0, 17, 32, -2}) EXPECT_FALSE(TvnPDImageColorMap(bits, nullptr, &rgbSpace).IsOk()) << bits;

  // 16-bit samples.
  TvnPDImageColorMap wide(16, nullptr, &rgbSpace);
  ASSERT_TRUE(wide.IsOk());
  const std::vector<uint16_t> row16 = {65535, 0, 32768};
  // 65535 maps to exactly 65536, and 32768 maps to 32768 * 65536 / 65535 = 32768.5, truncated to
  // 32768.
  wide.GetRGB(row16, 0, rgb);
  EXPECT_EQ(rgb.R, 65536);
  EXPECT_EQ(rgb.G, 0);
  EXPECT_EQ(rgb.B, 32768);
}

TEST(ImageColorMap, IndexedImage) {
  TvnPDObjectPtr holder;
  auto idx = Space(holder, "[/Indexed /DeviceRGB 1 <FF000000FF00>]");
  TvnPDImageColorMap map(8, nullptr, idx.get());
  ASSERT_TRUE(map.IsOk());
  // For an Indexed space the decode range runs to 2^8 - 1 = 255, the largest 8-bit sample, not to
  // the palette's highest index of 1.
  EXPECT_EQ(map.GetDecodeHigh(0), 255);
  const struct {
    uint8_t Sample;
    int64_t R, G;
  } kCases[] = {{0, 65536, 0}, {1, 0, 65536}, {2, 0, 65536}, {255, 0, 65536}};
  for (const auto& c : kCases) {
    const std::vector<uint8_t> row = {c.Sample};
    TvnRGB rgb;
    map.GetRGB(row, 0, rgb);
    EXPECT_EQ(rgb.R, c.R) << int(c.Sample);
    EXPECT_EQ(rgb.G, c.G) << int(c.Sample);
    EXPECT_EQ(rgb.B, 0);
  }
  // A sample larger than the bit depth allows (a caller's unpacking
  // mistake) reads the last entry, not past the table.
  TvnPDImageColorMap one(1, nullptr, idx.get());
  const std::vector<uint8_t> big = {200};
  TvnRGB rgb;
  one.GetRGB(big, 0, rgb);
  EXPECT_EQ(rgb.G, 65536);

  auto noBase = Space(holder, "[/Indexed /Foo 1 <FFFF>]");
  EXPECT_FALSE(TvnPDImageColorMap(8, nullptr, noBase.get()).IsOk());
}

TEST(ImageColorMap, SeparationImage) {
  TvnPDObjectPtr holder;
  auto sep = Space(holder,
                   "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 0 0] "
                   "/N 1 >>]");
  ASSERT_NE(sep, nullptr);
  TvnPDImageColorMap map(8, nullptr, sep.get());
  ASSERT_TRUE(map.IsOk());
  // The tint transform gives f(t) = C0 + t(C1 - C0). At sample 255 (t = 1) the four CMYK tables
  // hold 1, 0.5, 0 and 0 of 65536. Sample 51 gives t = 0.2, and 0.2 * 65536 = 13107.2 is
  // truncated.
  EXPECT_EQ(map.GetLookup(0)[255], 65536);
  EXPECT_EQ(map.GetLookup(1)[255], 32768);
  EXPECT_EQ(map.GetLookup(3)[255], 0);
  EXPECT_EQ(map.GetLookup(0)[51], 13107);  // f(0.2) = 0.2
  TvnPDDeviceCMYKColorSpace cmyk;
  TvnColor c{};
  c.Comps[0] = 65536;
  c.Comps[1] = 32768;
  // The expected RGB comes from converting the same CMYK components directly, so the test needs no
  // fixed RGB numbers.
  TvnRGB want, got;
  cmyk.GetRGB(c, want);
  const std::vector<uint8_t> row = {255};
  map.GetRGB(row, 0, got);
  EXPECT_EQ(got.R, want.R);
  EXPECT_EQ(got.G, want.G);
  EXPECT_EQ(got.B, want.B);

  auto noAlt = Space(holder, "[/Separation /Spot /Foo /Identity]");
  EXPECT_FALSE(TvnPDImageColorMap(8, nullptr, noAlt.get()).IsOk());
}

}  // namespace
