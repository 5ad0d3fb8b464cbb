#pragma once

#include "pdf/annotations/vn_pd_mark_up_annot.h"

// A text-markup annotation of "Subtype" "StrikeOut" over a dictionary; new ones
// are made with TvnPDMarkUpAnnot(TvnMarkUpType).
class TvnPDStrikeOutAnnot : public TvnPDMarkUpAnnot {
 public:
  TvnPDStrikeOutAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
};
