#include "pdf/component/vn_image_encoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

#include "pdf/component/limits.h"
#include "pdf/content/vn_bmp_reader.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace {

void PutLE16(std::string& AOut, uint16_t AValue) {
  AOut.push_back(char(AValue & 0xFF));
  AOut.push_back(char(AValue >> 8));
}
void PutLE32(std::string& AOut, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut.push_back(char((AValue >> (8 * i)) & 0xFF));
}
uint32_t LE32(std::string_view AData, size_t APos) {
  return uint32_t(uint8_t(AData[APos])) | uint32_t(uint8_t(AData[APos + 1])) << 8 |
         uint32_t(uint8_t(AData[APos + 2])) << 16 | uint32_t(uint8_t(AData[APos + 3])) << 24;
}

int Luminance(const uint8_t* P) { return (299 * P[0] + 587 * P[1] + 114 * P[2]) / 1000; }

// The 16 colours of the standard 4-bit palette.
constexpr uint8_t kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

int NearestVga(const uint8_t* P) {
  int best = 0, bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < 16; ++i) {
    const int dr = P[0] - kVga[i][0], dg = P[1] - kVga[i][1], db = P[2] - kVga[i][2];
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

}  // namespace

void EncodeBmp(const TvnRgbImage& AImage, TvnPixelFormat AFormat, bool AMonochrome, const TvnByteSink& AOut) {
  int bits = 24;
  if (AMonochrome || AFormat == pf1bit) bits = 1;
  else if (AFormat == pf4bit) bits = 4;
  else if (AFormat == pf8bit) bits = 8;
  else if (AFormat == pf15bit || AFormat == pf16bit) bits = 16;
  else if (AFormat == pf32bit) bits = 32;
  const bool bitFields = bits == 16 && AFormat == pf16bit && !AMonochrome;
  const uint32_t paletteEntries = bits <= 8 ? (1u << bits) : 0;
  const size_t width = size_t(std::max(0, AImage.Width));
  const size_t height = size_t(std::max(0, AImage.Height));
  const size_t rowBytes = ((width * size_t(bits) + 31) / 32) * 4;
  const uint64_t imageBytes = uint64_t(rowBytes) * height;
  const uint32_t headerBytes = 14 + 40 + (bitFields ? 12 : 0) + paletteEntries * 4;
  if (imageBytes + headerBytes > std::numeric_limits<uint32_t>::max())
    throw vnPDFUtils::EPDFException("The page image is too large for a BMP file");

  std::string head;
  head.reserve(headerBytes);
  head += "BM";
  PutLE32(head, uint32_t(headerBytes + imageBytes));
  PutLE32(head, 0);
  PutLE32(head, headerBytes);
  PutLE32(head, 40);
  PutLE32(head, uint32_t(width));
  PutLE32(head, uint32_t(height));
  PutLE16(head, 1);
  PutLE16(head, uint16_t(bits));
  PutLE32(head, bitFields ? 3 : 0);  // BI_BITFIELDS or BI_RGB
  PutLE32(head, uint32_t(imageBytes));
  PutLE32(head, AImage.XPelsPerMeter);
  PutLE32(head, AImage.YPelsPerMeter);
  PutLE32(head, paletteEntries);
  PutLE32(head, 0);
  if (bitFields) {
    PutLE32(head, 0xF800);
    PutLE32(head, 0x07E0);
    PutLE32(head, 0x001F);
  }
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    uint8_t r = 0, g = 0, b = 0;
    if (bits == 1) r = g = b = i ? 255 : 0;
    else if (bits == 4) r = kVga[i][0], g = kVga[i][1], b = kVga[i][2];
    else r = uint8_t((i >> 5) * 255 / 7), g = uint8_t(((i >> 2) & 7) * 255 / 7), b = uint8_t((i & 3) * 255 / 3);
    head.push_back(char(b));
    head.push_back(char(g));
    head.push_back(char(r));
    head.push_back(0);
  }
  AOut(head.data(), head.size());

  std::vector<char> row(rowBytes);
  for (size_t y = height; y-- > 0;) {
    std::fill(row.begin(), row.end(), 0);
    const uint8_t* p = AImage.Pixels.data() + y * width * 3;
    for (size_t x = 0; x < width; ++x, p += 3) {
      switch (bits) {
        case 1:
          if (Luminance(p) >= 128) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
          break;
        case 4:
          row[x / 2] = char(row[x / 2] | (NearestVga(p) << (x % 2 ? 0 : 4)));
          break;
        case 8:
          row[x] = char((p[0] >> 5) << 5 | (p[1] >> 5) << 2 | (p[2] >> 6));
          break;
        case 16: {
          const uint16_t v = bitFields ? uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3))
                                       : uint16_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
          row[2 * x] = char(v & 0xFF);
          row[2 * x + 1] = char(v >> 8);
          break;
        }
        case 32:
          row[4 * x] = char(p[2]), row[4 * x + 1] = char(p[1]), row[4 * x + 2] = char(p[0]);
          break;
        default:
          row[3 * x] = char(p[2]), row[3 * x + 1] = char(p[1]), row[3 * x + 2] = char(p[0]);
      }
    }
    AOut(row.data(), row.size());
  }
}

namespace {

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr AInfo) {
  auto* error = reinterpret_cast<TJpegError*>(AInfo->err);
  AInfo->err->format_message(AInfo, error->Message);
  std::longjmp(error->Jump, 1);
}

}  // namespace

namespace {

// What one JPEG compression needs and gives; passed by pointer so that
// nothing the error jump could clobber lives in registers.
struct TJpegJob {
  const TvnRgbImage* Image;
  bool Grey;
  int Quality;
  unsigned char* Buffer;
  unsigned long Size;
  std::vector<uint8_t>* GreyRow;
  char Message[JMSG_LENGTH_MAX];
};

// False (with the message) when libjpeg failed.
bool Compress(TJpegJob* AJob) {
  jpeg_compress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegErrorExit;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::memcpy(AJob->Message, error.Message, sizeof AJob->Message);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &AJob->Buffer, &AJob->Size);
  const TvnRgbImage& image = *AJob->Image;
  info.image_width = JDIMENSION(image.Width);
  info.image_height = JDIMENSION(image.Height);
  info.input_components = AJob->Grey ? 1 : 3;
  info.in_color_space = AJob->Grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, AJob->Quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const uint8_t* src = image.Pixels.data() + size_t(info.next_scanline) * size_t(image.Width) * 3;
    JSAMPROW row = const_cast<JSAMPROW>(src);
    if (AJob->Grey) {
      for (int32_t x = 0; x < image.Width; ++x) (*AJob->GreyRow)[size_t(x)] = uint8_t(Luminance(src + 3 * x));
      row = AJob->GreyRow->data();
    }
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

void EncodeJpeg(const TvnRgbImage& AImage, TvnJPEGPixelFormat AFormat, int32_t AQuality, const TvnByteSink& AOut) {
  if (AImage.Width <= 0 || AImage.Height <= 0 || AImage.Width > 65500 || AImage.Height > 65500)
    throw vnPDFUtils::EPDFException("The page image has no size a JPEG file can hold");
  std::vector<uint8_t> greyRow(size_t(AImage.Width));
  TJpegJob job{&AImage, AFormat == jf8Bit,
               AQuality >= 1 && AQuality <= 100 ? AQuality : TvnImageProperties::kDefaultJPEGQuality,
               nullptr, 0, &greyRow, {}};
  const bool done = Compress(&job);
  // libjpeg allocates the buffer with malloc; it is ours to free.
  std::unique_ptr<unsigned char, void (*)(void*)> buffer(job.Buffer, std::free);
  if (!done) throw vnPDFUtils::EPDFException(std::string("JPEG encoding failed: ") + job.Message);
  AOut(reinterpret_cast<const char*>(buffer.get()), job.Size);
}

bool DecodeBmp(std::string_view AData, TvnRgbImage& AImage) {
  TvnRGBBitmap bitmap;
  try {
    bitmap = ReadBMP(AData);
  } catch (const ExBitmapError&) {
    return false;
  }
  if (int64_t(bitmap.Width) * bitmap.Height > int64_t(kMaxTiffPagePixels)) return false;
  AImage.Width = bitmap.Width;
  AImage.Height = bitmap.Height;
  AImage.Pixels = std::move(bitmap.RGB);
  // Windows 3 and later headers record the resolution; OS/2 ones do not.
  const bool resolution = AData.size() >= 46 && LE32(AData, 14) >= 40;
  AImage.XPelsPerMeter = resolution ? LE32(AData, 38) : 0;
  AImage.YPelsPerMeter = resolution ? LE32(AData, 42) : 0;
  return true;
}
