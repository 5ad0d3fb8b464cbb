#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/objects/limits.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_types.h"

// Kinds of stream, as GetType answers them.
enum TvnStreamType {
  stFile,
  stASCIIHex,
  stASCII85,
  stLZW,
  stRunLength,
  stCCITTFax,
  stDCT,
  stFlate,
  stJBIG2,
  stJPX,
  stCrypt,
  stWeird
};

// Origin of SetPosition.
enum TvnSeekOrigin { soBeginning, soCurrent, soEnd };

class TvnStore;

// Abstract reference-counted byte stream. Every stream of the toolkit
// (storage windows, filter streams, the empty stream) honours this contract.
//
// Reading is buffered: GetChar and LookChar are inline readers over the
// range [FPos, FEnd) and call the virtual slow path only when it runs dry.
// A concrete stream supplies bytes by overriding FillBuffer, which points
// FPos/FEnd at the next block of its data (owned by the stream and valid
// until the next FillBuffer or Reset). The bulk Read copies whole blocks.
//
// End of data is never an error: GetChar/LookChar answer -1, reads answer
// the count obtained. Not thread-safe (one document, one thread).
class TvnStream : public TvnRefCounted {
 public:
  // Writes Count bytes of Buffer; answers the number written.
  virtual uint32_t Write(const uint8_t* Buffer, uint32_t Count) = 0;
  // Writes the first Count bytes of Buffer; raises ExInvalidBuffer when
  // Buffer holds fewer.
  uint32_t Write(const Bytes& Buffer, uint32_t Count);
  // Writes the whole byte string (filter streams encode it).
  virtual uint32_t Write(std::string_view Buffer);
  // Writes one byte; streams that cannot answer 0.
  virtual uint32_t Write(uint8_t AByte) { return 0; }
  // Encoding write of filter streams; plain streams answer 0.
  virtual uint32_t Write(TvnStream& OutStream, uint32_t Count) { return 0; }

  // Next byte without consuming it, or -1 at the end.
  int LookChar() { return FPos < FEnd ? *FPos : RefillLook(); }
  // Next byte, consumed, or -1 at the end.
  int GetChar() { return FPos < FEnd ? *FPos++ : Refill(); }

  virtual int64_t GetPosition() = 0;
  // The storage window at the bottom of a chain.
  virtual TvnStream* GetBaseStream() = 0;
  // The stream holding the data before any decoding.
  virtual TvnStream* GetUndecodedStream() = 0;
  virtual uint64_t GetSize() = 0;
  virtual void Reset() = 0;
  virtual void SetPosition(int64_t APosition, TvnSeekOrigin ADirection) = 0;

  // Bulk read: up to Count bytes into Buffer; answers the number read.
  size_t Read(uint8_t* Buffer, size_t Count);
  // Reads up to Count bytes into the first Count characters of Buffer
  // (which must hold Count characters, else ExInvalidBuffer); characters
  // beyond the bytes read become zero bytes.
  uint32_t Read(std::string& Buffer, uint32_t Count);
  // Reads up to Count bytes and writes them to OutStream.
  uint32_t Read(TvnStream& OutStream, uint32_t Count);
  // Reads up to Count bytes into Buffer (sized by the caller, else
  // ExInvalidBuffer); never resizes it.
  uint32_t Read(Bytes& Buffer, uint32_t Count);
  // Reads everything left, appended to Out; answers the number read. Data
  // longer than ALimit bytes is damage: reading stops before it goes past
  // the limit and raises StreamExceptions::ExStreamTooLarge.
  // Pass kNoReadLimit where the data is bounded otherwise (raw file data,
  // the toolkit's own bytes).
  static constexpr uint64_t kNoReadLimit = UINT64_MAX;
  size_t ReadAll(std::string& Out, uint64_t ALimit = kMaxDecodedStreamBytes);

  // The storage under the window, or none.
  virtual TvnStore* GetTStream() { return nullptr; }
  virtual void Close() {}
  // Reads one line (ending at LF, CR LF or the end; a lone CR is data) of
  // at most Count bytes into Buffer; the terminator is not stored, and the
  // LF of CR LF stays in the stream. Answers the number stored.
  int32_t ReadLine(Bytes& Buffer, int32_t Count);
  // A byte before decoding, or -1.
  virtual int ReadRawChar() { return -1; }
  virtual TvnStreamType GetType() = 0;

  // Copies everything from Stream's position to its end into this stream;
  // Count is only the initial capacity. Answers the bytes written.
  uint32_t CopyFrom(TvnStream& Stream, uint32_t Count);

 protected:
  // Points FPos/FEnd at the next block; false at the end of data.
  virtual bool FillBuffer() { return false; }
  // FillBuffer with a decoder's foreign exceptions turned into the
  // toolkit's (ExOutofMemory, ExInvalidStream).
  bool Fill();
  // Slow paths of GetChar and LookChar.
  virtual int Refill();
  virtual int RefillLook();
  // Drops what the buffer holds (after a seek or a write).
  void DropBuffer() { FPos = FEnd = nullptr; }

  const uint8_t* FPos = nullptr;  // next buffered byte
  const uint8_t* FEnd = nullptr;  // end of the buffered block; FPos <= FEnd
};

using TvnStreamRef = RefPtr<TvnStream>;
