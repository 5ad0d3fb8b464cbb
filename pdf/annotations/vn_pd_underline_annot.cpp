/*
 * Wraps an existing underline markup dictionary, setting the annotation type after the markup base
 * is built.
 */
#include "pdf/annotations/vn_pd_underline_annot.h"

TvnPDUnderlineAnnot::TvnPDUnderlineAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDMarkUpAnnot(AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotUnderline);
}
