/*
 * Checks the BMP reader and the content writer's image insertion using bitmaps built here byte by
 * byte. Bmp24 lays out a 24-bit file through Put32, filling it from a pixel function such as
 * Quad's 2 x 2 red, green, blue and white. ReadBMP is tested for row order, a 1-bit palette and
 * damaged headers. Each InsertImage call then goes to a fresh TWriterTestDoc, whose page text and
 * resources are compared byte for byte: inline samples, CCITT headers, XObject dictionaries,
 * rotation, and input that is not a bitmap.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/content/vn_bmp_reader.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "writer_test_util.h"

namespace {

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A 24-bit bottom-up BMP file of AWidth x AHeight; APixel(x, y) gives RGB.
std::string Bmp24(int AWidth, int AHeight, uint32_t (*APixel)(int, int)) {
  // Width 2 needs 6 bytes of pixels, padded to a stride of 8.
  const int stride = (AWidth * 3 + 3) / 4 * 4;
  std::string s(54 + static_cast<size_t>(stride) * AHeight, '\0');
  s[0] = 'B', s[1] = 'M';
  // Unlike the CCITT corpus helper, this one also fills in the file size at offset 2.
  Put32(s, 2, static_cast<uint32_t>(s.size()));
  Put32(s, 10, 54);
  Put32(s, 14, 40);
  Put32(s, 18, static_cast<uint32_t>(AWidth));
  Put32(s, 22, static_cast<uint32_t>(AHeight));
  s[26] = 1, s[28] = 24;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const uint32_t c = APixel(x, y);
      const size_t at = 54 + static_cast<size_t>(AHeight - 1 - y) * stride + x * 3;
      // BMP stores blue, green, red, so the low byte of 0xRRGGBB is written first.
      s[at] = static_cast<char>(c), s[at + 1] = static_cast<char>(c >> 8), s[at + 2] = static_cast<char>(c >> 16);
    }
  return s;
}

uint32_t Quad(int x, int y) {
  // The top row is red then green, and the second row is blue then white.
  static const uint32_t c[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
  return c[y & 1][x & 1];
}

TEST(BmpReader, ReadsRowsTopDownAsRGB) {
  const TvnRGBBitmap b = ReadBMP(Bmp24(2, 2, Quad));
  ASSERT_EQ(b.Width, 2);
  ASSERT_EQ(b.Height, 2);
  // Red, green, blue, white: the reader returns rows top-down even though the file stores them
  // bottom-up.
  EXPECT_EQ(b.RGB, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(BinarizeBitmap(b), (std::vector<uint8_t>{1, 0, 1, 0}));  // red and blue are dark
}

// The 8 extra header bytes are a two-entry palette; entry 0 stays all zero, so it is black.
TEST(BmpReader, OneBitPaletteAndTopDown) {
  // 3 x 2, 1 bit, palette black/white, top-down (negative height).
  std::string s(62 + 8, '\0');
  s[0] = 'B', s[1] = 'M';
  Put32(s, 10, 62);
  Put32(s, 14, 40);
  Put32(s, 18, 3);
  // With a negative height the rows are stored top-down; each 1-byte row is padded to 4, so rows
  // start at 62 and 66.
  Put32(s, 22, static_cast<uint32_t>(-2));
  s[26] = 1, s[28] = 1;
  Put32(s, 58, 0xFFFFFF);  // entry 1 white
  s[62] = static_cast<char>(0xA0);  // 1 0 1
  s[66] = static_cast<char>(0x40);  // 0 1 0
  const TvnRGBBitmap b = ReadBMP(s);
  // Row 0 is indices 1 0 1, which map to white, black, white and binarize to 0 1 0; row 1 is the
  // reverse.
  EXPECT_EQ(BinarizeBitmap(b), (std::vector<uint8_t>{0, 1, 0, 1, 0, 1}));
}

// Each copy changes one header field of a good 4 x 4 file: 100000 x 100000 dimensions against 4 x
// 4 data, a nonzero compression field, bit depth 7, and a pixel offset past the end.
TEST(BmpReader, RejectsDamagedFiles) {
  const std::string good = Bmp24(4, 4, Quad);
  struct TBad {
    const char* Name;
    std::string Data;
  } bad[] = {{"empty", ""}, {"not bmp", "PK" + good.substr(2)}, {"truncated data", good.substr(0, good.size() - 1)}};
  std::string huge = good;
  Put32(huge, 18, 100000);
  Put32(huge, 22, 100000);
  std::string compressed = good;
  Put32(compressed, 30, 1);
  std::string depth = good;
  depth[28] = 7;
  std::string offset = good;
  Put32(offset, 10, 0xFFFFFFF0u);
  for (const auto& b : bad) EXPECT_THROW(ReadBMP(b.Data), ExBitmapError) << b.Name;
  for (const std::string* d : {&huge, &compressed, &depth, &offset}) EXPECT_THROW(ReadBMP(*d), ExBitmapError);
}

RefPtr<TvnStream> BmpStream(const std::string& AData) { return RefPtr<TvnStream>(TvnMemoryStream::Create(AData)); }

TEST(ContentWriterImage, InlineRGBHasOneSpaceAfterID) {
  TWriterTestDoc doc({TWriterPage{}});
  auto s = BmpStream(Bmp24(2, 2, Quad));
  // The arguments are x 100, top y 700, width 200, height 100; the image origin is therefore 700 -
  // 100 = 600, as in the expected cm.
  doc.Writer(0).InsertImage(100, 700, s.get(), ofBMP, true, 200, 100, 0, iofBMP);
  // The 2 x 2 RGB samples, top-down, written raw after exactly one space following ID.
  const std::string samples("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12);
  EXPECT_EQ(doc.Text(0), "q\r\n0 g 0 G\r\n200.000 0.000 0.000 100.000 100.000 600.000 cm\r\n"
                         "BI\r\n/W 2\r\n/H 2\r\n/CS /RGB\r\n/BPC 8\r\nID " + samples + "\r\nEI\r\nQ\r\n");
  // A JPEG request changes nothing: the samples are written as they are.
  TWriterTestDoc jpeg({TWriterPage{}});
  jpeg.Writer(0).InsertImage(100, 700, s.get(), ofJPEG, true, 200, 100, 0, iofBMP);
  EXPECT_EQ(jpeg.Text(0), doc.Text(0));
}

TEST(ContentWriterImage, InlineCCITTHeaderDescribesTheData) {
  TWriterTestDoc doc({TWriterPage{}});
  auto s = BmpStream(Bmp24(2, 2, Quad));
  // /K -1 marks CCITT Group 4; Columns and Rows come from the 2 x 2 bitmap, not the 20 x 20 drawn
  // size.
  doc.Writer(0).InsertImage(0, 100, s.get(), ofBMP, true, 20, 20, 0, iofCCITT4);
  const std::string text = doc.Text(0);
  EXPECT_NE(text.find("BI\r\n/W 2\r\n/H 2\r\n/BPC 1\r\n/CS /G\r\n/F /CCF\r\n/DP << /K -1 /Columns 2 /Rows 2 >>\r\nID "),
            std::string::npos);
}

TEST(ContentWriterImage, XObjectsForCCITTAndRGB) {
  struct TCase {
    TvnImageOutFormat Format;
    int K;
  } cases[] = {{iofCCITT4, -1}, {iofCCITT3, 0}, {iofBMP, 0}};
  for (const TCase& c : cases) {
    TWriterTestDoc doc({TWriterPage{}});
    auto s = BmpStream(Bmp24(2, 2, Quad));
    doc.Writer(0).InsertImage(10, 110, s.get(), ofBMP, false, 20, 20, 0, c.Format);
    const std::string text = doc.Text(0);
    const size_t slash = text.find('/');
    ASSERT_NE(slash, std::string::npos);
    // The resource name runs from the first slash, which here is the one before Do, up to the next
    // space.
    const std::string name = text.substr(slash + 1, text.find(' ', slash) - slash - 1);
    EXPECT_EQ(name.rfind("PPXbj", 0), 0u);
    // Top y 110 with height 20 puts the origin at 90.
    EXPECT_EQ(text, "q\r\n0 g 0 G\r\n20.000 0.000 0.000 20.000 10.000 90.000 cm\r\n/" + name + " Do\r\nQ\r\n");
    TvnPDDictionary* res = doc.Page(0)->GetResourceDict();
    ASSERT_NE(res, nullptr);
    auto* xobjects = static_cast<TvnPDDictionary*>(res->LookUp("XObject"));
    ASSERT_NE(xobjects, nullptr);
    TvnPDBaseObject* image = xobjects->LookUp(name);
    ASSERT_TRUE(image && image->IsStream());
    TvnPDDictionary* d = static_cast<TvnPDStream*>(image)->GetDict();
    // The dictionary keys must appear in exactly this order; the CCITT forms add Filter and
    // DecodeParms to the RGB list.
    const std::vector<std::string> keys = c.Format == iofBMP
        ? std::vector<std::string>{"Type", "Subtype", "Name", "Width", "Height", "ColorSpace", "Length", "BitsPerComponent"}
        : std::vector<std::string>{"Type", "Subtype", "Name", "Width", "Height", "ColorSpace", "Length",
                                   "BitsPerComponent", "Filter", "DecodeParms"};
    ASSERT_EQ(d->GetLength(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(d->GetKey(i), keys[i]);
    if (c.Format != iofBMP) {
      EXPECT_EQ(d->LookUpInt("BitsPerComponent", 0), 1);
      EXPECT_TRUE(d->LookUp("Filter")->IsName("CCITTFaxDecode"));
      EXPECT_EQ(static_cast<TvnPDDictionary*>(d->LookUp("DecodeParms"))->LookUpInt("K", 99), c.K);
    } else {
      // 12 is the 2 x 2 x 3 raw samples, with no filter applied.
      EXPECT_EQ(d->LookUpInt("Length", 0), 12);
    }
    // The new image must also be found through the page's parsed resources, not only in the
    // dictionary.
    EXPECT_NE(doc.Page(0)->GetResource()->LookUpXObject(name), nullptr);
  }
}

TEST(ContentWriterImage, RotationStaysInsideTheImage) {
  TWriterPage page;
  page.Rotate = 90;
  TWriterTestDoc doc({page});
  auto s = BmpStream(Bmp24(2, 2, Quad));
  doc.Writer(0).InsertImage(100, 500, s.get(), ofBMP, false, 200, 100, 0, iofBMP);
  const std::string text = doc.Text(0);
  // On a page rotated 90, the first cm maps shown coordinates onto the 612-point-wide page; the
  // image cm is then built as on an unrotated page, with origin 500 - 100 = 400.
  EXPECT_EQ(text.rfind("q\r\n0.000 1.000 -1.000 0.000 612.000 0.000 cm\r\n0 g 0 G\r\n"
                       "200.000 0.000 0.000 100.000 100.000 400.000 cm\r\n/", 0),
            0u)
      << text;
  // Angled: pivot at the lower-left corner turned about the upper-left one.
  TWriterTestDoc angled({TWriterPage{}});
  angled.Writer(0).InsertImage(100, 500, s.get(), ofBMP, false, 200, 100, 90, iofBMP);
  // Turning the lower-left corner (100, 400) by 90 degrees about the upper-left one (100, 500)
  // lands on (200, 500), the translation written here.
  EXPECT_EQ(angled.Text(0).rfind("q\r\n0 g 0 G\r\n1 0 0 1 200.000 500.000 cm\r\n0.000 1.000 -1.000 0.000 0 0 cm\r\n"
                                 "200.000 0.000 0.000 100.000 0 0 cm\r\n/", 0),
            0u)
      << angled.Text(0);
}

TEST(ContentWriterImage, NotABitmapWritesNothing) {
  TWriterTestDoc doc({TWriterPage{}});
  auto s = BmpStream("GIF89a");
  EXPECT_THROW(doc.Writer(0).InsertImage(0, 0, s.get(), ofBMP, true, 1, 1, 0, iofBMP), ExBitmapError);
  // The bitmap is rejected before anything is written, so the page text stays empty.
  EXPECT_EQ(doc.Text(0), "");
}

}  // namespace
