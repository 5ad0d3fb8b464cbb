/*
 * Keeps the document's page tree as a flat list of TvnPDPage objects found by walking the tree's
 * nodes once, with the parallel FPageRefs holding each page's object reference, or kDirect for a
 * page stored inline. Lookups and edits first call BuildList, which walks on first use and throws
 * whenever the walk stopped at the depth cap. Create, delete, insert and move change both lists at
 * the same index and then renumber. Update writes the list back as one flat node: inherited boxes,
 * rotation and resources are copied into each page, inline pages get numbers, and the root's Kids
 * and Count are rewritten.
 */
#include "pdf/document/vn_pd_page_tree.h"

#include <string>

#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_inherited_property.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

TvnPDPageTree::TvnPDPageTree(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
    : TvnPDElement(AParentDoc, AParentElement, ABaseObject) {}

TvnPDPageTree::~TvnPDPageTree() = default;

// Answers the root's Count as stored rather than the number of pages found; 0 when the root is not
// a dictionary or Count is not an integer. Walk uses it only to log a mismatch.
int64_t TvnPDPageTree::GetClaimedCount() const {
  if (!FBaseObject || !FBaseObject->IsDict()) return 0;
  TvnPDBaseObject* c = static_cast<TvnPDDictionary*>(FBaseObject)->LookUp("Count");
  return c && c->IsInteger() ? static_cast<TvnPDInteger*>(c)->GetValue() : 0;
}

// The number of pages the walk found, which may differ from Count; can throw through BuildList.
int32_t TvnPDPageTree::GetCount() {
  BuildList();
  return static_cast<int32_t>(FPageList.size());
}

// The walk runs once, but the depth check runs on every call, so after the cap is hit each later
// lookup throws, not just the first.
void TvnPDPageTree::BuildList() {
  if (!FListBuilt) {
    FListBuilt = true;
    Walk();
  }
  // Nodes below the cap hold pages the list lacks: a count or a page
  // number from it would be wrong, so no page is answered at all.
  if (FDepthReached)
    throw PDDocExceptions::ExPageTreeTooDeep("Page tree nested too deep (more than " +
                                             std::to_string(kMaxPageTreeDepth) + " levels)");
}

// The visited sets guard one walk only and are cleared at its end.
void TvnPDPageTree::Walk() {
  if (!FBaseObject || !FBaseObject->IsDict()) return;
  auto* root = static_cast<TvnPDDictionary*>(FBaseObject);
  // The root is met before the walk, so a kid that points back at it is a
  // cycle like any other.
  if (!root->IsDirect()) FVisited.insert(root->GetObjNumber());
  // A root typed Page with no Kids is listed as the single page.
  if (root->IsDict("Page") && !root->LookupRefObj("Kids")) {
    // A damaged catalog whose /Pages names the one page itself: that page
    // is the document, rather than a document of no pages.
    TvnPDIndirectRef self(root->IsDirect() ? TvnPDBaseObject::kDirect : root->GetObjNumber(),
                          root->IsDirect() ? 0 : root->GetGenNumber());
    ListPage(root, root->IsDirect() ? nullptr : &self, nullptr);
  } else {
    CollectPages(root, nullptr, 0);
  }
  FVisited.clear();
  FVisitedDirect.clear();
  const int64_t claimed = GetClaimedCount();
  if (claimed != static_cast<int64_t>(FPageList.size()) || FDepthReached) {
    vnLogger::LogMessage(this, "page tree: Count " + std::to_string(claimed) + ", pages found " +
                                   std::to_string(FPageList.size()) +
                                   (FDepthReached ? " (nodes below the depth limit skipped)" : ""));
  }
}

// Each node gets an inherited-property object chained to its parent's, so a page reads MediaBox,
// CropBox, Rotate and Resources from its nearest ancestor that sets them.
void TvnPDPageTree::CollectPages(TvnPDDictionary* ANode, const std::shared_ptr<TvnPDInheritedProperty>& AParentProp,
                                 int ADepth) {
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  auto prop = std::make_shared<TvnPDInheritedProperty>(doc, AParentProp, ANode);
  TvnPDBaseObject* kidsObj = ANode->LookUp("Kids");
  // A node without Kids lists nothing; its siblings are still walked. A
  // damaged node whose Kids is one dictionary (the array's brackets lost)
  // has that one kid.
  if (!kidsObj || (!kidsObj->IsArray() && !kidsObj->IsDict())) return;
  auto* kids = kidsObj->IsArray() ? static_cast<TvnPDArray*>(kidsObj) : nullptr;
  // A Kids that is a single dictionary is treated as an array of length one.
  const size_t count = kids ? kids->GetLength() : 1;
  for (size_t i = 0; i < count; ++i) {
    // Stops this node at the page cap; the callers' loops stop too, since each checks the same
    // size.
    if (FPageList.size() >= kMaxPageCount) return;
    TvnPDBaseObject* ref = kids ? kids->GetRefObj(i) : ANode->LookupRefObj("Kids");
    TvnPDBaseObject* kid = kids ? kids->Get(i) : kidsObj;
    if (!kid || !kid->IsDict()) continue;
    // Met before through the same reference (or the same direct object): a
    // cycle or a shared kid, listed once.
    bool fresh = ref && ref->IsIndirectRef() ? FVisited.insert(ref->GetObjNumber()).second
                                             : FVisitedDirect.insert(kid).second;
    // A kid already seen is skipped before the depth check, so a shared subtree is walked only
    // through its first reference.
    if (!fresh) continue;
    auto* dict = static_cast<TvnPDDictionary*>(kid);
    if (dict->IsDict("Page")) {
      ListPage(dict, ref, prop);
    } else if (dict->IsDict("Pages") || dict->LookupRefObj("Kids")) {
      // The root is depth 0 and each nested node one more; a node that would reach the cap is
      // skipped and FDepthReached set, which makes BuildList throw and Update leave the tree as
      // read.
      if (ADepth + 1 >= kMaxPageTreeDepth) {
        FDepthReached = true;
        continue;
      }
      CollectPages(dict, prop, ADepth + 1);
    }
  }
}

// Page numbers are 1-based list positions. The page's own inherited property wraps AProp and the
// page dictionary itself, so its own keys come before its ancestors'.
void TvnPDPageTree::ListPage(TvnPDDictionary* ADict, const TvnPDBaseObject* ARef,
                             const std::shared_ptr<TvnPDInheritedProperty>& AProp) {
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  auto page = std::make_unique<TvnPDPage>(doc, this, ADict);
  page->SetInheritedProp(std::make_shared<TvnPDInheritedProperty>(doc, AProp, ADict));
  page->SetPageNum(static_cast<int32_t>(FPageList.size()) + 1);
  // A kid reached through no indirect reference is recorded as kDirect with generation 0, which
  // Update later replaces with a real number.
  const bool indirect = ARef && ARef->IsIndirectRef();
  FPageRefs.push_back(std::make_unique<TvnPDIndirectRef>(indirect ? ARef->GetObjNumber() : TvnPDBaseObject::kDirect,
                                                         indirect ? ARef->GetGenNumber() : 0));
  FPageList.push_back(std::move(page));
}

// Index is 1-based, from 1 to the number of pages listed.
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

// Matches by object number alone, comparing no generation number, with a linear scan; a direct
// object never matches.
TvnPDPage* TvnPDPageTree::GetPageByIndRef(const TvnPDBaseObject* APageRef) {
  BuildList();
  if (!APageRef) return nullptr;
  const uint32_t n = APageRef->GetObjNumber();
  if (n == TvnPDBaseObject::kDirect) return nullptr;
  for (size_t i = 0; i < FPageRefs.size(); ++i)
    if (FPageRefs[i]->GetObjNumber() == n) return FPageList[i].get();
  return nullptr;
}

// Builds the whole list whatever range is asked for.
void TvnPDPageTree::RequestPages(int32_t StartPages, int32_t NumOfPages) { BuildList(); }

// Positions and page numbers agree after every edit: index i is page i + 1.
void TvnPDPageTree::RenumberPages() {
  for (size_t i = 0; i < FPageList.size(); ++i) FPageList[i]->SetPageNum(static_cast<int32_t>(i) + 1);
  FIsChanged = true;
}

// The new page takes position AfterPage, 1-based: with 3 pages, AfterPage 1 puts it first, 2 makes
// it page 2, and 4 appends it. Anything outside 1 to count + 1, or a full list, gives nullptr.
TvnPDPage* TvnPDPageTree::CreatePage(int32_t AfterPage, const TvnPDRect& MediaBox) {
  BuildList();
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
  const int32_t count = static_cast<int32_t>(FPageList.size());
  if (!base || AfterPage < 1 || AfterPage > count + 1 || FPageList.size() >= kMaxPageCount) return nullptr;
  const uint32_t number = base->NewObjectNumber();
  auto dict = std::make_unique<TvnPDDictionary>(number, 0, base);
  // Marked changed and not written so the new dictionary is saved; Contents starts as an empty
  // array, and Parent is set only when the tree's root is a numbered object.
  dict->SetIsWritten(false);
  dict->SetIsChanged(true);
  dict->Add("Type", std::make_unique<TvnPDName>("Page"));
  dict->Add("Contents", std::make_unique<TvnPDArray>(base));
  if (FBaseObject && !FBaseObject->IsDirect())
    dict->Add("Parent", std::make_unique<TvnPDIndirectRef>(FBaseObject->GetObjNumber(), FBaseObject->GetGenNumber()));
  TvnPDDictionary* raw = dict.get();
  base->AddToCollection(std::move(dict));
  auto page = std::make_unique<TvnPDPage>(doc, this, raw);
  page->SetMediaBox(MediaBox.Left(), MediaBox.Top(), MediaBox.Right(), MediaBox.Bottom());
  TvnPDPage* result = page.get();
  FPageList.insert(FPageList.begin() + (AfterPage - 1), std::move(page));
  FPageRefs.insert(FPageRefs.begin() + (AfterPage - 1), std::make_unique<TvnPDIndirectRef>(number, 0));
  RenumberPages();
  return result;
}

// Erases the page and its reference at the same index so the two lists stay parallel; an
// out-of-range number does nothing.
void TvnPDPageTree::DeletePage(int32_t PageNumber) {
  BuildList();
  if (PageNumber < 1 || static_cast<size_t>(PageNumber) > FPageList.size()) return;
  FPageList.erase(FPageList.begin() + (PageNumber - 1));
  FPageRefs.erase(FPageRefs.begin() + (PageNumber - 1));
  RenumberPages();
}

// Both bounds are 1-based and inclusive. The loop runs from last to first so erasing never shifts
// an index still to be visited; with FirstPage greater than LastPage nothing is erased but the
// tree is still renumbered and marked changed.
void TvnPDPageTree::DeletePages(int32_t FirstPage, int32_t LastPage) {
  BuildList();
  const auto count = static_cast<int64_t>(FPageList.size());
  if (FirstPage < 1 || FirstPage > count || LastPage < 1 || LastPage > count) return;
  for (int32_t i = LastPage - 1; i >= FirstPage - 1; --i) {
    if (TvnPDDictionary* d = FPageList[i]->GetDict()) d->Remove("Parent");
    FPageList.erase(FPageList.begin() + i);
    FPageRefs.erase(FPageRefs.begin() + i);
  }
  RenumberPages();
}

// Here AfterPage counts the pages before the insertion point: 0 inserts at the front, count
// appends. The whole source range must lie inside the source document. When no copy table is
// given, a local one is passed to every InsertPage of this call.
void TvnPDPageTree::InsertPages(int32_t AfterPage, TvnPDDocument* SourceDoc, int32_t SourceStartPage,
                                int32_t NumOfPages, TvnPageInsertFlages InsertFlags, TvnPDCopyTable* ATable) {
  BuildList();
  if (!SourceDoc || NumOfPages < 1) return;
  const int64_t count = static_cast<int64_t>(FPageList.size());
  const int64_t sourceCount = SourceDoc->GetPageCount();
  if (AfterPage < 0 || AfterPage > count || SourceStartPage < 1 || SourceStartPage > sourceCount ||
      static_cast<int64_t>(SourceStartPage) + NumOfPages - 1 > sourceCount)
    return;
  TvnPDCopyTable own;
  TvnPDCopyTable& table = ATable ? *ATable : own;
  // The source pages are taken before any is inserted: the source may be
  // this document, whose numbers the insertions move.
  std::vector<TvnPDPage*> sources;
  for (int32_t i = 0; i < NumOfPages; ++i) sources.push_back(SourceDoc->GetPage(SourceStartPage + i));
  // The position advances only when a page is inserted, so a source page that came back null
  // leaves no gap.
  int32_t at = AfterPage;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (FPageList.size() >= kMaxPageCount) {
      vnLogger::LogMessage(this, "page tree: page limit reached, " + std::to_string(sources.size() - i) +
                                     " pages not inserted");
      break;
    }
    if (sources[i]) InsertPage(at++, sources[i], InsertFlags, table);
  }
}

// The new page is built from Page through Assign with the copy table, and its dictionary's numbers
// become its reference. AfterPage runs from 0 (front) to count (end); a page whose Assign leaves
// no dictionary is not inserted.
void TvnPDPageTree::InsertPage(int32_t AfterPage, TvnPDPage* Page, TvnPageInsertFlages InserFlags,
                               TvnPDCopyTable& ATable) {
  BuildList();
  if (!Page || AfterPage < 0 || static_cast<size_t>(AfterPage) > FPageList.size()) return;
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  auto page = std::make_unique<TvnPDPage>(doc, this, nullptr);
  page->Assign(Page, ATable);
  TvnPDDictionary* d = page->GetDict();
  if (!d) return;
  // Rotation is set from the source page's GetRotate, which may have come from an ancestor node.
  page->SetRotate(Page->GetRotate());
  FPageRefs.insert(FPageRefs.begin() + AfterPage,
                   std::make_unique<TvnPDIndirectRef>(d->GetObjNumber(), d->GetGenNumber()));
  FPageList.insert(FPageList.begin() + AfterPage, std::move(page));
  RenumberPages();
}

// The page is removed first and then inserted at MoveToAfterPage in the shortened list: with pages
// [1,2,3,4], moving page 1 with MoveToAfterPage 2 gives [2,3,4], then [2,3,1,4].
void TvnPDPageTree::MovePage(int32_t MoveToAfterPage, int32_t PageToMove) {
  BuildList();
  const int64_t count = static_cast<int64_t>(FPageList.size());
  // A position at the end of the list is no list position: nothing moves.
  if (MoveToAfterPage < 0 || MoveToAfterPage >= count || PageToMove < 1 || PageToMove > count) return;
  auto page = std::move(FPageList[PageToMove - 1]);
  auto ref = std::move(FPageRefs[PageToMove - 1]);
  FPageList.erase(FPageList.begin() + (PageToMove - 1));
  FPageRefs.erase(FPageRefs.begin() + (PageToMove - 1));
  FPageList.insert(FPageList.begin() + MoveToAfterPage, std::move(page));
  FPageRefs.insert(FPageRefs.begin() + MoveToAfterPage, std::move(ref));
  RenumberPages();
}

// The new pages are inserted at StartPage - 1 so they take the deleted pages' places. If the
// delete range is out of bounds, nothing is deleted but the insertion still runs.
void TvnPDPageTree::ReplacePages(int32_t StartPage, TvnPDDocument* SourceDoc, int32_t SourceStartPage,
                                 int32_t NumOfPages, bool MergeTextAnnots) {
  DeletePages(StartPage, StartPage + NumOfPages - 1);
  InsertPages(StartPage - 1, SourceDoc, SourceStartPage, NumOfPages, InsertAll);
}

// Gives an inline page its own number: the dictionary is cloned, the clone numbered and
// registered, the page pointed at it and its reference replaced. AIndex must be below the list
// size; it is not checked.
void TvnPDPageTree::NumberDirectPage(size_t AIndex) {
  TvnPDPage* page = FPageList[AIndex].get();
  TvnPDDictionary* d = page->GetDict();
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  if (!d || !doc || !doc->GetBaseDoc()) return;
  TvnPDBaseDoc* base = doc->GetBaseDoc();
  const uint32_t number = base->NewObjectNumber();
  TvnPDObjectPtr copy = d->Clone();
  copy->SetObjNumber(number);
  copy->SetGenNumber(0);
  auto* raw = static_cast<TvnPDDictionary*>(copy.get());
  base->AddToCollection(std::move(copy));
  page->SetDict(raw);
  FPageRefs[AIndex] = std::make_unique<TvnPDIndirectRef>(number, 0);
}

namespace {

// Left, Top, Right, Bottom as four reals, the order the page's boxes use here.
std::unique_ptr<TvnPDArray> RectArray(TvnPDBaseDoc* ADoc, const TvnPDRect& ABox) {
  auto a = std::make_unique<TvnPDArray>(ADoc);
  for (double v : {ABox.Left(), ABox.Top(), ABox.Right(), ABox.Bottom()}) a->Add(std::make_unique<TvnPDReal>(v));
  return a;
}

}  // namespace

// Answers the dictionary Update writes Kids and Count into, or nullptr when none can be found, in
// which case nothing is written. A root walked as a node is only retyped as Pages.
TvnPDDictionary* TvnPDPageTree::WritableRoot(TvnPDBaseDoc* ABase) {
  auto* root = static_cast<TvnPDDictionary*>(FBaseObject);
  if (!root->IsDict("Page") || root->LookupRefObj("Kids")) {
    // Walked as a node: it is written as one, whatever its /Type said.
    if (!root->IsDict("Pages")) root->SetKeyValue("Type", std::make_unique<TvnPDName>("Pages"));
    return root;
  }
  // A page that stood for the whole tree (a damaged catalog): a new node
  // above it, named by the catalog, holds the pages.
  TvnPDBaseObject* catalog = FParentElement ? FParentElement->BaseObject() : nullptr;
  if (!catalog || !catalog->IsDict()) return nullptr;
  auto* cat = static_cast<TvnPDDictionary*>(catalog);
  // A value of GetLength() means not found; only a direct root needs its holding entry.
  size_t held = cat->GetLength();  // the catalog's entry holding a direct root
  if (root->IsDirect()) {
    for (size_t i = 0; i < cat->GetLength() && held == cat->GetLength(); ++i)
      if (cat->GetValueRefObj(i) == root) held = i;
    if (held == cat->GetLength()) return nullptr;
  }
  const uint32_t number = ABase->NewObjectNumber();
  auto node = std::make_unique<TvnPDDictionary>(number, 0, ABase);
  node->Add("Type", std::make_unique<TvnPDName>("Pages"));
  node->SetIsChanged(true);
  TvnPDDictionary* raw = node.get();
  ABase->AddToCollection(std::move(node));
  if (root->IsDirect()) {
    // A page written inside the catalog leaves it whole and becomes an
    // object of its own: the page object and what inherits from it keep
    // reading the same dictionary.
    TvnPDObjectPtr page = cat->SetValue(held, std::make_unique<TvnPDIndirectRef>(number, 0));
    const uint32_t pageNumber = ABase->NewObjectNumber();
    page->SetObjNumber(pageNumber);
    page->SetGenNumber(0);
    page->SetIsChanged(true);
    ABase->AddToCollection(std::move(page));
    // Pages listed from this dictionary get the new number, so the rewritten Kids names it.
    for (size_t k = 0; k < FPageList.size(); ++k)
      if (FPageList[k]->GetDict() == root) FPageRefs[k] = std::make_unique<TvnPDIndirectRef>(pageNumber, 0);
  } else {
    // A numbered page keeps its number and its reference in FPageRefs; only the catalog's Pages
    // entry moves to the new node.
    cat->SetKeyValue("Pages", std::make_unique<TvnPDIndirectRef>(number, 0));
  }
  catalog->SetIsChanged(true);
  // The new node becomes the tree's root, so a later Update takes the first branch of
  // WritableRoot.
  FBaseObject = raw;
  return raw;
}

void TvnPDPageTree::Update() {
  // A tree too deep to list is written as read: its flat list would drop
  // the pages below the cap.
  if (!FListBuilt || FDepthReached || !FBaseObject || !FBaseObject->IsDict()) return;
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
  if (!base) return;
  TvnPDDictionary* root = WritableRoot(base);
  if (!root) return;
  for (size_t i = 0; i < FPageList.size(); ++i) {
    // Numbered first, so the reference written into Kids below is a real object number.
    if (FPageRefs[i]->GetObjNumber() == TvnPDBaseObject::kDirect) NumberDirectPage(i);
    TvnPDPage* page = FPageList[i].get();
    TvnPDDictionary* d = page->GetDict();
    TvnPDInheritedProperty* prop = page->GetInheritedProp();
    if (d && prop) {
      // The flat tree drops the intermediate nodes: what a page took from
      // them is written into the page itself.
      if (!d->LookupRefObj("MediaBox"))
        if (TvnPDRect* m = prop->GetMediaBox()) d->Add("MediaBox", RectArray(base, *m));
      if (!d->LookupRefObj("CropBox"))
        if (TvnPDRect* c = prop->GetCropBox()) d->Add("CropBox", RectArray(base, *c));
      TvnPDBaseObject* ownRotate = d->LookUp("Rotate");
      // An integer Rotate of the page's own is kept; an inherited rotation is written only when
      // nonzero.
      if (!ownRotate || !ownRotate->IsInteger())
        if (int32_t r = prop->GetRotate(); r != 0) d->SetKeyValue("Rotate", std::make_unique<TvnPDInteger>(r));
      if (!d->LookupRefObj("Resources"))
        if (TvnPDDictionary* res = prop->GetResourceDict()) {
          // Inherited direct resources are cloned into the page, numbered ones referenced, so
          // pages sharing them keep sharing.
          if (res->IsDirect())
            d->Add("Resources", res->Clone());
          else
            d->Add("Resources", std::make_unique<TvnPDIndirectRef>(res->GetObjNumber(), res->GetGenNumber()));
        }
    }
    // Runs after the inherited values are written into the dictionary.
    page->Update();
  }
  FIsChanged = true;
  auto kids = std::make_unique<TvnPDArray>(base);
  for (size_t i = 0; i < FPageRefs.size(); ++i) {
    // Every page dictionary is marked changed and unwritten, so each is saved again with the
    // flattened tree.
    if (TvnPDDictionary* d = FPageList[i]->GetDict()) {
      d->SetIsChanged(true);
      d->SetIsWritten(false);
    }
    kids->Add(std::make_unique<TvnPDIndirectRef>(FPageRefs[i]->GetObjNumber(), FPageRefs[i]->GetGenNumber()));
  }
  // Kids is rebuilt from FPageRefs in list order, and Count is the number of listed pages.
  root->Remove("Kids");
  root->Add("Kids", std::move(kids));
  root->Remove("Count");
  root->Add("Count", std::make_unique<TvnPDInteger>(static_cast<int32_t>(FPageList.size())));
  root->SetIsChanged(true);
}
