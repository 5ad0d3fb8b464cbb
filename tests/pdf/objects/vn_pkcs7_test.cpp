// The certificate stores of the signing layer: a PFX file opened with its
// password, a folder of PEM certificates as a system store.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <openssl/x509.h>

#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pkcs7.h"
#include "tests/pdf/annotations/sign_test_util.h"

namespace {

using signtest::TSigner;

class PfxStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!signtest::Have("openssl")) GTEST_SKIP() << "openssl is not installed";
    FSigner = std::make_unique<TSigner>("pkcs7_store");
    ASSERT_TRUE(FSigner->Ok) << FSigner->Output;
  }
  std::unique_ptr<TSigner> FSigner;
};

TEST_F(PfxStore, OpensWithItsPasswordAndHoldsTheCertificateWithItsKey) {
  TvnPKCS7 pkcs7;
  TvnCertStorePtr store = pkcs7.GetPFXCertStore(FSigner->Pfx().string(), FSigner->Password);
  ASSERT_TRUE(store);
  ASSERT_EQ(1u, store->Certificates.size());
  ASSERT_EQ(1u, store->Keys.size());
  EXPECT_TRUE(store->Keys[0]);
  // The certificate of the file is the one openssl wrote beside it.
  std::filesystem::create_directories(FSigner->Dir / "only");
  std::filesystem::copy_file(FSigner->Cert(), FSigner->Dir / "only" / "cert.pem",
                             std::filesystem::copy_options::overwrite_existing);
  TvnCertStorePtr pem = pkcs7.OpenCertificateStorage((FSigner->Dir / "only").string());
  ASSERT_TRUE(pem);
  ASSERT_EQ(1u, pem->Certificates.size());
  EXPECT_EQ(0, X509_cmp(store->Certificates[0].get(), pem->Certificates[0].get()));
  EXPECT_FALSE(pem->Keys[0]);

  TvnCertificatePtr cert = pkcs7.GetPFXCertWithPvtKey(FSigner->Pfx().string(), FSigner->Password);
  ASSERT_TRUE(cert);
  EXPECT_EQ("Test Signer", pkcs7.GetCertificateName(*cert));
  pkcs7.CloseCertificate(cert);
  EXPECT_FALSE(cert);
  pkcs7.CloseCertificateStorage(store);
  EXPECT_FALSE(store);
}

TEST_F(PfxStore, WhatIsNoPfxOfThisPasswordOpensNothing) {
  signtest::Write(FSigner->Dir / "notes.txt", "This is a text file, not a PFX file.\n");
  struct TCase {
    const char* What;
    std::filesystem::path File;
    std::string Password;
  };
  const TCase cases[] = {
      {"wrong password", FSigner->Pfx(), FSigner->Password + "x"},
      {"text file", FSigner->Dir / "notes.txt", FSigner->Password},
      {"missing file", FSigner->Dir / "missing.pfx", FSigner->Password},
      {"a folder", FSigner->Dir, FSigner->Password},
  };
  TvnPKCS7 pkcs7;
  for (const TCase& c : cases) {
    EXPECT_FALSE(pkcs7.GetPFXCertStore(c.File.string(), c.Password)) << c.What;
    try {
      pkcs7.GetPFXCertWithPvtKey(c.File.string(), c.Password);
      ADD_FAILURE() << c.What << ": no exception";
    } catch (const PDBaseExceptions::ExInvalidPassword& e) {
      EXPECT_STREQ("Invalid password!", e.what()) << c.What;
    }
  }
}

TEST_F(PfxStore, PfxWithoutKeyGivesAStoreButNoSigningCertificate) {
  const std::string d = FSigner->Dir.string();
  int status = 0;
  const std::string out = signtest::Shell("openssl pkcs12 -export -nokeys -in " + d + "/cert.pem -out " + d +
                                              "/nokey.pfx -passout pass:open",
                                          &status);
  ASSERT_EQ(0, status) << out;
  TvnPKCS7 pkcs7;
  TvnCertStorePtr store = pkcs7.GetPFXCertStore(d + "/nokey.pfx", "open");
  ASSERT_TRUE(store);
  ASSERT_EQ(1u, store->Certificates.size());
  EXPECT_FALSE(store->Keys[0]);
  EXPECT_FALSE(pkcs7.GetPFXCertWithPvtKey(d + "/nokey.pfx", "open"));
}

TEST_F(PfxStore, SystemStoreIsAFolderOfPemCertificates) {
  TvnPKCS7 pkcs7;
  // cert.pem counts; key.pem, pw.txt and signer.pfx hold no PEM certificate.
  TvnCertStorePtr store = pkcs7.OpenCertificateStorage(FSigner->Dir.string());
  ASSERT_TRUE(store);
  EXPECT_EQ(1u, store->Certificates.size());
  EXPECT_EQ(store->Certificates.size(), store->Keys.size());
  EXPECT_FALSE(pkcs7.OpenCertificateStorage((FSigner->Dir / "missing").string()));
  EXPECT_FALSE(pkcs7.OpenCertificateStorage(FSigner->Pfx().string()));
  EXPECT_FALSE(pkcs7.OpenCertificateStorage(""));
}

// A certificate's name is its simple display name: the common name, else the
// organisational unit, organisation or e-mail attribute, else the subject's
// first attribute (not the one-line subject text).
TEST(CertificateName, DisplayNameRule) {
  struct TCase {
    const char* What;
    std::vector<std::pair<const char*, const char*>> Subject;
    const char* Expected;
  };
  const TCase cases[] = {
      {"common name", {{"C", "DE"}, {"O", "Org"}, {"CN", "Signer"}}, "Signer"},
      {"unit before organisation", {{"C", "DE"}, {"O", "Org"}, {"OU", "Unit"}}, "Unit"},
      {"organisation", {{"C", "DE"}, {"O", "Org"}, {"emailAddress", "a@b.example"}}, "Org"},
      {"e-mail", {{"C", "DE"}, {"emailAddress", "a@b.example"}}, "a@b.example"},
      {"first attribute", {{"C", "DE"}, {"L", "Town"}}, "DE"},
      {"UTF-8", {{"CN", "J\xc3\xbcrgen"}}, "J\xc3\xbcrgen"},
      {"no subject", {}, ""},
  };
  TvnPKCS7 pkcs7;
  for (const TCase& c : cases) {
    TvnCertificate cert;
    cert.Cert = X509_new();
    ASSERT_TRUE(cert.Cert);
    X509_NAME* name = X509_get_subject_name(cert.Cert);
    for (const auto& [key, value] : c.Subject) {
      ASSERT_EQ(1, X509_NAME_add_entry_by_txt(name, key, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value),
                                              -1, -1, 0))
          << c.What;
    }
    EXPECT_EQ(c.Expected, pkcs7.GetCertificateName(cert)) << c.What;
  }
}

}  // namespace
