// Our render of the first page of every corpus file and of the one-feature
// pages, compared with pdftoppm and mutool through the rendering metric;
// the pages that fail are listed with their causes in render_failures.txt.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/pdf/content/render_run.h"

namespace fs = std::filesystem;

TEST(RenderCorpusTest, FirstPagesAgainstTheReferenceRenderers) {
  const fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  if (!render_harness::HaveTool("pdftoppm") && !render_harness::HaveTool("mutool"))
    GTEST_SKIP() << "neither pdftoppm nor mutool is installed";
  std::vector<render_run::Item> items;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pdf") items.push_back({e.path().string(), 1, e.path().filename().string()});
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; });
  const fs::path gen = fs::temp_directory_path() / "sv_render_one_feature";
  fs::create_directories(gen);
  for (const std::string& f : render_fixtures::WriteOneFeaturePages(gen.string()))
    items.push_back({f, 1, "one-feature/" + fs::path(f).filename().string()});
  auto results = render_run::RunAll(items, (fs::path(SV_BINARY_DIR) / "render_reference_cache").string());
  const fs::path list = fs::path(SV_SOURCE_DIR) / "tests" / "pdf" / "content" / "render_failures.txt";
  render_run::CheckAgainstList(items, results, list.string(), true);
}
