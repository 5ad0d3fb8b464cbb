#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/annotations/vn_crypt_api.h"
#include "pdf/graphics/vn_pd_element.h"
#include "pdf/objects/vn_types.h"

class TvnPDBaseDoc;
class TvnPDDictionary;
class TvnStore;

// What a visible signature shows; a set of them is a bit mask (bit n for
// value n).
enum TvnSigDisplayOption { sdoReason, sdoName, sdoDate, sdoLogo, sdoLabels, sdoLocation };
using TvnSigDisplayOptions = uint8_t;
constexpr TvnSigDisplayOptions kAllSigDisplayOptions = 63;
constexpr bool HasOption(TvnSigDisplayOptions ASet, TvnSigDisplayOption AOption) {
  return (ASet >> AOption) & 1;
}
enum TvnSigPropertyValueSource { pvsSignature, pvsCertificate, pvsDerived };

// The "SubFilter" text of a format, and the format of a text (any text but
// the three known ones gives sfPkcs7Sha1).
std::string SubfilterText(TvnSigSubfilter AValue);
TvnSigSubfilter SubfilterOf(std::string_view AText);

// The signer certificate that a validation yields, with its names and
// validity dates.
class TvnSigCertificate {
 public:
  TvnSigCertificate() = default;
  TvnSigCertificate(const TvnSigCertificate&) = delete;
  TvnSigCertificate& operator=(const TvnSigCertificate&) = delete;

  // The display name, followed by " <" e-mail ">" when the certificate has
  // an e-mail name that sorts after the display name (UTF-16 code units).
  const std::u16string& GetSigner();
  // The names in X.500 text ("CN=..., O=..., E=...").
  const std::u16string& GetSubject();
  const std::u16string& GetIssuer();
  // Local date-times (days since 1899-12-30); without a certificate the
  // last value computed (0 at first).
  double GetValidFrom();
  double GetValidTill();
  // Whether now lies outside the validity period; false without a
  // certificate.
  bool GetIsExpired() const;

  bool HasCertificate() const { return FCertContext != nullptr; }
  X509* GetCertContext() const { return FCertContext.get(); }
  // Takes a new signer certificate over; the cached names are dropped.
  void SetCertContext(TvnCertContext ACert);
  // The decoded signed message of the last validation.
  const std::string& GetContentString() const { return FContentString; }
  void SetContentString(std::string AValue) { FContentString = std::move(AValue); }

 private:
  TvnCertContext FCertContext;
  std::u16string FSigner, FSubject, FIssuer;
  bool FHasSigner = false, FHasSubject = false, FHasIssuer = false;
  std::string FContentString;
  double FNotBeforeDate = 0, FNotAfterDate = 0;
};

// One digital signature: the signer's data recorded for a new signature, or
// the entries of a signature dictionary read from a file, with its byte
// range, its contents and the outcome of their validation. A signature read
// from a file has the signature field's dictionary as its base object. The
// PFX password is wiped when the object goes.
class TvnPDSignature : public TvnPDElement {
 public:
  // Handler "Adobe.PPKLite", sfPkcs7Sha1, clFillFormFields, all six display
  // options.
  TvnPDSignature();
  TvnPDSignature(const std::string& AAuthorName, const std::string& AReason, const std::string& ALocation,
                 const std::string& AContactInfo, bool ACertifyDoc);
  TvnPDSignature(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDSignature() override;

  // The signature of a field dictionary: made from its "V" dictionary and
  // validated; none when "V" is no dictionary. Never raises on file data.
  static std::unique_ptr<TvnPDSignature> ReadFromField(TvnPDBaseDoc* ADoc, TvnPDElement* AParentElement,
                                                       TvnPDDictionary* AFieldDict);

  void GetByteOffset(uint32_t& O1, uint32_t& O2, uint32_t& O3, uint32_t& O4) const;
  void SetByteOffset(uint32_t O1, uint32_t O2, uint32_t O3, uint32_t O4);
  // Checks the contents against the signed bytes of the document's file and
  // sets IsValid. A byte range that is short or reaches outside the file,
  // contents that do not decode or verify, an "adbe.x509.rsa_sha1"
  // signature: not valid. Never raises on file data.
  void Validate();

  std::string Author, ContactInfo, Location, Reason, Name, Handler, PFXFileName, PFXPassword, Contents;
  bool CertifyDocument = false;
  bool Visible = false;
  TvnSigCertLevel CertLevel = clNoChange;
  TvnSigSubfilter SubFilter = sfX509RsaSha1;
  double DateTime = 0;  // days since 1899-12-30; 0 for none
  TvnSigDisplayOptions SigDispOptions = 0;
  TvnSigPropertyValueSource PropertyValueSource = pvsSignature;

  bool GetIsValid() const { return FIsValid; }
  TvnSigCertificate& GetCertificate() { return *FCertificate; }
  // Whether the "ByteRange" read had four entries.
  bool HasByteRange() const { return FHasByteRange; }

  // The decoded PKCS #7 bytes of hexadecimal contents: the digits cut
  // after the length the DER header gives (fill digits dropped, a signed
  // message that itself ends in "0" kept whole).
  static std::string DecodeContents(std::string_view AHex);
  // Reads "M": days since 1899-12-30, or 0 when the text gives no date.
  static double ParseDate(std::string_view AText);

 private:
  void SetDefaults();
  TvnStore* FileStore() const;

  uint32_t FOffset1 = 0, FOffset2 = 0, FOffset3 = 0, FOffset4 = 0;
  bool FHasByteRange = false;
  bool FIsValid = false;
  std::unique_ptr<TvnSigCertificate> FCertificate;
};

// The signatures of a document, lent by their fields.
class TvnPDSignatures {
 public:
  void Add(TvnPDSignature* AItem) { FItems.push_back(AItem); }
  size_t GetCount() const { return FItems.size(); }
  TvnPDSignature* GetItem(size_t AIndex) const { return AIndex < FItems.size() ? FItems[AIndex] : nullptr; }

 private:
  std::vector<TvnPDSignature*> FItems;
};
