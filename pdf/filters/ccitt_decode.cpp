/*
 * Adapts CcittFaxDecoder to TvnDecode. The constructor copies the filter parameters into the core,
 * Start binds the core to the source stream through a read callback, and FillBuffer asks the core
 * for one row at a time, starting it on first use.
 */
#include "pdf/filters/ccitt_decode.h"

#include <new>
#include <string>

#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_stream.h"

TvnCCITTDecode::TvnCCITTDecode(TvnStream* AStream, int32_t AEncoding, bool AEndOfLine, bool AByteAlign,
                               int32_t AColumns, int32_t ARows, bool AEndOfBlock, bool ABlack)
    : FStream(AStream), FColumns(AColumns) {
  pdf_filters::CcittParams params;
  params.k = AEncoding;
  params.end_of_line = AEndOfLine;
  params.byte_align = AByteAlign;
  params.columns = AColumns;
  params.rows = ARows;
  params.end_of_block = AEndOfBlock;
  params.black_is_1 = ABlack;
  try {
    FCore = std::make_unique<pdf_filters::CcittFaxDecoder>(params);
  } catch (const std::bad_alloc&) {
    throw StreamExceptions::ExOutofMemory("Out of Memory");
  }
}

void TvnCCITTDecode::Start() {
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  TvnStream* source = FStream;
  // The callback captures the stream pointer, so the source must stay alive while the core reads.
  FCore->Reset([source](uint8_t* buf, size_t cap) { return source->Read(buf, cap); });
  FStarted = true;
}

void TvnCCITTDecode::Reset() {
  TvnDecode::Reset();
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  FStream->Reset();
  Start();
}

// One decoded row per block.
bool TvnCCITTDecode::FillBuffer() {
  if (!FStarted) Start();
  if (FCore->Refused())
    throw StreamExceptions::ExDecodeRefused("CCITTFaxDecode: rows of " + std::to_string(FColumns) +
                                            " columns are wider than the decoder takes (" +
                                            std::to_string(pdf_filters::kMaxCcittColumns) + ")");
  if (!FCore->NextRow()) return false;
  // The row's bytes belong to the core and stay valid until the next NextRow, which runs once this
  // buffer is used up.
  auto row = FCore->Row();
  FPos = row.data();
  FEnd = row.data() + row.size();
  return true;
}
