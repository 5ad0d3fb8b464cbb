#include "pdf/objects/vn_pkcs7.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "pdf/objects/pd_base_exceptions.h"

namespace {

// A PFX file is small; anything larger is not one.
constexpr std::streamsize kMaxPfxSize = 16 * 1024 * 1024;
// Bounds of a certificate folder: PEM files are small, folders hold few.
constexpr uintmax_t kMaxPemFileSize = 1024 * 1024;
constexpr size_t kMaxStoreCertificates = 4096;

// Iterations of a key derivation a PFX may ask for (its MAC, its
// enciphered contents, its shrouded keys). Exporters use a few thousand
// and current advice for PBKDF2 some hundred thousand; a count near 2^31
// would keep the signing busy for hours before the password is even known
// to be right.
constexpr int64_t kMaxPfxIterations = 10'000'000;
// Safe contents nested in safe contents, as deep as they are followed.
constexpr int kMaxSafeContentsDepth = 8;

// True when the iteration count of the password-based algorithm AAlg is
// within kMaxPfxIterations: PKCS #5 v1 and PKCS #12 schemes (PBEPARAM) and
// PBES2 with PBKDF2. Other algorithms derive nothing that is counted.
bool IterationsWithin(const X509_ALGOR* AAlg) {
  if (!AAlg) return true;
  auto within = [](const ASN1_INTEGER* AIter) {
    int64_t n = 1;  // absent: one iteration
    return !AIter || (ASN1_INTEGER_get_int64(&n, AIter) == 1 && n <= kMaxPfxIterations);
  };
  const int nid = OBJ_obj2nid(AAlg->algorithm);
  if (nid == NID_pbes2) {
    PBE2PARAM* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), AAlg->parameter));
    if (!pbe2) return false;
    bool ok = true;
    if (pbe2->keyfunc && OBJ_obj2nid(pbe2->keyfunc->algorithm) == NID_id_pbkdf2) {
      PBKDF2PARAM* kdf = static_cast<PBKDF2PARAM*>(
          ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter));
      ok = kdf && within(kdf->iter);
      PBKDF2PARAM_free(kdf);
    }
    PBE2PARAM_free(pbe2);
    return ok;
  }
  if (!EVP_PBE_find(EVP_PBE_TYPE_OUTER, nid, nullptr, nullptr, nullptr)) return true;
  PBEPARAM* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), AAlg->parameter));
  const bool ok = pbe && within(pbe->iter);
  PBEPARAM_free(pbe);
  return ok;
}

bool BagsWithin(const STACK_OF(PKCS12_SAFEBAG)* ABags, int ADepth) {
  if (ADepth > kMaxSafeContentsDepth) return false;
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(ABags); ++i) {
    const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(ABags, i);
    const int nid = PKCS12_SAFEBAG_get_nid(bag);
    if (nid == NID_pkcs8ShroudedKeyBag) {
      const X509_ALGOR* alg = nullptr;
      X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &alg, nullptr);
      if (!IterationsWithin(alg)) return false;
    } else if (nid == NID_safeContentsBag && !BagsWithin(PKCS12_SAFEBAG_get0_safes(bag), ADepth + 1)) {
      return false;
    }
  }
  return true;
}

// True when every key derivation PKCS12_parse would run for AP12 counts
// at most kMaxPfxIterations: read from the structure before any
// derivation (the MAC's count, then each enciphered content's before it
// is deciphered to look at the keys inside).
bool PfxIterationsWithin(const PKCS12* AP12, const std::string& APassword) {
  const ASN1_INTEGER* macIter = nullptr;
  PKCS12_get0_mac(nullptr, nullptr, nullptr, &macIter, AP12);
  int64_t n = 1;
  if (macIter && (ASN1_INTEGER_get_int64(&n, macIter) != 1 || n > kMaxPfxIterations)) return false;
  STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(AP12);
  if (!safes) return true;  // PKCS12_parse fails on it without deriving
  bool ok = true;
  for (int i = 0; ok && i < sk_PKCS7_num(safes); ++i) {
    PKCS7* p7 = sk_PKCS7_value(safes, i);
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    const int nid = OBJ_obj2nid(p7->type);
    if (nid == NID_pkcs7_data) {
      bags = PKCS12_unpack_p7data(p7);
    } else if (nid == NID_pkcs7_encrypted) {
      const X509_ALGOR* alg =
          p7->d.encrypted && p7->d.encrypted->enc_data ? p7->d.encrypted->enc_data->algorithm : nullptr;
      ok = IterationsWithin(alg);
      // An empty password may stand for none, as PKCS12_parse tries.
      if (ok) bags = PKCS12_unpack_p7encdata(p7, APassword.c_str(), static_cast<int>(APassword.size()));
      if (ok && !bags && APassword.empty()) bags = PKCS12_unpack_p7encdata(p7, nullptr, 0);
    }
    if (ok && bags) ok = BagsWithin(bags, 0);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
  }
  sk_PKCS7_pop_free(safes, PKCS7_free);
  return ok;
}

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

}  // namespace

TvnCertificate::~TvnCertificate() {
  X509_free(Cert);
  EVP_PKEY_free(Key);
}

void TvnCertContextFree::operator()(X509* ACert) const { X509_free(ACert); }
void TvnPrivateKeyFree::operator()(EVP_PKEY* AKey) const { EVP_PKEY_free(AKey); }

TvnCertStorePtr TvnPKCS7::GetPFXCertStore(const std::string& pfxFileName, const std::string& Password) {
  std::string data;
  {
    std::ifstream in(pfxFileName, std::ios::binary);
    if (in) {
      in.seekg(0, std::ios::end);
      const std::streamsize size = in.tellg();
      if (size > 0 && size <= kMaxPfxSize) {
        in.seekg(0);
        data.resize(static_cast<size_t>(size));
        in.read(data.data(), size);
        if (in.gcount() != size) data.clear();
      }
    }
  }
  PKCS12* p12 = nullptr;
  if (!data.empty()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
    p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(data.size()));
  }
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  // Iteration counts past the bound are refused before any derivation.
  const bool ok =
      p12 && PfxIterationsWithin(p12, Password) && PKCS12_parse(p12, Password.c_str(), &key, &cert, &ca) == 1;
  PKCS12_free(p12);
  OPENSSL_cleanse(data.data(), data.size());
  if (!ok) return nullptr;
  // The certificate that matches the key comes first, with the key; the
  // other certificates of the file follow without one.
  auto store = std::make_unique<TvnCertStore>();
  if (cert) store->Add(TvnCertContext(cert), TvnPrivateKey(key));
  else EVP_PKEY_free(key);
  while (ca && sk_X509_num(ca) > 0) store->Add(TvnCertContext(sk_X509_shift(ca)));
  sk_X509_free(ca);
  return store;
}

TvnCertificatePtr TvnPKCS7::GetPFXCertWithPvtKey(const std::string& pfxFileName, const std::string& Password) {
  TvnCertStorePtr store = GetPFXCertStore(pfxFileName, Password);
  if (!store) throw PDBaseExceptions::ExInvalidPassword("Invalid password!");
  for (size_t i = 0; i < store->Certificates.size(); ++i) {
    X509* cert = store->Certificates[i].get();
    EVP_PKEY* key = store->Keys[i].get();
    if (!cert || !key || X509_check_private_key(cert, key) != 1) continue;
    auto result = std::make_unique<TvnCertificate>();
    result->Cert = store->Certificates[i].release();
    result->Key = store->Keys[i].release();
    return result;
  }
  return nullptr;
}

TvnCertStorePtr TvnPKCS7::OpenCertificateStorage(const std::string& AStoreName) {
  namespace fs = std::filesystem;
  const fs::path folder(AStoreName);
  std::error_code ec;
  if (AStoreName.empty() || !fs::is_directory(folder, ec)) return nullptr;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if ((ext == ".pem" || ext == ".crt" || ext == ".cer") && it->is_regular_file(ec) &&
        it->file_size(ec) <= kMaxPemFileSize)
      files.push_back(it->path());
  }
  if (ec) return nullptr;
  std::sort(files.begin(), files.end());
  auto store = std::make_unique<TvnCertStore>();
  for (const fs::path& file : files) {
    BioPtr bio(BIO_new_file(file.c_str(), "r"));
    while (bio && store->Certificates.size() < kMaxStoreCertificates) {
      X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
      if (!cert) break;
      store->Add(TvnCertContext(cert));
    }
  }
  return store;
}

namespace {

// The UTF-8 text of one subject attribute; empty when it cannot be converted.
std::string EntryText(const X509_NAME_ENTRY* AEntry) {
  unsigned char* text = nullptr;
  const int n = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(AEntry));
  std::string out = n > 0 ? std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n)) : std::string();
  OPENSSL_free(text);
  return out;
}

}  // namespace

std::string CertificateDisplayName(const X509* ACert) {
  if (!ACert) return {};
  const X509_NAME* name = X509_get_subject_name(ACert);
  for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
    const int i = X509_NAME_get_index_by_NID(name, nid, -1);
    std::string text = i < 0 ? std::string() : EntryText(X509_NAME_get_entry(name, i));
    if (!text.empty()) return text;
  }
  return X509_NAME_entry_count(name) > 0 ? EntryText(X509_NAME_get_entry(name, 0)) : std::string();
}

std::string TvnPKCS7::GetCertificateName(const TvnCertificate& CertContext) {
  return CertificateDisplayName(CertContext.Cert);
}

std::string TvnPKCS7::ComputeHash(std::string_view pMessage) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(pMessage.data(), pMessage.size(), digest, &size, EVP_sha1(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<char*>(digest), size);
}

std::string TvnPKCS7::SignMessage(const TvnCertificate& certContext, std::string_view pMessage, bool AIsDetached) {
  if (!certContext.Cert || !certContext.Key) return {};
  const int flags = PKCS7_BINARY | PKCS7_NOATTR | PKCS7_PARTIAL | (AIsDetached ? PKCS7_DETACHED : 0);
  PKCS7* p7 = PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags);
  std::string out;
  // The signer's certificate goes into the object with the signer.
  if (p7 && PKCS7_sign_add_signer(p7, certContext.Cert, certContext.Key, EVP_sha1(), flags)) {
    BioPtr in(BIO_new_mem_buf(pMessage.data(), static_cast<int>(pMessage.size())));
    if (in && PKCS7_final(p7, in.get(), flags) == 1) {
      unsigned char* der = nullptr;
      const int len = i2d_PKCS7(p7, &der);
      if (len > 0) out.assign(reinterpret_cast<char*>(der), static_cast<size_t>(len));
      OPENSSL_free(der);
    }
  }
  PKCS7_free(p7);
  return out;
}
