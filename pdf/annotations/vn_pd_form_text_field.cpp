/*
 * Text-field flags and the maximum length, each kept twice: in a cached member and in the field
 * dictionary. Each flag getter reads its bit from FFlag (not from "Ff" directly) when the field
 * has a dictionary, and otherwise answers the cached member. Each setter always updates the cached
 * member; only a true value with a dictionary ORs the bit into FFlag and rewrites "Ff", so setting
 * false never clears a bit. "MaxLen" is read only when it is an integer.
 */
#include "pdf/annotations/vn_pd_form_text_field.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

// The dictionary-less field has to name its kind itself; appearance code picks the text layout by
// FFieldType.
TvnPDFormTextField::TvnPDFormTextField() { FFieldType = TvnFormFieldType::ftText; }

TvnPDFormTextField::TvnPDFormTextField(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                       TvnPDBaseObject* ABaseObject)
    : TvnPDFormField(AParentDoc, AParentElement, ABaseObject) {}

// A field with a dictionary overwrites the cache from FFlag on every read, so FFlag must already
// hold the dictionary's flags.
bool TvnPDFormTextField::ReadBit(int32_t ABit, bool& ACached) {
  if (FieldDict()) ACached = (FFlag & ABit) != 0;
  return ACached;
}

// With AValue false, or without a dictionary, only the cache changes; FFlag and "Ff" keep any bit
// already set.
void TvnPDFormTextField::WriteBit(int32_t ABit, bool AValue, bool& ACached) {
  ACached = AValue;
  if (AValue && FieldDict()) {
    FFlag |= ABit;
    WriteFlags();
  }
}

bool TvnPDFormTextField::GetIsMultiLine() { return ReadBit(form_flags::kMultiLine, FIsMultiLine); }
void TvnPDFormTextField::SetIsMultiLine(bool AValue) { WriteBit(form_flags::kMultiLine, AValue, FIsMultiLine); }
bool TvnPDFormTextField::GetIsPasswordField() { return ReadBit(form_flags::kPassword, FisPasswordField); }
void TvnPDFormTextField::SetIsPasswordField(bool AValue) { WriteBit(form_flags::kPassword, AValue, FisPasswordField); }
bool TvnPDFormTextField::GetIsFileSelect() { return ReadBit(form_flags::kFileSelect, FIsFileSelect); }
void TvnPDFormTextField::SetIsFileSelect(bool AValue) { WriteBit(form_flags::kFileSelect, AValue, FIsFileSelect); }
bool TvnPDFormTextField::GetIsDoNotSpellCheck() { return ReadBit(form_flags::kDoNotSpellCheck, FIsDoNotSpellCheck); }
void TvnPDFormTextField::SetIsDoNotSpellCheck(bool AValue) {
  WriteBit(form_flags::kDoNotSpellCheck, AValue, FIsDoNotSpellCheck);
}
bool TvnPDFormTextField::GetIsDoNotScroll() { return ReadBit(form_flags::kDoNotScroll, FIsDoNotScroll); }
void TvnPDFormTextField::SetIsDoNotScroll(bool AValue) { WriteBit(form_flags::kDoNotScroll, AValue, FIsDoNotScroll); }

// Comb needs both the kComb bit and a positive MaxLen. For example, Ff with kComb and MaxLen 0
// gives false. A read only ever turns FIsComb on, never off.
bool TvnPDFormTextField::GetIsComb() {
  if (TvnPDDictionary* d = FieldDict()) {
    TvnPDBaseObject* m = d->LookUp("MaxLen");
    if (m && m->IsInteger()) FMaxLen = static_cast<int32_t>(static_cast<TvnPDInteger*>(m)->GetValue());
    if ((FFlag & form_flags::kComb) && FMaxLen > 0) FIsComb = true;
  }
  return FIsComb;
}

void TvnPDFormTextField::SetIsComb(bool AValue) { WriteBit(form_flags::kComb, AValue, FIsComb); }

// A non-integer or missing "MaxLen" leaves the cached length as it was.
int32_t TvnPDFormTextField::GetMaxLength() {
  if (TvnPDDictionary* d = FieldDict()) {
    TvnPDBaseObject* m = d->LookUp("MaxLen");
    if (m && m->IsInteger()) FMaxLen = static_cast<int32_t>(static_cast<TvnPDInteger*>(m)->GetValue());
  }
  return FMaxLen;
}

void TvnPDFormTextField::SetMaxLength(int32_t AValue) {
  FMaxLen = AValue;
  if (TvnPDDictionary* d = FieldDict()) WriteInteger(d, "MaxLen", AValue);
}
