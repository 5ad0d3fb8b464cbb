#include "pdf/graphics/vn_pd_gstate.h"

#include "pdf/objects/vn_pd_dictionary.h"

TvnPDGState::TvnPDGState(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                         std::string_view ATag)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject), FTag(ATag) {}

double TvnPDGState::ReadAlpha(const char* AKey, double& AField) {
  if (AField == -1 && FBaseObject && FBaseObject->IsDict()) {
    TvnPDBaseObject* o = static_cast<TvnPDDictionary*>(FBaseObject)->LookUp(AKey);
    if (o && o->IsReal())
      AField = static_cast<TvnPDReal*>(o)->GetValue();
    else if (o && o->IsInteger())
      AField = static_cast<double>(static_cast<TvnPDInteger*>(o)->GetValue());
  }
  return AField;
}

double TvnPDGState::GetStrokeAlpha() { return ReadAlpha("CA", FStrokeAlpha); }

double TvnPDGState::GetNonStrokeAlpha() { return ReadAlpha("ca", FNonStrokeAlpha); }

TvnPDBaseObject* TvnPDGState::GetSMask() {
  if (!FSMask && FBaseObject && FBaseObject->IsDict()) {
    TvnPDBaseObject* o = static_cast<TvnPDDictionary*>(FBaseObject)->LookUp("SMask");
    if (o && o->IsDict()) FSMask = o;
  }
  return FSMask;
}
