// pdf_probe flatten and addfield through the binary on a built form.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";

// The probe's exit code; AOut gets what it wrote, errors included.
int Probe(const std::string& AArgs, std::string& AOut) {
  // AArgs goes through the shell as written, so callers quote arguments holding '|' or blanks
  // themselves.
  pdftest::CommandOutput r = pdftest::RunShell(kProbe.string() + " " + AArgs + " 2>&1");
  AOut = std::move(r.Out);
  return r.Status;
}

class ProbeFlatten : public testing::Test {
 protected:
  // Builds a one-page, 300-point-square form: objects 4 and 5 are text fields merged with their
  // widgets, and object 6 is a plain Text note that flattening must leave. The object numbers
  // follow list order, as the references between them show.
  void SetUp() override {
    if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
    const std::string base = (fs::temp_directory_path() / ("sv_probe_flatten_" + std::to_string(::getpid()))).string();
    FIn = base + "_in.pdf";
    FOut = base + "_out.pdf";
    std::ofstream(FIn, std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 10 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300] >>",
        "<< /Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< /FT /Tx /T (a) /V (one) /Type /Annot /Subtype /Widget /Rect [10 10 100 30] /P 3 0 R >>",
        "<< /FT /Tx /T (b) /V (two) /Type /Annot /Subtype /Widget /Rect [10 50 100 70] /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [200 200 220 220] /Contents (note) >>",
    });
  }
  // std::filesystem::remove returns false for an absent file, so tests that write no output still
  // tear down quietly.
  void TearDown() override {
    fs::remove(FIn);
    fs::remove(FOut);
  }
  fs::path FIn, FOut;
};

}  // namespace

TEST_F(ProbeFlatten, FieldsGoOtherAnnotationsStay) {
  std::string s;
  ASSERT_EQ(Probe("flatten " + FIn.string() + " " + FOut.string(), s), 0) << s;
  // rfind with position 0 checks only the start: the output must begin with "saved ".
  EXPECT_EQ(s.rfind("saved ", 0), 0u) << s;
  ASSERT_EQ(Probe("fields " + FOut.string(), s), 0) << s;
  EXPECT_EQ(s, "");
  ASSERT_EQ(Probe("annots " + FOut.string(), s), 0) << s;
  // The note must be the first line and listed unchanged.
  EXPECT_EQ(s.rfind("1\tText\t200 200 220 220\tnote", 0), 0u) << s;
  EXPECT_EQ(s.find("Widget"), std::string::npos) << s;
}

TEST_F(ProbeFlatten, AddFieldListsTheNewFieldWithItsStoredRectangle) {
  std::string s;
  // The first call must fail with usage code 2 (no "required" key for a combo box); the second,
  // with readonly, must succeed.
  ASSERT_EQ(Probe("addfield " + FIn.string() + " " + FOut.string() +
                      " 1 combo C 96,96,192,128 'options=x|y|z' selected=2 alt=Pick required=0",
                  s),
            2)
      << s;  // no such key for a combo box
  ASSERT_EQ(Probe("addfield " + FIn.string() + " " + FOut.string() +
                      " 1 combo C 96,96,192,128 'options=x|y|z' selected=2 alt=Pick readonly=true",
                  s),
            0)
      << s;
  ASSERT_EQ(Probe("fields " + FOut.string(), s), 0) << s;
  // Pixels at 96 dpi from the top-left corner, stored as points.
  EXPECT_NE(s.find("C\tcombo\tz\t1\tPick\t\tx\\ny\\nz\t1\t0\t0\t4\t72 228 144 204\n"), std::string::npos) << s;
}

// Usage errors exit with 2: a missing argument, an unknown kind, a three-number rectangle, page 2
// of a one-page file, or an option without '='. An unreadable input exits with 1 and an "error: "
// line, and no output file is written.
TEST_F(ProbeFlatten, WrongArgumentsAndFiles) {
  std::string s;
  EXPECT_EQ(Probe("flatten " + FIn.string(), s), 2);
  EXPECT_EQ(Probe("flatten /nonexistent/x.pdf " + FOut.string(), s), 1);
  EXPECT_EQ(s.rfind("error: ", 0), 0u) << s;
  EXPECT_FALSE(fs::exists(FOut));
  EXPECT_EQ(Probe("addfield " + FIn.string() + " " + FOut.string() + " 1 dial D 1,1,2,2", s), 2);
  EXPECT_EQ(Probe("addfield " + FIn.string() + " " + FOut.string() + " 1 text T 1,1,2", s), 2);
  EXPECT_EQ(Probe("addfield " + FIn.string() + " " + FOut.string() + " 2 text T 1,1,2,2", s), 2);
  EXPECT_EQ(Probe("addfield " + FIn.string() + " " + FOut.string() + " 1 text T 1,1,2,2 novalue", s), 2);
}

TEST_F(ProbeFlatten, EveryLineOfAValueIsDrawnAndEveryFieldGoes) {
  if (!pdftest::HaveTool("pdftotext") || !pdftest::HaveTool("mutool")) GTEST_SKIP() << "pdftotext or mutool missing";
  // Multi-line fields one line high, their lines broken by CR, LF and
  // CR LF, and a field no page lists.
  // Lines too long for the box: the value is wrapped.
  const std::string kTail = ", a line of the value long enough to wrap";
  // /Ff 4096 is the multiline flag, and font size 0 in /DA leaves the size to the drawing code.
  // Each box is only 12 points high.
  auto field = [](const std::string& AName, const std::string& AValue, int AY) {
    return "<< /FT /Tx /Ff 4096 /T (" + AName + ") /V (" + AValue + ") /DA (/Helv 0 Tf 0 g) /Type /Annot " +
           "/Subtype /Widget /Rect [20 " + std::to_string(AY) + " 280 " + std::to_string(AY + 12) + "] /P 3 0 R >>";
  };
  // "\\r" and "\\n" reach the PDF as string escapes for CR and LF. Object 7 is in /Fields but in
  // no page's /Annots.
  std::ofstream(FIn, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 600] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R 6 0 R] >>",
      field("cr", "Alpha one" + kTail + "\\rAlpha two" + kTail + "\\rAlpha three" + kTail, 500),
      field("lf", "Beta one" + kTail + "\\nBeta two" + kTail + "\\nBeta three" + kTail, 350),
      field("crlf", "Gamma one" + kTail + "\\r\\nGamma two" + kTail + "\\r\\nGamma three" + kTail, 200),
      "<< /FT /Tx /T (loose) /V (Nowhere) >>",
  });
  std::string s;
  ASSERT_EQ(Probe("flatten " + FIn.string() + " " + FOut.string(), s), 0) << s;
  const std::string text = pdftest::RunShell("pdftotext " + FOut.string() + " - 2>/dev/null").Out;
  for (const char* word : {"Alpha", "Beta", "Gamma"})
    for (const char* n : {" one", " two", " three"})
      EXPECT_NE(text.find(std::string(word) + n), std::string::npos) << word << n << " in\n" << text;
  // The field no page lists must leave no text behind.
  EXPECT_EQ(text.find("Nowhere"), std::string::npos);
  // The AcroForm's /Fields array must be empty, not absent.
  EXPECT_EQ("[ ]\n", pdftest::RunShell("mutool show " + FOut.string() + " trailer/Root/AcroForm/Fields").Out);
}
