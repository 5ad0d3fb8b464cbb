// The annotation classes on the shared corpus: pdf_probe's listing against
// qpdf, every setter saved full and incremental, and an embedded file saved
// by its attachment annotation against pdfdetach.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace fs = std::filesystem;

namespace {

// The three roots come from the SV_FIXTURES_DIR, SV_BINARY_DIR and SV_SOURCE_DIR macros, so the
// tests find the corpus, the probe binary and the Python scripts wherever the build puts them.
const fs::path kCorpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
const fs::path kScripts = fs::path(SV_SOURCE_DIR) / "tests" / "pdf" / "annotations";

// std::system hands back the shell's status, and "command -v" exits 0 only when it finds the tool,
// so any other status counts as the tool being absent.
bool Have(const std::string& ATool) {
  return std::system(("command -v " + ATool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; answers its exit code and output.
int Shell(const std::string& ACommand, std::string& AOut) {
  // Appending " 2>&1" sends stderr into the captured text too, so a failing script's messages
  // appear in the assertion output.
  FILE* p = popen((ACommand + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  AOut.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) AOut.append(buf, n);
  const int st = pclose(p);
  // A child ended by a signal has no exit status and maps to -1, the same as a failed popen;
  // callers compare with 0, so both count as failure.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The do/while(0) wrapper lets the macro be used as one statement; GTEST_SKIP returns from the
// test body, so the first missing prerequisite ends the test as skipped.
#define SKIP_WITHOUT_CORPUS()                                                                          \
  do {                                                                                                 \
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus under " << kCorpus;                    \
    if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";                                \
    if (!Have("qpdf") || !Have("python3")) GTEST_SKIP() << "qpdf or python3 is not installed";        \
  } while (0)

// The file is read in binary mode so the embedded bytes compare exactly; a file that cannot be
// opened gives an empty string.
std::string Slurp(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(AnnotsCorpus, ListingAgreesWithQpdf) {
  SKIP_WITHOUT_CORPUS();
  std::string out;
  // The "*.pdf" pattern is left for the shell started by popen to expand, so the script gets every
  // corpus PDF as a separate argument.
  const int rc = Shell("python3 " + (kScripts / "check_annots.py").string() + " " + kProbe.string() + " " +
                         (kCorpus / "*.pdf").string(),
                     out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find(" differing 0"), std::string::npos) << out;
  // Only the summary part of the script's output is printed, starting at its last "total".
  std::printf("%s", out.substr(out.rfind("total")).c_str());
}

// The setter cases run in three parts, each well under a minute.
class AnnotSetCorpus : public testing::TestWithParam<int> {};

TEST_P(AnnotSetCorpus, EverySetterSavesAndReadsBack) {
  SKIP_WITHOUT_CORPUS();
  const fs::path work =
      fs::temp_directory_path() / ("sv_annot_set_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
  fs::create_directories(work);
  std::string out;
  const int rc = Shell("python3 " + (kScripts / "check_annot_set.py").string() + " " + kProbe.string() + " " +
                           kCorpus.string() + " " + work.string() + " " + std::to_string(GetParam()) + " 3",
                       out);
  // The work directory is removed before the result is checked, so a failing part leaves nothing
  // behind either.
  fs::remove_all(work);
  EXPECT_EQ(rc, 0) << out;
}

INSTANTIATE_TEST_SUITE_P(Parts, AnnotSetCorpus, testing::Values(0, 1, 2));

TEST(AnnotsCorpus, SaveToStreamEqualsPdfdetach) {
  const fs::path file = kCorpus / "annotation-fileattachment.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  if (!Have("pdfdetach")) GTEST_SKIP() << "pdfdetach is not installed";
  const fs::path ref = fs::temp_directory_path() / ("sv_detach_" + std::to_string(::getpid()));
  std::string log;
  // pdfdetach saves the first embedded file to the reference path; those bytes are what
  // SaveToStream must reproduce.
  ASSERT_EQ(Shell("pdfdetach -save 1 -o " + ref.string() + " " + file.string(), log), 0) << log;
  const std::string want = Slurp(ref);
  fs::remove(ref);
  // An empty reference would let a zero-byte save pass the size check, so it must have content.
  ASSERT_FALSE(want.empty());

  TvnPDDocument doc;
  doc.LoadDocument(file);
  TvnPDPage* page = doc.GetPage(1);
  auto* annots = static_cast<TvnPDArray*>(page->GetDict()->LookUp("Annots"));
  // The annotation object is built from the first /Annots entry of page 1; the dynamic_cast yields
  // null unless it was made as a file attachment annotation.
  TvnPDMadeAnnot made = TvnPDAnnot::MakeAnnot(&doc, page, annots->Get(0));
  auto* attachment = dynamic_cast<TvnPDFileAttachmentAnnot*>(made.Get());
  ASSERT_NE(attachment, nullptr);
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  // The return value is the number of bytes written, so it must equal the reference file's size.
  EXPECT_EQ(attachment->SaveToStream(out.get()), want.size());
  EXPECT_EQ(out->GetMemStore()->Data(), want);
  // A second attachment goes after the first.
  attachment->SaveToStream(out.get());
  EXPECT_EQ(out->GetMemStore()->Data(), want + want);
}
