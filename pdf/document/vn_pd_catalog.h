#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"

class TvnPDAction;
class TvnPDBaseObject;
class TvnPDBookmark;
class TvnPDDestination;
struct TvnPDOutlineFlag;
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
  // The outline root. A document without an outline gets a root whose
  // dictionary enters the catalog only when a first item is added.
  TvnPDBookmark* GetBookmarkRoot();
  // With an outline: its root, unchanged. Without: a first item with that
  // title and destination (or action) under a new outline; answers it.
  TvnPDBookmark* CreateNewBookmark(const std::string& Title, TvnPDDestination* ADestination,
                                   const TvnPDOutlineFlag& AOutlineFlag);
  TvnPDBookmark* CreateNewBookmark(const std::string& Title, TvnPDAction* Action,
                                   const TvnPDOutlineFlag& AOutlineFlag);
  // Document actions: atBeforeDocOpen sets "OpenAction"; the others want a
  // JavaScript action (else EQuillwork "Java Script Action required") kept
  // in "AA" under WC, WS, DS, WP or DP.
  void AddAction(TvnPDAction* AAction, TvnDocActionTrigger ATriggerType);
  void RemoveAction(TvnDocActionTrigger ATriggerType);
  // A new Metadata stream (XML) with that text; GetMetadata answers it.
  void SetXMPMetadata(const std::string& Metadata);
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
  std::unique_ptr<TvnPDBookmark> FBookmarkRoot;
};
