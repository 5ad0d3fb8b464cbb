#pragma once

#include "pdf/filters/block_decode.h"
#include "pdf/objects/vn_filter_stream.h"

// Decoder of the ASCIIHexDecode filter. The source is borrowed.
class TvnASCIIHexDecode : public pdf_filters::BlockDecode {
 public:
  explicit TvnASCIIHexDecode(TvnStream* AStream);
};

// Encoder: FStream's bytes (from where it stands) as hexadecimal text.
class TvnASCIIHexEncode : public TvnEncode {
 public:
  explicit TvnASCIIHexEncode(TvnStream* AStream) : FStream(AStream) {}
  // Encodes at most Count bytes of FStream (all when Count is 0) into
  // OutStream, ">" last; answers the bytes written. A missing source raises
  // StreamExceptions::ExInvalidStream.
  uint32_t Write(TvnStream& OutStream, uint32_t Count) override;

 private:
  TvnStream* FStream;  // not owned
};

// The ASCIIHexDecode filter stream; it always owns its source. GetSize
// answers 0.
class TvnASCIIHexStream : public TvnFilterStream {
 public:
  explicit TvnASCIIHexStream(RefPtr<TvnStream> AStream);
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stASCIIHex; }
};
