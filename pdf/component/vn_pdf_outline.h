#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_destination.h"
#include "pdf/objects/vn_object.h"

class TvnCustomPDFDocument;
class TvnPDBookmark;
class TvnPDDocument;

enum TvnBookmarkTraversalType { bttDepthFirst };
enum TvnBookmarkTraversalDepth { btdSiblingsOnly, btdChildrenOnly, btdFullSubTree };

// One entry of the outline as a plain tree (what a tree view shows): the
// title, the 1-based page of the item's destination (0 without one) and
// the entries below it.
struct TvnBookmarkTreeNode {
  std::u16string Text;
  int32_t PageNo = 0;
  std::vector<TvnBookmarkTreeNode> Children;
};

// A node of the component's outline tree: stands for one item of the
// document model's outline and is made when a caller first reaches it. A
// node owns the nodes of its children, kept in the order of the items
// (position i is the child whose BookmarkIndex is i), so every item has
// exactly one node. Changes go straight into the model.
//
// Coordinates of destinations and go-to actions are points from the top
// left of the page. Once the component's document is reset or replaced, a
// node kept by a caller reads neutral values (no title, no children, nil
// destination and action, index and level 0) and changes nothing.
class TvnPDFOutline : public TvnObject {
 public:
  TvnPDFOutline(TvnCustomPDFDocument* AParentDoc, TvnPDFOutline* AParent);
  ~TvnPDFOutline() override;
  TvnPDFOutline(const TvnPDFOutline&) = delete;
  TvnPDFOutline& operator=(const TvnPDFOutline&) = delete;

  TvnPDFOutline* GetParent() const { return FParent; }
  TvnPDFOutline* GetChild();
  TvnPDFOutline* GetLastChild();
  TvnPDFOutline* GetNext();
  TvnPDFOutline* GetPrev();
  TvnPDFOutline* GetFirstChild() { return GetChild(); }
  TvnPDFOutline* GetNextNode() { return GetNext(); }
  TvnPDFOutline* GetPrevNode() { return GetPrev(); }
  std::u16string GetTitle() const;
  // The item's own /Dest as stored (type and numbers), else the page of a
  // go-to action's destination (dtXYZ, numbers -1), else nil. Made on first
  // read and kept until Modify.
  TvnPDFDestination* GetDestination();
  // Go-to, go-to-remote, launch, URI and JavaScript actions; nil for other
  // kinds. The wrapper refers to the item's action. Kept until Modify.
  TvnPDFAction* GetAction();
  int32_t GetBookmarkIndex() const;
  int32_t GetLevel() const;

  // A new item (last child, right after or right before this one) and its
  // node; nil when nothing was added. The title goes through Windows-1252;
  // a destination is bound to its page PageNo; a go-to or go-to-remote
  // action is readied by the component (converted to points once).
  TvnPDFOutline* AddChild(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                          TvnBookmarkAttribute* AAttribute);
  TvnPDFOutline* AddChild(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute);
  TvnPDFOutline* AppendChild(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                             TvnBookmarkAttribute* AAttribute) {
    return AddChild(ATitle, ADestination, AAttribute);
  }
  TvnPDFOutline* AppendChild(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute) {
    return AddChild(ATitle, AAction, AAttribute);
  }
  TvnPDFOutline* AddNext(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                         TvnBookmarkAttribute* AAttribute);
  TvnPDFOutline* AddNext(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute);
  TvnPDFOutline* AddPrev(const std::u16string& ATitle, TvnPDFDestination* ADestination,
                         TvnBookmarkAttribute* AAttribute);
  TvnPDFOutline* AddPrev(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute);

  // The title is set as given (no code page conversion). The item gets a
  // copy of the destination; an action this object owns is handed to the
  // item, one it only refers to is copied. The cached destination and
  // action are read again afterwards.
  void Modify(const std::u16string& ATitle, TvnPDFDestination* ADestination, TvnBookmarkAttribute* AAttribute);
  void Modify(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute);
  void ModifyNext(const std::u16string& ATitle, TvnPDFDestination* ADestination, TvnBookmarkAttribute* AAttribute);
  void ModifyNext(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute);
  void ModifyPrev(const std::u16string& ATitle, TvnPDFDestination* ADestination, TvnBookmarkAttribute* AAttribute);
  void ModifyPrev(const std::u16string& ATitle, TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute);

  // The deleted item's node (and those below it) is freed.
  void DeleteChild();
  void DeleteNext();
  void DeletePrev();

  // Depth first from this node: this node first, then its children (per
  // AMaxDepth) and its following siblings; the first whose title equals
  // ATitle (Windows-1252 bytes) exactly. Nil when none or for another
  // traversal type.
  TvnPDFOutline* GetByTitle(const std::string& ATitle, TvnBookmarkTraversalType ATraversalType,
                            TvnBookmarkTraversalDepth AMaxDepth);
  bool TitleFound() const { return FTitleFound; }

  TvnPDBookmark* Bookmark() const;
  // Used by the component when it makes the root.
  void SetBookmark(TvnPDBookmark* ABookmark) { FPDBookmark = ABookmark; }

 private:
  enum class TWhere { Child, Next, Prev };
  bool Alive() const;
  TvnPDDocument* Model() const;
  // The node of child AIndex, the list filled in order up to it.
  TvnPDFOutline* ChildNode(int32_t AIndex);
  // Brings the child list in line with the item's children after an edit:
  // nodes are kept for the items still there, AWant positions at most.
  void SyncChildren(size_t AWant);
  TvnPDFOutline* NodeOf(TvnPDBookmark* AItem);
  TvnPDFOutline* Add(TWhere AWhere, const std::u16string& ATitle, TvnPDFDestination* ADestination,
                     TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute);
  void Forget();
  TvnPDFOutline* Visit(TvnPDFOutline* ANode, const std::u16string& ATitle, TvnBookmarkTraversalDepth AMaxDepth,
                       int32_t AStartLevel, int32_t ADepth);

  TvnPDBookmark* FPDBookmark = nullptr;  // not owned
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDFOutline>>> FBookmarkList;
  TvnPDFOutline* FParent = nullptr;
  TvnCustomPDFDocument* FParentDoc = nullptr;
  std::unique_ptr<TvnPDFDestination> FDestination;
  std::unique_ptr<TvnPDFAction> FOutlineAction;
  // Destinations and actions replaced by a Modify: a caller may still
  // hold them, so they live as long as the node.
  std::vector<std::unique_ptr<TvnObject>> FStale;
  std::weak_ptr<const void> FAlive;
  bool FTitleFound = false;
};
