/*
 * Signature form fields. Each one wraps an optional field dictionary and owns at most one
 * signature object, which is read lazily from the field's "V" dictionary or made new. Fill copies
 * the signer's data into that object and turns the field's colours and orientation into a look. It
 * then hands field, signature and look to vnSignatureFields::FillField, which writes the
 * appearance and the placeholder. The caption is kept both in "MK" "CA" and in a string of the
 * field, and a settings record zeroes its password when destroyed.
 */
#include "pdf/annotations/vn_pd_signature_field.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/annotations/vn_pd_signing.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

using namespace annot_internal;

namespace {

// A colour as the appearance draws it: an absent ("transparent") one
// reads as ADefault, so that the text is not drawn black on black.
void ColorOf(const TvnPDColorValue& AColor, double (&AOut)[3], double ADefault) {
  // Example: a DeviceGray colour with value 0.5 gives 0.5 0.5 0.5 after the copy below. A
  // transparent colour gives ADefault three times, whatever values it stores.
  for (int i = 0; i < 3; ++i)
    AOut[i] = AColor.ColorSpace == TvnPDColorSpaceType::Transparent ? ADefault : AColor.Value[static_cast<size_t>(i)];
  if (AColor.ColorSpace == TvnPDColorSpaceType::DeviceGray) AOut[1] = AOut[2] = AOut[0];
}

}  // namespace

TvnPDSignatureField::TvnPDSignatureField() { FFieldType = TvnFormFieldType::ftSignature; }

TvnPDSignatureField::TvnPDSignatureField(bool) : FSignature(std::make_unique<TvnPDSignature>()) {
  FFieldType = TvnFormFieldType::ftSignature;
}

TvnPDSignatureField::TvnPDSignatureField(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                         TvnPDBaseObject* ABaseObject)
    : TvnPDFormField(AParentDoc, AParentElement, ABaseObject) {
  FFieldType = TvnFormFieldType::ftSignature;
}

TvnPDSignatureField::~TvnPDSignatureField() = default;

bool TvnPDSignatureField::IsSigned() {
  TvnPDDictionary* d = FieldDict();
  // Only a dictionary counts, so a "V" that is absent or of another type gives false.
  return d && AsDict(d->LookUp("V")) != nullptr;
}

TvnPDSignature* TvnPDSignatureField::GetSignature() {
  // An empty read is not cached, so a later call reads again once the field has a document and a
  // dictionary.
  if (!FSignature) {
    TvnPDDocument* doc = Document();
    TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
    if (base && FieldDict()) FSignature = TvnPDSignature::ReadFromField(base, FParentElement, FieldDict());
  }
  return FSignature.get();
}

void TvnPDSignatureField::Fill(const std::string& APFXFileName, const std::string& APFXPassword,
                               const std::string& AReason, const std::string& ALocation,
                               const std::string& AContactInfo) {
  // A date of 0 means no date; DateDisplayText then gives empty text.
  Fill(APFXFileName, APFXPassword, 0, AReason, ALocation, AContactInfo);
}

void TvnPDSignatureField::Fill(const std::string& APFXFileName, const std::string& APFXPassword, double ADateTime,
                               const std::string& AReason, const std::string& ALocation,
                               const std::string& AContactInfo) {
  TvnPDDocument* doc = Document();
  TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
  TvnPDDictionary* field = FieldDict();
  if (!base || !field) throw PDBaseExceptions::ExInvalidObject("The signature field has no document");
  // The document held a signature before when any of its signature fields
  // has one with contents.
  base->SetIsSigned(doc->GetIsSigned());

  TvnPDSignature* sig = GetSignature();
  if (sig && sig->BaseObject()) return;  // signed already: not signed again
  if (!sig) {
    FSignature = std::make_unique<TvnPDSignature>();
    sig = FSignature.get();
  }
  sig->PFXFileName = APFXFileName;
  // The previous password is zeroed before the string is overwritten, so its bytes do not stay in
  // freed memory.
  SecureWipe(sig->PFXPassword);
  sig->PFXPassword = APFXPassword;
  sig->Reason = AReason;
  sig->Location = ALocation;
  sig->ContactInfo = AContactInfo;
  sig->DateTime = ADateTime;

  vnSignatureFields::TFieldLook look;
  look.Font = Font();
  // A transparent background becomes 1 1 1 and a transparent border 0 0 0.
  ColorOf(GetBackGroundColor(), look.Colors.Background, 1);
  ColorOf(GetBorderColor(), look.Colors.Border, 0);
  switch (GetOrientation()) {
    case TvnPDFormFieldOrientation::ffo0: look.Orientation = 0; break;
    case TvnPDFormFieldOrientation::ffo90: look.Orientation = 90; break;
    case TvnPDFormFieldOrientation::ffo180: look.Orientation = 180; break;
    case TvnPDFormFieldOrientation::ffo270: look.Orientation = 270; break;
  }
  // This may throw (bad certificate, refused sub filter, direct field dictionary). The signature
  // values set above then stay, and FVisible keeps its old value.
  vnSignatureFields::FillField(*base, *field, *sig, look);
  // FVisible takes FillField's decision from the field's Rect; without a usable Rect it is the
  // signature's earlier Visible.
  FVisible = sig->Visible;
}

std::string TvnPDSignatureField::GetNormalCaption() {
  // The dictionary wins whenever "MK" "CA" is a string. The kept value is overwritten then, so it
  // is still returned after that entry is gone.
  if (TvnPDDictionary* d = FieldDict()) {
    TvnPDDictionary* mk = AsDict(d->LookUp("MK"));
    TvnPDBaseObject* ca = mk ? mk->LookUp("CA") : nullptr;
    if (ca && ca->IsString()) FNormalCaption = static_cast<TvnPDString*>(ca)->GetHexToString();
  }
  return FNormalCaption;
}

void TvnPDSignatureField::SetNormalCaption(const std::string& AValue) {
  FNormalCaption = AValue;
  TvnPDDictionary* d = FieldDict();
  if (!d) return;
  TvnPDDictionary* mk = AsDict(d->LookUp("MK"));
  // A new empty "MK" is made when "MK" does not resolve to a dictionary.
  if (!mk) {
    d->Add("MK", std::make_unique<TvnPDDictionary>(d->GetParentDoc()));
    mk = AsDict(d->LookUp("MK"));
  }
  // Any existing "CA" is removed before the new one is added, and both dictionaries are marked
  // changed.
  mk->Remove("CA");
  mk->Add("CA", std::make_unique<TvnPDString>(AValue, false));
  mk->SetIsChanged(true);
  d->SetIsChanged(true);
}

TvnPDSignatureFieldSettings::~TvnPDSignatureFieldSettings() {
  // The password must not outlive its use in freed memory.
  volatile char* p = PFXPassWord.data();
  // The writes go through a volatile pointer so the zeroing stores are not dropped as dead writes
  // before the string is freed.
  for (size_t i = 0; i < PFXPassWord.size(); ++i) p[i] = 0;
}
