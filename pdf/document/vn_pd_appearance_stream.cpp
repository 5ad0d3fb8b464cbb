/*
 * Picks the stream that draws one annotation's normal appearance and finds where it goes.
 * FormXObject runs ChooseAppearance once. That reads the annotation's own "AP", or for a widget
 * without one its parent field's "AP". ChooseFrom then narrows "N" to one stream by appearance
 * state. DestRect reads "Rect" once and orders its horizontal edges on every call.
 */
#include "pdf/document/vn_pd_appearance_stream.h"

#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {
// A stream is not taken as a plain dictionary, even when it answers IsDict.
TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() && !AObject->IsStream() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}
}  // namespace

TvnPDAppearanceStream::TvnPDAppearanceStream(TvnPDDocument* AParentDoc, TvnPDDictionary* AAnnot,
                                             const std::string& AValue)
    : TvnPDElement(AParentDoc, nullptr, AAnnot), FValue(AValue) {}

TvnPDAppearanceStream::~TvnPDAppearanceStream() = default;

TvnPDRect* TvnPDAppearanceStream::DestRect() {
  auto* annot = static_cast<TvnPDDictionary*>(FBaseObject);
  // "Rect" is read only while nothing is cached; a missing or non-array entry is looked up again
  // on the next call.
  if (!FDestRect && annot) {
    TvnPDBaseObject* r = annot->LookUp("Rect");
    if (r && r->IsArray()) FDestRect = std::make_unique<TvnPDRect>(static_cast<TvnPDArray*>(r));
  }
  // Runs on every call: Left 200, Right 100 becomes Left 100, Right 200.
  if (FDestRect && FDestRect->Left() > FDestRect->Right()) {
    const double l = FDestRect->Left(), r = FDestRect->Right();
    FDestRect->SetLeft(r);
    FDestRect->SetRight(l);
  }
  return FDestRect.get();
}

bool TvnPDAppearanceStream::NeedAppearances() const {
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  TvnPDCatalog* catalog = doc ? doc->GetCatalog() : nullptr;
  TvnPDDictionary* form = catalog ? AsDict(catalog->GetAcroFormDict()) : nullptr;
  TvnPDBaseObject* flag = form ? form->LookUp("NeedAppearances") : nullptr;
  // True only when each link exists (document, catalog, AcroForm dictionary) and the flag is a
  // boolean true.
  return flag && flag->IsBoolean() && static_cast<TvnPDBoolean*>(flag)->GetValue();
}

TvnPDForm* TvnPDAppearanceStream::FormXObject() {
  if (!FChosen) {
    // Set before choosing, so a failed choice is cached as none and never retried.
    FChosen = true;
    // Whatever its /Subtype says, the chosen stream is drawn as a form.
    if (TvnPDBaseObject* stream = ChooseAppearance())
      FXObject = std::make_unique<TvnPDForm>(FParentDoc, this, stream);
  }
  return FXObject.get();
}

TvnPDBaseObject* TvnPDAppearanceStream::ChooseAppearance() {
  auto* annot = static_cast<TvnPDDictionary*>(FBaseObject);
  if (!annot) return nullptr;
  if (TvnPDDictionary* ap = AsDict(annot->LookUp("AP"))) return ChooseFrom(ap);
  // When the form asks for appearances to be regenerated, the parent's "AP" is not used as a
  // fallback.
  if (NeedAppearances()) return nullptr;
  // A widget without its own appearance is drawn from its field's.
  TvnPDDictionary* parent = AsDict(annot->LookUp("Parent"));
  if (!parent) return nullptr;
  TvnPDBaseObject* subtype = annot->LookUp("Subtype");
  // A missing "Subtype" is accepted; any other subtype than Widget gets no fallback.
  if (subtype && !subtype->IsName("Widget")) return nullptr;
  TvnPDDictionary* ap = AsDict(parent->LookUp("AP"));
  return ap ? ChooseFrom(ap) : nullptr;
}

TvnPDBaseObject* TvnPDAppearanceStream::ChooseFrom(TvnPDDictionary* AAP) {
  TvnPDBaseObject* n = AAP->LookUp("N");
  if (!n) return nullptr;
  // "N" as a dictionary maps states to streams; "N" as a stream is used directly.
  if (TvnPDDictionary* states = AsDict(n)) {
    // The "AS" name fills FValue once, so Value() reports the state that was drawn.
    if (FValue.empty()) {
      TvnPDBaseObject* as = static_cast<TvnPDDictionary*>(FBaseObject)->LookUp("AS");
      if (as && as->IsName()) FValue = static_cast<TvnPDName*>(as)->GetValue();
    }
    TvnPDBaseObject* chosen = FValue.empty() ? nullptr : states->LookUp(FValue);
    // A state that is missing from the dictionary falls back to "Off": "Yes" with only "Off"
    // present draws "Off", and with neither present there is no appearance.
    if (!chosen) chosen = states->LookUp("Off");
    n = chosen;
  }
  // Only a stream can be drawn: a state entry of another kind is damage.
  return n && n->IsStream() ? n : nullptr;
}
