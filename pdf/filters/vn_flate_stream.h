#pragma once

#include <string_view>

#include "pdf/objects/vn_decode.h"
#include "pdf/objects/vn_filter_stream.h"

// Encoder of the FlateDecode filter: zlib format at the fastest level.
// FStream (borrowed) is the stream whose data is compressed, or, for the
// string write, the stream the compressed bytes go to. A zlib failure
// raises StreamExceptions::ExCompressionError.
class TvnFlateEncode : public TvnEncode {
 public:
  explicit TvnFlateEncode(TvnStream* AStream) : FStream(AStream) {}
  // Compresses the whole of FStream's data (whatever Count says) and
  // appends it to OutStream's storage; answers that storage's whole size.
  uint32_t Write(TvnStream& OutStream, uint32_t Count) override;
  // Compresses the first Count bytes of Buffer and writes them to FStream;
  // answers what that write answers.
  uint32_t Write(std::string_view Buffer, uint32_t Count) override;

 private:
  TvnStream* FStream;  // not owned
};

// The FlateDecode filter stream: reads inflate (through TvnFlateDecode),
// writes deflate (through TvnFlateEncode). GetSize answers 0.
class TvnFlateStream : public TvnFilterStream {
 public:
  TvnFlateStream(RefPtr<TvnStream> AStream, int APredictor, int AColumns, int AColors, int ABits,
                 bool AStreamOwned);
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stFlate; }
  // True once the data proved damaged or cut short.
  bool HadError() const;
};
