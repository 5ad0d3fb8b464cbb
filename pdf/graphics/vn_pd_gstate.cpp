#include "pdf/graphics/vn_pd_gstate.h"

#include <iterator>

#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

TvnPDGState::TvnPDGState(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                         std::string_view ATag)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject), FTag(ATag) {}

double TvnPDGState::ReadAlpha(const char* AKey, double& AField) {
  if (AField == -1 && FBaseObject && FBaseObject->IsDict()) {
    // "CA" and "ca" differ only by case: the dictionary's look-up, which
    // falls back to any case, would answer one for the other.
    auto* d = static_cast<TvnPDDictionary*>(FBaseObject);
    TvnPDBaseObject* o = nullptr;
    for (size_t i = d->GetLength(); i > 0 && !o; --i)
      if (d->GetKey(i - 1) == AKey) o = d->GetValue(i - 1);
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

namespace {

bool BlendModeNamed(const std::string& AName, TvnBlendMode& AMode) {
  static const char* const kNames[] = {"Normal",     "Multiply",  "Screen",     "Overlay",   "Darken",     "Lighten",
                                       "ColorDodge", "ColorBurn", "HardLight",  "SoftLight", "Difference", "Exclusion",
                                       "Hue",        "Saturation", "Color",     "Luminosity"};
  if (AName == "Compatible") {
    AMode = TvnBlendMode::Normal;
    return true;
  }
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (AName == kNames[i]) {
      AMode = static_cast<TvnBlendMode>(i);
      return true;
    }
  return false;
}

}  // namespace

bool TvnPDGState::GetBlendMode(TvnBlendMode& AMode) const {
  if (!FBaseObject || !FBaseObject->IsDict()) return false;
  TvnPDBaseObject* bm = static_cast<TvnPDDictionary*>(FBaseObject)->LookUp("BM");
  if (bm && bm->IsName()) return BlendModeNamed(static_cast<TvnPDName*>(bm)->GetValue(), AMode);
  if (bm && bm->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(bm);
    // An array names fallbacks in order of preference.
    for (size_t i = 0; i < a->GetLength() && i < 16; ++i) {
      TvnPDBaseObject* e = a->Get(i);
      if (e && e->IsName() && BlendModeNamed(static_cast<TvnPDName*>(e)->GetValue(), AMode)) return true;
    }
  }
  return false;
}
