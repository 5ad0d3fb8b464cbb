/*
 * Tests the LZW decoding stream against hand-packed codes and against a small reference encoder.
 * PackCodes turns (code, width) pairs into bytes. LzwEncode produces whole streams for either
 * EarlyChange value, and Decode reads them back through TvnLZWStream, with a predictor when asked.
 */
#include "pdf/filters/vn_lzw_stream.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/deflate_bits.h"
#include "pdf/filters/filter_test_util.h"

namespace {

using namespace filters_test;

// Packs codes most significant bit first, each with its own width.
std::string PackCodes(const std::vector<std::pair<int, int>>& codes) {
  std::string out;
  uint64_t buf = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    // Whole bytes leave at once, so buf never holds more than width + 7 pending bits.
    buf = (buf << width) | static_cast<uint64_t>(code);
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<char>(buf >> (bits - 8)));
      bits -= 8;
    }
  }
  // Leftover bits are padded with zeros at the low end; five 9-bit codes make 45 bits, which is 6
  // bytes with 3 pad bits.
  if (bits) out.push_back(static_cast<char>(buf << (8 - bits)));
  return out;
}

// A plain LZW encoder for the tests: never clears the table (it stops
// growing at 4096 entries), widths as ISO 32000-1, 7.4.4.2 has them.
std::string LzwEncode(const std::string& data, int early, bool endCode = true) {
  std::map<std::string, int> dict;
  for (int i = 0; i < 256; ++i) dict[std::string(1, static_cast<char>(i))] = i;
  int next = 258;
  std::vector<std::pair<int, int>> codes;
  int emitted = 0;
  // nc is the table size the decoder has once it has read the codes emitted so far (the first code
  // adds no entry), capped at 4096. With early = 1 each width step comes one code sooner, for
  // example 10 bits at nc 511 instead of 512.
  auto width = [&] {
    int nc = 258 + std::max(emitted - 1, 0);
    nc = std::min(nc, 4096);
    if (nc + early >= 2048) return 12;
    if (nc + early >= 1024) return 11;
    if (nc + early >= 512) return 10;
    return 9;
  };
  auto emit = [&](int code) {
    codes.push_back({code, width()});
    ++emitted;
  };
  // A clear code, always 9 bits wide, starts the stream.
  codes.push_back({256, 9});
  std::string w;
  for (char c : data) {
    std::string wc = w + c;
    if (dict.count(wc)) {
      w = wc;
      continue;
    }
    emit(dict[w]);
    // No entries are added past 4096, which matches the 12-bit cap on widths.
    if (next < 4096) dict[wc] = next++;
    w = std::string(1, c);
  }
  // Empty data emits only the clear code and the optional end code.
  if (!w.empty()) emit(dict[w]);
  if (endCode) emit(257);
  return PackCodes(codes);
}

std::string Decode(const std::string& packed, int early = 1, int predictor = 1, int columns = 1) {
  auto s = MakeRef<TvnLZWStream>(Mem(packed), true, predictor, columns, 1, 8, early);
  s->Reset();
  return ReadAll(*s);
}

TEST(LZWStream, PartExample) {
  // 256 clears the table; 65 and 66 give A and B and add 258 = "AB", which the next code emits.
  EXPECT_EQ("ABAB", Decode(PackCodes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}})));
}

TEST(LZWStream, CodeEqualToNextFreeCode) {
  // A, then 258 = "A" + "A".
  EXPECT_EQ("AAA", Decode(PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}})));
}

TEST(LZWStream, CodeBeyondNextFreeCodeEnds) {
  // No clear code comes first; 300 is beyond any defined code, so decoding stops after "A" and
  // sets the error flag.
  auto s = MakeRef<TvnLZWStream>(Mem(PackCodes({{65, 9}, {300, 9}, {66, 9}})), true, 1, 1, 1, 8, 1);
  s->Reset();
  EXPECT_EQ("A", ReadAll(*s));
  EXPECT_TRUE(s->HadError());
}

TEST(LZWStream, RoundTripsBothEarlyChangeValuesAcrossEveryWidth) {
  std::string text = Str(SampleData(60000, 0, 7));
  std::string noisy = Str(SampleData(30000, 2, 8));
  for (int early : {0, 1}) {
    for (const std::string& data : {text, noisy}) {
      EXPECT_EQ(data, Decode(LzwEncode(data, early), early)) << early;
      EXPECT_EQ(data, Decode(LzwEncode(data, early, false), early)) << "without end code";
    }
  }
}

TEST(LZWStream, FullTableKeepsTwelveBitCodes) {
  // Far more than 4096 distinct sequences and no clear code: the table
  // stops growing and the rest decodes with 12-bit codes.
  std::string data = Str(SampleData(200000, 1, 3));
  EXPECT_EQ(data, Decode(LzwEncode(data, 1), 1));
}

TEST(LZWStream, WithPngPredictor) {
  std::string rows = std::string("\2\1\1\1\2\1\1\1", 8);
  // Predictor 12 (PNG Up) with 3 columns: each row is tag byte 2 followed by three bytes, and the
  // second row's 1,1,1 are added to the first row's 1,1,1.
  EXPECT_EQ(std::string("\1\1\1\2\2\2", 6), Decode(LzwEncode(rows, 1), 1, 12, 3));
}

}  // namespace
