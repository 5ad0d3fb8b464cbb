/*
 * Gives a link annotation its action, destination and highlight mode. The action and the
 * destination are made from the dictionary at most once and owned here. The highlight mode is read
 * from "H" on every call.
 */
#include "pdf/annotations/vn_pd_link_annot.h"

#include <array>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

namespace {
// "H" names in TvnLinkHighlightType order.
constexpr std::array<const char*, 4> kHighlightNames = {"I", "O", "P", "N"};
}  // namespace

TvnPDLinkAnnot::TvnPDLinkAnnot() { SetAnnotType(TvnPDAnnotType::annotLink); }

TvnPDLinkAnnot::TvnPDLinkAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotLink);
}

TvnPDLinkAnnot::~TvnPDLinkAnnot() = default;

TvnPDAction* TvnPDLinkAnnot::GetAction() {
  // Made once: an action handed out stays valid for the link's life.
  if (!FAction) {
    if (TvnPDDictionary* d = Dict()) {
      if (TvnPDDictionary* a = AsDict(d->LookUp("A"))) {
        // A document parent hands the action its base document; any other parent is passed on
        // unchanged. The element passed is the link's parent's parent.
        auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
        TvnObject* owner = doc ? static_cast<TvnObject*>(doc->GetBaseDoc()) : FParentDoc;
        FAction = TvnPDAction::MakeAction(owner, FParentElement ? FParentElement->ParentElement() : nullptr, a);
      }
    }
  }
  return FAction.get();
}

// Replacing frees the earlier action, so a pointer from an earlier GetAction no longer points to a
// live object.
void TvnPDLinkAnnot::SetAction(std::unique_ptr<TvnPDAction> AValue) { FAction = std::move(AValue); }

TvnPDDestination* TvnPDLinkAnnot::GetDestination() {
  if (!FDestination) {
    if (TvnPDDictionary* d = Dict()) {
      // Only arrays count; a "Dest" that is no array falls through to the "D" of "A".
      TvnPDArray* dest = AsArray(d->LookUp("Dest"));
      if (!dest)
        if (TvnPDDictionary* a = AsDict(d->LookUp("A"))) dest = AsArray(a->LookUp("D"));
      if (dest) FDestination = std::make_unique<TvnPDDestination>(FParentDoc, this, dest);
    }
  }
  return FDestination.get();
}

TvnLinkHighlightType TvnPDLinkAnnot::GetHighLightType() {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* h = d->LookUp("H");
    if (h && h->IsName()) {
      // An unknown name keeps the earlier mode; "O" gives lhOutline.
      for (size_t i = 0; i < kHighlightNames.size(); ++i)
        if (static_cast<TvnPDName*>(h)->GetValue() == kHighlightNames[i])
          FHighLightType = static_cast<TvnLinkHighlightType>(i);
    }
  }
  return FHighLightType;
}

void TvnPDLinkAnnot::SetHighLightType(TvnLinkHighlightType AValue) {
  FHighLightType = AValue;
  if (TvnPDDictionary* d = Dict()) WriteName(d, "H", kHighlightNames[static_cast<size_t>(AValue)]);
}
