#pragma once

#include "pdf/annotations/vn_pd_annot.h"

// A pop-up annotation ("Subtype" "Popup"). Its properties keep the values
// they start with (closed, no parent): the dictionary is neither read nor
// written and the setters have no effect.
class TvnPDPopUpAnnot : public TvnPDAnnot {
 public:
  TvnPDPopUpAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  bool GetIsOpen() const { return FIsOpen; }
  void SetIsOpen(bool) {}
  // Lent; never set.
  TvnPDAnnot* GetParent() const { return FParent; }
  void SetParent(TvnPDAnnot*) {}

 private:
  bool FIsOpen = false;
  TvnPDAnnot* FParent = nullptr;  // not owned
};
