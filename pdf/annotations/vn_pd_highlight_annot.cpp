/*
 * Wraps an existing highlight dictionary and marks the object's kind as highlight.
 */
#include "pdf/annotations/vn_pd_highlight_annot.h"

TvnPDHighlightAnnot::TvnPDHighlightAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDMarkUpAnnot(AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotHighlight);
}
