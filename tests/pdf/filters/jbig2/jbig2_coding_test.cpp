// Tests of the JBIG2 coding layer: bitmap, bit reader, MQ decoder, Huffman
// tables and MMR.
#include <gtest/gtest.h>

#include <chrono>

#include <memory>
#include <thread>

#include "pdf/filters/jbig2/vn_arithmetic_decoder.h"
#include "pdf/filters/jbig2/vn_huffman_table.h"
#include "pdf/filters/jbig2/vn_image_bitmap.h"
#include "pdf/filters/jbig2/vn_io_stream.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_mmr_decompressor.h"
#include "pdf/filters/jbig2/vn_segment_header.h"

using namespace jbig2;

namespace {

TvnIOStream Reader(std::vector<uint8_t> bytes) {
  auto data = std::make_shared<TvnJBIG2Data>(std::move(bytes));
  return TvnIOStream(data, 0, INT64_MAX);
}

TEST(JBIG2Bitmap, BlitClipsAndKeepsBitsOutsideTheSource) {
  TvnImageBitmap target(16, 2);
  target.SetByteArray(0xFF);
  TvnImageBitmap source(10, 2);  // all 0
  target.Blit(source, 3, 0, FCombinationOPerator::REPLACEOP);
  // Pixels 0-2 and 13-15 keep their 1s, 3-12 become 0.
  EXPECT_EQ(0xE0, target.GetByte(0));
  EXPECT_EQ(0x07, target.GetByte(1));

  TvnImageBitmap src2(16, 8);
  src2.SetPixel(5, 3, 1);
  TvnImageBitmap t2(8, 8);
  t2.Blit(src2, -5, -3, FCombinationOPerator::OROP);
  EXPECT_EQ(1, t2.GetPixel(0, 0));
  EXPECT_EQ(0, t2.GetPixel(1, 0));
  EXPECT_EQ(0u, t2.Blit(src2, 100, 100, FCombinationOPerator::OROP));
}

TEST(JBIG2Bitmap, OperatorsAndRegionOfInterest) {
  EXPECT_EQ(0x0F, TvnImageBitmap::CombineBytes(0x0F, 0xFF, FCombinationOPerator::XNOROP));
  EXPECT_EQ(FCombinationOPerator::REPLACEOP, OperatorFromCode(6));
  EXPECT_EQ(FCombinationOPerator::XNOROP, OperatorFromCode(3));
  TvnImageBitmap b(24, 2);
  b.SetByte(1, 0xA5);
  b.SetByte(2, 0xFF);
  TvnImageBitmap aligned = b.GetRegionOfInterest(TvnRect{8, 0, 16, 1});
  EXPECT_EQ(0xA5, aligned.GetByte(0));
  TvnImageBitmap shifted = b.GetRegionOfInterest(TvnRect{12, 0, 22, 1});
  EXPECT_EQ(0x5F, shifted.GetByte(0));
  EXPECT_EQ(0xC0, shifted.GetByte(1));  // padding past width 10 cleared
  EXPECT_THROW(TvnImageBitmap(1 << 20, 1 << 20), TvnJBIG2Exception);
}

TEST(JBIG2IOStream, BitReadsAndEnds) {
  TvnIOStream r = Reader({0xF0, 0x0F, 0xAB});
  EXPECT_EQ(0, r.ReadBits(0));
  EXPECT_EQ(0, r.GetStreamPos());
  r.ReadBits(3);
  EXPECT_EQ(0x80, r.ReadBits(8));  // 10000 000
  r.SkipBits();
  EXPECT_EQ(2, r.GetStreamPos());
  EXPECT_EQ(0xABFFFFFF, r.ReadInt32());  // missing bytes read as 0xFF
  EXPECT_EQ(-1, r.ReadInt32());
  EXPECT_EQ(3, r.Seek(13, 0));
  EXPECT_EQ(0, r.Seek(-5, 0));
  TvnIOStream r2 = Reader({0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(4294967295, r2.ReadBits(32));
}

TEST(JBIG2IOStream, ByteReads) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int skipBits;     // bits read first
    int64_t int64;    // ReadInt64 from there
    int64_t rest;     // what Read(buffer, 1, 4) answers afterwards
  };
  const Case cases[] = {
      {"whole value", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 0x0102030405060708, 1},
      // Missing bytes of a started value read as 0xFF.
      {"cut short", {0x7F, 0x01}, 0, 0x7F01FFFFFFFFFFFF, -1},
      {"at the end", {}, 0, -1, -1},
      // A value read from a bit offset continues from it.
      {"bit offset", {0x0F, 0xF0, 0, 0, 0, 0, 0, 0, 0x10, 0xAA}, 4, int64_t(0xFF00000000000001), 2},
  };
  for (const Case& c : cases) {
    TvnIOStream r = Reader(c.data);
    r.ReadBits(c.skipBits);
    EXPECT_EQ(c.int64, r.ReadInt64()) << c.name;
    uint8_t buffer[5] = {};
    EXPECT_EQ(c.rest, r.Read(buffer, 1, 4)) << c.name;
    EXPECT_EQ(r.GetStreamPos(), r.GetStreamPosition()) << c.name;
  }
  // A block read copies at most what is left, from the byte position, and
  // moves past it.
  TvnIOStream r = Reader({0xA1, 0xB2, 0xC3});
  EXPECT_EQ(0xA1, r.Read());
  uint8_t buffer[6] = {};
  EXPECT_EQ(2, r.Read(buffer, 3, 10));
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0xB2, 0xC3, 0}), std::vector<uint8_t>(buffer, buffer + 6));
  EXPECT_EQ(3, r.GetStreamPosition());
  EXPECT_EQ(-1, r.Read(buffer, 0, 1));
  EXPECT_EQ(-1, r.Read());
  // A reader only attached to the data covers none of it.
  TvnIOStream attached(std::make_shared<TvnJBIG2Data>(std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(0, attached.GetLength());
  EXPECT_EQ(-1, attached.Read());
}

TEST(JBIG2IOStream, RegionInformationOperator) {
  // The flags byte's low 3 bits; 5, 6 and 7 combine with REPLACE.
  const std::pair<uint8_t, FCombinationOPerator> cases[] = {
      {0xF8, FCombinationOPerator::OROP},   {0x01, FCombinationOPerator::ANDOP},
      {0xFA, FCombinationOPerator::XOROP},  {0x03, FCombinationOPerator::XNOROP},
      {0x04, FCombinationOPerator::REPLACEOP}, {0x07, FCombinationOPerator::REPLACEOP},
  };
  for (const auto& [flags, op] : cases) {
    TvnIOStream r = Reader({flags});
    TvnRegionSegmentInformation info(&r);
    info.ReadCombinationOperator();
    EXPECT_EQ(op, info.GetCombinationOperator()) << int(flags);
    TvnIOStream whole = Reader({0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, flags});
    TvnRegionSegmentInformation parsed(&whole);
    parsed.ParseHeader();
    EXPECT_EQ(op, parsed.GetCombinationOperator()) << int(flags);
    EXPECT_EQ(-2, parsed.GetYLocation());
  }
}

TEST(JBIG2Arithmetic, EndOfDataFeedsOnesAndIaidOfZeroBits) {
  // After the end marker (or the data's end) the decoder keeps producing
  // decisions without moving past the data.
  TvnIOStream r = Reader({0x00, 0xFF, 0xAC});
  TvnArithmeticDecoder d(r);
  TvnCX cx(512, 1);
  for (int i = 0; i < 10000; ++i) d.Decode(cx);
  EXPECT_LE(d.BytesConsumed(), 2);
  TvnArithmeticIntegerDecoder id(d);
  TvnCX iaid(1, 1);
  EXPECT_EQ(0, id.DecodeIAID(iaid, 0));
  TvnCX small(16, 0);
  EXPECT_THROW(id.Decode(small), TvnJBIG2Exception);
}

TEST(JBIG2Huffman, StandardTables) {
  const TvnHuffmanTable& b1 = TvnStandardTables::GetTable(1);
  {
    TvnIOStream r = Reader({0x81, 0x40});  // 10 00000101
    EXPECT_EQ(21, b1.Decode(r));
  }
  {
    TvnIOStream r = Reader({0xE0, 0, 0, 0, 0});  // 111 + 32 zero bits
    EXPECT_EQ(65808, b1.Decode(r));
  }
  {
    TvnIOStream r = Reader({0xFC});  // 111111: out-of-band in B.2
    EXPECT_EQ(kOOB, TvnStandardTables::GetTable(2).Decode(r));
  }
  {
    TvnIOStream r = Reader({0xFF, 0, 0, 0, 0x03});  // 11111111 + 3: B.3 lower range
    EXPECT_EQ(-260, TvnStandardTables::GetTable(3).Decode(r));
  }
  EXPECT_EQ(&TvnStandardTables::GetTable(4), &TvnStandardTables::GetTable(4));
  EXPECT_THROW(TvnStandardTables::GetTable(16), TvnJBIG2Exception);
}

TEST(JBIG2Huffman, StandardTablesAreBuiltOnceAcrossThreads) {
  const TvnHuffmanTable* seen[4] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&seen, i] { seen[i] = &TvnStandardTables::GetTable(15); });
  for (auto& t : threads) t.join();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(seen[0], seen[i]);
}

TEST(JBIG2Huffman, BadTablesFail) {
  // Three 1-bit codes over-subscribe the code space: the decoder's message for
  // a malformed table.
  try {
    TvnHuffmanTable({TvnCode(1, 0, 0), TvnCode(1, 0, 1), TvnCode(1, 0, 2)});
    ADD_FAILURE() << "an over-subscribed table was accepted";
  } catch (const TvnJBIG2Exception& e) {
    EXPECT_STREQ("negative shifting is not possible", e.what());
  }
  EXPECT_THROW(TvnHuffmanTable({TvnCode(33, 0, 0)}), TvnJBIG2Exception);
  EXPECT_THROW(TvnHuffmanTable({TvnCode(1, 33, 0)}), TvnJBIG2Exception);
  // Lines without a prefix are not in the tree; a code no line has fails.
  TvnHuffmanTable t({TvnCode(0, 0, 7), TvnCode(2, 0, 1)});
  TvnIOStream r = Reader({0x00});
  EXPECT_EQ(1, t.Decode(r));
  TvnIOStream r2 = Reader({0x80});
  EXPECT_THROW(t.Decode(r2), TvnJBIG2Exception);
  TvnIOStream r3 = Reader({});
  EXPECT_THROW(t.Decode(r3), TvnJBIG2Exception);
}

TEST(JBIG2Mmr, DecodesHorizontalAndVerticalModes) {
  const uint8_t data[] = {0x2F, 0x78};
  TvnMMRDecompressor m(8, 2, data, sizeof data);
  auto b = m.Uncompress();
  EXPECT_EQ(0x38, b->GetByte(0));
  EXPECT_EQ(0x38, b->GetByte(1));
  // The same data through a reader's window.
  TvnIOStream r = Reader({0x2F, 0x78});
  auto viaReader = TvnMMRDecompressor(8, 2, r).Uncompress();
  EXPECT_EQ(b->GetByteArray(), viaReader->GetByteArray());
  // Width 13: padding bits stay 0 (V0 lines against an all-white line).
  const uint8_t white[] = {0xC0};
  TvnMMRDecompressor m2(13, 2, white, sizeof white);
  auto w = m2.Uncompress();
  EXPECT_EQ(0, w->GetByte(1));
}

TEST(JBIG2Mmr, DamagedDataKeepsDecoding) {
  // Two 8-pixel rows each; the bytes are given in bits in the comments.
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<uint8_t> rows;
  };
  const Case cases[] = {
      // 0010 1111: the black run's code runs past the end and reads 0 bits;
      // the second row has no data and stays white.
      {"data ends inside a code", {0x2F}, {0x38, 0x00}},
      // 000 0000010 1 | 1 1: three bits that match no code are skipped,
      // then VL3 V0 and V0 V0.
      {"unmatched bits skipped", {0x00, 0xB8}, {0x07, 0x07}},
      // VR3 past the line's end ends the first row; the second decodes.
      {"vertical code out of the line", {0x06, 0x5E, 0x80}, {0x00, 0x38}},
      // An extension code ends the first row; the second decodes.
      {"extension code", {0x03, 0xCB, 0xD0}, {0x00, 0x38}},
      // EOL, then one-dimensional rows: white 2, black 3, white 3; EOL,
      // white 8.
      {"one-dimensional after an opening EOL", {0x00, 0x17, 0xA0, 0x00, 0x66}, {0x38, 0x00}},
      // An end-of-facsimile block ends the image: the rest stays white.
      {"end of block", {0x00, 0x10, 0x01}, {0x00, 0x00}},
  };
  for (const Case& c : cases) {
    auto b = TvnMMRDecompressor(8, 2, c.data.data(), int64_t(c.data.size())).Uncompress();
    ASSERT_EQ(2, b->GetHeight()) << c.name;
    EXPECT_EQ(c.rows, (std::vector<uint8_t>{b->GetByte(0), b->GetByte(1)})) << c.name;
  }
}

TEST(JBIG2Mmr, CodeEntriesPrintAndCompare) {
  const TvnCodei vr2{6, 3, 4};
  EXPECT_EQ("6/3/4", vr2.ToString());
  EXPECT_EQ("12/1/-1", (TvnCodei{12, 1, -1}).ToString());
  EXPECT_TRUE(vr2.Equals(TvnCodei{6, 3, 4}));
  EXPECT_FALSE(vr2.Equals(TvnCodei{6, 3, 5}));
  EXPECT_FALSE(vr2.Equals(TvnCodei{7, 3, 4}));
}

TEST(JBIG2Mmr, ZerosAndNoDataEndQuickly) {
  // Zero bits match no mode code: the work stops at the end of the data,
  // never loops on the zeros read past it.
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> zeros(4096, 0);
  auto z = TvnMMRDecompressor(1000, 1000, zeros.data(), int64_t(zeros.size())).Uncompress();
  EXPECT_EQ(1000, z->GetHeight());
  EXPECT_EQ(0, z->GetByte(size_t(z->GetByteIndex(0, 999))));
  auto n = TvnMMRDecompressor(1000, 1000, nullptr, 0).Uncompress();
  EXPECT_EQ(0, n->GetByte(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
