/*
 * Decodes LZW data one sequence at a time. Decode copies bytes out of FSeqBuf, and when that runs
 * dry NextSequence reads a code with ReadCode, rebuilds its bytes from the prefix/suffix table and
 * adds an entry built from the previous code. ClearTable drops the learned entries and the width
 * goes back to 9 bits; Restart also rewinds the source and the bit buffer.
 */
#include "pdf/filters/lzw_core.h"

#include <algorithm>
#include <cstring>

namespace pdf_filters {

// Entries 0..255 are single bytes. 256 (clear) and 257 (end) get no entry, so learned codes start
// at 258.
LzwCore::LzwCore(ByteSource* source, int earlyChange) : FIn(source), FEarlyChange(earlyChange) {
  for (int i = 0; i < 256; ++i) {
    FLength[i] = 1;
    FSuffix[i] = static_cast<uint8_t>(i);
    FPrefix[i] = 0;
  }
  ClearTable();
}

void LzwCore::ClearTable() {
  FNextCode = 258;
  FNextBits = 9;
  FSeqLength = FSeqIndex = 0;
  FFirst = true;
}

void LzwCore::Restart() {
  FIn.Rewind();
  FEof = false;
  FError = false;
  FInputBuf = 0;
  FInputBits = 0;
  ClearTable();
}

int LzwCore::ReadCode() {
  while (FInputBits < FNextBits) {
    int c = FIn.Next();
    if (c < 0) return -1;
    FInputBuf = (FInputBuf << 8) | static_cast<uint32_t>(c);
    FInputBits += 8;
  }
  // Takes the top FNextBits of the unread bits, most significant first. For example, with 16 bits
  // buffered and width 9 it shifts right by 7 and masks with 0x1FF; the 7 bits left stay for the
  // next code.
  int code = static_cast<int>((FInputBuf >> (FInputBits - FNextBits)) & ((1u << FNextBits) - 1));
  FInputBits -= FNextBits;
  return code;
}

bool LzwCore::NextSequence() {
  if (FEof) return false;
  int code;
  for (;;) {
    code = ReadCode();
    if (code < 0 || code == 257) {
      FEof = true;
      return false;
    }
    if (code != 256) break;
    ClearTable();
  }
  int length;
  if (code < 256) {
    FSeqBuf[0] = static_cast<uint8_t>(code);
    length = 1;
  } else if (code < FNextCode && code >= 258) {
    length = FLength[code];
    int c = code;
    // Walks the prefix chain back from the last byte, filling FSeqBuf right to left. The chain
    // ends at a single-byte code, which becomes byte 0.
    for (int i = length - 1; i > 0; --i) {
      FSeqBuf[i] = FSuffix[c];
      c = FPrefix[c];
    }
    FSeqBuf[0] = static_cast<uint8_t>(c);
  } else if (code == FNextCode && !FFirst && FPrevLength < kLzwTableSize) {
    // The code being defined: the previous sequence (still in FSeqBuf)
    // followed by its own first byte.
    length = FPrevLength + 1;
    FSeqBuf[FPrevLength] = FSeqBuf[0];
  } else {
    FEof = true;
    FError = true;
    return false;
  }
  if (FFirst) {
    FFirst = false;
  } else if (FNextCode < kLzwTableSize) {
    FPrefix[FNextCode] = static_cast<uint16_t>(FPrevCode);
    FSuffix[FNextCode] = FSeqBuf[0];
    FLength[FNextCode] = static_cast<uint16_t>(std::min(FPrevLength + 1, kLzwTableSize));
    ++FNextCode;
    // With EarlyChange 1 the width grows when the next free code reaches 511 rather than 512, one
    // code early.
    const int reach = FNextCode + FEarlyChange;
    if (reach == 512) FNextBits = 10;
    else if (reach == 1024) FNextBits = 11;
    else if (reach == 2048) FNextBits = 12;
  }
  FPrevCode = code;
  FPrevLength = length;
  FSeqLength = length;
  FSeqIndex = 0;
  return true;
}

size_t LzwCore::Decode(uint8_t* dst, size_t max) {
  size_t done = 0;
  while (done < max) {
    if (FSeqIndex >= FSeqLength && !NextSequence()) break;
    size_t n = std::min(max - done, static_cast<size_t>(FSeqLength - FSeqIndex));
    std::memcpy(dst + done, FSeqBuf + FSeqIndex, n);
    FSeqIndex += static_cast<int>(n);
    done += n;
  }
  return done;
}

}  // namespace pdf_filters
