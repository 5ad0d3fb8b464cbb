#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/objects/vn_object.h"
#include "pdf/objects/vn_pkcs7.h"

// A source of message bytes read in blocks: answers up to ACount bytes
// into ABuffer, 0 at the end.
class TvnMessageSource {
 public:
  virtual ~TvnMessageSource() = default;
  virtual size_t Read(uint8_t* ABuffer, size_t ACount) = 0;
};

// The PKCS #7 signed-message calls the signature objects use, over OpenSSL.
// Verification takes the signer's certificate from the message and checks
// the signature with it alone: no chain, no trust store, no revocation.
// Failures come back as none, 0, empty or false, never as exceptions. The
// object keeps no state; any number of calls and threads may share one.
class TvnWinCrypt : public TvnObject {
 public:
  // The store of the folder AStoreName (UTF-16 path), as
  // TvnPKCS7::OpenCertificateStorage opens it; none when it is no readable
  // folder.
  TvnCertStorePtr CertificateStoreOpen(const std::u16string& AStoreName);
  // The first certificate of the store whose subject (X.500 text) contains
  // ACertName, a new reference; none when the store does not open or no
  // certificate matches.
  TvnCertContext GetCertificateFromStore(const std::u16string& AStoreName, const std::u16string& ACertName);
  void FreeCertificateContext(TvnCertContext& ACert) { ACert.reset(); }

  // The DER-encoded PKCS #7 signed message over AMessage (sha1WithRSA, the
  // signer's certificate included, no attributes): the message inside, or
  // left out when AIsDetached. Empty on failure.
  std::string SignMessage(const TvnCertificate& ACert, std::string_view AMessage, bool AIsDetached);

  // Verifies a PKCS #7 signed message that carries its content: answers the
  // content's length and fills AContent and ACert (the signer's
  // certificate); 0 when the message does not verify (AContent empty, ACert
  // none).
  size_t VerifySignatureValue(std::string_view ASignedData, std::string& AContent, TvnCertContext& ACert);
  // Verifies a detached PKCS #7 signature over the bytes of AMessage (read
  // in blocks); ACert receives the signer's certificate when it verifies.
  bool VerifyDetechedSignatureValue(std::string_view ASignedData, TvnMessageSource& AMessage, TvnCertContext& ACert);
  bool VerifyDetechedSignatureValue(std::string_view ASignedData, std::string_view AMessage, TvnCertContext& ACert);
};

// Texts of a certificate as the signature objects show them.
namespace vnCertNames {
// The name's attributes in encoded order, "KEY=value" joined by ", "
// (several values of one attribute set by " + "): CN, L, O, OU, C, S (state
// or province), STREET, E (e-mail), T, G, I, SN, DC, SERIALNUMBER; other
// attributes by their dotted identifier. A value with a separator, quote,
// "=", "<", ">", "#", or blanks at either end is quoted, with its quotes
// doubled.
std::u16string X500Text(const X509* ACert, bool AIssuer);
// The simple display name: the subject's common name, else its
// organisational unit, organisation or e-mail attribute, else its first
// attribute; empty when the subject has none.
std::u16string SimpleDisplayName(const X509* ACert);
// The e-mail name: the first e-mail entry of the subject's alternative
// names, else the subject's e-mail attribute; empty when there is none.
std::u16string EmailName(const X509* ACert);
// Days since 1899-12-30 in local time (the fraction the time of day) of
// the certificate's start and end of validity; 0 when it cannot be read.
double NotBefore(const X509* ACert);
double NotAfter(const X509* ACert);
// Whether the current time lies outside the validity period.
bool IsExpired(const X509* ACert);
// UTF-8 to UTF-16 (bad sequences become U+FFFD; vnMethods::WideToUtf8 goes
// the other way).
std::u16string Utf8ToWide(std::string_view AText);
}  // namespace vnCertNames
