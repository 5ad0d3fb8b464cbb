// The field model on the shared corpus: "pdf_probe fields" against the
// fields qpdf finds in every corpus file with an AcroForm.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
const fs::path kScript = fs::path(SV_SOURCE_DIR) / "tests" / "pdf" / "annotations" / "check_fields.py";

bool Have(const std::string& ATool) {
  return std::system(("command -v " + ATool + " >/dev/null 2>&1").c_str()) == 0;
}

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
  if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus under " << kCorpus;
  if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
  if (!Have("qpdf") || !Have("python3")) GTEST_SKIP() << "qpdf or python3 is not installed";
  std::string out;
  const int rc = Shell("python3 " + kScript.string() + " " + kProbe.string() + " " + (kCorpus / "*.pdf").string(), out);
  EXPECT_EQ(rc, 0) << out;
  // The ten readable form files of the corpus, with all their widgets.
  EXPECT_NE(out.find("widgets 66 files 10 differing 0"), std::string::npos) << out;
  std::printf("%s", out.substr(out.rfind("total")).c_str());
}
