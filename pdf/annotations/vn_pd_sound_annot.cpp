/*
 * Builds a sound annotation over a given document object and marks its annotation type as sound.
 */
#include "pdf/annotations/vn_pd_sound_annot.h"

TvnPDSoundAnnot::TvnPDSoundAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotSound);
}
