/*
 * Encodes a page picture as a baseline JPEG through libjpeg, and reads a BMP file image into an
 * RGB picture. EncodeJpeg checks the size, fills a TJpegJob and passes it to Compress, whose error
 * handler jumps back through longjmp, so a libjpeg failure comes back as false with libjpeg's
 * message. The encoded bytes sit in a buffer libjpeg allocates; EncodeJpeg frees it after handing
 * it to AOut. DecodeBmp takes the pixels from ReadBMP and the resolution from the file header.
 */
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

// Four bytes at APos read little-endian; the caller keeps APos + 3 inside AData (bytes 28 00 00 00
// give 40).
uint32_t LE32(std::string_view AData, size_t APos) {
  return uint32_t(uint8_t(AData[APos])) | uint32_t(uint8_t(AData[APos + 1])) << 8 |
         uint32_t(uint8_t(AData[APos + 2])) << 16 | uint32_t(uint8_t(AData[APos + 3])) << 24;
}

// Manager comes first, so the jpeg_error_mgr pointer libjpeg keeps in info.err is also the address
// of the whole struct and can be cast back to it.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's error_exit, which would end the process: the message is formatted
// into the struct, then control jumps back to the setjmp in Compress.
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
  // Buffer and Size are filled in by libjpeg through jpeg_mem_dest.
  unsigned char* Buffer;
  unsigned long Size;
  // A scratch row of Image->Width bytes for grey output.
  std::vector<uint8_t>* GreyRow;
  char Message[JMSG_LENGTH_MAX];
};

// False (with the message) when libjpeg failed.
bool Compress(TJpegJob* AJob) {
  jpeg_compress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegErrorExit;
  // Nonzero only when JpegErrorExit jumps back here; the compressor's own memory is released and
  // the message copied into the job.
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
  // jpeg_set_defaults reads in_color_space, so the colour fields have to be set before it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, AJob->Quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Pixels are packed RGB with no row padding: row y starts at y * Width * 3 (width 100: row 2
    // starts at byte 600).
    const uint8_t* src = image.Pixels.data() + size_t(info.next_scanline) * size_t(image.Width) * 3;
    JSAMPROW row = const_cast<JSAMPROW>(src);
    if (AJob->Grey) {
      // Grey output: each pixel's luminance as one byte into the scratch row, which then stands in
      // for the RGB row.
      for (int32_t x = 0; x < image.Width; ++x) (*AJob->GreyRow)[size_t(x)] = uint8_t(RgbLuminance(src + 3 * x));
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
  // libjpeg takes no dimension above 65500.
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
    // ReadBMP reports a file it refuses by throwing ExBitmapError.
    bitmap = ReadBMP(AData);
  } catch (const ExBitmapError&) {
    return false;
  }
  // The product is taken in 64 bits so large sides cannot overflow before the comparison.
  if (int64_t(bitmap.Width) * bitmap.Height > int64_t(kMaxTiffPagePixels)) return false;
  AImage.Width = bitmap.Width;
  AImage.Height = bitmap.Height;
  AImage.Pixels = std::move(bitmap.RGB);
  // Windows 3 and later headers record the resolution; OS/2 ones do not.
  const bool resolution = AData.size() >= 46 && LE32(AData, 14) >= 40;
  // Offset 14 holds the info header size; 38 and 42 are the pixels-per-metre fields of headers of
  // 40 bytes or more. 0 stands for no resolution recorded.
  AImage.XPelsPerMeter = resolution ? LE32(AData, 38) : 0;
  AImage.YPelsPerMeter = resolution ? LE32(AData, 42) : 0;
  return true;
}
