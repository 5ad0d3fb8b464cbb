#include "pdf/document/vn_pd_page_tree.h"

#include <string>

#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_inherited_property.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

TvnPDPageTree::TvnPDPageTree(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDPageTree::~TvnPDPageTree() = default;

int64_t TvnPDPageTree::GetClaimedCount() const {
  if (!FBaseObject || !FBaseObject->IsDict()) return 0;
  TvnPDBaseObject* c = static_cast<TvnPDDictionary*>(FBaseObject)->LookUp("Count");
  return c && c->IsInteger() ? static_cast<TvnPDInteger*>(c)->GetValue() : 0;
}

int32_t TvnPDPageTree::GetCount() {
  BuildList();
  return static_cast<int32_t>(FPageList.size());
}

void TvnPDPageTree::BuildList() {
  if (FListBuilt) return;
  FListBuilt = true;
  if (!FBaseObject || !FBaseObject->IsDict()) return;
  auto* root = static_cast<TvnPDDictionary*>(FBaseObject);
  // The root is met before the walk, so a kid that points back at it is a
  // cycle like any other.
  if (!root->IsDirect()) FVisited.insert(root->GetObjNumber());
  CollectPages(root, nullptr, 0);
  FVisited.clear();
  FVisitedDirect.clear();
  const int64_t claimed = GetClaimedCount();
  if (claimed != static_cast<int64_t>(FPageList.size()) || FDepthReached) {
    vnLogger::LogMessage(this, "page tree: Count " + std::to_string(claimed) + ", pages found " +
                                   std::to_string(FPageList.size()) +
                                   (FDepthReached ? " (nodes below the depth limit skipped)" : ""));
  }
}

void TvnPDPageTree::CollectPages(TvnPDDictionary* ANode, const std::shared_ptr<TvnPDInheritedProperty>& AParentProp,
                                 int ADepth) {
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  auto prop = std::make_shared<TvnPDInheritedProperty>(doc, AParentProp, ANode);
  TvnPDBaseObject* kidsObj = ANode->LookUp("Kids");
  // A node without Kids lists nothing; its siblings are still walked.
  if (!kidsObj || !kidsObj->IsArray()) return;
  auto* kids = static_cast<TvnPDArray*>(kidsObj);
  for (size_t i = 0; i < kids->GetLength(); ++i) {
    if (FPageList.size() >= kMaxPageCount) return;
    TvnPDBaseObject* ref = kids->GetRefObj(i);
    TvnPDBaseObject* kid = kids->Get(i);
    if (!kid || !kid->IsDict()) continue;
    // Met before through the same reference (or the same direct object): a
    // cycle or a shared kid, listed once.
    bool fresh = ref && ref->IsIndirectRef() ? FVisited.insert(ref->GetObjNumber()).second
                                             : FVisitedDirect.insert(kid).second;
    if (!fresh) continue;
    auto* dict = static_cast<TvnPDDictionary*>(kid);
    if (dict->IsDict("Page")) {
      auto page = std::make_unique<TvnPDPage>(doc, this, dict);
      page->SetInheritedProp(std::make_shared<TvnPDInheritedProperty>(doc, prop, dict));
      page->SetPageNum(static_cast<int32_t>(FPageList.size()) + 1);
      const bool indirect = ref && ref->IsIndirectRef();
      FPageRefs.push_back(std::make_unique<TvnPDIndirectRef>(indirect ? ref->GetObjNumber() : TvnPDBaseObject::kDirect,
                                                             indirect ? ref->GetGenNumber() : 0));
      FPageList.push_back(std::move(page));
    } else if (dict->IsDict("Pages") || dict->LookupRefObj("Kids")) {
      if (ADepth + 1 >= kMaxPageTreeDepth) {
        FDepthReached = true;
        continue;
      }
      CollectPages(dict, prop, ADepth + 1);
    }
  }
}

TvnPDPage* TvnPDPageTree::GetPage(int32_t Index) {
  BuildList();
  // The list holds what the walk found: a Count larger than that answers
  // none past the end rather than another page.
  if (Index < 1 || static_cast<size_t>(Index) > FPageList.size()) return nullptr;
  return FPageList[Index - 1].get();
}

TvnPDBaseObject* TvnPDPageTree::GetPageBaseObject(int32_t PageNumber) {
  TvnPDPage* page = GetPage(PageNumber);
  return page ? page->BaseObject() : nullptr;
}

TvnPDPage* TvnPDPageTree::GetPageByIndRef(const TvnPDBaseObject* APageRef) {
  BuildList();
  if (!APageRef) return nullptr;
  const uint32_t n = APageRef->GetObjNumber();
  if (n == TvnPDBaseObject::kDirect) return nullptr;
  for (size_t i = 0; i < FPageRefs.size(); ++i)
    if (FPageRefs[i]->GetObjNumber() == n) return FPageList[i].get();
  return nullptr;
}

void TvnPDPageTree::RequestPages(int32_t StartPages, int32_t NumOfPages) { BuildList(); }
