// The image XObject's export: JPEG data as the file holds it, bilevel
// images as raw PBM, everything else as BMP; the stencil colour of the
// painting state, the soft mask's alpha reader and the tables nothing
// fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/component/vn_image_encoders.h"
#include "pdf/content/vn_bmp_reader.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/content/vn_pd_state.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "tests/pdf/graphics/graphics_test_util.h"

namespace {

std::string Hex(const std::string& ABytes) {
  static const char* k = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : ABytes) out += {k[c >> 4], k[c & 15]};
  return out + ">";
}

// A JPEG of AW x AH in one colour (grey when AGrey).
std::string Jpeg(int AW, int AH, bool AGrey) {
  TvnRgbImage image;
  image.Width = AW;
  image.Height = AH;
  image.Pixels.assign(size_t(AW) * AH * 3, 0);
  for (size_t i = 0; i < image.Pixels.size(); i += 3) image.Pixels[i] = 200, image.Pixels[i + 1] = 40;
  std::string out;
  EncodeJpeg(image, AGrey ? jf8Bit : jf24Bit, 90, [&](const char* AData, size_t ASize) { out.append(AData, ASize); });
  return out;
}

// The bytes written and the format reported.
struct TExport {
  std::string Data;
  TvnOutFormat Format;
  int64_t Position;
};

TExport Export(TvnPDImage& AImage, bool AJpegAsJpeg, TvnOutFormat AStart = ofPPM) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  TExport e{{}, AStart, 0};
  AImage.SaveToStream(out.get(), AJpegAsJpeg, e.Format);
  e.Position = out->GetPosition();
  e.Data = out->GetMemStore()->Data();
  return e;
}

TEST(ImageExport, BilevelImageIsARawPbmWithItsDecodeApplied) {
  // 10 x 3, one bit: two bytes a row. PBM's 1 is black: a sample 0 is
  // black (or paints) unless /Decode turns the range round.
  const std::string rows("\x0F\xC0\xF0\x3F\xAA\x55", 6);
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Width 10 /Height 3 /BitsPerComponent 1 /ColorSpace /DeviceGray /Decode [1 0]", rows),
      TGraphicsTestPdf::Stream("/Width 10 /Height 3 /ImageMask true", rows.substr(0, 4)),
      TGraphicsTestPdf::Stream("/Width 10 /Height 3 /BitsPerComponent 1 /ColorSpace /DeviceGray", rows),
      TGraphicsTestPdf::Stream("/Width 10 /Height 3 /BitsPerComponent 1 /ColorSpace /DeviceGray /Decode [0 1]", rows),
      TGraphicsTestPdf::Stream("/Width 10 /Height 3 /ImageMask true /Decode [1 0]", rows),
  });
  std::string inverted;
  for (char c : rows) inverted += char(~c);
  const struct {
    uint32_t Obj;
    std::string Rows;
  } cases[] = {{3, rows}, {5, inverted}, {6, inverted}, {7, rows}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Obj);
    TvnPDImage image(&pdf.Doc(), nullptr, pdf.Obj(c.Obj));
    const TExport e = Export(image, false);
    EXPECT_EQ(e.Format, ofPBM);
    EXPECT_EQ(e.Position, 0);
    EXPECT_EQ(e.Data, "P4\r10 3\r" + c.Rows);
  }
  // A stencil mask is one bit of one component too; rows past the end of
  // its data are written as 0.
  TvnPDImage mask(&pdf.Doc(), nullptr, pdf.Obj(4));
  const TExport m = Export(mask, true);
  EXPECT_EQ(m.Format, ofPBM);
  EXPECT_EQ(m.Data, "P4\r10 3\r" + inverted.substr(0, 4) + std::string(2, '\0'));
}

TEST(ImageExport, JpegDataLeavesAsTheFileHoldsIt) {
  const std::string rgb = Jpeg(16, 8, false), grey = Jpeg(16, 8, true);
  TGraphicsTestPdf pdf({
      // Line ends before the data are dropped, the data itself is not
      // touched (an ASCIIHex layer in front changes nothing).
      TGraphicsTestPdf::Stream("/Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                               "/Filter [/ASCIIHexDecode /DCTDecode]",
                               Hex("\r\n" + rgb)),
      TGraphicsTestPdf::Stream("/Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                               "/Filter [/ASCIIHexDecode /DCTDecode]",
                               Hex(grey)),
  });
  struct {
    uint32_t Obj;
    bool AsJpeg;
    TvnOutFormat Format;
  } cases[] = {
      {3, true, ofJPEG},   // three components
      {3, false, ofBMP},   // decoded when not asked for the JPEG
      {4, true, ofBMP},    // one component of 8 bits: decoded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Obj << " " << c.AsJpeg);
    TvnPDImage image(&pdf.Doc(), nullptr, pdf.Obj(c.Obj));
    const TExport e = Export(image, c.AsJpeg);
    EXPECT_EQ(e.Format, c.Format);
    EXPECT_EQ(e.Position, 0);
    if (c.Format == ofJPEG) {
      EXPECT_EQ(e.Data, rgb);
      continue;
    }
    const TvnRGBBitmap bmp = ReadBMP(e.Data);
    EXPECT_EQ(bmp.Width, 16);
    EXPECT_EQ(bmp.Height, 8);
  }
}

TEST(ImageExport, InlineJpegIsABitmapAndKeepsTheCallersFormat) {
  auto dict = std::make_unique<TvnPDDictionary>(static_cast<TvnPDBaseDoc*>(nullptr));
  dict->Add("Width", std::make_unique<TvnPDInteger>(16));
  dict->Add("Height", std::make_unique<TvnPDInteger>(8));
  dict->Add("BitsPerComponent", std::make_unique<TvnPDInteger>(8));
  dict->Add("ColorSpace", std::make_unique<TvnPDName>("DeviceRGB"));
  dict->Add("Filter", std::make_unique<TvnPDName>("DCTDecode"));
  TvnPDImage inlined(nullptr, nullptr, std::move(dict), Jpeg(16, 8, false));
  const TExport e = Export(inlined, true, ofPPM);
  EXPECT_EQ(e.Format, ofPPM);
  EXPECT_EQ(ReadBMP(e.Data).Width, 16);
}

TEST(ImageExport, PlainSaveIsABitmapOverWhite) {
  TGraphicsTestPdf pdf({
      // 2 x 1 RGB, the second pixel keyed out by its colour.
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                               "/Mask [0 10 0 10 0 10]",
                               std::string("\xC8\x28\x00\x00\x00\x00", 6)),
      TGraphicsTestPdf::Stream("/Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", "x"),
  });
  TvnPDImage keyed(&pdf.Doc(), nullptr, pdf.Obj(3));
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create("old bytes");
  out->SetPosition(0, soEnd);
  keyed.SaveToStream(out.get());
  const TvnRGBBitmap bmp = ReadBMP(out->GetMemStore()->Data());
  ASSERT_EQ(bmp.Width, 2);
  EXPECT_EQ(std::vector<uint8_t>(bmp.RGB.begin(), bmp.RGB.end()), (std::vector<uint8_t>{200, 40, 0, 255, 255, 255}));
  // The JPEG-or-PBM form writes the samples alone: no colour key.
  TvnPDImage raw(&pdf.Doc(), nullptr, pdf.Obj(3));
  EXPECT_EQ(ReadBMP(Export(raw, true).Data).RGB[3], 0);
  // No width: nothing written.
  TvnPDImage sizeless(&pdf.Doc(), nullptr, pdf.Obj(4));
  RefPtr<TvnMemoryStream> none = TvnMemoryStream::Create();
  sizeless.SaveToStream(none.get());
  EXPECT_TRUE(none->GetMemStore()->Data().empty());
}

TEST(ImageExport, MaskFinerThanTheImageGivesTheBitmapItsSize) {
  // A black 2 x 1 image under a 4 x 2 checkerboard mask: the export keeps
  // the mask's detail rather than the image's grid.
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask 5 0 R",
                               std::string(2, '\0')),
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 6 0 R",
                               std::string(2, '\0')),
      TGraphicsTestPdf::Stream("/Width 4 /Height 2 /ImageMask true", std::string("\x50\xA0", 2)),
      TGraphicsTestPdf::Stream("/Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                               std::string("\xFF\x00\xFF\x00\x00\xFF\x00\xFF", 8)),
  });
  std::vector<uint8_t> checkerboard;
  for (int v : {0, 255, 0, 255, 255, 0, 255, 0}) checkerboard.insert(checkerboard.end(), 3, uint8_t(v));
  for (uint32_t obj : {3u, 4u}) {
    SCOPED_TRACE(obj);
    TvnPDImage image(&pdf.Doc(), nullptr, pdf.Obj(obj));
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
    image.SaveToStream(out.get());
    const TvnRGBBitmap bmp = ReadBMP(out->GetMemStore()->Data());
    EXPECT_EQ(bmp.Width, 4);
    EXPECT_EQ(bmp.Height, 2);
    EXPECT_EQ(bmp.RGB, checkerboard);
    TvnCairoSurface surface;
    image.SaveToBitmap(surface);
    ASSERT_TRUE(surface);
    EXPECT_EQ(cairo_image_surface_get_width(surface.get()), 4);
    EXPECT_EQ(cairo_image_surface_get_height(surface.get()), 2);
  }
}

TEST(ImageExport, StateColourSoftMaskReaderAndUnusedTables) {
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /ImageMask true", std::string("\x40", 1)),
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 5 0 R", "ab"),
      TGraphicsTestPdf::Stream("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                               std::string("\x00\x80", 2)),
  });
  TvnPDImage stencil(&pdf.Doc(), nullptr, pdf.Obj(3));
  TvnPDState state(72, 72, 0, nullptr);
  TvnColor red;
  red.Comps[0] = 65536;
  state.SetFillColorSpace(std::make_unique<TvnPDDeviceRGBColorSpace>());
  state.SetFillColor(red);
  stencil.SetState(&state);
  EXPECT_EQ(stencil.GetState(), &state);
  TvnCairoSurface bitmap;
  stencil.SaveToBitmap(bitmap);
  ASSERT_TRUE(bitmap);
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(bitmap.get()));
  EXPECT_EQ(px[0], 0xFFFF0000u);  // sample 0 paints the state's red
  EXPECT_EQ(px[1], 0u);           // sample 1 leaves the pixel clear

  TvnPDImage image(&pdf.Doc(), nullptr, pdf.Obj(4));
  EXPECT_EQ(image.AlphaComp(), -1);
  TvnPDImage* soft = image.GetSoftMask();
  ASSERT_NE(soft, nullptr);
  EXPECT_EQ(soft->AlphaComp(), 0x00);
  EXPECT_EQ(soft->AlphaComp(), 0x80);
  EXPECT_EQ(soft->AlphaComp(), -1);
  EXPECT_EQ(image.MaskImage(), nullptr);
  for (double d : image.Decode) ASSERT_EQ(d, -1.0);
}

}  // namespace
