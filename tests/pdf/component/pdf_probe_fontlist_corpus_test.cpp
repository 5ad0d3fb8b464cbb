// pdf_probe fontlist (the component's font descriptions over every font
// object) against poppler's pdffonts over the shared corpus: each font
// pdffonts lists by object number is listed with the same kind and
// embedding.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <map>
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

// Removes every blank, not just those at the ends, so the type text "Type 1C (OT)" becomes
// "Type1C(OT)".
std::string Trimmed(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// pdffonts' type texts (blanks removed) as the description's FontType.
const std::map<std::string, std::string> kTypeNames = {
    {"Type1", "Type1"},         {"Type1C", "Type1C"},         {"Type1C(OT)", "Type1COT"},
    {"Type3", "Type3"},         {"TrueType", "TrueType"},     {"TrueType(OT)", "TrueTypeOT"},
    {"CIDType0", "CIDType0"},   {"CIDType0C", "CIDType0C"},   {"CIDType0C(OT)", "CIDType0COT"},
    {"CIDTrueType", "CIDType2"}, {"CIDTrueType(OT)", "CIDType2OT"},
};

// Object number -> "TYPE EMB" from pdffonts' table (columns placed by the
// dashes under its header); direct font dictionaries are left out.
std::multimap<std::string, std::string> FromPdffonts(const std::string& AOut) {
  std::multimap<std::string, std::string> fonts;
  for (const auto& row : pdftest::PdffontsRows(AOut)) {
    std::istringstream ids(row[6]);
    std::string num;
    ids >> num;
    if (num == "[none]") continue;
    auto t = kTypeNames.find(Trimmed(row[1]));
    fonts.emplace(num, (t == kTypeNames.end() ? "UnknowType" : t->second) + " " + Trimmed(row[3]));
  }
  return fonts;
}

// Each line must have at least three tab-separated fields: number, type and embedding. A repeated
// number keeps the last line.
std::map<std::string, std::string> FromFontList(const std::string& AOut) {
  std::map<std::string, std::string> fonts;
  std::istringstream in(AOut);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string num, type, emb;
    if (!std::getline(l, num, '\t') || !std::getline(l, type, '\t') || !std::getline(l, emb, '\t')) continue;
    fonts[num] = type + " " + emb;
  }
  return fonts;
}

}  // namespace

TEST(ProbeFontListCorpus, AgreesWithPdffonts) {
  fs::path dir = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus under " << dir;
  if (!fs::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  if (RunShell("command -v pdffonts >/dev/null 2>&1").Status != 0) GTEST_SKIP() << "pdffonts is not installed";
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  // The counters are atomic and differList is guarded by lock, because the callback runs on
  // several files at once.
  std::atomic<int> read{0}, agree{0};
  std::mutex lock;
  std::vector<std::string> differList;
  ForEachFileInParallel(files, [&](const fs::path& f) {
    CommandOutput want = RunShell("timeout 60 pdffonts " + ShellQuoted(f.string()) + " 2>/dev/null");
    // Files pdffonts fails on count neither as read nor as differing.
    if (want.Status != 0) return;  // pdffonts cannot read it either
    ++read;
    CommandOutput got =
        RunShell("timeout 60 " + ShellQuoted(probe.string()) + " fontlist " + ShellQuoted(f.string()) + " 2>/dev/null");
    const auto listed = FromFontList(got.Out);
    std::string missing;
    for (const auto& [num, kind] : FromPdffonts(want.Out)) {
      auto it = listed.find(num);
      if (it == listed.end() || it->second != kind)
        missing += " " + num + "(" + kind + " vs " + (it == listed.end() ? "-" : it->second) + ")";
    }
    // A failing probe run counts as a difference even when every font matched.
    if (got.Status == 0 && missing.empty())
      ++agree;
    else {
      std::lock_guard<std::mutex> hold(lock);
      differList.push_back("  " + f.filename().string() + missing + "\n");
    }
  });
  // Sorting makes the report independent of the order in which the threads finish.
  std::sort(differList.begin(), differList.end());
  std::string differ;
  for (const std::string& d : differList) differ += d;
  if (read == 0) GTEST_SKIP() << "pdffonts read no corpus file";
  std::printf("pdf_probe fontlist agrees with pdffonts on %d of %d files\n%s", agree.load(), read.load(), differ.c_str());
  // The test passes at 95 percent: with 40 files read, 38 must agree (3800 ≥ 3800).
  EXPECT_GE(agree * 100, read * 95) << "differ:\n" << differ;
}
