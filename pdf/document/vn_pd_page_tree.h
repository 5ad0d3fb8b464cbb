#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "pdf/graphics/vn_pd_element.h"

class TvnPDBaseObject;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDIndirectRef;
class TvnPDInheritedProperty;
class TvnPDPage;

// The document's page tree (ISO 32000-1, 7.7.3), flattened on first use
// into one list of pages in document order (depth first, Kids order) with
// a parallel list of references to their dictionaries. The walk keeps a set
// of the nodes and pages met (a cycle or a shared kid is listed once), stops
// at a depth limit, and passes over kids that are neither pages nor nodes
// and nodes without Kids. The page count is the number of pages the walk
// lists; the root's own "Count" is kept as the file's claim. Pages belong to
// the tree. Nothing here raises; lookups out of range answer none.
// One thread at a time.
class TvnPDPageTree : public TvnPDElement {
 public:
  TvnPDPageTree(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDPageTree() override;

  // The number of pages listed (builds the list).
  int32_t GetCount();
  // The root's "Count" as the file writes it; 0 without an integer.
  int64_t GetClaimedCount() const;
  // 1-based; none out of range.
  TvnPDPage* GetPage(int32_t Index);
  TvnPDBaseObject* GetPageBaseObject(int32_t PageNumber);
  // The page whose dictionary has APageRef's object number, or none.
  TvnPDPage* GetPageByIndRef(const TvnPDBaseObject* APageRef);
  // Builds the page list for the pages asked for.
  void RequestPages(int32_t StartPages, int32_t NumOfPages);

 private:
  void BuildList();
  // Lists the pages under ANode; ADepth counts the nodes above.
  void CollectPages(TvnPDDictionary* ANode, const std::shared_ptr<TvnPDInheritedProperty>& AParentProp,
                    int ADepth);

  std::vector<std::unique_ptr<TvnPDPage>> FPageList;
  std::vector<std::unique_ptr<TvnPDIndirectRef>> FPageRefs;  // same length and order as FPageList
  bool FListBuilt = false;
  // Object numbers of the nodes and pages met; only while the walk runs.
  std::unordered_set<uint32_t> FVisited;
  std::unordered_set<const TvnPDBaseObject*> FVisitedDirect;
  bool FDepthReached = false;
};
