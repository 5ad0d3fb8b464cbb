// "pdf_probe xobjects" (the image XObject's export) on corpus images
// against pdfimages: JPEG data byte for byte, bilevel images as the same
// PBM bits, other images as bitmaps that pass the render metric against
// pdfimages' own pixels.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/content/vn_bmp_reader.h"
#include "tests/tools/render_metric.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Probe;
// Every fixture lives under the "pdf" folder of the directory the build passes in as
// SV_FIXTURES_DIR.
fs::path Fixtures() { return fs::path(SV_FIXTURES_DIR) / "pdf"; }

// Returns the whole file as bytes; a file that cannot be opened gives an empty string, which the
// callers' comparisons then treat as a mismatch.
std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A raw PBM: its size and its rows (padding bits cleared).
struct TPbm {
  int Width = 0, Height = 0;
  std::vector<std::string> Rows;
};

// Returns an empty TPbm (zero size, no rows) when the magic is not "P4", a size is not positive or
// the data is shorter than the rows need. For a width of 861, each row is (861 + 7) / 8 = 108
// bytes and pad = (8 - 861 % 8) % 8 = 3, so the mask 0xFF << 3 keeps the last byte's top five
// bits.
TPbm ReadPbm(const fs::path& AFile) {
  TPbm p;
  const std::string d = ReadFile(AFile);
  std::istringstream in(d);
  std::string magic;
  in >> magic >> p.Width >> p.Height;
  if (magic != "P4" || p.Width <= 0 || p.Height <= 0) return {};
  // Reading the height stops right after its digits; the single white-space byte that follows is
  // skipped, so the pixel rows start one byte later.
  const size_t start = size_t(in.tellg()) + 1;  // one white-space byte
  const size_t row = size_t(p.Width + 7) / 8;
  if (d.size() < start + row * p.Height) return {};
  const int pad = (8 - p.Width % 8) % 8;
  for (int y = 0; y < p.Height; ++y) {
    std::string r = d.substr(start + row * y, row);
    // The unused low bits of each row are cleared so that two files differing only in padding
    // compare equal.
    r.back() = char(uint8_t(r.back()) & uint8_t(0xFF << pad));
    p.Rows.push_back(r);
  }
  return p;
}

// SetUp skips the test unless the corpus, the probe and pdfimages are all present. It then makes a
// per-process directory that holds both the probe's images (under "ours") and pdfimages' "ref-"
// files; TearDown removes it.
class ProbeXObjectsCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Fixtures() / "corpus")) GTEST_SKIP() << "no corpus at " << Fixtures();
    if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
    if (!pdftest::HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages is not installed";
    FDir = fs::temp_directory_path() / ("sv_probe_xobjects_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  // The probe's listing of page 1 of AFile; its images land in FDir/ours.
  std::string XObjects(const fs::path& AFile) {
    // Runs the probe on page 1 under a 60-second timeout and returns only its standard output.
    // Each listing line begins with the image name, followed by a tab and its kind.
    return RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " xobjects " + ShellQuoted(AFile.string()) +
                    " 1 " + ShellQuoted((FDir / "ours").string()))
        .Out;
  }
  // pdfimages' files of page 1 (AOptions: "-j" for JPEG data), in order.
  std::vector<fs::path> Reference(const fs::path& AFile, const std::string& AOptions) {
    // Only names beginning with "ref-" are kept, so the "ours" folder is left out. Sorting by name
    // puts the files in pdfimages' own numbering.
    RunShell("pdfimages " + AOptions + " -f 1 -l 1 " + ShellQuoted(AFile.string()) + " " +
             ShellQuoted((FDir / "ref").string()) + " 2>/dev/null");
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(FDir))
      if (e.path().filename().string().rfind("ref-", 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path FDir;
};

}  // namespace

TEST_F(ProbeXObjectsCorpus, JpegDataIsWhatPdfimagesExtracts) {
  for (const char* name : {"bug1942064.pdf", "bigboundingbox.pdf"}) {
    SCOPED_TRACE(name);
    // The directory is emptied for each file so that images of an earlier PDF cannot match.
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    const fs::path file = Fixtures() / "corpus" / name;
    const std::string listing = XObjects(file);
    // The one JPEG of each page: its line, then its bytes.
    const size_t at = listing.find("\tjpeg\t");
    ASSERT_NE(at, std::string::npos) << listing;
    // Takes the text from the start of the line holding "\tjpeg\t" up to that tab. For a line
    // "Im3\tjpeg\t...", this gives "Im3", and the probe's bytes are then read from ours/Im3.jpg.
    const std::string image = listing.substr(listing.rfind('\n', at) + 1, at - listing.rfind('\n', at) - 1);
    const std::string ours = ReadFile(FDir / "ours" / (image + ".jpg"));
    bool found = false;
    for (const fs::path& ref : Reference(file, "-j"))
      if (ref.extension() == ".jpg") found = found || ReadFile(ref) == ours;
    EXPECT_FALSE(ours.empty());
    EXPECT_TRUE(found) << "no JPEG of pdfimages has the bytes of " << image;
  }
}

TEST_F(ProbeXObjectsCorpus, BilevelImagesAreThePbmPdfimagesWrites) {
  // JBIG2 images of one bit of DeviceGray (generic, MMR, halftone and
  // refinement regions), which poppler decodes in full.
  for (const char* name : {"bitmap-mmr.pdf", "bitmap-halftone.pdf", "bitmap-refine.pdf",
                           "bitmap-composite-and-xnor.pdf"}) {
    SCOPED_TRACE(name);
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    const fs::path file = Fixtures() / "jbig2" / name;
    if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
    const std::string listing = XObjects(file);
    // The probe must list the image as a PBM of 399 x 400 pixels.
    ASSERT_NE(listing.find("\tpbm\t399\t400\n"), std::string::npos) << listing;
    const std::vector<fs::path> refs = Reference(file, "");
    ASSERT_EQ(refs.size(), 1u);
    fs::path ours;
    for (const auto& e : fs::directory_iterator(FDir / "ours")) ours = e.path();
    const TPbm a = ReadPbm(ours), b = ReadPbm(refs[0]);
    ASSERT_EQ(a.Width, 399);
    ASSERT_EQ(a.Height, 400);
    ASSERT_EQ(b.Width, a.Width);
    ASSERT_EQ(b.Height, a.Height);
    int differ = 0;
    // Counts the rows whose bits differ once padding is cleared.
    for (int y = 0; y < a.Height; ++y) differ += a.Rows[y] != b.Rows[y];
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(ProbeXObjectsCorpus, BilevelImageWithItsDecodeIsThePbmPdfimagesWrites) {
  // A CCITT image mask with /Decode [1 0]: mostly white paper.
  const fs::path file = Fixtures() / "corpus" / "issue1985.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  const std::string listing = XObjects(file);
  // The page must have exactly one image, Im0, exported as a PBM.
  ASSERT_EQ(listing, "Im0\tpbm\t861\t537\n");
  const std::vector<fs::path> refs = Reference(file, "");
  ASSERT_EQ(refs.size(), 1u);
  const TPbm a = ReadPbm(FDir / "ours" / "Im0.pbm"), b = ReadPbm(refs[0]);
  ASSERT_EQ(a.Width, 861);
  ASSERT_EQ(b.Width, a.Width);
  ASSERT_EQ(b.Height, a.Height);
  EXPECT_TRUE(a.Rows == b.Rows);
  size_t dark = 0;
  for (const std::string& row : a.Rows)
    for (char c : row) dark += size_t(__builtin_popcount(uint8_t(c)));
  EXPECT_LT(double(dark) / (861.0 * 537.0), 0.1);
}

TEST_F(ProbeXObjectsCorpus, ImageUnderAFinerMaskIsExportedAtTheMasksSize) {
  // A 50 x 40 image under a 1000 x 800 stencil /Mask (the page-element
  // enumerator's export, with masks applied): the picture keeps the
  // mask's detail, each pixel shown where pdfimages' mask has a 1.
  const fs::path file = Fixtures() / "corpus" / "issue4246.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  const std::string listing = RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " elements " +
                                       ShellQuoted(file.string()) + " 1 --dump " + ShellQuoted((FDir / "ours").string()))
                                  .Out;
  ASSERT_NE(listing.find("\t50x40\tbmp\n"), std::string::npos) << listing;
  const TvnRGBBitmap ours = ReadBMP(ReadFile(FDir / "ours" / "image-1.bmp"));
  ASSERT_EQ(ours.Width, 1000);
  ASSERT_EQ(ours.Height, 800);
  const std::vector<fs::path> refs = Reference(file, "");
  // pdfimages writes the image and then its mask, so refs[1] is the mask.
  ASSERT_EQ(refs.size(), 2u);
  const TPbm mask = ReadPbm(refs[1]);
  ASSERT_EQ(mask.Width, 1000);
  ASSERT_EQ(mask.Height, 800);
  size_t agree = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1000; ++x) {
      const uint8_t* p = &ours.RGB[(size_t(y) * 1000 + size_t(x)) * 3];
      const bool shown = std::min({p[0], p[1], p[2]}) < 250;
      // Bits are stored most significant first: x = 10 is bit 7 - 2 = 5 of byte 1.
      const bool bit = (uint8_t(mask.Rows[size_t(y)][size_t(x) / 8]) >> (7 - x % 8)) & 1;
      // A pixel counts as shown when any channel is below 250. Of the 800,000 pixels, more than
      // 99% must agree with the mask.
      agree += shown == bit;
    }
  EXPECT_GT(double(agree) / 800000.0, 0.99);
}

TEST_F(ProbeXObjectsCorpus, OtherImagesAreBitmapsOfThePdfimagesPixels) {
  struct TCase {
    const char* File;
    const char* Image;  // our name
    size_t Ref;         // pdfimages' index on the page
  } cases[] = {
      {"issue2761.pdf", "Im0", 0},       // indexed
      {"issue2761.pdf", "Im1", 1},       // indexed, 4 x 309
      {"colorspace_cos.pdf", "X4", 0},   // DeviceN
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Image);
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    const fs::path file = Fixtures() / "corpus" / c.File;
    const std::string listing = XObjects(file);
    ASSERT_NE(listing.find(std::string(c.Image) + "\tbmp\t"), std::string::npos) << listing;
    const std::vector<fs::path> refs = Reference(file, "");
    ASSERT_GT(refs.size(), c.Ref);
    render_metric::RgbImage theirs, ours;
    ASSERT_TRUE(render_metric::ReadPnm(refs[c.Ref].string(), theirs));
    const TvnRGBBitmap bmp = ReadBMP(ReadFile(FDir / "ours" / (std::string(c.Image) + ".bmp")));
    ours.Width = bmp.Width;
    ours.Height = bmp.Height;
    // The BMP's RGB bytes become the metric's image directly, with no conversion. The comparison
    // only runs once both images have equal sizes.
    ours.Pixels = bmp.RGB;
    ASSERT_EQ(ours.Width, theirs.Width);
    ASSERT_EQ(ours.Height, theirs.Height);
    const render_metric::Result r = render_metric::Compare(ours, theirs);
    EXPECT_TRUE(r.Pass) << "IoU " << r.IoU << ", mean diff " << r.MeanDiff << ", bad share " << r.BadShare;
  }
}
