#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/objects/crypt_test_util.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_encryption_settings.h"

namespace {

namespace fs = std::filesystem;

// Every file of the shared corpus that names an Encrypt dictionary opens
// with the empty password or fails with a toolkit error that says why.
TEST(SecurityCorpus, EncryptedFilesOpenOrFailCleanly) {
  const fs::path corpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".pdf") continue;
    if (ReadFileBytes(entry.path()).find("/Encrypt") == std::string::npos) continue;
    ++seen;
    TvnPDBaseDoc doc;
    try {
      doc.LoadDocument(entry.path(), "");
      if (doc.GetIsEncrypted()) {
        // Reading the catalog deciphers its strings and the page tree.
        doc.GetDocRoot();
      }
    } catch (const ExUnsupportedEncryption& e) {
      EXPECT_EQ(0u, std::string(e.what()).rfind("Unsupported encryption: ", 0)) << entry.path();
    } catch (const EQuillwork& e) {
      EXPECT_NE(std::string(), e.what()) << entry.path();
    }
  }
  EXPECT_GE(seen, 1);
}

// The corpus's AES-256 file (revision 6, empty user password) opens and
// its page reads.
TEST(SecurityCorpus, RevisionSixOpens) {
  const fs::path file = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus" / "secHandler.pdf";
  if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
  TvnPDBaseDoc doc;
  doc.LoadDocument(file, "");
  EXPECT_TRUE(doc.GetIsEncrypted());
  EXPECT_FALSE(doc.GetIsOwner());
  ASSERT_TRUE(doc.GetEncryptSettings());
  EXPECT_EQ(elAES_256Bit, doc.GetEncryptSettings()->Level());
  ASSERT_TRUE(doc.GetDocRoot());
}

}  // namespace
