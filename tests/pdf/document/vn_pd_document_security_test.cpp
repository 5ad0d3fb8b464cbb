// Encrypted files through the document: the right password opens them and
// lists their pages, a wrong or missing one fails with the condition the
// caller answers with its password prompt. The files are made by qpdf.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"

namespace fs = std::filesystem;

namespace {

// The fixture skips when qpdf cannot run. Otherwise it writes an unencrypted two-page file into
// its own folder and makes encrypted copies of it through the qpdf command line.
class EncryptedDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
    FDir = fs::temp_directory_path() / ("sv_docsec_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
    // Page 1 has Rotate 90 and inherits the node's 500 by 700 MediaBox, and page 2 has a CropBox
    // whose right edge is 300. These values are checked after opening, to show that the objects
    // were read through the encryption.
    std::ofstream(FDir / "plain.pdf", std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 500 700] >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 90 >>",
        "<< /Type /Page /Parent 2 0 R /CropBox [10 20 300 400] >>",
    });
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when FDir was never set; the check keeps
    // remove_all away from an empty path.
    if (!FDir.empty()) fs::remove_all(FDir);
  }

  // qpdf --encrypt USER OWNER BITS [options]; answers the file made.
  fs::path Encrypt(const std::string& name, const std::string& user, const std::string& owner, const char* bits,
                   const char* options) {
    fs::path out = FDir / (name + ".pdf");
    // Passwords and paths are single-quoted for the shell. --allow-weak-crypto lets qpdf make the
    // 40-bit and RC4 files.
    std::string cmd = "qpdf --allow-weak-crypto --encrypt '" + user + "' '" + owner + "' " + bits + " " + options + " -- '" +
                      (FDir / "plain.pdf").string() + "' '" + out.string() + "' >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    // Besides 0, exit status 3 is accepted, which qpdf uses when it succeeds with warnings.
    EXPECT_TRUE(WIFEXITED(st) && (WEXITSTATUS(st) == 0 || WEXITSTATUS(st) == 3)) << cmd;
    return out;
  }

  fs::path FDir;
};

}  // namespace

TEST_F(EncryptedDocument, RightPasswordLoadsWrongOneFails) {
  struct Case {
    const char* Name;
    const char* Bits;
    const char* Options;
  };
  // The three kinds are 40-bit RC4, 128-bit RC4 and 128-bit AES.
  for (const Case& c : {Case{"rc4_40", "40", ""}, Case{"rc4_128", "128", "--use-aes=n"},
                        Case{"aes_128", "128", "--use-aes=y"}}) {
    SCOPED_TRACE(c.Name);
    fs::path file = Encrypt(c.Name, "user", "owner", c.Bits, c.Options);
    for (const char* good : {"user", "owner"}) {
      TvnPDDocument doc;
      doc.SetPassword(good);
      doc.LoadDocument(file);
      EXPECT_TRUE(doc.GetIsEncrypted());
      // Both passwords open the file, but only the owner password makes the document report owner
      // status.
      EXPECT_EQ(std::string(good) == "owner", doc.GetIsOwner());
      ASSERT_EQ(2, doc.GetPageCount());
      EXPECT_EQ(90, doc.GetPage(1)->GetRotate());
      EXPECT_EQ(500, doc.GetPage(1)->GetMediabox()->Right());
      EXPECT_EQ(300, doc.GetPage(2)->GetCropbox()->Right());
    }
    // Both the empty and the wrong password fail, and the document is left with no pages.
    for (const char* bad : {"", "wrong"}) {
      TvnPDDocument doc;
      doc.SetPassword(bad);
      try {
        doc.LoadDocument(file);
        ADD_FAILURE() << "opened with '" << bad << "'";
      } catch (const PDDocExceptions::ExPasswordRequired& e) {
        EXPECT_STREQ("Encrypted PDF: Password required for loading", e.what());
      }
      EXPECT_EQ(0, doc.GetPageCount());
      EXPECT_EQ(nullptr, doc.GetPage(1));
      // The base document below says why.
      TvnPDBaseDoc base;
      try {
        base.LoadDocument(file, bad);
        ADD_FAILURE() << "the base document opened with '" << bad << "'";
      } catch (const PDBaseExceptions::ExInvalidPassword& e) {
        EXPECT_STREQ("Invalid password", e.what());
      }
    }
    // A wrong password is mended by setting the right one and loading again.
    TvnPDDocument retry;
    retry.SetPassword("wrong");
    EXPECT_THROW(retry.LoadDocument(file), PDDocExceptions::ExPasswordRequired);
    TvnPDPermissions wanted;
    std::string password = "user";
    // Authorize with the right password makes the next load of the same file succeed.
    retry.Authorize(wanted, password);
    retry.LoadDocument(file);
    EXPECT_EQ(2, retry.GetPageCount());
  }
}

TEST_F(EncryptedDocument, EmptyUserPasswordOpensWithoutOneAndKeepsPermissions) {
  // The user password is empty, and printing and modifying are forbidden.
  fs::path file = Encrypt("empty", "", "owner", "128", "--use-aes=y --print=none --modify=none");
  TvnPDDocument doc;
  // With no password set, the empty user password opens the file, and the permissions are read
  // from it.
  doc.LoadDocument(file);
  EXPECT_TRUE(doc.GetIsEncrypted());
  EXPECT_EQ("", doc.GetPassword());
  EXPECT_EQ(2, doc.GetPageCount());
  TvnPDPermissions p = doc.GetPermission();
  EXPECT_FALSE(p.Print);
  EXPECT_FALSE(p.ModifyContents);
  EXPECT_TRUE(p.CopyText);
}
