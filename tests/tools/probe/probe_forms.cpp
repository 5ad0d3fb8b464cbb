// pdf_probe commands over the AcroForm, through the field model:
//   fields FILE   one line per terminal form field (widget kids without /T
//                 belong to their parent), in the order of the field tree:
//                 fullname  type  value  page
//                 (type text, checkbox, radio, combo, list, button,
//                 signature; value: a string as UTF-8, a name without its
//                 slash, an array's items joined by "\n", a signature
//                 field's value empty when unsigned else "signed"; page: the
//                 page of its first widget, 0 when no page lists one)
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "tests/tools/probe/probe_command.h"

namespace {

// UTF-16 to UTF-8 (unpaired surrogates as U+FFFD).
std::string Utf8(std::u16string_view AText) {
  std::string out;
  for (size_t i = 0; i < AText.size(); ++i) {
    uint32_t c = AText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

TvnPDDictionary* DictOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() && !AObject->IsStream() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

const char* TypeName(TvnFormFieldType AType) {
  switch (AType) {
    case TvnFormFieldType::ftText: return "text";
    case TvnFormFieldType::ftCheckBox: return "checkbox";
    case TvnFormFieldType::ftRadio: return "radio";
    case TvnFormFieldType::ftButton: return "button";
    case TvnFormFieldType::ftSignature: return "signature";
    case TvnFormFieldType::ftListBox: return "list";
    case TvnFormFieldType::ftComboBox: return "combo";
  }
  return "?";
}

// A value object as the listing shows it.
std::string ValueText(TvnPDBaseObject* AValue) {
  if (!AValue) return {};
  if (AValue->IsName()) return Utf8(vnMethods::AnsiToWide(static_cast<TvnPDName*>(AValue)->GetValue()));
  if (AValue->IsString()) return Utf8(TvnPDFormField::DecodeText(AValue));
  if (AValue->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(AValue);
    std::string out;
    for (size_t i = 0; i < a->GetLength(); ++i) {
      if (i > 0) out += "\n";
      out += ValueText(a->Get(i));
    }
    return out;
  }
  return {};
}

// "V" of the field, else of the nearest parent field holding one.
TvnPDBaseObject* InheritedValue(TvnPDDictionary* AField) {
  std::unordered_set<const TvnPDBaseObject*> seen;
  for (TvnPDDictionary* d = AField; d && seen.insert(d).second && seen.size() < 64; d = DictOf(d->LookUp("Parent")))
    if (TvnPDBaseObject* v = d->LookUp("V")) return v;
  return nullptr;
}

// A kid is a field of its own when it points back at its parent or has
// kids itself; any other kid is only a widget of its parent, even with a
// "T" of its own.
bool IsFieldKid(TvnPDDictionary* AKid) { return AKid && (AKid->LookUp("Parent") || AKid->LookUp("Kids")); }

// Whether the field has kids that are named fields (it is no terminal
// field then).
bool HasNamedKids(TvnPDDictionary* AField) {
  TvnPDBaseObject* kids = AField->LookUp("Kids");
  if (!kids || !kids->IsArray()) return false;
  auto* a = static_cast<TvnPDArray*>(kids);
  for (size_t i = 0; i < a->GetLength(); ++i)
    if (TvnPDDictionary* kid = DictOf(a->Get(i)); IsFieldKid(kid) && kid->LookUp("T")) return true;
  return false;
}

// The kids of the listed fields that are widgets only.
std::unordered_set<const TvnPDBaseObject*> WidgetKids(const std::vector<TvnPDFormField*>& AFields) {
  std::unordered_set<const TvnPDBaseObject*> out;
  for (TvnPDFormField* f : AFields) {
    TvnPDDictionary* d = DictOf(f->BaseObject());
    TvnPDBaseObject* kids = d ? d->LookUp("Kids") : nullptr;
    if (!kids || !kids->IsArray()) continue;
    auto* a = static_cast<TvnPDArray*>(kids);
    for (size_t i = 0; i < a->GetLength(); ++i)
      if (TvnPDDictionary* kid = DictOf(a->Get(i)); kid && !IsFieldKid(kid)) out.insert(kid);
  }
  return out;
}

// The page of the field's first widget: the field itself when a page lists
// it, else its kids in order.
int32_t WidgetPage(TvnPDDictionary* AField, const std::unordered_map<const TvnPDBaseObject*, int32_t>& APages,
                   int ADepth) {
  if (!AField || ADepth > 32) return 0;
  if (auto it = APages.find(AField); it != APages.end()) return it->second;
  TvnPDBaseObject* kids = AField->LookUp("Kids");
  if (!kids || !kids->IsArray()) return 0;
  auto* a = static_cast<TvnPDArray*>(kids);
  for (size_t i = 0; i < a->GetLength(); ++i)
    if (int32_t p = WidgetPage(DictOf(a->Get(i)), APages, ADepth + 1)) return p;
  return 0;
}

int Fields(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  // The widget dictionaries each page lists.
  std::unordered_map<const TvnPDBaseObject*, int32_t> pages;
  for (int32_t n = 1, count = doc.GetPageCount(); n <= count; ++n) {
    TvnPDPage* page = doc.GetPage(n);
    TvnPDDictionary* d = page ? page->GetDict() : nullptr;
    TvnPDBaseObject* annots = d ? d->LookUp("Annots") : nullptr;
    if (!annots || !annots->IsArray()) continue;
    auto* a = static_cast<TvnPDArray*>(annots);
    for (size_t i = 0; i < a->GetLength(); ++i)
      if (TvnPDBaseObject* o = a->Get(i)) pages.emplace(o, n);
  }
  TvnPDCatalog* catalog = doc.GetCatalog();
  if (!catalog) return 0;
  // A copy: looking fields up may add to the catalog's list.
  const std::vector<TvnPDFormField*> fields = catalog->GetFormFieldList();
  const std::unordered_set<const TvnPDBaseObject*> widgets = WidgetKids(fields);
  for (TvnPDFormField* f : fields) {
    TvnPDDictionary* d = DictOf(f->BaseObject());
    if (!d || f->GetGroupParent() || widgets.count(d) || HasNamedKids(d)) continue;
    std::string value;
    if (auto* sig = dynamic_cast<TvnPDSignatureField*>(f))
      value = sig->IsSigned() ? "signed" : "";
    else
      value = ValueText(InheritedValue(d));
    probe::PrintRecord({probe::Field(Utf8(vnMethods::AnsiToWide(f->GetFullQualifiedName()))),
                        TypeName(f->GetFormFieldType()), probe::Field(value),
                        std::to_string(WidgetPage(d, pages, 0))});
  }
  return 0;
}

const probe::TProbeRegistrar kFields("fields", "fields FILE", Fields);

}  // namespace
