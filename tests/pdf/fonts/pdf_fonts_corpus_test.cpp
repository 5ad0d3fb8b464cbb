// pdf_probe fonts against poppler's pdffonts over the shared corpus: the
// font dictionaries reachable from the pages, their kind and embedding.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

using pdftest::CommandOutput;
using pdftest::ForEachFileInParallel;
using pdftest::RunShell;
using pdftest::ShellQuoted;
// Removes every space, not just those at the ends, so pdffonts' "Type 1" becomes "Type1" and a
// multi-word value becomes one token.
std::string Trimmed(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// "NUM GEN TYPE EMB" per font from pdffonts' table (columns placed by the
// dashes under its header; a direct font dictionary's "[none]" is 0 0).
std::multiset<std::string> FromPdffonts(const std::string& AOut) {
  std::multiset<std::string> fonts;
  // From each row, column 6 holds the object number and generation, column 1 the type and column 3
  // the embedding flag.
  for (const auto& row : pdftest::PdffontsRows(AOut)) {
    std::istringstream ids(row[6]);
    std::string num, gen;
    ids >> num >> gen;
    if (num == "[none]") num = "0", gen = "0";
    fonts.insert(num + " " + gen + " " + Trimmed(row[1]) + " " + Trimmed(row[3]));
  }
  return fonts;
}

// Lines that do not start with four whitespace-separated tokens are skipped, and tokens after the
// fourth are ignored. Both sides are multisets, so a font listed twice must appear twice in each.
std::multiset<std::string> FromProbe(const std::string& AOut) {
  std::multiset<std::string> fonts;
  std::istringstream in(AOut);
  std::string num, gen, type, emb, rest;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    if (!(l >> num >> gen >> type >> emb)) continue;
    fonts.insert(num + " " + gen + " " + type + " " + emb);
  }
  return fonts;
}

}  // namespace

TEST(PdfFontsCorpus, AgreesWithPdffonts) {
  fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus under " << dir;
  if (!fs::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  // Each missing prerequisite (corpus, probe, pdffonts) skips the test rather than failing it.
  if (RunShell("command -v pdffonts >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "pdffonts is not installed";
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::atomic<int> read{0}, agree{0};
  std::mutex lock;
  std::vector<std::string> differList;
  // Files run in parallel: read and agree are atomic, and differList is guarded by the mutex, then
  // sorted so the report has a fixed order.
  ForEachFileInParallel(files, [&](const fs::path& f) {
    CommandOutput want = RunShell("timeout 60 pdffonts " + ShellQuoted(f.string()) + " 2>/dev/null");
    if (want.Status != 0) return;  // pdffonts cannot read it either
    ++read;
    // Each run is capped at 60 seconds with stderr discarded; the probe's output is compared
    // whatever its exit status.
    CommandOutput got = RunShell("timeout 60 " + ShellQuoted(probe.string()) + " fonts " + ShellQuoted(f.string()) + " 2>/dev/null");
    if (FromPdffonts(want.Out) == FromProbe(got.Out))
      ++agree;
    else {
      std::lock_guard<std::mutex> hold(lock);
      differList.push_back("  " + f.filename().string() + "\n");
    }
  });
  std::sort(differList.begin(), differList.end());
  std::string differ;
  for (const std::string& d : differList) differ += d;
  if (read == 0) GTEST_SKIP() << "pdffonts read no corpus file";
  std::printf("pdf_probe fonts agrees with pdffonts on %d of %d files\n%s", agree.load(), read.load(), differ.c_str());
  // Passes when at least 95% of the files pdffonts read agree: 19 of 20 gives 1900 >= 1900.
  EXPECT_GE(agree * 100, read * 95) << "differ:\n" << differ;
}
