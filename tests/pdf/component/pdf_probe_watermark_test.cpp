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

std::string Trimmed(const std::string& AText) {
  const size_t end = AText.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : AText.substr(0, end + 1);
}

TEST_F(PdfProbeWatermark, FacesThatCannotBeEmbeddedAreRefusedAndStandInsNamed) {
  using pdftest::RunShell;
  using pdftest::ShellQuoted;
  if (!pdftest::HaveTool("pdffonts")) GTEST_SKIP() << "poppler-utils are not installed";
  // {family} and {ps} stand for the family and PostScript name of the face
  // fontconfig answers for the row's font.
  struct TCase {
    const char* Font;    // nullptr: no --font
    bool Embed;
    const char* Needs;   // the face fontconfig must answer, "family|format"; nullptr: any
    int Code;
    std::string Says;    // what standard error holds; empty: nothing
    std::string Face;    // the font pdffonts lists
    const char* Type;    // and its type there
  } cases[] = {
      // A face with CFF outlines cannot be a simple font's FontFile2:
      // refused by the face's name, nothing written. Unembedded it is
      // written as a Type 1 font under its PostScript name.
      {"URW Bookman", true, "URW Bookman|CFF", 1,
       "error: EPDFException: The font \"URW Bookman\" cannot be embedded: its face URWBookman-Light has CFF "
       "outlines; only TrueType programs are embedded",
       "", ""},
      {"URW Bookman", false, "URW Bookman|CFF", 0, "", "URWBookman-Light", "Type 1"},
      // "Gothic" in a Latin family's name does not make it a CJK font.
      {"URW Gothic", true, "URW Gothic|CFF", 1,
       "error: EPDFException: The font \"URW Gothic\" cannot be embedded: its face URWGothic-Book has CFF "
       "outlines; only TrueType programs are embedded",
       "", ""},
      {"URW Gothic", false, "URW Gothic|CFF", 0, "", "URWGothic-Book", "Type 1"},
      {"Nimbus Sans", false, "Nimbus Sans|CFF", 0, "", "NimbusSans-Regular", "Type 1"},
      {"C059", false, "C059|CFF", 0, "", "C059-Roman", "Type 1"},
      {"DejaVu Sans", false, "DejaVu Sans|TrueType", 0, "", "DejaVuSans", "TrueType"},
      // A face of another family stands in and is told: fontconfig's
      // default for a name it does not know, an alias's face.
      {"Qzxv Nowhere Sans", false, nullptr, 0,
       "note: no installed face is named \"Qzxv Nowhere Sans\"; {family} stands in", "{ps}", "TrueType"},
      {"Arial", false, "Liberation Sans|TrueType", 0,
       "note: no installed face is named \"Arial\"; Liberation Sans stands in", "LiberationSans", "TrueType"},
      // A standard 14 name is written as itself.
      {"Times-Roman", false, nullptr, 0, "", "Times-Roman", "Type 1"},
      // No font asked for: the default face is nothing to tell.
      {nullptr, false, nullptr, 0, "", "{ps}", "TrueType"},
  };
  for (const TCase& c : cases) {
    const std::string font = c.Font ? c.Font : "Arial";
    SCOPED_TRACE(font + (c.Embed ? " embedded" : ""));
    const std::string asked = ShellQuoted(font);
    if (c.Needs && RunShell("fc-match -f '%{family[0]}|%{fontformat}' " + asked).Out != c.Needs) {
      std::printf("[  SKIPPED ] %s: fontconfig answers no face %s\n", font.c_str(), c.Needs);
      continue;
    }
    auto fill = [&](std::string AText) {
      for (const auto& [key, format] : {std::pair<std::string, std::string>{"{family}", "%{family[0]}"},
                                        {"{ps}", "%{postscriptname}"}})
        if (const size_t at = AText.find(key); at != std::string::npos)
          AText.replace(at, key.size(), RunShell("fc-match -f '" + format + "' " + asked).Out);
      return AText;
    };
    fs::remove(Out());
    // Standard error alone.
    const pdftest::CommandOutput run =
        RunShell(ShellQuoted(pdftest::Probe().string()) + " watermark " + In() + " " + Out() +
                 " --range 1 --text Hello" + (c.Font ? " --font " + asked : std::string()) +
                 (c.Embed ? " --embed" : "") + " 2>&1 >/dev/null");
    EXPECT_EQ(run.Status, c.Code) << run.Out;
    const std::string says = fill(c.Says);
    EXPECT_EQ(run.Out, says.empty() ? says : says + "\n");
    EXPECT_EQ(fs::exists(Out()), c.Code == 0);
    if (c.Code != 0) continue;
    const auto rows = pdftest::PdffontsRows(RunShell("pdffonts " + ShellQuoted(Out())).Out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].substr(0, rows[0][0].find(' ')), fill(c.Face));
    EXPECT_EQ(Trimmed(rows[0][1]), c.Type);
    EXPECT_NE(rows[0][0].substr(0, rows[0][0].find(' ')), "Helvetica");
  }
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
