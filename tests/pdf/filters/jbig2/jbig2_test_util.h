/*
 * Builds byte images of JBIG2 embedded streams for decoder tests. Put32 and Put16 write big-endian
 * integers, and PageInfo and RegionInfo build the data fields of segments. Segment puts a header
 * in front of a data field, and Cat joins the resulting pieces into one stream.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Builders of small embedded JBIG2 streams for the decoder tests.
namespace jbig2_test {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
  // Shifts of 24, 16, 8 and 0 write the most significant byte first, so 0x01020304 becomes 01 02
  // 03 04.
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

// One segment: header (short referred-to form, 1-byte page) and data.
inline Bytes Segment(uint32_t number, int type, const Bytes& data, std::initializer_list<uint8_t> refs = {},
                     int page = 1) {
  Bytes b;
  Put32(b, number);
  b.push_back(uint8_t(type));
  // The short form keeps the referred-to count in the top three bits, so it holds counts 0 to 7;
  // one reference gives 0x20.
  b.push_back(uint8_t(refs.size() << 5));
  for (uint8_t r : refs) b.push_back(r);
  b.push_back(uint8_t(page));
  // The length counts only the data bytes, not this header.
  Put32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline Bytes PageInfo(uint32_t w, uint32_t h, uint8_t flags = 0, uint16_t striping = 0) {
  Bytes d;
  Put32(d, w);
  Put32(d, h);
  // X and Y resolution, both left at 0.
  Put32(d, 0);
  Put32(d, 0);
  d.push_back(flags);
  Put16(d, striping);
  return d;
}

inline Bytes RegionInfo(uint32_t w, uint32_t h, int32_t x, int32_t y, uint8_t op = 0) {
  Bytes d;
  Put32(d, w);
  Put32(d, h);
  // Negative offsets keep their two's-complement bits through the cast, so -1 is written as FF FF
  // FF FF.
  Put32(d, uint32_t(x));
  Put32(d, uint32_t(y));
  d.push_back(op);
  return d;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An 8 x 2 MMR generic region: both rows 00111000.
inline Bytes MmrRegion8x2(int32_t x = 0, int32_t y = 0, uint8_t op = 0) {
  return Cat({RegionInfo(8, 2, x, y, op), Bytes{0x01, 0x2F, 0x78}});
}

}  // namespace jbig2_test
