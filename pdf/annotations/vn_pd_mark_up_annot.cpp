/*
 * Builds the text-markup annotations and writes one quadrilateral into their "QuadPoints". It also
 * keeps the unflipped numbers as comma-joined text, which the page parses when it writes a new
 * annotation.
 */
#include "pdf/annotations/vn_pd_mark_up_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDMarkUpAnnot::TvnPDMarkUpAnnot(TvnMarkUpType AMarkupType) {
  static constexpr TvnPDAnnotType kTypes[] = {TvnPDAnnotType::annotHighlight, TvnPDAnnotType::annotUnderline,
                                              TvnPDAnnotType::annotSquiggly, TvnPDAnnotType::annotStrikeOut};
  // kTypes follows TvnMarkUpType: maSquiggly picks annotSquiggly.
  SetAnnotType(kTypes[static_cast<size_t>(AMarkupType)]);
}

// The kind is not set here; subclasses such as the highlight set it.
TvnPDMarkUpAnnot::TvnPDMarkUpAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                   TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(AParentDoc, AParentElement, ABaseObject) {}

void TvnPDMarkUpAnnot::SetQuadPoints(double AFX1, double AFY1, double AFX2, double AFY2, double AFX3, double AFY3,
                                     double AFX4, double AFY4) {
  const double values[8] = {AFX1, AFY1, AFX2, AFY2, AFX3, AFY3, AFX4, AFY4};
  if (TvnPDDictionary* d = Dict()) {
    // The height is asked for whenever there is a dictionary, even when "QuadPoints" is missing.
    const double h = PageHeightForWrite();
    if (TvnPDArray* q = AsArray(d->LookUp("QuadPoints"))) {
      // Every element is replaced where it stands: later quadrilaterals
      // keep their places.
      for (size_t i = 0; i < 8; ++i) SetArrayReal(q, i, i % 2 == 1 ? h - values[i] : values[i], false);
      Touch(d);
    }
  }
  FQuadPoints.clear();
  for (size_t i = 0; i < 8; ++i) {
    if (i) FQuadPoints += ',';
    FQuadPoints += vnMethods::FormatNumber(values[i]);
  }
}
