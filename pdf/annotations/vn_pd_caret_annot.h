#pragma once

#include "pdf/annotations/vn_pd_annot.h"

enum class TvnCaretSymbol { csParagraph, csNone };

// A caret annotation ("Subtype" "Caret", ISO 32000-1, 12.5.6.11): its
// symbol "Sy", read on every request.
class TvnPDCaretAnnot : public TvnPDAnnot {
 public:
  TvnPDCaretAnnot();
  TvnPDCaretAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  TvnCaretSymbol GetCaretSymbol();
  void SetCaretSymbol(TvnCaretSymbol AValue);

 private:
  TvnCaretSymbol FSymbol = TvnCaretSymbol::csNone;
};
