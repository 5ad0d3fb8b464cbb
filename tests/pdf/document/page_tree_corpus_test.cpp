// Pages of every corpus file through the document model (pdf_probe pages)
// against qpdf's page count and poppler's boxes and rotation (pdfinfo
// -box): the files both tools read must agree on at least 97% of them.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

using pdftest::CommandOutput;
using pdftest::ShellQuoted;

// A reference tool or the probe, bounded to a minute, its errors dropped.
CommandOutput RunCommand(const std::string& cmd) {
  return pdftest::RunShell("timeout 60 " + cmd + " 2>/dev/null");
}

bool HaveTool(const char* name, const char* versionFlag) {
  return RunCommand(std::string(name) + " " + versionFlag).Status == 0;
}

struct Box {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  Box Normal() const { return {std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1), std::max(Y0, Y1)}; }
  Box ClippedTo(const Box& m) const {
    Box b = Normal();
    b.X0 = std::max(b.X0, m.X0);
    b.Y0 = std::max(b.Y0, m.Y0);
    b.X1 = std::min(b.X1, m.X1);
    b.Y1 = std::min(b.Y1, m.Y1);
    return b;
  }
  bool Near(const Box& o) const {
    // pdfinfo prints two decimals.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 0.011 + 1e-6 * std::fabs(a); };
    return near(X0, o.X0) && near(Y0, o.Y0) && near(X1, o.X1) && near(Y1, o.Y1);
  }
};

struct PageInfo {
  Box Media, Crop;
  int Rotate = 0;
};

// "N mediabox a b c d cropbox a b c d rotate r" lines.
std::vector<PageInfo> ParseProbe(const std::string& text) {
  std::vector<PageInfo> pages;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    int n;
    std::string m, c, r;
    PageInfo p;
    if (l >> n >> m >> p.Media.X0 >> p.Media.Y0 >> p.Media.X1 >> p.Media.Y1 >> c >> p.Crop.X0 >> p.Crop.Y0 >>
        p.Crop.X1 >> p.Crop.Y1 >> r >> p.Rotate)
      pages.push_back(p);
  }
  return pages;
}

// pdfinfo -box: "Page    1 rot:   0", "Page    1 MediaBox:  x0 y0 x1 y1".
std::map<int, PageInfo> ParsePdfinfo(const std::string& text) {
  std::map<int, PageInfo> pages;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string word, key;
    int n;
    if (!(l >> word >> n >> key) || word != "Page") continue;
    if (key == "rot:") l >> pages[n].Rotate;
    Box* b = key == "MediaBox:" ? &pages[n].Media : key == "CropBox:" ? &pages[n].Crop : nullptr;
    if (b) l >> b->X0 >> b->Y0 >> b->X1 >> b->Y1;
  }
  return pages;
}

}  // namespace

TEST(PageTreeCorpus, PagesAgreeWithQpdfAndPoppler) {
  const fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (!fs::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  if (!HaveTool("qpdf", "--version") || !HaveTool("pdfinfo", "-v")) GTEST_SKIP() << "qpdf or pdfinfo missing";

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());

  // The files are independent: a few worker threads share them, so that
  // the three tools per file do not add up to a long test.
  std::atomic<int> read{0}, agree{0};
  std::atomic<size_t> next{0};
  std::mutex missesLock;
  std::vector<std::string> missList;
  auto check = [&](const fs::path& f) {
    const std::string q = ShellQuoted(f.string());
    CommandOutput npages = RunCommand("qpdf --show-npages " + q);
    // qpdf: 0 clean, 3 warnings; 2 means it could not read the file.
    if (npages.Status != 0 && npages.Status != 3) return;
    const int count = std::atoi(npages.Out.c_str());
    CommandOutput info = RunCommand("pdfinfo -box -f 1 -l " + std::to_string(std::max(count, 1)) + " " + q);
    if (info.Status != 0) return;
    ++read;
    CommandOutput ours = RunCommand(probe.string() + " pages " + q);
    std::vector<PageInfo> mine = ParseProbe(ours.Out);
    std::map<int, PageInfo> theirs = ParsePdfinfo(info.Out);
    std::string why;
    if (static_cast<int>(mine.size()) != count) why = "pages " + std::to_string(mine.size()) + " != " + std::to_string(count);
    for (size_t i = 0; why.empty() && i < mine.size(); ++i) {
      const PageInfo& a = mine[i];
      auto it = theirs.find(static_cast<int>(i) + 1);
      if (it == theirs.end()) {
        why = "page " + std::to_string(i + 1) + " not in pdfinfo";
        break;
      }
      const PageInfo& b = it->second;
      Box media = a.Media.Normal();
      if (!media.Near(b.Media)) why = "media box of page " + std::to_string(i + 1);
      else if (!a.Crop.ClippedTo(media).Near(b.Crop)) why = "crop box of page " + std::to_string(i + 1);
      else if (a.Rotate != b.Rotate) why = "rotation of page " + std::to_string(i + 1);
    }
    if (why.empty()) {
      ++agree;
    } else {
      std::lock_guard<std::mutex> lock(missesLock);
      missList.push_back("  " + f.filename().string() + ": " + why + "\n");
    }
  };
  std::vector<std::thread> pool;
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (size_t i = next++; i < files.size(); i = next++) check(files[i]);
    });
  for (auto& t : pool) t.join();
  std::sort(missList.begin(), missList.end());
  std::string misses;
  for (const std::string& m : missList) misses += m;
  ASSERT_GT(read, 0);
  const double share = double(agree) / read;
  std::printf("pdf_probe pages agrees with qpdf/pdfinfo on %d of %d files (%.1f%%)\n%s", agree.load(), read.load(),
              share * 100,
              misses.c_str());
  EXPECT_GE(share, 0.97);
}
