/*
 * Reads and edits the option list "Opt" of choice fields and writes their selected values. The
 * display texts (second element of a pair) and the export values (first element) are read lazily
 * into cached lists, and each list is built at most once per field. AddItem and SetOptions change
 * "Opt" and the cached display list together. Combo and list boxes override WriteValue to match
 * the value against these lists and write "V" together with the matching "I" index or indices. The
 * flag getters refresh from FFlag, into which the setters only OR bits.
 */
#include "pdf/annotations/vn_pd_form_choice_box.h"

#include <algorithm>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

using namespace annot_internal;

namespace {

// An option text: a hex string's bytes as they are when they begin with
// FE FF; literal bytes holding FE FF read as UTF-16BE; other bytes
// PDFDocEncoding; all but the first in the single-byte code page.
std::string OptionText(const TvnPDBaseObject* AObject) {
  // Callers pass only objects that answered IsString, so the cast holds.
  const auto* s = static_cast<const TvnPDString*>(AObject);
  const std::string bytes = s->GetHexToString();
  // Only a hex string whose decoded bytes start with the byte-order mark is returned raw, mark and
  // two-byte units included.
  if (s->IsHexString() && bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF)
    return bytes;
  // For a literal string the mark may sit anywhere in the bytes, not only at the start, and the
  // whole byte string goes to the UTF-16BE conversion.
  if (!s->IsHexString() && bytes.find("\xFE\xFF") != std::string::npos)
    return vnMethods::WideToAnsi(vnMethods::UTF16BEToWide(bytes));
  return vnMethods::TextStringToAnsi(bytes);
}

// Builds a two-element "Opt" entry. AddItem passes the export value first and the display text
// second, the order BuildValueList and BuildExportOptions read.
std::unique_ptr<TvnPDArray> Pair(TvnPDObjectHolder* ADoc, const std::string& AFirst, const std::string& ASecond) {
  auto a = std::make_unique<TvnPDArray>(ADoc);
  a->Add(TextEntry(AFirst));
  a->Add(TextEntry(ASecond));
  return a;
}

}  // namespace

// The lists start engaged but empty, so a field built without a dictionary answers OptionCount 0.
// AddItem then appends to FValueList as well.
TvnPDFormChoiceBox::TvnPDFormChoiceBox() : FOptions(std::vector<std::string>{}), FValueList(std::vector<std::string>{}) {}

// The optional lists stay disengaged here and are filled from "Opt" on first use.
TvnPDFormChoiceBox::TvnPDFormChoiceBox(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                       TvnPDBaseObject* ABaseObject)
    : TvnPDFormField(AParentDoc, AParentElement, ABaseObject) {}

// Null when there is no field dictionary or when AsArray yields nothing for "Opt".
TvnPDArray* TvnPDFormChoiceBox::OptArray() {
  TvnPDDictionary* d = FieldDict();
  return d ? AsArray(d->LookUp("Opt")) : nullptr;
}

// The engaged FValueList marks the list as built, and it is emplaced before "Opt" is read, so a
// field without "Opt" keeps an empty list and is never rescanned. For example, "Opt" [[(a)(Apple)]
// (b)] gives {"Apple", "b"}.
void TvnPDFormChoiceBox::BuildValueList() {
  if (!FieldDict() || FValueList) return;
  FValueList.emplace();
  TvnPDArray* opt = OptArray();
  if (!opt) return;
  for (size_t i = 0; i < opt->GetLength(); ++i) {
    TvnPDBaseObject* e = opt->Get(i);
    if (TvnPDArray* pair = AsArray(e)) {
      if (!FOptions) FOptions.emplace();
      TvnPDBaseObject* display = pair->GetLength() > 1 ? pair->Get(1) : nullptr;
      // A pair without a string display text still gets an empty entry, which keeps its position
      // in step with "Opt".
      FValueList->push_back(display && display->IsString() ? OptionText(display) : std::string());
    } else if (e && e->IsString()) {
      FValueList->push_back(OptionText(e));
    }
  }
}

// Mirrors BuildValueList but takes element 0 of each pair. The "Opt" example above gives {"a",
// "b"}.
void TvnPDFormChoiceBox::BuildExportOptions() {
  if (!FieldDict() || FExportOptions) return;
  FExportOptions.emplace();
  TvnPDArray* opt = OptArray();
  if (!opt) return;
  for (size_t i = 0; i < opt->GetLength(); ++i) {
    TvnPDBaseObject* e = opt->Get(i);
    if (TvnPDArray* pair = AsArray(e)) {
      TvnPDBaseObject* value = pair->GetLength() > 0 ? pair->Get(0) : nullptr;
      FExportOptions->push_back(value && value->IsString() ? OptionText(value) : std::string());
    } else if (e && e->IsString()) {
      FExportOptions->push_back(OptionText(e));
    }
  }
}

void TvnPDFormChoiceBox::GetOptions(int32_t AIndex, std::string& AResult) {
  BuildValueList();
  // An index outside 0 .. size - 1 leaves AResult untouched, so the returning overload answers an
  // empty string there.
  if (FValueList && AIndex >= 0 && static_cast<size_t>(AIndex) < FValueList->size()) AResult = (*FValueList)[AIndex];
}

std::string TvnPDFormChoiceBox::GetOptions(int32_t AIndex) {
  std::string s;
  GetOptions(AIndex, s);
  return s;
}

void TvnPDFormChoiceBox::GetExportOptions(int32_t AIndex, std::string& AResult) {
  BuildExportOptions();
  if (FExportOptions && AIndex >= 0 && static_cast<size_t>(AIndex) < FExportOptions->size())
    AResult = (*FExportOptions)[AIndex];
}

std::string TvnPDFormChoiceBox::GetExportOptions(int32_t AIndex) {
  std::string s;
  GetExportOptions(AIndex, s);
  return s;
}

// Counts the display texts read from "Opt" plus any added since, and 0 when no list could be
// built.
int32_t TvnPDFormChoiceBox::OptionCount() {
  BuildValueList();
  return FValueList ? static_cast<int32_t>(FValueList->size()) : 0;
}

int32_t TvnPDFormChoiceBox::AddItem(const std::string& AItem) {
  // Builds the display list first, so that a field with "Opt" has an engaged FValueList and the
  // new item is written as an [item item] pair.
  BuildValueList();
  if (TvnPDArray* opt = OptArray()) {
    if (FValueList)
      opt->Add(Pair(opt->GetParentDoc(), AItem, AItem));
    else
      opt->Add(TextEntry(AItem));
    opt->SetIsChanged(true);
  }
  if (!FOptions) FOptions.emplace();
  if (FValueList) FValueList->push_back(AItem);
  FOptions->push_back(AItem);
  // FOptions holds only items added through AddItem, because BuildValueList never fills it. A
  // field with three "Opt" entries therefore answers 1 after its first AddItem.
  return static_cast<int32_t>(FOptions->size());
}

// Builds no list here. FValueList is engaged only if an earlier call built it, and only then is a
// pair written and AValue cached.
int32_t TvnPDFormChoiceBox::AddItem(const std::string& ADisplayValue, const std::string& AValue) {
  if (TvnPDArray* opt = OptArray()) {
    if (FValueList)
      opt->Add(Pair(opt->GetParentDoc(), AValue, ADisplayValue));
    else
      opt->Add(TextEntry(ADisplayValue));
    opt->SetIsChanged(true);
  }
  if (!FOptions) FOptions.emplace();
  if (FValueList) FValueList->push_back(AValue);
  FOptions->push_back(ADisplayValue);
  return static_cast<int32_t>(FOptions->size());
}

// An index inside "Opt" rewrites that entry, an index equal to its length appends a new string,
// and any larger or negative index changes nothing.
void TvnPDFormChoiceBox::SetOptions(int32_t AIndex, const std::string& AValue) {
  BuildValueList();
  TvnPDArray* opt = OptArray();
  if (!opt || AIndex < 0) return;
  const size_t i = static_cast<size_t>(AIndex);
  if (i < opt->GetLength()) {
    TvnPDBaseObject* e = opt->Get(i);
    if (TvnPDArray* pair = AsArray(e)) {
      // For a pair only element 0, the export value, is replaced; an empty pair gets it as its
      // first element.
      if (pair->GetLength() == 0) pair->Add(TextEntry(AValue));
      else pair->SetValue(TextEntry(AValue), 0);
      pair->SetIsChanged(true);
      TvnPDBaseObject* shown = pair->Get(0);
      // The cached text is re-read from the stored object through OptionText, the same decoding
      // BuildValueList uses.
      if (FValueList && i < FValueList->size()) (*FValueList)[i] = OptionText(shown);
    } else if (e && e->IsString()) {
      auto* s = static_cast<TvnPDString*>(e);
      // The new bytes are stored as a literal string, whatever form the old entry had.
      s->SetIsHex(false);
      s->SetString(AValue);
      s->SetIsChanged(true);
      if (FValueList && i < FValueList->size()) (*FValueList)[i] = AValue;
    }
  } else if (i == opt->GetLength()) {
    opt->Add(TextEntry(AValue));
    opt->SetIsChanged(true);
    if (FValueList) FValueList->push_back(AValue);
  }
}

bool TvnPDFormChoiceBox::GetIsSortedList() {
  // With a dictionary the answer follows the bit in FFlag; without one it is the cached value.
  if (FieldDict()) FIsSortedList = (FFlag & form_flags::kSort) != 0;
  return FIsSortedList;
}

// Only ORs the bit in, so false never clears kSort. "Ff" is not written here, so the bit reaches
// the file only when WriteFlags runs later.
void TvnPDFormChoiceBox::SetIsSortedList(bool AValue) {
  FIsSortedList = AValue;
  if (AValue && FieldDict()) FFlag |= form_flags::kSort;
}

bool TvnPDFormChoiceBox::GetIsMultiSelect() {
  if (FieldDict()) FIsMultiSelect = (FFlag & form_flags::kMultiSelect) != 0;
  return FIsMultiSelect;
}

void TvnPDFormChoiceBox::SetIsMultiSelect(bool AValue) {
  FIsMultiSelect = AValue;
  if (AValue && FieldDict()) FFlag |= form_flags::kMultiSelect;
}

bool TvnPDFormChoiceBox::GetIsDoNotSpellCheck() {
  if (FieldDict()) FIsDoNotSpellCheck = (FFlag & form_flags::kDoNotSpellCheck) != 0;
  return FIsDoNotSpellCheck;
}

void TvnPDFormChoiceBox::SetIsDoNotSpellCheck(bool AValue) {
  FIsDoNotSpellCheck = AValue;
  if (AValue && FieldDict()) FFlag |= form_flags::kDoNotSpellCheck;
}

// ---- Combo box ----

TvnPDFormComboBox::TvnPDFormComboBox() { FFieldType = TvnFormFieldType::ftComboBox; }

TvnPDFormComboBox::TvnPDFormComboBox(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                     TvnPDBaseObject* ABaseObject)
    : TvnPDFormChoiceBox(AParentDoc, AParentElement, ABaseObject) {}

bool TvnPDFormComboBox::GetIsEditable() {
  // The edit bit is consulted only while the combo bit is set in FFlag; otherwise the cached value
  // stands.
  if (FFlag & form_flags::kCombo) FIsEditable = (FFlag & form_flags::kEdit) != 0;
  return FIsEditable;
}

void TvnPDFormComboBox::SetIsEditable(bool AValue) {
  FIsEditable = AValue;
  if (AValue && FieldDict()) {
    FFlag |= form_flags::kEdit;
    // Unlike the base class flag setters, this one writes "Ff" at once.
    WriteFlags();
  }
}

void TvnPDFormComboBox::SetSelectedItemIndex(int32_t AValue) {
  FSelectedItemIndex = AValue;
  // An index with no display text gives an empty string, which SetValue then passes on.
  SetValue(vnMethods::AnsiToWide(GetOptions(AValue)));
}

void TvnPDFormComboBox::WriteValue(const std::u16string& AValue) {
  TvnPDDictionary* d = FieldDict();
  const std::string v = vnMethods::WideToAnsi(AValue);
  int32_t index = -1;
  // The loop does not stop at a match, so the last matching option wins. With display texts "A",
  // "B", "A" and the value "A", the index is 2.
  for (int32_t i = 0, n = OptionCount(); i < n; ++i)
    if (GetOptions(i) == v || GetExportOptions(i) == v) index = i;
  // Only an editable combo box may hold text that is no option (ISO
  // 32000-1, 12.7.4.4): its value is written without an index, and an
  // index kept from an earlier choice goes, or it would select another
  // option than the value. A value that no option of a closed combo box
  // has is not written.
  if (index < 0 && !GetIsEditable()) return;
  // "V" holds the text itself, so an export value that matched is stored as given.
  ReplaceEntry(d, "V", TextEntry(v));
  if (index >= 0)
    ReplaceEntry(d, "I", std::make_unique<TvnPDInteger>(index));
  else
    d->Remove("I");
}

// ---- List box ----

TvnPDFormListBox::TvnPDFormListBox() {
  // These setters only store false, because a default-built field has no dictionary whose flags
  // they could touch.
  SetIsSortedList(false);
  SetIsMultiSelect(false);
  SetIsDoNotSpellCheck(false);
  FFieldType = TvnFormFieldType::ftListBox;
}

TvnPDFormListBox::TvnPDFormListBox(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDFormChoiceBox(AParentDoc, AParentElement, ABaseObject) {}

// Splits the value into lines at CR, LF or CRLF, so "A\r\nB\n" gives {"A", "B"}. This undoes
// GetValue, which ends each string of an array "V" with a CR.
void TvnPDFormListBox::WriteValue(const std::u16string& AValue) {
  TvnPDDictionary* d = FieldDict();
  std::vector<std::string> lines;
  std::string line;
  const std::string v = vnMethods::WideToAnsi(AValue);
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r' || v[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') ++i;
    } else {
      line.push_back(v[i]);
    }
  }
  // A trailing line without a terminator is kept only when non-empty.
  if (!line.empty()) lines.push_back(line);
  // Matches display texts only, and the first match is taken.
  auto indexOf = [&](const std::string& AText) {
    for (int32_t i = 0, n = OptionCount(); i < n; ++i)
      if (GetOptions(i) == AText) return i;
    return -1;
  };
  // With at most one line, the whole text, terminators included, must equal a display text, or
  // nothing is written.
  if (lines.size() <= 1) {
    const int32_t i = indexOf(v);
    if (i < 0) return;
    ReplaceEntry(d, "V", TextEntry(v));
    ReplaceEntry(d, "I", std::make_unique<TvnPDInteger>(i));
    return;
  }
  auto values = std::make_unique<TvnPDArray>(d->GetParentDoc());
  auto indexes = std::make_unique<TvnPDArray>(d->GetParentDoc());
  for (const std::string& l : lines) {
    const int32_t i = indexOf(l);
    // Lines naming no option are dropped, so "V" and "I" stay the same length. With no match at
    // all, both become empty arrays.
    if (i < 0) continue;
    values->Add(std::make_unique<TvnPDString>(std::string_view(l)));
    indexes->Add(std::make_unique<TvnPDInteger>(i));
  }
  ReplaceEntry(d, "V", std::move(values));
  ReplaceEntry(d, "I", std::move(indexes));
}
