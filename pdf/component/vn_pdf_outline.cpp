/*
 * Wraps the model's bookmark tree in TvnPDFOutline nodes. Each node refers to one model bookmark,
 * makes its child nodes on demand in index order, and caches a destination and an action wrapper.
 * Every access checks a weak handle to the document's model, so nodes turn inert once the model is
 * reset or reloaded. Adds, edits and deletes go through the model bookmark and then resync the
 * parent's child list, so nodes already handed out stay bound to their items. The component
 * functions at the end read the outline as a tree or as lines, search it by title, and copy a
 * source's outline under the root with shifted page numbers.
 */
#include "pdf/component/vn_pdf_outline.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "pdf/component/limits.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {

// A null attribute gives no style bits, so all four flags come out false.
TvnPDOutlineFlag FlagsOf(const TvnBookmarkAttribute* AAttribute) {
  TvnPDOutlineFlag f;
  const TvnFontStyles s = AAttribute ? AAttribute->GetFontStyles() : 0;
  f.Italic = (s & fsItalic) != 0;
  f.Bold = (s & fsBold) != 0;
  f.Underline = (s & fsUnderline) != 0;
  f.StrikeOut = (s & fsStrikeOut) != 0;
  return f;
}

// Red is read from the low byte: 0x0000FF gives red 1, green 0, blue 0. A null attribute gives
// black. The fourth entry is set to 0.
TvnPDColorValue ColorOf(const TvnBookmarkAttribute* AAttribute) {
  const uint32_t c = AAttribute ? AAttribute->GetOutlineColor() : 0;
  TvnPDColorValue v;
  v.ColorSpace = TvnPDColorSpaceType::DeviceRGB;
  v.Value = {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, 0};
  return v;
}

// Answers 0 when there is no destination or its page is not a model page.
int32_t PageNoOf(TvnPDDestination* ADest) {
  auto* page = ADest ? dynamic_cast<TvnPDPage*>(ADest->GetPage()) : nullptr;
  return page ? page->GetPageNum() : 0;
}

// Local and remote go-to actions both count, so both have their destinations resolved by the
// component before an item takes them.
bool IsGoToKind(TvnPDAction* AAction) {
  if (!AAction) return false;
  const TvnPDActionType k = AAction->GetActionType();
  return k == actionGoTo || k == actionGoToR;
}

}  // namespace

// The node takes the model's liveness handle when it is made; a node made without a document never
// becomes alive.
TvnPDFOutline::TvnPDFOutline(TvnCustomPDFDocument* AParentDoc, TvnPDFOutline* AParent)
    : FParent(AParent), FParentDoc(AParentDoc) {
  if (FParentDoc) FAlive = FParentDoc->ModelAlive();
}

TvnPDFOutline::~TvnPDFOutline() = default;

// A node is usable only while it has a bookmark and a document, and the model it was made for
// still exists. Every accessor below answers an empty value otherwise.
bool TvnPDFOutline::Alive() const { return FPDBookmark && FParentDoc && !FAlive.expired(); }

TvnPDBookmark* TvnPDFOutline::Bookmark() const { return Alive() ? FPDBookmark : nullptr; }

TvnPDDocument* TvnPDFOutline::Model() const { return Alive() ? FParentDoc->PDDoc() : nullptr; }

std::u16string TvnPDFOutline::GetTitle() const { return Alive() ? FPDBookmark->GetTitle() : std::u16string(); }

int32_t TvnPDFOutline::GetBookmarkIndex() const { return Alive() ? FPDBookmark->GetBookmarkIndex() : 0; }

int32_t TvnPDFOutline::GetLevel() const { return Alive() ? FPDBookmark->GetLevel() : 0; }

// Nodes are made in order up to AIndex, so a node's place in the list equals its item's index.
// With 3 model children, ChildNode(5) makes nodes 0 to 2, keeps them, and answers null.
TvnPDFOutline* TvnPDFOutline::ChildNode(int32_t AIndex) {
  if (!Alive() || AIndex < 0) return nullptr;
  if (!FBookmarkList) FBookmarkList = std::make_unique<std::vector<std::unique_ptr<TvnPDFOutline>>>();
  auto& list = *FBookmarkList;
  while (list.size() <= static_cast<size_t>(AIndex)) {
    TvnPDBookmark* item = FPDBookmark->GetChild(static_cast<int32_t>(list.size()));
    if (!item) return nullptr;
    auto node = std::make_unique<TvnPDFOutline>(FParentDoc, this);
    node->FPDBookmark = item;
    list.push_back(std::move(node));
  }
  return list[AIndex].get();
}

// Rebuilds the list for the first AWant model children, reusing the node already bound to each
// item, so pointers callers hold stay valid across inserts and deletes. Nodes left unmatched are
// destroyed with the map.
void TvnPDFOutline::SyncChildren(size_t AWant) {
  if (!FBookmarkList || !Alive()) return;
  std::unordered_map<TvnPDBookmark*, std::unique_ptr<TvnPDFOutline>> old;
  for (auto& n : *FBookmarkList) old.emplace(n->FPDBookmark, std::move(n));
  FBookmarkList->clear();
  for (size_t i = 0; i < AWant; ++i) {
    TvnPDBookmark* item = FPDBookmark->GetChild(static_cast<int32_t>(i));
    // Stops at the model's last child, so an AWant above the child count only fills the list to
    // that count.
    if (!item) break;
    auto it = old.find(item);
    if (it != old.end()) {
      FBookmarkList->push_back(std::move(it->second));
      old.erase(it);
    } else {
      auto node = std::make_unique<TvnPDFOutline>(FParentDoc, this);
      node->FPDBookmark = item;
      FBookmarkList->push_back(std::move(node));
    }
  }
}

// Answers only for a direct child of this node's item, which it finds by the item's index.
TvnPDFOutline* TvnPDFOutline::NodeOf(TvnPDBookmark* AItem) {
  if (!AItem || !Alive() || AItem->GetParent() != FPDBookmark) return nullptr;
  return ChildNode(AItem->GetBookmarkIndex());
}

TvnPDFOutline* TvnPDFOutline::GetChild() { return ChildNode(0); }

// Reaching the last child makes nodes for all earlier children too, because ChildNode fills the
// list in order.
TvnPDFOutline* TvnPDFOutline::GetLastChild() {
  if (!Alive()) return nullptr;
  TvnPDBookmark* last = FPDBookmark->GetLastChild();
  return last ? ChildNode(last->GetBookmarkIndex()) : nullptr;
}

// Siblings come from the parent's list. The root has no parent and so no siblings.
TvnPDFOutline* TvnPDFOutline::GetNext() {
  if (!Alive() || !FParent) return nullptr;
  return FParent->ChildNode(GetBookmarkIndex() + 1);
}

TvnPDFOutline* TvnPDFOutline::GetPrev() {
  if (!Alive() || !FParent) return nullptr;
  const int32_t i = GetBookmarkIndex();
  return i > 0 ? FParent->ChildNode(i - 1) : nullptr;
}

// Caches the first destination found. The item's own destination is wrapped and attached to the
// model, so edits reach it. Failing that, a go-to action's destination gives a wrapper holding
// only its page number, not attached to the model. The cache lasts until Forget.
TvnPDFDestination* TvnPDFOutline::GetDestination() {
  if (!Alive()) return nullptr;
  if (FDestination) return FDestination.get();
  if (TvnPDDestination* own = FPDBookmark->GetDestination()) {
    FDestination = std::make_unique<TvnPDFDestination>(PageNoOf(own), dtXYZ);
    FDestination->AttachModelDestination(own, FParentDoc->ModelAlive());
    return FDestination.get();
  }
  TvnPDAction* a = FPDBookmark->GetAction();
  if (a && a->GetActionType() == actionGoTo)
    if (TvnPDDestination* d = a->GetDestination())
      FDestination = std::make_unique<TvnPDFDestination>(PageNoOf(d), dtXYZ);
  return FDestination.get();
}

// Wraps the item's action by its type and caches the wrapper. Any kind not listed makes no
// wrapper, answers null, and is looked up again on the next call.
TvnPDFAction* TvnPDFOutline::GetAction() {
  if (!Alive()) return nullptr;
  if (FOutlineAction) return FOutlineAction.get();
  TvnPDAction* a = FPDBookmark->GetAction();
  if (!a) return nullptr;
  switch (a->GetActionType()) {
    case actionGoTo:
      FOutlineAction =
          std::make_unique<TvnPDFGoToAction>(static_cast<TvnPDGoToAction*>(a), PageNoOf(a->GetDestination()));
      break;
    case actionGoToR:
      FOutlineAction = std::make_unique<TvnPDFGoToRAction>(static_cast<TvnPDGoToRemoteAction*>(a));
      break;
    case actionLaunch:
      FOutlineAction = std::make_unique<TvnPDFLaunchAction>(static_cast<TvnPDLaunchAction*>(a));
      break;
    case actionURI:
      FOutlineAction = std::make_unique<TvnPDFURIAction>(static_cast<TvnPDURIAction*>(a));
      break;
    case actionJavaScript:
      FOutlineAction = std::make_unique<TvnPDFJavaScriptAction>(static_cast<TvnPDJavaScriptAction*>(a));
      break;
    default:
      break;
  }
  // The wrapper turns inert with the document, as the node does.
  if (FOutlineAction) FOutlineAction->SetAlive(FParentDoc->ModelAlive());
  return FOutlineAction.get();
}

// Old wrappers are moved to FStale rather than destroyed, because earlier Get calls handed out raw
// pointers to them. The next Get call builds fresh ones.
void TvnPDFOutline::Forget() {
  if (FDestination) FStale.push_back(std::move(FDestination));
  if (FOutlineAction) FStale.push_back(std::move(FOutlineAction));
}

// Shared by the AddChild, AddNext and AddPrev overloads. A destination takes precedence over an
// action. Child adds under this node; Next and Prev add under the parent, so the root, which has
// no parent, can only take children.
TvnPDFOutline* TvnPDFOutline::Add(TWhere AWhere, const std::u16string& ATitle, TvnPDFDestination* ADestination,
                                  TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute) {
  TvnPDDocument* doc = Model();
  if (!doc) return nullptr;
  TvnPDFOutline* parent = AWhere == TWhere::Child ? this : FParent;
  if (!parent || !parent->Alive()) return nullptr;
  TvnPDOutlineFlag flags = FlagsOf(AAttribute);
  TvnPDDestination* dest = nullptr;
  TvnPDAction* action = nullptr;
  if (ADestination) {
    dest = ADestination->ModelDestination();
    // A destination wrapper without a model destination makes the whole add fail.
    if (!dest) return nullptr;
    const int32_t page = ADestination->GetPageNo();
    // A page number outside 1 to the page count leaves the destination with no page instead of
    // failing the add.
    dest->SetPage(page >= 1 && page <= doc->GetPageCount() ? doc->GetPage(page) : nullptr);
  } else {
    // No action: an item that only has a title.
    action = AAction ? AAction->ModelAction() : nullptr;
    // For go-to actions the component settles the target page in the model action before the item
    // takes it.
    if (IsGoToKind(action)) FParentDoc->ResolveActionDestination(AAction);
  }
  const std::string title = vnMethods::WideToAnsi(ATitle);
  TvnPDBookmark* item = nullptr;
  switch (AWhere) {
    case TWhere::Child:
      item = dest ? FPDBookmark->AddNewChild(title, dest, flags) : FPDBookmark->AddNewChild(title, action, flags);
      break;
    case TWhere::Next:
      item = dest ? FPDBookmark->AddNewNext(title, dest, flags) : FPDBookmark->AddNewNext(title, action, flags);
      break;
    case TWhere::Prev:
      item = dest ? FPDBookmark->AddNewPrev(title, dest, flags) : FPDBookmark->AddNewPrev(title, action, flags);
      break;
  }
  if (!item) return nullptr;
  item->SetColor(ColorOf(AAttribute));
  // The parent's list keeps one node per item, in item order; it is made
  // now if the children were never read.
  if (!parent->FBookmarkList) parent->FBookmarkList = std::make_unique<std::vector<std::unique_ptr<TvnPDFOutline>>>();
  // The sync must cover every node the list already had plus the new one, and reach at least the
  // new item's index. With 2 nodes and a new item at index 4, want is 5.
  const size_t want = std::max(parent->FBookmarkList->size() + 1, static_cast<size_t>(item->GetBookmarkIndex()) + 1);
  parent->SyncChildren(want);
  // SyncChildren has just made or reused the node for the new item, so it is found by index.
  return parent->NodeOf(item);
}

TvnPDFOutline* TvnPDFOutline::AddChild(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                                       TvnBookmarkAttribute* AAttribute) {
  // The destination overloads refuse a null destination. The action overloads accept a null action
  // and make an item that has only a title.
  return ADestination ? Add(TWhere::Child, ATitle, ADestination, nullptr, AAttribute) : nullptr;
}
TvnPDFOutline* TvnPDFOutline::AddChild(const std::u16string& ATitle, TvnPDFAction* AAction,
                                       TvnBookmarkAttribute* AAttribute) {
  return Add(TWhere::Child, ATitle, nullptr, AAction, AAttribute);
}
TvnPDFOutline* TvnPDFOutline::AddNext(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                                      TvnBookmarkAttribute* AAttribute) {
  return ADestination ? Add(TWhere::Next, ATitle, ADestination, nullptr, AAttribute) : nullptr;
}
TvnPDFOutline* TvnPDFOutline::AddNext(const std::u16string& ATitle, TvnPDFAction* AAction,
                                      TvnBookmarkAttribute* AAttribute) {
  return Add(TWhere::Next, ATitle, nullptr, AAction, AAttribute);
}
TvnPDFOutline* TvnPDFOutline::AddPrev(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                                      TvnBookmarkAttribute* AAttribute) {
  return ADestination ? Add(TWhere::Prev, ATitle, ADestination, nullptr, AAttribute) : nullptr;
}
TvnPDFOutline* TvnPDFOutline::AddPrev(const std::u16string& ATitle, TvnPDFAction* AAction,
                                      TvnBookmarkAttribute* AAttribute) {
  return Add(TWhere::Prev, ATitle, nullptr, AAction, AAttribute);
}

// Does nothing without a live model, or without a destination that has a model counterpart.
void TvnPDFOutline::Modify(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                           TvnBookmarkAttribute* AAttribute) {
  TvnPDDocument* doc = Model();
  TvnPDDestination* src = ADestination ? ADestination->ModelDestination() : nullptr;
  if (!doc || !src) return;
  const int32_t page = ADestination->GetPageNo();
  TvnPDPage* target = page >= 1 && page <= doc->GetPageCount() ? doc->GetPage(page) : nullptr;
  // The page is set on the caller's destination first, so the copy made below takes the resolved
  // page.
  src->SetPage(target);
  // The item keeps a copy: the caller's destination stays the caller's.
  auto copy = std::make_unique<TvnPDDestination>(doc, target, src->GetDisplayOptions(), src->GetRect());
  FPDBookmark->SetTitle(ATitle);
  FPDBookmark->SetColor(ColorOf(AAttribute));
  FPDBookmark->SetDestination(std::move(copy));
  FPDBookmark->SetFlags(FlagsOf(AAttribute));
  // Drops the cached wrappers so the next GetDestination or GetAction reads the new values.
  Forget();
}

void TvnPDFOutline::Modify(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute) {
  TvnPDDocument* doc = Model();
  TvnPDAction* model = AAction ? AAction->ModelAction() : nullptr;
  if (!doc || !model) return;
  FPDBookmark->SetTitle(ATitle);
  FPDBookmark->SetFlags(FlagsOf(AAttribute));
  FPDBookmark->SetColor(ColorOf(AAttribute));
  if (IsGoToKind(model)) FParentDoc->ResolveActionDestination(AAction);
  Forget();
  // This succeeds only while the wrapper still owns its model action; that action then moves into
  // the item.
  if (std::unique_ptr<TvnPDAction> owned = AAction->ReleaseModelAction()) {
    // Handed over: the item owns it from now on, the wrapper refers to it
    // while the document lives.
    FPDBookmark->SetAction(std::move(owned));
    AAction->SetAlive(FParentDoc->ModelAlive());
    return;
  }
  // An action owned elsewhere (a document item's, or one already handed
  // over): the item gets a written copy of it.
  TvnPDBaseDoc* base = doc->GetBaseDoc();
  TvnPDDictionary* d = FPDBookmark->GetDict();
  if (!base || !d) return;
  // An action read from a file holds page space already; one made here
  // holds points from the top of the page.
  auto dict = MakeOutlineActionDict(doc, model, model->BaseObject() == nullptr);
  if (!dict) return;
  try {
    FPDBookmark->RemoveAction();
  } catch (...) {
    // A damaged /A is gone all the same; the copy replaces it.
  }
  // Both keys go, so the written copy is the item's only target.
  d->Remove("A");
  d->Remove("Dest");
  // The copy is stored as a new indirect object with generation 0, and /A refers to it by number.
  const uint32_t number = base->NewObjectNumber();
  dict->SetObjNumber(number);
  dict->SetGenNumber(0);
  base->AddToCollection(std::move(dict));
  d->Add("A", std::make_unique<TvnPDIndirectRef>(number, 0));
}

void TvnPDFOutline::ModifyNext(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                               TvnBookmarkAttribute* AAttribute) {
  if (TvnPDFOutline* n = GetNext()) n->Modify(ATitle, ADestination, AAttribute);
}
void TvnPDFOutline::ModifyNext(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute) {
  if (TvnPDFOutline* n = GetNext()) n->Modify(ATitle, AAction, AAttribute);
}
void TvnPDFOutline::ModifyPrev(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                               TvnBookmarkAttribute* AAttribute) {
  if (TvnPDFOutline* n = GetPrev()) n->Modify(ATitle, ADestination, AAttribute);
}
void TvnPDFOutline::ModifyPrev(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute) {
  if (TvnPDFOutline* n = GetPrev()) n->Modify(ATitle, AAction, AAttribute);
}

// Deletes the first child. had keeps the list at its old length, and SyncChildren trims it when
// fewer children remain. A list never read is left alone.
void TvnPDFOutline::DeleteChild() {
  if (!Alive()) return;
  const size_t had = FBookmarkList ? FBookmarkList->size() : 0;
  if (FPDBookmark->DeleteChild(0)) SyncChildren(had);
}

// Deletes this item's next sibling in the model. The parent's resync then destroys that sibling's
// node and moves the later nodes down one place.
void TvnPDFOutline::DeleteNext() {
  if (!Alive() || !FParent) return;
  TvnPDFOutline* parent = FParent;
  const size_t had = parent->FBookmarkList ? parent->FBookmarkList->size() : 0;
  if (FPDBookmark->DeleteNext()) parent->SyncChildren(had);
}

void TvnPDFOutline::DeletePrev() {
  if (!Alive() || !FParent) return;
  TvnPDFOutline* parent = FParent;
  const size_t had = parent->FBookmarkList ? parent->FBookmarkList->size() : 0;
  // This node moves one place up; SyncChildren keeps it.
  if (FPDBookmark->DeletePrev()) parent->SyncChildren(had);
}

TvnPDFOutline* TvnPDFOutline::Visit(TvnPDFOutline* ANode, const std::u16string& ATitle,
                                    TvnBookmarkTraversalDepth AMaxDepth, int32_t AStartLevel, int32_t ADepth) {
  // Siblings in a loop, children by recursion under a depth cap; the model
  // never hands out an item met before in a walk, so a /Next or /First
  // cycle ends.
  for (TvnPDFOutline* n = ANode; n; n = n->GetNext()) {
    if (n->GetTitle() == ATitle) {
      FTitleFound = true;
      return n;
    }
    // btdSiblingsOnly never descends, and kMaxOutlineWalkDepth stops recursion in deep trees.
    if (AMaxDepth == btdSiblingsOnly || ADepth + 1 >= kMaxOutlineWalkDepth) continue;
    TvnPDFOutline* c = n->GetChild();
    // btdChildrenOnly searches only one level below the start: starting at level 1, level-2
    // children are searched and level-3 ones are skipped.
    if (!c || (AMaxDepth == btdChildrenOnly && c->GetLevel() > AStartLevel + 1)) continue;
    if (TvnPDFOutline* found = Visit(c, ATitle, AMaxDepth, AStartLevel, ADepth + 1)) return found;
  }
  return nullptr;
}

// Only depth-first traversal is handled; any other type answers null. FTitleFound records whether
// this search matched, and titles must match exactly after conversion.
TvnPDFOutline* TvnPDFOutline::GetByTitle(const std::string& ATitle, TvnBookmarkTraversalType ATraversalType,
                                         TvnBookmarkTraversalDepth AMaxDepth) {
  FTitleFound = false;
  if (ATraversalType != bttDepthFirst || !Alive()) return nullptr;
  // The start node is compared first, then the walk goes on as from any
  // node (its children, then its following siblings).
  return Visit(this, vnMethods::AnsiToWide(ATitle), AMaxDepth, GetLevel(), 0);
}

// --- the component's bookmark API ---------------------------------------------

TvnPDFOutline* TvnCustomPDFDocument::GetBookmarkRoot() {
  // The root node is made once and cached. A document with no outline root answers null and is
  // asked again on the next call.
  if (FOutlines) return FOutlines.get();
  TvnPDCatalog* catalog = FPDDoc ? FPDDoc->GetCatalog() : nullptr;
  TvnPDBookmark* root = catalog ? catalog->GetBookmarkRoot() : nullptr;
  if (!root) return nullptr;
  FOutlines = std::make_unique<TvnPDFOutline>(this, nullptr);
  FOutlines->SetBookmark(root);
  return FOutlines.get();
}

TvnPDFOutline* TvnCustomPDFDocument::GetBookmark(const std::u16string& ATitle, TvnBookmarkTraversalDepth ADepth) {
  TvnPDFOutline* root = GetBookmarkRoot();
  return root ? root->GetByTitle(vnMethods::WideToAnsi(ATitle), bttDepthFirst, ADepth) : nullptr;
}

namespace {

// Fills the page number only for items that have a destination, and nests children up to the depth
// cap.
void TreeOf(TvnPDFOutline* AFirst, std::vector<TvnBookmarkTreeNode>& AOut, int32_t ADepth) {
  for (TvnPDFOutline* n = AFirst; n; n = n->GetNext()) {
    TvnBookmarkTreeNode entry;
    entry.Text = n->GetTitle();
    if (TvnPDFDestination* d = n->GetDestination()) entry.PageNo = d->GetPageNo();
    if (ADepth + 1 < kMaxOutlineWalkDepth) TreeOf(n->GetChild(), entry.Children, ADepth + 1);
    AOut.push_back(std::move(entry));
  }
}

// Titles in depth-first order, flattened with no mark of their level.
void LinesOf(TvnPDFOutline* AFirst, std::vector<std::u16string>& AOut, int32_t ADepth) {
  for (TvnPDFOutline* n = AFirst; n; n = n->GetNext()) {
    AOut.push_back(n->GetTitle());
    if (ADepth + 1 < kMaxOutlineWalkDepth) LinesOf(n->GetChild(), AOut, ADepth + 1);
  }
}

// Offset shifts every copied page number. Made counts the items created, so the copy stops at
// kMaxOutlineCopyItems.
struct TCopy {
  int32_t Offset = 0;
  size_t Made = 0;
  // The items the copy made: a copy into its own source never copies them.
  std::unordered_set<const TvnPDBookmark*> Made_;
};

// Each source item becomes a child of ATo with a FitH destination at its page plus Offset. Source
// page 3 with offset 10 gives page 13. Items the copy itself made are skipped, so copying an
// outline into its own document does not copy its new items again.
void CopyBranch(TvnPDFOutline* AFrom, TvnPDFOutline* ATo, TCopy& ACopy, int32_t ADepth) {
  for (TvnPDFOutline* n = AFrom; n && ATo; n = n->GetNext()) {
    if (ACopy.Made_.count(n->Bookmark())) continue;
    if (ACopy.Made >= kMaxOutlineCopyItems) return;
    const std::u16string title = n->GetTitle();
    TvnPDFDestination dest;
    dest.SetDestinationType(dtFitH);
    if (TvnPDFDestination* d = n->GetDestination()) dest.SetPageNo(d->GetPageNo() + ACopy.Offset);
    TvnBookmarkAttribute attribute;
    TvnPDFOutline* made = ATo->AddChild(title, &dest, &attribute);
    // A failed add skips that item and its branch, but the walk goes on with the following
    // siblings.
    if (!made) continue;
    ++ACopy.Made;
    ACopy.Made_.insert(made->Bookmark());
    if (ADepth + 1 < kMaxOutlineWalkDepth) CopyBranch(n->GetChild(), made, ACopy, ADepth + 1);
  }
}

}  // namespace

// An empty outline gives one entry with a single-space title and page 0 instead of an empty tree.
void TvnCustomPDFDocument::GetBookMarks(std::vector<TvnBookmarkTreeNode>& ATree) {
  TvnPDFOutline* root = GetBookmarkRoot();
  TvnPDFOutline* first = root ? root->GetChild() : nullptr;
  if (!first) {
    ATree.push_back(TvnBookmarkTreeNode{u" ", 0, {}});
    return;
  }
  TreeOf(first, ATree, 0);
}

std::vector<std::u16string> TvnCustomPDFDocument::GetBookMarkAsString() {
  std::vector<std::u16string> lines;
  TvnPDFOutline* root = GetBookmarkRoot();
  TvnPDFOutline* first = root ? root->GetChild() : nullptr;
  // As with the tree, an empty outline answers one single-space line.
  if (!first) return {u" "};
  LinesOf(first, lines, 0);
  return lines;
}

// Copies ASource's top-level items and their branches under this outline's root, or under a new
// group item when ABookmarkTitle is not empty. Nothing happens when either document has no outline
// items to work with.
void TvnCustomPDFDocument::MergeOutlines(TvnCustomPDFDocument* ASource, int32_t APageOffset,
                                         const std::u16string& ABookmarkTitle, TvnPDFAction* AAction,
                                         TvnBookmarkAttribute* AAttribute) {
  TvnPDFOutline* root = GetBookmarkRoot();
  TvnPDFOutline* sourceRoot = ASource ? ASource->GetBookmarkRoot() : nullptr;
  TvnPDFOutline* first = sourceRoot ? sourceRoot->GetChild() : nullptr;
  if (!root || !first) return;
  TCopy copy;
  copy.Offset = APageOffset;
  TvnPDFOutline* target = root;
  if (!ABookmarkTitle.empty()) {
    target = root->AddChild(ABookmarkTitle, AAction, AAttribute);
    if (!target) return;
    // The group item goes into the made set, so a copy from this document into itself does not
    // copy it.
    copy.Made_.insert(target->Bookmark());
  }
  CopyBranch(first, target, copy, 0);
}
