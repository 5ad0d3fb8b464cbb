#pragma once

#include "pdf/graphics/vn_pd_element.h"

enum TvnPDNameTreeType {
  nttDests,
  nttAppearence,
  nttJavaScript,
  nttPages,
  nttTemplates,
  nttIds,
  nttUrls,
  nttEmbeddedFiles,
  nttAlternatePresentations,
  nttRenditions
};

// The kind of one of the catalog's name trees. Carries only its kind: the
// document makes none (its name-tree operations answer none).
class TvnPDNameTree : public TvnPDElement {
 public:
  TvnPDNameTreeType GetTreeType() const { return FTreeType; }

 private:
  TvnPDNameTreeType FTreeType = nttDests;
};
