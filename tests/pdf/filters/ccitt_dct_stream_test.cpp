/*
 * Tests the CCITT and DCT decoding streams built directly and through the filter factory from a
 * stream dictionary. Source wraps bytes in a memory stream, and ReadAllChars pulls bytes with
 * GetChar until it returns a negative value. DCT output is compared with libjpeg's decode of the
 * same JPEG within a tolerance of 2 per sample. Both streams raise ExInvalidStream when they have
 * no source: CCITT on its first read, DCT on Reset.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/ccitt_stream.h"
#include "pdf/filters/dct_stream.h"
#include "pdf/filters/ccitt_dct_test_util.h"
#include "pdf/filters/jpeg_test_util.h"
#include "pdf/filters/vn_pd_filter_manager.h"
#include "pdf/objects/stream_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

RefPtr<TvnStream> Source(const std::vector<uint8_t>& bytes) {
  return TvnMemoryStream::Create(std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> ReadAllChars(TvnStream& s) {
  std::vector<uint8_t> out;
  for (int c = s.GetChar(); c >= 0; c = s.GetChar()) out.push_back(static_cast<uint8_t>(c));
  return out;
}

TEST(TvnCCITTStream, DeliversRowsBytewiseAndRewinds) {
  // K 0, Columns 8: white 8 (the row ends at the width), twice; then white
  // 3 black 5.
  auto data = pdf_filters::test::PackBits("10011 10011 1000 0011");
  for (bool black : {false, true}) {
    // Three rows of 8 columns give one byte each. With `black` set the bits are inverted, so 0xE0
    // (three white, five black) becomes 0x1F.
    TvnCCITTStream s(Source(data), 0, false, false, 8, 3, false, black, true);
    EXPECT_EQ(s.GetType(), stCCITTFax);
    // The decoded size is not known in advance, so the stream reports 0.
    EXPECT_EQ(s.GetSize(), 0u);
    int first = s.LookChar();
    EXPECT_EQ(s.LookChar(), first);  // a look does not consume
    std::vector<uint8_t> want = black ? std::vector<uint8_t>{0x00, 0x00, 0x1F} : std::vector<uint8_t>{0xFF, 0xFF, 0xE0};
    EXPECT_EQ(ReadAllChars(s), want);
    EXPECT_EQ(s.GetChar(), -1);
    s.Reset();
    EXPECT_EQ(ReadAllChars(s), want);
  }
}

TEST(TvnCCITTStream, MissingSourceRaises) {
  // Construction with a null source succeeds; the exception comes from the first GetChar.
  TvnCCITTStream s(nullptr, 0, false, false, 8, 0, true, false, false);
  EXPECT_THROW(s.GetChar(), StreamExceptions::ExInvalidStream);
}

TEST(TvnDCTStream, DecodesInterleavedJpegAndKeepsSource) {
  pdf_filters::test::JpegRecipe recipe;  // 16 x 16, 4:2:0
  auto jpeg = pdf_filters::test::EncodeJpeg(recipe);
  auto want = pdf_filters::test::DecodeWithLibjpeg(jpeg);
  auto src = Source(jpeg);
  // Stream() must hand back the very source object given here.
  TvnDCTStream s(src, true, -1);
  EXPECT_EQ(s.GetType(), stDCT);
  EXPECT_EQ(s.Stream(), src.get());
  s.Reset();
  auto got = ReadAllChars(s);
  // 768 bytes are 16 x 16 pixels times 3 samples.
  ASSERT_EQ(got.size(), 768u);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want.samples[i], 2) << i;
  // The bulk read gives the same bytes after a reset.
  s.Reset();
  std::vector<uint8_t> bulk(1000);
  // Read stops at the 768 bytes there are, even with room for 1000.
  EXPECT_EQ(s.Read(bulk.data(), bulk.size()), 768u);
  bulk.resize(768);
  EXPECT_EQ(bulk, got);
}

TEST(TvnDCTStream, UnsupportedFrameGivesNoBytes) {
  pdf_filters::test::JpegRecipe recipe;
  auto jpeg = pdf_filters::test::EncodeJpeg(recipe);
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // Rewriting the first baseline frame marker leaves a frame the stream does not decode. It
      // then reports end of data instead of raising.
      jpeg[i + 1] = 0xC9;  // arithmetic coding
      break;
    }
  TvnDCTStream s(Source(jpeg), true, -1);
  EXPECT_EQ(s.LookChar(), -1);
  EXPECT_EQ(s.GetChar(), -1);
}

TEST(TvnDCTStream, MissingSourceRaises) {
  TvnDCTStream s(nullptr, false, -1);
  // Unlike the CCITT stream, DCT raises on Reset.
  EXPECT_THROW(s.Reset(), StreamExceptions::ExInvalidStream);
}

// The factory makes both streams, with their parameters, under the full and
// the inline-image names.
TEST(TvnCCITTStream, MadeByTheFactoryWithItsParameters) {
  for (const char* name : {"CCITTFaxDecode", "CCF"}) {
    auto dict = std::make_unique<TvnPDDictionary>(nullptr);
    dict->Add("Filter", std::make_unique<TvnPDName>(name));
    auto parms = std::make_unique<TvnPDDictionary>(nullptr);
    parms->Add("Columns", std::make_unique<TvnPDInteger>(8));
    parms->Add("BlackIs1", std::make_unique<TvnPDBoolean>(true));
    parms->Add("EndOfBlock", std::make_unique<TvnPDBoolean>(false));
    parms->Add("Rows", std::make_unique<TvnPDInteger>(1));
    dict->Add("DecodeParms", std::move(parms));
    // "1000 0011" codes white 3, black 5, and with BlackIs1 true that row reads 0x1F. Rows 1
    // limits the output to that single byte.
    auto s = TvnPDFilterManager::GetFilter(std::move(dict), Source(pdf_filters::test::PackBits("1000 0011 1111")));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetStream()->GetType(), stCCITTFax);
    EXPECT_EQ(ReadAllChars(*s->GetStream()), std::vector<uint8_t>{0x1F}) << name;
  }
}

TEST(TvnDCTStream, MadeByTheFactoryWithColorTransform) {
  pdf_filters::test::JpegRecipe recipe;
  recipe.h0 = recipe.v0 = 1;
  auto jpeg = pdf_filters::test::EncodeJpeg(recipe);
  // Both ColorTransform values must give 768 bytes, but only the transform-1 output is compared
  // with libjpeg's decode.
  for (int transform : {0, 1}) {
    auto dict = std::make_unique<TvnPDDictionary>(nullptr);
    dict->Add("Filter", std::make_unique<TvnPDName>("DCT"));
    auto parms = std::make_unique<TvnPDDictionary>(nullptr);
    parms->Add("ColorTransform", std::make_unique<TvnPDInteger>(transform));
    dict->Add("DecodeParms", std::move(parms));
    auto s = TvnPDFilterManager::GetFilter(std::move(dict), Source(jpeg));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetStream()->GetType(), stDCT);
    auto got = ReadAllChars(*s->GetStream());
    ASSERT_EQ(got.size(), 768u);
    if (transform == 1) {
      auto want = pdf_filters::test::DecodeWithLibjpeg(jpeg);
      for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want.samples[i], 2) << i;
    }
  }
}

}  // namespace
