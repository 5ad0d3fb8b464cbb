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
  const bool ok = p12 && PKCS12_parse(p12, Password.c_str(), &key, &cert, &ca) == 1;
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

std::string TvnPKCS7::GetCertificateName(const TvnCertificate& CertContext) {
  if (!CertContext.Cert) return {};
  // The simple display name, as the signature wrapper gives it: the common
  // name, else the organisational unit, organisation or e-mail attribute
  // (the first of each kind), else the subject's first attribute.
  const X509_NAME* name = X509_get_subject_name(CertContext.Cert);
  for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
    const int i = X509_NAME_get_index_by_NID(name, nid, -1);
    std::string text = i < 0 ? std::string() : EntryText(X509_NAME_get_entry(name, i));
    if (!text.empty()) return text;
  }
  return X509_NAME_entry_count(name) > 0 ? EntryText(X509_NAME_get_entry(name, 0)) : std::string();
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
