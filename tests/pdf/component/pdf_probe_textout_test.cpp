// "pdf_probe textout" through the binary: pdftotext finds the runs where
// the tagged text puts them (one top, left to right, each after the one
// before), the output passes qpdf --check, and refused calls write no OUT.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;
using pdftest::RunShell;
using pdftest::ShellQuoted;

namespace {

struct TWord {
  std::string Text;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

// The words pdftotext -bbox finds on APage (top-left origin, points).
std::vector<TWord> Words(const std::string& AFile, int APage) {
  const auto out = RunShell("pdftotext -f " + std::to_string(APage) + " -l " + std::to_string(APage) + " -bbox " +
                            ShellQuoted(AFile) + " - 2>/dev/null");
  std::vector<TWord> words;
  const std::regex re(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(out.Out.begin(), out.Out.end(), re); it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return words;
}

class PdfProbeTextOut : public ::testing::Test {
 protected:
  void SetUp() override {
    FProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
    if (!fs::exists(FProbe)) GTEST_SKIP() << "pdf_probe is not built";
    if (RunShell("command -v pdftotext >/dev/null && command -v qpdf >/dev/null").Status != 0)
      GTEST_SKIP() << "pdftotext or qpdf is not installed";
    FDir = fs::temp_directory_path() / ("sv_probe_textout_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    std::ofstream(In(), std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 400 300] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
    });
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  std::string In() const { return (FDir / "in.pdf").string(); }
  std::string Out() const { return (FDir / "out.pdf").string(); }
  pdftest::CommandOutput Probe(const std::string& AArgs) {
    return RunShell(ShellQuoted(FProbe.string()) + " textout " + AArgs + " 2>&1");
  }

  fs::path FProbe;
  fs::path FDir;
};

TEST_F(PdfProbeTextOut, RunsStandWhereTheTagsPutThem) {
  const auto run = Probe(In() + " " + Out() + " 2 50 100 " +
                         ShellQuoted("<b>Bold</b> and <i>italic</i> <FONT SIZE=20 COLOR=red>big</FONT>end"));
  ASSERT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(run.Out.rfind("saved ", 0), 0u) << run.Out;
  EXPECT_NE(RunShell("qpdf --check " + ShellQuoted(Out())).Out.find("No syntax or stream encoding errors"),
            std::string::npos);
  EXPECT_TRUE(Words(Out(), 1).empty());
  const std::vector<TWord> words = Words(Out(), 2);
  ASSERT_EQ(words.size(), 5u);
  const char* const texts[] = {"Bold", "and", "italic", "big", "end"};
  for (size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(words[i].Text, texts[i]);
    // Every run hangs from the given top: runs of one size share their
    // box's top, which the face's ascent puts a little above or below it.
    const double size = i == 3 ? 20 : 12;
    EXPECT_NEAR(words[i].YMin, 100, 0.2 * size);
    if (i > 0 && i != 3 && i - 1 != 3) {
      EXPECT_NEAR(words[i].YMin, words[i - 1].YMin, 0.01);
    }
    if (i == 0) {
      EXPECT_NEAR(words[i].XMin, 50, 0.01);
    } else {
      // The next run starts at the end of the one before (within a blank).
      EXPECT_GT(words[i].XMin, words[i - 1].XMax - 0.5);
      EXPECT_LT(words[i].XMin, words[i - 1].XMax + 8);
    }
  }
  // The FONT run is larger.
  EXPECT_GT(words[3].YMax - words[3].YMin, (words[2].YMax - words[2].YMin) * 1.4);
}

TEST_F(PdfProbeTextOut, RefusedCallsWriteNothing) {
  struct TCase {
    std::string Args;
    int Code;
    std::string Message;
  } cases[] = {
      {"3 10 10 x", 1, "error: EInvalidPageError: Invalid page number (3)"},
      {"1 10 10 '<font size=q>x'", 1, "error: EConvertError: 'q' is not a valid integer value"},
      {"1 10 x y", 2, ""},
      {"1 10 10", 2, ""},
  };
  for (const TCase& c : cases) {
    fs::remove(Out());
    const auto run = Probe(In() + " " + Out() + " " + c.Args);
    EXPECT_EQ(run.Status, c.Code) << c.Args << "\n" << run.Out;
    EXPECT_NE(run.Out.find(c.Message), std::string::npos) << run.Out;
    EXPECT_FALSE(fs::exists(Out())) << c.Args;
  }
}

}  // namespace
