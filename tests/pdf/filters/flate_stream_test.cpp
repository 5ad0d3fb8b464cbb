/*
 * Exercises TvnFlateStream in both directions. When the last constructor argument is true, it
 * decodes zlib data from Compress, and the tests check per-byte and bulk reads, PNG predictors,
 * Reset, raw reads and damaged input. When that argument is false, Write compresses into an output
 * stream or into the source itself. The four numbers after the source behave in these tests as
 * predictor, columns, colors and bits per component; 1, 1, 1, 8 applies no predictor.
 */
#include "pdf/filters/vn_flate_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/deflate_bits.h"
#include "pdf/filters/filter_test_util.h"
#include "pdf/objects/vn_store.h"

namespace {

using namespace filters_test;

// Both read paths must give the same 200000 bytes. After the end, GetChar keeps returning -1, no
// error is flagged and the filtered stream reports size 0.
TEST(FlateStream, DecodesThroughGetCharAndBulkRead) {
  const std::vector<uint8_t> data = SampleData(200000, 0);
  for (bool bulk : {false, true}) {
    auto s = MakeRef<TvnFlateStream>(Mem(Compress(data)), 1, 1, 1, 8, true);
    s->Reset();
    EXPECT_EQ(Str(data), ReadAll(*s, bulk));
    EXPECT_EQ(-1, s->GetChar());
    EXPECT_FALSE(s->HadError());
    EXPECT_EQ(stFlate, s->GetType());
    EXPECT_EQ(0u, s->GetSize());
  }
}

TEST(FlateStream, PredictorTwelveWithThreeColumns) {
  const std::vector<uint8_t> rows = {2, 1, 1, 1, 2, 1, 1, 1};
  // The per-row tag is 2 for both rows, so the output is 1 1 1 for the first row, then that row
  // plus 1 1 1.
  auto s = MakeRef<TvnFlateStream>(Mem(Compress(rows)), 12, 3, 1, 8, true);
  s->Reset();
  EXPECT_EQ(std::string("\1\1\1\2\2\2", 6), ReadAll(*s));
}

TEST(FlateStream, ReadTwiceDecodesTheSame) {
  std::vector<uint8_t> rows;
  for (int r = 0; r < 50; ++r) {
    rows.push_back(static_cast<uint8_t>(r % 5));
    for (int i = 0; i < 12; ++i) rows.push_back(static_cast<uint8_t>(r * 7 + i));
  }
  // Predictor 15 lets each row carry its own tag, here r % 5, which cycles through tags 0 to 4.
  // Each row is 1 tag byte plus 4 columns times 3 colors, or 13 bytes.
  auto s = MakeRef<TvnFlateStream>(Mem(Compress(rows)), 15, 4, 3, 8, true);
  s->Reset();
  std::string first = ReadAll(*s);
  s->Reset();
  // The second pass uses bulk Read and must match the per-byte first pass, so Reset must rewind
  // both the inflater and the predictor's row state.
  std::string second = ReadAll(*s, true);
  EXPECT_EQ(first, second);
  // Reset in the middle of a row starts again from the first row too.
  s->Reset();
  s->GetChar();
  s->GetChar();
  s->Reset();
  EXPECT_EQ(first, ReadAll(*s));
}

TEST(FlateStream, ReadRawCharBypassesThePredictor) {
  auto s = MakeRef<TvnFlateStream>(Mem(Compress({2, 1, 1, 1})), 12, 3, 1, 8, true);
  s->Reset();
  // ReadRawChar returns the inflated tag byte 2 and then the raw 1, with no predictor undoing
  // applied.
  EXPECT_EQ(2, s->ReadRawChar());
  EXPECT_EQ(1, s->ReadRawChar());
}

TEST(FlateStream, DamagedDataKeepsItsBytesAndSaysSo) {
  std::vector<uint8_t> data = SampleData(5000, 0);
  auto packed = Compress(data);
  // Dropping the last two Adler-32 bytes leaves every data byte decodable; the damage shows only
  // through HadError.
  packed.resize(packed.size() - 2);
  auto s = MakeRef<TvnFlateStream>(Mem(packed), 1, 1, 1, 8, true);
  s->Reset();
  EXPECT_EQ(Str(data), ReadAll(*s));
  EXPECT_TRUE(s->HadError());
}

TEST(FlateEncode, StreamWriteCompressesTheWholeSource) {
  for (uint32_t count : {0u, 1u}) {
    auto src = TvnMemoryStream::Create("abc");
    src->GetChar();  // wherever the source stands
    TvnFlateStream fs(RefPtr<TvnStream>(src), 1, 1, 1, 8, false);
    auto out = TvnMemoryStream::Create("xy");  // what the output held counts too
    // Write compresses all of "abc" even though the source was read past its first byte, for a
    // count of 0 and of 1 alike. The returned size counts the output stream's earlier "xy" as
    // well.
    uint32_t size = fs.Write(*out, count);
    const std::string& packed = out->GetMemStore()->Data();
    EXPECT_EQ(packed.size(), size);
    ASSERT_GT(packed.size(), 2u);
    EXPECT_EQ("xy", packed.substr(0, 2));
    EXPECT_EQ(0x78, static_cast<uint8_t>(packed[2]));
    EXPECT_EQ(0x01, static_cast<uint8_t>(packed[3]));  // level 1
    // Decoding from offset 2 skips the earlier "xy" and must recover "abc" without error.
    auto back = MakeRef<TvnFlateStream>(Mem(packed.substr(2)), 1, 1, 1, 8, true);
    back->Reset();
    EXPECT_EQ("abc", ReadAll(*back));
    EXPECT_FALSE(back->HadError());
  }
}

TEST(FlateEncode, EmptySourceGivesMinimalStream) {
  auto src = TvnMemoryStream::Create("");
  TvnFlateStream fs(RefPtr<TvnStream>(src), 1, 1, 1, 8, false);
  auto out = TvnMemoryStream::Create("");
  fs.Write(*out, 0);
  const std::string& packed = out->GetMemStore()->Data();
  // Header 78 01, then 03 00 for a final fixed block holding only the end code, then the Adler-32
  // of no bytes, which is 1.
  EXPECT_EQ(std::string("\x78\x01\x03\x00\x00\x00\x00\x01", 8), packed);
}

TEST(FlateEncode, StringWriteGoesToTheSource) {
  auto target = TvnMemoryStream::Create("");
  TvnFlateStream fs(RefPtr<TvnStream>(target), 1, 1, 1, 8, false);
  std::string text = "hello hello hello";
  // The string overload compresses into the stream given as source and leaves the caller's text
  // unchanged.
  fs.Write(std::string_view(text));
  EXPECT_EQ("hello hello hello", text);
  auto back = MakeRef<TvnFlateStream>(Mem(target->GetMemStore()->Data()), 1, 1, 1, 8, true);
  back->Reset();
  EXPECT_EQ(text, ReadAll(*back));
}

}  // namespace
