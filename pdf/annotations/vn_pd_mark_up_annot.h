#pragma once

#include <string>

#include "pdf/annotations/vn_pd_annot.h"

enum class TvnMarkUpType { maHighlight, maUnderline, maSquiggly, maStrikeOut };

// The text-markup annotations (ISO 32000-1, 12.5.6.10): highlight,
// underline, squiggly and strike-out. SetQuadPoints takes the four corners
// of one quadrilateral with y measured from the top of the page and writes
// H - y into "QuadPoints"; GetQuadPoints answers the text of the last
// values set (the dictionary's are not read). Raises ExBadAnnotation from
// SetQuadPoints over a dictionary without a page.
class TvnPDMarkUpAnnot : public TvnPDAnnot {
 public:
  explicit TvnPDMarkUpAnnot(TvnMarkUpType AMarkupType);
  TvnPDMarkUpAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  const std::string& GetQuadPoints() const { return FQuadPoints; }
  void SetQuadPoints(double AFX1, double AFY1, double AFX2, double AFY2, double AFX3, double AFY3, double AFX4,
                     double AFY4);

 private:
  std::string FQuadPoints;
};
