// The page's form fields: found through the widgets of its "Annots".
#include <algorithm>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

// Builds FFormFields only once per page, setting the flag first so a page whose lookup fails is
// not tried again. It walks the page's own Annots array, skips entries that are not dictionaries
// or are streams, and keeps those whose Subtype is Widget or missing. Each entry is mapped to the
// catalog's field, and a field shared by several widgets is listed once.
void TvnPDPage::BuildFormFields() {
  if (FFormFieldsBuilt) return;
  FFormFieldsBuilt = true;
  auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
  TvnPDCatalog* catalog = doc ? doc->GetCatalog() : nullptr;
  TvnPDDictionary* page = GetDict();
  TvnPDBaseObject* annots = page ? page->LookUp("Annots") : nullptr;
  if (!catalog || !annots || !annots->IsArray()) return;
  auto* a = static_cast<TvnPDArray*>(annots);
  for (size_t i = 0; i < a->GetLength(); ++i) {
    TvnPDBaseObject* e = a->Get(i);
    if (!e || !e->IsDict() || e->IsStream()) continue;
    auto* d = static_cast<TvnPDDictionary*>(e);
    TvnPDBaseObject* subtype = d->LookUp("Subtype");
    if (subtype && !subtype->IsName("Widget")) continue;
    TvnPDFormField* field = catalog->GetAcroFormField(d);
    if (field && std::find(FFormFields.begin(), FFormFields.end(), field) == FFormFields.end())
      FFormFields.push_back(field);
  }
}

int32_t TvnPDPage::GetFormFieldCount() {
  BuildFormFields();
  return static_cast<int32_t>(FFormFields.size());
}

TvnPDFormField* TvnPDPage::GetFormField(int32_t Index) {
  BuildFormFields();
  // Indexes are 1-based: 0, a negative index or one past the count gives nullptr.
  if (Index < 1 || static_cast<size_t>(Index) > FFormFields.size()) return nullptr;
  return FFormFields[static_cast<size_t>(Index) - 1];
}

TvnPDFormField* TvnPDPage::GetFormField(const std::string& AFieldName) {
  // Answers the first listed field whose name matches exactly, or nullptr.
  for (int32_t i = 1, n = GetFormFieldCount(); i <= n; ++i) {
    TvnPDFormField* f = GetFormField(i);
    if (f && f->GetFieldName() == AFieldName) return f;
  }
  return nullptr;
}

void TvnPDPage::UpdateFormFieldChanges() {
  // Fields nobody loaded cannot have changed.
  auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
  TvnPDCatalog* catalog = doc ? doc->GetCatalog() : nullptr;
  // The page's fields are built here only after the catalog has loaded its own.
  if (!catalog || !catalog->FormFieldsLoaded()) return;
  for (int32_t i = 1, n = GetFormFieldCount(); i <= n; ++i)
    if (TvnPDFormField* f = GetFormField(i)) f->PrepareAP();
}
