/*
 * Wraps an existing strike-out markup dictionary, setting the annotation type after the markup
 * base is built.
 */
#include "pdf/annotations/vn_pd_strike_out_annot.h"

TvnPDStrikeOutAnnot::TvnPDStrikeOutAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDMarkUpAnnot(AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotStrikeOut);
}
