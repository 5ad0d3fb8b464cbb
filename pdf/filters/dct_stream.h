#pragma once

#include <cstdint>

#include "pdf/objects/vn_filter_stream.h"

// The encoder of the DCT filter: writes nothing and answers 0.
class TvnDCTEncode : public TvnEncode {
 public:
  explicit TvnDCTEncode(TvnStream* AStream) : FStream(AStream) {}

 private:
  [[maybe_unused]] TvnStream* FStream;  // borrowed, unused
};

// Filter stream of "DCTDecode" (ISO 32000-1, 7.4.8): its bytes are the
// samples TvnDCTDecode produces from AStream. Stream() answers the source,
// for writing the JPEG data out unchanged. Holds a reference on AStream
// when AStreamOwned. GetSize answers 0, GetType stDCT.
class TvnDCTStream : public TvnFilterStream {
 public:
  TvnDCTStream(RefPtr<TvnStream> AStream, bool AStreamOwned, int32_t AColorXForm);

  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stDCT; }
  // The undecoded source (lent).
  TvnStream* Stream() const { return FStream; }
};
