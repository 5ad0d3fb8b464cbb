/*
 * Checks the JPEG image decoder and its transform helpers, mostly against images encoded and
 * decoded by libjpeg. DecodeOurs drives DctImageDecoder as a caller would: Start with a chunked
 * reader, then ReadRow until it fails, gathering size, component count and samples into a Decoded.
 * MatchesLibjpeg compares that result with libjpeg's decode under the MaxDiff tolerance. Other
 * tests patch single header bytes to check refusals, feed endless input to check the read bound,
 * and cut or corrupt data to check that output stops cleanly.
 */
#include "pdf/filters/dct_image_decoder.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/dct_transform.h"
#include "pdf/filters/ccitt_dct_test_util.h"
#include "pdf/filters/jpeg_test_util.h"
#include "pdf/filters/limits.h"
#include "pdf/objects/limits.h"

namespace pdf_filters {
namespace {

using test::Decoded;
using test::JpegRecipe;

// A refused Start returns an empty Decoded, so refused files show as zero samples; otherwise one
// RowBytes row is appended per successful ReadRow. chunk caps the bytes handed over per read, and
// max_pixels sets the decoder's pixel budget.
Decoded DecodeOurs(const std::vector<uint8_t>& jpeg, int color_transform = -1, size_t chunk = 4096,
                   uint64_t max_pixels = kMaxDctPixels) {
  DctImageDecoder dec(color_transform);
  dec.set_max_pixels(max_pixels);
  Decoded d;
  if (!dec.Start(test::SpanReader(jpeg, chunk))) return d;
  d.width = dec.Width();
  d.height = dec.Height();
  d.components = dec.Components();
  std::vector<uint8_t> row(dec.RowBytes());
  while (dec.ReadRow(row.data())) d.samples.insert(d.samples.end(), row.begin(), row.end());
  return d;
}

// Only the common prefix is compared, so callers check sizes separately, as MatchesLibjpeg does.
int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int m = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

TEST(DctImageDecoder, ASourceWithoutEndStopsAtItsBound) {
  // Blanks for ever: before a frame, after the headers' allowance; after
  // the frame of a 16 x 16 grey image, a few bytes a sample later.
  const std::vector<uint8_t> frame = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 16, 0, 16, 1, 1, 0x11, 0};
  for (bool withFrame : {false, true}) {
    SCOPED_TRACE(withFrame);
    uint64_t given = 0;
    DctImageDecoder dec;
    EXPECT_FALSE(dec.Start([&](uint8_t* buf, size_t cap) {
      // Stops after 2^28 bytes so the test ends even if the decoder keeps reading.
      if (given >= (uint64_t(1) << 28)) return size_t(0);
      std::memset(buf, ' ', cap);
      // The frame goes only at the start of the first call, and only if that buffer can hold it;
      // every other byte is a space.
      if (withFrame && given == 0 && cap >= frame.size()) std::memcpy(buf, frame.data(), frame.size());
      given += cap;
      return cap;
    }));
    // Without a frame only the header allowance may be read; with the 16 x 16 frame, 256 samples
    // times the per-sample allowance more.
    EXPECT_LE(given, kMaxDecodedStreamBytes + (withFrame ? kMaxDctSourceBytesPerSample * 256 : 0));
  }
}

TEST(DctTransform, DcOnlyAndZeroBlocks) {
  uint16_t quant[64];
  std::fill_n(quant, 64, 1);
  int16_t coefs[64] = {};
  uint8_t out[64];
  // All-zero coefficients give flat 128 after the level shift; DC 8 with quantiser 1 adds 8 / 8 =
  // 1 to every sample.
  DctTransformDataUnit(quant, coefs, out, 8);
  for (uint8_t v : out) EXPECT_EQ(v, 128);
  coefs[0] = 8;
  DctTransformDataUnit(quant, coefs, out, 8);
  for (uint8_t v : out) EXPECT_EQ(v, 129);
  // Extreme coefficients saturate instead of overflowing.
  std::fill_n(coefs, 64, int16_t{32767});
  std::fill_n(quant, 64, uint16_t{65535});
  // No expectation follows: the case passes as long as the transform runs with every product at
  // its extreme.
  DctTransformDataUnit(quant, coefs, out, 8);
}

// The eight-lane path and the general path agree bit for bit, on ordinary
// blocks and on blocks large enough to send the fast path to the general.
TEST(DctTransform, FastAndGeneralPathsAgree) {
  std::mt19937 rng(11);
  for (int iter = 0; iter < 2000; ++iter) {
    uint16_t quant[64];
    int16_t coefs[64] = {};
    // Spreads cycle 32767, 2047, 63, 63 with iter % 4, and quantisers reach 255 every third block
    // and 16 otherwise, so coefficient × quantiser products range widely.
    int spread = iter % 4 == 0 ? 32767 : iter % 4 == 1 ? 2047 : 63;
    for (int i = 0; i < 64; ++i) {
      quant[i] = static_cast<uint16_t>(1 + rng() % (iter % 3 == 0 ? 255 : 16));
      // About a third of coefficients are non-zero, drawn evenly from -spread to spread.
      if (rng() % 3 == 0) coefs[i] = static_cast<int16_t>(static_cast<int>(rng() % (2 * spread + 1)) - spread);
    }
    uint8_t fast[64], general[64];
    DctTransformDataUnit(quant, coefs, fast, 8);
    DctTransformDataUnitGeneral(quant, coefs, general, 8);
    ASSERT_EQ(std::vector<uint8_t>(fast, fast + 64), std::vector<uint8_t>(general, general + 64)) << iter;
    // A block with only its DC coefficient takes the flat shortcut.
    int16_t dc_only[64] = {coefs[0]};
    uint8_t flat[64];
    DctTransformDataUnit(quant, dc_only, fast, 8);
    DctTransformDcOnly(quant, coefs[0], flat, 8);
    ASSERT_EQ(std::vector<uint8_t>(fast, fast + 64), std::vector<uint8_t>(flat, flat + 64)) << iter;
  }
}

TEST(DctTransform, ColourConversionClamps) {
  struct Case {
    uint8_t y, cb, cr, r, g, b;
  };
  const Case cases[] = {
      {128, 128, 128, 128, 128, 128},
      {255, 128, 255, 255, 164, 255},  // R clamps, not wraps
      {0, 0, 128, 0, 44, 0},           // B clamps at 0
  };
  for (const auto& c : cases) {
    uint8_t y = c.y, cb = c.cb, cr = c.cr;
    // The conversion works in place: the three buffers come back as R, G and B. For Y 255, Cr 255:
    // R = 255 + 1.402 × 127 ≈ 433 clamps to 255, G = 255 − 0.714 × 127 ≈ 164.
    DctYCbCrToRgb(&y, &cb, &cr, 1);
    EXPECT_EQ(y, c.r);
    EXPECT_EQ(cb, c.g);
    EXPECT_EQ(cr, c.b);
  }
}

// JPEGs made by libjpeg decode within 2 of libjpeg's own integer DCT without
// fancy upsampling.
TEST(DctImageDecoder, MatchesLibjpeg) {
  struct Case {
    const char* name;
    JpegRecipe recipe;
  };
  auto recipe = [](int w, int h, int comps, int cs, int h0, int v0) {
    JpegRecipe s;
    s.width = w;
    s.height = h;
    s.components = comps;
    s.color_space = cs;
    s.h0 = h0;
    s.v0 = v0;
    // The seed is w × 31 + h, so 16 x 16 gets 512 and cases of equal size share pixels.
    s.seed = static_cast<uint32_t>(w * 31 + h);
    return s;
  };
  std::vector<Case> cases = {
      {"16x16 4:2:0", recipe(16, 16, 3, 0, 2, 2)},
      {"4:4:4", recipe(40, 24, 3, 0, 1, 1)},
      {"4:2:2", recipe(50, 30, 3, 0, 2, 1)},
      {"4:2:0 odd", recipe(33, 9, 3, 0, 2, 2)},
      {"17x17 4:2:0", recipe(17, 17, 3, 0, 2, 2)},
      {"grey", recipe(17, 17, 1, 0, 1, 1)},
      {"grey with 2x2 sampling", recipe(33, 9, 1, 0, 2, 2)},
      {"RGB ids", recipe(20, 12, 3, 1, 1, 1)},
      {"Adobe CMYK", recipe(19, 21, 4, 2, 1, 1)},
      {"YCCK", recipe(19, 21, 4, 3, 2, 2)},
      {"4x1 sampling", recipe(70, 11, 3, 0, 4, 1)},
      {"1x4 sampling", recipe(11, 70, 3, 0, 1, 4)},
      {"big", recipe(301, 157, 3, 0, 2, 2)},
  };
  std::vector<Case> all;
  // Each base case yields five variants: baseline, progressive, baseline restarting every 3 MCUs,
  // progressive with restarts, and baseline with separate scans and no restarts; 13 cases give 65,
  // plus three below.
  for (auto c : cases) {
    all.push_back(c);
    c.recipe.progressive = true;
    all.push_back(c);
    c.recipe.progressive = false;
    c.recipe.restart_mcus = 3;
    all.push_back(c);
    c.recipe.progressive = true;
    all.push_back(c);
    c.recipe.progressive = false;
    c.recipe.restart_mcus = 0;
    c.recipe.separate_scans = true;
    all.push_back(c);
  }
  JpegRecipe rows = recipe(64, 64, 3, 0, 2, 2);
  rows.restart_rows = 1;  // wraps D7 -> D0
  all.push_back({"restart rows", rows});
  JpegRecipe q100 = recipe(24, 24, 3, 0, 1, 1);
  q100.quality = 100;
  all.push_back({"quality 100", q100});
  q100.progressive = true;
  all.push_back({"quality 100 progressive", q100});

  for (const auto& c : all) {
    SCOPED_TRACE(std::string(c.name) + (c.recipe.progressive ? " progressive" : "") +
                 (c.recipe.restart_mcus ? " restart" : "") + (c.recipe.separate_scans ? " separate scans" : ""));
    auto jpeg = test::EncodeJpeg(c.recipe);
    auto want = test::DecodeWithLibjpeg(jpeg);
    // A chunk of about a fifth of the file forces several refills inside the scan data.
    auto got = DecodeOurs(jpeg, -1, 1 + jpeg.size() / 5);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.components, want.components);
    ASSERT_EQ(got.samples.size(), want.samples.size());
    EXPECT_LE(MaxDiff(got.samples, want.samples), 2);
  }
}

TEST(DctImageDecoder, ColourTransformRules) {
  JpegRecipe s;
  s.width = s.height = 16;
  s.h0 = s.v0 = 1;
  auto ycc = test::EncodeJpeg(s);                 // JFIF, YCbCr
  auto raw = DecodeOurs(ycc, 0);                  // ColorTransform 0: Y, Cb, Cr
  auto rgb = DecodeOurs(ycc, -1);
  // ColorTransform 0 keeps Y, Cb, Cr, so it must differ from the default by more than 10
  // somewhere, while the default matches libjpeg's RGB.
  EXPECT_GT(MaxDiff(raw.samples, rgb.samples), 10);
  EXPECT_LE(MaxDiff(rgb.samples, test::DecodeWithLibjpeg(ycc).samples), 2);

  // The Adobe marker's flag wins over the ColorTransform parameter.
  JpegRecipe y4 = s;
  y4.components = 4;
  y4.color_space = 3;  // YCCK, Adobe transform 2
  auto ycck = test::EncodeJpeg(y4);
  auto want = test::DecodeWithLibjpeg(ycck);
  // Asked for no transform, the YCCK file still matches libjpeg's converted output.
  EXPECT_LE(MaxDiff(DecodeOurs(ycck, 0).samples, want.samples), 2);

  // 'R', 'G', 'B' ids without JFIF marker: not converted, whatever the
  // encoder's transform would be.
  JpegRecipe r = s;
  r.color_space = 1;
  auto rgbjpeg = test::EncodeJpeg(r);
  DctImageDecoder dec;
  ASSERT_TRUE(dec.Start(test::SpanReader(rgbjpeg)));
  // ColorTransform() reports the transform chosen once Start has read the headers.
  EXPECT_EQ(dec.ColorTransform(), 0);
}

// Patches: the offset of the first marker `m` (the byte after 0xFF).
size_t FindMarker(const std::vector<uint8_t>& j, uint8_t m) {
  // Returns std::string::npos when no 0xFF, m pair occurs.
  for (size_t i = 0; i + 1 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == m) return i + 1;
  return std::string::npos;
}

std::vector<uint8_t> InsertAfterSoi(std::vector<uint8_t> j, const std::vector<uint8_t>& seg) {
  // Bytes 0 and 1 are the SOI marker, so the segment is the first one parsed.
  j.insert(j.begin() + 2, seg.begin(), seg.end());
  return j;
}

// Damaged and unsupported headers give no output at all, never garbage.
TEST(DctImageDecoder, RefusedHeadersGiveEmptyOutput) {
  JpegRecipe s;
  s.width = 24;
  s.height = 16;
  auto base = test::EncodeJpeg(s);
  JpegRecipe ps = s;
  ps.progressive = true;
  auto prog = test::EncodeJpeg(ps);
  ASSERT_GT(DecodeOurs(base).samples.size(), 0u);

  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    uint64_t max_pixels = kMaxDctPixels;
  };
  std::vector<Case> cases;
  // Each patch copies the source and changes one byte counted from the marker code. For SOF0, +3
  // is precision, +7 the width's low byte (24 becomes 0), +10 the first component's sampling byte,
  // +11 its quantisation table; for SOS +5 holds the DC (high nibble) and AC table selectors; for
  // DHT +3 the class and id.
  auto patch = [&](const char* name, const std::vector<uint8_t>& src, uint8_t marker, size_t off, uint8_t val) {
    auto j = src;
    size_t at = FindMarker(j, marker);
    j[at + off] = val;
    cases.push_back({name, j});
  };
  patch("arithmetic coding (SOF9)", base, 0xC0, 0, 0xC9);
  patch("lossless (SOF3)", base, 0xC0, 0, 0xC3);
  patch("12-bit precision", base, 0xC0, 3, 12);
  // The high nibble is the horizontal factor: 0x02 gives 0, 0x52 gives 5.
  patch("sampling factor 0", base, 0xC0, 10, 0x02);
  patch("sampling factor 5", base, 0xC0, 10, 0x52);
  patch("quantisation table 3 undefined", base, 0xC0, 11, 3);
  patch("quantisation table id 4", base, 0xC0, 11, 4);
  patch("DC table selector 4", base, 0xDA, 5, 0x40);
  patch("AC table selector 5", base, 0xDA, 5, 0x05);
  patch("DHT table id 4", base, 0xC4, 3, 0x04);
  patch("DHT class 2", base, 0xC4, 3, 0x20);
  patch("width 0", base, 0xC0, 7, 0);
  // progressive scan parameters (first scan is DC: Ss 0 Se 0)
  size_t sos = FindMarker(prog, 0xDA);
  int ncomp = prog[sos + 3];
  // Ss follows the length, the count byte and two bytes per component; Se and the Ah/Al byte come
  // right after it.
  size_t ss_at = 4 + 2 * static_cast<size_t>(ncomp);
  patch("Ss 0 with Se 5", prog, 0xDA, ss_at + 1, 5);
  patch("Se above 63", prog, 0xDA, ss_at + 1, 64);
  patch("Al 14", prog, 0xDA, ss_at + 2, 0x0E);
  patch("Ah 15", prog, 0xDA, ss_at + 2, 0xF0);
  // A DHT segment with 300 symbols.
  {
    std::vector<uint8_t> seg = {0xFF, 0xC4};
    // The length counts itself, the class/id byte, 16 counts and the symbols: 2 + 17 + 300 = 319;
    // counts 45 and 255 at lengths 15 and 16 sum to 300.
    int len = 2 + 17 + 300;
    seg.push_back(static_cast<uint8_t>(len >> 8));
    seg.push_back(static_cast<uint8_t>(len & 255));
    seg.push_back(0x10);
    for (int i = 1; i <= 16; ++i) seg.push_back(i == 16 ? 255 : i == 15 ? 45 : 0);
    seg.insert(seg.end(), 300, 1);
    cases.push_back({"Huffman table with 300 symbols", InsertAfterSoi(base, seg)});
  }
  // Code lengths that overflow (three 1-bit codes).
  {
    // Only two 1-bit codes exist, so a count of three at length 1 cannot fit.
    std::vector<uint8_t> seg = {0xFF, 0xC4, 0, 2 + 17 + 3, 0x00, 3};
    seg.insert(seg.end(), 15, 0);
    seg.insert(seg.end(), {0, 1, 2});
    cases.push_back({"overfull Huffman table", InsertAfterSoi(base, seg)});
  }
  // APP14 that is not Adobe's.
  {
    // Length 14 covers its own two bytes, the eight identifier letters and four zero bytes.
    std::vector<uint8_t> seg = {0xFF, 0xEE, 0, 14, 'N', 'o', 't', 'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0};
    cases.push_back({"APP14 not Adobe", InsertAfterSoi(base, seg)});
  }
  // 24 × 16 = 384 pixels against a budget of 383.
  cases.push_back({"over the pixel budget", base, 24 * 16 - 1});
  // FindMarker points at the code byte, so the cut falls just before the 0xFF: all tables stay,
  // but no scan.
  cases.push_back({"no scan", std::vector<uint8_t>(base.begin(), base.begin() + FindMarker(base, 0xDA) - 1)});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = DecodeOurs(c.data, -1, 4096, c.max_pixels);
    EXPECT_TRUE(d.samples.empty());
  }
}

// A wrong restart marker ends the output where it stands; the rows before
// it are delivered intact.
TEST(DctImageDecoder, WrongRestartMarkerEndsOutput) {
  JpegRecipe s;
  s.width = 32;
  s.height = 64;
  s.restart_rows = 1;
  auto j = test::EncodeJpeg(s);
  auto want = test::DecodeWithLibjpeg(j);
  // Replace the third restart marker (RST2, after MCU row 3) with RST5.
  size_t at = FindMarker(j, 0xD2);
  ASSERT_NE(at, std::string::npos);
  j[at] = 0xD5;
  auto got = DecodeOurs(j);
  // 32 wide × 3 components × 16 rows × 3 MCU rows = 4608 bytes, the rows before RST2.
  ASSERT_EQ(got.samples.size(), static_cast<size_t>(32 * 3 * 16 * 3));  // three MCU rows of 16
  EXPECT_LE(MaxDiff(got.samples, want.samples), 2);
}

TEST(DctImageDecoder, TruncatedDataEndsCleanly) {
  JpegRecipe s;
  s.width = 64;
  s.height = 64;
  for (bool prog : {false, true}) {
    s.progressive = prog;
    auto j = test::EncodeJpeg(s);
    // Cuts at a third, a half, and three bytes before the end, which removes at least the end
    // marker.
    for (size_t cut : {j.size() / 3, j.size() / 2, j.size() - 3}) {
      std::vector<uint8_t> part(j.begin(), j.begin() + static_cast<std::ptrdiff_t>(cut));
      auto d = DecodeOurs(part);
      EXPECT_LE(d.samples.size(), static_cast<size_t>(64 * 64 * 3));
      // Progressive output is expected at full size even when cut, while baseline output may be
      // shorter.
      if (prog) {
        EXPECT_EQ(d.samples.size(), static_cast<size_t>(64 * 64 * 3));
      }
    }
  }
}

}  // namespace
}  // namespace pdf_filters
