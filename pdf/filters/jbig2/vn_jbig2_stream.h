#pragma once

#include <cstdint>
#include <memory>

#include "pdf/filters/jbig2/vn_jbig2_decoder.h"
#include "pdf/objects/forward.h"
#include "pdf/objects/vn_filter_stream.h"

// The JBIG2Decode filter stream (ISO 32000-1, 7.4.7): the bytes of page 1 of
// the embedded JBIG2 data, decoded at the first read with the optional
// JBIG2Globals stream, as a one-bit image with 0 for black. A decoding error
// leaves the first read as a jbig2::TvnJBIG2Exception; the stream then
// delivers nothing more and never decodes again. Not thread-safe.
class TvnJBIG2Stream : public TvnFilterStream {
 public:
  // Without a decoder: reads answer -1 at once.
  TvnJBIG2Stream(RefPtr<TvnStream> Astream, bool StreamOwned);
  // Copies the whole source, and the globals stream when given, into the
  // decoder and parses the globals; decoding waits for the first read.
  TvnJBIG2Stream(RefPtr<TvnStream> Astream, RefPtr<TvnStream> globalCtx, bool isWhiteHigh,
                 bool StreamOwned);
  ~TvnJBIG2Stream() override;

  // Rewinds the source and the delivery; the page is not decoded again.
  void Reset() override;
  uint64_t GetSize() override { return 0; }
  TvnStreamType GetType() override { return stJBIG2; }
  // The undecoded JBIG2 data, rewound.
  TvnStream* Stream();
  // Reads a /Decode array: [1 0] (its first element 1.0) makes the stream
  // report black as 1. Touches only this field; the decoder made by the
  // constructor is not changed.
  void SetDecodeArray(const TvnPDArray* ADecodeArray);
  bool isWhiteHigh() const { return FIsWhiteHigh; }
  TvnStream* getGlobalCtx() const { return globalCtx.get(); }
  void setGlobalCtx(RefPtr<TvnStream> AValue) { globalCtx = std::move(AValue); }

 protected:
  bool FillBuffer() override;

 private:
  std::unique_ptr<jbig2::TvnJBIG2Decoder> FJBIG2Decoder;  // owned; the inherited FDecoder stays null
  RefPtr<TvnStream> globalCtx;  // accessor field only; the decoder holds its own copy
  bool FIsWhiteHigh = true;
};
