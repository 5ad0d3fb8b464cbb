/*
 * Checks pdf_filters::Inflater, a zlib-format decoder that pulls bytes from a SpanSource. Its
 * output is compared against zlib's deflate output and against hand-built streams written with
 * BitWriter. Inflate drains Decode with changing request sizes and then reads HadError; damaged
 * input must still hand over the bytes decoded before the damage. The cases cover every level,
 * strategy and window, all flush kinds, a sliding window, stored blocks, extreme lengths and
 * distances, bad headers, invalid code tables, truncation and Restart.
 */
#include "pdf/filters/inflater.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/deflate_bits.h"

namespace {

using namespace filters_test;
using pdf_filters::Inflater;
using pdf_filters::SpanSource;

// Holds the decoded bytes together with the decoder's error flag after the stream was drained.
struct InflateResult {
  std::vector<uint8_t> bytes;
  bool error = false;
};

// Inflates in uneven pieces so that the output hand-over is exercised too.
InflateResult Inflate(const std::vector<uint8_t>& in) {
  SpanSource src(in);
  Inflater inf(&src);
  InflateResult r;
  uint8_t buf[7919];
  size_t want = 1;
  for (;;) {
    size_t n = inf.Decode(buf, want);
    // A zero return ends the loop, so Decode is expected to return zero only at the end of the
    // stream or after an error.
    if (n == 0) break;
    r.bytes.insert(r.bytes.end(), buf, buf + n);
    // Request sizes run 1, 4, 13, 40, 121, 364, 1093, 3280, 1922 and so on; the modulo keeps them
    // between 1 and the buffer size.
    want = want * 3 % sizeof(buf) + 1;
  }
  r.error = inf.HadError();
  return r;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// 40000 text-like, 40000 image-like and 5000 random bytes, then a run of 1000 'x': 86000 bytes
// that mix literals, matches, incompressible data and long runs.
std::vector<uint8_t> MixedData() {
  std::vector<uint8_t> v = SampleData(40000, 0, 3);
  auto img = SampleData(40000, 1, 4);
  auto rnd = SampleData(5000, 2, 5);
  v.insert(v.end(), img.begin(), img.end());
  v.insert(v.end(), rnd.begin(), rnd.end());
  v.insert(v.end(), 1000, 'x');
  return v;
}

TEST(Inflater, MatchesZlibAtEveryLevelStrategyAndWindow) {
  const std::vector<uint8_t> data = MixedData();
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int strategy : strategies) {
    for (int level = 0; level <= 9; ++level) {
      // Levels 6 and 9 try every window size from 9 to 15; the other levels step by 6 and try only
      // 9 and 15.
      for (int wbits = 9; wbits <= 15; wbits += (level == 6 || level == 9) ? 1 : 6) {
        auto packed = Compress(data, level, strategy, wbits);
        InflateResult r = Inflate(packed);
        ASSERT_EQ(data, r.bytes) << "strategy " << strategy << " level " << level << " window " << wbits;
        EXPECT_FALSE(r.error);
      }
    }
  }
}

TEST(Inflater, MatchesZlibOnFlushedStreams) {
  const std::vector<uint8_t> data = MixedData();
  for (int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH, Z_BLOCK}) {
    for (size_t every : {1u, 777u, 10000u}) {
      // Flushing after every single byte is limited to the first 3000 bytes; the other intervals
      // use all the data.
      std::vector<uint8_t> part(data.begin(), data.begin() + (every == 1 ? 3000 : data.size()));
      InflateResult r = Inflate(Compress(part, 6, Z_DEFAULT_STRATEGY, 15, every, flush));
      ASSERT_EQ(part, r.bytes) << "flush " << flush << " every " << every;
      EXPECT_FALSE(r.error);
    }
  }
}

TEST(Inflater, LargeOutputSlidesTheWindow) {
  // More than 1.7 million bytes, far beyond the largest deflate window, so the back-references
  // must stay correct while the decoder's history keeps moving.
  std::vector<uint8_t> data = SampleData(1 << 20, 0, 9);
  auto img = SampleData(700000, 1, 2);
  data.insert(data.end(), img.begin(), img.end());
  InflateResult r = Inflate(Compress(data, 9));
  EXPECT_EQ(data, r.bytes);
  EXPECT_FALSE(r.error);
}

TEST(Inflater, ThreeLetters) {
  InflateResult r = Inflate(Compress(Bytes("abc")));
  EXPECT_EQ(Bytes("abc"), r.bytes);
  EXPECT_FALSE(r.error);
}

TEST(Inflater, EmptyInputStream) {
  InflateResult r = Inflate(Compress({}));
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_FALSE(r.error);
}

TEST(Inflater, StoredBlocksIncludingEmptyOne) {
  // 00 is a non-final stored block; LEN 0000 with NLEN FFFF makes it empty. 01 starts the final
  // stored block, with LEN 0002 and NLEN FFFD before "hi".
  std::vector<uint8_t> s = ZlibHeader();
  // empty stored block, then a final stored block "hi"
  s.insert(s.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0xFD, 0xFF, 'h', 'i'});
  AppendAdler(s, Bytes("hi"));
  InflateResult r = Inflate(s);
  EXPECT_EQ(Bytes("hi"), r.bytes);
  EXPECT_FALSE(r.error);
}

TEST(Inflater, StoredBlockAfterHuffmanBlockStartsAtByteBoundary) {
  BitWriter w;
  w.Bits(0b010, 3);  // not final, fixed codes
  w.FixedSymbol('A');
  w.FixedSymbol(256);
  w.Bits(0b001, 3);  // final, stored
  w.Align();
  // The stored header LEN 3 and NLEN 0xFFFC is followed by "xyz". The padding after the fixed
  // block must be skipped before these bytes are read.
  for (int b : {0x03, 0x00, 0xFC, 0xFF, int{'x'}, int{'y'}, int{'z'}}) w.Byte(static_cast<uint8_t>(b));
  std::vector<uint8_t> s = ZlibHeader();
  auto body = w.Finish();
  s.insert(s.end(), body.begin(), body.end());
  AppendAdler(s, Bytes("Axyz"));
  InflateResult r = Inflate(s);
  EXPECT_EQ(Bytes("Axyz"), r.bytes);
  EXPECT_FALSE(r.error);
}

// A final fixed-code block holding the given symbols, each either a
// literal/length symbol or, after a length symbol, a (distance symbol, extra
// bits, extra value) triple written by the caller's lambda.
std::vector<uint8_t> FixedStream(const std::function<void(BitWriter&)>& body, const std::vector<uint8_t>& adlerOf,
                                 bool trailer = true) {
  BitWriter w;
  // 011 written least significant bit first gives BFINAL 1 and BTYPE 01, a single final fixed-code
  // block.
  w.Bits(0b011, 3);
  body(w);
  w.FixedSymbol(256);
  std::vector<uint8_t> s = ZlibHeader();
  auto b = w.Finish();
  s.insert(s.end(), b.begin(), b.end());
  // The Adler-32 covers adlerOf, the caller's expected output; passing false leaves the stream
  // without a trailer.
  if (trailer) AppendAdler(s, adlerOf);
  return s;
}

TEST(Inflater, DistanceOneRepeatsTheLastByte258Times) {
  std::vector<uint8_t> expect(259, 'q');
  auto s = FixedStream([](BitWriter& w) {
    w.FixedSymbol('q');
    w.FixedSymbol(285);  // length 258
    // The copy overlaps its own output, so a single 'q' expands to 1 + 258 = 259 bytes.
    w.Code(0, 5);        // distance 1
  }, expect);
  InflateResult r = Inflate(s);
  EXPECT_EQ(expect, r.bytes);
  EXPECT_FALSE(r.error);
}

TEST(Inflater, Symbols286And287CopyLikeLength258) {
  for (int sym : {286, 287}) {
    std::vector<uint8_t> expect(259, 'z');
    auto s = FixedStream([sym](BitWriter& w) {
      w.FixedSymbol('z');
      w.FixedSymbol(sym);
      w.Code(0, 5);
    }, expect);
    InflateResult r = Inflate(s);
    EXPECT_EQ(expect, r.bytes) << sym;
    // The symbols still copy 258 bytes, so the output matches, but the error flag must be set.
    EXPECT_TRUE(r.error) << sym;  // no valid stream holds them
  }
}

TEST(Inflater, DistanceBeyondTheDataIsAnError) {
  auto s = FixedStream([](BitWriter& w) {
    w.FixedSymbol('a');
    w.FixedSymbol('b');
    w.FixedSymbol(257);  // length 3
    // A distance of 3 needs three bytes of history but only two exist, so nothing is copied, 'c'
    // is never emitted, and the output stops at "ab".
    w.Code(2, 5);        // distance 3: one further back than the data
    w.FixedSymbol('c');
  }, Bytes("ab"));
  InflateResult r = Inflate(s);
  EXPECT_EQ(Bytes("ab"), r.bytes);
  EXPECT_TRUE(r.error);
}

TEST(Inflater, DistanceSymbol30IsAnError) {
  auto s = FixedStream([](BitWriter& w) {
    w.FixedSymbol('a');
    w.FixedSymbol(257);
    // Distance code 30 is outside the range deflate defines, so decoding stops after 'a' with an
    // error.
    w.Code(30, 5);
  }, Bytes("a"));
  InflateResult r = Inflate(s);
  EXPECT_EQ(Bytes("a"), r.bytes);
  EXPECT_TRUE(r.error);
}

TEST(Inflater, BadHeadersDecodeToNothing) {
  const std::vector<std::vector<uint8_t>> cases = {
      {},                                   // empty
      {0x78},                               // one byte
      {0x78, 0x9D, 0x03, 0x00},             // check bits wrong
      {0x78, 0xBB, 0, 0, 0, 0, 0x03, 0x00}, // preset dictionary
      {0x79, 0x9C - 17, 0x03, 0x00},        // CM 9
      {0x4B, 0x4C, 0x4A, 0x06, 0x00},       // raw deflate of "abc"
  };
  // Every malformed or unsupported header must yield no bytes and set the error flag.
  for (size_t i = 0; i < cases.size(); ++i) {
    InflateResult r = Inflate(cases[i]);
    EXPECT_TRUE(r.bytes.empty()) << i;
    EXPECT_TRUE(r.error) << i;
  }
}

TEST(Inflater, ReservedBlockTypeEndsTheStream) {
  BitWriter w;
  w.Bits(0b010, 3);
  w.FixedSymbol('k');
  w.FixedSymbol(256);
  // Block type 3 is reserved. The 'k' from the earlier block is kept, and the stream ends with an
  // error.
  w.Bits(0b111, 3);  // final, type 3
  std::vector<uint8_t> s = ZlibHeader();
  auto b = w.Finish();
  s.insert(s.end(), b.begin(), b.end());
  // Zero padding makes the failure come from the block type rather than from running out of input;
  // the tests below pad the same way.
  s.insert(s.end(), 8, 0);
  InflateResult r = Inflate(s);
  EXPECT_EQ(Bytes("k"), r.bytes);
  EXPECT_TRUE(r.error);
}

// A dynamic block header with the given counts and code-length code lengths.
void DynamicHeader(BitWriter& w, int hlit, int hdist, const std::vector<int>& clens) {
  w.Bits(0b101, 3);  // final, dynamic
  // HLIT is stored minus 257 and HDIST minus 1, each in 5 bits.
  w.Bits(hlit - 257, 5);
  w.Bits(hdist - 1, 5);
  // HCLEN is stored as count minus 4. The lengths are given in transmission order, so clens[0]
  // belongs to code-length symbol 16.
  w.Bits(static_cast<uint32_t>(clens.size()) - 4, 4);
  for (int l : clens) w.Bits(l, 3);
}

TEST(Inflater, OverSubscribedCodeLengthCodeIsAnError) {
  BitWriter w;
  // Four 1-bit codes need twice the code space that exists, so the table is rejected before any
  // literal is read.
  DynamicHeader(w, 257, 1, {1, 1, 1, 1});  // three 1-bit codes and more
  std::vector<uint8_t> s = ZlibHeader();
  auto b = w.Finish();
  s.insert(s.end(), b.begin(), b.end());
  s.insert(s.end(), 16, 0);
  InflateResult r = Inflate(s);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_TRUE(r.error);
}

TEST(Inflater, OverSubscribedLiteralCodeIsAnError) {
  // Code-length code: symbols 1 and 18 with 1 bit each (order: 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1).
  std::vector<int> clens(18, 0);
  clens[2] = 1;   // symbol 18
  clens[17] = 1;  // symbol 1
  BitWriter w;
  DynamicHeader(w, 257, 1, clens);
  // canonical: symbol 1 -> code 0, symbol 18 -> code 1
  for (int i = 0; i < 3; ++i) w.Code(0, 1);  // three literal codes of length 1
  // the rest zero: 255 symbols via 18s (11 + 127 + ...)
  int left = 258 - 3;
  // 257 literal and 1 distance code lengths make 258 in total. Three are sent as 1s, and the
  // remaining 255 zeros go as an 18 of 138 and an 18 of 117, each with 7 extra bits holding count
  // minus 11.
  while (left > 0) {
    int n = std::min(left, 138);
    if (n < 11) n = 11;  // (never reached here)
    w.Code(1, 1);
    w.Bits(n - 11, 7);
    left -= n;
  }
  std::vector<uint8_t> s = ZlibHeader();
  auto b = w.Finish();
  s.insert(s.end(), b.begin(), b.end());
  s.insert(s.end(), 16, 0);
  InflateResult r = Inflate(s);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_TRUE(r.error);
}

TEST(Inflater, HdistAbove30EndsTheStreamAfterEarlierBlocks) {
  for (int hdist : {31, 32}) {
    BitWriter w;
    w.Bits(0b010, 3);
    w.FixedSymbol('m');
    w.FixedSymbol(256);
    w.Bits(0b101, 3);
    // HLIT field 0 means 257 literal codes. HCLEN 0 below means four code-length code lengths, all
    // of which are left to the zero padding.
    w.Bits(0, 5);
    w.Bits(hdist - 1, 5);
    w.Bits(0, 4);
    std::vector<uint8_t> s = ZlibHeader();
    auto b = w.Finish();
    s.insert(s.end(), b.begin(), b.end());
    s.insert(s.end(), 16, 0);
    InflateResult r = Inflate(s);
    // The 'm' from the earlier fixed block survives; decoding stops when the header asks for 31 or
    // 32 distance codes.
    EXPECT_EQ(Bytes("m"), r.bytes);
    EXPECT_TRUE(r.error);
  }
}

TEST(Inflater, CutShortStreamsKeepTheirPrefixAndReportDamage) {
  const std::vector<uint8_t> data = MixedData();
  const auto packed = Compress(data, 6);
  // Without the trailer: every byte, but damaged.
  {
    // Dropping the four Adler-32 bytes keeps all data but must still set the error flag.
    std::vector<uint8_t> cut(packed.begin(), packed.end() - 4);
    InflateResult r = Inflate(cut);
    EXPECT_EQ(data, r.bytes);
    EXPECT_TRUE(r.error);
  }
  // A wrong checksum: every byte, damaged.
  {
    std::vector<uint8_t> bad = packed;
    bad.back() ^= 1;
    InflateResult r = Inflate(bad);
    EXPECT_EQ(data, r.bytes);
    EXPECT_TRUE(r.error);
  }
  // Cut in the middle: a true prefix of the data.
  for (size_t keep : {size_t{3}, packed.size() / 3, packed.size() / 2, packed.size() - 6}) {
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + keep);
    InflateResult r = Inflate(cut);
    ASSERT_LE(r.bytes.size(), data.size());
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), data.begin())) << keep;
    EXPECT_TRUE(r.error) << keep;
  }
}

TEST(Inflater, RestartDecodesAgain) {
  const std::vector<uint8_t> data = SampleData(300000, 1);
  auto packed = Compress(data, 1);
  SpanSource src(packed);
  Inflater inf(&src);
  std::vector<uint8_t> out(data.size() + 10);
  // Level-1 data is decoded halfway into the buffer; Restart then rewinds to the start of the
  // source.
  EXPECT_EQ(data.size() / 2, inf.Decode(out.data(), data.size() / 2));
  inf.Restart();
  // The request is larger than the data, so one call returns exactly the full size, ending at the
  // stream's end.
  EXPECT_EQ(data.size(), inf.Decode(out.data(), out.size()));
  out.resize(data.size());
  EXPECT_EQ(data, out);
}

}  // namespace
