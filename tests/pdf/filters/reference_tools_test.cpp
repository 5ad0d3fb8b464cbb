// Data made by outside encoders (Python's zlib with our own PNG and TIFF
// differencing, Ghostscript's PostScript filters) decoded by our filters,
// and our encoders' output decoded by them.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/ascii_cores.h"
#include "pdf/filters/deflate_bits.h"
#include "pdf/filters/filter_test_util.h"
#include "pdf/filters/run_length_core.h"
#include "pdf/filters/vn_pd_filter_manager.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

using namespace filters_test;
namespace fs = std::filesystem;

// Reads a big-endian 32-bit value starting at at; the caller keeps at + 3 inside s.
uint32_t Be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}

// Decodes data through the factory with the given filter and parameters.
std::string DecodeWith(const std::string& data, const char* filter, std::unique_ptr<TvnPDDictionary> parms) {
  auto d = Dict();
  d->Add("Filter", Name(filter));
  if (parms) d->Add("DecodeParms", std::move(parms));
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem(data));
  if (!s) return "<none>";
  s->GetStream()->Reset();
  std::string out;
  s->GetStream()->ReadAll(out);
  return out;
}

std::unique_ptr<TvnPDDictionary> PredictorParms(int predictor, int colors, int bits, int columns) {
  auto p = Dict();
  p->Add("Predictor", Int(predictor));
  p->Add("Colors", Int(colors));
  p->Add("BitsPerComponent", Int(bits));
  p->Add("Columns", Int(columns));
  return p;
}

class PredictedImages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test is skipped, not failed, when python3 is missing; the script writes .png, .raw and
    // TIFF sample files into FDir.
    if (!HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
    std::string script = std::string(SV_SOURCE_DIR) + "/tests/pdf/filters/make_predicted_images.py";
    ASSERT_EQ(0, filters_test::Run("python3 '" + script + "' '" + FDir.Path().string() + "'"));
  }
  TempDir FDir;
};

TEST_F(PredictedImages, PngFilesDecodeToTheirPixels) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(FDir.Path())) {
    if (entry.path().extension() != ".png") continue;
    std::string png = ReadFile(entry.path());
    std::string raw = ReadFile(fs::path(entry.path()).replace_extension(".raw"));
    ASSERT_GT(png.size(), 33u);
    // Eight signature bytes come first, then the IHDR length and type, so the width is at offset
    // 16 and the bit depth and colour type are at offsets 24 and 25.
    uint32_t width = Be32(png, 16);
    int depth = uint8_t(png[24]), colour = uint8_t(png[25]);
    // Samples per pixel by PNG colour type: grey (0) has 1, RGB (2) has 3, grey with alpha (4) has
    // 2, and any other type counts as 4.
    int colors = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
    std::string idat;
    // Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, hence 12 + len. The
    // IDAT pieces are joined into the single zlib stream they form together.
    for (size_t at = 8; at + 12 <= png.size();) {
      uint32_t len = Be32(png, at);
      if (png.compare(at + 4, 4, "IDAT") == 0) idat += png.substr(at + 8, len);
      at += 12 + len;
    }
    // Predictor 15 lets each row's own filter byte choose the PNG filter, as in the PNG file.
    EXPECT_EQ(raw, DecodeWith(idat, "FlateDecode", PredictorParms(15, colors, depth, static_cast<int>(width))))
        << entry.path().filename();
    ++seen;
  }
  // The script is expected to write eleven PNG files; any other count fails even if every file
  // decoded.
  EXPECT_EQ(11, seen);
}

TEST_F(PredictedImages, TiffPredictorDecodesToTheSamples) {
  for (int depth : {1, 2, 4, 8, 16}) {
    std::string base = (FDir.Path() / ("tiff_d" + std::to_string(depth))).string();
    // TIFF predictor 2 with 3 colours and 29 columns: at 1 bit a row is 87 bits, so rows at depths
    // below 8 end partway through a byte.
    EXPECT_EQ(ReadFile(base + ".raw"), DecodeWith(ReadFile(base + ".zlib"), "FlateDecode", PredictorParms(2, 3, depth, 29)))
        << depth;
  }
}

// Ghostscript runs a PostScript copy loop through one filter.
class Ghostscript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    FData = Str(SampleData(30000, 0, 4));
    // Runs of 700 'r' and 3 's' between the sample blocks give run-length coding both long and
    // short repeats.
    FData += std::string(700, 'r') + Str(SampleData(9000, 2, 5)) + std::string(3, 's') + Str(SampleData(20000, 1, 6));
  }
  // Runs `in` through the filter: "<params> /LZWEncode" on the write side
  // (encode) or on the read side (decode).
  std::string Gs(const std::string& in, const std::string& filter, bool encode) {
    fs::path src = FDir.Path() / "in.bin", dst = FDir.Path() / "out.bin", ps = FDir.Path() / "run.ps";
    WriteFile(src, in);
    // Encoding wraps the output file in the filter; decoding wraps the input file instead.
    std::string prog = encode ? "/in (" + src.string() + ") (r) file def\n/out (" + dst.string() + ") (w) file " +
                                    filter + " filter def\n"
                              : "/in (" + src.string() + ") (r) file " + filter + " filter def\n/out (" +
                                    dst.string() + ") (w) file def\n";
    // readstring leaves the substring and a flag that is false at end of file. The loop writes the
    // substring, then exits on that flag, and closing out flushes the filter.
    prog += "/buf 4096 string def\n{ in buf readstring exch out exch writestring not {exit} if } loop\n"
            "out closefile\n";
    WriteFile(ps, prog);
    // -dNOSAFER lets the program open files by path; the nullpage device produces no page output.
    int rc = filters_test::Run("gs -q -dNOPAUSE -dBATCH -dNOSAFER -sDEVICE=nullpage '" + ps.string() + "' >/dev/null 2>&1");
    EXPECT_EQ(0, rc) << filter;
    return ReadFile(dst);
  }
  TempDir FDir;
  std::string FData;
};

TEST_F(Ghostscript, LZWBothEarlyChangeValues) {
  for (int early : {0, 1}) {
    // Ghostscript is given the same EarlyChange value that our decoder is given below.
    std::string packed = Gs(FData, "<< /EarlyChange " + std::to_string(early) + " >> /LZWEncode", true);
    auto p = Dict();
    p->Add("EarlyChange", Int(early));
    EXPECT_EQ(FData, DecodeWith(packed, "LZWDecode", std::move(p))) << early;
  }
}

TEST_F(Ghostscript, RunLengthBothWays) {
  EXPECT_EQ(FData, DecodeWith(Gs(FData, "0 /RunLengthEncode", true), "RunLengthDecode", nullptr));
  // A 0x80 end-of-data byte is appended to EncodeRunLength's output before Ghostscript decodes it.
  EXPECT_EQ(FData, Gs(pdf_filters::EncodeRunLength(FData) + "\x80", "/RunLengthDecode", false));
}

TEST_F(Ghostscript, ASCII85BothWays) {
  EXPECT_EQ(FData, DecodeWith(Gs(FData, "/ASCII85Encode", true), "ASCII85Decode", nullptr));
  EXPECT_EQ(FData, Gs(pdf_filters::EncodeAscii85(FData), "/ASCII85Decode", false));
}

TEST_F(Ghostscript, ASCIIHexBothWays) {
  EXPECT_EQ(FData, DecodeWith(Gs(FData, "/ASCIIHexEncode", true), "ASCIIHexDecode", nullptr));
  EXPECT_EQ(FData, Gs(pdf_filters::EncodeAsciiHex(FData), "/ASCIIHexDecode", false));
}

TEST_F(Ghostscript, FlateEncoderOutputDecodes) {
  auto src = TvnMemoryStream::Create(FData);
  auto d = Dict();
  d->Add("Filter", Name("FlateDecode"));
  // Writing this FlateDecode filter over FData out to a memory stream gives the encoded bytes,
  // which Ghostscript's FlateDecode must turn back into FData.
  auto s = TvnPDFilterManager::GetFilter(std::move(d), RefPtr<TvnStream>(src));
  auto out = TvnMemoryStream::Create();
  s->GetStream()->Write(*out, 0);
  EXPECT_EQ(FData, Gs(out->GetMemStore()->Data(), "/FlateDecode", false));
}

}  // namespace
