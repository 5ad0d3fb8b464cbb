/*
 * Check boxes, radio groups and push buttons read their state from the field dictionary and its
 * "Kids", caching each value so a field without a dictionary still answers. Check-box options and
 * radio options are lists of "AP" "N" state names, built once on first need. Radio items are built
 * at the same time from the kids that have a "P" dictionary. Checking or selecting writes state
 * names into "AS", "V" and "DV". Symbols and captions go into the dictionary that OwnMK gives, as
 * one-character codes or as text.
 */
#include "pdf/annotations/vn_pd_form_buttons.h"

#include <algorithm>
#include <cctype>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

using namespace annot_internal;

// A value outside the six cases gives 0, and WriteSymbol then writes nothing.
char SymbolCode(TvnSelectionSymbol ASymbol) {
  switch (ASymbol) {
    case TvnSelectionSymbol::csCheck: return '4';
    case TvnSelectionSymbol::csCircle: return 'l';
    case TvnSelectionSymbol::csCross: return '6';
    case TvnSelectionSymbol::csDiamond: return 'u';
    case TvnSelectionSymbol::csSquare: return 'n';
    case TvnSelectionSymbol::csStar: return 'H';
  }
  return 0;
}

// Accepts exactly one character and leaves ASymbol untouched on false. Both '6' and '8' read as
// csCross, but SymbolCode writes '6', so reading '8' and writing it back stores '6'.
bool SymbolOfCode(std::string_view ACode, TvnSelectionSymbol& ASymbol) {
  if (ACode.size() != 1) return false;
  switch (ACode[0]) {
    case '4': ASymbol = TvnSelectionSymbol::csCheck; return true;
    case 'l': ASymbol = TvnSelectionSymbol::csCircle; return true;
    case '6':
    case '8': ASymbol = TvnSelectionSymbol::csCross; return true;
    case 'u': ASymbol = TvnSelectionSymbol::csDiamond; return true;
    case 'n': ASymbol = TvnSelectionSymbol::csSquare; return true;
    case 'H': ASymbol = TvnSelectionSymbol::csStar; return true;
    default: return false;
  }
}

namespace {

// The keys of "AP" "N" of a dictionary, in order.
void AppearanceStates(TvnPDDictionary* ADict, std::vector<std::string>& AOut, bool AWithOff) {
  // Appends to AOut without clearing it, and adds nothing when "AP" or its "N" is missing. With
  // AWithOff false the "Off" state is skipped.
  TvnPDDictionary* ap = ADict ? AsDict(ADict->LookUp("AP")) : nullptr;
  TvnPDDictionary* n = ap ? AsDict(ap->LookUp("N")) : nullptr;
  if (!n) return;
  for (size_t i = 0; i < n->GetLength(); ++i) {
    std::string key = n->GetKey(i);
    if (AWithOff || key != "Off") AOut.push_back(key);
  }
}

void WriteSymbol(TvnPDDictionary* AMK, TvnSelectionSymbol ASymbol) {
  const char code = SymbolCode(ASymbol);
  if (AMK && code) WriteText(AMK, "CA", std::string(1, code), true);
}

}  // namespace

// ---- Check box ----

TvnPDFormCheckBox::TvnPDFormCheckBox() : FOption(std::vector<std::string>{}) {
  // FOption starts out engaged and empty here, so BuildOptions leaves it alone. A loaded check box
  // leaves it unset until first need.
  FFieldType = TvnFormFieldType::ftCheckBox;
}

TvnPDFormCheckBox::TvnPDFormCheckBox(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                     TvnPDBaseObject* ABaseObject)
    : TvnPDFormField(AParentDoc, AParentElement, ABaseObject) {}

// Runs once per object. The field's own "AP" wins over its kids. Otherwise the states of all kids
// are joined with duplicates and "Off" kept: two kids with "Yes" and "Off" give Yes, Off, Yes,
// Off.
void TvnPDFormCheckBox::BuildOptions() {
  TvnPDDictionary* d = FieldDict();
  if (!d || FOption) return;
  FOption.emplace();
  if (d->LookUp("AP")) {
    AppearanceStates(d, *FOption, true);
    return;
  }
  if (TvnPDArray* kids = AsArray(d->LookUp("Kids")))
    for (size_t i = 0; i < kids->GetLength(); ++i) AppearanceStates(AsDict(kids->Get(i)), *FOption, true);
}

void TvnPDFormCheckBox::GetOption(int32_t AIndex, std::string& AResult) {
  BuildOptions();
  if (FOption && AIndex >= 0 && static_cast<size_t>(AIndex) < FOption->size()) AResult = (*FOption)[AIndex];
}

std::string TvnPDFormCheckBox::GetOption(int32_t AIndex) {
  std::string s;
  GetOption(AIndex, s);
  return s;
}

int32_t TvnPDFormCheckBox::OptionCount() {
  BuildOptions();
  return FOption ? static_cast<int32_t>(FOption->size()) : 0;
}

// The order is a non-empty value first (anything but "Off" counts as checked), then "AS", then the
// cache. An "AS" that is not a name counts as checked.
bool TvnPDFormCheckBox::GetIsChecked() {
  TvnPDDictionary* d = FieldDict();
  if (!d) return FIsChecked;
  std::u16string value = GetValue();
  if (!value.empty()) return value != u"Off";
  if (TvnPDBaseObject* as = d->LookUp("AS")) return !(as->IsName() && static_cast<TvnPDName*>(as)->GetValue() == "Off");
  return FIsChecked;
}

// The cache is set first, so a field without a dictionary still reports the new state and still
// fires the group callback.
void TvnPDFormCheckBox::SetIsChecked(bool AValue) {
  FIsChecked = AValue;
  TvnPDDictionary* d = FieldDict();
  if (d) {
    auto setState = [](TvnPDDictionary* ADict, const std::string& AName, bool AOnlyExisting) {
      for (const char* key : {"AS", "V", "DV"})
        if (!AOnlyExisting || ADict->LookUp(key)) WriteName(ADict, key, AName);
    };
    if (AValue) {
      TvnPDPage* page = GetPage();
      // Other check boxes on the same page with the same name, and neither this object nor its
      // base object, are unchecked. Each is locked during that call and unlocked to false
      // afterwards.
      if (FGroupParent && page && !FLockValueBroadcast) {
        TvnPDDocument* doc = Document();
        (void)doc;
        const std::string name = GetFieldName();
        for (int32_t i = 1, n = page->GetFormFieldCount(); i <= n; ++i) {
          auto* other = dynamic_cast<TvnPDFormCheckBox*>(page->GetFormField(i));
          if (!other || other == this || other->BaseObject() == FBaseObject || other->GetFieldName() != name) continue;
          other->FLockValueBroadcast = true;
          other->SetIsChecked(false);
          other->FLockValueBroadcast = false;
        }
      }
      // The first option that is not "Off" is the on-state: options Off, Yes give "Yes".
      BuildOptions();
      std::string on;
      for (const std::string& o : *FOption)
        if (o != "Off") {
          on = o;
          break;
        }
      if (!FOption->empty() && !on.empty()) {
        setState(d, on, false);
        // Kids only get keys they already have, because setState is called with AOnlyExisting
        // true.
        if (TvnPDArray* kids = AsArray(d->LookUp("Kids")))
          for (size_t i = 0; i < kids->GetLength(); ++i)
            if (TvnPDDictionary* kid = AsDict(kids->Get(i))) setState(kid, on, true);
      } else {
        // With no on-state among the options, the field name is written as the state.
        setState(d, GetFieldName(), false);
      }
    } else {
      // "AS", "V" and "DV" all become "Off" before SetValue is called.
      setState(d, "Off", false);
      SetValue(u"Off");
    }
  }
  if (FOnGroupValueChange) FOnGroupValueChange(this);
}

// With "Kids", the "MK" of the first kid decides; otherwise the field's own "MK" does. An unknown
// code keeps the cached symbol.
TvnSelectionSymbol TvnPDFormCheckBox::GetSymbol() {
  TvnPDDictionary* d = FieldDict();
  if (!d) return FSymbol;
  TvnPDDictionary* mk = nullptr;
  if (d->LookUp("Kids")) {
    TvnPDArray* kids = AsArray(d->LookUp("Kids"));
    TvnPDDictionary* first = kids && kids->GetLength() > 0 ? AsDict(kids->Get(0)) : nullptr;
    mk = first ? AsDict(first->LookUp("MK")) : nullptr;
  } else {
    mk = AsDict(d->LookUp("MK"));
  }
  TvnPDBaseObject* ca = mk ? mk->LookUp("CA") : nullptr;
  if (ca && ca->IsString()) SymbolOfCode(StringText(ca), FSymbol);
  return FSymbol;
}

void TvnPDFormCheckBox::SetSymbol(TvnSelectionSymbol AValue) {
  FSymbol = AValue;
  if (FieldDict()) WriteSymbol(OwnMK(true), AValue);
}

// "Off" writes "AS" and "V". With no options only "V" takes the value. Otherwise a case-blind
// match writes the option's own spelling, so "yes" against "Yes" stores "Yes". With no match an
// empty "V" name is written.
void TvnPDFormCheckBox::WriteValue(const std::u16string& AValue) {
  TvnPDDictionary* d = FieldDict();
  if (AValue == u"Off") {
    WriteName(d, "AS", "Off");
    WriteName(d, "V", "Off");
    return;
  }
  const std::string value = vnMethods::WideToAnsi(AValue);
  if (OptionCount() == 0) {
    WriteName(d, "V", value);
    return;
  }
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const std::string& o : *FOption) {
    if (lower(o) == lower(value)) {
      WriteName(d, "AS", o);
      WriteName(d, "V", o);
      return;
    }
  }
  WriteName(d, "V", "");
}

// ---- Radio button group ----

TvnPDFormRadioButton::TvnPDFormRadioButton() : FRadioItemList(std::vector<std::unique_ptr<TvnPDRadioItem>>{}) {
  // As with the check box, a new group starts with an engaged, empty item list, so BuildItems
  // keeps it.
  FFieldType = TvnFormFieldType::ftRadio;
}

TvnPDFormRadioButton::TvnPDFormRadioButton(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                           TvnPDBaseObject* ABaseObject)
    : TvnPDFormField(AParentDoc, AParentElement, ABaseObject) {}

TvnPDFormRadioButton::~TvnPDFormRadioButton() = default;

// Builds the items once. Kids without a "P" dictionary are skipped, and each kept kid adds its
// non-"Off" states to FOptions. Option indexes match item indexes only when each kept kid has
// exactly one such state.
void TvnPDFormRadioButton::BuildItems() {
  TvnPDDictionary* d = FieldDict();
  if (!d || FRadioItemList) return;
  FRadioItemList.emplace();
  TvnPDArray* kids = AsArray(d->LookUp("Kids"));
  if (!kids) return;
  for (size_t i = 0; i < kids->GetLength(); ++i) {
    TvnPDDictionary* kid = AsDict(kids->Get(i));
    if (!kid || !AsDict(kid->LookUp("P"))) continue;
    FRadioItemList->push_back(std::make_unique<TvnPDRadioItem>(FParentDoc, this, kid));
    AppearanceStates(kid, FOptions, false);
  }
}

void TvnPDFormRadioButton::GetOptions(int32_t AIndex, std::string& AResult) {
  BuildItems();
  if (AIndex >= 0 && static_cast<size_t>(AIndex) < FOptions.size()) AResult = FOptions[AIndex];
}

std::string TvnPDFormRadioButton::GetOptions(int32_t AIndex) {
  std::string s;
  GetOptions(AIndex, s);
  return s;
}

// AIndex counts entries of "Kids", including kids that BuildItems skipped. Nothing is written when
// the kid's "AS" is missing, is not a name or already equals AValue. "Off" changes only the kid's
// "AS".
void TvnPDFormRadioButton::SetOptions(int32_t AIndex, const std::string& AValue) {
  BuildItems();
  TvnPDDictionary* d = FieldDict();
  TvnPDArray* kids = d ? AsArray(d->LookUp("Kids")) : nullptr;
  if (!kids || AIndex < 0 || static_cast<size_t>(AIndex) >= kids->GetLength()) return;
  TvnPDDictionary* kid = AsDict(kids->Get(AIndex));
  TvnPDBaseObject* as = kid ? kid->LookUp("AS") : nullptr;
  if (!as || !as->IsName() || static_cast<TvnPDName*>(as)->GetValue() == AValue) return;
  WriteName(kid, "AS", AValue);
  if (AValue != "Off") {
    WriteName(d, "V", AValue);
    WriteName(d, "DV", AValue);
  }
}

int32_t TvnPDFormRadioButton::GetItemCount() {
  BuildItems();
  return FRadioItemList ? static_cast<int32_t>(FRadioItemList->size()) : 0;
}

int32_t TvnPDFormRadioButton::OptionCount() {
  // BuildItems returns early once the list exists, so calling it again does not duplicate options.
  if (FOptions.empty()) BuildItems();
  return static_cast<int32_t>(FOptions.size());
}

// Does not build the list; on a loaded group, call GetItemCount first.
TvnPDRadioItem* TvnPDFormRadioButton::GetRadioItem(int32_t AIndex) {
  if (!FRadioItemList || AIndex < 0 || static_cast<size_t>(AIndex) >= FRadioItemList->size()) return nullptr;
  return (*FRadioItemList)[AIndex].get();
}

// Answers -1 for a null item, otherwise its new index. The option name comes from the item's
// value, or from its cached value when it has no base object.
int32_t TvnPDFormRadioButton::AddRadioItem(std::unique_ptr<TvnPDRadioItem> ARadioItem) {
  if (!ARadioItem) return -1;
  if (!FRadioItemList) FRadioItemList.emplace();
  // A new item holds its value in the object only.
  FOptions.push_back(vnMethods::WideToAnsi(ARadioItem->BaseObject() ? ARadioItem->GetValue()
                                                                    : ARadioItem->CachedValue()));
  FRadioItemList->push_back(std::move(ARadioItem));
  return static_cast<int32_t>(FRadioItemList->size()) - 1;
}

int32_t TvnPDFormRadioButton::GetSelectedItemIndex() {
  // A new group has no value to compare: its index is the one it was given.
  if (!FieldDict()) return FSelectedItemIndex;
  // Compares "V" with FOptions as it stands, which BuildItems or AddRadioItem fills. Answers -1
  // when nothing matches.
  const std::string value = vnMethods::WideToAnsi(GetValue());
  for (size_t i = 0; i < FOptions.size(); ++i)
    if (FOptions[i] == value) return static_cast<int32_t>(i);
  return -1;
}

// With three items and AValue 1, item 0 and item 2 get "Off" and item 1 gets its option name,
// which also goes into "V" and "DV". An index out of range turns every item off.
void TvnPDFormRadioButton::SetSelectedItemIndex(int32_t AValue) {
  if (FieldDict() && FRadioItemList) {
    for (int32_t i = 0; i < static_cast<int32_t>(FRadioItemList->size()); ++i)
      SetOptions(i, i == AValue ? GetOptions(i) : std::string("Off"));
  }
  FSelectedItemIndex = AValue;
}

bool TvnPDFormRadioButton::GetAtleastOneSelectedItem() {
  // With a dictionary the value is taken from FFlag on each call.
  if (FieldDict()) FAtleastOneSelectedItem = (FFlag & form_flags::kNoToggleToOff) != 0;
  return FAtleastOneSelectedItem;
}

void TvnPDFormRadioButton::SetAtleastOneSelectedItem(bool AValue) {
  FAtleastOneSelectedItem = AValue;
  // Only true changes the flags; false changes the cache only.
  if (AValue && FieldDict()) {
    FFlag |= form_flags::kNoToggleToOff;
    WriteFlags();
  }
}

void TvnPDFormRadioButton::WriteValue(const std::u16string& AValue) {
  WriteName(FieldDict(), "V", vnMethods::WideToAnsi(AValue));
}

// Starts from csCircle on every call, so only the first kid's "MK" "CA" can change the answer.
TvnSelectionSymbol TvnPDFormRadioButton::GetSymbol() {
  FSymbol = TvnSelectionSymbol::csCircle;
  TvnPDDictionary* d = FieldDict();
  TvnPDArray* kids = d ? AsArray(d->LookUp("Kids")) : nullptr;
  TvnPDDictionary* first = kids && kids->GetLength() > 0 ? AsDict(kids->Get(0)) : nullptr;
  TvnPDDictionary* mk = first ? AsDict(first->LookUp("MK")) : nullptr;
  TvnPDBaseObject* ca = mk ? mk->LookUp("CA") : nullptr;
  if (ca && ca->IsString()) SymbolOfCode(StringText(ca), FSymbol);
  return FSymbol;
}

void TvnPDFormRadioButton::SetSymbol(TvnSelectionSymbol AValue) {
  FSymbol = AValue;
  if (FieldDict()) WriteSymbol(OwnMK(true), AValue);
}

// ---- Push button ----

TvnPDFormPushButton::TvnPDFormPushButton() {
  FFieldType = TvnFormFieldType::ftButton;
}

TvnPDFormPushButton::TvnPDFormPushButton(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                         TvnPDBaseObject* ABaseObject)
    : TvnPDFormField(AParentDoc, AParentElement, ABaseObject) {
  // Loaded buttons start with "Button" as the roll-over caption.
  FRollOverCaption = "Button";
  TvnPDDictionary* d = FieldDict();
  TvnPDDictionary* a = d ? AsDict(d->LookUp("A")) : nullptr;
  if (!a) return;
  TvnPDBaseObject* flags = a->LookUp("Flags");
  // A "Flags" that is missing or not an integer counts as 4. Only 4 appends a submit-form action
  // over "A" to the existing actions.
  const int64_t f = flags && flags->IsInteger() ? static_cast<TvnPDInteger*>(flags)->GetValue() : 4;
  if (f == 4) {
    std::vector<std::unique_ptr<TvnPDAction>> actions = std::move(GetActions());
    actions.push_back(std::make_unique<TvnPDSubmitFormAction>(AParentDoc, this, a));
    SetActions(std::move(actions));
  }
}

// A string under AKey in "MK" overwrites ACached; otherwise the cached caption is returned.
std::string TvnPDFormPushButton::ReadCaption(const char* AKey, std::string& ACached) {
  if (TvnPDDictionary* mk = ReadMK()) {
    TvnPDBaseObject* c = mk->LookUp(AKey);
    if (c && c->IsString()) ACached = StringText(c);
  }
  return ACached;
}

// The cache is always updated; the dictionary is written only when the field has one.
void TvnPDFormPushButton::WriteCaption(const char* AKey, const std::string& AValue, std::string& ACached) {
  ACached = AValue;
  if (FieldDict()) WriteText(OwnMK(true), AKey, AValue, true);
}

TvnAcroPushButtonCaptionPosition TvnPDFormPushButton::GetPushButtonCaptionPosition() {
  if (TvnPDDictionary* mk = ReadMK()) {
    TvnPDBaseObject* tp = mk->LookUp("TP");
    if (tp && tp->IsInteger()) {
      const int64_t v = static_cast<TvnPDInteger*>(tp)->GetValue();
      // Only 0 to 6 are accepted; any other "TP" keeps the cached position.
      if (v >= 0 && v <= 6) FPushButtonCaptionPosition = static_cast<TvnAcroPushButtonCaptionPosition>(v);
    }
  }
  return FPushButtonCaptionPosition;
}

void TvnPDFormPushButton::SetPushButtonCaptionPosition(TvnAcroPushButtonCaptionPosition AValue) {
  FPushButtonCaptionPosition = AValue;
  if (FieldDict()) WriteInteger(OwnMK(true), "TP", static_cast<int64_t>(AValue));
}
