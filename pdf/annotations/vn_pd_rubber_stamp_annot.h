#pragma once

#include <string>

#include "pdf/annotations/vn_pd_annot.h"

enum class TvnRubberStampIcon {
  riApproved,
  riExperimental,
  riNotApproved,
  riAsIs,
  riExpired,
  riNotForPublicRelease,
  riConfidential,
  riFinal,
  riSold,
  riDepartmental,
  riForComment,
  riTopSecret,
  riDraft,
  riForPublicRelease
};

// A rubber stamp annotation ("Subtype" "Stamp", ISO 32000-1, 12.5.6.12).
// StampName is the text of the "Name" name, read while none is kept.
// IconName is always riDraft, whatever "Name" says; setting it has no
// effect.
class TvnPDRubberStampAnnot : public TvnPDAnnot {
 public:
  TvnPDRubberStampAnnot();
  TvnPDRubberStampAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  TvnRubberStampIcon GetIconName() const { return TvnRubberStampIcon::riDraft; }
  void SetIconName(TvnRubberStampIcon) {}
  const std::string& GetStampName();
  void SetStampName(const std::string& AValue);

 private:
  TvnRubberStampIcon FIconName = TvnRubberStampIcon::riApproved;
  std::string FStampName;
};
