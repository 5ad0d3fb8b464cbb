/*
 * Tests TvnStreamPredictor on a table of short inputs with PNG, TIFF and other predictor numbers,
 * each read both byte by byte and row by row. BytesCore supplies the raw bytes as a BulkDecoder
 * core that the predictor pulls from. Further tests check that bad parameters are refused, that
 * LookChar agrees with ReadChar, and that Reset after restarting the core repeats the output.
 */
#include "pdf/filters/vn_stream_predictor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using pdf_filters::BulkDecoder;

// Plain bytes as a decoder core.
class BytesCore final : public BulkDecoder {
 public:
  explicit BytesCore(std::vector<uint8_t> d) : FData(std::move(d)) {}
  size_t Decode(uint8_t* dst, size_t max) override {
    // Returns 0 once every byte has been handed out, which is how the end of input shows.
    size_t n = std::min(max, FData.size() - FPos);
    std::copy_n(FData.begin() + static_cast<ptrdiff_t>(FPos), n, dst);
    FPos += n;
    return n;
  }
  void Restart() override { FPos = 0; }

 private:
  std::vector<uint8_t> FData;
  size_t FPos = 0;
};

std::vector<uint8_t> Predict(const std::vector<uint8_t>& in, int predictor, int colors, int columns, int bits,
                             bool viaRows = false) {
  BytesCore core(in);
  // Arguments are given in the order predictor, colors, columns, bits.
  TvnStreamPredictor p(&core, predictor, colors, columns, bits);
  EXPECT_TRUE(p.IsOk());
  std::vector<uint8_t> out;
  if (viaRows) {
    const uint8_t *b, *e;
    while (p.TakeRow(b, e)) out.insert(out.end(), b, e);
  } else {
    for (int c; (c = p.ReadChar()) >= 0;) out.push_back(static_cast<uint8_t>(c));
  }
  return out;
}

struct Case {
  const char* what;
  std::vector<uint8_t> in;
  int predictor, colors, columns, bits;
  std::vector<uint8_t> out;
};

TEST(StreamPredictor, TableOfRows) {
  // Worked example, "tiff 4 bits keeps pad": 0x12,0x3F hold 1,2,3 and a pad nibble F; running sums
  // give 1,3,6 and F stays, so the result is 0x13,0x6F. The last two cases expect a short final
  // row to be filled out from the row before.
  const std::vector<Case> cases = {
      {"png up", {2, 1, 1, 1, 2, 1, 1, 1}, 12, 1, 3, 8, {1, 1, 1, 2, 2, 2}},
      {"png sub, three colours", {1, 1, 2, 3, 1, 1, 1}, 11, 3, 2, 8, {1, 2, 3, 2, 3, 4}},
      {"paeth first row takes left", {4, 5, 1, 1}, 14, 1, 3, 8, {5, 6, 7}},
      {"average, then a short up row", {3, 10, 4, 3, 2, 2, 2}, 10, 1, 3, 8, {10, 9, 7, 12, 11, 7}},
      {"type 7 copies", {7, 9, 8, 7}, 15, 1, 3, 8, {9, 8, 7}},
      {"tiff 8 bits", {0x10, 1, 1, 1}, 2, 1, 4, 8, {0x10, 0x11, 0x12, 0x13}},
      {"tiff 1 bit", {0x80}, 2, 1, 8, 1, {0xFF}},
      {"tiff 4 bits keeps pad", {0x12, 0x3F}, 2, 1, 3, 4, {0x13, 0x6F}},
      {"tiff 16 bits", {0x01, 0xFF, 0x00, 0x02, 0xFF, 0xFF}, 2, 1, 3, 16, {0x01, 0xFF, 0x02, 0x01, 0x02, 0x00}},
      {"tiff 2 bits, 2 colours", {0b01'10'01'01}, 2, 2, 2, 2, {0b01'10'10'11}},
      {"other predictor passes rows", {1, 2, 3, 4}, 3, 1, 2, 8, {1, 2, 3, 4}},
      {"paeth then average, two-byte pixels", {4, 1, 2, 3, 4, 3, 1, 1, 1, 1}, 14, 1, 2, 16, {1, 2, 4, 6, 1, 2, 3, 5}},
      {"half a row keeps the row before", {0, 5, 6, 7, 0, 9}, 10, 1, 3, 8, {5, 6, 7, 9, 6, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out, Predict(c.in, c.predictor, c.colors, c.columns, c.bits)) << c.what;
    EXPECT_EQ(c.out, Predict(c.in, c.predictor, c.colors, c.columns, c.bits, true)) << c.what << " (rows)";
  }
}

TEST(StreamPredictor, UnusableParametersAreRefused) {
  BytesCore core({1, 2, 3});
  // Each entry is columns, colors, bits: zero or negative values are refused, and so are sizes
  // whose row byte count is too large; 1<<30 columns of four 8-bit colours make a 4 GiB row.
  const int bad[][3] = {{0, 1, 8}, {1, 0, 8}, {1, 1, 0}, {-5, 1, 8}, {0x7FFFFFFF, 0x7FFFFFFF, 16},
                        {1 << 30, 4, 8}};  // the last: a 4 GiB row
  for (const auto& b : bad) {
    // One core serves every case, since only construction is checked.
    TvnStreamPredictor p(&core, 12, b[1], b[0], b[2]);
    EXPECT_FALSE(p.IsOk()) << b[0] << " " << b[1] << " " << b[2];
  }
}

TEST(StreamPredictor, LookCharThenReadCharAnswerTheSame) {
  BytesCore core({2, 1, 1, 1, 2, 1, 1, 1});
  TvnStreamPredictor p(&core, 12, 1, 3, 8);
  for (int i = 0; i < 6; ++i) {
    int look = p.LookChar();
    EXPECT_EQ(look, p.ReadChar());
  }
  // After six bytes both rows are used up, and LookChar and ReadChar both report -1.
  EXPECT_EQ(-1, p.LookChar());
  EXPECT_EQ(-1, p.ReadChar());
}

TEST(StreamPredictor, ResetStartsFromZeroRows) {
  BytesCore core({2, 1, 1, 1, 2, 1, 1, 1});
  TvnStreamPredictor p(&core, 12, 1, 3, 8);
  std::vector<uint8_t> first, second;
  for (int c; (c = p.ReadChar()) >= 0;) first.push_back(static_cast<uint8_t>(c));
  // The core is rewound so the second pass reads the same bytes; equal output shows that Reset
  // starts again from an all-zero previous row.
  core.Restart();
  p.Reset();
  for (int c; (c = p.ReadChar()) >= 0;) second.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(first, second);
}

}  // namespace
