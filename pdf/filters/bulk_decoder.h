#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

// The bulk interface under the filter decoders: a byte source that fills a
// caller's buffer, and a decoder core that decodes into one. The filter
// streams put their one-byte-per-call operations on top of these, so that
// a chain read in blocks never pays a virtual call per byte.
namespace pdf_filters {

// Where a decoder core takes its input from. Not owned by the core.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `max` next bytes into `dst`; answers how many (0: no more).
  virtual size_t Pull(uint8_t* dst, size_t max) = 0;
  // Starts the source again from its first byte.
  virtual void Rewind() = 0;
};

// A source over bytes held by the caller (which must outlive it).
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> data) : FData(data) {}
  size_t Pull(uint8_t* dst, size_t max) override {
    size_t n = FData.size() - FPos;
    if (n > max) n = max;
    if (n) std::memcpy(dst, FData.data() + FPos, n);
    FPos += n;
    return n;
  }
  void Rewind() override { FPos = 0; }

 private:
  std::span<const uint8_t> FData;
  size_t FPos = 0;  // always <= FData.size()
};

// Input of a decoder core: its source read through a block buffer, one
// byte at a time inline. The buffer exists only while input is read.
class InputBuffer {
 public:
  explicit InputBuffer(ByteSource* source) : FSource(source) {}
  int Next() { return FPos < FEnd ? *FPos++ : Refill(); }
  void Rewind() {
    FSource->Rewind();
    FPos = FEnd = nullptr;
    FDone = false;
  }

 private:
  static constexpr size_t kSize = 16384;
  int Refill() {
    if (FDone) return -1;
    if (!FData) FData = std::make_unique<uint8_t[]>(kSize);
    size_t n = FSource->Pull(FData.get(), kSize);
    if (n == 0) {
      FDone = true;
      FData.reset();
      FPos = FEnd = nullptr;
      return -1;
    }
    FPos = FData.get();
    FEnd = FPos + n;
    return *FPos++;
  }
  ByteSource* FSource;  // not owned
  std::unique_ptr<uint8_t[]> FData;
  const uint8_t* FPos = nullptr;
  const uint8_t* FEnd = nullptr;  // FPos <= FEnd
  bool FDone = false;
};

// A decoder core: decodes its source into a caller's buffer, in bulk.
class BulkDecoder {
 public:
  virtual ~BulkDecoder() = default;
  // Decodes up to `max` bytes into `dst`; answers how many. 0 means the
  // decoded data has ended (for good, until Restart). A shorter answer than
  // `max` does not mean the end.
  virtual size_t Decode(uint8_t* dst, size_t max) = 0;
  // Rewinds the source and decodes from the start again.
  virtual void Restart() = 0;
  // True once the data proved damaged (a bad code, a cut-short stream, a
  // failed checksum). The bytes delivered are the same either way: this only
  // tells a damaged stream from a complete one.
  virtual bool HadError() const { return false; }
};

// A source over a decoder core (to chain cores in tests and benchmarks).
class DecoderSource final : public ByteSource {
 public:
  explicit DecoderSource(BulkDecoder* decoder) : FDecoder(decoder) {}
  size_t Pull(uint8_t* dst, size_t max) override { return FDecoder->Decode(dst, max); }
  void Rewind() override { FDecoder->Restart(); }

 private:
  BulkDecoder* FDecoder;  // not owned
};

}  // namespace pdf_filters
