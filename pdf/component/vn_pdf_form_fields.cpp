// The component's simple form-field access: fields numbered by page, then
// by their order on the page (a field the model cannot read is skipped);
// names compared exactly; filling from name=value lines; removing a field
// with its widgets.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_xfa_document.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {

TvnPDDictionary* DictOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

using TFieldDicts = std::unordered_set<const TvnPDDictionary*>;

// A widget of one of AFields: a field's own dictionary, or a kid without a
// name whose /Parent is the field.
bool IsWidgetOfAny(TvnPDDictionary* AAnnot, const TFieldDicts& AFields) {
  if (!AAnnot) return false;
  if (AFields.count(AAnnot)) return true;
  return !AAnnot->LookUp("T") && AFields.count(DictOf(AAnnot->LookUp("Parent")));
}

// Whether one of AFields is AObject's parent, or a parent of one, up its
// /Parent chain.
bool DescendsFromAny(TvnPDDictionary* AObject, const TFieldDicts& AFields) {
  constexpr int kMaxDepth = 64;
  TvnPDDictionary* d = AObject ? DictOf(AObject->LookUp("Parent")) : nullptr;
  for (int depth = 0; d && depth < kMaxDepth; ++depth, d = DictOf(d->LookUp("Parent")))
    if (AFields.count(d)) return true;
  return false;
}

// Removes every element of AArray that resolves to a dictionary AWanted
// accepts, in one pass; answers how many went.
template <typename F>
size_t RemoveFrom(TvnPDArray* AArray, F AWanted) {
  if (!AArray) return 0;
  std::vector<char> wanted(AArray->GetLength());
  size_t removed = 0;
  for (size_t i = 0; i < wanted.size(); ++i)
    if ((wanted[i] = AWanted(DictOf(AArray->Get(i))) ? 1 : 0)) ++removed;
  if (!removed) return 0;
  auto& elements = AArray->GetElementList()->Elements();
  size_t kept = 0;
  for (size_t i = 0; i < elements.size(); ++i)
    if (i >= wanted.size() || !wanted[i]) {
      if (kept != i) elements[kept] = std::move(elements[i]);
      ++kept;
    }
  elements.resize(kept);
  AArray->SetIsChanged(true);
  return removed;
}

TvnPDArray* ArrayOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsArray() ? static_cast<TvnPDArray*>(AObject) : nullptr;
}

}  // namespace

// Visits the fields in field-number order (skipping removed ones) until
// AVisit answers false, with (number, page number, place on the page, page,
// field). The walk starts at place AFromIndex of page AFromPage, the field
// there taking number ANumber + 1.
template <typename F>
static void ForEachFieldAt(TvnPDDocument* ADoc, int32_t APageCount, const std::unordered_set<TvnPDFormField*>& ARemoved,
                           int32_t AFromPage, int32_t AFromIndex, int32_t ANumber, F AVisit) {
  int32_t number = ANumber;
  for (int32_t p = AFromPage; p <= APageCount; ++p) {
    TvnPDPage* page = nullptr;
    int32_t n = 0;
    try {
      page = ADoc->GetPage(p);
      n = page ? page->GetFormFieldCount() : 0;
    } catch (const EQuillwork&) {
      continue;  // a page whose annotations cannot be read has no fields
    }
    for (int32_t i = p == AFromPage ? AFromIndex : 1; i <= n; ++i) {
      TvnPDFormField* field = nullptr;
      try {
        field = page->GetFormField(i);
      } catch (const EQuillwork&) {
        continue;  // a damaged field: the others stay reachable
      }
      if (!field || ARemoved.count(field)) continue;
      if (!AVisit(++number, p, i, page, field)) return;
    }
  }
}

template <typename F>
static void ForEachField(TvnPDDocument* ADoc, int32_t APageCount, const std::unordered_set<TvnPDFormField*>& ARemoved,
                         F AVisit) {
  ForEachFieldAt(ADoc, APageCount, ARemoved, 1, 1, 0,
                 [&](int32_t ANumber, int32_t APage, int32_t, TvnPDPage*, TvnPDFormField* AField) {
                   return AVisit(ANumber, APage, AField);
                 });
}

void TvnCustomPDFDocument::ForEachFormField(const std::function<bool(int32_t, int32_t, TvnPDFormField*)>& AVisit) {
  if (!FPDDoc) return;
  ForEachField(FPDDoc.get(), GetPageCount(), RemovedFormFields(), AVisit);
}

void TvnCustomPDFDocument::ForEachFormFieldFrom(int32_t AFirst,
                                                const std::function<bool(int32_t, int32_t, TvnPDFormField*)>& AVisit) {
  if (!FPDDoc) return;
  const std::unordered_set<TvnPDFormField*>& removed = RemovedFormFields();
  const int32_t pageCount = GetPageCount();
  TvnPDCatalog* catalog = FPDDoc->GetCatalog();
  auto changes = [&] { return catalog ? catalog->GetFormFieldChanges() : 0; };
  // The last walk's place counts when nothing that numbers the fields has
  // changed since: the same model, no field listed or unlisted, none taken
  // out by the component, the same pages, and its field still at its place.
  TFieldCursor& c = FFieldCursor;
  int32_t fromPage = 1, fromIndex = 1, number = 0;
  if (c.Page > 0 && c.Number < AFirst && c.Model.lock() == FModelAlive && c.FieldChanges == changes() &&
      c.Removed == removed.size() && c.PageCount == pageCount) {
    try {
      TvnPDPage* page = FPDDoc->GetPage(c.Page);
      if (page == c.PageObject && page->GetFormFieldCount() >= c.Index && page->GetFormField(c.Index) == c.Field) {
        fromPage = c.Page;
        fromIndex = c.Index + 1;
        number = c.Number;
      }
    } catch (const EQuillwork&) {
      // walked from the first field
    }
  }
  c = TFieldCursor{FModelAlive, changes(), removed.size(), pageCount};
  ForEachFieldAt(FPDDoc.get(), pageCount, removed, fromPage, fromIndex, number,
                 [&](int32_t ANumber, int32_t APage, int32_t AIndex, TvnPDPage* APageObject, TvnPDFormField* AField) {
                   c.Page = APage;
                   c.PageObject = APageObject;
                   c.Index = AIndex;
                   c.Field = AField;
                   c.Number = ANumber;
                   return ANumber < AFirst || AVisit(ANumber, APage, AField);
                 });
  // Fields the walk listed (widgets of fields higher up) are in its count.
  c.FieldChanges = changes();
}

std::unordered_set<TvnPDFormField*>& TvnCustomPDFDocument::RemovedFormFields() {
  // The list names fields of one model: a reset or a new load empties it.
  if (FRemovedFieldsAlive.lock() != FModelAlive) {
    FRemovedFormFields.clear();
    FRemovedFieldsAlive = FModelAlive;
  }
  return FRemovedFormFields;
}

int32_t TvnCustomPDFDocument::GetFormFieldCount() {
  if (!FPDDoc) return 0;
  int32_t count = 0;
  ForEachField(FPDDoc.get(), GetPageCount(), RemovedFormFields(), [&](int32_t, int32_t, TvnPDFormField*) {
    ++count;
    return true;
  });
  FFormFieldCount = count;
  return count;
}

int32_t TvnCustomPDFDocument::GetFieldIndexOf(const std::string& AFieldName) {
  if (!FPDDoc) return 0;
  int32_t found = 0;
  ForEachField(FPDDoc.get(), GetPageCount(), RemovedFormFields(), [&](int32_t ANumber, int32_t, TvnPDFormField* AField) {
    if (AField->GetFieldName() != AFieldName) return true;
    found = ANumber;
    return false;
  });
  return found;
}

std::unique_ptr<std::vector<std::string>> TvnCustomPDFDocument::GetFormFieldValues() {
  if (!FPDDoc) return nullptr;
  auto lines = std::make_unique<std::vector<std::string>>();
  ForEachField(FPDDoc.get(), GetPageCount(), RemovedFormFields(), [&](int32_t, int32_t, TvnPDFormField* AField) {
    lines->push_back(AField->GetFieldName() + "=" + vnMethods::WideToAnsi(AField->GetValue()));
    return true;
  });
  return lines;
}

void TvnCustomPDFDocument::SetFormFields(const std::vector<std::string>& AData) {
  if (!FPDDoc) return;
  for (const std::string& line : AData) {
    const size_t eq = line.find('=');
    const std::string name = line.substr(0, eq);
    // The value of the first line with this name.
    std::string value;
    for (const std::string& other : AData) {
      const size_t e = other.find('=');
      if (other.substr(0, e) == name) {
        value = e == std::string::npos ? std::string() : other.substr(e + 1);
        break;
      }
    }
    ForEachField(FPDDoc.get(), GetPageCount(), RemovedFormFields(), [&](int32_t, int32_t, TvnPDFormField* AField) {
      if (AField->GetFieldName() == name) FillFormField(AField, value);
      return true;
    });
  }
}

void TvnCustomPDFDocument::FillFormField(TvnPDFormField* AField, const std::string& AValue) {
  if (!AField) return;
  if (AField->GetFormFieldType() == TvnFormFieldType::ftCheckBox) {
    // A check box takes only its two option names.
    auto* box = dynamic_cast<TvnPDFormCheckBox*>(AField);
    if (!box || (AValue != box->GetOption(0) && AValue != box->GetOption(1))) return;
  }
  AField->SetValue(vnMethods::AnsiToWide(AValue));
}

void TvnCustomPDFDocument::RemoveField(TvnPDFormField* AField) { RemoveFields({AField}); }

void TvnCustomPDFDocument::RemoveFields(const std::vector<TvnPDFormField*>& AFields) {
  if (!FPDDoc) return;
  TFieldDicts gone;
  std::vector<TvnPDDictionary*> parents;
  std::vector<TvnPDFormField*> taken;
  for (TvnPDFormField* f : AFields) {
    TvnPDDictionary* field = DictOf(f ? f->BaseObject() : nullptr);
    if (!field || !gone.insert(field).second) continue;
    taken.push_back(f);
    // The form's XFA data describes the field too: its nodes go as the
    // model's removal takes them (a nameless widget of a field that stays
    // takes none). XFA the model cannot read goes whole: readers of XFA
    // would show the removed field again.
    if (field->LookUp("T")) {
      if (TvnPDXFADocument* xfa = f->GetXFADocument()) {
        const std::string name = TvnPDFormField::StripIndexSuffix(f->GetFieldName(), '[');
        if (!name.empty()) xfa->DeleteField(name);
      } else {
        RemoveXFA();
      }
    }
    if (TvnPDDictionary* parent = DictOf(field->LookUp("Parent"))) parents.push_back(parent);
  }
  if (taken.empty()) return;
  // Their widgets leave every page that lists them.
  for (int32_t p = 1, n = GetPageCount(); p <= n; ++p) {
    TvnPDPage* page = FPDDoc->GetPage(p);
    TvnPDDictionary* dict = page ? page->GetDict() : nullptr;
    if (dict && RemoveFrom(ArrayOf(dict->LookUp("Annots")), [&](TvnPDDictionary* A) { return IsWidgetOfAny(A, gone); }))
      dict->SetIsChanged(true);
  }
  // The fields leave their parents' kids, or the form's field list; a form
  // that lists a field's widgets in its place loses them too.
  TFieldDicts seenParents;
  for (TvnPDDictionary* parent : parents)
    if (seenParents.insert(parent).second)
      RemoveFrom(ArrayOf(parent->LookUp("Kids")), [&](TvnPDDictionary* A) { return A && gone.count(A); });
  TvnPDCatalog* catalog = FPDDoc->GetCatalog();
  TvnPDDictionary* root = catalog ? DictOf(catalog->BaseObject()) : nullptr;
  TvnPDDictionary* form = root ? DictOf(root->LookUp("AcroForm")) : nullptr;
  RemoveFrom(form ? ArrayOf(form->LookUp("Fields")) : nullptr,
             [&](TvnPDDictionary* A) { return A && (gone.count(A) || DescendsFromAny(A, gone)); });
  RemovedFormFields().insert(taken.begin(), taken.end());
}

bool TvnCustomPDFDocument::RemoveXFA() {
  TvnPDCatalog* catalog = FPDDoc ? FPDDoc->GetCatalog() : nullptr;
  TvnPDDictionary* form = catalog ? DictOf(catalog->GetAcroFormDict()) : nullptr;
  if (!form || !form->LookUp("XFA")) return false;
  form->Remove("XFA");
  form->SetIsChanged(true);
  return true;
}

void TvnCustomPDFDocument::RemoveFormFieldObjects(const std::vector<TvnPDFormField*>& AFields) {
  if (!FPDDoc) return;
  std::vector<TvnPDFormField*> owners;
  std::unordered_set<TvnPDFormField*> seen;
  for (TvnPDFormField* f : AFields) {
    if (!f) continue;
    TvnPDFormField* owner = f->GetGroupParent() ? f->GetGroupParent() : f;
    if (seen.insert(owner).second) owners.push_back(owner);
  }
  RemoveFields(owners);
  for (TvnPDFormField* f : AFields)
    if (f && !seen.count(f)) RemovedFormFields().insert(f);
}

void TvnCustomPDFDocument::RemoveFormField(int32_t AFieldNo) {
  if (!FPDDoc || AFieldNo < 1) return;
  TvnPDFormField* target = nullptr;
  ForEachFormFieldFrom(AFieldNo, [&](int32_t ANumber, int32_t, TvnPDFormField* AField) {
    if (ANumber != AFieldNo) return true;
    target = AField;
    return false;
  });
  if (target) RemoveField(target);
}

void TvnCustomPDFDocument::RemoveFormField(const std::string& AFieldName) {
  if (!FPDDoc) return;
  TvnPDFormField* target = nullptr;
  ForEachField(FPDDoc.get(), GetPageCount(), RemovedFormFields(), [&](int32_t, int32_t, TvnPDFormField* AField) {
    if (AField->GetFieldName() != AFieldName) return true;
    target = AField;
    return false;
  });
  if (target) RemoveField(target);
}
