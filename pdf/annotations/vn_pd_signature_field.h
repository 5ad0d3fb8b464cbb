#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/objects/vn_types.h"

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

// A signature field ("FT" /Sig). The field model knows its kind, name and
// value; reading, signing and validating the signature it holds are built
// on top of this class by the signing code.
class TvnPDSignatureField : public TvnPDFormField {
 public:
  TvnPDSignatureField();
  TvnPDSignatureField(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDSignatureField>(); }

  // Whether "V" holds a signature dictionary (a field that was signed).
  bool IsSigned();
  TvnPDSignatureFieldSettings& Settings() { return FSettings; }

 private:
  TvnPDSignatureFieldSettings FSettings;
};
