#include "pdf/objects/vn_pkcs7.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "pdf/objects/pd_base_exceptions.h"

namespace {

// A PFX file is small; anything larger is not one.
constexpr std::streamsize kMaxPfxSize = 16 * 1024 * 1024;

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

}  // namespace

TvnCertificate::~TvnCertificate() {
  X509_free(Cert);
  EVP_PKEY_free(Key);
}

TvnCertificatePtr TvnPKCS7::GetPFXCertWithPvtKey(const std::string& pfxFileName, const std::string& Password) {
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
  if (!ok) throw PDBaseExceptions::ExInvalidPassword("Invalid password!");
  sk_X509_pop_free(ca, X509_free);
  auto result = std::make_unique<TvnCertificate>();
  result->Cert = cert;
  result->Key = key;
  if (!cert || !key || X509_check_private_key(cert, key) != 1) return nullptr;
  return result;
}

std::string TvnPKCS7::GetCertificateName(const TvnCertificate& CertContext) {
  if (!CertContext.Cert) return {};
  X509_NAME* name = X509_get_subject_name(CertContext.Cert);
  char buf[256] = {};
  if (X509_NAME_get_text_by_NID(name, NID_commonName, buf, sizeof buf) > 0) return buf;
  X509_NAME_oneline(name, buf, sizeof buf);
  return buf;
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
