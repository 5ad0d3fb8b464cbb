#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pdf/filters/bulk_decoder.h"
#include "pdf/filters/inflate_huffman.h"

namespace pdf_filters {

// Inflater for zlib-wrapped deflate data (RFC 1950 wrapper, RFC 1951
// blocks), written without the zlib library. Decodes whole runs of blocks
// into a window buffer with table-driven Huffman look-ups and hands them out
// in bulk.
//
// Damaged data ends the output at the defect; what was decoded before stays
// readable, and HadError() tells such a stream from a complete one (the
// Adler-32 trailer is checked too). A stream without a valid zlib header
// decodes to nothing. Not thread-safe; one per stream.
class Inflater final : public BulkDecoder {
 public:
  explicit Inflater(ByteSource* source);  // source is not owned
  ~Inflater() override;

  size_t Decode(uint8_t* dst, size_t max) override;
  void Restart() override;
  bool HadError() const override { return FError; }

  // Decoded bytes waiting to be read, without copying; Consume(n) takes n
  // of them. Fill() decodes more when none wait; false at the end.
  const uint8_t* Pending() const { return FOut + FReadPos; }
  size_t PendingSize() const { return FOutEnd - FReadPos; }
  void Consume(size_t n) { FReadPos += n; }
  bool Fill();

 private:
  enum class Mode { Header, BlockStart, Huffman, Stored, Trailer, Done };

  // Bit input (RFC 1951, 3.1.1: bits are taken from the low end of bytes).
  bool PullInput();
  void RefillSlow();
  inline void Refill();
  inline uint32_t PeekBits() const { return static_cast<uint32_t>(FBitBuf); }
  inline void DropBits(unsigned n) {
    FBitBuf >>= n;
    FBitCount -= n;
  }
  // True when the bits consumed so far went past the real input.
  bool Overrun() const { return FPadBits != 0 && FBitCount < FPadBits; }
  int ReadBits(unsigned n);  // -1 past the end of the input
  int TakeByte();            // next whole byte (bit buffer first), -1 at the end

  void Fail() {
    FError = true;
    FMode = Mode::Done;
  }
  void ReadHeader();
  void StartBlock();
  bool ReadDynamicTables();
  void UseFixedTables();
  void CopyStored();
  void ReadTrailer();
  template <bool kCareful>
  void DecodeHuffman();
  void Produce();

  ByteSource* FSource;  // not owned

  // Output: FOut[0, FOutEnd) holds decoded bytes, the last 32 KiB of which
  // serve as the window; FOut[FReadPos, FOutEnd) is not yet handed out.
  uint8_t* FOut = nullptr;
  std::unique_ptr<uint8_t[]> FOutStore;  // made on the first Fill, freed at the end
  size_t FOutEnd = 0;   // always <= kOutLimit
  size_t FReadPos = 0;  // always <= FOutEnd
  uint64_t FTotalOut = 0;  // bytes produced since the start: the reach of back-references
  uint32_t FAdler = 1;
  size_t FAdlerPos = 0;  // FOut[FAdlerPos, FOutEnd) not yet summed

  std::unique_ptr<uint8_t[]> FIn;  // made on the first Fill, freed at the end
  const uint8_t* FInPos = nullptr;
  const uint8_t* FInEnd = nullptr;
  bool FSourceDone = false;
  uint64_t FBitBuf = 0;
  unsigned FBitCount = 0;  // valid bits in FBitBuf, <= 63 after a refill
  unsigned FPadBits = 0;   // zero bits added past the end of the input (top of FBitCount)

  Mode FMode = Mode::Header;
  bool FFinalBlock = false;
  bool FError = false;
  uint32_t FStoredLeft = 0;
  HuffTable FLitTable;
  HuffTable FDistTable;
  const HuffTable* FLit = nullptr;
  const HuffTable* FDist = nullptr;
};

}  // namespace pdf_filters
