/*
 * Both constructors mark the kind as ink; the second wraps an existing dictionary.
 */
#include "pdf/annotations/vn_pd_ink_annot.h"

TvnPDInkAnnot::TvnPDInkAnnot() { SetAnnotType(TvnPDAnnotType::annotInk); }

TvnPDInkAnnot::TvnPDInkAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotInk);
}
