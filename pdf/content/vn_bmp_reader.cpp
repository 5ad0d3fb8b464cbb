/*
 * Decodes an uncompressed BMP held in memory into a top-down 8-bit RGB buffer, and can reduce such
 * a buffer to a black-and-white map. ReadBMP reads header fields little-endian, then chooses masks
 * or a palette from the bit depth and compression. It checks the pixel count against
 * kMaxImageSamples and the row data against the file length before converting every pixel. Each
 * failed check throws through Fail.
 */
#include "pdf/content/vn_bmp_reader.h"

#include <array>

#include "pdf/content/limits.h"

namespace {

// Little-endian: the bytes 0x34 0x12 give 0x1234.
uint32_t U16(std::string_view d, size_t at) {
  return static_cast<uint8_t>(d[at]) | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 8;
}
uint32_t U32(std::string_view d, size_t at) { return U16(d, at) | U16(d, at + 2) << 16; }

[[noreturn]] void Fail(const char* AWhy) { throw ExBitmapError(std::string("Invalid bitmap: ") + AWhy); }

// The value of a bit-field mask scaled to 0 .. 255.
uint8_t Field(uint32_t AValue, uint32_t AMask) {
  // A zero mask would never end the shift loop below, so it yields 0.
  if (!AMask) return 0;
  // Moves the mask's lowest set bit down to bit 0 and scales by the field's maximum: mask 0x7C00
  // gives shift 10 and m = 31, so a field of 16 becomes 16*255/31 = 131.
  int shift = 0;
  while (!(AMask >> shift & 1)) ++shift;
  const uint32_t m = AMask >> shift;
  const uint64_t v = (AValue & AMask) >> shift;
  return static_cast<uint8_t>(v * 255 / m);
}

}  // namespace

TvnRGBBitmap ReadBMP(std::string_view d) {
  if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') Fail("no BMP header");
  const uint32_t dataOffset = U32(d, 10);
  const uint32_t headerSize = U32(d, 14);
  if (headerSize < 12 || 14 + static_cast<uint64_t>(headerSize) > d.size()) Fail("truncated header");
  int64_t width, height;
  uint32_t bpp, compression = 0, colorsUsed = 0;
  size_t paletteEntry = 4;
  // A 12-byte header has 16-bit sizes, no compression field and 3-byte palette entries.
  if (headerSize == 12) {
    width = U16(d, 18);
    height = static_cast<int16_t>(U16(d, 20));
    bpp = U16(d, 24);
    paletteEntry = 3;
  } else {
    if (headerSize < 40) Fail("unknown header");
    width = static_cast<int32_t>(U32(d, 18));
    height = static_cast<int32_t>(U32(d, 22));
    bpp = U16(d, 28);
    compression = U32(d, 30);
    colorsUsed = U32(d, 46);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) Fail("empty image");
  // Each side is at most 2^31 here, so the product fits in int64.
  if (width * height > kMaxImageSamples) Fail("too many pixels");
  uint32_t masks[3] = {0, 0, 0};
  if (compression == 3 || compression == 6) {  // bit fields
    if (bpp != 16 && bpp != 32) Fail("bit fields need 16 or 32 bits");
    // Headers of 52 bytes or more hold the masks inside themselves at offset 54; a 40-byte header
    // has them right after it.
    const size_t at = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
    if (at + 12 > d.size()) Fail("truncated masks");
    for (int i = 0; i < 3; ++i) masks[i] = U32(d, at + 4 * i);
  } else if (compression != 0) {
    Fail("compressed bitmaps are not supported");
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Fail("unsupported bit depth");
  std::array<std::array<uint8_t, 3>, 256> palette{};
  if (bpp <= 8) {
    const uint32_t maxColors = 1u << bpp;
    // A colour count of 0, or one not below 2^bpp, means the full table.
    const uint32_t count = colorsUsed && colorsUsed < maxColors ? colorsUsed : maxColors;
    size_t at = 14 + headerSize;
    if (compression == 3 || compression == 6) at += 12;
    for (uint32_t i = 0; i < count; ++i, at += paletteEntry) {
      if (at + 3 > d.size() || at + 3 > dataOffset) break;  // a short palette leaves black entries
      palette[i] = {static_cast<uint8_t>(d[at + 2]), static_cast<uint8_t>(d[at + 1]), static_cast<uint8_t>(d[at])};
    }
  }
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, and (72+31)/32*4 = 12 bytes.
  const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
  // This check bounds every pixel read below, since each read lies within height rows of stride
  // bytes after dataOffset.
  if (dataOffset > d.size() || stride * static_cast<uint64_t>(height) > d.size() - dataOffset)
    Fail("pixel data shorter than the header says");
  TvnRGBBitmap out;
  out.Width = static_cast<int32_t>(width);
  out.Height = static_cast<int32_t>(height);
  out.RGB.resize(static_cast<size_t>(width * height) * 3);
  for (int64_t y = 0; y < height; ++y) {
    // Rows are stored bottom-up unless the height was negative; the output always has the top row
    // first.
    const int64_t fileRow = topDown ? y : height - 1 - y;
    const size_t rowAt = dataOffset + static_cast<size_t>(fileRow * static_cast<int64_t>(stride));
    uint8_t* dst = out.RGB.data() + static_cast<size_t>(y * width) * 3;
    for (int64_t x = 0; x < width; ++x, dst += 3) {
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const uint64_t bit = static_cast<uint64_t>(x) * bpp;
          const uint8_t byte = static_cast<uint8_t>(d[rowAt + bit / 8]);
          // Pixels are packed from the high bit: at 1 bpp, pixel 10 is in byte 1, shifted right by
          // 8-1-2 = 5; the index stays below 2^bpp, inside the palette.
          const uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          dst[0] = palette[index][0], dst[1] = palette[index][1], dst[2] = palette[index][2];
          break;
        }
        case 24: {
          const size_t at = rowAt + static_cast<size_t>(x) * 3;
          dst[0] = static_cast<uint8_t>(d[at + 2]), dst[1] = static_cast<uint8_t>(d[at + 1]);
          dst[2] = static_cast<uint8_t>(d[at]);
          break;
        }
        default: {
          const uint32_t v = bpp == 16 ? U16(d, rowAt + static_cast<size_t>(x) * 2) : U32(d, rowAt + static_cast<size_t>(x) * 4);
          dst[0] = Field(v, masks[0]), dst[1] = Field(v, masks[1]), dst[2] = Field(v, masks[2]);
          break;
        }
      }
    }
  }
  return out;
}

std::vector<uint8_t> BinarizeBitmap(const TvnRGBBitmap& ABitmap) {
  std::vector<uint8_t> out(ABitmap.RGB.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t* p = ABitmap.RGB.data() + 3 * i;
    // Rec. 601 luminance in integers.
    const uint32_t lum = (299u * p[0] + 587u * p[1] + 114u * p[2]) / 1000u;
    // Grey 128 gives luminance 128 and becomes 0; grey 127 gives 127 and becomes 1.
    out[i] = lum < 128 ? 1 : 0;
  }
  return out;
}
