/*
 * Charges the shared work budget and reads bits and bytes from a clamped window of shared data.
 * Readers move FStreamPos and FBitOffset through the window. Past the end, ReadBits fills with 1
 * bits, and the whole-byte readers use 0xFF for missing bytes.
 */
#include "pdf/filters/jbig2/vn_io_stream.h"

#include <algorithm>

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_jbig2_work.h"

namespace jbig2 {

// A pixel costs one eighth of a unit, and the running total of pixels is capped separately.
void TvnJBIG2Data::ChargeDecoded(uint64_t APixels) {
  // The decisions of arithmetic decoding are charged as they are made;
  // the pixels themselves (MMR runs, copied rows) cost far less each.
  ChargeWork(APixels / 8);
  FDecoded += APixels;
  if (FDecoded > kMaxDecodedPixels) Fail("JBIG2: too many pixels to decode");
}

void TvnJBIG2Data::ChargeBlit(uint64_t ABytes) {
  ChargeWork(ABytes + kBlitCallUnits);
  FBlitted += ABytes;
  if (FBlitted > kMaxBlitBytes) Fail("JBIG2: too much composition work");
}

TvnIOStream::TvnIOStream(std::shared_ptr<TvnJBIG2Data> AData, int64_t AOffset, int64_t ALength)
    : FData(std::move(AData)) {
  const int64_t Size = int64_t(FData->Bytes().size());
  // With 100 bytes of data, offset 120 and length 10 become offset 100 and length 0.
  FOffset = std::clamp<int64_t>(AOffset, 0, Size);
  Flength = std::clamp<int64_t>(ALength, 0, Size - FOffset);
}

// Start and length are clamped to the parent's window, so the child never reaches outside it.
TvnIOStream::TvnIOStream(const TvnIOStream& AReader, int64_t AStart, int64_t ALength)
    : TvnIOStream(AReader.FData, AReader.FOffset + std::clamp<int64_t>(AStart, 0, AReader.Flength),
                  std::min(ALength, AReader.Flength - std::clamp<int64_t>(AStart, 0, AReader.Flength))) {}

int64_t TvnIOStream::ReadBits(int n) {
  if (n <= 0) return 0;
  if (FStreamPos >= Flength) return -1;
  const uint8_t* P = WindowData();
  // Byte-aligned whole-byte reads that fit the window take the fast path.
  if (FBitOffset == 0 && (n & 7) == 0 && FStreamPos + n / 8 <= Flength) {
    uint64_t V = 0;
    for (int i = 0; i < n / 8; ++i) V = (V << 8) | P[FStreamPos++];
    return int64_t(V);
  }
  uint64_t V = 0;
  for (int i = 0; i < n; ++i) {
    unsigned Bit = 1;
    // The position stops at Flength, so every later bit past the end reads as 1.
    if (FStreamPos < Flength) Bit = (P[FStreamPos] >> (7 - FBitOffset)) & 1;
    V = (V << 1) | Bit;
    if (++FBitOffset == 8) {
      FBitOffset = 0;
      if (FStreamPos < Flength) ++FStreamPos;
    }
  }
  return int64_t(V);
}

int64_t TvnIOStream::ReadInt16() {
  if (FStreamPos >= Flength) return -1;
  uint64_t V = 0;
  // Only the first byte is checked; a missing later byte reads as -1, which the mask turns into
  // 0xFF.
  for (int i = 0; i < 2; ++i) V = (V << 8) | (uint64_t(ReadBits(8)) & 0xFF);
  return int64_t(V);
}

int64_t TvnIOStream::ReadInt32() {
  if (FStreamPos >= Flength) return -1;
  uint64_t V = 0;
  for (int i = 0; i < 4; ++i) V = (V << 8) | (uint64_t(ReadBits(8)) & 0xFF);
  return int64_t(V);
}

int64_t TvnIOStream::ReadInt64() {
  if (FStreamPos >= Flength) return -1;
  uint64_t V = 0;
  for (int i = 0; i < 8; ++i) V = (V << 8) | (uint64_t(ReadBits(8)) & 0xFF);
  return int64_t(V);
}

int64_t TvnIOStream::Read(uint8_t* ABuffer, int64_t AOffset, int64_t ACount) {
  if (FStreamPos >= Flength) return -1;
  const int64_t N = std::clamp<int64_t>(ACount, 0, Flength - FStreamPos);
  if (N > 0) std::copy_n(WindowData() + FStreamPos, N, ABuffer + AOffset);
  FStreamPos += N;
  return N;
}

// Origin 0 is absolute, 1 is relative to the position and 2 counts back from the end; the bit
// offset is kept.
int64_t TvnIOStream::Seek(int64_t AOffset, int AOrigin) {
  int64_t P = AOffset;
  if (AOrigin == 1) P = FStreamPos + AOffset;
  else if (AOrigin == 2) P = Flength - AOffset;
  FStreamPos = std::clamp<int64_t>(P, 0, Flength);
  return FStreamPos;
}

}  // namespace jbig2
