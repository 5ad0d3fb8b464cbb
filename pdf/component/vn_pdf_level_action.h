#pragma once

#include <cstdint>

#include "pdf/objects/vn_object.h"

class TvnPDFAction;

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
