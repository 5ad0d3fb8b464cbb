// The document's form-field operations, page by page.
#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_fdf_document.h"
#include "pdf/document/vn_pd_page.h"

// Pages are counted from 1, as the loop in SetFormValue shows. A missing page answers null instead
// of reaching the page.
TvnPDFormField* TvnPDDocument::GetFormField(int32_t APageNo, int32_t Index) {
  TvnPDPage* page = GetPage(APageNo);
  return page ? page->GetFormField(Index) : nullptr;
}

TvnPDFormField* TvnPDDocument::GetFormField(int32_t APageNo, const std::string& AFieldName) {
  TvnPDPage* page = GetPage(APageNo);
  return page ? page->GetFormField(AFieldName) : nullptr;
}

TvnPDFormField* TvnPDDocument::GetFormFieldByRef(TvnPDBaseObject* AFormFieldRef) {
  TvnPDCatalog* catalog = GetCatalog();
  return catalog ? catalog->GetAcroFormField(AFormFieldRef) : nullptr;
}

// Visits every page from 1 to the page count and every field from 1 to that page's field count. It
// sets the value on each field whose name matches AFieldName exactly, so all fields sharing a name
// receive the value. Each field's value-broadcast lock is turned on for its own SetValue and then
// put back to what it was.
void TvnPDDocument::SetFormValue(const std::string& AFieldName, const std::u16string& AValue) {
  for (int32_t p = 1, n = GetPageCount(); p <= n; ++p) {
    TvnPDPage* page = GetPage(p);
    if (!page) continue;
    for (int32_t i = 1, m = page->GetFormFieldCount(); i <= m; ++i) {
      TvnPDFormField* field = page->GetFormField(i);
      if (!field || field->GetFieldName() != AFieldName) continue;
      const bool lock = field->GetLockValueBroadcast();
      field->SetLockValueBroadcast(true);
      // If SetValue throws, the earlier lock state is restored before rethrowing, so the field is
      // not left locked.
      try {
        field->SetValue(AValue);
      } catch (...) {
        field->SetLockValueBroadcast(lock);
        throw;
      }
      field->SetLockValueBroadcast(lock);
    }
  }
}

// Does nothing when the page is missing or AFormField is null.
void TvnPDDocument::AddFormField(TvnPDFormField* AFormField, int32_t APageNo) {
  TvnPDPage* page = GetPage(APageNo);
  if (!page || !AFormField) return;
  auto* sig = dynamic_cast<TvnPDSignatureField*>(AFormField);
  if (sig && GetBaseDoc()) {
    // A signature field with a PFX file name marks the base document for signing; an empty name
    // leaves that flag as it was.
    if (!sig->Settings().PFXFileName.empty()) GetBaseDoc()->SetSignDoc(true);
    // The earlier signatures decide how a signing save writes the file
    // (appended to, so that they stay valid).
    GetBaseDoc()->SetIsSigned(GetIsSigned());
  }
  page->AddFormField(AFormField);
  if (sig) {
    // The lists were made without the new field.
    DropSignatureLists();
  }
}

void TvnPDDocument::RemoveFormField(int32_t APageNo, int32_t Index) {
  if (TvnPDPage* page = GetPage(APageNo)) page->RemoveFormField(Index);
}

void TvnPDDocument::RemoveFormField(int32_t APageNo, const std::string& AFieldName) {
  if (TvnPDPage* page = GetPage(APageNo)) page->RemoveFormField(AFieldName);
}

// A local FDF document is built over this document and the path, and exists only for this call.
// Answers true whenever ExportToFDFDocument returns.
bool TvnPDDocument::ExportToFDF(const std::filesystem::path& FDFDocumentPath) {
  TvnPDFDFDocument fdf(this, FDFDocumentPath);
  fdf.ExportToFDFDocument();
  return true;
}
