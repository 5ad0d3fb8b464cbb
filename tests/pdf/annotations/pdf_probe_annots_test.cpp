// "pdf_probe annots" and "pdf_probe annot-set" through the binary.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/test_support.h"
#include "tests/tools/render_harness.h"

namespace fs = std::filesystem;

namespace {

// SetUp skips every test when the binary is not found at this path.
const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";

// Merges stderr into the captured output and returns the exit status, or -1 when the process did
// not exit normally (for example, killed by a signal).
int Probe(const std::string& AArgs, std::string& AOut) {
  FILE* p = popen((kProbe.string() + " " + AArgs + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  AOut.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) AOut.append(buf, n);
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class ProbeAnnots : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
    // Input and output are per process, and TearDown removes both whether or not a test wrote the
    // output.
    FIn = fs::temp_directory_path() / ("sv_probe_annots_" + std::to_string(::getpid()) + ".pdf");
    FOut = fs::temp_directory_path() / ("sv_probe_annots_out_" + std::to_string(::getpid()) + ".pdf");
    // Object 7 is the bare integer 7 rather than a dictionary, the line's Rect has only three
    // numbers, and the widget has no properties, so the listing must cope with each of these.
    std::ofstream(FIn, std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 7 0 R] >>",
        "<< /Type /Annot /Subtype /Square /Rect [10 20 110 70] /Contents (a\\tb) /F 4 /C [1 0 0] >>",
        "<< /Type /Annot /Subtype /Widget /Rect [0 0 5 5] >>",
        "<< /Type /Annot /Subtype /Line /Rect [1 2 3] /L [10 20 30 40] /LE [/None /Slash] >>",
        "7",
    });
  }
  void TearDown() override {
    fs::remove(FIn);
    fs::remove(FOut);
  }
  fs::path FIn, FOut;
};

}  // namespace

TEST_F(ProbeAnnots, ListsEveryDictionaryWithItsProperties) {
  std::string out;
  ASSERT_EQ(Probe("annots " + FIn.string(), out), 0) << out;
  // Columns: page, subtype, raw Rect, escaped Contents, place in Annots, model class, then
  // properties. The model's Rect is flipped against the page height: 792-20=772 and 792-70=722.
  // The three-number Rect prints raw as 0 0 0 0 and flips to 1 790 3 792, the missing fourth
  // number being 0. The integer object 7 gives no line.
  EXPECT_EQ(out,
            "1\tSquare\t10 20 110 70\ta\\tb\t1\tTvnPDSquareAnnot\tRect=10 772 110 722\tContents=a\\tb\tNM=\t"
            "Title=\tM=-\tF=4\tC=1 0 0\tBS=S\tW=0\tRotate=0\tOpacity=0\tIC=none\tI=-1\tCloudy=false\t"
            "c:Class=TvnPDFSquareAnnotation\tc:AnnotType=annotSquare\tc:Rect=10 772 110 722\tc:Contents=a\\tb\t"
            "c:Color=clRed\n"
            "1\tWidget\t0 0 5 5\t\t2\tnil\n"
            "1\tLine\t0 0 0 0\t\t3\tTvnPDLineAnnot\tRect=1 790 3 792\tContents=\tNM=\tTitle=\tM=-\tF=0\t"
            "C=none\tBS=S\tW=0\tRotate=0\tOpacity=0\tL=10 20 30 40\tLE0=None\tLE1=Slash\tIC=none\tLL=-1\t"
            // The component reads no colour as black, and endings it has no
            // name for (slash) as laNone.
            "c:Class=TvnPDFLineAnnotation\tc:AnnotType=annotLine\tc:Rect=1 790 3 792\tc:Contents=\t"
            "c:Color=clBlack\tc:Line=10 20 30 40\tc:Begin=laNone\tc:End=laNone\n");
}

TEST_F(ProbeAnnots, SetsAndSaves) {
  std::string out;
  // Sets annotation 3, the line, on page 1: Y1=100 is flipped on storing, which is why L reads 10
  // 692 30 40 (792-100=692).
  ASSERT_EQ(Probe("annot-set " + FIn.string() + " 1 3 Y1=100 LineBeginningStyle=Circle Contents=Hi " + FOut.string() +
                      " --incremental",
                  out),
            0)
      << out;
  // The probe's output must begin with "saved ".
  EXPECT_EQ(out.rfind("saved ", 0), 0u);
  ASSERT_EQ(Probe("annots " + FOut.string(), out), 0);
  EXPECT_NE(out.find("Contents=Hi\t"), std::string::npos) << out;
  EXPECT_NE(out.find("L=10 692 30 40\tLE0=Circle\tLE1=Slash"), std::string::npos) << out;
}

// Contents written through the model are a text string other readers take
// back: PDFDocEncoding for these characters, read by mutool.
TEST_F(ProbeAnnots, ContentsOtherReadersRead) {
  if (!render_harness::HaveTool("mutool")) GTEST_SKIP() << "mutool is not installed";
  // An en dash, a euro sign and curly quotes, written as UTF-8 in the source.
  const std::string text = "Price \u2013 5\u20AC \u201Cok\u201D";
  std::string out;
  // The single quotes keep the spaces inside one shell argument.
  ASSERT_EQ(Probe("annot-set " + FIn.string() + " 1 1 'Contents=" + text + "' " + FOut.string(), out), 0) << out;
  ASSERT_EQ(Probe("annots " + FOut.string(), out), 0);
  EXPECT_NE(out.find("\t" + text + "\t1\t"), std::string::npos) << out;
  const fs::path script = fs::temp_directory_path() / ("sv_probe_annots_" + std::to_string(::getpid()) + ".js");
  // A mutool script prints the first annotation's contents on page 1; stderr is dropped so only
  // that text is compared.
  std::ofstream(script) << "var d = new PDFDocument(\"" << FOut.string()
                        << "\");\nprint(d.loadPage(0).getAnnotations()[0].getContents());\n";
  FILE* p = popen(("mutool run " + script.string() + " 2>/dev/null").c_str(), "r");
  char buf[4096];
  size_t n;
  std::string said;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, n);
  pclose(p);
  fs::remove(script);
  EXPECT_EQ(text + "\n", said);
}

TEST_F(ProbeAnnots, UsageErrorsLeaveNoOutput) {
  std::string out;
  // Exit 2 for each misuse: a widget target, index 9 of four, Open on a square, an unknown
  // property, and no property at all; none of them may write FOut, while an unreadable input exits
  // 1.
  EXPECT_EQ(Probe("annot-set " + FIn.string() + " 1 2 Contents=x " + FOut.string(), out), 2);  // a widget
  EXPECT_EQ(Probe("annot-set " + FIn.string() + " 1 9 Contents=x " + FOut.string(), out), 2);
  EXPECT_EQ(Probe("annot-set " + FIn.string() + " 1 1 Open=true " + FOut.string(), out), 2);  // not a text note
  EXPECT_EQ(Probe("annot-set " + FIn.string() + " 1 1 Nope=1 " + FOut.string(), out), 2);
  EXPECT_EQ(Probe("annot-set " + FIn.string() + " 1 1 " + FOut.string(), out), 2);
  EXPECT_FALSE(fs::exists(FOut));
  EXPECT_EQ(Probe("annots /nonexistent.pdf", out), 1);
}
