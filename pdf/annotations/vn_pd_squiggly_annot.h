#pragma once

#include "pdf/annotations/vn_pd_mark_up_annot.h"

// A text-markup annotation of "Subtype" "Squiggly" over a dictionary; new ones
// are made with TvnPDMarkUpAnnot(TvnMarkUpType).
class TvnPDSquigglyAnnot : public TvnPDMarkUpAnnot {
 public:
  TvnPDSquigglyAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
};
