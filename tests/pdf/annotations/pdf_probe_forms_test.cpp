// The form commands of pdf_probe through the binary.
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
  EXPECT_EQ(out,
            "form.name\ttext\ta\\tb\\\\c\t1\n"
            "list\tlist\tone\\n\xC3\xA9\t1\n"
            "radio\tradio\tOn\t1\n"
            "sig1\tsignature\t\t1\n"
            "sig2\tsignature\tsigned\t2\n"
            "nowhere\tbutton\t\t0\n");
}

TEST_F(ProbeForms, FieldsRefusesWrongArguments) {
  std::string out;
  EXPECT_EQ(Probe("fields", out), 2);
  EXPECT_EQ(Probe("fields " + FIn.string() + " extra", out), 2);
  EXPECT_EQ(Probe("fields /nonexistent/x.pdf", out), 1);
  EXPECT_EQ(out.rfind("error: ", 0), 0u) << out;
}
