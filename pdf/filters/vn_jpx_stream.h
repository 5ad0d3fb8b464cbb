#pragma once

#include <cstdint>

#include "pdf/objects/vn_decode.h"
#include "pdf/objects/vn_filter_stream.h"

class TvnStore;

// Decoder of JPXDecode data: none. It hands the encoded JPEG 2000 bytes of
// its (borrowed) source through unchanged; Reset rewinds the source.
class TvnJPXDecode : public TvnDecode {
 public:
  explicit TvnJPXDecode(TvnStream* AStream) : FStream(AStream) {}
  void Reset() override;

 protected:
  bool FillBuffer() override;

 private:
  TvnStream* FStream;  // not owned
  uint8_t FBlock[16384];
};

// The JPXDecode filter stream: the undecoded data, for the image code to
// pass on. Writes write nothing. GetSize answers 0.
class TvnJPXStream : public TvnFilterStream {
 public:
  TvnJPXStream(RefPtr<TvnStream> AStream, bool AStreamOwned);
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stJPX; }

  TvnStore* FImage = nullptr;  // unused by the toolkit
  int64_t FPosition = 0;       // unused by the toolkit
};
