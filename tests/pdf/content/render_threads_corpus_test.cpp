// Pages drawn on several threads of one process at once are the pages drawn
// alone, byte for byte: nothing the drawing reads or caches is shared
// between threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/render_page.h"

namespace fs = std::filesystem;

namespace {

// Text pages (embedded, standard and fallback fonts, free-text
// annotations drawn from their own appearance and without one), Type 3
// glyphs, shadings and images.
const char* const kPages[] = {
    "freetexts.pdf",         "freetext_no_appearance.pdf", "Type3WordSpacing.pdf", "arial_unicode_en_cidfont.pdf",
    "TrueType_without_cmap.pdf", "annotation-tx3.pdf",     "font_ascent_descent.pdf", "issue2017r.pdf",
    "devicen.pdf",           "bug1671312_ArialNarrow.pdf",
};

TEST(RenderThreads, PagesDrawnTogetherEqualPagesDrawnAlone) {
  const fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<std::string> files;
  for (const char* p : kPages)
    if (fs::is_regular_file(dir / p)) files.push_back((dir / p).string());
  ASSERT_FALSE(files.empty());
  // Alone: one page at a time on this thread.
  std::vector<render_metric::RgbImage> alone(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    std::string error;
    ASSERT_TRUE(render_page::Render(files[i], 1, 150, "", alone[i], error)) << files[i] << ": " << error;
  }
  // Together: four threads take the pages in turn, each several times, in
  // an order that differs per round.
  constexpr int kRounds = 3;
  std::vector<size_t> order;
  for (int r = 0; r < kRounds; ++r)
    for (size_t i = 0; i < files.size(); ++i) order.push_back((i * 7 + size_t(r) * 3) % files.size());
  std::vector<std::string> mismatches(order.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < 4; ++t)
    pool.emplace_back([&] {
      for (size_t k; (k = next++) < order.size();) {
        const size_t i = order[k];
        render_metric::RgbImage img;
        std::string error;
        if (!render_page::Render(files[i], 1, 150, "", img, error)) {
          mismatches[k] = files[i] + ": " + error;
        } else if (img.Width != alone[i].Width || img.Height != alone[i].Height || img.Pixels != alone[i].Pixels) {
          size_t differ = 0;
          for (size_t b = 0; b < std::min(img.Pixels.size(), alone[i].Pixels.size()); ++b)
            differ += img.Pixels[b] != alone[i].Pixels[b];
          mismatches[k] = files[i] + ": " + std::to_string(differ) + " bytes differ from the page drawn alone";
        }
      }
    });
  for (auto& t : pool) t.join();
  for (const std::string& m : mismatches) EXPECT_TRUE(m.empty()) << m;
}

}  // namespace
