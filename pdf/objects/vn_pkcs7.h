#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pdf/objects/vn_object.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// A certificate with its private key, opened from a PFX (PKCS #12) file.
struct TvnCertificate {
  TvnCertificate() = default;
  ~TvnCertificate();
  TvnCertificate(const TvnCertificate&) = delete;
  TvnCertificate& operator=(const TvnCertificate&) = delete;
  X509* Cert = nullptr;      // owned
  EVP_PKEY* Key = nullptr;   // owned
};
using TvnCertificatePtr = std::unique_ptr<TvnCertificate>;

// PKCS #7 signing through OpenSSL: opens a certificate with its private key
// from a password-protected PFX file, computes SHA-1 digests and makes
// PKCS #7 signed-data objects (sha1WithRSA, the signer's certificate
// included, no authenticated attributes). Keeps no state; any thread may
// use its own instance.
class TvnPKCS7 : public TvnObject {
 public:
  // The first certificate of the file that has its private key, or none
  // when the file holds no such certificate. Raises
  // PDBaseExceptions::ExInvalidPassword "Invalid password!" when the file
  // is missing, unreadable, not a PFX file or protected by another
  // password. The password is not kept.
  TvnCertificatePtr GetPFXCertWithPvtKey(const std::string& pfxFileName, const std::string& Password);
  // The certificate's common name (its subject text when it has none).
  std::string GetCertificateName(const TvnCertificate& CertContext);
  // The SHA-1 digest (20 bytes); empty when the library refuses.
  std::string ComputeHash(std::string_view pMessage);
  // The DER-encoded signed-data object over pMessage: with the message as
  // its content, or without it when AIsDetached. Empty when signing fails.
  std::string SignMessage(const TvnCertificate& certContext, std::string_view pMessage, bool AIsDetached);
};
