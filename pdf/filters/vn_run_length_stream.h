#pragma once

#include "pdf/filters/block_decode.h"
#include "pdf/objects/vn_filter_stream.h"

// Decoder of the RunLengthDecode filter. The source is borrowed.
class TvnRunLengthDecode : public pdf_filters::BlockDecode {
 public:
  explicit TvnRunLengthDecode(TvnStream* AStream);
};

// Encoder of the RunLength form; FStream (borrowed) holds the data to
// encode, read from where it stands.
class TvnRunLengthEncode : public TvnEncode {
 public:
  explicit TvnRunLengthEncode(TvnStream* AStream) : FStream(AStream) {}
  // Writes exactly Count bytes of the encoded form to OutStream (zeros past
  // its end; no end-of-data byte) and answers the output's result. A
  // missing source raises StreamExceptions::ExInvalidStream.
  uint32_t Write(TvnStream& OutStream, uint32_t Count) override;

 private:
  TvnStream* FStream;  // not owned
};

// The RunLengthDecode filter stream. GetSize answers 0.
class TvnRunLengthStream : public TvnFilterStream {
 public:
  TvnRunLengthStream(RefPtr<TvnStream> AStream, bool AStreamOwned);
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stRunLength; }
  // True when a run was cut short by the end of the data.
  bool HadError() const { return static_cast<TvnRunLengthDecode*>(FDecoder.get())->HadError(); }
};
