/*
 * Builds TvnPDFSignature descriptions from a signature field's model signature. FromField copies
 * the text, subfilter and date values once, while GetIsValid and GetCertificate read the field's
 * signature again on each call. The certificate object is made in the constructor and is only
 * refreshed in place.
 */
#include "pdf/component/vn_pdf_level_action.h"

#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/annotations/vn_pd_signature_field.h"

TvnPDFSignature::TvnPDFSignature() : FCertificate(std::make_unique<TvnPDFSigCertificate>()) {}

TvnPDFSignature::~TvnPDFSignature() = default;

std::unique_ptr<TvnPDFSignature> TvnPDFSignature::FromField(TvnPDSignatureField* AField) {
  TvnPDSignature* model = AField ? AField->GetSignature() : nullptr;
  if (!model) return nullptr;
  auto out = std::make_unique<TvnPDFSignature>();
  out->FAuthor = model->Author;
  out->FContactInfo = model->ContactInfo;
  out->FLocation = model->Location;
  out->FReason = model->Reason;
  out->FHandler = model->Handler;
  out->FSubfilter = model->SubFilter;
  out->FDateTime = model->DateTime;
  out->FField = AField;
  // The certificate values are filled at once only for a signature that validates; otherwise they
  // wait for a later GetCertificate call.
  if (out->GetIsValid()) out->GetCertificate();
  return out;
}

bool TvnPDFSignature::GetIsValid() {
  if (TvnPDSignature* model = FField ? FField->GetSignature() : nullptr) FIsValid = model->GetIsValid();
  return FIsValid;
}

TvnPDFSigCertificate* TvnPDFSignature::GetCertificate() {
  TvnPDSignature* model = FField ? FField->GetSignature() : nullptr;
  if (!model) {
    // Dropping the object here is lasting: the refill below needs FCertificate to exist, and
    // nothing here makes it again.
    FCertificate.reset();
    return nullptr;
  }
  TvnSigCertificate& cert = model->GetCertificate();
  if (FCertificate && cert.HasCertificate()) {
    FCertificate->FSigner = cert.GetSigner();
    FCertificate->FSubject = cert.GetSubject();
    FCertificate->FIssuer = cert.GetIssuer();
    FCertificate->FNotBeforeDate = cert.GetValidFrom();
    FCertificate->FNotAfterDate = cert.GetValidTill();
    FCertificate->FExpired = cert.GetIsExpired();
  }
  return FCertificate.get();
}
