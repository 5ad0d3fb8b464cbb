#pragma once

#include "pdf/annotations/vn_pd_annot.h"

// A screen annotation ("Subtype" "Screen"): the base's properties only.
class TvnPDScreenAnnot : public TvnPDAnnot {
 public:
  TvnPDScreenAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
};
