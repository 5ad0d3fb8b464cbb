/*
 * Builds a screen annotation over a loaded object, tagged annotScreen, with only the base's
 * properties.
 */
#include "pdf/annotations/vn_pd_screen_annot.h"

TvnPDScreenAnnot::TvnPDScreenAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotScreen);
}
