#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

// Test helpers: a deflate bit writer for hand-made streams, zlib as the
// reference compressor and sample data.
namespace filters_test {

// Writes bits least significant first (RFC 1951, 3.1.1).
class BitWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  // Huffman codes go most significant bit first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  void Align() {
    while (FCount) Bit(0);
  }
  void Byte(uint8_t b) {
    Align();
    FData.push_back(b);
  }
  // Fixed-code literal/length symbol (RFC 1951, 3.2.6).
  void FixedSymbol(int sym) {
    if (sym < 144) Code(0x30 + sym, 8);
    else if (sym < 256) Code(0x190 + sym - 144, 9);
    else if (sym < 280) Code(sym - 256, 7);
    else Code(0xC0 + sym - 280, 8);
  }
  std::vector<uint8_t> Finish() {
    Align();
    return FData;
  }

 private:
  void Bit(int b) {
    if (FCount == 0) FData.push_back(0);
    if (b) FData.back() |= static_cast<uint8_t>(1u << FCount);
    FCount = (FCount + 1) & 7;
  }
  std::vector<uint8_t> FData;
  int FCount = 0;
};

inline std::vector<uint8_t> ZlibHeader() { return {0x78, 0x9C}; }

inline void AppendAdler(std::vector<uint8_t>& v, const std::vector<uint8_t>& data) {
  uLong a = adler32(1, data.data(), static_cast<uInt>(data.size()));
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(a >> s));
}

// zlib's deflate with the given parameters; `flushEvery` > 0 sync-flushes
// after each such many input bytes.
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& in, int level = 6,
                                     int strategy = Z_DEFAULT_STRATEGY, int windowBits = 15,
                                     size_t flushEvery = 0, int flushKind = Z_SYNC_FLUSH) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, strategy);
  std::vector<uint8_t> out(deflateBound(&zs, in.size()) + 64 + (flushEvery ? in.size() / flushEvery * 16 : 0));
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  size_t pos = 0;
  do {
    size_t n = flushEvery ? std::min(flushEvery, in.size() - pos) : in.size() - pos;
    zs.next_in = const_cast<Bytef*>(in.data() + pos);
    zs.avail_in = static_cast<uInt>(n);
    pos += n;
    deflate(&zs, pos == in.size() ? Z_FINISH : flushKind);
  } while (pos < in.size());
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Text-like, image-like and random bytes (deterministic).
inline std::vector<uint8_t> SampleData(size_t size, int kind, uint32_t seed = 1) {
  std::vector<uint8_t> v(size);
  uint32_t x = seed * 2654435761u + 12345;
  auto rnd = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  static const char* words[] = {"stream ", "endobj ", "0 0 1 rg ", "BT /F1 12 Tf ", "(Hello) Tj ",
                                "ET\n", "q 1 0 0 1 72 720 cm ", "Q\n", "obj << /Type /Page >> "};
  size_t i = 0;
  while (i < size) {
    if (kind == 0) {
      const char* w = words[rnd() % 9];
      while (*w && i < size) v[i++] = static_cast<uint8_t>(*w++);
    } else if (kind == 1) {
      // smooth gradient rows with a little noise
      size_t row = i / 3000, col = i % 3000;
      v[i++] = static_cast<uint8_t>(row + col / 12 + (rnd() & 3));
    } else {
      v[i++] = static_cast<uint8_t>(rnd());
    }
  }
  return v;
}

}  // namespace filters_test
