#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"

class TvnPDBaseObject;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDPage;
class TvnPDPageTree;
class TvnPDViewerPref;

// The document catalog (the trailer's Root, ISO 32000-1, 7.7.2). Reads
// nothing when made: each part is looked up on first request, turned into
// its model object and kept (the page tree, the viewer preferences). The
// objects answered belong to the catalog. One thread at a time.
class TvnPDCatalog : public TvnPDElement {
 public:
  TvnPDCatalog(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDCatalog() override;

  TvnPDPageTree* GetPageTree();
  TvnPDPage* GetPage(int32_t PageNumber);
  // An unknown name reads lmNone / pmNone and is looked up again next time.
  TvnPDLayoutMode GetPageLayout();
  void SetPageLayout(TvnPDLayoutMode Value);
  TvnPDPageMode GetPageMode();
  void SetPageMode(TvnPDPageMode Value);
  // Over the catalog's ViewerPreferences; a catalog without one gets the
  // dictionary only when a preference is set.
  TvnPDViewerPref* GetViewerPref();
  // The XMP text of the catalog's Metadata stream (decoded), read once;
  // none without one. Lent.
  const std::string* GetMetadata();
  // The "AcroForm" object, or none.
  TvnPDBaseObject* GetAcroFormDict();
  void RemoveXFA();
  void RemovePerms();
  void Update() override;

 private:
  TvnPDDictionary* Dict() const;

  std::unique_ptr<TvnPDPageTree> FPageTree;
  TvnPDLayoutMode FPageLayout = TvnPDLayoutMode::lmNone;
  TvnPDPageMode FPageMode = TvnPDPageMode::pmNone;
  std::unique_ptr<TvnPDViewerPref> FViewerPref;
  TvnPDBaseObject* FAcroFormFields = nullptr;  // not owned
  std::optional<std::string> FMetadata;
};
