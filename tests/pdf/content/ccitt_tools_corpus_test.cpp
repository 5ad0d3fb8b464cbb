// CCITT data written by the content writer, decoded by poppler's pdfimages:
// every width and pattern, one- and two-dimensional, gives back its bits.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/objects/vn_base_stream.h"
#include "writer_test_util.h"

namespace fs = std::filesystem;

namespace {

// Runs ACommand through the shell with its output discarded and returns its exit code, or -1 when
// it did not exit normally (for example, killed by a signal).
int Shell(const std::string& ACommand) {
  const int st = std::system((ACommand + " >/dev/null 2>&1").c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Writes v little-endian into the four bytes starting at at; s must already be long enough,
// because it is indexed and never grown.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A 24-bit BMP of black (1) and white (0) pixels, rows from the top.
std::string Bmp(const std::vector<uint8_t>& APixels, int AWidth, int AHeight) {
  // BMP rows are padded to a multiple of four bytes: width 7 gives 21 bytes of pixels, padded to
  // 24.
  const int stride = (AWidth * 3 + 3) / 4 * 4;
  // A 14-byte file header and a 40-byte info header come before the rows; the zero fill leaves the
  // fields not set below, such as compression, at 0.
  std::string s(54 + static_cast<size_t>(stride) * AHeight, '\0');
  s[0] = 'B', s[1] = 'M';
  Put32(s, 10, 54);
  Put32(s, 14, 40);
  Put32(s, 18, static_cast<uint32_t>(AWidth));
  // A positive height means the rows are stored bottom-up, which is why row y is written at
  // AHeight - 1 - y.
  Put32(s, 22, static_cast<uint32_t>(AHeight));
  s[26] = 1, s[28] = 24;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) {
      const char v = APixels[static_cast<size_t>(y) * AWidth + x] ? 0 : static_cast<char>(0xFF);
      const size_t at = 54 + static_cast<size_t>(AHeight - 1 - y) * stride + static_cast<size_t>(x) * 3;
      s[at] = s[at + 1] = s[at + 2] = v;
    }
  return s;
}

// A P4 file's pixels, 1 for black.
std::vector<uint8_t> ReadPbm(const fs::path& APath, int& AWidth, int& AHeight) {
  std::ifstream in(APath, std::ios::binary);
  std::string magic;
  in >> magic >> AWidth >> AHeight;
  // Skips the single whitespace byte between the header and the packed rows.
  in.get();
  std::vector<uint8_t> out;
  const int rowBytes = (AWidth + 7) / 8;
  std::vector<char> row(static_cast<size_t>(rowBytes));
  // A short or failed read ends the loop early, so the returned vector is shorter than AWidth *
  // AHeight and will not match the expected pixels.
  for (int y = 0; y < AHeight && in.read(row.data(), rowBytes); ++y)
    for (int x = 0; x < AWidth; ++x) out.push_back(static_cast<uint8_t>(row[x / 8]) >> (7 - x % 8) & 1);
  return out;
}

// Every width and pattern, as black-and-white pixels (1 for black).
struct TCcittCase {
  int Width;
  std::vector<uint8_t> Pixels;
};

// Gives 11 widths times 6 patterns, 66 cases in width-major order; the fixed seed makes the random
// pattern the same on every call, so both tests check the same pixels.
std::vector<TCcittCase> Cases(int AHeight) {
  // The widths straddle byte edges (7, 8) and the CCITT code tables: 63/64 where terminating codes
  // give way to makeup codes, 1728 and 2560 at the makeup limits, and wider rows that need several
  // makeup codes per run.
  const int widths[] = {1, 7, 8, 63, 64, 65, 100, 1728, 2560, 2600, 5200};
  const char* patterns[] = {"white", "black", "random", "checker", "bars", "blocks"};
  std::mt19937 rng(7);
  std::vector<TCcittCase> cases;
  for (int w : widths)
    for (const std::string p : patterns) {
      std::vector<uint8_t> px(static_cast<size_t>(w) * AHeight);
      for (int y = 0; y < AHeight; ++y)
        for (int x = 0; x < w; ++x) {
          // White is the default; checker alternates every pixel and row, bars are 3-pixel
          // stripes, and blocks are 70-pixel columns that swap colour every 4 rows.
          uint8_t v = 0;
          if (p == "black") v = 1;
          else if (p == "random") v = rng() & 1;
          else if (p == "checker") v = (x + y) & 1;
          else if (p == "bars") v = (x / 3) & 1;
          else if (p == "blocks") v = ((x / 70) + (y / 4)) & 1;
          px[static_cast<size_t>(y) * w + x] = v;
        }
      cases.push_back({w, std::move(px)});
    }
  return cases;
}

// Each image drawn at one point per pixel on a page of its own size, then
// rendered by mutool at 72 dpi without anti-aliasing.
TEST(CcittToolsCorpus, MutoolDrawsEveryWidthAndPattern) {
  if (Shell("command -v mutool") != 0) GTEST_SKIP() << "mutool is not installed";
  const int height = 9;
  const auto cases = Cases(height);
  std::vector<TWriterPage> pages;
  for (const auto& c : cases)
    for (int k = 0; k < 2; ++k) {
      TWriterPage page;
      // A page of width by height points, rendered at 72 dpi, gives exactly one rendered pixel per
      // image pixel.
      page.MediaBox = "0 0 " + std::to_string(c.Width) + " " + std::to_string(height);
      pages.push_back(page);
    }
  TWriterTestDoc doc(pages);
  for (size_t i = 0; i < cases.size(); ++i) {
    auto stream = TvnMemoryStream::Create(Bmp(cases[i].Pixels, cases[i].Width, height));
    // The y argument is the image's top edge, so y = 9 with height 9 puts the bottom at 0 and
    // fills the page.
    doc.Writer(static_cast<int>(2 * i)).InsertImage(0, height, stream.get(), ofBMP, false, cases[i].Width, height, 0,
                                                    iofCCITT3);
    doc.Writer(static_cast<int>(2 * i + 1))
        .InsertImage(0, height, stream.get(), ofBMP, false, cases[i].Width, height, 0, iofCCITT4);
  }
  // The process id in the name keeps concurrent runs from sharing a directory.
  const fs::path dir = fs::temp_directory_path() / ("sv_ccitt_m_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path pdf = dir / "ccitt.pdf";
  std::ofstream(pdf, std::ios::binary) << doc.Save();
  // -A 0 turns off anti-aliasing so every pixel comes out pure black or white; mutool numbers its
  // files from 1, hence i + 1 below.
  ASSERT_EQ(Shell("mutool draw -q -A 0 -r 72 -o " + (dir / "m-%d.pbm").string() + " " + pdf.string()), 0);
  int matched = 0;
  for (size_t i = 0; i < 2 * cases.size(); ++i) {
    int w = 0, h = 0;
    const auto bits = ReadPbm(dir / ("m-" + std::to_string(i + 1) + ".pbm"), w, h);
    if (bits == cases[i / 2].Pixels) ++matched;
    else ADD_FAILURE() << "page " << i + 1 << " (width " << cases[i / 2].Width << (i % 2 ? ", G4" : ", G3") << ")";
  }
  // 132 is 66 cases times two encodings.
  EXPECT_EQ(matched, 132);
  fs::remove_all(dir);
}

// Every image goes on one page at a fixed 100 by 10 size; pdfimages writes each image at its own
// pixel size, so the width must match the case and not the drawn size.
TEST(CcittToolsCorpus, PdfimagesDecodesEveryWidthAndPattern) {
  if (Shell("command -v pdfimages") != 0) GTEST_SKIP() << "pdfimages is not installed";
  const int height = 9;
  const auto cases = Cases(height);
  TWriterTestDoc doc({TWriterPage{}});
  std::vector<std::vector<uint8_t>> expected;
  std::vector<int> expectedWidths;
  for (const auto& c : cases) {
    auto stream = TvnMemoryStream::Create(Bmp(c.Pixels, c.Width, height));
    // G3 then G4 for each case, so an even index is G3 and an odd one G4, as the failure message
    // assumes.
    for (TvnImageOutFormat f : {iofCCITT3, iofCCITT4}) {
      doc.Writer(0).InsertImage(10, 700, stream.get(), ofBMP, false, 100, 10, 0, f);
      expected.push_back(c.Pixels);
      expectedWidths.push_back(c.Width);
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("sv_ccitt_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path pdf = dir / "ccitt.pdf";
  std::ofstream(pdf, std::ios::binary) << doc.Save();
  // pdfimages writes one-bit images as PBM files named from the prefix i and a three-digit index
  // starting at 000, in the order the images appear.
  ASSERT_EQ(Shell("pdfimages " + pdf.string() + " " + (dir / "i").string()), 0);
  int matched = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "i-%03zu.pbm", i);
    int w = 0, h = 0;
    const auto bits = ReadPbm(dir / name, w, h);
    EXPECT_EQ(w, expectedWidths[i]) << name;
    EXPECT_EQ(h, height) << name;
    if (bits == expected[i]) ++matched;
    else ADD_FAILURE() << name << " (width " << expectedWidths[i] << ", " << (i % 2 ? "G4" : "G3") << ") differs";
  }
  EXPECT_EQ(matched, 132);
  fs::remove_all(dir);
}

}  // namespace
