#pragma once

// The rendering comparison over a list of pages, shared by the corpus test
// and its larger slow sibling.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/render_fixtures.h"
#include "tests/tools/render_harness.h"
#include "tests/tools/render_page.h"

namespace render_run {

struct Item {
  std::string File;
  int Page = 1;
  std::string Key;  // the name in the failure list
};

inline std::vector<render_harness::PageResult> RunAll(const std::vector<Item>& AItems, const std::string& ACache) {
  std::vector<render_harness::PageResult> results(AItems.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  unsigned n = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
  for (unsigned t = 0; t < n; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < AItems.size();)
        results[i] = render_harness::Check(
            AItems[i].File, AItems[i].Page, ACache,
            [](const std::string& f, int p, render_metric::RgbImage& o, std::string& e) {
              return render_page::Render(f, p, 150, "", o, e);
            });
    });
  for (auto& t : pool) t.join();
  return results;
}

// Checks the results against the failure list: a listed page that passes
// and a failing page that is not listed are both reported.
inline void CheckAgainstList(const std::vector<Item>& AItems, const std::vector<render_harness::PageResult>& AResults,
                             const std::string& AListFile, bool ARequireListed) {
  std::map<std::string, std::string> listed = render_harness::ReadFailureList(AListFile);
  int pass = 0;
  for (size_t i = 0; i < AItems.size(); ++i) {
    const auto& r = AResults[i];
    pass += r.Pass;
    bool isListed = listed.count(AItems[i].Key) != 0;
    if (r.Pass && isListed)
      ADD_FAILURE() << AItems[i].Key << " passes now but is listed in " << AListFile << ": take it off the list";
    if (!r.Pass && !isListed && ARequireListed)
      ADD_FAILURE() << AItems[i].Key << " fails and is not listed (IoU " << r.Best.IoU << ", mean diff "
                    << r.Best.MeanDiff << ", bad share " << r.Best.BadShare << " against " << r.Against
                    << (r.Error.empty() ? "" : ", error: " + r.Error) << ")";
  }
  std::printf("rendering metric: %d of %zu pages pass (%.1f%%)\n", pass, AItems.size(),
              AItems.empty() ? 0.0 : 100.0 * pass / double(AItems.size()));
}

inline std::string CacheDir() {
  return (std::filesystem::temp_directory_path() / "sv_render_reference_cache").string();
}

}  // namespace render_run
