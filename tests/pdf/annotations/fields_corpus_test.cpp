// The field model on the shared corpus: "pdf_probe fields" against the
// fields qpdf finds in every corpus file with an AcroForm.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
// The script path is built from the source tree, the probe path from the build tree.
const fs::path kScript = fs::path(SV_SOURCE_DIR) / "tests" / "pdf" / "annotations" / "check_fields.py";

bool Have(const std::string& ATool) {
  return std::system(("command -v " + ATool + " >/dev/null 2>&1").c_str()) == 0;
}

// The exit status is -1 both when popen fails and when the child is ended by a signal; stderr is
// captured along with stdout.
int Shell(const std::string& ACommand, std::string& AOut) {
  FILE* p = popen((ACommand + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  AOut.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) AOut.append(buf, n);
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

TEST(FieldsCorpus, ListingAgreesWithQpdf) {
  // Each missing prerequisite skips the test rather than failing it.
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus under " << kCorpus;
  if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
  if (!Have("qpdf") || !Have("python3")) GTEST_SKIP() << "qpdf or python3 is not installed";
  std::string out;
  // The "*.pdf" pattern is expanded by the shell that popen starts, so the script receives every
  // corpus file.
  const int rc = Shell("python3 " + kScript.string() + " " + kProbe.string() + " " + (kCorpus / "*.pdf").string(), out);
  EXPECT_EQ(rc, 0) << out;
  // The eleven form files of the corpus (the AES-256 one among them), with
  // all their widgets.
  EXPECT_NE(out.find("widgets 68 files 11 differing 0 unreadable 0"), std::string::npos) << out;
  std::printf("%s", out.substr(out.rfind("total")).c_str());
}

TEST(FieldsCorpus, FillGivesCleanFilesThatShowTheValues) {
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus under " << kCorpus;
  if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
  // This test needs pdftotext instead of python3, because it runs the probe directly.
  if (!Have("qpdf") || !Have("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext is not installed";
  struct Case {
    std::string File;
    std::string Assignments;
    std::vector<std::string> Shown;  // what pdftotext finds afterwards
    std::string Listed;              // the first fields of a line of "pdf_probe fields" afterwards
  };
  const std::vector<Case> cases = {
      {"pr12828.pdf", "TextWithAutoFontSize=Alpha FontColorRed='B (c)'", {"Alpha", "B (c)"},
       "FontColorRed\ttext\tB (c)\t1\t"},
      {"bug1675139.pdf", "Text1=N90 Text2=N180 Text3=N270 Text4=N0 C5=B", {"N90", "N180", "N270", "N0", "B"},
       "C5\tcombo\tB\t1\t"},
      // Dropdown9 is a closed combo box: its value is one of its options.
      {"issue15096.pdf", "name=Hello value1=42 'List Box8=item2' Dropdown9=Technical Group1=Choice1",
       {"Hello", "42", "item2", "Technical"}, "Group1\tradio\tChoice1\t1\t"},
      {"annotation-tx3.pdf", "'Text2=one two'", {"one two"}, "Text2\ttext\tone two\t1\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path in = kCorpus / c.File;
    // A corpus file that is absent is passed over, so each case runs only where its file exists.
    if (!fs::exists(in)) continue;
    // The process id and the file name keep the outputs of concurrent runs apart.
    const fs::path out = fs::temp_directory_path() / ("sv_fill_" + std::to_string(::getpid()) + "_" + c.File);
    std::string s;
    // The assignments are appended to the command unchanged, so shell quoting in them, such as 'B
    // (c)' or 'List Box8=item2', keeps spaces and parentheses inside one argument.
    ASSERT_EQ(Shell(kProbe.string() + " fill " + in.string() + " " + out.string() + " " + c.Assignments, s), 0) << s;
    // EXPECT rather than ASSERT, so the text and listing checks still run when qpdf reports a
    // problem.
    EXPECT_EQ(Shell("qpdf --check " + out.string(), s), 0) << s;
    // The "-" sends pdftotext's output to stdout, where Shell captures it.
    ASSERT_EQ(Shell("pdftotext " + out.string() + " -", s), 0) << s;
    for (const std::string& shown : c.Shown) EXPECT_NE(s.find(shown), std::string::npos) << shown << " in " << s;
    ASSERT_EQ(Shell(kProbe.string() + " fields " + out.string(), s), 0) << s;
    // Listed is matched as a substring of the tab-separated listing: name, kind, value and one
    // more column.
    EXPECT_NE(s.find(c.Listed), std::string::npos) << s;
    fs::remove(out);
  }
}
