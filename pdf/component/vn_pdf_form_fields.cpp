// The component's simple form-field access: fields numbered by page, then
// by their order on the page (a field the model cannot read is skipped);
// names compared exactly; filling from name=value lines; removing a field
// with its widgets.
#include <algorithm>
#include <memory>
#include <string>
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

// A widget of AField: the field's own dictionary, or a kid without a name
// whose /Parent is the field.
bool IsWidgetOf(TvnPDDictionary* AAnnot, TvnPDDictionary* AField) {
  if (!AAnnot || !AField) return false;
  if (AAnnot == AField) return true;
  return !AAnnot->LookUp("T") && DictOf(AAnnot->LookUp("Parent")) == AField;
}

// Whether AField is AObject's parent, or a parent of one, up its /Parent
// chain.
bool DescendsFrom(TvnPDDictionary* AObject, TvnPDDictionary* AField) {
  constexpr int kMaxDepth = 64;
  TvnPDDictionary* d = AObject ? DictOf(AObject->LookUp("Parent")) : nullptr;
  for (int depth = 0; d && depth < kMaxDepth; ++depth, d = DictOf(d->LookUp("Parent")))
    if (d == AField) return true;
  return false;
}

// Removes every element of AArray that resolves to a dictionary AWanted
// accepts; answers how many went.
template <typename F>
size_t RemoveFrom(TvnPDArray* AArray, F AWanted) {
  if (!AArray) return 0;
  size_t removed = 0;
  for (size_t i = AArray->GetLength(); i-- > 0;) {
    if (AWanted(DictOf(AArray->Get(i)))) {
      AArray->Remove(i);
      ++removed;
    }
  }
  if (removed) AArray->SetIsChanged(true);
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
static void ForEachFieldAt(TvnPDDocument* ADoc, int32_t APageCount, const std::vector<TvnPDFormField*>& ARemoved,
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
      if (!field) continue;
      bool gone = false;
      for (TvnPDFormField* r : ARemoved) gone = gone || r == field;
      if (gone) continue;
      if (!AVisit(++number, p, i, page, field)) return;
    }
  }
}

template <typename F>
static void ForEachField(TvnPDDocument* ADoc, int32_t APageCount, const std::vector<TvnPDFormField*>& ARemoved,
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
  const std::vector<TvnPDFormField*>& removed = RemovedFormFields();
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

std::vector<TvnPDFormField*>& TvnCustomPDFDocument::RemovedFormFields() {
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

void TvnCustomPDFDocument::RemoveField(TvnPDFormField* AField) {
  TvnPDDictionary* field = DictOf(AField ? AField->BaseObject() : nullptr);
  if (!field) return;
  // The form's XFA data describes the field too: its nodes go as the
  // model's removal takes them (a nameless widget of a field that stays
  // takes none). XFA the model cannot read goes whole: readers of XFA
  // would show the removed field again.
  if (field->LookUp("T")) {
    if (TvnPDXFADocument* xfa = AField->GetXFADocument()) {
      const std::string name = TvnPDFormField::StripIndexSuffix(AField->GetFieldName(), '[');
      if (!name.empty()) xfa->DeleteField(name);
    } else {
      RemoveXFA();
    }
  }
  // Its widgets leave every page that lists them.
  for (int32_t p = 1, n = GetPageCount(); p <= n; ++p) {
    TvnPDPage* page = FPDDoc->GetPage(p);
    TvnPDDictionary* dict = page ? page->GetDict() : nullptr;
    if (dict && RemoveFrom(ArrayOf(dict->LookUp("Annots")), [&](TvnPDDictionary* A) { return IsWidgetOf(A, field); }))
      dict->SetIsChanged(true);
  }
  // The field leaves its parent's kids, or the form's field list; a form
  // that lists the field's widgets in its place loses them too.
  TvnPDCatalog* catalog = FPDDoc->GetCatalog();
  TvnPDDictionary* root = catalog ? DictOf(catalog->BaseObject()) : nullptr;
  TvnPDDictionary* form = root ? DictOf(root->LookUp("AcroForm")) : nullptr;
  TvnPDArray* fields = form ? ArrayOf(form->LookUp("Fields")) : nullptr;
  TvnPDDictionary* parent = DictOf(field->LookUp("Parent"));
  TvnPDArray* list = parent ? ArrayOf(parent->LookUp("Kids")) : nullptr;
  RemoveFrom(list, [&](TvnPDDictionary* A) { return A == field; });
  RemoveFrom(fields, [&](TvnPDDictionary* A) { return A == field || DescendsFrom(A, field); });
  RemovedFormFields().push_back(AField);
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
  for (TvnPDFormField* f : AFields) {
    if (!f) continue;
    TvnPDFormField* owner = f->GetGroupParent() ? f->GetGroupParent() : f;
    if (std::find(owners.begin(), owners.end(), owner) == owners.end()) owners.push_back(owner);
  }
  for (TvnPDFormField* owner : owners) RemoveField(owner);
  for (TvnPDFormField* f : AFields)
    if (f && std::find(owners.begin(), owners.end(), f) == owners.end()) RemovedFormFields().push_back(f);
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
