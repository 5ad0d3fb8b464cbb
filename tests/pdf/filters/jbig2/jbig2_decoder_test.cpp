// Tests of the JBIG2 decoder front end, page composition, the filter stream
// and hostile segments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/filters/filter_test_util.h"
#include "jbig2_test_util.h"
#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_decoder.h"
#include "pdf/filters/jbig2/vn_jbig2_document.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_jbig2_stream.h"
#include "pdf/filters/vn_pd_filter_manager.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_stream.h"

using namespace jbig2_test;
using jbig2::TvnJBIG2Decoder;
using jbig2::TvnJBIG2Exception;

namespace {

std::vector<int> ReadPage(TvnJBIG2Decoder& d) {
  std::vector<int> out;
  for (int c; (c = d.GetChar()) >= 0;) out.push_back(c);
  return out;
}

std::vector<int> Decode(const Bytes& stream) {
  TvnJBIG2Decoder d(stream, std::nullopt, false);
  return ReadPage(d);
}

TEST(JBIG2Decoder, DeliversInvertedPageAndResets) {
  TvnJBIG2Decoder d(Cat({Segment(0, 48, PageInfo(8, 2)), Segment(1, 38, MmrRegion8x2())}), std::nullopt, false);
  EXPECT_EQ(0xC7, d.LookChar());
  EXPECT_EQ((std::vector<int>{0xC7, 0xC7}), ReadPage(d));
  EXPECT_EQ(-1, d.GetChar());
  d.Reset();
  EXPECT_EQ((std::vector<int>{0xC7, 0xC7}), ReadPage(d));
}

TEST(JBIG2Decoder, CompositionRules) {
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // Default pixel 1 outside a smaller region: 0xFF in the page, 0x00 delivered.
      {"default pixel", Cat({Segment(0, 48, PageInfo(16, 2, 0x44)), Segment(1, 38, MmrRegion8x2(8, 0, 4))}),
       {0x00, 0xC7, 0x00, 0xC7}},
      // Without the override flag the page's operator (XOR, code 2) applies.
      {"page operator", Cat({Segment(0, 48, PageInfo(8, 2, 0x10)), Segment(1, 38, MmrRegion8x2(0, 0, 4)),
                             Segment(2, 38, MmrRegion8x2(0, 0, 4))}),
       {0xFF, 0xFF}},
      // With the override flag each region's own operator (REPLACE) applies.
      {"region operator", Cat({Segment(0, 48, PageInfo(8, 2, 0x50)), Segment(1, 38, MmrRegion8x2(0, 0, 4)),
                               Segment(2, 38, MmrRegion8x2(0, 0, 4))}),
       {0xC7, 0xC7}},
      // A striped page of unknown height grows with the end-of-stripe rows,
      // and its regions sit at their own locations.
      {"stripes", Cat({Segment(0, 48, PageInfo(8, 0xFFFFFFFF, 0, 0x8002)), Segment(1, 38, MmrRegion8x2(0, 0)),
                       Segment(2, 50, Bytes{0, 0, 0, 1}), Segment(3, 38, MmrRegion8x2(0, 3)),
                       Segment(4, 50, Bytes{0, 0, 0, 5})}),
       {0xC7, 0xC7, 0xFF, 0xC7, 0xC7, 0xFF}},
      {"no stripes yet", Segment(0, 48, PageInfo(8, 0xFFFFFFFF, 0, 0x8002)), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Decode(c.stream)) << c.name;
}

TEST(JBIG2Decoder, StandaloneFileHeaderIsSkipped) {
  const Bytes id = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  const Bytes pageInfo = PageInfo(8, 2), region = MmrRegion8x2();
  const Bytes sequential = Cat({Segment(0, 48, pageInfo), Segment(1, 38, region), Segment(2, 51, {}, {}, 0)});
  // Sequential, one page announced; sequential, page count unknown.
  EXPECT_EQ((std::vector<int>{0xC7, 0xC7}), Decode(Cat({id, Bytes{0x01, 0, 0, 0, 1}, sequential})));
  EXPECT_EQ((std::vector<int>{0xC7, 0xC7}), Decode(Cat({id, Bytes{0x03}, sequential})));
  // Random access: every header first, then the data in the same order.
  auto headerOf = [](uint32_t n, int type, const Bytes& data, int page) {
    Bytes whole = Segment(n, type, data, {}, page);
    return Bytes(whole.begin(), whole.end() - static_cast<ptrdiff_t>(data.size()));
  };
  const Bytes randomAccess = Cat({id, Bytes{0x00, 0, 0, 0, 1}, headerOf(0, 48, pageInfo, 1), headerOf(1, 38, region, 1),
                                  headerOf(2, 51, {}, 0), pageInfo, region});
  EXPECT_EQ((std::vector<int>{0xC7, 0xC7}), Decode(randomAccess));
}

TEST(JBIG2Decoder, ErrorIsReportedOnceAndNothingMoreIsDelivered) {
  // A region larger than any page: no half-composed page.
  Bytes bad = Cat({Segment(0, 48, PageInfo(8, 2)), Segment(1, 38, MmrRegion8x2()),
                   Segment(2, 38, Cat({RegionInfo(0xFFFFFF, 0xFFFFFF, 0, 0), Bytes{0x01, 0}}))});
  TvnJBIG2Decoder d(bad, std::nullopt, false);
  EXPECT_THROW(d.GetChar(), TvnJBIG2Exception);
  EXPECT_TRUE(d.Failed());
  EXPECT_EQ(-1, d.GetChar());
  EXPECT_EQ(-1, d.LookChar());
  // A stream without page 1, and a bad globals stream, fail the same way.
  TvnJBIG2Decoder none(Bytes{1, 2, 3}, std::nullopt, false);
  EXPECT_THROW(none.GetChar(), TvnJBIG2Exception);
  TvnJBIG2Decoder globals(Cat({Segment(0, 48, PageInfo(8, 2))}), Bytes(12, 0xFF), false);
  EXPECT_THROW(globals.GetChar(), TvnJBIG2Exception);
  EXPECT_EQ(-1, globals.GetChar());
}

TEST(JBIG2Decoder, FrontEndSizesAndCountsThePagesOfItsInput) {
  struct Case {
    const char* name;
    Bytes stream;
    int width;
    int64_t height;
    int pages;
    bool countUnknown;
  };
  const Bytes id = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  const Bytes onePage = Cat({Segment(0, 48, PageInfo(8, 2)), Segment(1, 38, MmrRegion8x2())});
  const Case cases[] = {
      {"embedded", onePage, 8, 2, 1, true},
      // Two pages; ImageIndex is page 1.
      {"two pages", Cat({onePage, Segment(2, 48, PageInfo(16, 4), {}, 2)}), 8, 2, 2, true},
      // The height of a striped page of unknown height is the composed one.
      {"stripes", Cat({Segment(0, 48, PageInfo(8, 0xFFFFFFFF, 0, 0x8002)), Segment(1, 38, MmrRegion8x2()),
                       Segment(2, 50, Bytes{0, 0, 0, 4})}),
       8, 5, 1, true},
      {"file header with a page count", Cat({id, Bytes{0x01, 0, 0, 0, 1}, onePage}), 8, 2, 1, false},
      {"file header without a page count", Cat({id, Bytes{0x03}, onePage}), 8, 2, 1, true},
  };
  for (const Case& c : cases) {
    jbig2::TvnJBIG2 front;
    front.Load(c.stream);
    EXPECT_EQ(c.width, front.GetWidth()) << c.name;
    EXPECT_EQ(c.height, front.GetHeight()) << c.name;
    EXPECT_EQ(c.pages, front.GetPageCount()) << c.name;
    EXPECT_EQ(c.countUnknown, jbig2::TvnJBIG2Document(c.stream, nullptr).IsAmountOfPagesUnknown()) << c.name;
  }
  // Page 1 missing, and a closed front end: no page to size.
  jbig2::TvnJBIG2 other;
  other.Load(Segment(0, 48, PageInfo(8, 2), {}, 2));
  EXPECT_EQ(1, other.GetPageCount());
  EXPECT_THROW(other.GetWidth(), TvnJBIG2Exception);
  jbig2::TvnJBIG2 closed;
  closed.Load(onePage);
  EXPECT_EQ(8, closed.GetWidth());
  closed.Close();
  EXPECT_EQ(0, closed.GetPageCount());
  EXPECT_THROW(closed.GetDecodedBitmap(), TvnJBIG2Exception);
}

TEST(JBIG2Decoder, LoadsAFileByName) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("jbig2_load_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Bytes stream = Cat({Segment(0, 48, PageInfo(8, 2)), Segment(1, 38, MmrRegion8x2())});
  {
    std::ofstream out(dir / "page.jb2", std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
  }
  jbig2::TvnJBIG2 front;
  front.Load((dir / "page.jb2").string());
  const jbig2::TvnImageBitmap& page = front.GetDecodedBitmap();
  EXPECT_EQ(8, page.GetWidth());
  EXPECT_EQ(0x38, page.GetByte(0));
  // A missing file, a folder and a file past the data bound (sparse) fail.
  { std::ofstream big(dir / "big.jb2", std::ios::binary); }
  fs::resize_file(dir / "big.jb2", jbig2::kMaxFileBytes + 1);
  for (const fs::path& bad : {dir / "missing.jb2", dir, dir / "big.jb2"}) {
    jbig2::TvnJBIG2 f;
    EXPECT_THROW(f.Load(bad.string()), TvnJBIG2Exception) << bad;
  }
  fs::remove_all(dir);
}

TEST(JBIG2Decoder, HostileSegmentsFailQuickly) {
  Bytes bigPage = Segment(0, 48, PageInfo(0x7FFFFFFF, 0x7FFFFFFF));
  Bytes bigRegion = Cat({Segment(0, 48, PageInfo(8, 2)),
                         Segment(1, 38, Cat({RegionInfo(0xFFFFFF, 0xFFFFFF, 0, 0), Bytes{0x01, 0}}))});
  // Long form referred-to count 2^29 - 1.
  Bytes manyRefs = {0, 0, 0, 1, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0};
  Bytes symbolHeader = {0x00, 0x01};  // SDHUFF, B.4/B.2 tables
  Bytes manySymbols = symbolHeader;
  Put32(manySymbols, 0);
  Put32(manySymbols, 0xFFFFFFFF);
  // One new symbol declared, two decoded in the height class.
  Bytes twoSymbols = symbolHeader;
  Put32(twoSymbols, 0);
  Put32(twoSymbols, 1);
  twoSymbols.push_back(0x50);
  // One uncompressed 1 x 1 symbol, then an export run of 5.
  Bytes longRun = symbolHeader;
  Put32(longRun, 1);
  Put32(longRun, 1);
  longRun.insert(longRun.end(), {0x5F, 0x80, 0x80, 0x28});
  Bytes text = Cat({RegionInfo(8, 2, 0, 0), Bytes{0, 0}});
  Put32(text, 0xFFFFFFFF);
  Bytes patterns = {0, 4, 4};
  Put32(patterns, 0xFFFFFFFF);
  Bytes halftone = Cat({RegionInfo(8, 2, 0, 0), Bytes{0}});
  Put32(halftone, 0xFFFFFF);
  Put32(halftone, 0xFFFFFF);
  Put32(halftone, 0);
  Put32(halftone, 0);
  Put16(halftone, 0);
  Put16(halftone, 0);
  Bytes page = Segment(0, 48, PageInfo(8, 2));
  // 2^26 halftone cells a 256th of a pixel apart, every one drawing a 64 x 64
  // pattern onto the same 64 x 64 region (the patterns and the gray plane
  // are MMR data that reads as white).
  Bytes bigPatterns = {0x01, 64, 64};
  Put32(bigPatterns, 1);
  Bytes piled = Cat({RegionInfo(64, 64, 0, 0), Bytes{0x01}});
  Put32(piled, 8192);
  Put32(piled, 8192);
  Put32(piled, 0);
  Put32(piled, 0);
  Put16(piled, 1);
  Put16(piled, 0);
  const std::pair<const char*, Bytes> cases[] = {
      {"halftone cells piled up", Cat({Segment(0, 48, PageInfo(64, 64)), Segment(1, 16, bigPatterns),
                                       Segment(2, 22, piled, {1})})},
      {"page size", bigPage},
      {"region size", bigRegion},
      // 7.2e7 pixels to decode one by one from no data: past the work budget.
      {"decoding work", Cat({Segment(0, 48, PageInfo(9000, 8000)),
                             Segment(1, 38, Cat({RegionInfo(9000, 8000, 0, 0), Bytes{0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE}}))})},
      {"referred-to count", manyRefs},
      {"symbol count", Cat({page, Segment(1, 0, manySymbols), Segment(2, 6, Cat({RegionInfo(8, 2, 0, 0), Bytes{0, 0, 0, 0, 0, 0}}), {1})})},
      {"symbols past SDNUMNEWSYMS", Cat({page, Segment(1, 0, twoSymbols), Segment(2, 6, Cat({RegionInfo(8, 2, 0, 0), Bytes{0, 0, 0, 0, 0, 0}}), {1})})},
      {"export run", Cat({page, Segment(1, 0, longRun), Segment(2, 6, Cat({RegionInfo(8, 2, 0, 0), Bytes{0, 0, 0, 0, 0, 0}}), {1})})},
      {"instance count", Cat({page, Segment(1, 6, text)})},
      {"GRAYMAX", Cat({page, Segment(1, 16, patterns), Segment(2, 22, halftone, {1})})},
      {"grid size", Cat({page, Segment(1, 16, Bytes{0, 4, 4, 0, 0, 0, 1}), Segment(2, 22, halftone, {1})})},
      {"unknown length", Cat({page, Bytes{0, 0, 0, 1, 38, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}})},
  };
  for (const auto& [name, stream] : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(Decode(stream), TvnJBIG2Exception) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << name;
  }
}

TEST(JBIG2Stream, FactoryRoutesJBIG2DecodeWithGlobals) {
  using namespace filters_test;
  auto d = Dict();
  d->Add("Filter", Name("JBIG2Decode"));
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem(Cat({Segment(0, 48, PageInfo(8, 2)), Segment(1, 38, MmrRegion8x2())})));
  ASSERT_TRUE(s);
  TvnStream* top = s->GetStream();
  EXPECT_EQ(stJBIG2, top->GetType());
  EXPECT_EQ(std::string("\xC7\xC7"), ReadAll(*top));
  top->Reset();
  EXPECT_EQ(std::string("\xC7\xC7"), ReadAll(*top));
}

TEST(JBIG2Stream, ErrorsReachTheReaderAsToolkitExceptions) {
  // A PDF stream whose JBIG2 data cannot be decoded fails like any other
  // damaged stream: with one of the toolkit's exceptions.
  using namespace filters_test;
  auto d = Dict();
  d->Add("Filter", Name("JBIG2Decode"));
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem("not jbig2 data at all"));
  ASSERT_TRUE(s);
  EXPECT_THROW(ReadAll(*s->GetStream()), EQuillwork);
  TvnJBIG2Decoder direct(Bytes{1, 2, 3}, std::nullopt, false);
  EXPECT_THROW(direct.GetChar(), EQuillwork);
}

// Blanks without end (to 256 MiB), counting what is read.
class EndlessBlanks final : public pdftest::InertStream {
 public:
  uint64_t Given = 0;

 protected:
  bool FillBuffer() override {
    if (Given >= (uint64_t(1) << 28)) return false;
    Given += sizeof FBlock;
    FPos = FBlock;
    FEnd = FBlock + sizeof FBlock;
    return true;
  }

 private:
  uint8_t FBlock[65536] = {};
};

TEST(JBIG2Stream, DataIsReadUpToTheBoundOfAStreamReadWhole) {
  auto data = MakeRef<EndlessBlanks>();
  auto globals = MakeRef<EndlessBlanks>();
  TvnJBIG2Stream s(RefPtr<TvnStream>(data), RefPtr<TvnStream>(globals), true, false);
  EXPECT_LE(data->Given, kMaxDecodedStreamBytes + 65536);
  EXPECT_LE(globals->Given, kMaxDecodedStreamBytes + 65536);
}

TEST(JBIG2Stream, WithoutDecoderAndWithBadData) {
  using namespace filters_test;
  TvnJBIG2Stream empty(Mem("abc"), true);
  EXPECT_EQ(-1, empty.GetChar());
  EXPECT_EQ('a', empty.Stream()->GetChar());
  TvnJBIG2Stream bad(Mem("not jbig2 data at all"), nullptr, true, true);
  EXPECT_THROW(bad.GetChar(), TvnJBIG2Exception);
  EXPECT_EQ(-1, bad.GetChar());
}

TEST(JBIG2Stream, DecodeArrayAndGlobalsTouchOnlyTheStreamsFields) {
  using namespace filters_test;
  // The first element of /Decode, read as a real, decides: 1 makes black 1.
  struct TCase {
    const char* What;
    bool Present;  // a /Decode array at all
    bool Reals;    // its numbers written as reals, else integers
    std::vector<double> Values;
    bool WhiteHigh;
  };
  const TCase cases[] = {
      {"no array", false, false, {}, true},       {"empty array", true, false, {}, true},
      {"[0 1]", true, false, {0, 1}, true},       {"[1 0]", true, false, {1, 0}, false},
      {"[1.0 0.0]", true, true, {1, 0}, false},   {"[0.5 1.0]", true, true, {0.5, 1}, true},
  };
  for (const TCase& c : cases) {
    TvnJBIG2Stream stream(Mem("abc"), true);
    std::unique_ptr<TvnPDArray> decode;
    if (c.Present) {
      decode = Array();
      for (double v : c.Values) {
        if (c.Reals) decode->Add(std::make_unique<TvnPDReal>(v));
        else decode->Add(Int(static_cast<int>(v)));
      }
    }
    EXPECT_TRUE(stream.isWhiteHigh()) << c.What;
    stream.SetDecodeArray(decode.get());
    EXPECT_EQ(c.WhiteHigh, stream.isWhiteHigh()) << c.What;
  }
  // The decoding constructor leaves the field false and the globals field
  // empty; setting either changes nothing of the page it delivers.
  const Bytes page = Cat({Segment(0, 48, PageInfo(8, 2)), Segment(1, 38, MmrRegion8x2())});
  TvnJBIG2Stream stream(Mem(page), nullptr, false, true);
  EXPECT_FALSE(stream.isWhiteHigh());
  EXPECT_EQ(nullptr, stream.getGlobalCtx());
  RefPtr<TvnStream> globals = Mem("globals");
  stream.setGlobalCtx(globals);
  EXPECT_EQ(globals.get(), stream.getGlobalCtx());
  auto inverse = Array();
  inverse->Add(Int(1));
  inverse->Add(Int(0));
  stream.SetDecodeArray(inverse.get());
  EXPECT_EQ(std::string("\xC7\xC7"), ReadAll(stream));
}

}  // namespace
