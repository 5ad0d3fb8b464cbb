#pragma once

// A one-page document around one annotation dictionary, for the
// annotation tests.

#include <memory>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

namespace annottest {

// Objects: 1 catalog, 2 page tree, 3 the page (612 x 792) with /Annots
// [4 0 R], 4 the annotation (AAnnot, a dictionary text), then AExtra from
// 5 on.
inline std::unique_ptr<TvnPDDocument> Doc(const std::string& AAnnot, const std::vector<std::string>& AExtra = {}) {
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>", AAnnot};
  for (const std::string& e : AExtra) o.push_back(e);
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(o))));
  return doc;
}

inline TvnPDDictionary* AnnotDict(TvnPDDocument& ADoc) {
  auto* annots = static_cast<TvnPDArray*>(ADoc.GetPage(1)->GetDict()->LookUp("Annots"));
  return static_cast<TvnPDDictionary*>(annots->Get(0));
}

// The document and the object MakeAnnot makes for its annotation, with the
// page as parent element (or none when AWithPage is false).
struct TMade {
  std::unique_ptr<TvnPDDocument> Doc;
  TvnPDMadeAnnot Made;
  TvnPDAnnot* Get() const { return Made.Get(); }
  TvnPDDictionary* Dict() const { return AnnotDict(*Doc); }
  // The annotation dictionary as written.
  std::string Written() const { return pdftest::Written(*Dict()); }
  // The entry AKey as written; empty when absent.
  std::string Entry(const std::string& AKey) const {
    TvnPDBaseObject* o = Dict()->LookUp(AKey);
    return o ? pdftest::Written(*o) : std::string();
  }
};

inline TMade Make(const std::string& AAnnot, bool AWithPage = true, const std::vector<std::string>& AExtra = {}) {
  TMade m;
  m.Doc = Doc(AAnnot, AExtra);
  m.Made = TvnPDAnnot::MakeAnnot(m.Doc.get(), AWithPage ? m.Doc->GetPage(1) : nullptr, AnnotDict(*m.Doc));
  return m;
}

template <class T>
T* As(const TMade& AMade) {
  return dynamic_cast<T*>(AMade.Get());
}

}  // namespace annottest
