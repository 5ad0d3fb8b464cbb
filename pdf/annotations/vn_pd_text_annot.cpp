/*
 * Backs a note's Open, State and StateModel with its dictionary. Each get rereads the entry into a
 * cached field and returns that field. Each set writes the dictionary when there is one, then the
 * field, so reads without a dictionary return the last value set.
 */
#include "pdf/annotations/vn_pd_text_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDTextAnnot::TvnPDTextAnnot() { SetAnnotType(TvnPDAnnotType::annotText); }

TvnPDTextAnnot::TvnPDTextAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotText);
}

bool TvnPDTextAnnot::GetOpen() {
  if (TvnPDDictionary* d = Dict()) {
    if (TvnPDBaseObject* o = d->LookUp("Open")) {
      // A present but non-boolean "Open" raises instead of being ignored; a missing entry keeps
      // the cached value, false for a new note.
      if (!o->IsBoolean()) throw PDModelException::ExBadAnnotation("Bad Annotation object");
      FOpen = static_cast<TvnPDBoolean*>(o)->GetValue();
    }
  }
  return FOpen;
}

void TvnPDTextAnnot::SetOpen(bool AValue) {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* o = d->LookUp("Open");
    // An existing boolean object is changed in place and flagged changed; a missing or non-boolean
    // entry is replaced by a new boolean object.
    if (o && o->IsBoolean()) {
      static_cast<TvnPDBoolean*>(o)->SetBool(AValue);
      o->SetIsChanged(true);
    } else {
      ReplaceEntry(d, "Open", std::make_unique<TvnPDBoolean>(AValue));
    }
    Touch(d);
  }
  FOpen = AValue;
}

// Shared by State and StateModel: AKey picks the entry and AField its cache, which is returned by
// reference.
const std::string& TvnPDTextAnnot::ReadState(const char* AKey, std::string& AField) {
  if (TvnPDDictionary* d = Dict()) {
    if (TvnPDBaseObject* s = d->LookUp(AKey)) {
      if (!s->IsString()) throw PDModelException::ExBadAnnotation("Bad Annotation object");
      // A new state is written in hex form, so the text is decoded to read
      // back what was set.
      AField = StringText(s);
    }
  }
  return AField;
}

void TvnPDTextAnnot::WriteState(const char* AKey, std::string& AField, const std::string& AValue) {
  if (TvnPDDictionary* d = Dict()) WriteText(d, AKey, AValue);
  AField = AValue;
}
