/*
 * Feeds TvnDecode's buffer from a decoder core. FillRaw decodes a block into FBlock, RawReader
 * hands those bytes to the predictor or to ReadRawChar, and FillBuffer passes out either predicted
 * rows or whole blocks, with no copying on the plain path.
 */
#include "pdf/filters/block_decode.h"

#include <algorithm>
#include <cstring>

#include "pdf/objects/stream_exceptions.h"

namespace pdf_filters {

namespace {
constexpr size_t kBlockSize = 16 * 1024;
}

void BlockDecode::MakePredictor(int APredictor, int AColumns, int AColors, int ABits) {
  if (APredictor == 1) return;
  FStreamPred = std::make_unique<TvnStreamPredictor>(&FRaw, APredictor, AColors, AColumns, ABits);
  if (!FStreamPred->IsOk()) {
    FRefusal = FStreamPred->Refusal();
    FStreamPred.reset();
  }
}

void BlockDecode::Reset() {
  if (!FStream) throw StreamExceptions::ExInvalidStream("Invalid Stream");
  TvnDecode::Reset();
  // FRaw is restarted so that its pointers into the old block are dropped before the core decodes
  // from the start.
  FRaw.Restart();
  if (FCore) FCore->Restart();
  if (FStreamPred) FStreamPred->Reset();
}

bool BlockDecode::FillRaw(const uint8_t*& ABegin, const uint8_t*& AEnd) {
  if (!FCore) return false;
  if (FBlock.empty()) FBlock.resize(kBlockSize);
  size_t n = FCore->Decode(FBlock.data(), FBlock.size());
  if (n == 0) {
    // Swapping in an empty vector frees the block's memory, which clear would keep; a later read
    // after Reset makes FillRaw allocate it again.
    FBlock = std::vector<uint8_t>();  // no need to keep it past the end
    return false;
  }
  ABegin = FBlock.data();
  AEnd = ABegin + n;
  return true;
}

size_t BlockDecode::RawReader::Decode(uint8_t* dst, size_t max) {
  size_t done = 0;
  while (done < max) {
    if (FPos >= FEnd && !FOwner->FillRaw(FPos, FEnd)) break;
    size_t n = std::min(max - done, static_cast<size_t>(FEnd - FPos));
    std::memcpy(dst + done, FPos, n);
    FPos += n;
    done += n;
  }
  return done;
}

bool BlockDecode::FillBuffer() {
  // The data without its predictor would pass for the image: the reader is
  // told instead.
  if (!FRefusal.empty()) throw StreamExceptions::ExDecodeRefused(FRefusal);
  if (FStreamPred) return FStreamPred->TakeRow(FPos, FEnd);
  // Bytes already taken into the raw reader (by ReadRawChar) come first.
  if (FRaw.FPos < FRaw.FEnd) {
    FPos = FRaw.FPos;
    FEnd = FRaw.FEnd;
    FRaw.FPos = FRaw.FEnd;
    return true;
  }
  const uint8_t *b, *e;
  if (!FillRaw(b, e)) return false;
  // The buffer points straight into FBlock, which the next FillRaw overwrites, so these bytes must
  // be used before FillBuffer runs again.
  FPos = b;
  FEnd = e;
  return true;
}

int BlockDecode::ReadRawChar() {
  uint8_t b;
  return FRaw.Decode(&b, 1) == 1 ? b : -1;
}

}  // namespace pdf_filters
