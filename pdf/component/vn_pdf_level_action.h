#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/objects/vn_object.h"
#include "pdf/objects/vn_types.h"

class TvnPDFAction;
class TvnPDSignatureField;

namespace vnExPDFDoc {

enum TvnPageActionTriggers : uint8_t { aatBeforePageOpen, aatAfterPageClose };
enum TvnDocActionTriggers : uint8_t {
  aatBeforeDocClose,
  aatBeforeDocSave,
  aatAfterDocSave,
  aatBeforeDocPrint,
  aatAfterDocPrint,
  aatBeforeDocOpen
};

}  // namespace vnExPDFDoc

// An action for a page and the page event that runs it. The action belongs
// to the caller; the holder only refers to it.
class TvnPDFPageLevelAction : public TvnObject {
 public:
  TvnPDFAction* GetAdditionalAction() const { return FAdditionalAction; }
  void SetAdditionalAction(TvnPDFAction* AValue) { FAdditionalAction = AValue; }
  vnExPDFDoc::TvnPageActionTriggers GetTriggerType() const { return FTriggerType; }
  void SetTriggerType(vnExPDFDoc::TvnPageActionTriggers AValue) { FTriggerType = AValue; }

 private:
  TvnPDFAction* FAdditionalAction = nullptr;  // not owned
  vnExPDFDoc::TvnPageActionTriggers FTriggerType = vnExPDFDoc::aatBeforePageOpen;
};

// Actions for the document: an open action, and an additional action run
// on the document event TriggerType. The document's trigger is a value of
// its own: the page trigger it hides (reached as
// TvnPDFPageLevelAction::GetTriggerType) is kept apart and unchanged.
// The actions belong to the caller.
class TvnPDFDocumentLevelAction : public TvnPDFPageLevelAction {
 public:
  TvnPDFAction* GetOpenAction() const { return FOpenAction; }
  void SetOpenAction(TvnPDFAction* AValue) { FOpenAction = AValue; }
  vnExPDFDoc::TvnDocActionTriggers GetTriggerType() const { return FTriggerType; }
  void SetTriggerType(vnExPDFDoc::TvnDocActionTriggers AValue) { FTriggerType = AValue; }

 private:
  TvnPDFAction* FOpenAction = nullptr;  // not owned
  vnExPDFDoc::TvnDocActionTriggers FTriggerType = vnExPDFDoc::aatBeforeDocClose;
};

// The signer certificate of a signature as plain values, copied from the
// model's certificate (ContentString is never filled).
class TvnPDFSigCertificate : public TvnObject {
 public:
  const std::u16string& GetSigner() const { return FSigner; }
  const std::u16string& GetSubject() const { return FSubject; }
  const std::u16string& GetIssuer() const { return FIssuer; }
  const std::string& GetContentString() const { return FContentString; }
  // Local date-times, days since 1899-12-30.
  double GetValidFrom() const { return FNotBeforeDate; }
  double GetValidTill() const { return FNotAfterDate; }
  bool GetIsExpired() const { return FExpired; }

 private:
  friend class TvnPDFSignature;
  std::u16string FSigner, FSubject, FIssuer;
  std::string FContentString;
  double FNotBeforeDate = 0, FNotAfterDate = 0;
  bool FExpired = false;
};

// An existing digital signature as plain values copied from the model
// signature of a signature field when the description is made; no PFX
// file, password or key is copied. The field is the signature field
// description's model field and is not owned.
class TvnPDFSignature : public TvnObject {
 public:
  TvnPDFSignature();
  ~TvnPDFSignature() override;
  TvnPDFSignature(const TvnPDFSignature&) = delete;
  TvnPDFSignature& operator=(const TvnPDFSignature&) = delete;

  // The values of AField's signature (none when it has none).
  static std::unique_ptr<TvnPDFSignature> FromField(TvnPDSignatureField* AField);

  const std::string& GetAuthor() const { return FAuthor; }
  const std::string& GetContactInfo() const { return FContactInfo; }
  const std::string& GetLocation() const { return FLocation; }
  const std::string& GetReason() const { return FReason; }
  // The model's filter name.
  const std::string& GetHandler() const { return FHandler; }
  TvnSigSubfilter GetSubFilter() const { return FSubfilter; }
  double GetDateTime() const { return FDateTime; }
  TvnPDSignatureField* GetField() const { return FField; }
  // The field's signature's validation, kept; false for a new description.
  bool GetIsValid();
  // Filled from the model's certificate when it has one; null, for good,
  // once the field has no signature.
  TvnPDFSigCertificate* GetCertificate();

 private:
  std::string FAuthor, FContactInfo, FLocation, FReason, FHandler;
  TvnSigSubfilter FSubfilter = sfX509RsaSha1;
  double FDateTime = 0;
  TvnPDSignatureField* FField = nullptr;  // not owned
  bool FIsValid = false;
  std::unique_ptr<TvnPDFSigCertificate> FCertificate;
};
