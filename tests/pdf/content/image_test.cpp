#include "pdf/content/vn_pd_image.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/pdf/graphics/graphics_test_util.h"

namespace {

struct Surface {
  cairo_surface_t* S;
  explicit Surface(cairo_surface_t* AS) : S(AS) {}
  ~Surface() { cairo_surface_destroy(S); }
  int W() const { return cairo_image_surface_get_width(S); }
  int H() const { return cairo_image_surface_get_height(S); }
  uint32_t At(int AX, int AY) const {
    const uint8_t* d = cairo_image_surface_get_data(S);
    return *reinterpret_cast<const uint32_t*>(d + size_t(AY) * cairo_image_surface_get_stride(S) + size_t(AX) * 4);
  }
};

std::string Hex(const std::string& ABytes) {
  static const char* k = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : ABytes) {
    out += k[c >> 4];
    out += k[c & 15];
  }
  return out + ">";
}

TEST(ImageTest, DictionaryReads) {
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/W 4 /H 2 /BPC 8 /CS /DeviceGray", "12345678"),  // 3
      TGraphicsTestPdf::Stream("/Width 4 /Height 2 /ImageMask true", "ab"),      // 4
      TGraphicsTestPdf::Stream("/Width 1.5 /Interpolate true", ""),             // 5
  });
  TvnPDImage a(&pdf.Doc(), nullptr, pdf.Obj(3));
  EXPECT_EQ(a.GetWidth(), 4);
  EXPECT_EQ(a.GetHeight(), 2);
  EXPECT_EQ(a.GetBitsPerComponent(), 8);
  EXPECT_FALSE(a.GetImageMask());
  ASSERT_NE(a.GetColorSpace(), nullptr);
  TvnPDImage b(&pdf.Doc(), nullptr, pdf.Obj(4));
  EXPECT_EQ(b.GetBitsPerComponent(), 1);
  EXPECT_TRUE(b.GetImageMask());
  TvnPDImage c(&pdf.Doc(), nullptr, pdf.Obj(5));
  EXPECT_EQ(c.GetWidth(), 0);
  EXPECT_EQ(c.GetHeight(), -1);
  EXPECT_FALSE(c.Interpolate());
  EXPECT_THROW(c.DecodeToSurface(100, 100), ExImageError);
}

TEST(ImageTest, RowUnpackingByDepth) {
  // Two rows of 3 grey pixels at 1, 2 and 4 bits: each row starts on a byte.
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Width 3 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray", "\xA0\x40"),
      TGraphicsTestPdf::Stream("/Width 3 /Height 2 /BitsPerComponent 2 /ColorSpace /DeviceGray", "\x1B\xE4"),
      TGraphicsTestPdf::Stream("/Width 3 /Height 2 /BitsPerComponent 4 /ColorSpace /DeviceGray", std::string("\x0F\x80\xF0\x00", 4)),
  });
  struct Case {
    uint32_t Obj;
    uint8_t Expected[6];
  } cases[] = {
      {3, {255, 0, 255, 0, 255, 0}},
      {4, {0, 85, 170, 255, 170, 85}},
      {5, {0, 255, 136, 255, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Obj);
    TvnPDImage img(&pdf.Doc(), nullptr, pdf.Obj(k.Obj));
    Surface s(img.DecodeToSurface(100, 100));
    ASSERT_EQ(s.W(), 3);
    ASSERT_EQ(s.H(), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.At(i % 3, i / 3) & 0xFF, k.Expected[i]) << i;
  }
}

TEST(ImageTest, StencilMaskPaintsTheFillColour) {
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /ImageMask true", "\x40"),
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /ImageMask true /Decode [1 0]", "\x40"),
  });
  TvnPDImage plain(&pdf.Doc(), nullptr, pdf.Obj(3));
  plain.SetFillColor(1, 0, 0);
  Surface a(plain.DecodeToSurface(10, 10));
  EXPECT_EQ(a.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(a.At(1, 0), 0u);
  TvnPDImage inverted(&pdf.Doc(), nullptr, pdf.Obj(4));
  inverted.SetFillColor(0, 0, 1);
  Surface b(inverted.DecodeToSurface(10, 10));
  EXPECT_EQ(b.At(0, 0), 0u);
  EXPECT_EQ(b.At(1, 0), 0xFF0000FFu);
}

TEST(ImageTest, ColourKeyMakesPixelsTransparent) {
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(
      "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Mask [0 10 0 10 0 10]",
      std::string("\x05\x0A\x00\x05\x0B\x00", 6))});
  TvnPDImage img(&pdf.Doc(), nullptr, pdf.Obj(3));
  EXPECT_FALSE(img.GetImageMask());
  Surface s(img.DecodeToSurface(10, 10));
  EXPECT_EQ(s.At(0, 0) >> 24, 0u);
  EXPECT_EQ(s.At(1, 0) >> 24, 255u);
  EXPECT_TRUE(img.GetImageMask());
}

TEST(ImageTest, SoftMasksGiveAlphaAndAreScaledToTheImage) {
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 4 0 R",
                               std::string("\x00\x00", 2)),                                           // 3
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1 0]",
                               std::string("\x00\xFF", 2)),                                           // 4
      TGraphicsTestPdf::Stream("/Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 6 0 R",
                               std::string(8, '\0')),                                                 // 5
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                               std::string("\x80\xFF", 2)),                                           // 6
      TGraphicsTestPdf::Stream("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Mask 8 0 R",
                               std::string(12, '\0')),                                                // 7
      TGraphicsTestPdf::Stream("/Width 1 /Height 1 /ImageMask true", std::string("\x00", 1)),        // 8
  });
  TvnPDImage same(&pdf.Doc(), nullptr, pdf.Obj(3));
  Surface a(same.DecodeToSurface(10, 10));
  EXPECT_EQ(a.At(0, 0) >> 24, 255u);  // inverted decode: mask byte 0 is opaque
  EXPECT_EQ(a.At(1, 0) >> 24, 0u);
  TvnPDImage scaled(&pdf.Doc(), nullptr, pdf.Obj(5));
  Surface b(scaled.DecodeToSurface(10, 10));
  ASSERT_EQ(b.W(), 4);
  // The half-grey mask stays half transparent, not made opaque.
  EXPECT_EQ(b.At(0, 0) >> 24, 0x80u);
  EXPECT_EQ(b.At(1, 1) >> 24, 0x80u);
  EXPECT_EQ(b.At(3, 1) >> 24, 0xFFu);
  TvnPDImage masked(&pdf.Doc(), nullptr, pdf.Obj(7));
  Surface c(masked.DecodeToSurface(10, 10));
  ASSERT_EQ(c.W(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(c.At(x, y), 0xFF000000u);
}

TEST(ImageTest, MaskFinerThanItsImageKeepsItsResolution) {
  // A 1 x 1 image under a 4 x 1 stencil mask (bits 1010) and under a 4 x 1
  // soft mask: the surface takes the mask's size, within the size asked.
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask 4 0 R",
                               std::string(1, '\0')),                                       // 3
      TGraphicsTestPdf::Stream("/Width 4 /Height 1 /ImageMask true", "\xA0"),                // 4
      TGraphicsTestPdf::Stream("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 6 0 R",
                               std::string(1, '\0')),                                       // 5
      TGraphicsTestPdf::Stream("/Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                               std::string("\x00\x40\x80\xFF", 4)),                         // 6
  });
  TvnPDImage stencil(&pdf.Doc(), nullptr, pdf.Obj(3));
  Surface a(stencil.DecodeToSurface(100, 100));
  ASSERT_EQ(a.W(), 4);
  ASSERT_EQ(a.H(), 1);
  const uint32_t want[4] = {0, 255, 0, 255};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(a.At(x, 0) >> 24, want[x]) << x;
  TvnPDImage soft(&pdf.Doc(), nullptr, pdf.Obj(5));
  Surface b(soft.DecodeToSurface(100, 100));
  ASSERT_EQ(b.W(), 4);
  EXPECT_EQ(b.At(1, 0) >> 24, 0x40u);
  EXPECT_EQ(b.At(3, 0) >> 24, 0xFFu);
  // The place on the page still bounds the surface.
  TvnPDImage small(&pdf.Doc(), nullptr, pdf.Obj(3));
  Surface c(small.DecodeToSurface(2, 2));
  EXPECT_EQ(c.W(), 2);
}

std::string MakeJpeg(int AW, int AH, uint8_t AR, uint8_t AG, uint8_t AB) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = AW;
  c.image_height = AH;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(AW) * 3);
  for (int x = 0; x < AW; ++x) row[size_t(x) * 3] = AR, row[size_t(x) * 3 + 1] = AG, row[size_t(x) * 3 + 2] = AB;
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(buf), size);
  std::free(buf);
  jpeg_destroy_compress(&c);
  return out;
}

TEST(ImageTest, JpegDecodesIntoTheSurfaceAndScalesDown) {
  std::string jpeg = MakeJpeg(64, 32, 200, 20, 20);
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Width 64 /Height 32 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                               "/Filter [/ASCIIHexDecode /DCTDecode]",
                               Hex(jpeg)),
      TGraphicsTestPdf::Stream("/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /JPXDecode",
                               "not really"),
  });
  TvnPDImage img(&pdf.Doc(), nullptr, pdf.Obj(3));
  ASSERT_EQ(img.GetImageType(), stDCT);
  Surface full(img.DecodeToSurface(1000, 1000));
  ASSERT_EQ(full.W(), 64);
  ASSERT_EQ(full.H(), 32);
  uint32_t p = full.At(10, 10);
  EXPECT_NEAR(int((p >> 16) & 0xFF), 200, 6);
  EXPECT_NEAR(int((p >> 8) & 0xFF), 20, 6);
  TvnPDImage small(&pdf.Doc(), nullptr, pdf.Obj(3));
  Surface half(small.DecodeToSurface(16, 8));
  EXPECT_EQ(half.W(), 16);
  EXPECT_EQ(half.H(), 8);
  EXPECT_NEAR(int((half.At(3, 3) >> 16) & 0xFF), 200, 6);
  TvnPDImage jpx(&pdf.Doc(), nullptr, pdf.Obj(4));
  try {
    cairo_surface_destroy(jpx.DecodeToSurface(10, 10));
    FAIL() << "JPEG 2000 decoded";
  } catch (const ExImageError& e) {
    EXPECT_NE(std::string(e.what()).find("JPEG 2000"), std::string::npos);
  }
}

TEST(ImageTest, HugeImageIsSampledDownWithinTheCap) {
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream(
      "/Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace /DeviceRGB", "short data")});
  TvnPDImage img(&pdf.Doc(), nullptr, pdf.Obj(3));
  auto start = std::chrono::steady_clock::now();
  Surface s(img.DecodeToSurface(1240, 1754));
  EXPECT_EQ(s.W(), 1240);
  EXPECT_EQ(s.H(), 1754);
  EXPECT_EQ(s.At(1000, 1000), 0xFFFFFFFFu);  // past the data: 0xFF samples
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
  int w, h;
  TvnPDImage::OutputSize(100000, 100000, 100000, 100000, w, h);
  EXPECT_LE(int64_t(w) * h, kMaxImageSurfacePixels);
}

}  // namespace

namespace {

TEST(ImageTest, InlineImageDecodesThroughItsFilters) {
  TvnPDObjectPtr obj = ParseObject("<< /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                                   "/Filter /ASCIIHexDecode >>");
  ASSERT_TRUE(obj && obj->IsDict());
  std::unique_ptr<TvnPDDictionary> dict(static_cast<TvnPDDictionary*>(obj.release()));
  TvnPDImage img(nullptr, nullptr, std::move(dict), "00FF>");
  EXPECT_TRUE(img.IsInlineImage());
  Surface s(img.DecodeToSurface(10, 10));
  EXPECT_EQ(s.At(0, 0), 0xFF000000u);
  EXPECT_EQ(s.At(1, 0), 0xFFFFFFFFu);
}

}  // namespace
