/*
 * Reads and writes a free-text annotation's intent and alignment, and lends its own font. Getters
 * look at "IT" and "Q" on each call and keep only what they recognise. Setters write the entry
 * when it is absent or already of the written kind, and keep the value in every case.
 */
#include "pdf/annotations/vn_pd_free_text_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

TvnPDFreeTextAnnot::TvnPDFreeTextAnnot() : FFont(std::make_unique<vnFont::TvnFont>()) {
  SetAnnotType(TvnPDAnnotType::annotFreeText);
}

TvnPDFreeTextAnnot::TvnPDFreeTextAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                       TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(AParentDoc, AParentElement, ABaseObject), FFont(std::make_unique<vnFont::TvnFont>()) {
  SetAnnotType(TvnPDAnnotType::annotFreeText);
}

TvnPDFreeTextAnnot::~TvnPDFreeTextAnnot() = default;

vnFont::TvnFont* TvnPDFreeTextAnnot::GetFont() {
  // Remade when absent, so the answer is never null.
  if (!FFont) FFont = std::make_unique<vnFont::TvnFont>();
  return FFont.get();
}

TvnFreeTextIntent TvnPDFreeTextAnnot::GetIntent() {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* it = d->LookUp("IT");
    // An unknown name, or a non-name, keeps the earlier value, which is ftNone at first.
    if (it && it->IsName("FreeTextCallout"))
      FIntent = TvnFreeTextIntent::ftCallout;
    else if (it && it->IsName("FreeTextTypeWriter"))
      FIntent = TvnFreeTextIntent::ftTypeWriter;
  }
  return FIntent;
}

void TvnPDFreeTextAnnot::SetIntent(TvnFreeTextIntent AValue) {
  if (TvnPDDictionary* d = Dict()) {
    const char* name = AValue == TvnFreeTextIntent::ftCallout      ? "FreeTextCallout"
                       : AValue == TvnFreeTextIntent::ftTypeWriter ? "FreeTextTypeWriter"
                                                                   : "";
    TvnPDBaseObject* it = d->LookUp("IT");
    // An "IT" of another kind is left alone, but the kept value still changes.
    if (!it || it->IsName()) WriteName(d, "IT", name);
  }
  FIntent = AValue;
}

TvnFreeTextAllign TvnPDFreeTextAnnot::GetTextAllign() {
  if (TvnPDDictionary* d = Dict()) {
    TvnPDBaseObject* q = d->LookUp("Q");
    if (q && q->IsInteger()) {
      const int64_t v = static_cast<TvnPDInteger*>(q)->GetValue();
      // A 0 keeps the value read or set before: after a read of 1, a "Q" of 0 still answers
      // ftCentered.
      if (v == 1) FTextAllign = TvnFreeTextAllign::ftCentered;
      if (v == 2) FTextAllign = TvnFreeTextAllign::ftRightJustified;
    }
  }
  return FTextAllign;
}

void TvnPDFreeTextAnnot::SetTextAllign(TvnFreeTextAllign AValue) {
  if (TvnPDDictionary* d = Dict()) {
    const int v = AValue == TvnFreeTextAllign::ftCentered ? 1 : AValue == TvnFreeTextAllign::ftRightJustified ? 2 : 0;
    TvnPDBaseObject* q = d->LookUp("Q");
    if (!q || q->IsInteger()) WriteInteger(d, "Q", v);
  }
  FTextAllign = AValue;
}
