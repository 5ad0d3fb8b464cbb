// The component's form-field records and look-ups: a TvnFormField record or
// a description of the field's kind over the document's own model field.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {

// The field as model class T, or null when the record has no field or the field is of another
// class; the typed getters and setters below use this so that a field of the wrong kind gets no
// change and answers 0, false or an empty value.
template <class T>
T* As(TvnPDFormField* AField) {
  return dynamic_cast<T*>(AField);
}

// Only an object that reports itself a dictionary is cast; null or any other object gives null, so
// callers can skip the dictionary write.
TvnPDDictionary* DictOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// Sets or clears one field flag ("Ff") bit in the model and its dictionary.
void SetFieldFlagBit(TvnPDFormField* AField, int32_t ABit, bool AOn) {
  // ABit is a mask, not a bit number: with flags 5 and mask 4, turning it off gives 1, and turning
  // mask 2 on gives 7.
  if (!AField) return;
  int32_t flags = AField->GetFlag();
  flags = AOn ? (flags | ABit) : (flags & ~ABit);
  AField->SetFlag(flags);
  // The same value goes into the field's "Ff" entry so the stored object agrees with the model;
  // when the base object is not a dictionary, only the model changes.
  if (TvnPDDictionary* d = DictOf(AField->BaseObject())) d->SetKeyValue("Ff", std::make_unique<TvnPDInteger>(flags));
}

// A byte-by-byte lower-casing through std::tolower. The cast to unsigned char keeps bytes above
// 127 valid arguments, and in the default C locale only A to Z change.
std::string Lower(std::string AText) {
  std::transform(AText.begin(), AText.end(), AText.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return AText;
}

// A description of the kind of AField, referring to it without owning it.
std::unique_ptr<TvnPDFFormField> DescriptionOf(TvnPDFormField* AField, int32_t APage) {
  std::unique_ptr<TvnPDFFormField> d;
  // Each model kind gets its own description class, and every description refers to AField without
  // owning it.
  switch (AField->GetFormFieldType()) {
    case TvnFormFieldType::ftText: d = std::make_unique<TvnPDFFormTextField>(AField); break;
    case TvnFormFieldType::ftCheckBox: d = std::make_unique<TvnPDFFormCheckBox>(AField); break;
    case TvnFormFieldType::ftRadio: d = std::make_unique<TvnPDFFormRadioButton>(AField); break;
    case TvnFormFieldType::ftButton: d = std::make_unique<TvnPDFFormPushButton>(AField); break;
    case TvnFormFieldType::ftSignature: d = std::make_unique<TvnPDFFormSignature>(AField); break;
    case TvnFormFieldType::ftListBox: d = std::make_unique<TvnPDFFormListBox>(AField); break;
    case TvnFormFieldType::ftComboBox: d = std::make_unique<TvnPDFFormComboBox>(AField); break;
  }
  // A field type that none of the cases names still gets a plain description, so callers never
  // receive null from here.
  if (!d) d = std::make_unique<TvnPDFFormField>(AField);
  d->SetPageNum(APage);
  return d;
}

// ALowerName must already be lower-cased. The short name is tried before the fully qualified one.
// Both are narrowed with WideToAnsi, and callers catch the EQuillwork that reading a name can
// raise.
bool DescriptionMatches(TvnPDFFormField& ADescription, const std::string& ALowerName) {
  const std::string name = Lower(vnMethods::WideToAnsi(ADescription.GetFieldName()));
  if (name == ALowerName) return true;
  return Lower(vnMethods::WideToAnsi(ADescription.GetQualifiedName())) == ALowerName;
}

}  // namespace

// ---- TvnFormField ----

std::string TvnFormField::GetFieldName() const { return FFormField ? FFormField->GetFieldName() : std::string(); }
// Like every accessor of the record, a setter without a model field does nothing, and a getter
// answers an empty or default value.
void TvnFormField::SetFieldName(const std::string& AValue) {
  if (FFormField) FFormField->SetFieldName(AValue);
}
std::string TvnFormField::GetQualifiedName() const {
  return FFormField ? FFormField->GetFullQualifiedName() : std::string();
}
void TvnFormField::SetQualifiedName(const std::string& AValue) {
  if (FFormField) FFormField->SetFullQualifiedName(AValue);
}
std::u16string TvnFormField::GetFieldValue() const { return FFormField ? FFormField->GetValue() : std::u16string(); }
void TvnFormField::SetFieldValue(const std::u16string& AValue) {
  if (FFormField) FFormField->SetValue(AValue);
}
std::string TvnFormField::GetDefaultValue() const {
  return FFormField ? FFormField->GetDefaultValue() : std::string();
}
void TvnFormField::SetDefaultValue(const std::string& AValue) {
  if (FFormField) FFormField->SetDefaultValue(AValue);
}

// The model kinds map one for one onto the component's kinds; no field, or a value no case names,
// reads as ftText.
vnExPDFDoc::TvnPDFFormFieldType TvnFormField::GetFieldType() const {
  if (!FFormField) return vnExPDFDoc::ftText;
  switch (FFormField->GetFormFieldType()) {
    case TvnFormFieldType::ftText: return vnExPDFDoc::ftText;
    case TvnFormFieldType::ftCheckBox: return vnExPDFDoc::ftCheckBox;
    case TvnFormFieldType::ftRadio: return vnExPDFDoc::ftRadio;
    case TvnFormFieldType::ftButton: return vnExPDFDoc::ftButton;
    case TvnFormFieldType::ftSignature: return vnExPDFDoc::ftSignature;
    case TvnFormFieldType::ftListBox: return vnExPDFDoc::ftListBox;
    case TvnFormFieldType::ftComboBox: return vnExPDFDoc::ftComboBox;
  }
  return vnExPDFDoc::ftText;
}

// Only text fields have a maximum length; any other kind answers 0, and setting it there does
// nothing.
int32_t TvnFormField::GetMaxLen() const {
  auto* t = As<TvnPDFormTextField>(FFormField);
  return t ? t->GetMaxLength() : 0;
}
void TvnFormField::SetMaxLen(int32_t AValue) {
  if (auto* t = As<TvnPDFormTextField>(FFormField)) t->SetMaxLength(AValue);
}
bool TvnFormField::GetIsComb() const {
  auto* t = As<TvnPDFormTextField>(FFormField);
  return t && t->GetIsComb();
}
void TvnFormField::SetIsComb(bool AValue) {
  if (auto* t = As<TvnPDFormTextField>(FFormField)) t->SetIsComb(AValue);
}
bool TvnFormField::GetMultiLine() const {
  auto* t = As<TvnPDFormTextField>(FFormField);
  return t && t->GetIsMultiLine();
}
void TvnFormField::SetMultiLine(bool AValue) {
  if (auto* t = As<TvnPDFormTextField>(FFormField)) t->SetIsMultiLine(AValue);
}
std::string TvnFormField::GetFieldDescription() const {
  return FFormField ? FFormField->GetAltFieldName() : std::string();
}
void TvnFormField::SetFieldDescription(const std::string& AValue) {
  if (FFormField) FFormField->SetAltFieldName(AValue);
}

// The list is rebuilt on every call and owned by the record, so a pointer from an earlier call
// dies here. Choice boxes are checked before radio buttons, and any other kind answers null.
const std::vector<std::string>* TvnFormField::GetAllowedValues() {
  FAllowedValues.reset();
  if (auto* c = As<TvnPDFormChoiceBox>(FFormField)) {
    FAllowedValues = std::make_unique<std::vector<std::string>>();
    for (int32_t i = 0, n = c->OptionCount(); i < n; ++i) FAllowedValues->push_back(c->GetOptions(i));
  } else if (auto* r = As<TvnPDFormRadioButton>(FFormField)) {
    FAllowedValues = std::make_unique<std::vector<std::string>>();
    for (int32_t i = 0, n = r->OptionCount(); i < n; ++i) FAllowedValues->push_back(r->GetOptions(i));
  }
  return FAllowedValues.get();
}

void TvnFormField::SetAllowedValues(const std::vector<std::string>& AValue) {
  // A copy first: AValue may be the list this record answered.
  const std::vector<std::string> values = AValue;
  // Option i of the field is written from values[i]. Only indices 0 to size-1 are written. A field
  // that is neither a choice box nor a radio button returns with the cached list left empty.
  if (FAllowedValues) FAllowedValues->clear();
  if (auto* c = As<TvnPDFormChoiceBox>(FFormField)) {
    for (size_t i = 0; i < values.size(); ++i) c->SetOptions(static_cast<int32_t>(i), values[i]);
  } else if (auto* r = As<TvnPDFormRadioButton>(FFormField)) {
    for (size_t i = 0; i < values.size(); ++i) r->SetOptions(static_cast<int32_t>(i), values[i]);
  } else {
    return;
  }
  // A list a caller got from GetAllowedValues now shows the new values.
  if (FAllowedValues) *FAllowedValues = values;
}

// The cached font info is refreshed from the model font on each call. Without a field it keeps
// whatever it held before.
TvnFontInfo& TvnFormField::GetDefaultFont() {
  if (FFormField) {
    const vnFont::TvnFont& font = FFormField->Font();
    FDefaultFont.SetName(font.GetName());
    FDefaultFont.SetActualSize(font.GetSize());
    FDefaultFont.SetColor(ColorToString(font.GetColor()));
  }
  return FDefaultFont;
}

// Model values 0 to 2 pass through; any other value, for example 3, reads as left-justified.
vnExPDFDoc::TvnPDFFieldJustification TvnFormField::GetJustification() const {
  if (!FFormField) return TvnFieldJustification::fjLeftJustified;
  const auto n = static_cast<unsigned>(FFormField->GetJustification());
  return n <= 2 ? static_cast<TvnFieldJustification>(n) : TvnFieldJustification::fjLeftJustified;
}
void TvnFormField::SetJustification(vnExPDFDoc::TvnPDFFieldJustification AValue) {
  // An out-of-range justification is ignored rather than stored.
  if (FFormField && static_cast<unsigned>(AValue) <= 2) FFormField->SetJustification(AValue);
}

bool TvnFormField::GetReadOnly() const { return FFormField && FFormField->GetIsReadOnly(); }
void TvnFormField::SetReadOnly(bool AValue) {
  if (!FFormField) return;
  FFormField->SetIsReadOnly(AValue);
  // Clearing read-only also clears the mask in the field's "Ff" entry. Setting it goes only
  // through the model setter.
  if (!AValue) SetFieldFlagBit(FFormField, form_flags::kReadOnly, false);
}

bool TvnFormField::GetVisible() const {
  // Only the invisible flag is consulted, so a field marked hidden but not invisible reads as
  // visible. SetVisible moves both flags together.
  return !(GetAdditionalPreferences() & vnExPDFDoc::Pref(vnExPDFDoc::afpInvisible));
}
void TvnFormField::SetVisible(bool AValue) {
  vnExPDFDoc::TvnAdditionalPreferences p = GetAdditionalPreferences();
  const auto both = vnExPDFDoc::Pref(vnExPDFDoc::afpInvisible) | vnExPDFDoc::Pref(vnExPDFDoc::afpHidden);
  p = AValue ? (p & ~both) : (p | both);
  SetAdditionalPreferences(p);
}
bool TvnFormField::GetPrintable() const {
  return GetAdditionalPreferences() & vnExPDFDoc::Pref(vnExPDFDoc::afpPrint);
}
void TvnFormField::SetPrintable(bool AValue) {
  vnExPDFDoc::TvnAdditionalPreferences p = GetAdditionalPreferences();
  const auto print = vnExPDFDoc::Pref(vnExPDFDoc::afpPrint), noPrint = vnExPDFDoc::Pref(vnExPDFDoc::afpNoPrint);
  // Print and no-print are kept exclusive: turning printing on sets print and drops no-print, and
  // turning it off does the reverse.
  p = AValue ? ((p | print) & ~noPrint) : ((p & ~print) | noPrint);
  SetAdditionalPreferences(p);
}

namespace {

// The first action of the field when it submits the form.
TvnPDSubmitFormAction* FirstSubmitAction(TvnPDFormField* AField) {
  // Only the field's first action is looked at. When it is not a submit-form action, the URL reads
  // empty and setting it does nothing, even if a later action submits.
  if (!AField) return nullptr;
  auto& actions = AField->GetActions();
  return actions.empty() ? nullptr : dynamic_cast<TvnPDSubmitFormAction*>(actions[0].get());
}

}  // namespace

std::string TvnFormField::GetSubmitURL() const {
  TvnPDSubmitFormAction* a = FirstSubmitAction(FFormField);
  return a ? a->GetURL() : std::string();
}
void TvnFormField::SetSubmitURL(const std::string& AValue) {
  if (TvnPDSubmitFormAction* a = FirstSubmitAction(FFormField)) a->SetURL(AValue);
}

vnPDFUtils::TvnRect TvnFormField::GetFieldRect() const {
  TvnPDRect* r = FFormField ? FFormField->GetRect() : nullptr;
  if (!r) return {};
  // Coordinates are copied as the model rectangle holds them, without unit conversion. A field
  // without a rectangle gives a default-constructed rectangle.
  return {r->Left(), r->Top(), r->Right(), r->Bottom()};
}

// The record reads and writes the annotation flags as a description does.
vnExPDFDoc::TvnAdditionalPreferences TvnFormField::GetAdditionalPreferences() const {
  // A temporary description over the same field reuses its annotation-flag logic. It does not own
  // the field, so the field outlives it.
  return TvnPDFFormField(FFormField).GetAdditionalPreferences();
}
void TvnFormField::SetAdditionalPreferences(vnExPDFDoc::TvnAdditionalPreferences AValue) {
  TvnPDFFormField(FFormField).SetAdditionalPreferences(AValue);
}

bool TvnFormField::GetTransparent() const { return FFormField && FFormField->GetTransparent(); }
void TvnFormField::SetTransparent(bool AValue) {
  if (FFormField) FFormField->SetTransparent(AValue);
}

TColor TvnFormField::GetBackgroundColor() const {
  if (!FFormField) return 0;
  const TvnPDColorValue c = FFormField->GetBackGroundColor();
  auto byte = [](double v) { return static_cast<TColor>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(c.Value[0]) | byte(c.Value[1]) << 8 | byte(c.Value[2]) << 16;
}
// This is the inverse of the getter: 0x0080FF becomes (1.0, 128/255, 0), which reads back as
// 0x0080FF.
void TvnFormField::SetBackgroundColor(TColor AValue) {
  if (!FFormField) return;
  TvnPDColorValue c;
  c.ColorSpace = TvnPDColorSpaceType::DeviceRGB;
  c.Value[0] = (AValue & 0xFF) / 255.0;
  c.Value[1] = ((AValue >> 8) & 0xFF) / 255.0;
  c.Value[2] = ((AValue >> 16) & 0xFF) / 255.0;
  FFormField->SetBackGroundColor(c);
}

TvnBorderAttribute& TvnFormField::GetBorderAttribute() {
  if (FFormField) {
    FBorderAttribute.SetBorderWidth(FFormField->GetBorderWidth());
    // A model style beyond bsUnderline has no component value, so the cached attribute keeps its
    // previous style.
    const auto n = static_cast<unsigned>(FFormField->GetBorderStyle());
    if (n <= vnExPDFDoc::bsUnderline) FBorderAttribute.SetBorderStyle(static_cast<vnExPDFDoc::TvnAnnotBorderStyle>(n));
  }
  return FBorderAttribute;
}
void TvnFormField::SetBorderAttribute(const TvnBorderAttribute& AValue) {
  if (!FFormField) return;
  FFormField->SetBorderWidth(AValue.GetBorderWidth());
  FFormField->SetBorderStyle(static_cast<TvnAnnotBorderStyle>(AValue.GetBorderStyle()));
}

// Read from the model's preference set but written as the Ff mask, so both the model and the
// dictionary change.
bool TvnFormField::GetRequired() const {
  return FFormField && FFormField->GetPreferences().Has(TvnAcroFieldPreferencesType::afpdRequired);
}
void TvnFormField::SetRequired(bool AValue) { SetFieldFlagBit(FFormField, form_flags::kRequired, AValue); }

TvnPDFormFieldOrientation TvnFormField::GetOrientation() const {
  return FFormField ? FFormField->GetOrientation() : TvnPDFormFieldOrientation::ffo0;
}

// Counts radio-button items only; choice boxes answer 0 here, although GetAllowedValues lists
// their options.
int32_t TvnFormField::GetOptionCount() const {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  return r ? r->GetItemCount() : 0;
}

bool TvnFormField::GetIsChecked() const {
  auto* c = As<TvnPDFormCheckBox>(FFormField);
  return c && c->GetIsChecked();
}
void TvnFormField::SetIsChecken(bool AValue) {
  // Only check boxes are affected.
  if (auto* c = As<TvnPDFormCheckBox>(FFormField)) c->SetIsChecked(AValue);
}
std::string TvnFormField::GetOptions(int32_t AIndex) const {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  return r ? r->GetOptions(AIndex) : std::string();
}

namespace {

TvnPDSignatureField* SignatureFieldOf(TvnPDFormField* AField) {
  // A record without a field also fails the cast, so both Fill forms raise EAcroFormError for
  // anything but a signature field instead of doing nothing.
  auto* s = dynamic_cast<TvnPDSignatureField*>(AField);
  if (!s) throw EAcroFormError("The field is not a signature field");
  return s;
}

}  // namespace

void TvnFormField::Fill(const std::string& APFXFileName, const std::string& APFXPassword, double ADateTime,
                        const std::string& AReason, const std::string& ALocation, const std::string& AContactInfo) {
  SignatureFieldOf(FFormField)->Fill(APFXFileName, APFXPassword, ADateTime, AReason, ALocation, AContactInfo);
}
void TvnFormField::Fill(const std::string& APFXFileName, const std::string& APFXPassword, const std::string& AReason,
                        const std::string& ALocation, const std::string& AContactInfo) {
  SignatureFieldOf(FFormField)->Fill(APFXFileName, APFXPassword, AReason, ALocation, AContactInfo);
}

// ---- Look-ups of TvnExPDFDocument ----

std::unique_ptr<TvnFormField> TvnExPDFDocument::GetFormField(int32_t FieldNo) {
  std::unique_ptr<TvnFormField> found;
  try {
    // The callback returns true to go on and false to stop; numbers other than FieldNo are passed
    // over.
    ForEachFormFieldFrom(FieldNo, [&](int32_t ANumber, int32_t APage, TvnPDFormField* AField) {
      if (ANumber != FieldNo) return true;
      found = std::make_unique<TvnFormField>(AField, APage);
      return false;
    });
  } catch (const EQuillwork&) {
    return nullptr;
  }
  return found;
}

std::unique_ptr<TvnFormField> TvnExPDFDocument::GetFormField(const std::string& FieldName) {
  if (!PDDoc()) return nullptr;
  // Matching is ASCII case-insensitive, and the first match in field-number order wins. Errors
  // from the walk itself are not caught here, unlike the numbered look-up.
  const std::string wanted = Lower(FieldName);
  std::unique_ptr<TvnFormField> found;
  ForEachFormField([&](int32_t, int32_t APage, TvnPDFormField* AField) {
    try {
      // A field whose name cannot be read is skipped rather than ending the search.
      if (Lower(AField->GetFieldName()) != wanted) return true;
    } catch (const EQuillwork&) {
      return true;  // a field whose name cannot be read matches nothing
    }
    found = std::make_unique<TvnFormField>(AField, APage);
    return false;
  });
  // Running through every field without a match raises rather than returning null. Only a missing
  // document gives null.
  if (!found) throw EFieldNotFound(FieldName);
  return found;
}

std::unique_ptr<TvnPDFFormField> TvnExPDFDocument::GetPDFFormField(int32_t FieldNo) {
  std::unique_ptr<TvnPDFFormField> found;
  try {
    ForEachFormFieldFrom(FieldNo, [&](int32_t ANumber, int32_t APage, TvnPDFormField* AField) {
      if (ANumber != FieldNo) return true;
      found = DescriptionOf(AField, APage);
      return false;
    });
  } catch (const EQuillwork&) {
    return nullptr;
  }
  return found;
}

std::unique_ptr<TvnPDFFormField> TvnExPDFDocument::GetPDFFormField(const std::string& FieldName) {
  if (!PDDoc()) return nullptr;
  const std::string wanted = Lower(FieldName);
  std::unique_ptr<TvnPDFFormField> found;
  ForEachFormField([&](int32_t, int32_t APage, TvnPDFormField* AField) {
    // The description is built before matching because the qualified-name fallback reads through
    // it. One made for a non-matching field is dropped.
    std::unique_ptr<TvnPDFFormField> d = DescriptionOf(AField, APage);
    try {
      if (!DescriptionMatches(*d, wanted)) return true;
    } catch (const EQuillwork&) {
      return true;
    }
    found = std::move(d);
    return false;
  });
  if (!found) throw EFieldNotFound(FieldName);
  return found;
}

std::unique_ptr<std::vector<std::unique_ptr<TvnPDFFormField>>> TvnExPDFDocument::GetPDFFormFieldsByName(
    const std::string& FieldName) {
  if (!PDDoc()) return nullptr;
  const std::string wanted = Lower(FieldName);
  auto list = std::make_unique<std::vector<std::unique_ptr<TvnPDFFormField>>>();
  // The callback always returns true, so every field is visited. A field whose names cannot be
  // read is left out, not reported.
  ForEachFormField([&](int32_t, int32_t APage, TvnPDFormField* AField) {
    std::unique_ptr<TvnPDFFormField> d = DescriptionOf(AField, APage);
    try {
      if (DescriptionMatches(*d, wanted)) list->push_back(std::move(d));
    } catch (const EQuillwork&) {
    }
    return true;
  });
  // An empty result raises, so a returned list always holds at least one description.
  if (list->empty()) throw EFieldNotFound(FieldName);
  return list;
}

void TvnExPDFDocument::AddFormField(TvnPDFFormField* AFormField, int32_t APageNumber) {
  // A null description, or one without a model field, adds nothing.
  if (!PDDoc() || !AFormField || !AFormField->FormField()) return;
  // The unit must become points before the model field is handed over, so the page receives a
  // rectangle and border width already converted.
  AFormField->SetMeasurementUnit(muPoints);
  PDDoc()->AddFormField(AFormField->FormField(), APageNumber);
}

void TvnExPDFDocument::ExportFDFDataTo(const std::filesystem::path& AFileName) {
  // Forwarded to the model's FDF export; the component reports no outcome.
  if (!PDDoc()) return;
  PDDoc()->ExportToFDF(AFileName);
}
