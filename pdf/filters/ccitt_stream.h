#pragma once

#include <cstdint>

#include "pdf/objects/vn_filter_stream.h"

// The encoder of the CCITT fax filter: writes nothing and answers 0.
class TvnCCITTEncode : public TvnEncode {
 public:
  explicit TvnCCITTEncode(TvnStream* AStream) : FStream(AStream) {}

 private:
  [[maybe_unused]] TvnStream* FStream;  // borrowed, unused
};

// Filter stream of "CCITTFaxDecode" (ISO 32000-1, 7.4.6): its bytes are the
// rows TvnCCITTDecode produces from AStream. Holds a reference on AStream
// when AStreamOwned. GetSize answers 0, GetType stCCITTFax.
class TvnCCITTStream : public TvnFilterStream {
 public:
  TvnCCITTStream(RefPtr<TvnStream> AStream, int32_t AEncoding, bool AEndOfLine, bool AByteAlign,
                 int32_t AColumns, int32_t ARows, bool AEndOfBlock, bool ABlack, bool AStreamOwned);

  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stCCITTFax; }
};
