/*
 * Wraps the row decoder in the stream interface: Start reads the headers from the borrowed source,
 * FillBuffer serves one decoded row per call, and Reset rewinds the source first.
 */
#include "pdf/filters/dct_decode.h"

#include <new>
#include <string>

#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_stream.h"

std::string DctRefusalReason(const std::string& AFrameRefusal) { return "DCTDecode: " + AFrameRefusal; }

TvnDCTDecode::TvnDCTDecode(TvnStream* AStream, int32_t AColorXForm) : FStream(AStream), FColorXForm(AColorXForm) {}

void TvnDCTDecode::Start() {
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  TvnStream* source = FStream;
  FRefusal.clear();
  try {
    FCore = std::make_unique<pdf_filters::DctImageDecoder>(FColorXForm);
    // On success the row buffer holds one output row; a refusal is kept and raised at the first
    // read.
    if (FCore->Start([source](uint8_t* buf, size_t cap) { return source->Read(buf, cap); }))
      FRow.assign(FCore->RowBytes(), 0);
    else if (!FCore->refusal().empty())
      FRefusal = DctRefusalReason(FCore->refusal());
  } catch (const std::bad_alloc&) {
    FCore.reset();
    FRow.clear();
    throw StreamExceptions::ExOutofMemory("Out of Memory");
  }
  // Set even when the headers fail, so FillBuffer does not restart the decoder on every call.
  FStarted = true;
}

void TvnDCTDecode::Reset() {
  TvnDecode::Reset();
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  FStream->Reset();
  Start();
}

int64_t TvnDCTDecode::GetPosition() { return FStream ? FStream->GetPosition() : -1; }

void TvnDCTDecode::Close() {
  TvnDecode::Reset();
  FCore.reset();
  FRow = {};
  FRefusal.clear();
  FStarted = false;
}

// One output row per block.
bool TvnDCTDecode::FillBuffer() {
  if (!FStarted) Start();
  // Not an empty image: the reader asked for the samples of one the decoder
  // declined.
  if (!FRefusal.empty()) throw StreamExceptions::ExDecodeRefused(FRefusal);
  // FRow stays empty when Start failed, so bad data ends the output here rather than raising.
  if (!FCore || FRow.empty() || !FCore->ReadRow(FRow.data())) return false;
  FPos = FRow.data();
  FEnd = FRow.data() + FRow.size();
  return true;
}
