/*
 * Keeps a rubber stamp annotation's name in step with the dictionary's "Name" entry. GetStampName
 * fills the cached name from "Name" while the cache is empty. SetStampName writes the dictionary
 * first and then the cache.
 */
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDRubberStampAnnot::TvnPDRubberStampAnnot() : FIconName(TvnRubberStampIcon::riDraft) {
  SetAnnotType(TvnPDAnnotType::annotStamp);
}

TvnPDRubberStampAnnot::TvnPDRubberStampAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                             TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotStamp);
  (void)FIconName;
}

const std::string& TvnPDRubberStampAnnot::GetStampName() {
  // Only an empty cache is refilled. A "Name" that is absent or is not a name leaves the cache
  // empty, so the lookup repeats on each call.
  if (FStampName.empty()) {
    if (TvnPDDictionary* d = Dict()) {
      TvnPDBaseObject* n = d->LookUp("Name");
      if (n && n->IsName()) FStampName = static_cast<TvnPDName*>(n)->GetValue();
    }
  }
  return FStampName;
}

void TvnPDRubberStampAnnot::SetStampName(const std::string& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteName(d, "Name", AValue);
  FStampName = AValue;
}
