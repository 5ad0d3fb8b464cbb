#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/objects/vn_types.h"

class TvnStream;

// What a signature field added to a page is to be signed with and shows:
// the signer's details, the certificate file and how the visible
// signature reads. The page copies it into the document's signing record
// when it writes the field's placeholder. The password is wiped when the
// settings go.
struct TvnPDSignatureFieldSettings {
  std::string Author, ContactInfo, Location, Reason;
  std::string Handler = "Adobe.PPKLite";
  std::string PFXFileName, PFXPassWord;
  TvnSigSubfilter SubFilter = sfPkcs7Sha1;
  double DateTime = 0;  // days since 1899-12-30; 0 for none
  bool Visible = false;
  // The display options: name, reason, location, date, labels (the logo
  // adds no line).
  bool ShowName = true, ShowReason = true, ShowLocation = true, ShowDate = true, ShowLabels = true, ShowLogo = true;
  // The certificate's name for the "Digitally signed by: " line, given by
  // the signing code once it opened the certificate file.
  std::string SignerName;
  ~TvnPDSignatureFieldSettings();
};

// A signature field ("FT" /Sig). It carries one signature object: read
// from the field's "V" dictionary and validated on first use, or made new
// for signing. Fill prepares the signing: a visible appearance when the
// field covers an area, a placeholder signature dictionary under "V" that
// the writer fills when the document is saved, and the document's signing
// record.
class TvnPDSignatureField : public TvnPDFormField {
 public:
  TvnPDSignatureField();
  // With a new signature object holding the defaults (the flag's value is
  // not used).
  explicit TvnPDSignatureField(bool DummyParameter);
  TvnPDSignatureField(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDSignatureField() override;

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDSignatureField>(); }

  // Whether "V" holds a signature dictionary (a field that was signed).
  bool IsSigned();

  // The signature object (owned by the field): the one held, else one read
  // from the "V" dictionary and validated; none without either. Never
  // raises on file data.
  TvnPDSignature* GetSignature();

  // Records the signer's data in the signature object and prepares the
  // signing of the document (see vnSignatureFields::FillField): the
  // document's IsSigned is updated first; a field whose signature was read
  // from the file is not signed again; a field without a signature object
  // gets one with the defaults. Raises ExInvalidPassword "Invalid
  // password!" when the certificate file does not open, and refuses
  // "adbe.x509.rsa_sha1"; the field and the document are then unchanged
  // but for IsSigned and the signature's values.
  void Fill(const std::string& APFXFileName, const std::string& APFXPassword, double ADateTime,
            const std::string& AReason, const std::string& ALocation, const std::string& AContactInfo);
  void Fill(const std::string& APFXFileName, const std::string& APFXPassword, const std::string& AReason,
            const std::string& ALocation, const std::string& AContactInfo);

  bool GetVisible() const { return FVisible; }
  void SetVisible(bool AValue) { FVisible = AValue; }
  bool GetIsBlank() const { return FIsBlank; }
  TvnStream* GetAppearanceImage() const { return FAppearanceImage; }
  void SetAppearanceImage(TvnStream* AValue) { FAppearanceImage = AValue; }
  const std::string& GetAppearanceText() const { return FAppearanceText; }
  void SetAppearanceText(const std::string& AValue) { FAppearanceText = AValue; }
  // "MK" "CA" of the field dictionary when both exist, else the kept value.
  std::string GetNormalCaption();
  // Keeps the value and writes "MK" "CA" (the "MK" made when absent).
  void SetNormalCaption(const std::string& AValue);

  // What a field added to a page is to be signed with and shows.
  TvnPDSignatureFieldSettings& Settings() { return FSettings; }

 private:
  TvnPDSignatureFieldSettings FSettings;
  std::string FNormalCaption;
  bool FVisible = false;
  bool FIsBlank = false;
  std::unique_ptr<TvnPDSignature> FSignature;
  TvnStream* FAppearanceImage = nullptr;  // not owned, not used
  std::string FAppearanceText;
};

// The signature fields of a document, lent by the catalog that owns them.
class TvnPDSignatureFields {
 public:
  void Add(TvnPDSignatureField* AItem) { FItems.push_back(AItem); }
  size_t GetCount() const { return FItems.size(); }
  TvnPDSignatureField* GetItem(size_t AIndex) const { return AIndex < FItems.size() ? FItems[AIndex] : nullptr; }

 private:
  std::vector<TvnPDSignatureField*> FItems;
};
