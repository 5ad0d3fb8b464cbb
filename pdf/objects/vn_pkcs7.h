#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// An owned reference to an OpenSSL certificate (a certificate context).
struct TvnCertContextFree {
  void operator()(X509* ACert) const;
};
using TvnCertContext = std::unique_ptr<X509, TvnCertContextFree>;

// The simple display name of a certificate's subject, UTF-8: the common
// name, else the organisational unit, organisation or e-mail attribute (the
// first of each kind), else the subject's first attribute; empty for none.
std::string CertificateDisplayName(const X509* ACert);
// An owned reference to an OpenSSL private key.
struct TvnPrivateKeyFree {
  void operator()(EVP_PKEY* AKey) const;
};
using TvnPrivateKey = std::unique_ptr<EVP_PKEY, TvnPrivateKeyFree>;

// A certificate store: certificates, each with its private key when the
// store has one for it (Keys[i] belongs to Certificates[i]; none for most).
// A PFX file opens as the store of its certificates and key; a "system
// store" is a folder of PEM certificates (".pem", ".crt", ".cer"), read in
// file-name order, without keys.
struct TvnCertStore {
  std::vector<TvnCertContext> Certificates;
  std::vector<TvnPrivateKey> Keys;  // always as long as Certificates
  void Add(TvnCertContext ACert, TvnPrivateKey AKey = nullptr) {
    Certificates.push_back(std::move(ACert));
    Keys.push_back(std::move(AKey));
  }
};
using TvnCertStorePtr = std::unique_ptr<TvnCertStore>;

// PKCS #7 signing through OpenSSL: opens a certificate with its private key
// from a password-protected PFX file, computes SHA-1 digests and makes
// PKCS #7 signed-data objects (sha1WithRSA, the signer's certificate
// included, no authenticated attributes). Keeps no state; any thread may
// use its own instance.
class TvnPKCS7 : public TvnObject {
 public:
  // The certificates and private key of a PFX file as a store; none when
  // the file is missing, unreadable, not a PFX file or protected by another
  // password, or when one of its key derivations (MAC, enciphered contents,
  // shrouded keys) asks for more than 10,000,000 iterations (refused before
  // any derivation runs). The password is not kept.
  TvnCertStorePtr GetPFXCertStore(const std::string& pfxFileName, const std::string& Password);
  // The first certificate of the file that has its private key, or none
  // when the file holds no such certificate. Raises
  // PDBaseExceptions::ExInvalidPassword "Invalid password!" when
  // GetPFXCertStore gives no store.
  TvnCertificatePtr GetPFXCertWithPvtKey(const std::string& pfxFileName, const std::string& Password);
  // The certificate's simple display name (UTF-8): the subject's common
  // name, else its organisational unit, organisation or e-mail attribute,
  // else its first attribute.
  std::string GetCertificateName(const TvnCertificate& CertContext);
  // The store of the folder AStoreName (a path, UTF-8): the certificates of
  // its PEM files; none when it is no readable folder. Files that hold no
  // PEM certificate are passed over.
  TvnCertStorePtr OpenCertificateStorage(const std::string& AStoreName);
  // Frees a store (with its certificates and keys) or a certificate; the
  // handle is empty afterwards.
  void CloseCertificateStorage(TvnCertStorePtr& hStore) { hStore.reset(); }
  void CloseCertificate(TvnCertificatePtr& hCert) { hCert.reset(); }
  // The SHA-1 digest (20 bytes); empty when the library refuses.
  std::string ComputeHash(std::string_view pMessage);
  // The DER-encoded signed-data object over pMessage: with the message as
  // its content, or without it when AIsDetached. Empty when signing fails.
  std::string SignMessage(const TvnCertificate& certContext, std::string_view pMessage, bool AIsDetached);
};
