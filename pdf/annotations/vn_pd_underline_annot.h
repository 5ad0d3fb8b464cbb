#pragma once

#include "pdf/annotations/vn_pd_mark_up_annot.h"

// A text-markup annotation of "Subtype" "Underline" over a dictionary; new ones
// are made with TvnPDMarkUpAnnot(TvnMarkUpType).
class TvnPDUnderlineAnnot : public TvnPDMarkUpAnnot {
 public:
  TvnPDUnderlineAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
};
