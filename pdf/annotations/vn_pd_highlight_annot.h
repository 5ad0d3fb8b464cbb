#pragma once

#include "pdf/annotations/vn_pd_mark_up_annot.h"

// A text-markup annotation of "Subtype" "Highlight" over a dictionary; new ones
// are made with TvnPDMarkUpAnnot(TvnMarkUpType).
class TvnPDHighlightAnnot : public TvnPDMarkUpAnnot {
 public:
  TvnPDHighlightAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
};
