#pragma once

#include "pdf/filters/block_decode.h"
#include "pdf/objects/vn_filter_stream.h"

// Decoder of the ASCII85Decode filter. The source is borrowed.
class TvnASCII85Decode : public pdf_filters::BlockDecode {
 public:
  explicit TvnASCII85Decode(TvnStream* AStream);
};

// Encoder: FStream's bytes, from its start, as base-85 text.
class TvnASCII85Encode : public TvnEncode {
 public:
  explicit TvnASCII85Encode(TvnStream* AStream) : Fstream(AStream) {}
  // Encodes the first Count bytes of Fstream (nothing when Count is 0) into
  // OutStream, with the final partial group and "~>"; answers the bytes
  // written. A missing source raises StreamExceptions::ExInvalidStream.
  uint32_t Write(TvnStream& OutStream, uint32_t Count) override;

 private:
  TvnStream* Fstream;  // not owned
};

// The ASCII85Decode filter stream. GetSize answers 0.
class TvnASCII85Stream : public TvnFilterStream {
 public:
  TvnASCII85Stream(RefPtr<TvnStream> AStream, bool AStreamOwned);
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stASCII85; }
};
