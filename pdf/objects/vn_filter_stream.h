#pragma once

#include <memory>
#include <string>

#include "pdf/objects/vn_decode.h"
#include "pdf/objects/vn_stream.h"

// A stream whose bytes are those its decoder produces from the underlying
// stream FStream; writing goes through its encoder. The filter stream owns
// its decoder and encoder. When created with AStreamOwned it holds a
// reference on FStream (a chain built that way is freed from its top);
// otherwise FStream is borrowed and must outlive the filter stream.
//
// A concrete filter stream creates its decoder (reading FStream) into
// FDecoder and its encoder into FEncoder, and answers GetSize (0) and
// GetType.
class TvnFilterStream : public TvnStream {
 public:
  using TvnStream::Write;
  // Raw writes of filter streams write nothing.
  uint32_t Write(const uint8_t* Buffer, uint32_t Count) override { return 0; }
  // Encodes Buffer through the encoder.
  uint32_t Write(std::string_view Buffer) override;
  uint32_t Write(TvnStream& OutStream, uint32_t Count) override;

  int64_t GetPosition() override { return FStream ? FStream->GetPosition() : -1; }
  TvnStream* GetBaseStream() override { return FStream ? FStream->GetBaseStream() : this; }
  TvnStream* GetUndecodedStream() override { return FStream ? FStream->GetUndecodedStream() : this; }
  void Reset() override;
  // Filter streams cannot seek: decoding goes on where it stood.
  void SetPosition(int64_t APosition, TvnSeekOrigin ADirection) override {}
  TvnStore* GetTStream() override { return FStream ? FStream->GetTStream() : nullptr; }
  void Close() override {
    if (FStream) FStream->Close();
  }
  int ReadRawChar() override { return FDecoder ? FDecoder->ReadRawChar() : -1; }
  virtual bool CheckPassword(std::unique_ptr<TvnEncryptionSettings>& Settings, const std::string& Password);

  TvnStream* GetNextStream() const { return FStream; }
  TvnDecode* GetDecoder() const { return FDecoder.get(); }

 protected:
  TvnFilterStream(RefPtr<TvnStream> AStream, bool AStreamOwned);
  bool FillBuffer() override;

  // Declaration order matters: the decoder and encoder read FStream and are
  // destroyed before the reference on it is released.
  RefPtr<TvnStream> FStreamHold;  // set when the stream is owned
  TvnStream* FStream;
  bool FStreamOwned;
  std::unique_ptr<TvnEncode> FEncoder;
  std::unique_ptr<TvnDecode> FDecoder;
};

// The empty stream handed out for an unknown filter: LookChar, Read and
// GetSize see no data, while GetChar passes the underlying stream's bytes
// through undecoded and Reset resets the underlying stream. It never owns
// its underlying stream.
class TvnEOFStream : public TvnFilterStream {
 public:
  explicit TvnEOFStream(TvnStream* AStream);
  void Reset() override;
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stWeird; }

 protected:
  bool FillBuffer() override { return false; }
  int Refill() override { return FStream ? FStream->GetChar() : -1; }
  int RefillLook() override { return -1; }
};
