// "pdf_probe watermark" and "pdf_probe prefs" through the binary: what
// they print, their exit codes, and that a refused stamping writes no OUT.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
  int Code = -1;
  std::string Out;
};

TRun Probe(const std::string& AArgs) {
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  FILE* p = popen((probe.string() + " " + AArgs + " 2>&1").c_str(), "r");
  TRun run;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.Out.append(buf, n);
  const int st = pclose(p);
  run.Code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

class PdfProbeWatermark : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe")) GTEST_SKIP() << "pdf_probe is not built";
    FDir = fs::temp_directory_path() / ("sv_probe_wm_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    std::ofstream(In(), std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 300] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
    });
  }
  void TearDown() override {
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  std::string In() const { return (FDir / "in.pdf").string(); }
  std::string Out() const { return (FDir / "out.pdf").string(); }

  fs::path FDir;
};

TEST_F(PdfProbeWatermark, StampsAndRefuses) {
  struct TCase {
    std::string Args;
    int Code;
    bool Written;
  } cases[] = {
      {"--range 2 --text 'Page <%PageNo%>' --x 10 --y 10", 0, true},
      {"--rect 10,10,50,50 --circle 100,100,20 --ellipse 100,100,30,10 --polygon 100,100,5,20 --line 0,0,9,9 "
       "--curve 0,0,5,5,6,6,9,9 --fill ff0000 --shape-opacity 50,40",
       0, true},
      {"--text T --halign center --valign middle --angle 45 --under --unit mm", 0, true},
      {"--range 3 --text T", 1, false},  // no page 3
      {"--text T --halign nowhere", 2, false},
      {"", 2, false},  // nothing to stamp
  };
  for (const TCase& c : cases) {
    fs::remove(Out());
    const TRun run = Probe("watermark " + In() + " " + Out() + " " + c.Args);
    EXPECT_EQ(run.Code, c.Code) << c.Args << "\n" << run.Out;
    EXPECT_EQ(fs::exists(Out()), c.Written) << c.Args;
    if (c.Written) EXPECT_EQ(run.Out.rfind("saved ", 0), 0u) << run.Out;
  }
  // An image of a kind the templates do not take.
  std::ofstream(FDir / "x.png", std::ios::binary) << "\x89PNG\r\n";
  fs::remove(Out());
  const TRun png = Probe("watermark " + In() + " " + Out() + " --image " + (FDir / "x.png").string());
  EXPECT_EQ(png.Code, 1);
  EXPECT_NE(png.Out.find("error: EUnsupportedImageError: Unsupported image format (PNG)"), std::string::npos)
      << png.Out;
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(PdfProbeWatermark, PrefsRoundTrip) {
  const TRun fresh = Probe("prefs " + In());
  EXPECT_EQ(fresh.Code, 0);
  EXPECT_EQ(fresh.Out,
            "HideToolbar\tfalse\nHideMenubar\tfalse\nHideWindowUI\tfalse\nFitWindow\tfalse\nCenterWindow\tfalse\n"
            "DisplayDocTitle\tfalse\n");
  const TRun set = Probe("prefs " + In() + " FitWindow=true DisplayDocTitle=true HideToolbar=false --out " + Out());
  EXPECT_EQ(set.Code, 0) << set.Out;
  const TRun back = Probe("prefs " + Out());
  EXPECT_EQ(back.Out,
            "HideToolbar\tfalse\nHideMenubar\tfalse\nHideWindowUI\tfalse\nFitWindow\ttrue\nCenterWindow\tfalse\n"
            "DisplayDocTitle\ttrue\n");
  for (const char* bad : {"Nope=true", "FitWindow=yes", "FitWindow"}) {
    EXPECT_EQ(Probe("prefs " + In() + " " + bad).Code, 2) << bad;
  }
}

}  // namespace
