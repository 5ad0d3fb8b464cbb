// libFuzzer harness of the content writer's BMP reader, and of the CCITT
// encoder over what it reads: the coded rows must decode to the same bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdf/content/vn_bmp_reader.h"
#include "pdf/filters/ccitt_encode.h"
#include "pdf/filters/ccitt_fax_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;  // input cap
  TvnRGBBitmap bitmap;
  try {
    bitmap = ReadBMP(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ExBitmapError&) {
    return 0;
  }
  if (bitmap.RGB.size() != static_cast<size_t>(bitmap.Width) * bitmap.Height * 3) std::abort();
  if (static_cast<int64_t>(bitmap.Width) * bitmap.Height > 1 << 16) return 0;  // keep runs short
  const std::vector<uint8_t> bits = BinarizeBitmap(bitmap);
  for (bool g4 : {false, true}) {
    const std::string coded = pdf_filters::CcittEncode(bits, bitmap.Width, bitmap.Height, g4);
    pdf_filters::CcittParams p;
    p.k = g4 ? -1 : 0;
    p.columns = bitmap.Width;
    p.rows = bitmap.Height;
    pdf_filters::CcittFaxDecoder dec(p);
    size_t pos = 0;
    dec.Reset([&](uint8_t* buf, size_t cap) {
      const size_t n = std::min(cap, coded.size() - pos);
      std::copy_n(coded.data() + pos, n, buf);
      pos += n;
      return n;
    });
    for (int32_t y = 0; y < bitmap.Height; ++y) {
      if (!dec.NextRow()) std::abort();
      auto row = dec.Row();
      for (int32_t x = 0; x < bitmap.Width; ++x) {
        const bool black = !(row[x / 8] >> (7 - x % 8) & 1);
        if (black != (bits[static_cast<size_t>(y) * bitmap.Width + x] != 0)) std::abort();
      }
    }
  }
  return 0;
}
