// Bit and byte reader over the in-memory JBIG2 data. Several readers share
// one data block (the whole stream); each covers a window of it. The block
// also carries the work budget of the decoding, so that every decoder that
// reads from it can charge the pixels it produces. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace jbig2 {

// The bytes of one JBIG2 stream and the work budget of its decoding.
class TvnJBIG2Data {
public:
  explicit TvnJBIG2Data(std::vector<uint8_t> ABytes) : FBytes(std::move(ABytes)) {}
  const std::vector<uint8_t>& Bytes() const { return FBytes; }
  // Throws TvnJBIG2Exception when the pixels decoded one by one exceed kMaxDecodedPixels.
  void ChargeDecoded(uint64_t APixels);
  // Throws when the bytes combined by blits exceed kMaxBlitBytes.
  void ChargeBlit(uint64_t ABytes);

private:
  std::vector<uint8_t> FBytes;
  uint64_t FDecoded = 0;
  uint64_t FBlitted = 0;
};

class TvnIOStream {
public:
  // A reader attached to AData that covers none of it (length 0).
  explicit TvnIOStream(std::shared_ptr<TvnJBIG2Data> AData) : TvnIOStream(std::move(AData), 0, 0) {}
  // A reader over ALength bytes of AData from AOffset (clamped to the data).
  TvnIOStream(std::shared_ptr<TvnJBIG2Data> AData, int64_t AOffset, int64_t ALength);
  // A reader over part of another reader's data: AStart counts from the start of
  // that reader's window.
  TvnIOStream(const TvnIOStream& AReader, int64_t AStart, int64_t ALength);

  // Next n bits (0 to 32), first bit most significant; -1 when the position is
  // at the end. Bits past the end inside a read are 1.
  int64_t ReadBits(int n);
  int ReadBit() { return int(ReadBits(1)); }
  int ReadByte() { return int(ReadBits(8)); }
  int Read() { return ReadByte(); }
  int64_t ReadInt16();
  int64_t ReadInt32();  // unsigned 32-bit value, -1 at the end
  int64_t ReadInt64();  // 8 bytes, big-endian; -1 at the end
  // Copies at most ACount whole bytes from the byte position to
  // ABuffer[AOffset..] and moves past them (the bit offset stays); answers
  // the bytes copied, -1 when the position is at the end.
  int64_t Read(uint8_t* ABuffer, int64_t AOffset, int64_t ACount);
  // Signed helpers for fields the standard defines as signed.
  int32_t ReadSigned32() { return int32_t(uint32_t(ReadInt32())); }
  int8_t ReadSigned8() { return int8_t(uint8_t(ReadByte())); }

  int64_t Seek(int64_t AOffset, int AOrigin);
  void SkipBits() { if (FBitOffset) { FBitOffset = 0; ++FStreamPos; } }
  void SkipBytes(int64_t n) { Seek(FStreamPos + n, 0); }

  int64_t GetStreamPos() const { return FStreamPos; }
  int64_t GetStreamPosition() const { return FStreamPos; }
  void SetStreamPos(int64_t APos) { Seek(APos, 0); FBitOffset = 0; }
  int64_t GetLength() const { return Flength; }
  int64_t Remaining() const { return Flength - FStreamPos; }
  int GetBitOffset() const { return FBitOffset; }

  // Direct access to the window for the block decoders (arithmetic, MMR).
  const uint8_t* WindowData() const { return FData->Bytes().data() + FOffset; }
  int64_t GetOffset() const { return FOffset; }
  TvnJBIG2Data& Data() const { return *FData; }
  const std::shared_ptr<TvnJBIG2Data>& SharedData() const { return FData; }

private:
  std::shared_ptr<TvnJBIG2Data> FData;
  int64_t FOffset = 0;     // start of the window in the data
  int64_t Flength = 0;     // window length; FOffset + Flength <= data size
  int64_t FStreamPos = 0;  // byte position in the window, 0..Flength
  int FBitOffset = 0;      // next bit of the byte at FStreamPos, 0 = MSB
};

}  // namespace jbig2
