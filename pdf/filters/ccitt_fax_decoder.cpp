#include "pdf/filters/ccitt_fax_decoder.h"

#include <algorithm>
#include <cstring>

#include "pdf/filters/ccitt_code_tables.h"

namespace pdf_filters {
namespace {

constexpr size_t kInputChunk = 4096;
constexpr int kEolCode = 0x001;  // 000000000001, ITU-T T.4, 4.1.2

}  // namespace

CcittFaxDecoder::CcittFaxDecoder(const CcittParams& params) : params_(params) {
  // Columns below 1 are taken as 1; rows wider than the cap are refused.
  columns_ = std::max<int32_t>(params.columns, 1);
  if (columns_ > kMaxCcittColumns) {
    disabled_ = true;
    columns_ = 1;
  }
  row_bytes_ = (static_cast<size_t>(columns_) + 7) / 8;
  ref_.assign(static_cast<size_t>(columns_) + 3, 0);
  coding_.assign(static_cast<size_t>(columns_) + 2, 0);
  row_.assign(row_bytes_, 0);
  in_buf_.resize(kInputChunk);
}

void CcittFaxDecoder::Reset(ReadFn source) {
  source_ = std::move(source);
  in_pos_ = in_len_ = 0;
  source_done_ = false;
  acc_ = 0;
  bits_ = 0;
  eof_ = disabled_;
  row_count_ = 0;
  group_rows_ = 0;
  row_bad_ = false;
  next_2d_ = params_.k < 0;
  // The row before the first is all white: no change before the right edge.
  coding_[0] = 0;
  coding_[1] = columns_;
  a0i_ = 1;
  if (eof_) return;

  // Leading fill bits and an EOL before the first row.
  while (LookBits(12) == 0) EatBits(1);
  bool got_eol = false;
  if (LookBits(12) == kEolCode) {
    EatBits(12);
    got_eol = true;
  }
  // A tag bit follows an EOL; the first row of mixed data is one-dimensional.
  if (params_.k > 0 && got_eol) {
    next_2d_ = LookBits(1) == 0;
    EatBits(1);
  }
}

bool CcittFaxDecoder::FillByte() {
  if (in_pos_ == in_len_) {
    if (source_done_ || !source_) return false;
    in_len_ = source_(in_buf_.data(), in_buf_.size());
    in_pos_ = 0;
    if (in_len_ == 0) {
      source_done_ = true;
      return false;
    }
  }
  acc_ = (acc_ << 8) | in_buf_[in_pos_++];
  bits_ += 8;
  return true;
}

// The next n (<= 16) bits, most significant first; at the end of the data
// the bits left are padded with zeros, and with none left the answer is -1.
int CcittFaxDecoder::LookBits(int n) {
  while (bits_ < n) {
    if (!FillByte()) {
      if (bits_ == 0) return -1;
      return static_cast<int>((acc_ << (n - bits_)) & ((1u << n) - 1));
    }
  }
  return static_cast<int>((acc_ >> (bits_ - n)) & ((1u << n) - 1));
}

int CcittFaxDecoder::GetTwoDimCode() {
  int bits = LookBits(CcittCodeTables::kModeBits);
  if (bits < 0) return kCcittModeNone;
  const CcittCode& c = CcittCodeTables::Get().mode[bits];
  if (c.len == 0) return kCcittModeNone;
  EatBits(c.len);
  return c.value;
}

// A code that matches nothing (or the end of the data) consumes one bit and
// counts as a run of 1, so a damaged row still advances.
int CcittFaxDecoder::GetWhiteCode() {
  int bits = LookBits(CcittCodeTables::kWhiteBits);
  if (bits >= 0) {
    const CcittCode& c = CcittCodeTables::Get().white[bits];
    if (c.len != 0) {
      EatBits(c.len);
      return c.value;
    }
  }
  EatBits(1);
  return 1;
}

int CcittFaxDecoder::GetBlackCode() {
  int bits = LookBits(CcittCodeTables::kBlackBits);
  if (bits >= 0) {
    const CcittCode& c = CcittCodeTables::Get().black[bits];
    if (c.len != 0) {
      EatBits(c.len);
      return c.value;
    }
  }
  EatBits(1);
  return 1;
}

// A run is the sum of its make-up codes and the terminating code. The sum is
// capped just past the width: longer runs only end the row.
int CcittFaxDecoder::GetRun(bool black) {
  int total = 0;
  int code;
  do {
    code = black ? GetBlackCode() : GetWhiteCode();
    total = std::min(total + code, columns_ + 1);
  } while (code >= 64);
  return total;
}

// Appends a change, keeping the row ordered and within the width. A row
// holds at most columns + 1 changes; more end it. Once a change reaches the
// width the row is complete and further changes are dropped.
void CcittFaxDecoder::AddChange(int64_t pos) {
  int32_t last = coding_[a0i_];
  if (last >= columns_) return;
  if (pos > columns_) pos = columns_;
  if (pos < last) pos = last;
  if (a0i_ + 1 >= static_cast<int32_t>(coding_.size()) - 1 && pos < columns_) {
    pos = columns_;
    row_bad_ = true;
  }
  coding_[++a0i_] = static_cast<int32_t>(pos);
}

// ITU-T T.4, 4.2 / T.6, 2.2: a row coded against the reference row (the row
// decoded before). b1 indexes the reference row; it always has the colour
// opposite to a0's, i.e. b1 and a0 differ in parity.
bool CcittFaxDecoder::DecodeTwoDimRow() {
  int32_t i = 0;
  for (; i <= a0i_ && coding_[i] < columns_; ++i) ref_[i] = coding_[i];
  ref_[i] = columns_;
  ref_[i + 1] = columns_;
  const int32_t ref_end = i + 1;  // ref_[ref_end] == columns_

  int32_t b1 = 1;
  a0i_ = 0;
  coding_[0] = 0;
  int64_t a0 = 0;  // the current position a0', which pass mode moves
  auto skip_b1 = [&] {
    while (b1 <= ref_end && ref_[b1] <= coding_[a0i_] && ref_[b1] < columns_) b1 += 2;
    if (b1 > ref_end) b1 = ref_end;
  };

  while (coding_[a0i_] < columns_) {
    int code = GetTwoDimCode();
    switch (code) {
      case kCcittPass:
        if (ref_[b1] < columns_) {
          a0 = ref_[b1 + 1];
          b1 += 2;
          if (b1 > ref_end) b1 = ref_end;
        }
        break;
      case kCcittHorizontal: {
        bool black_first = (a0i_ & 1) != 0;
        int run1 = GetRun(black_first);
        int run2 = GetRun(!black_first);
        if (run1 > 0 || run2 > 0) {
          AddChange(a0 + run1);
          AddChange(static_cast<int64_t>(coding_[a0i_]) + run2);
          a0 = coding_[a0i_];
          skip_b1();
        }
        break;
      }
      case kCcittV0:
      case kCcittVR1:
      case kCcittVR2:
      case kCcittVR3: {
        int offset = code - kCcittV0;
        int64_t pos = static_cast<int64_t>(ref_[b1]) + offset;
        if (pos >= columns_) {
          AddChange(columns_);
          break;
        }
        AddChange(pos);
        a0 = coding_[a0i_];
        if (b1 < ref_end) ++b1;
        skip_b1();
        break;
      }
      case kCcittVL1:
      case kCcittVL2:
      case kCcittVL3: {
        int offset = code - kCcittVL1 + 1;
        int64_t pos = static_cast<int64_t>(ref_[b1]) - offset;
        if (pos > a0 || (a0i_ == 0 && ref_[b1] == offset)) {
          AddChange(pos);
          a0 = coding_[a0i_];
          if (b1 > 0) --b1;
          skip_b1();
        }
        break;
      }
      default:
        // An unknown mode code, or the end of the data where a mode code is
        // expected, ends the data; the unfinished row is dropped.
        return false;
    }
  }
  return true;
}

// ITU-T T.4, 4.1: alternating white and black runs from the left edge.
void CcittFaxDecoder::DecodeOneDimRow() {
  a0i_ = 0;
  coding_[0] = 0;
  bool black = false;
  for (;;) {
    int run = GetRun(black);
    int64_t pos = static_cast<int64_t>(coding_[a0i_]) + run;
    if (pos > columns_) row_bad_ = true;  // overshoot: cut at the width
    AddChange(pos);
    if (coding_[a0i_] >= columns_) break;
    black = !black;
  }
}

// Skips bits one at a time until an EOL code; false at the end of the data.
bool CcittFaxDecoder::SkipToEol() {
  for (;;) {
    int bits = LookBits(13);
    if (bits < 0) return false;
    if ((bits >> 1) == kEolCode) break;
    EatBits(1);
  }
  EatBits(12);
  if (params_.k > 0) {
    next_2d_ = LookBits(1) == 0;
    EatBits(1);
  }
  return true;
}

// The steps after a row: alignment, EOL, tag bit, end of block, resync.
void CcittFaxDecoder::FinishRow() {
  // With EncodedByteAlign the fill bits make each row start on a byte
  // boundary. Where rows carry EOLs the fill zeros go before the EOL (so
  // that the EOL, or the EOL and its tag bit, ends on a byte boundary) and
  // are skipped with the EOL below; cutting bits here would eat into an
  // EOL that is not itself aligned.
  if (params_.byte_align && !params_.end_of_line) AlignToByte();

  bool got_eol = false;
  if (!params_.end_of_block && params_.rows > 0 && row_count_ >= params_.rows) {
    eof_ = true;
  } else {
    int bits = LookBits(12);
    while (bits == 0) {
      EatBits(1);
      bits = LookBits(12);
    }
    if (bits == kEolCode) {
      EatBits(12);
      got_eol = true;
    } else if (bits < 0) {
      eof_ = true;
    }
  }

  // Mixed coding: the tag bit after an EOL tells the next row's coding.
  // Without an EOL there is no tag bit (T.4 has it as part of the EOL), and
  // the rows follow the K cycle: one 1-D row, then up to K - 1 2-D rows.
  if (!eof_ && params_.k > 0) {
    if (got_eol) {
      next_2d_ = LookBits(1) == 0;
      EatBits(1);
    } else {
      next_2d_ = group_rows_ < params_.k;
    }
  }

  if (params_.end_of_block && got_eol && LookBits(12) == kEolCode) {
    // Second EOL of EOFB (T.6) or RTC (T.4, six EOLs): the end of the block.
    EatBits(12);
    if (params_.k > 0) EatBits(1);
    if (params_.k >= 0) {
      for (int i = 0; i < 4; ++i) {
        EatBits(12);
        if (params_.k > 0) EatBits(1);
      }
    }
    eof_ = true;
    return;
  }
  if (row_bad_ && params_.end_of_line && !got_eol && !eof_) {
    // Resynchronise at the next EOL. When the EOL came right after the bad
    // row, the row after it is intact and is kept.
    if (!SkipToEol()) eof_ = true;
  }
}

// Packs the changes into bits: white 1, black 0, pad bits 0, then all bits
// inverted when black is 1.
void CcittFaxDecoder::RenderRow() {
  uint8_t* out = row_.data();
  std::memset(out, 0xFF, row_bytes_);
  auto clear = [out](int32_t from, int32_t to) {  // clears bits [from, to)
    if (from >= to) return;
    int32_t fb = from >> 3, lb = (to - 1) >> 3;
    uint8_t first_mask = static_cast<uint8_t>(0xFF >> (from & 7));
    uint8_t last_mask = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
    if (fb == lb) {
      out[fb] &= static_cast<uint8_t>(~(first_mask & last_mask));
      return;
    }
    out[fb] &= static_cast<uint8_t>(~first_mask);
    if (lb > fb + 1) std::memset(out + fb + 1, 0, static_cast<size_t>(lb - fb - 1));
    out[lb] &= static_cast<uint8_t>(~last_mask);
  };
  for (int32_t i = 1; i <= a0i_; i += 2) {
    int32_t end = i + 1 <= a0i_ ? coding_[i + 1] : columns_;
    clear(coding_[i], end);
  }
  clear(columns_, static_cast<int32_t>(row_bytes_ * 8));
  if (params_.black_is_1)
    for (size_t i = 0; i < row_bytes_; ++i) out[i] = static_cast<uint8_t>(~out[i]);
}

bool CcittFaxDecoder::NextRow() {
  if (eof_) return false;
  row_bad_ = false;
  if (next_2d_) {
    if (!DecodeTwoDimRow()) {
      eof_ = true;
      return false;
    }
    ++group_rows_;
  } else {
    DecodeOneDimRow();
    group_rows_ = 1;
  }
  RenderRow();
  ++row_count_;
  FinishRow();
  return true;
}

}  // namespace pdf_filters
