#include "pdf/filters/vn_stream_predictor.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf/filters/limits.h"

TvnStreamPredictor::TvnStreamPredictor(pdf_filters::BulkDecoder* ASource, int APredictor, int AComponents,
                                       int AWidth, int ABits)
    : FSource(ASource), FPredictor(APredictor), FWidth(AWidth), FComps(AComponents), FBits(ABits) {
  if (AWidth <= 0 || AComponents <= 0 || ABits <= 0 || !ASource) return;
  // Row size from file values, in 64 bits and bounded before allocating.
  uint64_t pixelBits = static_cast<uint64_t>(AComponents) * static_cast<uint64_t>(ABits);
  uint64_t rowBits = pixelBits * static_cast<uint64_t>(AWidth);  // < 2^93 cannot happen: each < 2^31
  if (pixelBits > 64 * 8 || rowBits / 8 + 8 > pdf_filters::kMaxPredictorRowBytes) {
    // Valid parameters the decoder declines: rows this long are not made.
    FRefusal = "predictor rows of " + std::to_string(AComponents) + " x " + std::to_string(ABits) + " bits x " +
               std::to_string(AWidth) + " columns are larger than the decoder takes (" +
               std::to_string(pdf_filters::kMaxPredictorRowBytes) + " bytes, pixels of at most 64 bytes)";
    return;
  }
  FPixBytes = static_cast<size_t>((pixelBits + 7) / 8);
  FRowBytes = static_cast<size_t>((rowBits + 7) / 8) + FPixBytes;
  // The rows are allocated at the first read: many streams are never read.
  FLineIndex = FRowBytes;
  FOk = true;
}

void TvnStreamPredictor::Reset() {
  if (!FOk) return;
  std::fill(FLine.begin(), FLine.end(), 0);
  std::fill(FPrev.begin(), FPrev.end(), 0);
  FLineIndex = FRowBytes;
}

void TvnStreamPredictor::AllocateRows() {
  FLine.assign(FRowBytes, 0);
  FPrev.assign(FRowBytes, 0);
  FRaw.assign(FRowBytes - FPixBytes + 1, 0);
}

int TvnStreamPredictor::ReadChar() {
  if (FLineIndex >= FRowBytes && !GetNextLine()) return -1;
  return FLine[FLineIndex++];
}

int TvnStreamPredictor::LookChar() {
  if (FLineIndex >= FRowBytes && !GetNextLine()) return -1;
  return FLine[FLineIndex];
}

bool TvnStreamPredictor::TakeRow(const uint8_t*& ABegin, const uint8_t*& AEnd) {
  if (FLineIndex >= FRowBytes && !GetNextLine()) return false;
  ABegin = FLine.data() + FLineIndex;
  AEnd = FLine.data() + FRowBytes;
  FLineIndex = FRowBytes;
  return true;
}

bool TvnStreamPredictor::GetNextLine() {
  if (!FOk) return false;
  if (FLine.empty()) AllocateRows();
  const bool png = FPredictor >= 10;
  const size_t want = FRowBytes - FPixBytes + (png ? 1 : 0);
  size_t got = 0;
  while (got < want) {
    size_t n = FSource->Decode(FRaw.data() + got, want - got);
    if (n == 0) break;
    got += n;
  }
  const uint8_t* raw = FRaw.data();
  int method = FPredictor;
  if (png) {
    if (got == 0) return false;
    method = raw[0] + 10;
    ++raw;
    --got;
  }
  if (got == 0) return false;
  // The previous row becomes the "up" row; a row cut short keeps the
  // previous row's bytes past its end.
  std::swap(FLine, FPrev);
  std::memcpy(FLine.data() + FPixBytes + got, FPrev.data() + FPixBytes + got, FRowBytes - FPixBytes - got);
  // Indexed from the start of the rows: line[i] and prev[i] are the bytes
  // one pixel to the left of position i (the zero pixel before the first).
  uint8_t* line = FLine.data();
  const uint8_t* prev = FPrev.data();
  uint8_t* cur = line + FPixBytes;
  const uint8_t* up = prev + FPixBytes;
  // PNG filter types (ISO/IEC 15948, 9.2).
  switch (method) {
    case 11:
      for (size_t i = 0; i < got; ++i) cur[i] = static_cast<uint8_t>(raw[i] + line[i]);
      break;
    case 12:
      for (size_t i = 0; i < got; ++i) cur[i] = static_cast<uint8_t>(raw[i] + up[i]);
      break;
    case 13:
      for (size_t i = 0; i < got; ++i) cur[i] = static_cast<uint8_t>(raw[i] + ((line[i] + up[i]) >> 1));
      break;
    case 14:
      for (size_t i = 0; i < got; ++i) {
        int a = line[i], b = up[i], c = prev[i];
        int p = a + b - c;
        int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        cur[i] = static_cast<uint8_t>(raw[i] + pred);
      }
      break;
    default:
      std::memcpy(cur, raw, got);
      break;
  }
  if (FPredictor == 2) UndoTiff();
  FLineIndex = FPixBytes;
  return true;
}

// TIFF 6.0, section 14: horizontal differencing. Each sample is stored as
// the difference from the same component of the pixel to its left.
void TvnStreamPredictor::UndoTiff() {
  uint8_t* row = FLine.data() + FPixBytes;
  const size_t bytes = FRowBytes - FPixBytes;
  if (FBits == 8) {
    for (size_t i = static_cast<size_t>(FComps); i < bytes; ++i)
      row[i] = static_cast<uint8_t>(row[i] + row[i - FComps]);
    return;
  }
  if (FBits == 16) {
    // Samples are big-endian 16-bit values.
    const size_t step = static_cast<size_t>(FComps) * 2;
    for (size_t i = step; i + 1 < bytes; i += 2) {
      unsigned v = ((row[i] << 8) | row[i + 1]) + ((row[i - step] << 8) | row[i - step + 1]);
      row[i] = static_cast<uint8_t>(v >> 8);
      row[i + 1] = static_cast<uint8_t>(v);
    }
    return;
  }
  // Any other depth: unpack most significant bit first, add per component
  // modulo 2^bits, pack back. The pad bits of a last partial byte stay.
  const unsigned bits = static_cast<unsigned>(FBits);
  if (bits > 32) return;
  const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
  std::vector<uint64_t> sums(static_cast<size_t>(FComps), 0);
  const uint64_t samples = static_cast<uint64_t>(FWidth) * static_cast<uint64_t>(FComps);
  size_t inPos = 0, outPos = 0;
  uint64_t inBuf = 0, outBuf = 0;
  unsigned inBits = 0, outBits = 0;
  for (uint64_t s = 0; s < samples; ++s) {
    while (inBits < bits) {
      inBuf = (inBuf << 8) | row[inPos++];
      inBits += 8;
    }
    uint64_t v = (inBuf >> (inBits - bits)) & mask;
    inBits -= bits;
    uint64_t& sum = sums[s % static_cast<uint64_t>(FComps)];
    sum = (sum + v) & mask;
    outBuf = (outBuf << bits) | sum;
    outBits += bits;
    while (outBits >= 8) {
      row[outPos++] = static_cast<uint8_t>(outBuf >> (outBits - 8));
      outBits -= 8;
    }
  }
  if (outBits > 0) {
    uint8_t keep = static_cast<uint8_t>(0xFF >> outBits);
    row[outPos] = static_cast<uint8_t>((row[outPos] & keep) | ((outBuf << (8 - outBits)) & 0xFF));
  }
}
