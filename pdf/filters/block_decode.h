#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/filters/bulk_decoder.h"
#include "pdf/filters/vn_stream_predictor.h"
#include "pdf/objects/vn_decode.h"
#include "pdf/objects/vn_stream.h"

namespace pdf_filters {

// A byte source over a toolkit stream (borrowed), read in blocks.
class StreamSource final : public ByteSource {
 public:
  explicit StreamSource(TvnStream* AStream) : FStream(AStream) {}
  size_t Pull(uint8_t* dst, size_t max) override { return FStream ? FStream->Read(dst, max) : 0; }
  void Rewind() override {
    if (FStream) FStream->Reset();
  }

 private:
  TvnStream* FStream;  // not owned; may be null
};

// The common body of the decoders built on a bulk decoder core: hands out
// the core's output block by block, through the row predictor when there
// is one, and answers ReadRawChar with the core's plain output.
class BlockDecode : public TvnDecode {
 public:
  int ReadRawChar() override;
  // Rewinds the source and decodes from the start; a missing source raises
  // StreamExceptions::ExInvalidStream.
  void Reset() override;
  // True once the data proved damaged (the bytes delivered are unchanged).
  bool HadError() const { return FCore && FCore->HadError(); }
  bool HasPredictor() const { return FStreamPred != nullptr; }

 protected:
  explicit BlockDecode(TvnStream* AStream) : FStream(AStream), FSource(AStream) {}
  // Makes the predictor when APredictor is not 1, keeping it only when its
  // parameters are usable. Rows larger than the predictor takes make every
  // read raise StreamExceptions::ExDecodeRefused.
  void MakePredictor(int APredictor, int AColumns, int AColors, int ABits);
  bool FillBuffer() override;
  // The next block of the core's plain output; the default decodes into a
  // block buffer, a core with its own buffer hands that out instead.
  virtual bool FillRaw(const uint8_t*& ABegin, const uint8_t*& AEnd);

  TvnStream* FStream;  // the source, not owned (the filter stream holds it)
  StreamSource FSource;
  std::unique_ptr<BulkDecoder> FCore;
  std::unique_ptr<TvnStreamPredictor> FStreamPred;  // owned, or null
  std::string FRefusal;  // why the predictor's rows are declined; empty when they are not

 private:
  // Raw bytes for the predictor and ReadRawChar, taken from FillRaw blocks.
  class RawReader final : public BulkDecoder {
   public:
    explicit RawReader(BlockDecode* AOwner) : FOwner(AOwner) {}
    size_t Decode(uint8_t* dst, size_t max) override;
    void Restart() override { FPos = FEnd = nullptr; }

    const uint8_t* FPos = nullptr;
    const uint8_t* FEnd = nullptr;

   private:
    BlockDecode* FOwner;
  };
  RawReader FRaw{this};
  std::vector<uint8_t> FBlock;
};

}  // namespace pdf_filters
