/*
 * Implements bulk reads over a decoder's current block, refilling through FillBuffer whenever the
 * block is used up.
 */
#include "pdf/objects/vn_decode.h"

#include <algorithm>
#include <cstring>

size_t TvnDecode::Read(uint8_t* Buffer, size_t Count) {
  size_t done = 0;
  while (done < Count) {
    // A refill happens only once the block is empty, and a refill that yields no bytes ends the
    // read, so a short count means the data ended.
    if (FPos >= FEnd && (!FillBuffer() || FPos >= FEnd)) break;
    size_t n = std::min<size_t>(Count - done, static_cast<size_t>(FEnd - FPos));
    std::memcpy(Buffer + done, FPos, n);
    FPos += n;
    done += n;
  }
  return done;
}

bool TvnDecode::TakeBlock(const uint8_t*& ABegin, const uint8_t*& AEnd) {
  // Decoders may answer an empty block now and then; keep asking.
  while (FPos >= FEnd) {
    if (!FillBuffer()) return false;
  }
  ABegin = FPos;
  AEnd = FEnd;
  FPos = FEnd;
  return true;
}
