// The text export of every page of the shared corpus against pdftotext and
// mutool (tests/tools/text_gate.py): every page that falls short of a
// measure is listed with its cause in text_gaps.txt, and a page that newly
// falls short fails the test. The script prints the shares per measure.
// The files are checked in shards, every kTextShards-th file in each, so
// that no one test runs long and CTest spreads them over the cores.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

bool HaveTool(const std::string& AName) {
  return std::system(("command -v " + AName + " >/dev/null 2>&1").c_str()) == 0;
}

constexpr size_t kTextShards = 8;

class TextCorpusShard : public ::testing::TestWithParam<size_t> {};

TEST_P(TextCorpusShard, PagesAgainstTheReferenceExtractors) {
  const fs::path corpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (!fs::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  for (const char* tool : {"python3", "pdftotext", "mutool"})
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  const fs::path src = fs::path(SV_SOURCE_DIR);
  const std::string cmd = "python3 " + (src / "tests" / "tools" / "text_gate.py").string() + " --probe " +
                          probe.string() + " --corpus " + corpus.string() + " --cache " +
                          (fs::path(SV_BINARY_DIR) / "text_reference_cache").string() + " --known " +
                          (src / "tests" / "pdf" / "content" / "text_gaps.txt").string() +
                          " --list-only --shard " + std::to_string(GetParam()) + "/" + std::to_string(kTextShards) +
                          " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  std::printf("%s", out.c_str());
  EXPECT_EQ(status, 0) << "pages short of a measure that text_gaps.txt does not list (see above)";
}

INSTANTIATE_TEST_SUITE_P(Shards, TextCorpusShard, ::testing::Range<size_t>(0, kTextShards));

}  // namespace
