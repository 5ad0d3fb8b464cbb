// Our render of the first page of every corpus file and of the one-feature
// pages, compared with pdftoppm and mutool through the rendering metric;
// the pages that fail are listed with their causes in render_failures.txt.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/pdf/content/render_run.h"

namespace fs = std::filesystem;

// The pages are checked in shards, every kRenderShards-th page in each, so
// that no one test runs long and CTest spreads them over the cores.
constexpr size_t kRenderShards = 4;

class RenderCorpusShard : public ::testing::TestWithParam<size_t> {};

TEST_P(RenderCorpusShard, FirstPagesAgainstTheReferenceRenderers) {
  const size_t shard = GetParam();
  const fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  if (!render_harness::HaveTool("pdftoppm") && !render_harness::HaveTool("mutool"))
    GTEST_SKIP() << "neither pdftoppm nor mutool is installed";
  std::vector<render_run::Item> all;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pdf") all.push_back({e.path().string(), 1, e.path().filename().string()});
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; });
  // Each shard writes the one-feature pages into a folder of its own: the
  // shards may run at the same time.
  const fs::path gen = fs::temp_directory_path() / ("sv_render_one_feature_" + std::to_string(shard));
  fs::create_directories(gen);
  for (const std::string& f : render_fixtures::WriteOneFeaturePages(gen.string()))
    all.push_back({f, 1, "one-feature/" + fs::path(f).filename().string()});
  std::vector<render_run::Item> items;
  for (size_t i = shard; i < all.size(); i += kRenderShards) items.push_back(all[i]);
  auto results = render_run::RunAll(items, (fs::path(SV_BINARY_DIR) / "render_reference_cache").string());
  const fs::path list = fs::path(SV_SOURCE_DIR) / "tests" / "pdf" / "content" / "render_failures.txt";
  render_run::CheckAgainstList(items, results, list.string(), true);
}

INSTANTIATE_TEST_SUITE_P(Shards, RenderCorpusShard, ::testing::Range<size_t>(0, kRenderShards));
