/*
 * Keeps a page bitmap's pixels in a canvas made at the current size on request, and turns them
 * into a 24-bit BMP file image. Header builds the 54 header bytes from the size and resolution
 * fields. WriteRows converts the 32-bit canvas words to padded, bottom-up blue-green-red rows and
 * hands them out in blocks. SaveToString and SaveToFile both send the header first and then those
 * rows. ReadRgbRows gives top-down red-green-blue rows to other writers.
 */
#include "pdf/component/vn_bitmap.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "pdf/content/vn_canvas.h"

#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace {

// Little-endian stores into a string already sized by the caller; they never grow it.
void PutLE16(std::string& AOut, size_t APos, uint16_t AValue) {
  AOut[APos] = char(AValue & 0xFF);
  AOut[APos + 1] = char(AValue >> 8);
}

void PutLE32(std::string& AOut, size_t APos, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut[APos + i] = char((AValue >> (8 * i)) & 0xFF);
}

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

}  // namespace

TvnBitmap::TvnBitmap() = default;

TvnBitmap::~TvnBitmap() = default;

TvnCanvas* TvnBitmap::Canvas() {
  if (FWidth == 0 || FHeight == 0) {
    FCanvas.reset();
    return nullptr;
  }
  if (!FCanvas || FCanvas->Width() != FWidth || FCanvas->Height() != FHeight)
    FCanvas = std::make_unique<TvnCanvas>(FWidth, FHeight);
  return FCanvas.get();
}

bool TvnBitmap::Adopt(std::unique_ptr<TvnCanvas>& ACanvas) {
  if (!ACanvas || ACanvas->Width() != FWidth || ACanvas->Height() != FHeight) return false;
  FCanvas = std::move(ACanvas);
  return true;
}

uint32_t TvnBitmap::Pixel(int32_t X, int32_t Y) {
  // Reads FCanvas without calling Canvas, so a bitmap never drawn answers 0 here rather than
  // making a canvas.
  if (!FCanvas || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
  cairo_surface_t* surface = FCanvas->Surface();
  // Drawing cairo still holds back must reach the image memory before its bytes are read.
  cairo_surface_flush(surface);
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + size_t(Y) * size_t(cairo_image_surface_get_stride(surface));
  uint32_t v;
  std::memcpy(&v, row + size_t(X) * 4, 4);
  // The mask drops the top (alpha) byte of the word, leaving 0xRRGGBB.
  return v & 0xFFFFFF;
}

std::string TvnBitmap::Header() const {
  // Each BMP row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to
  // 16.
  const size_t rowBytes = (size_t(FWidth) * 3 + 3) & ~size_t(3);
  const size_t imageBytes = rowBytes * size_t(FHeight);
  const size_t headers = kFileHeaderSize + kInfoHeaderSize;
  // The size fields at bytes 2 and 34 are 32-bit, so a larger image cannot be described.
  if (imageBytes > 0xFFFFFFFFu - headers) throw vnPDFUtils::EPDFException("Bitmap too large for a BMP file");
  std::string out(headers, '\0');
  // BITMAPFILEHEADER
  out[0] = 'B';
  out[1] = 'M';
  PutLE32(out, 2, uint32_t(headers + imageBytes));
  PutLE32(out, 10, uint32_t(headers));
  // BITMAPINFOHEADER; a positive height means bottom-up rows.
  PutLE32(out, 14, uint32_t(kInfoHeaderSize));
  PutLE32(out, 18, uint32_t(FWidth));
  PutLE32(out, 22, uint32_t(FHeight));
  PutLE16(out, 26, 1);
  PutLE16(out, 28, 24);
  PutLE32(out, 30, 0);  // BI_RGB
  PutLE32(out, 34, uint32_t(imageBytes));
  PutLE32(out, 38, FXPelsPerMeter);
  PutLE32(out, 42, FYPelsPerMeter);
  return out;
}

void TvnBitmap::WriteRows(const std::function<void(const char*, size_t)>& AOut) {
  if (FWidth == 0 || FHeight == 0) return;
  const size_t rowBytes = (size_t(FWidth) * 3 + 3) & ~size_t(3);
  // Canvas() makes a white canvas when none exists yet; the size was checked non-zero above, so it
  // is not null.
  cairo_surface_t* surface = Canvas()->Surface();
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const size_t stride = size_t(cairo_image_surface_get_stride(surface));
  // Rows go out in blocks of about 256 KB: the file image is never held
  // whole in memory.
  const size_t blockRows = std::max<size_t>(1, (size_t(256) << 10) / rowBytes);
  std::vector<char> block(blockRows * rowBytes, '\0');
  size_t filled = 0;
  // The file stores the bottom row first, so the canvas is walked from its last row up.
  for (int32_t y = FHeight - 1; y >= 0; --y) {
    const unsigned char* src = data + size_t(y) * stride;
    char* dst = block.data() + filled * rowBytes;
    // Native-endian 0xAARRGGBB words, opaque (the page is drawn over
    // white), so the colour needs no un-premultiplying.
    for (int32_t x = 0; x < FWidth; ++x, src += 4, dst += 3) {
      uint32_t v;
      std::memcpy(&v, src, 4);
      // The low byte of the word is blue, so the bytes come out blue, green, red as BMP rows hold
      // them.
      dst[0] = char(v & 0xFF);
      dst[1] = char((v >> 8) & 0xFF);
      dst[2] = char((v >> 16) & 0xFF);
    }
    // A block is handed out when full, and the last, partly filled block when row 0 is done.
    if (++filled == blockRows || y == 0) {
      AOut(block.data(), filled * rowBytes);
      filled = 0;
    }
  }
}

void TvnBitmap::ReadRgbRows(const std::function<void(int32_t ARow, const uint8_t* ARgb)>& AOut) {
  if (FWidth == 0 || FHeight == 0) return;
  cairo_surface_t* surface = Canvas()->Surface();
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const size_t stride = size_t(cairo_image_surface_get_stride(surface));
  std::vector<uint8_t> row(size_t(FWidth) * 3);
  for (int32_t y = 0; y < FHeight; ++y) {
    const unsigned char* src = data + size_t(y) * stride;
    uint8_t* dst = row.data();
    for (int32_t x = 0; x < FWidth; ++x, src += 4, dst += 3) {
      uint32_t v;
      std::memcpy(&v, src, 4);
      // Unlike the BMP rows, these bytes are in red, green, blue order.
      dst[0] = uint8_t((v >> 16) & 0xFF);
      dst[1] = uint8_t((v >> 8) & 0xFF);
      dst[2] = uint8_t(v & 0xFF);
    }
    AOut(y, row.data());
  }
}

std::string TvnBitmap::SaveToString() {
  std::string out = Header();
  WriteRows([&](const char* AData, size_t ASize) { out.append(AData, ASize); });
  return out;
}

void TvnBitmap::SaveToFile(const std::filesystem::path& AFileName) {
  // Row by row into the file, as every file is written: a failed write
  // leaves no half-written bitmap for a reader to take as a page, and a
  // bitmap already there as it was.
  auto fail = [&](const char* AWhat, const EFileTargetError& AError) {
    throw vnPDFUtils::EPDFException(std::string(AWhat) + " \"" + AFileName.string() + "\". " +
                                    AError.ReasonAbout(AFileName));
  };
  // The writer is made inside the try, because opening may fail; fail always throws, so the writer
  // exists after that block.
  std::optional<TvnFileWriter> file;
  try {
    file.emplace(TvnFileWriter::Replacing(AFileName));
  } catch (const EFileTargetError& e) {
    fail("Cannot create file", e);
  }
  try {
    file->Write(Header());
    WriteRows([&](const char* AData, size_t ASize) { file->Write(std::string_view(AData, ASize)); });
    file->Commit();
  } catch (const EFileTargetError& e) {
    fail("Cannot write file", e);
  }
}
