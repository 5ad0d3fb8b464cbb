// libFuzzer harness of the CCITT fax decoder over every parameter.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pdf/filters/ccitt_fax_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 18)) return 0;  // input cap
  // Four bytes of parameters, then the coded data.
  pdf_filters::CcittParams p;
  p.k = static_cast<int>(data[0] % 4) - 1;
  p.end_of_line = data[1] & 1;
  p.byte_align = data[1] & 2;
  p.end_of_block = data[1] & 4;
  p.black_is_1 = data[1] & 8;
  p.rows = (data[1] >> 4) * 3;
  p.columns = ((data[2] << 8) | data[3]) % 5000;  // 0 is taken as 1
  const uint8_t* coded = data + 4;
  size_t len = size - 4;
  pdf_filters::CcittFaxDecoder dec(p);
  size_t pos = 0;
  dec.Reset([&](uint8_t* buf, size_t cap) {
    size_t n = std::min(cap, len - pos);
    std::copy_n(coded + pos, n, buf);
    pos += n;
    return n;
  });
  while (dec.NextRow()) {
  }
  return 0;
}
