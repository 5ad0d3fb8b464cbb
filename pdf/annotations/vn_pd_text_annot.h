#pragma once

#include <string>

#include "pdf/annotations/vn_pd_annot.h"

// A text annotation, a note ("Subtype" "Text", ISO 32000-1, 12.5.6.4):
// "Open", "State" and "StateModel", each read on every request. Raises
// ExBadAnnotation when "Open" is not a boolean or a state entry not a
// string.
class TvnPDTextAnnot : public TvnPDAnnot {
 public:
  TvnPDTextAnnot();
  TvnPDTextAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  bool GetOpen();
  void SetOpen(bool AValue);
  const std::string& GetState() { return ReadState("State", FState); }
  void SetState(const std::string& AValue) { WriteState("State", FState, AValue); }
  const std::string& GetStateModel() { return ReadState("StateModel", FStateModel); }
  void SetStateModel(const std::string& AValue) { WriteState("StateModel", FStateModel, AValue); }

 private:
  const std::string& ReadState(const char* AKey, std::string& AField);
  void WriteState(const char* AKey, std::string& AField, const std::string& AValue);

  bool FOpen = false;
  std::string FState;
  std::string FStateModel;
};
