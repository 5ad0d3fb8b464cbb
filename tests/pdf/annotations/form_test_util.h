#pragma once

// A one-page document with an AcroForm, for the form-field tests.

#include <memory>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

namespace formtest {

// Objects: 1 catalog (with /AcroForm 4 0 R), 2 page tree, 3 the page (612 x
// 792, /Annots AAnnots, /Resources << >>), 4 the AcroForm (AAcroForm), then
// AObjects from 5 on.
inline std::unique_ptr<TvnPDDocument> Doc(const std::string& AAcroForm, const std::string& AAnnots,
                                          const std::vector<std::string>& AObjects) {
  std::vector<std::string> o = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots " + AAnnots + " >>",
      AAcroForm};
  for (const std::string& e : AObjects) o.push_back(e);
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(o))));
  return doc;
}

// A document whose AcroForm lists the one field 5 (AField), a widget of
// page 1.
inline std::unique_ptr<TvnPDDocument> OneField(const std::string& AField, const std::vector<std::string>& AMore = {}) {
  std::vector<std::string> o = {AField};
  for (const std::string& e : AMore) o.push_back(e);
  return Doc("<< /Fields [5 0 R] >>", "[5 0 R]", o);
}

// The catalog's field for object ANumber.
inline TvnPDFormField* FieldOf(TvnPDDocument& ADoc, uint32_t ANumber) {
  return ADoc.GetCatalog()->GetAcroFormField(ADoc.GetBaseDoc()->GetObject(ANumber));
}

inline TvnPDDictionary* DictOf(TvnPDDocument& ADoc, uint32_t ANumber) {
  return static_cast<TvnPDDictionary*>(ADoc.GetBaseDoc()->GetObject(ANumber));
}

// Entry AKey of object ANumber as written; empty when absent.
inline std::string Entry(TvnPDDocument& ADoc, uint32_t ANumber, const std::string& AKey) {
  TvnPDBaseObject* o = DictOf(ADoc, ANumber)->LookUp(AKey);
  return o ? pdftest::Written(*o) : std::string();
}

}  // namespace formtest
