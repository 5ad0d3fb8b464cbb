#pragma once

#include <string>

#include "pdf/annotations/vn_pd_annot.h"

// An ink annotation ("Subtype" "Ink", ISO 32000-1, 12.5.6.13). InkList is a
// kept text (numbers joined by ",") that the page turns into "InkList"
// when it writes a new ink annotation; the dictionary's is not read.
class TvnPDInkAnnot : public TvnPDAnnot {
 public:
  TvnPDInkAnnot();
  TvnPDInkAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  const std::string& GetInkList() const { return FInkList; }
  void SetInkList(const std::string& AValue) { FInkList = AValue; }

 private:
  std::string FInkList;
};
