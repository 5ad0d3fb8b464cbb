/*
 * Encodes an RGB picture as an uncompressed BMP and hands it to a sink block by block. The
 * headers, masks and palette go out as one block, then each padded row goes out from the bottom
 * row up. The bit depth comes from the pixel format, with the monochrome flag forcing 1 bit.
 * Pixels are packed into indices or fields that match the palette written.
 */
#include "pdf/content/vn_bmp_writer.h"

#include <algorithm>
#include <limits>
#include <string>

#include "pdf/objects/vn_pdf_utils.h"

// Weights are in thousandths; for white, (299+587+114)*255/1000 gives 255.
int RgbLuminance(const uint8_t* ARgb) { return (299 * ARgb[0] + 587 * ARgb[1] + 114 * ARgb[2]) / 1000; }

namespace {

void PutLE16(std::string& AOut, uint16_t AValue) {
  AOut.push_back(char(AValue & 0xFF));
  AOut.push_back(char(AValue >> 8));
}
void PutLE32(std::string& AOut, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut.push_back(char((AValue >> (8 * i)) & 0xFF));
}

// The 16 colours of the standard 4-bit palette.
constexpr uint8_t kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The palette index at the smallest squared RGB distance wins; on a tie the lower index stays,
// since only a strictly smaller distance replaces it.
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
  // Only pf16bit writes 5-6-5 with masks; pf15bit is also 16 bits, but it is 5-5-5 under BI_RGB.
  const bool bitFields = bits == 16 && AFormat == pf16bit && !AMonochrome;
  const uint32_t paletteEntries = bits <= 8 ? (1u << bits) : 0;
  const size_t width = size_t(std::max(0, AImage.Width));
  const size_t height = size_t(std::max(0, AImage.Height));
  // Rows are padded to 4 bytes: 10 pixels at 4 bits are 40 bits, and (40+31)/32*4 = 8 bytes.
  const size_t rowBytes = ((width * size_t(bits) + 31) / 32) * 4;
  const uint64_t imageBytes = uint64_t(rowBytes) * height;
  // An 8-bit file's pixels start at 14+40+256*4 = 1078.
  const uint32_t headerBytes = 14 + 40 + (bitFields ? 12 : 0) + paletteEntries * 4;
  if (imageBytes + headerBytes > std::numeric_limits<uint32_t>::max())
    throw vnPDFUtils::EPDFException("The image is too large for a BMP file");
  // Dividing, rather than multiplying width by height, cannot overflow; a zero width counts as 1.
  if (AImage.Pixels.size() / 3 / std::max<size_t>(width, 1) < height)
    throw vnPDFUtils::EPDFException("The image has fewer pixels than its size");

  std::string head;
  head.reserve(headerBytes);
  head += "BM";
  PutLE32(head, uint32_t(headerBytes + imageBytes));
  PutLE32(head, 0);
  PutLE32(head, headerBytes);
  PutLE32(head, 40);
  PutLE32(head, uint32_t(width));
  // A positive height marks bottom-up rows, which is why the loop below writes the last row first.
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
    // The 1- and 4-bit cases OR bits into the row, and the padding and the fourth byte of 32-bit
    // pixels must stay 0.
    std::fill(row.begin(), row.end(), 0);
    const uint8_t* p = AImage.Pixels.data() + y * width * 3;
    for (size_t x = 0; x < width; ++x, p += 3) {
      switch (bits) {
        case 1:
          // Bits fill from the high end; a light pixel sets its bit, which selects palette entry
          // 1, white.
          if (RgbLuminance(p) >= 128) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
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

