// Decoding of page data: forged sizes and damage fail cleanly.

#include "engine/image_codec.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QtEndian>

#include <zlib.h>

#include "engine_test_support.h"

namespace {

// Builds a PNG chunk: the data length as 4 big-endian bytes, the 4-byte type, the data, then a
// CRC-32 over type plus data. An empty IEND chunk comes out as 12 bytes.
QByteArray Chunk(const char* type, const QByteArray& data) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), out.data());
  const QByteArray body = QByteArray(type, 4) + data;
  out += body;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
  return out + crc;
}

// The header declares 60000x60000 8-bit RGB, about 10.8 GB of pixels, over 16 bytes of junk data.
// The format is still detected, but both decoders must refuse, and within 10 s.
TEST(ImageCodec, ForgedHugePngIsRefusedWithoutAllocating) {
  QByteArray ihdr(13, '\0');
  qToBigEndian<quint32>(60000, ihdr.data());
  qToBigEndian<quint32>(60000, ihdr.data() + 4);
  ihdr[8] = 8;  // bit depth
  ihdr[9] = 2;  // RGB
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", QByteArray(16, 'x')) +
                         Chunk("IEND", QByteArray());
  EXPECT_EQ(DetectImageFormat(png), kFifPng);
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(DecodeImage(png).has_value());
  EXPECT_FALSE(FreeImageToWebp(png).has_value());
  EXPECT_LT(t.elapsed(), 10000);
}

// The odd 21x13 size and the white mark at (0,0) expose flipped rows. Truncated JPEGs must not
// throw, and unknown bytes give a null image rather than no value. A RIFF header with a huge
// declared size, and a real WebP cut to 30 bytes, are not taken for WebP.
TEST(ImageCodec, DamageAndRoundTrip) {
  const QImage image = TestImage(21, 13, 9);
  std::optional<QImage> back = DecodeImage(PngBytes(image));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->size(), image.size());
  EXPECT_EQ(back->pixel(10, 10), image.pixel(10, 10));
  EXPECT_EQ(back->pixel(0, 0), image.pixel(0, 0));  // rows not flipped
  const QByteArray jpeg = JpegBytes(image);
  for (int cut : {0, 3, 10, 100}) EXPECT_NO_THROW(DecodeImage(jpeg.left(cut)));
  EXPECT_TRUE(DecodeImage(QByteArray("hello world"))->isNull());
  EXPECT_FALSE(LooksLikeWebp(QByteArray("RIFF\xff\xff\xff\x7fWEBPVP8 ", 16)));
  EXPECT_TRUE(LooksLikeWebp(WebpBytes(image)));
  EXPECT_FALSE(LooksLikeWebp(WebpBytes(image).left(30)));
}

}  // namespace
