// The form commands of pdf_probe through the binary.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";

int Probe(const std::string& AArgs, std::string& AOut) {
  FILE* p = popen((kProbe.string() + " " + AArgs + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  AOut.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) AOut.append(buf, n);
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The standard output of a shell command.
std::string Shell(const std::string& ACommand) {
  FILE* p = popen(ACommand.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class ProbeForms : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
    FIn = fs::temp_directory_path() / ("sv_probe_forms_" + std::to_string(::getpid()) + ".pdf");
    // Page 1 lists the widgets 7, 8, 10 and 12; page 2 the signed field.
    std::ofstream(FIn, std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R 8 0 R 10 0 R 12 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [13 0 R] >>",
        "<< /Fields [6 0 R 9 0 R 11 0 R 12 0 R 13 0 R 15 0 R] >>",
        // 6: a parent with a text kid and a widget kid of its own.
        "<< /T (form) /Kids [7 0 R] >>",
        "<< /FT /Tx /T (name) /Parent 6 0 R /V (a\\tb\\\\c) /Subtype /Widget /Rect [0 0 1 1] >>",
        "<< /Subtype /Widget /Parent 9 0 R /Rect [0 0 1 1] >>",
        "<< /FT /Ch /T (list) /V [(one) <FEFF00E9>] /Kids [8 0 R] >>",
        "<< /Subtype /Widget /Parent 11 0 R /Rect [0 0 1 1] /AS /On >>",
        "<< /FT /Btn /Ff 32768 /T (radio) /V /On /Kids [10 0 R] >>",
        "<< /FT /Sig /T (sig1) /Subtype /Widget /Rect [0 0 1 1] >>",
        "<< /FT /Sig /T (sig2) /V 14 0 R /Subtype /Widget /Rect [0 0 1 1] >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite >>",
        "<< /FT /Btn /Ff 65536 /T (nowhere) >>",
    });
  }
  void TearDown() override { fs::remove(FIn); }
  fs::path FIn;
};

}  // namespace

TEST_F(ProbeForms, FieldsListsTerminalFieldsWithValueAndPage) {
  std::string out;
  ASSERT_EQ(Probe("fields " + FIn.string(), out), 0) << out;
  // Through the component: a field no page lists is not reached.
  EXPECT_EQ(out,
            "form.name\ttext\ta\\tb\\\\c\t1\t\t\t\t0\t0\t0\t0\t0 0 1 1\n"
            "list\tlist\tone\\n\xC3\xA9\t1\t\t\t\t0\t0\t0\t0\t0 0 1 1\n"
            "radio\tradio\tOn\t1\t\t\t\t0\t0\t0\t0\t0 0 1 1\n"
            "sig1\tsignature\t\t1\t\t\t\t0\t0\t0\t0\t0 0 1 1\n"
            "sig2\tsignature\tsigned\t2\t\t\t\t0\t0\t0\t0\t0 0 1 1\n");
}

TEST_F(ProbeForms, FieldsRefusesWrongArguments) {
  std::string out;
  EXPECT_EQ(Probe("fields", out), 2);
  EXPECT_EQ(Probe("fields " + FIn.string() + " extra", out), 2);
  EXPECT_EQ(Probe("fields /nonexistent/x.pdf", out), 1);
  EXPECT_EQ(out.rfind("error: ", 0), 0u) << out;
}

TEST_F(ProbeForms, FillSetsValuesAndStatesAndKeepsNeedAppearances) {
  const fs::path in = fs::temp_directory_path() / ("sv_probe_fill_" + std::to_string(::getpid()) + ".pdf");
  const fs::path out = fs::temp_directory_path() / ("sv_probe_fill_out_" + std::to_string(::getpid()) + ".pdf");
  // A text field, and a radio group whose two widgets are its kids.
  std::ofstream(in, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [5 0 R 7 0 R 8 0 R] >>",
      "<< /Fields [5 0 R 6 0 R] /DA (/Helv 10 Tf 0 g) >>",
      "<< /FT /Tx /T (name) /Subtype /Widget /Rect [10 10 110 30] /P 3 0 R >>",
      "<< /FT /Btn /Ff 49152 /T (r) /V /A /Kids [7 0 R 8 0 R] >>",
      "<< /Subtype /Widget /Parent 6 0 R /P 3 0 R /Rect [0 0 9 9] /AS /A /AP << /N << /A 9 0 R /Off 9 0 R >> >> >>",
      "<< /Subtype /Widget /Parent 6 0 R /P 3 0 R /Rect [20 0 29 9] /AS /Off /AP << /N << /B 9 0 R /Off 9 0 R >> >> "
      ">>",
      "<< /Length 0 >> stream\nendstream",
  });
  std::string s;
  ASSERT_EQ(Probe("fill " + in.string() + " " + out.string() + " 'name=a (b)' r=B", s), 0) << s;
  ASSERT_EQ(Probe("fields " + out.string(), s), 0) << s;
  EXPECT_EQ(s.rfind("name\ttext\ta (b)\t1\t", 0), 0u) << s;
  EXPECT_NE(s.find("\nr\tradio\tB\t1\t"), std::string::npos) << s;
  std::ifstream f(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("NeedAppearances"), std::string::npos);
  if (std::system("command -v qpdf >/dev/null 2>&1") == 0) {
    // Clean, the text drawn with its parentheses escaped, and the chosen
    // radio widget showing its state.
    EXPECT_EQ(Shell("qpdf --check " + out.string() + " >/dev/null"), "");
    EXPECT_NE(Shell("qpdf --qdf --object-streams=disable " + out.string() + " - | grep -a -c 'Td (a \\\\(b\\\\)) Tj'"),
              "0\n");
    EXPECT_EQ(Shell("qpdf --json --json-key=acroform " + out.string() + " | grep -c '\"appearancestate\": \"/B\"'"),
              "1\n");
  }
  EXPECT_EQ(Probe("fill " + in.string() + " " + out.string() + " nosuch=1", s), 1);
  EXPECT_NE(s.find("error: "), std::string::npos);
  EXPECT_EQ(Probe("fill " + in.string() + " " + out.string() + " novalue", s), 2);
  fs::remove(in);
  fs::remove(out);
}
