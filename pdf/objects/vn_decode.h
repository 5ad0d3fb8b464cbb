#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/objects/vn_object.h"

class TvnEncryptionSettings;

// Interface of a decoder: delivers the decoded bytes of one filter.
class TvnDecodeBase : public TvnObject {
 public:
  virtual int LookChar() = 0;
  virtual int GetChar() = 0;
  virtual int64_t GetPosition() = 0;
  virtual int ReadRawChar() = 0;
  virtual void Reset() = 0;
};

// Base of every concrete decoder. Decoding is block-wise: a decoder
// overrides FillBuffer to produce the next block of decoded bytes into its
// own storage and point FPos/FEnd at it (false at the end of the data, never
// an exception for a plain end). GetChar, LookChar and the bulk Read work
// over that block. A decoder overriding Reset must call TvnDecode::Reset,
// which drops the current block.
//
// Malformed data raises StreamExceptions::ExInvalidStream; a failed work
// allocation StreamExceptions::ExOutofMemory.
class TvnDecode : public TvnDecodeBase {
 public:
  int LookChar() override { return FPos < FEnd ? *FPos : RefillLook(); }
  int GetChar() override { return FPos < FEnd ? *FPos++ : Refill(); }
  int64_t GetPosition() override { return -1; }
  int ReadRawChar() override { return -1; }
  void Reset() override { FPos = FEnd = nullptr; }
  // Only the decrypter knows passwords.
  virtual bool CheckPassword(std::unique_ptr<TvnEncryptionSettings>& Settings, const std::string& Password) {
    return false;
  }

  // Bulk read of decoded bytes; answers the number read.
  size_t Read(uint8_t* Buffer, size_t Count);
  // Hands the rest of the current block (filling a new one when it is used
  // up) to the caller and consumes it. The range stays valid until the next
  // call into the decoder. False at the end of the data.
  bool TakeBlock(const uint8_t*& ABegin, const uint8_t*& AEnd);

 protected:
  virtual bool FillBuffer() { return false; }
  int Refill() { return FillBuffer() && FPos < FEnd ? *FPos++ : -1; }
  int RefillLook() { return FillBuffer() && FPos < FEnd ? *FPos : -1; }

  const uint8_t* FPos = nullptr;  // next decoded byte of the block
  const uint8_t* FEnd = nullptr;  // end of the block; FPos <= FEnd
};

class TvnStream;

// Interface of an encoder.
class TvnEncodeBase : public TvnObject {
 public:
  // Encodes Count bytes taken from OutStream and writes the result to the
  // encoder's own target; answers the bytes written.
  virtual uint32_t Write(TvnStream& OutStream, uint32_t Count) = 0;
  // Encodes the first Count bytes of Buffer.
  virtual uint32_t Write(std::string_view Buffer, uint32_t Count) { return 0; }
};

// Base of every concrete encoder; an encoder that writes nothing answers 0.
class TvnEncode : public TvnEncodeBase {
 public:
  uint32_t Write(TvnStream& OutStream, uint32_t Count) override { return 0; }
  uint32_t Write(std::string_view Buffer, uint32_t Count) override { return 0; }
};
