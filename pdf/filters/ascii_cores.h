#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/filters/bulk_decoder.h"

namespace pdf_filters {

// ASCIIHexDecode (ISO 32000-1, 7.4.2): pairs of hexadecimal digits, white
// space skipped, ">" ends the data; an odd last digit is completed with 0,
// and a character that is not a digit counts as 0.
class AsciiHexCore final : public BulkDecoder {
 public:
  explicit AsciiHexCore(ByteSource* source) : FIn(source) {}
  size_t Decode(uint8_t* dst, size_t max) override;
  void Restart() override {
    FIn.Rewind();
    FEof = false;
  }

 private:
  int NextNonBlank();
  InputBuffer FIn;
  bool FEof = false;
};

// ASCII85Decode (ISO 32000-1, 7.4.3): groups of five characters for four
// bytes, "z" for four zero bytes, "~" ends the data; a final group of n
// characters gives n - 1 bytes. Characters are not checked.
class Ascii85Core final : public BulkDecoder {
 public:
  explicit Ascii85Core(ByteSource* source) : FIn(source) {}
  size_t Decode(uint8_t* dst, size_t max) override;
  void Restart() override {
    FIn.Rewind();
    FIndex = Fn = 0;
    FEof = false;
  }

 private:
  bool NextGroup();
  int NextNonBlank();
  InputBuffer FIn;
  uint8_t FBinaryIn[4] = {};
  int FIndex = 0;  // next byte of FBinaryIn; FIndex <= Fn
  int Fn = 0;      // bytes in the current group, 0..4
  bool FEof = false;
};

// White space of the PDF lexer: NUL, TAB, LF, FF, CR and space.
inline bool IsPdfWhiteSpace(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Two upper-case digits per byte, a CR before each byte that follows 64
// bytes, then ">".
std::string EncodeAsciiHex(std::string_view AData);
// Base-85 groups ("z" for four zero bytes), then the final partial group of
// n + 1 characters for n bytes and "~>".
std::string EncodeAscii85(std::string_view AData);

}  // namespace pdf_filters
