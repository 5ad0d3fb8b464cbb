// Page images of "pdf_probe images" against pdftoppm at 96 dpi through the
// rendering metric: the frames of a multi-page TIFF (read back with
// libtiff, with their layout and resolution) and JPEG files.
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "tests/tools/render_metric.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Probe;
fs::path Sample() { return fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus" / "page_with_number.pdf"; }

class SaveAsImageCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Sample())) GTEST_SKIP() << "no " << Sample();
    if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
    if (RunShell("pdftoppm -v >/dev/null 2>&1 && command -v djpeg >/dev/null").Status != 0)
      GTEST_SKIP() << "pdftoppm or djpeg missing";
    FDir = fs::temp_directory_path() / ("sv_save_images_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    // FDir stays empty when SetUp skips before creating it, and this check keeps remove_all from
    // being called on an empty path in that case.
    if (!FDir.empty()) fs::remove_all(FDir);
  }

  // pdftoppm is given the same first and last page, and -singlefile drops the page suffix, so the
  // output is exactly out plus ".ppm". The command's status is not checked: a failed render shows
  // up as a ReadPnm failure, which is non-fatal and leaves an empty image that the later
  // comparison fails.
  render_metric::RgbImage Reference(int APage) {
    const fs::path out = FDir / ("ref" + std::to_string(APage));
    RunShell("pdftoppm -r 96 -f " + std::to_string(APage) + " -l " + std::to_string(APage) + " -singlefile " +
             ShellQuoted(Sample().string()) + " " + ShellQuoted(out.string()));
    render_metric::RgbImage image;
    EXPECT_TRUE(render_metric::ReadPnm(out.string() + ".ppm", image));
    return image;
  }

  fs::path FDir;
};

// The expectation is non-fatal, so every frame and every JPEG is compared and reported. The
// message carries the metric's figures and both sizes, so a size mismatch is visible at once.
void ExpectPasses(const render_metric::RgbImage& AOurs, const render_metric::RgbImage& ARef, const std::string& AWhat) {
  const render_metric::Result r = render_metric::Compare(AOurs, ARef);
  EXPECT_TRUE(r.Pass) << AWhat << ": IoU " << r.IoU << " mean " << r.MeanDiff << " bad " << r.BadShare << " size "
                      << AOurs.Width << "x" << AOurs.Height << " vs " << ARef.Width << "x" << ARef.Height;
}

}  // namespace

TEST_F(SaveAsImageCorpus, TiffFramesAndJpegsMatchPdftoppm) {
  const fs::path dir = FDir / "out";
  fs::create_directories(dir);
  // Both runs write into the same folder. The multi-page TIFF is checked under the source's stem,
  // and the JPEGs are checked per page.
  ASSERT_EQ(RunShell(ShellQuoted(Probe().string()) + " images " + ShellQuoted(Sample().string()) + " " +
                     ShellQuoted(dir.string()) + " --type mtiff --range 1-3 >/dev/null 2>&1")
                .Status,
            0);
  ASSERT_EQ(RunShell(ShellQuoted(Probe().string()) + " images " + ShellQuoted(Sample().string()) + " " +
                     ShellQuoted(dir.string()) + " --type jpeg --range 1-3 >/dev/null 2>&1")
                .Status,
            0);
  std::vector<render_metric::RgbImage> refs;
  // Each reference page is rendered once and reused for both the TIFF frames and the JPEGs.
  for (int page = 1; page <= 3; ++page) refs.push_back(Reference(page));

  TIFF* tiff = TIFFOpen((dir / "page_with_number.tiff").c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  int frames = 0;
  // The first directory is current right after TIFFOpen, so the body runs before the first
  // TIFFReadDirectory. TIFFReadDirectory returns 0 after the last frame.
  do {
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0, unit = 0;
    float xres = 0, yres = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres);
    // 816 x 1056 pixels is a 612 x 792 point page at 96 dpi: 612 * 96 / 72 = 816 and 792 * 96 / 72
    // = 1056.
    EXPECT_EQ(w, 816u);
    EXPECT_EQ(h, 1056u);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(unit, RESUNIT_INCH);
    EXPECT_EQ(xres, 96);
    EXPECT_EQ(yres, 96);
    // The size_t cast makes w * h multiply in 64 bits. Each uint32_t holds one packed RGBA pixel.
    std::vector<uint32_t> raster(size_t(w) * h);
    // ORIENTATION_TOPLEFT puts row 0 at the top, matching the row order of the PPM reference.
    ASSERT_TRUE(TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0));
    render_metric::RgbImage frame;
    frame.Width = static_cast<int>(w);
    frame.Height = static_cast<int>(h);
    frame.Pixels.reserve(raster.size() * 3);
    // The alpha channel is dropped, repacking the raster into three bytes per pixel as RgbImage
    // holds them.
    for (uint32_t p : raster) {
      frame.Pixels.push_back(static_cast<uint8_t>(TIFFGetR(p)));
      frame.Pixels.push_back(static_cast<uint8_t>(TIFFGetG(p)));
      frame.Pixels.push_back(static_cast<uint8_t>(TIFFGetB(p)));
    }
    // Frames past the third are counted but not compared, so refs is never indexed out of range.
    // An extra frame still fails the count check after the loop.
    if (frames < 3) ExpectPasses(frame, refs[size_t(frames)], "TIFF frame " + std::to_string(frames + 1));
    ++frames;
  } while (TIFFReadDirectory(tiff));
  TIFFClose(tiff);
  EXPECT_EQ(frames, 3);

  for (int page = 1; page <= 3; ++page) {
    const fs::path jpeg = dir / ("page_with_number_Page_" + std::to_string(page) + ".jpeg");
    const fs::path pnm = FDir / ("jpeg" + std::to_string(page) + ".ppm");
    // djpeg decodes to PPM so that the same ReadPnm path reads both the JPEG output and the
    // references.
    ASSERT_EQ(RunShell("djpeg -pnm -outfile " + ShellQuoted(pnm.string()) + " " + ShellQuoted(jpeg.string())).Status,
              0);
    render_metric::RgbImage image;
    ASSERT_TRUE(render_metric::ReadPnm(pnm.string(), image));
    ExpectPasses(image, refs[size_t(page - 1)], "JPEG page " + std::to_string(page));
  }
}
