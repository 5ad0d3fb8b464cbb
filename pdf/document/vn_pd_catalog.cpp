/*
 * Each part of the catalog is looked up in its dictionary on first request and kept: the page
 * tree, viewer preferences, metadata text and AcroForm object. Page layout and page mode convert
 * between enum ordinals and name tables by position. A getter reads the name only while the kept
 * value is the none value; a setter stores the value and writes the name. Everything goes through
 * Dict, so a catalog object that is not a dictionary reads as empty and its setters do nothing.
 */
#include "pdf/document/vn_pd_catalog.h"

#include <array>
#include <string_view>

#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_tree.h"
#include "pdf/document/vn_pd_viewer_pref.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// Names by ordinal; index 0 (the "none" value) writes the empty name.
constexpr std::array<std::string_view, 7> kLayoutNames = {
    "", "SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight", "TwoPageLeft", "TwoPageRight"};
// Positions are the ordinals cast to and from TvnPDPageMode, so the order here decides the
// mapping.
constexpr std::array<std::string_view, 7> kModeNames = {"",      "UseNone", "UseThumbs",     "UseOutlines",
                                                        "FullScreen", "UseOC", "UseAttachments"};

// Searches from 1 so the empty name never matches; 0 covers no dictionary, a missing key, a
// non-name and an unlisted name. Example: /PageLayout /OneColumn gives 2.
template <size_t N>
size_t NameIndex(TvnPDDictionary* ADict, const char* AKey, const std::array<std::string_view, N>& ANames) {
  TvnPDBaseObject* v = ADict ? ADict->LookUp(AKey) : nullptr;
  if (!v || !v->IsName()) return 0;
  for (size_t i = 1; i < N; ++i)
    if (v->IsName(ANames[i])) return i;
  return 0;
}

}  // namespace

TvnPDDictionary* TvnPDCatalog::Dict() const {
  return FBaseObject && FBaseObject->IsDict() ? static_cast<TvnPDDictionary*>(FBaseObject) : nullptr;
}

// Built once even without "Pages"; the tree then gets null.
TvnPDPageTree* TvnPDCatalog::GetPageTree() {
  if (!FPageTree) {
    TvnPDDictionary* d = Dict();
    FPageTree = std::make_unique<TvnPDPageTree>(static_cast<TvnPDDocument*>(FParentDoc), this,
                                                d ? d->LookUp("Pages") : nullptr);
  }
  return FPageTree.get();
}

TvnPDPage* TvnPDCatalog::GetPage(int32_t PageNumber) { return GetPageTree()->GetPage(PageNumber); }

// lmNone also means "not read yet", so a missing or unknown name is read again on every call.
TvnPDLayoutMode TvnPDCatalog::GetPageLayout() {
  if (FPageLayout == TvnPDLayoutMode::lmNone)
    FPageLayout = static_cast<TvnPDLayoutMode>(NameIndex(Dict(), "PageLayout", kLayoutNames));
  return FPageLayout;
}

void TvnPDCatalog::SetPageLayout(TvnPDLayoutMode Value) {
  TvnPDDictionary* d = Dict();
  if (!d) return;
  FPageLayout = Value;
  // Value indexes the table directly; lmNone writes the empty name.
  d->SetKeyValue("PageLayout", std::make_unique<TvnPDName>(kLayoutNames[static_cast<size_t>(Value)]));
}

TvnPDPageMode TvnPDCatalog::GetPageMode() {
  if (FPageMode == TvnPDPageMode::pmNone)
    FPageMode = static_cast<TvnPDPageMode>(NameIndex(Dict(), "PageMode", kModeNames));
  return FPageMode;
}

void TvnPDCatalog::SetPageMode(TvnPDPageMode Value) {
  TvnPDDictionary* d = Dict();
  if (!d) return;
  FPageMode = Value;
  d->SetKeyValue("PageMode", std::make_unique<TvnPDName>(kModeNames[static_cast<size_t>(Value)]));
}

TvnPDViewerPref* TvnPDCatalog::GetViewerPref() {
  if (!FViewerPref)
    FViewerPref = std::make_unique<TvnPDViewerPref>(static_cast<TvnPDDocument*>(FParentDoc), this, Dict());
  return FViewerPref.get();
}

const std::string* TvnPDCatalog::GetMetadata() {
  // A missing or non-stream Metadata is not remembered and is looked up again next call.
  if (!FMetadata) {
    TvnPDDictionary* d = Dict();
    TvnPDBaseObject* m = d ? d->LookUp("Metadata") : nullptr;
    if (!m || !m->IsStream()) return nullptr;
    // The text a caller can read: a compressed metadata stream is decoded.
    FMetadata = static_cast<TvnPDStream*>(m)->ReadAllData();
  }
  return &*FMetadata;
}

TvnPDBaseObject* TvnPDCatalog::GetAcroFormDict() {
  // A missing "AcroForm" leaves null, so the look-up repeats.
  if (!FAcroFormFields && Dict()) FAcroFormFields = Dict()->LookUp("AcroForm");
  return FAcroFormFields;
}

void TvnPDCatalog::RemoveXFA() {
  TvnPDBaseObject* form = GetAcroFormDict();
  // Nothing changes unless the AcroForm object is a dictionary.
  if (form && form->IsDict()) static_cast<TvnPDDictionary*>(form)->Remove("XFA");
}

void TvnPDCatalog::RemovePerms() {
  if (TvnPDDictionary* d = Dict()) d->Remove("Perms");
}

