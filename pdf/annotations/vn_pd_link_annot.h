#pragma once

#include <memory>

#include "pdf/annotations/vn_pd_annot.h"

class TvnPDArray;
class TvnPDDestination;

enum class TvnLinkHighlightType { lhInvert, lhOutline, lhPush, lhNone };

// A link annotation ("Subtype" "Link", ISO 32000-1, 12.5.6.5): its action,
// destination and highlighting mode. The action and the destination are
// made from the dictionary once and owned by the link; what the getters
// answer is lent.
class TvnPDLinkAnnot : public TvnPDAnnot {
 public:
  TvnPDLinkAnnot();
  TvnPDLinkAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDLinkAnnot() override;

  // The action of an "A" dictionary, made on the first request that finds
  // one; none without.
  TvnPDAction* GetAction();
  void SetAction(std::unique_ptr<TvnPDAction> AValue);
  // "Dest", else the "D" of "A", as an explicit destination; none for a
  // named destination.
  TvnPDDestination* GetDestination();
  TvnLinkHighlightType GetHighLightType();
  void SetHighLightType(TvnLinkHighlightType AValue);
  TvnPDDictionary* GetDest() const { return nullptr; }
  TvnPDArray* GetQuadPoints() const { return nullptr; }

 private:
  TvnLinkHighlightType FHighLightType = TvnLinkHighlightType::lhInvert;
  std::unique_ptr<TvnPDAction> FAction;
  std::unique_ptr<TvnPDDestination> FDestination;
};
