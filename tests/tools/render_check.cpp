// render_check [--cache DIR] [--page N] FILE|DIR ...: renders page N (1) of
// each PDF, compares it with pdftoppm, then mutool, through the rendering
// metric and prints one line per file and the pass rate.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/render_harness.h"
#include "tests/tools/render_page.h"

int main(int argc, char** argv) {
  // Cache directory handed to each Check call; --cache replaces it.
  std::string cache = "/tmp/render_check_cache";
  int page = 1;
  std::vector<std::string> files;
  // --cache and --page take the following argument; as the last argument either one falls through
  // to the file branch. A directory adds only its direct entries whose extension is exactly .pdf.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc) {
      cache = argv[++i];
    } else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
      ++i;
      // On text that does not parse, from_chars leaves page unchanged, so the default 1 or an
      // earlier --page value stays.
      std::from_chars(argv[i], argv[i] + std::strlen(argv[i]), page);
    } else if (std::filesystem::is_directory(argv[i])) {
      for (const auto& e : std::filesystem::directory_iterator(argv[i]))
        if (e.path().extension() == ".pdf") files.push_back(e.path().string());
    } else {
      files.push_back(argv[i]);
    }
  }
  // Sorting makes the printed order independent of the order in which directories are iterated.
  std::sort(files.begin(), files.end());
  std::vector<render_harness::PageResult> results(files.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  // Four workers share the atomic counter: each next++ hands one index to exactly one thread, and
  // each thread writes only that slot of the presized results, so no lock is needed.
  for (int t = 0; t < 4; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < files.size();)
        results[i] = render_harness::Check(files[i], page, cache, [](const std::string& f, int p,
                                                                     render_metric::RgbImage& o, std::string& e) {
          return render_page::Render(f, p, 150, "", o, e);
        });
    });
  for (auto& t : pool) t.join();
  int pass = 0;
  for (const auto& r : results) {
    pass += r.Pass;
    std::printf("%-4s %-50s iou %.3f diff %5.2f bad %.3f %s %s\n", r.Pass ? "ok" : "FAIL", r.Name.c_str(), r.Best.IoU,
                r.Best.MeanDiff, r.Best.BadShare, r.Against.c_str(), r.Error.c_str());
  }
  // The exit status stays 0 whatever the pass count.
  std::printf("%d of %zu pass\n", pass, results.size());
  return 0;
}
