/*
 * Reads and writes a caret annotation's symbol entry Sy, keeping the last value in FSymbol so that
 * the getter still answers when there is no dictionary.
 */
#include "pdf/annotations/vn_pd_caret_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDCaretAnnot::TvnPDCaretAnnot() { SetAnnotType(TvnPDAnnotType::annotCaret); }

TvnPDCaretAnnot::TvnPDCaretAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotCaret);
}

TvnCaretSymbol TvnPDCaretAnnot::GetCaretSymbol() {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* sy = d->LookUp("Sy");
    // Only /P sets the cache; any other or missing Sy keeps the previous FSymbol.
    if (sy && sy->IsName("P")) FSymbol = TvnCaretSymbol::csParagraph;
  }
  return FSymbol;
}

void TvnPDCaretAnnot::SetCaretSymbol(TvnCaretSymbol AValue) {
  if (TvnPDDictionary* d = Dict()) WriteName(d, "Sy", AValue == TvnCaretSymbol::csParagraph ? "P" : "None");
  // The cache is updated even when there is no dictionary to write to.
  FSymbol = AValue;
}
