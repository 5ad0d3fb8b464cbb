// "pdf_probe replace" (the component's SearchAndReplace) on a corpus file:
// pdftotext of the result shows the new text, never the old.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Probe;

}  // namespace

TEST(ProbeReplaceCorpus, PdftotextShowsTheNewTextNotTheOld) {
  const fs::path in = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus" / "page_with_number.pdf";
  if (!fs::exists(in)) GTEST_SKIP() << "no " << in;
  if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
  if (!pdftest::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  const fs::path out = fs::temp_directory_path() / ("sv_probe_replace_" + std::to_string(::getpid()) + ".pdf");
  // Each page shows its number: "3" is on pages 3 and 13.
  const auto run = RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " replace " + ShellQuoted(in.string()) +
                            " " + ShellQuoted(out.string()) + " 3 Zed");
  ASSERT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "2\n");
  auto page = [&](int APage) {
    std::string t = RunShell("pdftotext -f " + std::to_string(APage) + " -l " + std::to_string(APage) + " " +
                             ShellQuoted(out.string()) + " -")
                        .Out;
    std::string words;
    for (char c : t)
      if (!std::isspace(static_cast<unsigned char>(c))) words += c;
    return words;
  };
  EXPECT_EQ(page(3), "Zed");
  EXPECT_EQ(page(13), "1Zed");
  EXPECT_EQ(page(4), "4");
  const std::string all = RunShell("pdftotext " + ShellQuoted(out.string()) + " -").Out;
  EXPECT_EQ(all.find('3'), std::string::npos) << all;
  // From page 14 on there is no "3": nothing changes and nothing is counted.
  EXPECT_EQ(RunShell("timeout 60 " + ShellQuoted(Probe().string()) + " replace " + ShellQuoted(in.string()) + " " +
                     ShellQuoted(out.string()) + " 3 Zed --page 14")
                .Out,
            "0\n");
  fs::remove(out);
}
