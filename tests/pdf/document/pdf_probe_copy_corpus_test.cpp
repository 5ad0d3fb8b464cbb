// The base document against qpdf on corpus files: the loaded file copied
// byte for byte ("pdf_probe copy"), the linearization dictionary of a
// file qpdf linearized, and a document ID that qpdf reads back.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/command_support.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace fs = std::filesystem;

namespace {

using pdftest::RunShell;
using pdftest::ShellQuoted;

using pdftest::Probe;
using pdftest::Corpus;

// Reads the whole file in binary mode, so line ends are compared exactly as stored. A file that
// cannot be opened yields an empty string.
std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a scratch folder named after the process id, so that two runs of this binary at
// once do not overwrite each other's outputs.
class BaseDocCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Corpus())) GTEST_SKIP() << "no corpus at " << Corpus();
    if (!pdftest::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    FDir = fs::temp_directory_path() / ("sv_base_doc_corpus_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    // The emptiness check matters when SetUp skipped before it set the folder: removing an empty
    // path is never tried.
    if (!FDir.empty()) fs::remove_all(FDir);
  }
  fs::path FDir;
};

}  // namespace

TEST_F(BaseDocCorpus, CopyWithoutChangesIsTheLoadedFile) {
  if (!fs::exists(Probe())) GTEST_SKIP() << "pdf_probe is not built";
  for (const char* name : {"page_with_number.pdf", "tracemonkey_with_annotations.pdf", "issue2761.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path in = Corpus() / name, out = FDir / "copy.pdf", saved = FDir / "saved.pdf";
    const std::string probe = "timeout 60 " + ShellQuoted(Probe().string());
    // A plain copy must equal the loaded file byte for byte. The "--changes" run that follows
    // forces a full save, which may differ from the input but must still pass qpdf's check.
    ASSERT_EQ(RunShell(probe + " copy " + ShellQuoted(in.string()) + " " + ShellQuoted(out.string())).Status, 0);
    EXPECT_TRUE(ReadFile(out) == ReadFile(in));
    // With the changes: a full save that qpdf reads.
    ASSERT_EQ(RunShell(probe + " copy --changes " + ShellQuoted(in.string()) + " " + ShellQuoted(saved.string())).Status,
              0);
    // Status % 3 lets both a clean check (0) and qpdf's warnings status (3) count as a pass.
    EXPECT_EQ(RunShell("qpdf --check " + ShellQuoted(saved.string()) + " >/dev/null 2>&1").Status % 3, 0);
  }
}

TEST_F(BaseDocCorpus, LinearizedFindsTheDictionaryOfALinearizedFile) {
  const fs::path source = Corpus() / "tracemonkey_with_annotations.pdf", linear = FDir / "linear.pdf";
  // The same % 3 rule applies here: a linearization that qpdf finishes with warnings still gives a
  // usable file.
  ASSERT_EQ(RunShell("qpdf --linearize " + ShellQuoted(source.string()) + " " + ShellQuoted(linear.string())).Status %
                3,
            0);
  TvnPDDocument doc;
  doc.LoadDocument(linear);
  TvnPDBaseObject* dict = doc.GetBaseDoc()->GetLinearized();
  ASSERT_NE(dict, nullptr);
  // qpdf's file length is the "L" of the dictionary.
  TvnPDBaseObject* length = static_cast<TvnPDDictionary*>(dict)->LookUp("L");
  ASSERT_TRUE(length && length->IsInteger());
  EXPECT_EQ(static_cast<TvnPDInteger*>(length)->GetValue(), int64_t(fs::file_size(linear)));
  // A second call must answer the very same object that the first call found.
  EXPECT_EQ(doc.GetBaseDoc()->GetLinearized(), dict);
  // The file it came from is not linearized.
  TvnPDDocument plain;
  plain.LoadDocument(source);
  EXPECT_EQ(plain.GetBaseDoc()->GetLinearized(), nullptr);
  // The null answer for a file that is not linearized must hold on a repeated call too.
  EXPECT_EQ(plain.GetBaseDoc()->GetLinearized(), nullptr);
}

TEST_F(BaseDocCorpus, DocumentIdIsWhatQpdfReadsBack) {
  for (const char* name : {"page_with_number.pdf", "issue2761.pdf"}) {
    SCOPED_TRACE(name);
    TvnPDDocument doc;
    doc.LoadDocument(Corpus() / name);
    // The two IDs are raw bytes. The saved trailer must carry them so that qpdf prints each one as
    // lower-case hex inside one /ID array.
    doc.GetBaseDoc()->SetDocID("\x01\x23\x45\x67", "\x89\xAB\xCD\xEF");
    const fs::path out = FDir / "id.pdf";
    doc.SaveDocument(out, sfFull);
    const std::string trailer = RunShell("qpdf --show-object=trailer " + ShellQuoted(out.string())).Out;
    EXPECT_NE(trailer.find("/ID [ <01234567> <89abcdef> ]"), std::string::npos) << trailer;
  }
}
