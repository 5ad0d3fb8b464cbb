/*
 * Wraps an existing squiggly markup dictionary, setting the annotation type after the markup base
 * is built.
 */
#include "pdf/annotations/vn_pd_squiggly_annot.h"

TvnPDSquigglyAnnot::TvnPDSquigglyAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDMarkUpAnnot(AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotSquiggly);
}
