// The work budget of JBIG2 decoding: small data that asks for a great deal
// of work stops at a counted bound, per image and per page run.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jbig2_test_util.h"
#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_decoder.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_jbig2_work.h"

using namespace jbig2_test;
using jbig2::TvnJBIG2Decoder;
using jbig2::TvnJBIG2Exception;
using jbig2::TvnWorkScope;

namespace {

// The decoder's error, or "" when page 1 decoded.
std::string DecodeError(const Bytes& AStream) {
  TvnJBIG2Decoder d(AStream, std::nullopt, false);
  try {
    const uint8_t *p, *e;
    d.TakeBlock(p, e);
  } catch (const TvnJBIG2Exception& x) {
    return x.what();
  }
  return "";
}

// A 1.6 KB halftone region that draws a 1024 x 1024 grid of 16 x 16 patterns
// over a 16384 x 16384 region of a page as large (MMR patterns and gray
// plane that read as white).
Bytes LargeHalftone() {
  Bytes patterns = {0x01, 16, 16};
  Put32(patterns, 1);
  patterns.resize(patterns.size() + 64, 0);
  Bytes region = Cat({RegionInfo(16384, 16384, 0, 0), Bytes{0x01}});
  Put32(region, 1024);
  Put32(region, 1024);
  Put32(region, 0);
  Put32(region, 0);
  Put16(region, 0);
  Put16(region, 16 * 256);
  region.resize(region.size() + 1500, 0);
  return Cat({Segment(0, 48, PageInfo(16384, 16384)), Segment(1, 16, patterns), Segment(2, 22, region, {1})});
}

// An arithmetic generic region of 8192 x 8192 pixels from a few bytes.
Bytes LargeGenericRegion() {
  return Cat({Segment(0, 48, PageInfo(8192, 8192)),
              Segment(1, 38, Cat({RegionInfo(8192, 8192, 0, 0), Bytes{0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE}}))});
}

// A page without regions: its bitmap alone, AW x AH pixels.
Bytes BlankPage(uint32_t AW, uint32_t AH) { return Segment(0, 48, PageInfo(AW, AH)); }

TEST(JBIG2Work, SmallDataAskingForMuchWorkStopsAtTheImageBound) {
  for (const auto& [name, stream] : {std::pair{"halftone", LargeHalftone()}, {"generic", LargeGenericRegion()}}) {
    TvnWorkScope outer(UINT64_MAX / 2, "test");
    const std::string error = DecodeError(stream);
    EXPECT_FALSE(error.empty()) << name;
    // Whatever ended it, the work done stays within the image's bound.
    EXPECT_LE(outer.Used(), jbig2::kMaxImageWork + 65536) << name;
    if (std::string(name) == "halftone") {
      EXPECT_NE(error.find("too much decoding work for one image"), std::string::npos) << error;
    }
  }
}

TEST(JBIG2Work, CopiesOfOneImageShareThePageBound) {
  // Each image is well within its own bound; the page's runs out at the
  // third copy, and every later one fails at once.
  const Bytes image = BlankPage(4096, 1024);  // 512 KiB of bitmap
  TvnWorkScope page(3 * 4096 * 1024 / 8 - 1000, "page");
  EXPECT_EQ(DecodeError(image), "");
  EXPECT_EQ(DecodeError(image), "");
  for (int copy = 3; copy <= 5; ++copy) {
    const std::string error = DecodeError(image);
    EXPECT_NE(error.find("too much decoding work for one page"), std::string::npos) << copy << ": " << error;
  }
}

TEST(JBIG2Work, EveryDecisionIsCounted) {
  // Decisions are charged as they are made, not only per pixel: a region
  // of 64 x 64 arithmetic-coded pixels costs at least its 4096 decisions.
  const Bytes stream = Cat({Segment(0, 48, PageInfo(64, 64)),
                            Segment(1, 38, Cat({RegionInfo(64, 64, 0, 0), Bytes{0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE,
                                                                                0xFE, 0xFE, 0x12, 0x34, 0x56}}))});
  TvnWorkScope outer(UINT64_MAX / 2, "test");
  DecodeError(stream);
  EXPECT_GE(outer.Used(), 64u * 64u);
  EXPECT_FALSE(TvnWorkScope::IsOpen("page"));
}

}  // namespace
