/*
 * Builds the right form-field subclass from a field dictionary's "FT" and "Ff", or from the
 * children of an XFA "ui" element, and implements the entries all fields share: names, value,
 * flags, justification, and the "MK" colors and rotation. Getters refresh their cached member from
 * the dictionary when one exists and otherwise answer the cached value. Setters store the member
 * and, with a dictionary, write the entry and mostly call AskForAppearances, which sets the
 * AcroForm's NeedAppearances. A value set on a grouped kid is passed up through FGroupParent,
 * guarded by FLockValue, while subclasses override WriteValue to encode "V" their own way.
 */
#include "pdf/annotations/vn_pd_form_field.h"

#include <libxml/tree.h>

#include <cmath>
#include <memory>
#include <string_view>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

using namespace annot_internal;

// A field built this way has no base object, so every getter answers cached values. The font is
// never null, and SetFont keeps that true.
TvnPDFormField::TvnPDFormField() : FFont(std::make_unique<vnFont::TvnFont>()) {}

TvnPDFormField::TvnPDFormField(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject),
      FFont(std::make_unique<vnFont::TvnFont>()) {
  // Every field built from a dictionary is tagged as a widget annotation.
  SetAnnotType(TvnPDAnnotType::annotWidget);
}

TvnPDFormField::~TvnPDFormField() = default;

namespace {

template <class T>
std::unique_ptr<TvnPDFormField> Make(TvnObject* ADoc, TvnPDElement* AElement, TvnPDBaseObject* AObject) {
  return std::make_unique<T>(ADoc, AElement, AObject);
}

// Anything but an integer object gives ADefault, and the value is narrowed to 32 bits.
int32_t IntegerOf(const TvnPDBaseObject* AObject, int32_t ADefault) {
  if (AObject && AObject->IsInteger()) return static_cast<int32_t>(static_cast<const TvnPDInteger*>(AObject)->GetValue());
  return ADefault;
}

}  // namespace

// Answers null for a non-dictionary, for a missing or non-name "FT" (which is logged), and for an
// "FT" other than Btn, Tx, Ch or Sig.
std::unique_ptr<TvnPDFormField> TvnPDFormField::MakeFormField(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                              TvnPDBaseObject* ABaseObject,
                                                              const TvnFormFieldVals& FieldRec) {
  TvnPDDictionary* d = AsDict(ABaseObject);
  if (!d) return nullptr;
  TvnPDBaseObject* ft = d->LookUp("FT");
  if (!ft || !ft->IsName()) {
    vnLogger::LogMessage(nullptr, "Not a Valid Widget Annot type of FormField Type not found");
    return nullptr;
  }
  const std::string& type = static_cast<TvnPDName*>(ft)->GetValue();
  // A missing "Ff" counts as 0, so a "Btn" field without flags becomes a check box and a "Ch"
  // field becomes a list box.
  const int32_t ff = IntegerOf(d->LookUp("Ff"), 0);
  std::unique_ptr<TvnPDFormField> field;
  TvnFormFieldType kind = TvnFormFieldType::ftText;
  using namespace form_flags;
  if (type == "Btn") {
    // -1 has every bit, the push-button and radio bits too: such a field is
    // taken for a check box before those bits are tested.
    if (ff == -1) {
      field = Make<TvnPDFormCheckBox>(AParentDoc, AParentElement, ABaseObject), kind = TvnFormFieldType::ftCheckBox;
    } else if (ff & kPushButton) {
      field = Make<TvnPDFormPushButton>(AParentDoc, AParentElement, ABaseObject), kind = TvnFormFieldType::ftButton;
    } else if (ff & kRadio) {
      field = Make<TvnPDFormRadioButton>(AParentDoc, AParentElement, ABaseObject), kind = TvnFormFieldType::ftRadio;
    } else {
      field = Make<TvnPDFormCheckBox>(AParentDoc, AParentElement, ABaseObject), kind = TvnFormFieldType::ftCheckBox;
    }
  } else if (type == "Tx") {
    field = Make<TvnPDFormTextField>(AParentDoc, AParentElement, ABaseObject), kind = TvnFormFieldType::ftText;
  } else if (type == "Ch") {
    if (ff & kCombo)
      field = Make<TvnPDFormComboBox>(AParentDoc, AParentElement, ABaseObject), kind = TvnFormFieldType::ftComboBox;
    else
      field = Make<TvnPDFormListBox>(AParentDoc, AParentElement, ABaseObject), kind = TvnFormFieldType::ftListBox;
  } else if (type == "Sig") {
    field = Make<TvnPDSignatureField>(AParentDoc, AParentElement, ABaseObject), kind = TvnFormFieldType::ftSignature;
  } else {
    return nullptr;
  }
  // Type, flags and read-only state are set after construction, since the subclass constructors
  // taking a dictionary do not set them.
  field->FFieldType = kind;
  field->FFlag = ff;
  // An "Ff" of -1 sets every bit but is not taken as read-only.
  field->FIsReadOnly = ff != -1 && (ff & kReadOnly);
  field->FFieldRec = FieldRec;
  return field;
}

namespace {

// An element child of ANode named AName (the first), else none.
xmlNode* ElementChild(xmlNode* ANode, std::string_view AName) {
  // Only direct children are searched, not deeper descendants.
  for (xmlNode* c = ANode ? ANode->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && c->name && AName == reinterpret_cast<const char*>(c->name)) return c;
  return nullptr;
}

std::string Attribute(xmlNode* ANode, const char* AName) {
  // xmlGetProp returns a newly allocated copy, which is freed once it has been copied; a missing
  // attribute gives an empty string.
  xmlChar* v = xmlGetProp(ANode, reinterpret_cast<const xmlChar*>(AName));
  if (!v) return {};
  std::string out(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return out;
}

}  // namespace

std::unique_ptr<TvnPDFormField> TvnPDFormField::MakeFormField(TvnXMLNode* AFieldNode, const TvnFormFieldVals& FieldRec) {
  std::unique_ptr<TvnPDFormField> field;
  TvnFormFieldType kind = TvnFormFieldType::ftText;
  xmlNode* ui = ElementChild(AFieldNode, "ui");
  // Every element child of the first "ui" is examined, and a later match replaces the field made
  // by an earlier one.
  for (xmlNode* c = ui ? ui->children : nullptr; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || !c->name) continue;
    const std::string_view name = reinterpret_cast<const char*>(c->name);
    if (name == "button") {
      field = std::make_unique<TvnPDFormPushButton>(), kind = TvnFormFieldType::ftButton;
    } else if (name == "checkButton") {
      const std::string shape = Attribute(c, "shape");
      // A checkButton or choiceList with another shape or open value leaves the field as it was.
      if (shape == "square") field = std::make_unique<TvnPDFormCheckBox>(), kind = TvnFormFieldType::ftCheckBox;
      else if (shape == "round") field = std::make_unique<TvnPDFormRadioButton>(), kind = TvnFormFieldType::ftRadio;
    } else if (name == "choiceList") {
      const std::string open = Attribute(c, "open");
      if (open == "onEntry") field = std::make_unique<TvnPDFormComboBox>(), kind = TvnFormFieldType::ftComboBox;
      else if (open == "always") field = std::make_unique<TvnPDFormListBox>(), kind = TvnFormFieldType::ftListBox;
    } else if (name == "textEdit" || name == "passwordEdit") {
      field = std::make_unique<TvnPDFormTextField>(), kind = TvnFormFieldType::ftText;
    }
  }
  // XML-built fields get no FFlag and no dictionary, so their getters answer only cached values.
  if (!field) return nullptr;
  field->FFieldType = kind;
  field->FFieldRec = FieldRec;
  return field;
}

// ---- Access ----

TvnPDDictionary* TvnPDFormField::FieldDict() const { return AsDict(FBaseObject); }

// Null when the parent object is not a TvnPDDocument, and then Catalog is null too.
TvnPDDocument* TvnPDFormField::Document() const { return dynamic_cast<TvnPDDocument*>(FParentDoc); }

TvnPDCatalog* TvnPDFormField::Catalog() const {
  TvnPDDocument* doc = Document();
  return doc ? doc->GetCatalog() : nullptr;
}

void TvnPDFormField::SetFont(std::unique_ptr<vnFont::TvnFont> AFont) {
  // A null font is ignored.
  if (AFont) FFont = std::move(AFont);
}

std::u16string TvnPDFormField::DecodeText(const TvnPDBaseObject* AObject) {
  if (!AObject || !AObject->IsString()) return {};
  const auto* s = static_cast<const TvnPDString*>(AObject);
  // Bytes without a byte-order mark are PDFDocEncoding.
  if (s->IsHexString()) return vnMethods::TextStringToWide(s->GetHexToString());
  const std::string& bytes = s->GetString();
  // The mark is searched anywhere in the bytes. Bytes before it are dropped and those after it are
  // read as UTF-16BE, so "\xFE\xFF\x00A" gives u"A".
  const size_t bom = bytes.find("\xFE\xFF");
  if (bom != std::string::npos) return vnMethods::UTF16BEToWide(std::string_view(bytes).substr(bom + 2));
  return vnMethods::TextStringToWide(bytes);
}

namespace {

// A text entry as the name, alternate name and default value getters read
// it: hex decoded, "FE FF" first read as UTF-16BE, other bytes as
// PDFDocEncoding, all brought into the single-byte code page.
std::string NameText(const TvnPDBaseObject* AObject) {
  if (!AObject || !AObject->IsString()) return {};
  const auto* s = static_cast<const TvnPDString*>(AObject);
  return vnMethods::TextStringToAnsi(s->GetHexToString());
}

}  // namespace

// ---- Names ----

std::string TvnPDFormField::GetFieldName() {
  TvnPDDictionary* d = FieldDict();
  // Without a dictionary the cached name is answered.
  if (!d) return FFieldName;
  TvnPDBaseObject* t = d->LookUp("T");
  // A kid without its own "T" takes its group parent's. A non-string "T" leaves the cached name
  // unchanged.
  if (!t && FGroupParent && FGroupParent->FieldDict()) t = FGroupParent->FieldDict()->LookUp("T");
  if (t && t->IsString()) FFieldName = NameText(t);
  return FFieldName;
}

void TvnPDFormField::SetFieldName(const std::string& AValue) {
  FFieldName = AValue;
  if (TvnPDDictionary* d = FieldDict()) {
    WriteText(d, "T", AValue, true);
    AskForAppearances();
  }
}

std::string TvnPDFormField::GetAltFieldName() {
  if (TvnPDDictionary* d = FieldDict()) {
    TvnPDBaseObject* tu = d->LookUp("TU");
    if (tu && tu->IsString()) FAltFieldName = NameText(tu);
  }
  return FAltFieldName;
}

void TvnPDFormField::SetAltFieldName(const std::string& AValue) {
  FAltFieldName = AValue;
  if (TvnPDDictionary* d = FieldDict()) {
    WriteText(d, "TU", AValue, true);
    AskForAppearances();
  }
}

std::string TvnPDFormField::GetDefaultValue() {
  if (TvnPDDictionary* d = FieldDict()) {
    TvnPDBaseObject* dv = d->LookUp("DV");
    if (dv && dv->IsString())
      FDefaultValue = NameText(dv);
    else if (dv && dv->IsName())
      FDefaultValue = static_cast<TvnPDName*>(dv)->GetValue();
  }
  return FDefaultValue;
}

void TvnPDFormField::SetDefaultValue(const std::string& AValue) {
  FDefaultValue = AValue;
  if (TvnPDDictionary* d = FieldDict()) {
    WriteText(d, "DV", AValue, true);
    AskForAppearances();
  }
}

// Whenever ACh occurs, the cut is made at the first '[', whatever ACh is. So "a.b[0]" gives "a.b",
// and a name without '[' is kept whole, since substr(0, npos) spans all of it.
std::string TvnPDFormField::StripIndexSuffix(const std::string& AName, char ACh) {
  if (AName.find(ACh) == std::string::npos) return AName;
  return AName.substr(0, AName.find('['));
}

// ---- Value ----

std::u16string TvnPDFormField::GetGroupParentValue() { return FGroupParent ? FGroupParent->GetValue() : u""; }

std::u16string TvnPDFormField::GetValue() {
  // Starts from the group parent's value, which itself climbs the parent chain, and a "V" of this
  // field overrides it. A "V" that is neither name, string nor array leaves the parent's value.
  FValue = GetGroupParentValue();
  TvnPDDictionary* d = FieldDict();
  TvnPDBaseObject* v = d ? d->LookUp("V") : nullptr;
  if (!v) return FValue;
  if (v->IsName()) {
    FValue = vnMethods::AnsiToWide(static_cast<TvnPDName*>(v)->GetValue());
  } else if (v->IsString()) {
    FValue = DecodeText(v);
  } else if (TvnPDArray* a = AsArray(v)) {
    // Names are joined without a separator, while each string is followed by a CR. "V" [(A)(B)]
    // gives u"A\rB\r".
    std::u16string text;
    for (size_t i = 0; i < a->GetLength(); ++i) {
      TvnPDBaseObject* e = a->Get(i);
      if (e && e->IsName()) {
        text += vnMethods::AnsiToWide(static_cast<TvnPDName*>(e)->GetValue());
      } else if (e && e->IsString()) {
        text += DecodeText(e);
        text += u'\r';
      }
    }
    FValue = text;
  }
  return FValue;
}

void TvnPDFormField::SetValue(const std::u16string& AValue) {
  // FIsChanged is set only for a different value and is never cleared here.
  if (AValue != FValue) FIsChanged = true;
  FValue = AValue;
  if (FOnGroupValueChange) FOnGroupValueChange(this);
  // A grouped kid other than a radio item never writes its own "V"; the value goes to the parent.
  // The lock on the parent stops re-entry: while the parent's SetValue runs, a kid's call only
  // updates its cached value.
  if (FGroupParent && FFieldType != TvnFormFieldType::ftRadio) {
    if (!FGroupParent->FLockValue) {
      FGroupParent->FLockValue = true;
      // The lock is released on an exception too, so a failed set does not block later ones.
      try {
        FGroupParent->SetValue(AValue);
        if (TvnPDDocument* doc = Document()) doc->SetFormValue(GetFieldName(), AValue);
      } catch (...) {
        FGroupParent->FLockValue = false;
        throw;
      }
      FGroupParent->FLockValue = false;
    }
    return;
  }
  if (FieldDict()) WriteValue(AValue);
}

void TvnPDFormField::WriteValue(const std::u16string& AValue) {
  // The base encoding stores the value as a string object built by WideToHexUTF16, with true
  // passed as its second argument.
  FieldDict()->SetKeyValue("V", std::make_unique<TvnPDString>(vnMethods::WideToHexUTF16(AValue), true));
}

// ---- Flags ----

void TvnPDFormField::WriteFlags() {
  if (TvnPDDictionary* d = FieldDict()) WriteInteger(d, "Ff", FFlag);
}

void TvnPDFormField::SetIsReadOnly(bool AValue) {
  FIsReadOnly = AValue;
  if (TvnPDDictionary* d = FieldDict()) {
    // FFlag is reloaded from "Ff" before the bit is added, so bits changed in FFlag but not yet
    // written are replaced by the file's. False does not clear the bit.
    FFlag = IntegerOf(d->LookUp("Ff"), 0);
    if (AValue) FFlag |= form_flags::kReadOnly;
    WriteFlags();
    AskForAppearances();
  }
}

TvnAcroFieldPreferences TvnPDFormField::GetPreferences() {
  if (FieldDict()) {
    // Bits are only included and never excluded, so a preference once seen stays in FPreferences.
    if (FFlag & form_flags::kReadOnly) FPreferences.Include(TvnAcroFieldPreferencesType::afpdReadOnly);
    if (FFlag & form_flags::kRequired) FPreferences.Include(TvnAcroFieldPreferencesType::afpdRequired);
    if (FFlag & form_flags::kNoExport) FPreferences.Include(TvnAcroFieldPreferencesType::afpdNoExport);
  }
  return FPreferences;
}

TvnFieldJustification TvnPDFormField::GetJustification() {
  if (TvnPDDictionary* d = FieldDict()) {
    TvnPDBaseObject* q = d->LookUp("Q");
    if (q && q->IsInteger()) {
      // A "Q" outside 0 .. 2 leaves the cached justification.
      switch (static_cast<TvnPDInteger*>(q)->GetValue()) {
        case 0: FJustification = TvnFieldJustification::fjLeftJustified; break;
        case 1: FJustification = TvnFieldJustification::fjCentered; break;
        case 2: FJustification = TvnFieldJustification::fjRightJustified; break;
        default: break;
      }
    }
  }
  return FJustification;
}

void TvnPDFormField::SetJustification(TvnFieldJustification AValue) {
  FJustification = AValue;
  if (TvnPDDictionary* d = FieldDict()) {
    // The enum's underlying value is written as the "Q" integer.
    WriteInteger(d, "Q", static_cast<int64_t>(AValue));
    AskForAppearances();
  }
}

// ---- Appearance characteristics ----

TvnPDDictionary* TvnPDFormField::GetKidsMK() {
  TvnPDDictionary* d = FieldDict();
  TvnPDArray* kids = d ? AsArray(d->LookUp("Kids")) : nullptr;
  if (!kids) return nullptr;
  for (size_t i = 0; i < kids->GetLength(); ++i) {
    TvnPDDictionary* kid = AsDict(kids->Get(i));
    // The first kid that has an "MK" entry decides, even when that entry is not a dictionary;
    // later kids are not looked at.
    if (kid && kid->LookUp("MK")) return AsDict(kid->LookUp("MK"));
  }
  return nullptr;
}

TvnPDDictionary* TvnPDFormField::ReadMK() {
  TvnPDDictionary* d = FieldDict();
  if (!d) return nullptr;
  // An own "MK" that is not a dictionary gives null without falling back to the kids.
  if (TvnPDBaseObject* mk = d->LookUp("MK")) return AsDict(mk);
  return GetKidsMK();
}

TvnPDDictionary* TvnPDFormField::OwnMK(bool AMake) {
  TvnPDDictionary* d = FieldDict();
  if (!d) return nullptr;
  if (TvnPDDictionary* mk = AsDict(d->LookUp("MK"))) return mk;
  if (!AMake) return nullptr;
  // With AMake, a missing or non-dictionary "MK" is replaced by an empty dictionary.
  ReplaceEntry(d, "MK", std::make_unique<TvnPDDictionary>(d->GetParentDoc()));
  return AsDict(d->LookUp("MK"));
}

TvnPDFormFieldOrientation TvnPDFormField::GetOrientation() {
  if (TvnPDDictionary* mk = ReadMK()) {
    TvnPDBaseObject* r = mk->LookUp("R");
    // A missing "R" counts as 0. A non-integer "R" becomes -1 and, like an angle such as 45,
    // leaves the cached orientation.
    const int64_t angle = r && r->IsInteger() ? static_cast<TvnPDInteger*>(r)->GetValue() : (r ? -1 : 0);
    switch (angle) {
      case 0: FOrientation = TvnPDFormFieldOrientation::ffo0; break;
      case 90: FOrientation = TvnPDFormFieldOrientation::ffo90; break;
      case 180: FOrientation = TvnPDFormFieldOrientation::ffo180; break;
      case 270: FOrientation = TvnPDFormFieldOrientation::ffo270; break;
      default: break;
    }
  }
  return FOrientation;
}

int32_t TvnPDFormField::GetRotationAngle() {
  if (TvnPDDictionary* mk = ReadMK()) {
    TvnPDBaseObject* r = mk->LookUp("R");
    if (r && r->IsInteger()) FRotationAngle = static_cast<int32_t>(static_cast<TvnPDInteger*>(r)->GetValue());
  }
  return FRotationAngle;
}

// Only the cached angle changes; "MK" "R" is not written.
void TvnPDFormField::SetRotationAngle(int32_t AValue) {
  if (AValue != FRotationAngle) FIsChanged = true;
  FRotationAngle = AValue;
}

namespace {

bool ReadColorArray(TvnPDDictionary* AMK, const char* AKey, TvnPDColorValue& AColor) {
  TvnPDArray* a = AMK ? AsArray(AMK->LookUp(AKey)) : nullptr;
  if (!a) return false;
  const size_t n = a->GetLength();
  // One, three or four components are read as gray, RGB or CMYK; any other length answers false
  // and leaves AColor untouched.
  if (n != 1 && n != 3 && n != 4) return false;
  TvnPDColorValue c;
  for (size_t i = 0; i < n; ++i) {
    double v = 0;
    // A component that is not a number reads as 0.
    if (!NumberOf(a->Get(i), v)) v = 0;
    c.Value[i] = v;
  }
  if (n == 1) {
    c.ColorSpace = TvnPDColorSpaceType::DeviceGray;
    // Gray is copied into the next two slots, so code reading three components sees a neutral RGB.
    c.Value[1] = c.Value[2] = c.Value[0];
  } else {
    c.ColorSpace = n == 3 ? TvnPDColorSpaceType::DeviceRGB : TvnPDColorSpaceType::DeviceCMYK;
  }
  AColor = c;
  return true;
}

// A new "MK" or a new key always gets three reals from Value[0..2], whatever the color space. An
// existing array is overwritten in place up to its own length and at most four entries, so a
// one-entry gray array takes only Value[0].
void WriteColorArray(TvnPDDictionary* AField, const char* AKey, const TvnPDColorValue& AColor) {
  auto three = [&](TvnPDObjectHolder* ADoc) {
    auto a = std::make_unique<TvnPDArray>(ADoc);
    for (int i = 0; i < 3; ++i) a->Add(std::make_unique<TvnPDReal>(AColor.Value[i]));
    return a;
  };
  TvnPDDictionary* mk = AsDict(AField->LookUp("MK"));
  if (!mk) {
    auto nmk = std::make_unique<TvnPDDictionary>(AField->GetParentDoc());
    nmk->Add(AKey, three(AField->GetParentDoc()));
    ReplaceEntry(AField, "MK", std::move(nmk));
    return;
  }
  if (TvnPDArray* a = AsArray(mk->LookUp(AKey))) {
    for (size_t i = 0; i < a->GetLength() && i < 4; ++i) SetArrayReal(a, i, AColor.Value[i], false);
    return;
  }
  ReplaceEntry(mk, AKey, three(AField->GetParentDoc()));
}

}  // namespace

TvnPDColorValue TvnPDFormField::GetBackGroundColor() {
  // The cache changes only when the array is valid; otherwise the last color is answered.
  ReadColorArray(ReadMK(), "BG", FBackGround);
  return FBackGround;
}

void TvnPDFormField::SetBackGroundColor(const TvnPDColorValue& AValue) {
  FBackGround = AValue;
  if (TvnPDDictionary* d = FieldDict()) WriteColorArray(d, "BG", AValue);
}

TvnPDColorValue TvnPDFormField::GetBorderColor() {
  ReadColorArray(ReadMK(), "BC", FBorderColor);
  return FBorderColor;
}

void TvnPDFormField::SetBorderColor(const TvnPDColorValue& AValue) {
  FBorderColor = AValue;
  if (TvnPDDictionary* d = FieldDict()) WriteColorArray(d, "BC", AValue);
}

bool TvnPDFormField::GetTransparent() {
  if (!FieldDict()) return FTransparent;
  TvnPDDictionary* mk = ReadMK();
  // With a dictionary but no readable "MK", the field counts as not transparent.
  if (!mk) return false;
  auto empty = [&](const char* AKey) {
    TvnPDArray* a = AsArray(mk->LookUp(AKey));
    return !a || a->GetLength() == 0;
  };
  // Transparent means both "BG" and "BC" are absent or empty, which is the state
  // SetTransparent(true) leaves behind.
  return empty("BG") && empty("BC");
}

void TvnPDFormField::SetTransparent(bool AValue) {
  FTransparent = AValue;
  TvnPDDictionary* d = FieldDict();
  if (!d) return;
  if (AValue) {
    auto clear = [](TvnPDDictionary* AField) {
      TvnPDDictionary* mk = AField ? AsDict(AField->LookUp("MK")) : nullptr;
      if (!mk) return;
      for (const char* key : {"BG", "BC"}) {
        if (TvnPDArray* a = AsArray(mk->LookUp(key))) {
          while (a->GetLength() > 0) a->Remove(a->GetLength() - 1);
          a->SetIsChanged(true);
        }
      }
    };
    // A radio group's colors are cleared on each item's dictionary, not on the group's own.
    // Passing false clears nothing and only stores the flag.
    if (auto* radio = dynamic_cast<TvnPDFormRadioButton*>(this)) {
      for (int32_t i = 0; i < radio->GetItemCount(); ++i)
        if (TvnPDRadioItem* item = radio->GetRadioItem(i)) clear(AsDict(item->BaseObject()));
    } else {
      clear(d);
    }
  }
  AskForAppearances();
}

// ---- NeedAppearances ----

bool TvnPDFormField::GetNeedAppearances() {
  if (!FieldDict()) return FNeedAppearences;
  TvnPDCatalog* catalog = Catalog();
  TvnPDDictionary* form = catalog ? AsDict(catalog->GetAcroFormDict()) : nullptr;
  TvnPDBaseObject* na = form ? form->LookUp("NeedAppearances") : nullptr;
  // The file can only turn the cached flag on; a false or missing entry leaves it as it was.
  if (na && na->IsBoolean() && static_cast<TvnPDBoolean*>(na)->GetValue()) FNeedAppearences = true;
  return FNeedAppearences;
}

void TvnPDFormField::SetNeedAppearances(bool AValue) {
  FNeedAppearences = AValue;
  if (!FieldDict()) return;
  TvnPDCatalog* catalog = Catalog();
  TvnPDDictionary* form = catalog ? AsDict(catalog->GetAcroFormDict()) : nullptr;
  if (form) ReplaceEntry(form, "NeedAppearances", std::make_unique<TvnPDBoolean>(AValue));
}

void TvnPDFormField::AskForAppearances() {
  // Writes true only while GetNeedAppearances answers false, so repeated setter calls write the
  // entry once.
  if (!GetNeedAppearances()) SetNeedAppearances(true);
}

TvnPDXFADocument* TvnPDFormField::GetXFADocument() {
  if (FieldDict() && !FXFA) {
    // The catalog is asked once a non-null document has been cached; a null answer is asked for
    // again on the next call.
    if (TvnPDCatalog* catalog = Catalog()) FXFA = catalog->GetPDXFADoc();
  }
  return FXFA;
}
