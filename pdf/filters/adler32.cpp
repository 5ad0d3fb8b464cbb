#include "pdf/filters/adler32.h"

namespace pdf_filters {

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* data, size_t size) {
  constexpr uint32_t kBase = 65521;
  // 5552 is the largest run for which s2 cannot overflow 32 bits before the
  // modulo (RFC 1950, 9: "NMAX").
  constexpr size_t kMaxRun = 5552;
  uint32_t s1 = adler & 0xFFFF;
  uint32_t s2 = adler >> 16;
  while (size > 0) {
    size_t run = size < kMaxRun ? size : kMaxRun;
    size -= run;
    while (run >= 8) {
      s1 += data[0]; s2 += s1;
      s1 += data[1]; s2 += s1;
      s1 += data[2]; s2 += s1;
      s1 += data[3]; s2 += s1;
      s1 += data[4]; s2 += s1;
      s1 += data[5]; s2 += s1;
      s1 += data[6]; s2 += s1;
      s1 += data[7]; s2 += s1;
      data += 8;
      run -= 8;
    }
    while (run--) {
      s1 += *data++;
      s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
  }
  return (s2 << 16) | s1;
}

}  // namespace pdf_filters
