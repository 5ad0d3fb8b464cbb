// pdf_probe text and savetext over a corpus file: a page range read through
// the component gives each named page's text, in the range's order, each
// followed by a form-feed line.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

std::pair<int, std::string> Probe(const std::string& AArgs) {
  pdftest::CommandOutput r = pdftest::RunShell(std::string(SV_BINARY_DIR) + "/bin/pdf_probe " + AArgs + " 2>/dev/null");
  return {r.Status, std::move(r.Out)};
}

// The output cut after each form-feed line.
std::vector<std::string> Segments(const std::string& AText) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p; (p = AText.find("\f\n", start)) != std::string::npos; start = p + 2) out.push_back(AText.substr(start, p - start));
  EXPECT_EQ(start, AText.size()) << "text after the last form feed";
  return out;
}

TEST(ProbeTextCorpus, PageRangeGivesSegmentsInItsOrder) {
  const fs::path file = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus" / "pdkids.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus file " << file;
  if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
  auto [rc, text] = Probe("text " + file.string() + " 3,1-2,2 --pagebreak");
  ASSERT_EQ(rc, 0);
  const std::vector<std::string> segments = Segments(text);
  ASSERT_EQ(segments.size(), 4u);
  const int pages[] = {3, 1, 2, 2};
  for (size_t i = 0; i < 4; ++i) {
    auto [prc, page] = Probe("text " + file.string() + " " + std::to_string(pages[i]));
    ASSERT_EQ(prc, 0);
    EXPECT_FALSE(page.empty());
    EXPECT_EQ(segments[i], page) << "segment " << i;
  }
  // One form feed per page of the file.
  auto [arc, all] = Probe("text " + file.string() + " --pagebreak");
  ASSERT_EQ(arc, 0);
  auto [crc, count] = Probe("pages " + file.string());
  ASSERT_EQ(crc, 0);
  EXPECT_EQ(Segments(all).size(), size_t(std::count(count.begin(), count.end(), '\n')));  // a line per page

  // savetext: the formatted text as UTF-16LE, "Page n" before each page.
  const fs::path out = fs::temp_directory_path() / ("sv_probe_savetext_" + std::to_string(::getpid()) + ".txt");
  ASSERT_EQ(Probe("savetext " + file.string() + " " + out.string() + " 2-3").first, 0);
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  fs::remove(out);
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(bytes.substr(0, 16), std::string("P\0a\0g\0e\0 \0" "2\0\r\0\n\0", 16));
  EXPECT_NE(bytes.find(std::string("\n\0P\0a\0g\0e\0 \0" "3\0\r\0\n\0", 18)), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
}

}  // namespace
