#include "pdf/filters/ccitt_fax_decoder.h"

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "pdf/filters/ccitt_code_tables.h"
#include "pdf/filters/ccitt_dct_test_util.h"

namespace pdf_filters {
namespace {

using test::PackBits;
using test::SpanReader;

std::vector<std::vector<uint8_t>> DecodeAll(const CcittParams& p, const std::vector<uint8_t>& data,
                                            size_t chunk = 4096, size_t max_rows = 100000) {
  CcittFaxDecoder dec(p);
  dec.Reset(SpanReader(data, chunk));
  std::vector<std::vector<uint8_t>> rows;
  while (rows.size() < max_rows && dec.NextRow()) rows.emplace_back(dec.Row().begin(), dec.Row().end());
  return rows;
}

// A bitmap of packed rows (pad bits 0), with white as 1 bits, that mixes
// long and short runs, rows starting black, blank rows and extended runs.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rows;
};

Bitmap MakeBitmap(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  Bitmap bm{width, height, {}};
  size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> prev(row_bytes, 0xFF);
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> row(row_bytes, 0);
    int kind = static_cast<int>(rng() % 6);
    if (kind == 0 && y > 0) {
      row = prev;  // repeat: vertical-0 codes
      // shift a few edges by one pixel for the vertical codes
      for (int i = 0; i < 3; ++i) {
        int x = static_cast<int>(rng() % static_cast<uint32_t>(width));
        row[x / 8] ^= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    } else {
      bool white = kind != 1;  // kind 1 starts black
      int x = 0;
      while (x < width) {
        int run;
        switch (rng() % 4) {
          case 0: run = 1 + static_cast<int>(rng() % 3); break;
          case 1: run = 1 + static_cast<int>(rng() % 70); break;
          case 2: run = 1 + static_cast<int>(rng() % 300); break;
          default: run = kind == 2 ? width : 1 + static_cast<int>(rng() % 3000); break;
        }
        for (int i = 0; i < run && x < width; ++i, ++x)
          if (white) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        white = !white;
      }
    }
    // pad bits are 0
    if (width % 8) row.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    prev = row;
    bm.rows.push_back(row);
  }
  return bm;
}

std::vector<uint8_t> Flip(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> out(row);
  for (auto& b : out) b = static_cast<uint8_t>(~b);
  return out;
}

TEST(CcittCodeTables, CodesArePrefixFree) { EXPECT_TRUE(CcittCodeTables::Get().consistent); }

// Hand-made bit strings for the single rules.
TEST(CcittFaxDecoder, OneDimensionalBasics) {
  struct Case {
    const char* name;
    CcittParams params;
    std::string bits;
    std::vector<std::vector<uint8_t>> rows;
  };
  CcittParams k0;
  k0.columns = 8;
  k0.end_of_block = false;
  k0.rows = 1;
  CcittParams k0b = k0;
  k0b.black_is_1 = true;
  CcittParams two = k0;
  two.rows = 2;
  CcittParams zero_cols = k0;
  zero_cols.columns = 0;
  CcittParams wide = k0;
  wide.columns = 2000;
  const std::vector<Case> cases = {
      {"white 8, black 0", k0, "10011 0000110111", {{0xFF}}},
      {"black is 1", k0b, "10011 0000110111", {{0x00}}},
      {"starts black", k0, "00110101 000101", {{0x00}}},
      {"white 3 black 5", k0, "1000 0011", {{0xE0}}},
      {"rows limit", two, "10011 10011 0111 11", {{0xFF}, {0xFF}}},
      {"columns 0 is 1", zero_cols, "0111", {{0x80}}},
      // 1792 (extended make-up) + 64 (make-up) + 7 = 1863 white, 137 black
      {"make-up sums", wide, "00000001000 11011 1111 000011001000 000100", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = DecodeAll(c.params, PackBits(c.bits));
    if (std::string(c.name) == "make-up sums") {
      ASSERT_EQ(rows.size(), 1u);
      std::vector<uint8_t> want(250, 0);
      for (int x = 0; x < 1863; ++x) want[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      EXPECT_EQ(rows[0], want);
      continue;
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(CcittFaxDecoder, Group4VerticalCopiesReference) {
  CcittParams p;
  p.k = -1;
  p.columns = 16;
  p.end_of_block = false;
  p.rows = 3;
  // Row 1: reference all white; horizontal white 4, black 4; then V0 for
  // the end of the black run... Built as: H(4 white, 4 black), V0 (b1 is
  // the right edge: row ends).
  // Rows 2 and 3: V0, V0, V0 copy the changes at 4 and 8, then the edge.
  std::string bits = "001 1011 011 1" "1 1 1" "1 1 1";
  auto rows = DecodeAll(p, PackBits(bits));
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_EQ(r, (std::vector<uint8_t>{0xF0, 0xFF}));
}

TEST(CcittFaxDecoder, MixedRowsFollowTagBitsOrTheKCycle) {
  CcittParams p;
  p.k = 2;
  p.columns = 8;
  p.end_of_block = false;
  p.rows = 3;
  // With EOLs, the tag bit after each EOL chooses: 1-D row white 3 black 5;
  // 2-D row V0 V0 (a copy); 1-D row white 8 black 0.
  std::string tagged = "000000000001 1 1000 0011" "000000000001 0 1 1" "000000000001 1 10011 0000110111";
  // Without EOLs there are no tag bits: 1-D, then K - 1 = 1 2-D row, 1-D.
  std::string cycle = "1000 0011" "1 1" "10011 0000110111";
  for (const auto& bits : {tagged, cycle}) {
    auto rows = DecodeAll(p, PackBits(bits));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], std::vector<uint8_t>{0xE0});
    EXPECT_EQ(rows[1], std::vector<uint8_t>{0xE0});
    EXPECT_EQ(rows[2], std::vector<uint8_t>{0xFF});
  }
}

// EncodedByteAlign with EOLs: the fill zeros come before each EOL, so that
// the EOL ends (and the row starts) on a byte boundary. Row 1 ends 3 bits
// into a byte and only one fill bit follows: aligning right after the row
// would cut into the EOL.
TEST(CcittFaxDecoder, ByteAlignWithEolFillsBeforeTheEol) {
  CcittParams p;
  p.k = 0;
  p.columns = 8;
  p.end_of_line = true;
  p.byte_align = true;
  p.end_of_block = false;
  p.rows = 2;
  std::string bits = "0000 000000000001" "000111 00011" "0" "000000000001" "1000 0011";
  auto rows = DecodeAll(p, PackBits(bits));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::vector<uint8_t>{0x80});
  EXPECT_EQ(rows[1], std::vector<uint8_t>{0xE0});
}

// A damaged row with EOLs: the decoder resynchronises at the next EOL and
// keeps the rows after it.
TEST(CcittFaxDecoder, DamagedRowResynchronisesAtEol) {
  CcittParams p;
  p.k = 0;
  p.columns = 8;
  p.end_of_line = true;
  p.end_of_block = false;
  p.rows = 3;
  // Row 1 overshoots (white 9); junk bits; EOL; row 2 white 3 black 5;
  // EOL; row 3 all white.
  std::string bits = "000000000001 10100 1 0 1 1" "000000000001 1000 0011" "000000000001 10011 0000110111";
  auto rows = DecodeAll(p, PackBits(bits));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], std::vector<uint8_t>{0xFF});
  EXPECT_EQ(rows[1], std::vector<uint8_t>{0xE0});
  EXPECT_EQ(rows[2], std::vector<uint8_t>{0xFF});
}

TEST(CcittFaxDecoder, TruncatedTwoDimensionalRowDropsOnlyThatRow) {
  CcittParams p;
  p.k = -1;
  p.columns = 64;
  // Two full rows of V0 (all white), then a horizontal code cut short.
  std::string bits = "1 1 001";
  auto rows = DecodeAll(p, PackBits(bits));
  // The trailing zero pad bits of the last byte cannot form a mode code.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::vector<uint8_t>(8, 0xFF));
}

TEST(CcittFaxDecoder, EndOfBlockEndsData) {
  CcittParams p;
  p.k = -1;
  p.columns = 8;
  // V0 row, EOFB, then garbage that would decode as more rows.
  std::string bits = "1 000000000001 000000000001 1111 1111";
  auto rows = DecodeAll(p, PackBits(bits));
  EXPECT_EQ(rows.size(), 1u);
}

// Garbage input never hangs nor overruns, whatever the parameters.
TEST(CcittFaxDecoder, RandomDataEndsCleanly) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 200; ++iter) {
    std::vector<uint8_t> data(1 + rng() % 300);
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng());
    CcittParams p;
    p.k = static_cast<int>(rng() % 3) - 1;
    p.end_of_line = rng() & 1;
    p.byte_align = rng() & 1;
    p.end_of_block = rng() & 1;
    p.columns = 1 + static_cast<int>(rng() % 3000);
    p.rows = static_cast<int>(rng() % 50);
    auto rows = DecodeAll(p, data, 1 + rng() % 16, 1'000'000);
    // Each row consumes at least one bit of input.
    EXPECT_LE(rows.size(), data.size() * 8 + 1);
  }
}

// One column, mixed coding: a horizontal code whose first run fills the row
// must not add a change past the row's capacity.
TEST(CcittFaxDecoder, FullRowTakesNoMoreChanges) {
  CcittParams p;
  p.k = 2;
  p.columns = 1;
  p.end_of_block = false;
  auto rows = DecodeAll(p, {0x3d, 0x08, 0x99, 0x00});
  for (const auto& r : rows) EXPECT_EQ(r.size(), 1u);
}

TEST(CcittFaxDecoder, HugeColumnsGiveNoOutput) {
  CcittParams p;
  p.columns = 2147483643;
  auto rows = DecodeAll(p, PackBits("1111 1111"));
  EXPECT_TRUE(rows.empty());
}

// --- Data made by reference encoders ------------------------------------

struct GsCase {
  int k;
  bool eol, align, eob, black1;
  int width;
};

std::string GsCaseName(const GsCase& c) {
  std::ostringstream s;
  s << "K=" << c.k << " EOL=" << c.eol << " Align=" << c.align << " EOB=" << c.eob
    << " Black1=" << c.black1 << " W=" << c.width;
  return s.str();
}

TEST(CcittFaxDecoder, MatchesGhostscriptEncoder) {
  if (!test::ToolExists("gs")) GTEST_SKIP() << "ghostscript (gs) is not installed";
  test::TempDir dir;
  std::vector<GsCase> cases;
  for (int k : {-1, 0, 2})
    for (int flags = 0; flags < 16; ++flags)
      for (int width : {1, 7, 37, 1728, 2600}) {
        GsCase c{k, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0, width};
        cases.push_back(c);
      }
  const int height = 23;
  std::ostringstream ps;
  ps << "/buf 65536 string def\n";
  std::vector<Bitmap> bitmaps;
  for (size_t i = 0; i < cases.size(); ++i) {
    const GsCase& c = cases[i];
    Bitmap bm = MakeBitmap(c.width, height, static_cast<uint32_t>(c.width * 7 + c.k));
    std::vector<uint8_t> raw;
    for (auto& r : bm.rows) {
      // The encoder reads 0 as black unless BlackIs1.
      auto row = c.black1 ? Flip(r) : r;
      raw.insert(raw.end(), row.begin(), row.end());
    }
    bitmaps.push_back(bm);
    auto in = dir.path() / ("in" + std::to_string(i));
    auto out = dir.path() / ("out" + std::to_string(i));
    test::WriteFileBytes(in, raw);
    auto b = [](bool v) { return v ? "true" : "false"; };
    ps << "/inf (" << in.string() << ") (r) file def\n"
       << "/outf (" << out.string() << ") (w) file def\n"
       << "/enc outf << /K " << c.k << " /Columns " << c.width << " /Rows " << height
       << " /EndOfLine " << b(c.eol) << " /EncodedByteAlign " << b(c.align)
       << " /EndOfBlock " << b(c.eob) << " /BlackIs1 " << b(c.black1)
       << " >> /CCITTFaxEncode filter def\n"
       << "{ inf buf readstring exch enc exch writestring not { exit } if } loop\n"
       << "enc closefile outf closefile inf closefile\n";
  }
  auto script = dir.path() / "encode.ps";
  const std::string text = ps.str();
  test::WriteFileBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
  std::string cmd = "gs -q -dNOSAFER -dNODISPLAY -dBATCH -dNOPAUSE " + script.string() + " </dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "gs failed";

  for (size_t i = 0; i < cases.size(); ++i) {
    const GsCase& c = cases[i];
    SCOPED_TRACE(GsCaseName(c));
    auto data = test::ReadFileBytes(dir.path() / ("out" + std::to_string(i)));
    ASSERT_FALSE(data.empty());
    CcittParams p;
    p.k = c.k;
    p.end_of_line = c.eol;
    p.byte_align = c.align;
    p.end_of_block = c.eob;
    p.black_is_1 = c.black1;
    p.columns = c.width;
    p.rows = height;
    auto rows = DecodeAll(p, data, 1 + i % 7);
    ASSERT_EQ(rows.size(), static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      auto want = c.black1 ? Flip(bitmaps[i].rows[y]) : bitmaps[i].rows[y];
      ASSERT_EQ(rows[y], want) << "row " << y;
    }
  }
}

// G3 (1-D and 2-D, with and without fill bits) and G4 strips written by
// libtiff.
TEST(CcittFaxDecoder, MatchesLibtiffStrips) {
  test::TempDir dir;
  struct TiffCase {
    int compression;
    uint32_t g3opts;
  };
  const TiffCase tcases[] = {
      {COMPRESSION_CCITTFAX4, 0},
      {COMPRESSION_CCITTFAX3, 0},
      {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING},
      {COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS},
      {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS},
  };
  TIFFSetWarningHandler(nullptr);
  for (int width : {5, 300, 2481}) {
    const int height = 40;
    Bitmap bm = MakeBitmap(width, height, 99u + static_cast<uint32_t>(width));
    for (const auto& tc : tcases) {
      SCOPED_TRACE("width " + std::to_string(width) + " compression " + std::to_string(tc.compression) +
                   " opts " + std::to_string(tc.g3opts));
      auto path = (dir.path() / "t.tif").string();
      TIFF* tif = TIFFOpen(path.c_str(), "w");
      ASSERT_NE(tif, nullptr);
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);  // 1 = white here
      TIFFSetField(tif, TIFFTAG_COMPRESSION, tc.compression);
      if (tc.compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, tc.g3opts);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
      for (int y = 0; y < height; ++y) {
        auto row = Flip(bm.rows[y]);  // our bitmaps have white as 1
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0), 1);
      }
      TIFFClose(tif);

      tif = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(tif, nullptr);
      std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
      ASSERT_GT(TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size())), 0);
      TIFFClose(tif);

      CcittParams p;
      p.columns = width;
      p.rows = height;
      // libtiff codes 0 bits as white (the rows were written flipped).
      if (tc.compression == COMPRESSION_CCITTFAX4) {
        p.k = -1;
      } else {
        p.k = (tc.g3opts & GROUP3OPT_2DENCODING) ? 4 : 0;
        p.end_of_line = true;
        p.byte_align = (tc.g3opts & GROUP3OPT_FILLBITS) != 0;
      }
      auto rows = DecodeAll(p, raw);
      ASSERT_EQ(rows.size(), static_cast<size_t>(height));
      for (int y = 0; y < height; ++y) {
        auto got = rows[y];
        if (width % 8) got.back() &= static_cast<uint8_t>(0xFF << (8 - width % 8));
        ASSERT_EQ(got, bm.rows[y]) << "row " << y;
      }
    }
  }
}

}  // namespace
}  // namespace pdf_filters
