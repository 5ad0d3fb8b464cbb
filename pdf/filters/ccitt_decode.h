#pragma once

#include <cstdint>
#include <memory>

#include "pdf/filters/ccitt_fax_decoder.h"
#include "pdf/objects/vn_decode.h"

class TvnStream;

// Decoder of "CCITTFaxDecode" data over a source stream: delivers packed
// 1-bit rows, most significant bit first, rows padded to whole bytes (white
// pixels 1 unless BlackIs1). A row is decoded when the previous one is used
// up. Bad data ends the output early; a missing source raises
// (ExInvalidStream), a failed allocation (ExOutofMemory), and reading rows
// wider than the decoder takes raises ExDecodeRefused with the reason. The
// source is borrowed and must outlive the decoder.
class TvnCCITTDecode : public TvnDecode {
 public:
  TvnCCITTDecode(TvnStream* AStream, int32_t AEncoding, bool AEndOfLine, bool AByteAlign, int32_t AColumns,
                 int32_t ARows, bool AEndOfBlock, bool ABlack);

  void Reset() override;

 protected:
  bool FillBuffer() override;

 private:
  void Start();

  TvnStream* FStream;  // the source, borrowed
  int32_t FColumns;    // as the parameters give them
  std::unique_ptr<pdf_filters::CcittFaxDecoder> FCore;
  bool FStarted = false;  // FCore has been reset onto the source
};
