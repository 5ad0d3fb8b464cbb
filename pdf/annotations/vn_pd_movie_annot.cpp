/*
 * Wraps an existing movie dictionary, passing TReferencesOnly to the base, and marks the kind as
 * movie.
 */
#include "pdf/annotations/vn_pd_movie_annot.h"

TvnPDMovieAnnot::TvnPDMovieAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotMovie);
}
