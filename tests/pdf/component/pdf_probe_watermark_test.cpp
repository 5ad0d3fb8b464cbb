// "pdf_probe watermark" and "pdf_probe prefs" through the binary: what
// they print, their exit codes, and that a refused stamping writes no OUT.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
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

TEST_F(PdfProbeWatermark, TextOutsideTheCodePageReadsBack) {
  using pdftest::RunShell;
  using pdftest::ShellQuoted;
  if (!pdftest::HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
  if (RunShell("fc-list ':charset=65e5 8a9e' family").Out.empty())
    GTEST_SKIP() << "fontconfig finds no installed face with Japanese ideographs";
  // Text Windows-1252 cannot hold, through each command that writes text
  // in a simple font by name: written in composite fonts of faces that
  // cover it, so it reads back whole (not as "?").
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  const std::string hello = (FDir / "hello.pdf").string();
  ASSERT_EQ(Probe("watermark " + In() + " " + hello + " --text Hello --font Helvetica --x 20 --y 40").Code, 0);
  struct TCase {
    std::string Args;
    std::string Text;  // pdftotext's reading of OUT
  } cases[] = {
      {"textout " + In() + " " + Out() + " 1 20 40 " + ShellQuoted("<b>" + japanese + "</b> now"),
       japanese + " now"},  // the second run after the first one's shaped width
      {"watermark " + In() + " " + Out() + " --text " + ShellQuoted("x " + japanese) +
           " --font Helvetica --x 20 --y 40",
       "x " + japanese},
      {"watermark " + In() + " " + Out() + " --text " + ShellQuoted(japanese + "\n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC") +
           " --font Times-Roman --x 20 --y 80",
       japanese + "\n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
      {"replace " + hello + " " + Out() + " Hello " + ShellQuoted(japanese), japanese},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    fs::remove(Out());
    const TRun run = Probe(c.Args);
    ASSERT_EQ(run.Code, 0) << run.Out;
    const std::string text = RunShell("pdftotext " + ShellQuoted(Out()) + " -").Out;
    EXPECT_NE(text.find(c.Text), std::string::npos) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
  }
  // A character no installed face has: refused by name, nothing written.
  fs::remove(Out());
  const TRun none = Probe("watermark " + In() + " " + Out() + " --text " + ShellQuoted("A\xEE\x84\xA3"));
  EXPECT_EQ(none.Code, 1);
  EXPECT_NE(none.Out.find("error: EPDFException: No installed font has a glyph for U+E123"), std::string::npos)
      << none.Out;
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(PdfProbeWatermark, EmbeddedFontCarriesItsFacesName) {
  using pdftest::RunShell;
  using pdftest::ShellQuoted;
  if (!pdftest::HaveTool("pdffonts")) GTEST_SKIP() << "poppler-utils are not installed";
  if (RunShell("fc-match -f '%{file}' 'DejaVu Sans'").Out.find("DejaVuSans.ttf") == std::string::npos)
    GTEST_SKIP() << "DejaVu Sans is not installed";
  // The DejaVu program is written under its own name: a font named
  // Helvetica whose program draws DejaVu glyphs misleads every reader.
  ASSERT_EQ(Probe("watermark " + In() + " " + Out() + " --range 1 --text Hello --font 'DejaVu Sans' --embed").Code,
            0);
  const auto rows = pdftest::PdffontsRows(RunShell("pdffonts " + ShellQuoted(Out())).Out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].substr(0, rows[0][0].find(' ')), "DejaVuSans");
  EXPECT_NE(rows[0][3].find("yes"), std::string::npos);
  // Its widths are the program's too: "m" (code 109, the 78th from 32) is
  // 974 units wide in DejaVu Sans, 833 in Helvetica.
  std::ifstream in(Out(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const size_t at = bytes.find("/Widths");
  ASSERT_NE(at, std::string::npos);
  std::istringstream widths(bytes.substr(bytes.find('[', at) + 1));
  double w = 0;
  for (int i = 0; i <= 109 - 32; ++i) widths >> w;
  EXPECT_EQ(w, 974);
}

TEST_F(PdfProbeWatermark, FacesThatCannotBeEmbeddedAreRefusedAndStandInsNamed) {
  using pdftest::RunShell;
  using pdftest::ShellQuoted;
  if (!pdftest::HaveTool("pdffonts")) GTEST_SKIP() << "poppler-utils are not installed";
  // A face with CFF outlines cannot be a simple font's FontFile2: --embed
  // is refused by the face's name, and nothing is written.
  if (RunShell("fc-match -f '%{fontformat}' 'URW Bookman'").Out == "CFF") {
    fs::remove(Out());
    const TRun run = Probe("watermark " + In() + " " + Out() + " --text Hello --font 'URW Bookman' --embed");
    EXPECT_EQ(run.Code, 1) << run.Out;
    EXPECT_NE(run.Out.find("error: EPDFException: The font \"URW Bookman\" cannot be embedded: its face "
                           "URWBookman-Light has CFF outlines"),
              std::string::npos)
        << run.Out;
    EXPECT_FALSE(fs::exists(Out()));
    // Without --embed it is written under its own name.
    ASSERT_EQ(Probe("watermark " + In() + " " + Out() + " --range 1 --text Hello --font 'URW Bookman'").Code, 0);
    const auto rows = pdftest::PdffontsRows(RunShell("pdffonts " + ShellQuoted(Out())).Out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].substr(0, rows[0][0].find(' ')), "URWBookman-Light");
  } else {
    std::printf("[  SKIPPED ] URW Bookman (fonts-urw-base35) is not installed\n");
  }
  // A name fontconfig does not know: the face it answers stands in, is
  // named on standard error and written under its own name.
  const std::string standIn = RunShell("fc-match -f '%{family[0]}' 'Qzxv Nowhere Sans'").Out;
  const std::string standInPs = RunShell("fc-match -f '%{postscriptname}' 'Qzxv Nowhere Sans'").Out;
  fs::remove(Out());
  const TRun unknown =
      Probe("watermark " + In() + " " + Out() + " --range 1 --text Hello --font 'Qzxv Nowhere Sans'");
  ASSERT_EQ(unknown.Code, 0) << unknown.Out;
  EXPECT_NE(unknown.Out.find("note: no installed face is named \"Qzxv Nowhere Sans\"; " + standIn + " stands in"),
            std::string::npos)
      << unknown.Out;
  const auto rows = pdftest::PdffontsRows(RunShell("pdffonts " + ShellQuoted(Out())).Out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].substr(0, rows[0][0].find(' ')), standInPs);
  EXPECT_NE(standInPs, "Helvetica");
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
