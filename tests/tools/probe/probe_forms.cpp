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
#include <stdexcept>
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

namespace {

// UTF-8 to UTF-16 (a byte that starts no valid sequence taken as it is).
std::u16string Utf16(std::string_view AText) {
  std::u16string out;
  for (size_t i = 0; i < AText.size();) {
    const auto b = static_cast<unsigned char>(AText[i]);
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    uint32_t c = n == 4 ? (b & 0x07) : n == 3 ? (b & 0x0F) : n == 2 ? (b & 0x1F) : b;
    if (n > 1 && i + n <= AText.size()) {
      for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(AText[i + k]) & 0x3F);
    } else {
      n = 1;
      c = b;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

// The appearance state a check box or radio widget shows for the value:
// the value when the widget has an appearance of that name, else Off.
void SetWidgetState(TvnPDDictionary* AWidget, const std::string& AValue) {
  TvnPDDictionary* ap = DictOf(AWidget->LookUp("AP"));
  TvnPDDictionary* n = ap ? DictOf(ap->LookUp("N")) : nullptr;
  const std::string state = n && n->LookUp(AValue) ? AValue : "Off";
  AWidget->SetKeyValue("AS", std::make_unique<TvnPDName>(state));
}

// fill IN OUT NAME=VALUE...: sets each named field's value through the
// field model, gives every widget of the field a new appearance (check
// boxes and radio buttons switch their state) and saves OUT in full; the
// AcroForm's NeedAppearances stays as it was.
int Fill(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 3) throw probe::TUsageError{};
  std::vector<std::pair<std::string, std::u16string>> values;
  for (size_t i = 2; i < AArgs.Count(); ++i) {
    const std::string& a = AArgs[i];
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw probe::TUsageError{"expected NAME=VALUE: " + a};
    values.emplace_back(vnMethods::WideToAnsi(Utf16(a.substr(0, eq))), Utf16(a.substr(eq + 1)));
  }
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  TvnPDCatalog* catalog = doc.GetCatalog();
  TvnPDDictionary* form = catalog ? DictOf(catalog->GetAcroFormDict()) : nullptr;
  if (!form) throw std::runtime_error("the document has no form");
  TvnPDObjectPtr needAppearances =
      form->LookUp("NeedAppearances") ? form->LookUpClone("NeedAppearances") : TvnPDObjectPtr();

  for (const auto& [name, value] : values) {
    std::vector<TvnPDFormField*> targets;
    for (TvnPDFormField* f : std::vector<TvnPDFormField*>(catalog->GetFormFieldList()))
      if (!f->GetGroupParent() && f->GetFullQualifiedName() == name) targets.push_back(f);
    if (targets.empty()) throw std::runtime_error("no field " + Utf8(vnMethods::AnsiToWide(name)));
    for (TvnPDFormField* target : targets) {
      target->SetValue(value);
      const TvnFormFieldType kind = target->GetFormFieldType();
      // The widgets of the field: its kids, else the field itself.
      std::unordered_set<const TvnPDBaseObject*> widgets;
      TvnPDDictionary* td = DictOf(target->BaseObject());
      TvnPDBaseObject* kids = td ? td->LookUp("Kids") : nullptr;
      if (kids && kids->IsArray()) {
        auto* a = static_cast<TvnPDArray*>(kids);
        for (size_t k = 0; k < a->GetLength(); ++k)
          if (TvnPDDictionary* kid = DictOf(a->Get(k))) widgets.insert(kid);
      } else if (td) {
        widgets.insert(td);
      }
      if (kind == TvnFormFieldType::ftCheckBox || kind == TvnFormFieldType::ftRadio) {
        for (const TvnPDBaseObject* w : widgets) {
          // A check box's own widget took its state from the value already.
          if (w == td && kind == TvnFormFieldType::ftCheckBox) continue;
          SetWidgetState(const_cast<TvnPDDictionary*>(static_cast<const TvnPDDictionary*>(w)),
                         vnMethods::WideToAnsi(value));
        }
      }
      for (int32_t p = 1, count = doc.GetPageCount(); p <= count; ++p) {
        TvnPDPage* page = doc.GetPage(p);
        for (int32_t i = 1, n = page ? page->GetFormFieldCount() : 0; i <= n; ++i) {
          TvnPDFormField* f = page->GetFormField(i);
          if (!f || (f != target && !widgets.count(f->BaseObject()))) continue;
          if (f != target) f->SetChanged(true);
          f->PrepareAP();
        }
      }
    }
  }
  if (needAppearances)
    form->SetKeyValue("NeedAppearances", std::move(needAppearances));
  else
    form->Remove("NeedAppearances");
  doc.SaveDocument(std::filesystem::path(AArgs[1]), sfFull);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kFill("fill", "fill IN OUT NAME=VALUE...", Fill);

}  // namespace
