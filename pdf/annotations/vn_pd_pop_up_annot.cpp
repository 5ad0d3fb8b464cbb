/*
 * Builds a pop-up annotation over a loaded object, tagged annotPopup; nothing else is read.
 */
#include "pdf/annotations/vn_pd_pop_up_annot.h"

TvnPDPopUpAnnot::TvnPDPopUpAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotPopup);
}
