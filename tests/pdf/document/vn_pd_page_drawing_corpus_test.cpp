// The drawing API over real pages: an opaque square under the content and
// an opaque square over it, saved, checked with qpdf and rendered by
// pdftoppm and by us.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "tests/tools/render_metric.h"
#include "tests/tools/render_page.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

fs::path Corpus() { return fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus"; }

struct TDrawingFile {
  const char* Name;
  // What shows at the underlay square: its green, or the white the page
  // paints over it.
  uint32_t UnderlayShows;
};

class PageDrawingCorpus : public ::testing::TestWithParam<TDrawingFile> {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Corpus())) GTEST_SKIP() << "no corpus at " << Corpus();
    if (RunShell("pdftoppm -v >/dev/null 2>&1").Status != 0 || RunShell("qpdf --version >/dev/null 2>&1").Status != 0)
      GTEST_SKIP() << "pdftoppm or qpdf missing";
    FDir = fs::temp_directory_path() / ("sv_page_drawing_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  fs::path FDir;
};

// A pixel's colour at (AX, AY) points from the top-left corner at 72 dpi.
uint32_t PixelAt(const render_metric::RgbImage& AImage, double AX, double AY) {
  const int x = static_cast<int>(AX), y = static_cast<int>(AY);
  if (x < 0 || y < 0 || x >= AImage.Width || y >= AImage.Height) return 0xFFFFFFFF;
  return static_cast<uint32_t>(AImage.At(x, y, 0)) << 16 | static_cast<uint32_t>(AImage.At(x, y, 1)) << 8 |
         AImage.At(x, y, 2);
}

TEST_P(PageDrawingCorpus, UnderlayAndOverlayShapesRenderWhereTheyArePut) {
  const fs::path in = Corpus() / GetParam().Name;
  if (!fs::exists(in)) GTEST_SKIP() << "missing " << in;
  const fs::path out = FDir / "out.pdf";
  {
    TvnPDDocument doc;
    doc.LoadDocument(in);
    TvnPDPage* page = doc.GetPage(1);
    ASSERT_NE(page, nullptr);
    const TPen none{0, 1, psClear};
    const TBrush green{0x00C000, bsSolid};
    const TBrush red{0x0000FF, bsSolid};
    page->SetRenderMode(rmUnderLay);
    page->DrawRectangle(40, 40, 140, 140, &none, &green);
    page->SetRenderMode(rmOverLay);
    page->DrawEllipse(250, 90, 50, 40, &none, &red);
    doc.SaveDocument(out, sfFull);
  }
  EXPECT_EQ(RunShell("qpdf --check " + ShellQuoted(out.string()) + " >/dev/null 2>&1").Status, 0);
  ASSERT_EQ(RunShell("timeout 60 pdftoppm -r 72 -f 1 -l 1 -singlefile " + ShellQuoted(out.string()) + " " +
                     ShellQuoted((FDir / "ref").string()))
                .Status,
            0);
  render_metric::RgbImage ref, ours;
  ASSERT_TRUE(render_metric::ReadPnm((FDir / "ref.ppm").string(), ref));
  std::string error;
  ASSERT_TRUE(render_page::Render(out.string(), 1, 72, "", ours, error)) << error;
  const render_metric::Result r = render_metric::Compare(ours, ref);
  EXPECT_TRUE(r.Pass) << "IoU " << r.IoU << " mean " << r.MeanDiff << " bad " << r.BadShare;
  // The fills sit where the top-left values put them, in both renders.
  for (const auto* image : {&ref, &ours}) {
    EXPECT_EQ(PixelAt(*image, 90, 90), GetParam().UnderlayShows);
    EXPECT_EQ(PixelAt(*image, 250, 90), 0xFF0000u);
    EXPECT_EQ(PixelAt(*image, 250, 140), 0xFFFFFFu);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PageDrawingCorpus,
                         ::testing::Values(TDrawingFile{"three_pages_with_number.pdf", 0x00C000u},
                                           // Rotate 90, a white box over the whole page.
                                           TDrawingFile{"font_ascent_descent.pdf", 0xFFFFFFu}));

}  // namespace
