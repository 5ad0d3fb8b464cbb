#pragma once

#include <cstdint>

#include "pdf/filters/bulk_decoder.h"
#include "pdf/filters/limits.h"

namespace pdf_filters {

// LZW decoding of ISO 32000-1, 7.4.4: codes of 9 to 12 bits, most
// significant bit first; 256 clears the table, 257 ends the data. With
// EarlyChange 1 the code width grows one code early.
//
// Once the table holds its 4096 entries no more are added and codes stay
// 12 bits wide until a clear-table code. A code beyond the next free code
// ends the data (and counts as damage). Not thread-safe.
class LzwCore final : public BulkDecoder {
 public:
  LzwCore(ByteSource* source, int earlyChange);
  size_t Decode(uint8_t* dst, size_t max) override;
  void Restart() override;
  bool HadError() const override { return FError; }

 private:
  void ClearTable();
  int ReadCode();
  bool NextSequence();

  InputBuffer FIn;
  int FEarlyChange;
  bool FEof = false;
  bool FError = false;
  uint32_t FInputBuf = 0;
  int FInputBits = 0;
  // The code table: entry c (>= 258) is the sequence of FPrefix[c]
  // followed by FSuffix[c], FLength[c] bytes long.
  uint16_t FPrefix[kLzwTableSize];
  uint8_t FSuffix[kLzwTableSize];
  uint16_t FLength[kLzwTableSize];
  int FNextCode = 258;  // 258 <= it <= 4096
  int FNextBits = 9;    // 9..12
  int FPrevCode = 0;
  int FPrevLength = 0;
  bool FFirst = true;  // no entry is added for the first code after a clear
  uint8_t FSeqBuf[kLzwTableSize];
  int FSeqLength = 0;
  int FSeqIndex = 0;  // FSeqIndex <= FSeqLength
};

}  // namespace pdf_filters
