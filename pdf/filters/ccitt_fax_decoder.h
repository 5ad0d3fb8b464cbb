#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace pdf_filters {

// Widest row the decoder accepts. Fax and scanned pages stay far below
// (A0 at 1200 dpi is about 40,000 pixels); wider rows are damage and give
// no output (Refused) rather than line arrays of gigabytes.
constexpr int32_t kMaxCcittColumns = 1 << 20;

// The parameters of a CCITTFaxDecode filter (ISO 32000-1, 7.4.6, table 11).
struct CcittParams {
  int32_t k = 0;              // <0 Group 4, 0 one-dimensional, >0 mixed
  bool end_of_line = false;   // EOL codes precede rows
  bool byte_align = false;    // EncodedByteAlign
  int32_t columns = 1728;
  int32_t rows = 0;
  bool end_of_block = true;   // data ends with EOFB / RTC
  bool black_is_1 = false;
};

// Decoder of ITU-T T.4 (one- and two-dimensional) and T.6 (Group 4) coded
// rows into packed 1-bit rows, most significant bit first, rows padded to
// whole bytes; white pixels are 1 bits unless black_is_1.
//
// Bad data never throws: unknown run codes count as 1-pixel runs, bad rows
// are completed to the width (and resynchronised at the next EOL when rows
// carry EOLs), and the end of the data or an unknown mode code ends the
// output. Every code consumes at least one bit, so decoding always ends.
// Not thread-safe; one instance per stream.
class CcittFaxDecoder {
 public:
  // Reads up to `cap` bytes into `buf`; 0 at the end of the source.
  using ReadFn = std::function<size_t(uint8_t* buf, size_t cap)>;

  explicit CcittFaxDecoder(const CcittParams& params);

  // Starts over on `source` (called again to decode from the beginning).
  void Reset(ReadFn source);

  // Decodes the next row into Row(); false when there is none.
  bool NextRow();

  std::span<const uint8_t> Row() const { return {row_.data(), row_bytes_}; }
  int32_t Columns() const { return columns_; }
  size_t RowBytes() const { return row_bytes_; }
  int32_t RowsDecoded() const { return row_count_; }
  // True when the parameters ask for rows wider than kMaxCcittColumns: the
  // decoder then declines the data and delivers no row.
  bool Refused() const { return disabled_; }

 private:
  // Bit input: bytes enter the accumulator at the low end, bits are taken
  // from the high end.
  int LookBits(int n);
  void EatBits(int n) { bits_ = n >= bits_ ? 0 : bits_ - n; }
  bool FillByte();
  void AlignToByte() { bits_ &= ~7; }  // bytes enter whole, so this is a byte boundary

  int GetTwoDimCode();
  int GetRun(bool black);
  int GetWhiteCode();
  int GetBlackCode();

  bool DecodeTwoDimRow();
  void DecodeOneDimRow();
  void AddChange(int64_t pos);
  void FinishRow();
  void RenderRow();
  bool SkipToEol();

  CcittParams params_;
  int32_t columns_ = 1;
  bool disabled_ = false;     // columns out of range: no output at all
  size_t row_bytes_ = 0;

  ReadFn source_;
  std::vector<uint8_t> in_buf_;
  size_t in_pos_ = 0;         // always <= in_len_
  size_t in_len_ = 0;
  bool source_done_ = false;
  uint64_t acc_ = 0;
  int bits_ = 0;              // valid bits at the low end of acc_, <= 64

  bool eof_ = false;
  bool next_2d_ = false;
  bool row_bad_ = false;
  int32_t row_count_ = 0;
  int32_t group_rows_ = 0;  // rows since the last 1-D row, that one included

  std::vector<int32_t> ref_;     // columns + 3 changing elements
  std::vector<int32_t> coding_;  // columns + 2 changing elements
  int32_t a0i_ = 0;              // index of the last change in coding_
  std::vector<uint8_t> row_;
};

}  // namespace pdf_filters
