#pragma once

#include "pdf/filters/block_decode.h"
#include "pdf/objects/vn_filter_stream.h"

// Decoder of the LZWDecode filter (with the predictors of
// TvnStreamPredictor when Predictor is not 1). The source is borrowed.
class TvnLZWDecode : public pdf_filters::BlockDecode {
 public:
  TvnLZWDecode(TvnStream* AStream, int APredictor, int AColumns, int AColors, int ABits, int AEarlyChange);
};

// The LZW encoder writes nothing.
class TvnLZWEncode : public TvnEncode {
 public:
  explicit TvnLZWEncode(TvnStream* AStream) : FStream(AStream) {}

 private:
  [[maybe_unused]] TvnStream* FStream;  // not owned, unused
};

// The LZWDecode filter stream. GetSize answers 0.
class TvnLZWStream : public TvnFilterStream {
 public:
  TvnLZWStream(RefPtr<TvnStream> AStream, bool AStreamOwned, int APredictor, int AColumns, int AColor, int ABits,
               int AEarlyChange);
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stLZW; }
  // True when the data ended at a code that cannot occur.
  bool HadError() const { return static_cast<TvnLZWDecode*>(FDecoder.get())->HadError(); }
};
