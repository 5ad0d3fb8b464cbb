// The catalog's AcroForm fields: the walk of the field tree that makes one
// field object per field dictionary, the lookup of a widget's field, and
// the parse of default-appearance texts into field fonts.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_xfa_document.h"
#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page_tree.h"
#include "pdf/document/vn_pd_viewer_pref.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_types.h"

// The catalog's life and its update live here, beside its field and XFA
// objects, whose types the document folder does not see.
TvnPDCatalog::TvnPDCatalog(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDCatalog::~TvnPDCatalog() = default;

void TvnPDCatalog::Update() {
  if (FPageTree) FPageTree->Update();
  if (FViewerPref) FViewerPref->Update();
  if (FPDXFADoc) FPDXFADoc->Update();
}

namespace {

// Deeper field trees are not walked: no real form nests this far, and a
// crafted one must not exhaust the stack.
constexpr int kMaxFieldDepth = 64;

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() && !AObject->IsStream() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

std::string StringBytes(const TvnPDBaseObject* AObject) {
  return AObject && AObject->IsString() ? static_cast<const TvnPDString*>(AObject)->GetString() : std::string();
}

// A field's partial name ("T") as single-byte text.
std::string PartialName(const TvnPDBaseObject* AObject) {
  const auto* s = static_cast<const TvnPDString*>(AObject);
  const std::string& bytes = s->GetString();
  auto upper4 = [&]() {
    if (bytes.size() < 4) return std::string();
    std::string head = bytes.substr(0, 4);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head;
  };
  if (upper4() == "FEFF") return vnMethods::WideToAnsi(vnMethods::PDFHexToWide(bytes));
  // Other bytes without a byte-order mark are PDFDocEncoding.
  return vnMethods::TextStringToAnsi(s->GetHexToString());
}

// The field at the root of AObject's tree: a list entry that names a
// /Parent (a widget listed in place of its field) is reached from there,
// so that the field above it, its name and its inherited values are
// found.
TvnPDBaseObject* FieldTreeRoot(TvnPDBaseObject* AObject) {
  std::unordered_set<const TvnPDDictionary*> seen;
  TvnPDBaseObject* root = AObject;
  for (TvnPDDictionary* d = AsDict(AObject); d && seen.insert(d).second && seen.size() <= size_t(kMaxFieldDepth);) {
    TvnPDDictionary* parent = AsDict(d->LookUp("Parent"));
    if (!parent) break;
    root = parent;
    d = parent;
  }
  return root;
}

bool SameObject(const TvnPDBaseObject* A, const TvnPDBaseObject* B) {
  if (!A || !B) return false;
  if (A == B) return true;
  return !A->IsDirect() && !B->IsDirect() && A->GetObjNumber() == B->GetObjNumber();
}

}  // namespace

const std::vector<TvnPDFormField*>& TvnPDCatalog::GetFormFieldList() {
  if (!FFormFieldsLoaded) LoadFormFields(GetAcroFormDict());
  return FFormFieldList;
}

void TvnPDCatalog::LoadFormFields(TvnPDBaseObject* AAcroForm) {
  FFormFieldsLoaded = true;
  TvnPDDictionary* form = AsDict(AAcroForm);
  if (!form) return;
  TvnFormFieldVals rec;
  if (TvnPDDictionary* dr = AsDict(form->LookUp("DR"))) rec.FontDict = dr->LookUp("Font");
  rec.DAValue = StringBytes(form->LookUp("DA"));
  TvnPDBaseObject* fields = form->LookUp("Fields");
  if (!fields || !fields->IsArray()) return;
  auto* a = static_cast<TvnPDArray*>(fields);
  FFormFieldList.clear();
  FFieldIndex.clear();
  FKidIndex.clear();
  FLoadedFields.clear();
  std::unordered_set<const TvnPDBaseObject*> inProgress;
  for (size_t i = 0; i < a->GetLength(); ++i) {
    TvnFormFieldVals fieldRec = rec;
    LoadFormField(nullptr, FieldTreeRoot(a->Get(i)), fieldRec, 0, inProgress);
  }
}

void TvnPDCatalog::LoadFormField(TvnPDFormField* AParent, TvnPDBaseObject* AObject, TvnFormFieldVals& ARec,
                                 int ADepth, std::unordered_set<const TvnPDBaseObject*>& AInProgress) {
  TvnPDDictionary* d = AsDict(AObject);
  // A dictionary is loaded once: a kid listed twice, or a "Kids" entry that
  // leads back to a field being loaded, adds nothing.
  if (!d || ADepth > kMaxFieldDepth || AInProgress.count(d) || !FLoadedFields.insert(d).second) return;
  AInProgress.insert(d);
  if (TvnPDBaseObject* f = d->LookUp("F"); f && f->IsInteger())
    ARec.FFlag = static_cast<int32_t>(static_cast<TvnPDInteger*>(f)->GetValue());
  if (TvnPDBaseObject* dv = d->LookUp("DV"); dv && dv->IsString()) ARec.DefaultValue = StringBytes(dv);
  if (TvnPDBaseObject* da = d->LookUp("DA"); da && da->IsString()) ARec.DAValue = StringBytes(da);
  if (TvnPDDictionary* dr = AsDict(d->LookUp("DR")))
    if (TvnPDBaseObject* font = dr->LookUp("Font")) ARec.FontDict = font;
  const std::string parentName = ARec.FieldName;
  if (TvnPDBaseObject* t = d->LookUp("T"); t && t->IsString()) {
    const std::string partial = PartialName(t);
    ARec.FieldName = parentName.empty() ? partial : parentName + "." + partial;
  }
  TvnPDFormField* made = nullptr;
  // A kid that neither points back at its parent nor has kids of its own is
  // only a widget of its parent, even with a name and type of its own.
  const bool widgetOnly = AParent && !d->LookUp("Parent") && !d->LookUp("Kids");
  if (widgetOnly) ARec.FieldName = parentName;
  if (d->LookUp("FT") && !widgetOnly) {
    if (auto field = TvnPDFormField::MakeFormField(FParentDoc, this, d, ARec)) {
      field->SetFullQualifiedName(ARec.FieldName);
      field->SetFont(ParseDefaultAppearance(ARec.DAValue, ARec.FontDict));
      made = field.get();
      ListFormField(made);
      FFormObjectRef.push_back(std::move(field));
    }
  }
  if (TvnPDBaseObject* kids = d->LookUp("Kids"); kids && kids->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(kids);
    for (size_t i = 0; i < a->GetLength(); ++i) {
      // Each kid inherits what this field holds, not what a sibling set.
      TvnFormFieldVals kidRec = ARec;
      LoadFormField(made, a->Get(i), kidRec, ADepth + 1, AInProgress);
    }
  }
  ARec.FieldName = parentName;
  AInProgress.erase(d);
}

std::optional<TvnPDCatalog::TFieldKey> TvnPDCatalog::KeyOf(const TvnPDBaseObject* AObject) {
  if (!AObject) return std::nullopt;
  if (AObject->IsDirect()) return TFieldKey{AObject, 0};
  return TFieldKey{nullptr, AObject->GetObjNumber()};
}

void TvnPDCatalog::ListFormField(TvnPDFormField* AField) {
  ++FFormFieldChanges;
  FFormFieldList.push_back(AField);
  IndexFormField(AField);
}

void TvnPDCatalog::IndexFormField(TvnPDFormField* AField) {
  TvnPDBaseObject* base = AField->BaseObject();
  if (std::optional<TFieldKey> key = KeyOf(base)) FFieldIndex[*key].push_back(AField);
  TvnPDDictionary* d = AsDict(base);
  TvnPDBaseObject* kids = d ? d->LookUp("Kids") : nullptr;
  if (!kids || !kids->IsArray()) return;
  auto* k = static_cast<TvnPDArray*>(kids);
  for (size_t i = 0; i < k->GetLength(); ++i) {
    // A reference names its object by number: the kid need not be read
    // (a reference to no object names no object that could be looked up).
    const TvnPDBaseObject* kid = k->GetRefObj(i);
    if (kid && !kid->IsIndirectRef()) kid = k->Get(i);
    if (std::optional<TFieldKey> key = KeyOf(kid)) {
      std::vector<TvnPDFormField*>& owners = FKidIndex[*key];
      // A kid listed twice in one array names its field once.
      if (owners.empty() || owners.back() != AField) owners.push_back(AField);
    }
  }
}

bool TvnPDCatalog::UnindexFormField(TvnPDFormField* AField) {
  auto take = [&](TFieldIndex& AIndex, const TFieldKey& AKey) {
    auto it = AIndex.find(AKey);
    if (it == AIndex.end()) return false;
    std::vector<TvnPDFormField*>& list = it->second;
    auto at = std::find(list.begin(), list.end(), AField);
    if (at == list.end()) return false;
    list.erase(at);
    if (list.empty()) AIndex.erase(it);
    return true;
  };
  TvnPDBaseObject* base = AField->BaseObject();
  bool found = true;
  if (std::optional<TFieldKey> key = KeyOf(base)) found = take(FFieldIndex, *key);
  TvnPDDictionary* d = AsDict(base);
  TvnPDBaseObject* kids = d ? d->LookUp("Kids") : nullptr;
  if (found && kids && kids->IsArray()) {
    auto* k = static_cast<TvnPDArray*>(kids);
    std::unordered_set<TFieldKey, TFieldKeyHash> taken;  // a kid listed twice is entered once
    for (size_t i = 0; i < k->GetLength() && found; ++i) {
      const TvnPDBaseObject* kid = k->GetRefObj(i);
      if (kid && !kid->IsIndirectRef()) kid = k->Get(i);
      std::optional<TFieldKey> key = KeyOf(kid);
      if (key && taken.insert(*key).second) found = take(FKidIndex, *key);
    }
  }
  if (!found) ReindexFormFields();
  return found;
}

void TvnPDCatalog::ReindexFormFields() {
  FFieldIndex.clear();
  FKidIndex.clear();
  for (TvnPDFormField* f : FFormFieldList) IndexFormField(f);
}

TvnPDFormField* TvnPDCatalog::GetAcroFormField(TvnPDBaseObject* AFormFieldObj) {
  GetFormFieldList();
  if (!AFormFieldObj) return nullptr;
  // The first listed field of an object; an index whose entry no longer
  // names that object (its dictionary renumbered since) is made again.
  auto fieldOf = [&](const TvnPDBaseObject* AObject) -> TvnPDFormField* {
    std::optional<TFieldKey> key = KeyOf(AObject);
    if (!key) return nullptr;
    for (int pass = 0; pass < 2; ++pass) {
      auto it = FFieldIndex.find(*key);
      if (it == FFieldIndex.end()) return nullptr;
      TvnPDFormField* f = it->second.front();
      if (SameObject(f->BaseObject(), AObject)) return f;
      ReindexFormFields();
    }
    return nullptr;
  };
  if (TvnPDFormField* f = fieldOf(AFormFieldObj)) return f;
  TvnPDDictionary* d = AsDict(AFormFieldObj);
  if (!d) return nullptr;
  TvnPDBaseObject* parent = d->LookUp("Parent");
  if (!parent) {
    // A widget-only kid without "Parent": the first field whose kids list it.
    std::optional<TFieldKey> key = KeyOf(AFormFieldObj);
    auto it = key ? FKidIndex.find(*key) : FKidIndex.end();
    if (it == FKidIndex.end()) return nullptr;
    parent = it->second.front()->BaseObject();
  }
  // The listed fields of the parent, in list order: a radio group is the
  // widget's field itself, any other kind is cloned over the widget.
  std::optional<TFieldKey> parentKey = KeyOf(parent);
  if (!parentKey || !fieldOf(parent)) return nullptr;
  TvnPDFormField* p = nullptr;
  std::unique_ptr<TvnPDFormField> clone;
  for (TvnPDFormField* candidate : FFieldIndex[*parentKey]) {
    if (candidate->GetFormFieldType() == TvnFormFieldType::ftRadio) return candidate;
    if ((clone = candidate->Clone())) {
      p = candidate;
      break;
    }
  }
  if (!clone) return nullptr;
  clone->SetBaseObject(AFormFieldObj);
  clone->SetParentDoc(FParentDoc);
  clone->SetParentElement(this);
  clone->SetGroupParent(p);
  // The widget draws in its field's font and lays text out by its
  // field's flags (multi-line, comb).
  clone->SetFont(std::make_unique<vnFont::TvnFont>(p->Font()));
  clone->SetFlag(p->GetFlag());
  // A kid without a name of its own is its parent's widget and carries
  // the parent's name; a named kid adds its part after a period.
  std::string own;
  if (TvnPDBaseObject* t = d->LookUp("T"); t && t->IsString()) own = PartialName(t);
  clone->SetFullQualifiedName(own.empty() ? p->GetFullQualifiedName() : p->GetFullQualifiedName() + "." + own);
  TvnPDFormField* made = clone.get();
  ListFormField(made);
  FFormObjectRef.push_back(std::move(clone));
  return made;
}

void TvnPDCatalog::AddFormFieldObject(std::unique_ptr<TvnPDFormField> AField) {
  if (!AField) return;
  GetFormFieldList();
  ListFormField(AField.get());
  FFormObjectRef.push_back(std::move(AField));
}

void TvnPDCatalog::RemoveFormFieldObject(TvnPDFormField* AField) {
  // The document's signature lists may lend the field that goes here.
  if (auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc)) doc->DropSignatureLists();
  if (std::erase(FFormFieldList, AField) > 0) UnindexFormField(AField);
  ++FFormFieldChanges;
  std::erase_if(FFormObjectRef, [&](const std::unique_ptr<TvnPDFormField>& f) { return f.get() == AField; });
}

TvnPDXFADocument* TvnPDCatalog::GetPDXFADoc() {
  if (FPDXFADocRead) return FPDXFADoc.get();
  FPDXFADocRead = true;
  TvnPDDictionary* form = AsDict(GetAcroFormDict());
  TvnPDBaseObject* xfa = form ? form->LookUp("XFA") : nullptr;
  if (!xfa || !xfa->IsArray()) return nullptr;
  auto* a = static_cast<TvnPDArray*>(xfa);
  std::string preamble, templ, datasets;
  bool haveTemplate = false, haveDataSets = false;
  try {
    for (size_t i = 0; i + 1 < a->GetLength(); ++i) {
      TvnPDBaseObject* name = a->Get(i);
      TvnPDBaseObject* packet = a->Get(i + 1);
      if (!name || !name->IsString() || !packet || !packet->IsStream()) continue;
      const std::string n = StringBytes(name);
      // The packets as the form reads them: decoded.
      if (n == "preamble") preamble = static_cast<TvnPDStream*>(packet)->ReadAllData();
      if (n == "template") templ = static_cast<TvnPDStream*>(packet)->ReadAllData(), haveTemplate = true;
      if (n == "datasets") datasets = static_cast<TvnPDStream*>(packet)->ReadAllData(), haveDataSets = true;
    }
  } catch (const EQuillwork&) {
    return nullptr;  // a packet that does not decode
  }
  if (!haveTemplate || !haveDataSets) return nullptr;
  // The preamble's XML declaration, when it starts with one, heads both
  // documents.
  std::string head;
  if (preamble.rfind("<?xml", 0) == 0) {
    const size_t gt = preamble.find('>');
    if (gt != std::string::npos) head = preamble.substr(0, gt + 1);
  }
  try {
    FPDXFADoc = std::make_unique<TvnPDXFADocument>(FParentDoc, this, head + datasets, head + templ);
  } catch (const EQuillwork&) {
    FPDXFADoc.reset();  // a packet that does not parse: no XFA document
  }
  return FPDXFADoc.get();
}

// ---- Default appearance ----

namespace {

// "Helvetica-BoldOblique" -> name "Helvetica", bold; "/Arial,Italic" ->
// "Arial", italic.
void NameAndStyle(std::string_view AItem, vnFont::TvnFont& AFont) {
  std::string item(AItem);
  for (char& c : item)
    if (c == '/') c = ' ';
  size_t b = item.find_first_not_of(' ');
  std::string name = b == std::string::npos ? std::string() : item.substr(b);
  name = name.substr(0, name.find_first_of(",-"));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  AFont.SetName(name);
  vnFont::TFontStyles style = 0;
  if (item.find("Bold") != std::string::npos) style |= vnFont::fsBold;
  if (item.find("Italic") != std::string::npos) style |= vnFont::fsItalic;
  AFont.SetStyle(style);
}

bool NumberText(std::string_view AText, double& AValue) {
  if (AText.empty()) return false;
  try {
    AValue = vnMethods::StrToFloatDot(AText);
  } catch (const vnMethods::EConvertError&) {
    return false;
  }
  return std::isfinite(AValue);
}

void SetSize(vnFont::TvnFont& AFont, double ASize) {
  const double r = std::nearbyint(ASize);
  if (r == 0 || !(std::fabs(r) < 10000)) {
    AFont.SetAutoSize(true);
    AFont.SetSize(8);
  } else {
    AFont.SetSize(static_cast<int32_t>(r));
  }
}

void SetColor(vnFont::TvnFont& AFont, const double (&ARGB)[3]) {
  vnFont::TColor c = 0;
  for (int i = 0; i < 3; ++i) {
    double v = std::nearbyint(std::clamp(ARGB[i], 0.0, 1.0) * 255);
    c |= static_cast<vnFont::TColor>(v) << (8 * i);
  }
  AFont.SetColor(c);
}

enum class TTok { Name, Number, Op, Other };
struct TToken {
  TTok Kind;
  std::string Text;
  double Value = 0;
};

// The tokens of a short content text: names, numbers, operators; strings,
// arrays and dictionaries are passed over as "other".
std::vector<TToken> Tokens(std::string_view AText) {
  std::vector<TToken> out;
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; };
  auto delim = [](char c) { return c == '/' || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
                                   c == '{' || c == '}' || c == '%'; };
  size_t i = 0;
  while (i < AText.size()) {
    char c = AText[i];
    if (white(c)) {
      ++i;
    } else if (c == '/') {
      size_t j = i + 1;
      while (j < AText.size() && !white(AText[j]) && !delim(AText[j])) ++j;
      out.push_back({TTok::Name, TvnPDName::Decode(AText.substr(i + 1, j - i - 1))});
      i = j;
    } else if (c == '(') {
      int depth = 0;
      size_t j = i;
      for (; j < AText.size(); ++j) {
        if (AText[j] == '\\') {
          ++j;
          continue;
        }
        if (AText[j] == '(') ++depth;
        if (AText[j] == ')' && --depth == 0) break;
      }
      out.push_back({TTok::Other, ""});
      i = j + 1;
    } else if (delim(c)) {
      out.push_back({TTok::Other, ""});
      ++i;
    } else {
      size_t j = i;
      while (j < AText.size() && !white(AText[j]) && !delim(AText[j])) ++j;
      TToken t{TTok::Op, std::string(AText.substr(i, j - i))};
      if (NumberText(t.Text, t.Value)) t.Kind = TTok::Number;
      out.push_back(std::move(t));
      i = j;
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<vnFont::TvnFont> TvnPDCatalog::ParseDefaultAppearance(const std::string& ADA,
                                                                      TvnPDBaseObject* AFontDict) {
  auto font = std::make_unique<vnFont::TvnFont>();
  // The blank-separated items.
  std::vector<std::string_view> items;
  const std::string text = ADA + " ";
  for (size_t start = 0, p; (p = text.find(' ', start)) != std::string::npos; start = p + 1)
    items.push_back(std::string_view(text).substr(start, p - start));
  if (!items.empty()) NameAndStyle(items[0], *font);
  for (size_t i = 0; i < items.size(); ++i) {
    double v = 0;
    if (items[i] == "Tf" && i > 0) {
      if (!NumberText(items[i - 1], v)) v = 0;
      SetSize(*font, v);
    }
    if (items[i] == "rg" && i >= 3) {
      double rgb[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k)
        if (!NumberText(items[i - 3 + k], rgb[k])) rgb[k] = 0;
      SetColor(*font, rgb);
    }
  }
  // The same text as content tokens: a font resource that names its
  // BaseFont gives the font's real name.
  TvnPDDictionary* fonts = AsDict(AFontDict);
  const std::vector<TToken> tokens = Tokens(ADA);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TToken& t = tokens[i];
    if (t.Kind == TTok::Name && fonts) {
      if (TvnPDDictionary* f = AsDict(fonts->LookUp(t.Text))) {
        TvnPDBaseObject* base = f->LookUp("BaseFont");
        if (base && base->IsName()) NameAndStyle(static_cast<TvnPDName*>(base)->GetValue(), *font);
      }
    } else if (t.Kind == TTok::Op && t.Text == "Tf") {
      if (i > 0 && tokens[i - 1].Kind == TTok::Number) SetSize(*font, tokens[i - 1].Value);
    } else if (t.Kind == TTok::Op && t.Text == "rg") {
      size_t n = 0;
      while (n < 3 && n < i && tokens[i - 1 - n].Kind == TTok::Number) ++n;
      if (n == 3) {
        double rgb[3] = {tokens[i - 3].Value, tokens[i - 2].Value, tokens[i - 1].Value};
        SetColor(*font, rgb);
      }
    }
  }
  return font;
}
