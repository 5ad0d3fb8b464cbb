// The larger rendering comparison: the first three pages of every corpus
// file. Pages beyond the first are not in the failure list; only the pass
// rate is printed, and a listed first page that passes is reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pdf/document/vn_pd_document.h"
#include "tests/pdf/content/render_run.h"

namespace fs = std::filesystem;

TEST(RenderSlowTest, FirstThreePagesAgainstTheReferenceRenderers) {
  const fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  if (!render_harness::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  std::vector<render_run::Item> items;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".pdf") continue;
    int pages = 1;
    try {
      TvnPDDocument doc;
      doc.LoadDocument(e.path());
      pages = std::min(3, int(doc.GetPageCount()));
    } catch (const std::exception&) {
    }
    for (int p = 1; p <= std::max(pages, 1); ++p)
      items.push_back({e.path().string(), p, e.path().filename().string() + (p > 1 ? "#" + std::to_string(p) : "")});
  }
  auto results = render_run::RunAll(items, (fs::path(SV_BINARY_DIR) / "render_reference_cache").string());
  const fs::path list = fs::path(SV_SOURCE_DIR) / "tests" / "pdf" / "content" / "render_failures.txt";
  render_run::CheckAgainstList(items, results, list.string(), false);
}
