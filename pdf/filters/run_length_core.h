#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/filters/bulk_decoder.h"

namespace pdf_filters {

// RunLength decoding (ISO 32000-1, 7.4.5): a length byte 0..127 copies the
// next length + 1 bytes, 129..255 repeats the next byte 257 - length times,
// 128 ends the data. A run cut short by the end of the source delivers the
// bytes it has and ends the data (counted as damage); nothing is invented.
class RunLengthCore final : public BulkDecoder {
 public:
  explicit RunLengthCore(ByteSource* source) : FIn(source) {}
  size_t Decode(uint8_t* dst, size_t max) override;
  void Restart() override;
  bool HadError() const override { return FError; }

 private:
  bool FillRun();

  InputBuffer FIn;
  uint8_t FBuffer[128];
  int FNextChar = 0;  // next byte of the run
  int FBufEnd = 0;    // end of the run; FNextChar <= FBufEnd <= 128
  bool FEof = false;
  bool FError = false;
};

// The RunLength form of AData, without the end-of-data byte: equal bytes
// (two or more) become repeat runs, others literal runs of up to 128.
std::string EncodeRunLength(std::string_view AData);

}  // namespace pdf_filters
