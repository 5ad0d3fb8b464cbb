/*
 * Binds the component's form-field descriptions to the model's form fields. TvnPDFFormField keeps
 * a pointer to the model field and, when made by a kind's default constructor, also owns it. Each
 * property forwards to the model; with no field, or when the downcast to the kind's model type
 * fails, reads give defaults and writes do nothing. Texts cross as Windows-1252, rectangles as
 * pixels converted to points, and enumerations are range-checked both ways. Border and action
 * wrappers are cached per field and dropped when the field is replaced, while actions and radio
 * items pass ownership from descriptions into the model.
 */
#include "pdf/component/vn_pdf_form_field.h"

#include <cmath>
#include <utility>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_level_action.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"

namespace {

// Every name, caption, option and script text crosses the boundary through these two helpers, so a
// character outside the code page does not survive a write and read back.
std::string Narrow(const std::u16string& AText) { return vnMethods::WideToAnsi(AText); }
std::u16string Widen(const std::string& AText) { return vnMethods::AnsiToWide(AText); }

// dynamic_cast gives null for a field of another kind, which the kind accessors treat the same as
// having no field.
template <class T>
T* As(TvnPDFormField* AField) {
  return dynamic_cast<T*>(AField);
}

// Thrown by the first-action and first-trigger accessors when the model's list is empty. The
// message is fixed whatever index was asked for.
[[noreturn]] void ListIndexError() { throw vnExPDFDoc::EListError("List index out of bounds (0)"); }

}  // namespace

// ---- TvnBorderAttribute ----

double TvnBorderAttribute::GetBorderWidth() const {
  // When bound to a model field, reads and writes go through it. When unbound, the attribute keeps
  // its own width and style, which is how SetBorderAttribute holds a copy.
  return FFormField ? FFormField->GetBorderWidth() : FBorderWidth;
}

void TvnBorderAttribute::SetBorderWidth(double AValue) {
  if (FFormField)
    FFormField->SetBorderWidth(AValue);
  else
    FBorderWidth = AValue;
}

vnExPDFDoc::TvnAnnotBorderStyle TvnBorderAttribute::GetBorderStyle() const {
  if (!FFormField) return FBorderStyle;
  const auto n = static_cast<unsigned>(FFormField->GetBorderStyle());
  // Model ordinals past bsUnderline read as bsSolid.
  return n <= vnExPDFDoc::bsUnderline ? static_cast<vnExPDFDoc::TvnAnnotBorderStyle>(n) : vnExPDFDoc::bsSolid;
}

void TvnBorderAttribute::SetBorderStyle(vnExPDFDoc::TvnAnnotBorderStyle AValue) {
  // Out-of-range styles are ignored, whether the attribute is bound to a field or not.
  if (AValue > vnExPDFDoc::bsUnderline) return;
  if (FFormField)
    FFormField->SetBorderStyle(static_cast<TvnAnnotBorderStyle>(AValue));
  else
    FBorderStyle = AValue;
}

// ---- TvnPDFFormField ----

TvnPDFFormField::TvnPDFFormField(TvnPDFormField* AField) : FFormField(AField) {}

// The raw pointer is kept beside the owner so accessors need not know whether the field is owned.
// ReleaseFormField hands the owner on while FFormField keeps pointing at the same field.
TvnPDFFormField::TvnPDFFormField(std::unique_ptr<TvnPDFormField> AField)
    : FFormField(AField.get()), FOwned(std::move(AField)) {}

TvnPDFFormField::~TvnPDFFormField() = default;

void TvnPDFFormField::SetFormField(TvnPDFormField* AField) {
  // The wrappers tied to the old field go first. FOwned is reset last, which frees an owned old
  // field after nothing here still refers to it.
  FBorderAttribute.reset();  // bound to the field that goes
  FOwnedActionWrapper.reset();
  FAction = nullptr;
  FFormField = AField;
  FOwned.reset();
}

// FFormField stays set after the release, so the description keeps working on the field its new
// owner now holds, as AddItem relies on for radio items.
std::unique_ptr<TvnPDFormField> TvnPDFFormField::ReleaseFormField() { return std::move(FOwned); }

void TvnPDFFormField::SetMeasurementUnit(TvnMeasurementUnit AUnit) {
  FMeasurementUnit = AUnit;
  // Each coordinate read by GetRect (in pixels) is passed through UnitToPoints for AUnit and
  // written back with SetRect, which takes its input as pixels. The border width gets the same
  // treatment. Calling this twice applies the conversion twice.
  const vnPDFUtils::TvnRect r = GetRect();
  vnPDFUtils::TvnRect converted;
  converted.Left = UnitToPoints(AUnit, r.Left);
  converted.Top = UnitToPoints(AUnit, r.Top);
  converted.Right = UnitToPoints(AUnit, r.Right);
  converted.Bottom = UnitToPoints(AUnit, r.Bottom);
  SetRect(converted);
  // Creates the border attribute if it is missing, bound to the current field, so the width
  // conversion reaches the model.
  TvnBorderAttribute* border = GetBorderAttribute();
  border->SetBorderWidth(UnitToPoints(AUnit, border->GetBorderWidth()));
  FIsSetMeasurementUnit = true;
}

std::u16string TvnPDFFormField::GetValue() const { return FFormField ? FFormField->GetValue() : u""; }
void TvnPDFFormField::SetValue(const std::u16string& AValue) {
  if (FFormField) FFormField->SetValue(AValue);
}
std::u16string TvnPDFFormField::GetDefaultValue() const {
  return FFormField ? Widen(FFormField->GetDefaultValue()) : u"";
}
void TvnPDFFormField::SetDefaultValue(const std::u16string& AValue) {
  if (FFormField) FFormField->SetDefaultValue(Narrow(AValue));
}
std::u16string TvnPDFFormField::GetFieldName() const { return FFormField ? Widen(FFormField->GetFieldName()) : u""; }
void TvnPDFFormField::SetFieldName(const std::u16string& AValue) {
  if (FFormField) FFormField->SetFieldName(Narrow(AValue));
}
std::u16string TvnPDFFormField::GetAltFieldName() const {
  return FFormField ? Widen(FFormField->GetAltFieldName()) : u"";
}
void TvnPDFFormField::SetAltFieldName(const std::u16string& AValue) {
  if (FFormField) FFormField->SetAltFieldName(Narrow(AValue));
}
std::u16string TvnPDFFormField::GetQualifiedName() const {
  return FFormField ? Widen(FFormField->GetFullQualifiedName()) : u"";
}

const vnFont::TvnFont& TvnPDFFormField::GetFont() {
  if (FFormField) {
    // Only name, style, size and colour are refreshed from the model on each call. Any other
    // setting of FFont keeps its last value, and without a field the cached font is returned as
    // last set.
    const vnFont::TvnFont& model = FFormField->Font();
    FFont.SetName(model.GetName());
    FFont.SetStyle(model.GetStyle());
    FFont.SetSize(model.GetSize());
    FFont.SetColor(model.GetColor());
  }
  return FFont;
}

void TvnPDFFormField::SetFont(const vnFont::TvnFont& AValue) {
  // The cached copy is updated even without a field, so GetFont then answers the last font set.
  FFont.SetName(AValue.GetName());
  FFont.SetStyle(AValue.GetStyle());
  FFont.SetSize(AValue.GetSize());
  FFont.SetColor(AValue.GetColor());
  if (!FFormField) return;
  vnFont::TvnFont& model = FFormField->Font();
  model.SetName(AValue.GetName());
  model.SetStyle(AValue.GetStyle());
  model.SetSize(AValue.GetSize());
  model.SetColor(AValue.GetColor());
}

TvnAcroFieldPreferences TvnPDFFormField::GetPreferences() const {
  return FFormField ? FFormField->GetPreferences() : TvnAcroFieldPreferences{};
}

void TvnPDFFormField::SetPreferences(const TvnAcroFieldPreferences& AValue) {
  if (FFormField) FFormField->SetPreferences(AValue);
}

TvnPDFFormField::TvnValueChangeEvent TvnPDFFormField::GetOnValueChange() const {
  return FFormField ? FFormField->OnValueChange() : TvnValueChangeEvent{};
}

void TvnPDFFormField::SetOnValueChange(TvnValueChangeEvent AValue) {
  if (FFormField) FFormField->OnValueChange() = std::move(AValue);
}

namespace {

struct TFlagPair {
  vnExPDFDoc::TvnAdditionalPreferencesType Pref;
  TvnPDAnnotFlag Flag;
};
constexpr TFlagPair kFlagPairs[] = {
    {vnExPDFDoc::afpInvisible, TvnPDAnnotFlag::afInvisible}, {vnExPDFDoc::afpHidden, TvnPDAnnotFlag::afHidden},
    {vnExPDFDoc::afpPrint, TvnPDAnnotFlag::afPrint},         {vnExPDFDoc::afpNoZoom, TvnPDAnnotFlag::afNoZoom},
    {vnExPDFDoc::afpNoRotate, TvnPDAnnotFlag::afNoRotate},   {vnExPDFDoc::afpNoView, TvnPDAnnotFlag::afNoView},
    {vnExPDFDoc::afpReadOnlyAnnots, TvnPDAnnotFlag::afReadOnly},
    {vnExPDFDoc::afpToggleNoView, TvnPDAnnotFlag::afToggleNoView}};

}  // namespace

// Flags map through the table one by one. afpNoPrint is derived from the absence of afPrint, so a
// field with no flags reads as afpNoPrint. afpLocked is set by either lock flag.
vnExPDFDoc::TvnAdditionalPreferences TvnPDFFormField::GetAdditionalPreferences() const {
  if (!FFormField) return 0;
  const TvnPDAnnotFlags flags = FFormField->GetFlags();
  vnExPDFDoc::TvnAdditionalPreferences out = 0;
  for (const TFlagPair& p : kFlagPairs)
    if (flags.Has(p.Flag)) out |= vnExPDFDoc::Pref(p.Pref);
  if (!flags.Has(TvnPDAnnotFlag::afPrint)) out |= vnExPDFDoc::Pref(vnExPDFDoc::afpNoPrint);
  if (flags.Has(TvnPDAnnotFlag::afLocked) || flags.Has(TvnPDAnnotFlag::afLockedContents))
    out |= vnExPDFDoc::Pref(vnExPDFDoc::afpLocked);
  return out;
}

void TvnPDFFormField::SetAdditionalPreferences(vnExPDFDoc::TvnAdditionalPreferences AValue) {
  if (!FFormField) return;
  // The flags are rebuilt from nothing, so any model flag outside the table or the lock pair is
  // cleared. afpNoPrint is not consulted: printing is off unless afpPrint is set. For example,
  // afpPrint | afpLocked writes afPrint, afLocked and afLockedContents, and reads back the same
  // two preferences.
  TvnPDAnnotFlags flags;
  for (const TFlagPair& p : kFlagPairs)
    if (AValue & vnExPDFDoc::Pref(p.Pref)) flags.Include(p.Flag);
  if (AValue & vnExPDFDoc::Pref(vnExPDFDoc::afpLocked)) {
    flags.Include(TvnPDAnnotFlag::afLocked);
    flags.Include(TvnPDAnnotFlag::afLockedContents);
  }
  FFormField->SetFlags(flags);
}

TColor TvnPDFFormField::GetBorderColor() const {
  return FFormField ? ModelColorToColor(FFormField->GetBorderColor()) : 0;
}
void TvnPDFFormField::SetBorderColor(TColor AValue) {
  // The colour is resolved with ColorToRGB before conversion, so a system colour is stored as its
  // current RGB value, not as its index.
  if (FFormField) FFormField->SetBorderColor(ColorToModelColor(vnFont::ColorToRGB(AValue)));
}
TColor TvnPDFFormField::GetBackgroundColor() const {
  if (!FFormField) return 0;
  const TvnPDColorValue c = FFormField->GetBackGroundColor();
  // Any gray background reads as white (0xFFFFFF), whatever its level.
  if (c.ColorSpace == TvnPDColorSpaceType::DeviceGray) return 0xFFFFFF;
  return ModelColorToColor(c);
}
void TvnPDFFormField::SetBackgroundColor(TColor AValue) {
  if (FFormField) FFormField->SetBackGroundColor(ColorToModelColor(vnFont::ColorToRGB(AValue)));
}

TvnFieldJustification TvnPDFFormField::GetJustification() const {
  if (!FFormField) return TvnFieldJustification::fjLeftJustified;
  const auto n = static_cast<unsigned>(FFormField->GetJustification());
  // Only ordinals 0..2 cross in either direction. Other model values read as fjLeftJustified, and
  // other values written are ignored.
  return n <= 2 ? static_cast<TvnFieldJustification>(n) : TvnFieldJustification::fjLeftJustified;
}
void TvnPDFFormField::SetJustification(TvnFieldJustification AValue) {
  if (FFormField && static_cast<unsigned>(AValue) <= 2) FFormField->SetJustification(AValue);
}

vnPDFUtils::TvnRect TvnPDFFormField::GetRect() const {
  // Answers in pixels, converted from the model's points. With no field, or no model rectangle,
  // the default TvnRect is returned.
  vnPDFUtils::TvnRect r;
  TvnPDRect* m = FFormField ? FFormField->GetRect() : nullptr;
  if (!m) return r;
  r.Left = PointsToUnit(muPixels, m->Left());
  r.Top = PointsToUnit(muPixels, m->Top());
  r.Right = PointsToUnit(muPixels, m->Right());
  r.Bottom = PointsToUnit(muPixels, m->Bottom());
  return r;
}

void TvnPDFFormField::SetRect(const vnPDFUtils::TvnRect& AValue) {
  // Without a model rectangle the write is skipped; none is created.
  if (!FFormField || !FFormField->GetRect()) return;
  FFormField->SetRect(TvnPDRect(UnitToPoints(muPixels, AValue.Left), UnitToPoints(muPixels, AValue.Top),
                                UnitToPoints(muPixels, AValue.Right), UnitToPoints(muPixels, AValue.Bottom)));
}

bool TvnPDFFormField::GetTransparent() const { return FFormField && FFormField->GetTransparent(); }
void TvnPDFFormField::SetTransparent(bool AValue) {
  if (FFormField) FFormField->SetTransparent(AValue);
}

TvnBorderAttribute* TvnPDFFormField::GetBorderAttribute() {
  // Made on first use and bound to the current field. If there is no field at that moment, it
  // keeps its own values until SetFormField drops it.
  if (!FBorderAttribute) FBorderAttribute = std::make_unique<TvnBorderAttribute>(FFormField);
  return FBorderAttribute.get();
}

void TvnPDFFormField::SetBorderAttribute(const TvnBorderAttribute& AValue) {
  // The values are copied into a new, unbound attribute and written once to the model. Later
  // changes to AValue do not reach this field.
  auto copy = std::make_unique<TvnBorderAttribute>();
  copy->SetBorderWidth(AValue.GetBorderWidth());
  copy->SetBorderStyle(AValue.GetBorderStyle());
  if (FFormField) {
    FFormField->SetBorderWidth(copy->GetBorderWidth());
    FFormField->SetBorderStyle(static_cast<TvnAnnotBorderStyle>(copy->GetBorderStyle()));
  }
  FBorderAttribute = std::move(copy);
}

bool TvnPDFFormField::GetReadOnly() const { return FFormField && FFormField->GetIsReadOnly(); }
void TvnPDFFormField::SetReadOnly(bool AValue) {
  if (FFormField) FFormField->SetIsReadOnly(AValue);
}
TvnPDFormFieldOrientation TvnPDFFormField::GetOrientation() const {
  return FFormField ? FFormField->GetOrientation() : TvnPDFormFieldOrientation::ffo0;
}
void TvnPDFFormField::SetOrientation(TvnPDFormFieldOrientation AValue) {
  if (FFormField) FFormField->SetOrientation(AValue);
}
int32_t TvnPDFFormField::GetRotationAngle() const { return FFormField ? FFormField->GetRotationAngle() : 0; }
void TvnPDFFormField::SetRotationAngle(int32_t AValue) {
  if (FFormField) FFormField->SetRotationAngle(AValue);
}

TvnPDFAction* TvnPDFFormField::GetAction() {
  // Returns the cached wrapper, or the action last passed to AddAction. Otherwise it wraps the
  // model's first action in a non-owning TvnPDFActionRef. An empty list or a null first action
  // raises EListError.
  if (FAction) return FAction;
  if (!FFormField || FFormField->GetActions().empty() || !FFormField->GetActions()[0]) ListIndexError();
  FOwnedActionWrapper = std::make_unique<TvnPDFActionRef>(FFormField->GetActions()[0].get());
  FAction = FOwnedActionWrapper.get();
  return FAction;
}

void TvnPDFFormField::SetAction(TvnPDFAction* AValue) {
  // An empty action list throws even when AValue is null; a null AValue is ignored only after this
  // check.
  if (!FFormField || FFormField->GetActions().empty()) ListIndexError();
  if (!AValue) return;
  auto& actions = FFormField->GetActions();
  // AValue already wraps the first action, so there is nothing to replace.
  if (AValue->ModelAction() == actions[0].get()) return;
  std::unique_ptr<TvnPDAction> owned = AValue->ReleaseModelAction();
  if (!owned) return;  // an action of another item stays where it is
  // The assignment below frees the old first action, so a cached wrapper over it must go first or
  // GetAction would hand out a dangling reference.
  if (FOwnedActionWrapper && FOwnedActionWrapper->ModelAction() == actions[0].get()) {
    FOwnedActionWrapper.reset();
    FAction = nullptr;
  }
  actions[0] = std::move(owned);
}

vnExPDFDoc::TvnFormFieldActionTriggers TvnPDFFormField::GetTrigger() const {
  if (!FFormField || FFormField->Triggers().empty()) ListIndexError();
  const int32_t t = FFormField->Triggers()[0];
  // Trigger ordinals outside 0..fftCalculate read as fftOnEnter.
  return t >= 0 && t <= vnExPDFDoc::fftCalculate ? static_cast<vnExPDFDoc::TvnFormFieldActionTriggers>(t)
                                                  : vnExPDFDoc::fftOnEnter;
}

void TvnPDFFormField::SetTrigger(vnExPDFDoc::TvnFormFieldActionTriggers AValue) {
  if (!FFormField || FFormField->Triggers().empty()) ListIndexError();
  // Out-of-range triggers are ignored, but only after the empty-list check.
  if (AValue > vnExPDFDoc::fftCalculate) return;
  FFormField->Triggers()[0] = AValue;
}

void TvnPDFFormField::AddAction(TvnPDFAction* AAction, vnExPDFDoc::TvnFormFieldActionTriggers ATrigger) {
  if (!FFormField || !AAction) return;
  // The model action moves into the field, and AAction, still the caller's object, becomes the
  // cached FAction. A trigger past fftCalculate adds the action without a trigger, so the action
  // and trigger lists can differ in length.
  std::unique_ptr<TvnPDAction> owned = AAction->ReleaseModelAction();
  if (!owned) return;  // no model action of its own to hand over
  FOwnedActionWrapper.reset();
  FAction = AAction;
  FFormField->GetActions().push_back(std::move(owned));
  if (ATrigger <= vnExPDFDoc::fftCalculate) FFormField->Triggers().push_back(ATrigger);
}

// ---- Kinds ----

TvnPDFFormTextField::TvnPDFFormTextField() : TvnPDFFormField(std::make_unique<TvnPDFormTextField>()) {}

// Expands to a getter and setter pair per text-field flag. Both go through the text-field
// downcast, so another kind reads false and ignores writes.
#define SV_TEXT_BIT(Name, Model)                                      \
  bool TvnPDFFormTextField::Get##Name() const {                       \
    auto* t = As<TvnPDFormTextField>(FFormField);                     \
    return t && t->Get##Model();                                      \
  }                                                                   \
  void TvnPDFFormTextField::Set##Name(bool AValue) {                  \
    if (auto* t = As<TvnPDFormTextField>(FFormField)) t->Set##Model(AValue); \
  }
SV_TEXT_BIT(IsMultiline, IsMultiLine)
SV_TEXT_BIT(IsPassword, IsPasswordField)
SV_TEXT_BIT(IsFileSelect, IsFileSelect)
SV_TEXT_BIT(IsDoNotSpellCheck, IsDoNotSpellCheck)
SV_TEXT_BIT(IsDoNotScroll, IsDoNotScroll)
SV_TEXT_BIT(IsComb, IsComb)
#undef SV_TEXT_BIT

int32_t TvnPDFFormTextField::GetMaxLength() const {
  auto* t = As<TvnPDFormTextField>(FFormField);
  return t ? t->GetMaxLength() : 0;
}
void TvnPDFFormTextField::SetMaxLength(int32_t AValue) {
  if (auto* t = As<TvnPDFormTextField>(FFormField)) t->SetMaxLength(AValue);
}
// Reads the auto-size setting of the model field's font for a field of any kind, not only text
// fields.
bool TvnPDFFormTextField::GetAutoFit() const { return FFormField && FFormField->Font().GetAutoSize(); }

namespace {

vnExPDFDoc::TvnPDFFormCheckboxSymbol SymbolToComponent(TvnSelectionSymbol AValue) {
  const auto n = static_cast<unsigned>(AValue);
  // Model symbols past pfcsStar read as pfcsCheck.
  return n <= vnExPDFDoc::pfcsStar ? static_cast<vnExPDFDoc::TvnPDFFormCheckboxSymbol>(n) : vnExPDFDoc::pfcsCheck;
}

}  // namespace

TvnPDFFormCheckBox::TvnPDFFormCheckBox() : TvnPDFFormField(std::make_unique<TvnPDFormCheckBox>()) {}
bool TvnPDFFormCheckBox::GetChecked() const {
  auto* c = As<TvnPDFormCheckBox>(FFormField);
  return c && c->GetIsChecked();
}
void TvnPDFFormCheckBox::SetChecked(bool AValue) {
  if (auto* c = As<TvnPDFormCheckBox>(FFormField)) c->SetIsChecked(AValue);
}
vnExPDFDoc::TvnPDFFormCheckboxSymbol TvnPDFFormCheckBox::GetSymbol() const {
  auto* c = As<TvnPDFormCheckBox>(FFormField);
  return c ? SymbolToComponent(c->GetSymbol()) : vnExPDFDoc::pfcsCheck;
}
void TvnPDFFormCheckBox::SetSymbol(vnExPDFDoc::TvnPDFFormCheckboxSymbol AValue) {
  auto* c = As<TvnPDFormCheckBox>(FFormField);
  if (c && AValue <= vnExPDFDoc::pfcsStar) c->SetSymbol(static_cast<TvnSelectionSymbol>(AValue));
}

TvnPDFFormRadioItem::TvnPDFFormRadioItem() : TvnPDFFormField(std::make_unique<TvnPDRadioItem>()) {}

TvnPDFFormRadioButton::TvnPDFFormRadioButton() : TvnPDFFormField(std::make_unique<TvnPDFormRadioButton>()) {}
int32_t TvnPDFFormRadioButton::GetItemCount() const {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  return r ? r->GetItemCount() : 0;
}
int32_t TvnPDFFormRadioButton::GetOptionCount() const {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  return r ? r->OptionCount() : 0;
}
std::string TvnPDFFormRadioButton::GetOptions(int32_t AIndex) const {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  return r ? r->GetOptions(AIndex) : std::string();
}
int32_t TvnPDFFormRadioButton::GetSelectedItemIndex() const {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  // Answers -1 when the description does not wrap a radio group.
  return r ? r->GetSelectedItemIndex() : -1;
}
void TvnPDFFormRadioButton::SetSelectedItemIndex(int32_t AValue) {
  if (auto* r = As<TvnPDFormRadioButton>(FFormField)) r->SetSelectedItemIndex(AValue);
}
vnExPDFDoc::TvnPDFFormCheckboxSymbol TvnPDFFormRadioButton::GetSymbol() const {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  return r ? SymbolToComponent(r->GetSymbol()) : vnExPDFDoc::pfcsCheck;
}
void TvnPDFFormRadioButton::SetSymbol(vnExPDFDoc::TvnPDFFormCheckboxSymbol AValue) {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  if (r && AValue <= vnExPDFDoc::pfcsStar) r->SetSymbol(static_cast<TvnSelectionSymbol>(AValue));
}
bool TvnPDFFormRadioButton::GetAtleastOneSelectedItem() const {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  return r && r->GetAtleastOneSelectedItem();
}
void TvnPDFFormRadioButton::SetAtleastOneSelectedItem(bool AValue) {
  if (auto* r = As<TvnPDFormRadioButton>(FFormField)) r->SetAtleastOneSelectedItem(AValue);
}
// Moves the radio item's owned model button into the group and answers the model's index for it. A
// description made over a document's button owns nothing, so the answer is -1 and nothing moves.
// The description keeps pointing at the button the group now owns.
int32_t TvnPDFFormRadioButton::AddItem(TvnPDFFormRadioItem* ARadioItem) {
  auto* r = As<TvnPDFormRadioButton>(FFormField);
  if (!r || !ARadioItem) return -1;
  std::unique_ptr<TvnPDFormField> field = ARadioItem->ReleaseFormField();
  auto* item = dynamic_cast<TvnPDRadioItem*>(field.get());
  if (!item) return -1;  // no button of its own (one of a document)
  // Released only after the cast succeeds, so ownership passes exactly once into the typed
  // pointer. On the failure path above, the field is freed on return.
  field.release();
  return r->AddRadioItem(std::unique_ptr<TvnPDRadioItem>(item));
}

namespace {

template <class T>
int32_t OptionCountOf(TvnPDFormField* AField) {
  auto* c = As<T>(AField);
  return c ? c->OptionCount() : 0;
}

}  // namespace

TvnPDFFormComboBox::TvnPDFFormComboBox() : TvnPDFFormField(std::make_unique<TvnPDFormComboBox>()) {}
// Option counts and texts are read through the choice-box base type, while editability and
// selection go through the combo-box type.
int32_t TvnPDFFormComboBox::GetOptionCount() const { return OptionCountOf<TvnPDFormChoiceBox>(FFormField); }
std::string TvnPDFFormComboBox::GetOptions(int32_t AIndex) const {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  return c ? c->GetOptions(AIndex) : std::string();
}
std::string TvnPDFFormComboBox::GetExportOptions(int32_t AIndex) const {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  return c ? c->GetExportOptions(AIndex) : std::string();
}
bool TvnPDFFormComboBox::GetIsEditable() const {
  auto* c = As<TvnPDFormComboBox>(FFormField);
  return c && c->GetIsEditable();
}
void TvnPDFFormComboBox::SetIsEditable(bool AValue) {
  if (auto* c = As<TvnPDFormComboBox>(FFormField)) c->SetIsEditable(AValue);
}
bool TvnPDFFormComboBox::GetIsSortList() const {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  return c && c->GetIsSortedList();
}
void TvnPDFFormComboBox::SetIsSortList(bool AValue) {
  if (auto* c = As<TvnPDFormChoiceBox>(FFormField)) c->SetIsSortedList(AValue);
}
int32_t TvnPDFFormComboBox::GetSelectedItemIndex() const {
  auto* c = As<TvnPDFormComboBox>(FFormField);
  return c ? c->GetSelectedItemIndex() : -1;
}
void TvnPDFFormComboBox::SetSelectedItemIndex(int32_t AValue) {
  if (auto* c = As<TvnPDFormComboBox>(FFormField)) c->SetSelectedItemIndex(AValue);
}
int32_t TvnPDFFormComboBox::AddItem(const std::u16string& AItem) {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  return c ? c->AddItem(Narrow(AItem)) : -1;
}

TvnPDFFormListBox::TvnPDFFormListBox() : TvnPDFFormField(std::make_unique<TvnPDFormListBox>()) {
  // New list boxes start with a white background.
  SetBackgroundColor(0xFFFFFF);
}
int32_t TvnPDFFormListBox::GetOptionCount() const { return OptionCountOf<TvnPDFormChoiceBox>(FFormField); }
std::string TvnPDFFormListBox::GetOptions(int32_t AIndex) const {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  // Negative indices give empty text before reaching the model.
  return c && AIndex >= 0 ? c->GetOptions(AIndex) : std::string();
}
std::string TvnPDFFormListBox::GetExportOptions(int32_t AIndex) const {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  return c && AIndex >= 0 ? c->GetExportOptions(AIndex) : std::string();
}
bool TvnPDFFormListBox::GetIsMultiSelect() const {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  return c && c->GetIsMultiSelect();
}
void TvnPDFFormListBox::SetIsMultiSelect(bool AValue) {
  if (auto* c = As<TvnPDFormChoiceBox>(FFormField)) c->SetIsMultiSelect(AValue);
}
bool TvnPDFFormListBox::GetIsSortList() const {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  return c && c->GetIsSortedList();
}
void TvnPDFFormListBox::SetIsSortList(bool AValue) {
  if (auto* c = As<TvnPDFormChoiceBox>(FFormField)) c->SetIsSortedList(AValue);
}
int32_t TvnPDFFormListBox::GetSelectedItemIndex() const {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  if (!c) return -1;
  // The selection is derived from the value: the first option whose display or export text equals
  // the narrowed value wins. With options "A" and "B" and value u"B", the answer is 1; with no
  // match it is -1.
  const std::string value = Narrow(c->GetValue());
  const int32_t count = c->OptionCount();
  for (int32_t i = 0; i < count; ++i)
    if (c->GetOptions(i) == value || c->GetExportOptions(i) == value) return i;
  return -1;
}
// Writes the option's display text as the value. A negative index reads empty text, so the value
// is cleared.
void TvnPDFFormListBox::SetSelectedItemIndex(int32_t AValue) { SetValue(Widen(GetOptions(AValue))); }
int32_t TvnPDFFormListBox::AddItem(const std::u16string& AItem) {
  auto* c = As<TvnPDFormChoiceBox>(FFormField);
  return c ? c->AddItem(Narrow(AItem)) : -1;
}

TvnPDFFormPushButton::TvnPDFFormPushButton() : TvnPDFFormField(std::make_unique<TvnPDFormPushButton>()) {
  // SetBackgroundColor resolves the system colour through ColorToRGB, so the field stores the RGB
  // in effect at construction time.
  SetBackgroundColor(0xFF00000F);  // the button face
}
std::u16string TvnPDFFormPushButton::GetNormalCaption() const {
  auto* b = As<TvnPDFormPushButton>(FFormField);
  return b ? Widen(b->GetNormalCaption()) : u"";
}
void TvnPDFFormPushButton::SetNormalCaption(const std::u16string& AValue) {
  if (auto* b = As<TvnPDFormPushButton>(FFormField)) b->SetNormalCaption(Narrow(AValue));
}
std::u16string TvnPDFFormPushButton::GetRolloverCaption() const {
  auto* b = As<TvnPDFormPushButton>(FFormField);
  return b ? Widen(b->GetRollOverCaption()) : u"";
}
void TvnPDFFormPushButton::SetRolloverCaption(const std::u16string& AValue) {
  if (auto* b = As<TvnPDFormPushButton>(FFormField)) b->SetRollOverCaption(Narrow(AValue));
}
std::u16string TvnPDFFormPushButton::GetDownCaption() const {
  auto* b = As<TvnPDFormPushButton>(FFormField);
  return b ? Widen(b->GetDownCaption()) : u"";
}
void TvnPDFFormPushButton::SetDownCaption(const std::u16string& AValue) {
  if (auto* b = As<TvnPDFormPushButton>(FFormField)) b->SetDownCaption(Narrow(AValue));
}
vnExPDFDoc::TvnPushButtonCaptionPosition TvnPDFFormPushButton::GetCaptionPosition() const {
  auto* b = As<TvnPDFormPushButton>(FFormField);
  if (!b) return vnExPDFDoc::apbpCaption;
  const auto n = static_cast<unsigned>(b->GetPushButtonCaptionPosition());
  // Model ordinals past apbpCaptionOnIcon read as apbpCaption.
  return n <= vnExPDFDoc::apbpCaptionOnIcon ? static_cast<vnExPDFDoc::TvnPushButtonCaptionPosition>(n)
                                            : vnExPDFDoc::apbpCaption;
}
void TvnPDFFormPushButton::SetCaptionPosition(vnExPDFDoc::TvnPushButtonCaptionPosition AValue) {
  auto* b = As<TvnPDFormPushButton>(FFormField);
  if (b && AValue <= vnExPDFDoc::apbpCaptionOnIcon)
    b->SetPushButtonCaptionPosition(static_cast<TvnAcroPushButtonCaptionPosition>(AValue));
}

vnExPDFDoc::TvnPushButtonAction TvnPDFFormPushButton::GetButtonAction() const {
  // Reads only the cached FPushButtonAction, never the model list. A button loaded from a document
  // reads pbaNone until a call that runs TakeFirstAction.
  if (!FPushButtonAction) return vnExPDFDoc::pbaNone;
  switch (FPushButtonAction->GetActionType()) {
    case actionSubmitForm: return vnExPDFDoc::pbaSubmit;
    case actionResetForm: return vnExPDFDoc::pbaReset;
    case actionJavaScript: return vnExPDFDoc::pbaJavaScript;
    default: return vnExPDFDoc::pbaNone;
  }
}

void TvnPDFFormPushButton::SetButtonAction(vnExPDFDoc::TvnPushButtonAction AValue) {
  if (!FFormField) return;
  // Each call appends a new model action and remembers it. pbaNone, or an unknown value, changes
  // nothing.
  std::unique_ptr<TvnPDAction> action;
  switch (AValue) {
    case vnExPDFDoc::pbaSubmit: action = std::make_unique<TvnPDSubmitFormAction>(); break;
    case vnExPDFDoc::pbaReset: action = std::make_unique<TvnPDResetFormAction>(); break;
    case vnExPDFDoc::pbaJavaScript: action = std::make_unique<TvnPDJavaScriptAction>(); break;
    default: return;
  }
  FPushButtonAction = action.get();
  FFormField->GetActions().push_back(std::move(action));
}

void TvnPDFFormPushButton::TakeFirstAction() {
  // Points FPushButtonAction at the model's first action when one exists, so the script and URL
  // accessors work on the first action even after SetButtonAction has appended later ones.
  if (FFormField && !FFormField->GetActions().empty() && FFormField->GetActions()[0])
    FPushButtonAction = FFormField->GetActions()[0].get();
}

std::u16string TvnPDFFormPushButton::GetJavaScript() {
  TakeFirstAction();
  auto* js = dynamic_cast<TvnPDJavaScriptAction*>(FPushButtonAction);
  return js ? Widen(js->GetJavaScript()) : u"";
}
void TvnPDFFormPushButton::SetJavaScript(const std::u16string& AValue) {
  TakeFirstAction();
  // With no action at all, a JavaScript action is created first. If the first action is of another
  // kind, the script is not written.
  if (!FPushButtonAction) SetButtonAction(vnExPDFDoc::pbaJavaScript);
  if (auto* js = dynamic_cast<TvnPDJavaScriptAction*>(FPushButtonAction)) js->SetJavaScript(Narrow(AValue));
}
std::u16string TvnPDFFormPushButton::GetSubmitURL() {
  TakeFirstAction();
  auto* s = dynamic_cast<TvnPDSubmitFormAction*>(FPushButtonAction);
  return s ? Widen(s->GetURL()) : u"";
}
void TvnPDFFormPushButton::SetSubmitURL(const std::u16string& AValue) {
  TakeFirstAction();
  // No submit action is created here; the URL is written only when the first action already is
  // one.
  if (auto* s = dynamic_cast<TvnPDSubmitFormAction*>(FPushButtonAction)) s->SetURL(Narrow(AValue));
}
vnExPDFDoc::TvnFormSubmitFormat TvnPDFFormPushButton::GetFormSubmitFormat() {
  // Inspects the model's first action directly, without touching the cache. When it is not a
  // submit action, the answer is fsfHTML.
  auto* s = FFormField && !FFormField->GetActions().empty()
                ? dynamic_cast<TvnPDSubmitFormAction*>(FFormField->GetActions()[0].get())
                : nullptr;
  if (!s) return vnExPDFDoc::fsfHTML;
  const auto n = static_cast<unsigned>(s->GetFormat());
  return n <= vnExPDFDoc::fsfXML ? static_cast<vnExPDFDoc::TvnFormSubmitFormat>(n) : vnExPDFDoc::fsfHTML;
}
void TvnPDFFormPushButton::SetFormSubmitFormat(vnExPDFDoc::TvnFormSubmitFormat AValue) {
  TakeFirstAction();
  // A submit action is created when the button has none. Formats past fsfXML are ignored.
  if (!FPushButtonAction) SetButtonAction(vnExPDFDoc::pbaSubmit);
  auto* s = dynamic_cast<TvnPDSubmitFormAction*>(FPushButtonAction);
  if (s && AValue <= vnExPDFDoc::fsfXML) s->SetFormat(static_cast<::TvnFormSubmitFormat>(AValue));
}

TvnPDFFormSignature::TvnPDFFormSignature() : TvnPDFFormField(std::make_unique<TvnPDSignatureField>()) {}
TvnPDFFormSignature::TvnPDFFormSignature(TvnPDFormField* AField) : TvnPDFFormField(AField) {}
TvnPDFFormSignature::~TvnPDFFormSignature() = default;

TvnPDFSignature* TvnPDFFormSignature::GetSignature() {
  auto* field = As<TvnPDSignatureField>(FFormField);
  // A description kept for another field (one swapped out) goes.
  if (FSignature && FSignature->GetField() != field) FSignature.reset();
  // FromField is given the current field, which is null when the model field is not a signature
  // field. The result is kept until the field changes.
  if (!FSignature) FSignature = TvnPDFSignature::FromField(field);
  return FSignature.get();
}
