// libFuzzer harness of the JPEG decoder: headers, scans and sample output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/filters/dct_image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;  // input cap
  // The first byte picks the ColorTransform parameter.
  int transform = static_cast<int>(data[0] % 3) - 1;
  const uint8_t* jpeg = data + 1;
  size_t len = size - 1;
  pdf_filters::DctImageDecoder dec(transform);
  dec.set_max_pixels(1u << 22);  // keeps whole-frame coefficients small
  size_t pos = 0;
  auto source = [&](uint8_t* buf, size_t cap) {
    size_t n = std::min(cap, len - pos);
    std::copy_n(jpeg + pos, n, buf);
    pos += n;
    return n;
  };
  if (!dec.Start(source)) return 0;
  std::vector<uint8_t> row(dec.RowBytes());
  while (dec.ReadRow(row.data())) {
  }
  return 0;
}
