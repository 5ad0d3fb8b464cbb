// The certificate stores of the signing layer: a PFX file opened with its
// password, a folder of PEM certificates as a system store.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pkcs7.h"
#include "tests/pdf/annotations/sign_test_util.h"

namespace {

using signtest::TSigner;

// Where a PFX's iteration count is changed: its MAC, its enciphered
// contents (the certificates) or its shrouded key.
enum class TCount { Mac, Contents, Key };

// Sets the iteration count of the password-based algorithm AAlg (PBES2
// with PBKDF2, or a PKCS #12 scheme).
void SetIterations(X509_ALGOR* AAlg, long ACount) {
  if (OBJ_obj2nid(AAlg->algorithm) == NID_pbes2) {
    auto* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), AAlg->parameter));
    ASSERT_TRUE(pbe2);
    auto* kdf = static_cast<PBKDF2PARAM*>(
        ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter));
    ASSERT_TRUE(kdf);
    ASN1_INTEGER_set(kdf->iter, ACount);
    ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), kdf, &pbe2->keyfunc->parameter);
    ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), pbe2, &AAlg->parameter);
    PBKDF2PARAM_free(kdf);
    PBE2PARAM_free(pbe2);
    return;
  }
  auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), AAlg->parameter));
  ASSERT_TRUE(pbe);
  ASN1_INTEGER_set(pbe->iter, ACount);
  ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBEPARAM), pbe, &AAlg->parameter);
  PBEPARAM_free(pbe);
}

// The PFX file ASource (password APassword) written to ATarget with the
// iteration count of AWhere set to ACount. The MAC is made again (with
// its usual count, or with ACount when that is the one changed and small
// enough to run), so only the changed count stands out.
void WriteWithIterations(const std::filesystem::path& ASource, const std::filesystem::path& ATarget,
                         const std::string& APassword, TCount AWhere, long ACount) {
  const std::string data = signtest::Read(ASource);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(data.size()));
  ASSERT_TRUE(p12);
  STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12);
  ASSERT_TRUE(safes);
  for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
    PKCS7* p7 = sk_PKCS7_value(safes, i);
    const int nid = OBJ_obj2nid(p7->type);
    if (AWhere == TCount::Contents && nid == NID_pkcs7_encrypted)
      SetIterations(p7->d.encrypted->enc_data->algorithm, ACount);
    if (AWhere != TCount::Key || nid != NID_pkcs7_data) continue;
    STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(p7);
    ASSERT_TRUE(bags);
    for (int b = 0; b < sk_PKCS12_SAFEBAG_num(bags); ++b) {
      PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, b);
      if (PKCS12_SAFEBAG_get_nid(bag) != NID_pkcs8ShroudedKeyBag) continue;
      X509_ALGOR* alg = nullptr;
      X509_SIG_getm(const_cast<X509_SIG*>(PKCS12_SAFEBAG_get0_pkcs8(bag)), &alg, nullptr);
      SetIterations(alg, ACount);
    }
    sk_PKCS7_set(safes, i, PKCS12_pack_p7data(bags));
    PKCS7_free(p7);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  }
  ASSERT_EQ(1, PKCS12_pack_authsafes(p12, safes));
  sk_PKCS7_pop_free(safes, PKCS7_free);
  const bool macCount = AWhere == TCount::Mac && ACount <= 100000;
  ASSERT_EQ(1, PKCS12_set_mac(p12, APassword.c_str(), -1, nullptr, 0, macCount ? int(ACount) : 2048, nullptr));
  if (AWhere == TCount::Mac && !macCount) {
    const ASN1_INTEGER* iter = nullptr;
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &iter, p12);
    ASSERT_TRUE(iter);
    ASN1_INTEGER_set(const_cast<ASN1_INTEGER*>(iter), ACount);
  }
  unsigned char* out = nullptr;
  const int n = i2d_PKCS12(p12, &out);
  PKCS12_free(p12);
  ASSERT_GT(n, 0);
  signtest::Write(ATarget, std::string(reinterpret_cast<const char*>(out), size_t(n)));
  OPENSSL_free(out);
}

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

TEST_F(PfxStore, HugeIterationCountsAreRefusedBeforeAnyDerivation) {
  // A count near 2^31 would keep the key derivation busy for hours: the
  // file is refused as one this password does not open, at once.
  struct TCase {
    const char* What;
    TCount Where;
    long Count;
    bool Opens;
  };
  const TCase cases[] = {
      {"MAC", TCount::Mac, 2147483647, false},
      {"enciphered contents", TCount::Contents, 2147483647, false},
      {"shrouded key", TCount::Key, 2147483647, false},
      {"shrouded key past the bound", TCount::Key, 10000001, false},
      {"MAC, a larger count", TCount::Mac, 100000, true},
  };
  TvnPKCS7 pkcs7;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::filesystem::path file = FSigner->Dir / "counted.pfx";
    WriteWithIterations(FSigner->Pfx(), file, FSigner->Password, c.Where, c.Count);
    TvnCertStorePtr store = pkcs7.GetPFXCertStore(file.string(), FSigner->Password);
    EXPECT_EQ(c.Opens, bool(store));
    if (c.Opens) {
      EXPECT_TRUE(pkcs7.GetPFXCertWithPvtKey(file.string(), FSigner->Password));
      continue;
    }
    try {
      pkcs7.GetPFXCertWithPvtKey(file.string(), FSigner->Password);
      ADD_FAILURE() << "no exception";
    } catch (const PDBaseExceptions::ExInvalidPassword& e) {
      EXPECT_STREQ("Invalid password!", e.what());
    }
  }
  // Contents and keys enciphered with a larger count than the usual one
  // open as before.
  const std::string d = FSigner->Dir.string();
  int status = 0;
  const std::string out = signtest::Shell("openssl pkcs12 -export -iter 100000 -inkey " + d + "/key.pem -in " + d +
                                              "/cert.pem -out " + d + "/large.pfx -passout pass:open",
                                          &status);
  ASSERT_EQ(0, status) << out;
  EXPECT_TRUE(pkcs7.GetPFXCertWithPvtKey(d + "/large.pfx", "open"));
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
