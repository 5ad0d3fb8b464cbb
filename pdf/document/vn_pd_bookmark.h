#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_element.h"

class TvnPDAction;
class TvnPDDestination;
class TvnPDDictionary;
class TvnPDDocument;

struct TvnPDOutlineFlag {
  bool Italic = false, Bold = false, Underline = false, StrikeOut = false;
};
enum TvnOutlineTaversalType { ottDepthFirst, ottBreadthFirst };
enum TvnOutlineTraversalDepth { otdSiblingsOnly, otdChildrenOnly, otdFullSubtree };

class TvnPDBookmark;
// The children of an item loaded so far, in outline order; the list owns
// them.
using TvnBookmarkList = std::vector<std::unique_ptr<TvnPDBookmark>>;

// One item of the document outline (ISO 32000-1, 12.3.3), or the outline
// root. Items are loaded as they are reached and kept in their parent's
// list; each knows its position there (Index) and its depth (Level). Edits
// write to the dictionaries at once; adding and deleting keep the "Count"
// of the parent and of the open items above it right. Walks stop at an
// item met before (a cycle through "Next" or "First") and below
// kMaxOutlineDepth. New items' destinations and actions are written in
// page space (y measured from the bottom: H - y). An item owns its loaded
// children; the catalog owns the root. One thread at a time.
class TvnPDBookmark : public TvnPDElement {
 public:
  TvnPDBookmark();
  TvnPDBookmark(TvnPDDocument* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDBookmark() override;

  TvnPDBookmark* GetFirstChild();
  TvnPDBookmark* GetLastChild();
  TvnPDBookmark* GetNext();
  TvnPDBookmark* GetPrev();
  TvnPDBookmark* GetParent() const { return FParent; }
  // 0-based; none past the last child.
  TvnPDBookmark* GetChild(int32_t AIndex);
  bool HasChildren() { return GetFirstChild() != nullptr; }

  // The decoded "Title" (a text string: UTF-16BE after FE FF, UTF-8 after
  // EF BB BF, else PDFDocEncoding).
  std::u16string GetTitle();
  // "Title" becomes a text string of AText: PDFDocEncoding when every
  // character has a code there, else UTF-16BE behind FE FF.
  void SetTitle(const std::u16string& AText);
  TvnPDOutlineFlag GetFlags();
  void SetFlags(const TvnPDOutlineFlag& AFlags);
  bool GetColor(TvnPDColorValue& AColor);
  void SetColor(const TvnPDColorValue& AColor);
  int32_t GetCount();
  int32_t GetIndent() const { return FLevel; }
  bool IsSame(const TvnPDBookmark* ABookmark) const;

  TvnPDAction* GetAction();
  // Takes AAction over; "A" and "Dest" are replaced by the action.
  void SetAction(std::unique_ptr<TvnPDAction> AAction);
  // Removes "A"; raises PDModelException::ExBadAction "Bad Action object"
  // (after the removal) when it was no dictionary.
  void RemoveAction();
  TvnPDDestination* GetDestination();
  // Takes ADestination over; "A" goes and "Dest" names its page and view,
  // y given from the top of the page.
  void SetDestination(std::unique_ptr<TvnPDDestination> ADestination);

  // New items below, after or before this one; the destination (or action)
  // is written, not kept. Title: text in the 8-bit code page, or UTF-16BE
  // behind FE FF; written as SetTitle writes it. None when the
  // item has no dictionary (or, for Next and Prev, no parent item).
  TvnPDBookmark* AddNewChild(const std::string& Title, TvnPDDestination* ADestination, TvnPDOutlineFlag& AFlag);
  TvnPDBookmark* AddNewChild(const std::string& Title, TvnPDAction* AAction, TvnPDOutlineFlag& AFlag);
  TvnPDBookmark* AddNewNext(const std::string& Title, TvnPDDestination* ADestination, TvnPDOutlineFlag& AFlag);
  TvnPDBookmark* AddNewNext(const std::string& Title, TvnPDAction* AAction, TvnPDOutlineFlag& AFlag);
  TvnPDBookmark* AddNewPrev(const std::string& Title, TvnPDDestination* ADestination, TvnPDOutlineFlag& AFlag);
  TvnPDBookmark* AddNewPrev(const std::string& Title, TvnPDAction* AAction, TvnPDOutlineFlag& AFlag);
  // Links existing items' dictionaries (the loaded lists stay as they are).
  void AddChild(TvnPDBookmark* NewChild);
  void AddNext(TvnPDBookmark* NewNext);
  void AddPrev(TvnPDBookmark* NewPrev);
  void UnLink();
  // The deleted item's dictionary and descendants stay in the document.
  bool DeleteChild(int32_t AIndex);
  bool DeleteNext();
  bool DeletePrev();
  // Depth first from this item: the first whose title equals Name ignoring
  // case; none for another traversal.
  TvnPDBookmark* GetByTitle(const std::string& Name, TvnOutlineTaversalType TraversalType,
                            TvnOutlineTraversalDepth MaxDepth);
  TvnPDBookmark* AddNewSibling(const std::string& InitialText) { return nullptr; }
  void AddSubTree(TvnPDBookmark* Source, const std::string& SourceTitle) {}

  int32_t GetLevel() const { return FLevel; }
  void SetLevel(int32_t AValue) { FLevel = AValue; }
  int32_t GetBookmarkIndex() const { return FIndex; }
  void SetBookmarkIndex(int32_t AValue) { FIndex = AValue; }
  TvnPDDictionary* GetDict() const;
  // The root of a document without an outline: its dictionary enters the
  // catalog ("Outlines") only when a first item is added.
  void SetAttachTo(TvnPDDictionary* ACatalog) { FAttachTo = ACatalog; }

 private:
  enum class TWhere { Child, Next, Prev };
  TvnPDBookmark* AddNew(TWhere AWhere, const std::string& Title, TvnPDDestination* ADestination,
                        TvnPDAction* AAction, TvnPDOutlineFlag& AFlag);
  // A new item over ADict appended to (or inserted at AAt into) this item's
  // list; none when the dictionary was met before or limits are reached.
  TvnPDBookmark* LoadChild(TvnPDBaseObject* ADict, int32_t AAt);
  bool Seen(const TvnPDBaseObject* ADict) const;
  // Sets the index of every loaded child from AFrom on to its position.
  void Renumber(size_t AFrom);
  void Attach();
  // Adds ADelta to this item's "Count" and to the open items above it.
  void AdjustCounts(int32_t ADelta);
  // The items an open item shows below itself.
  int32_t VisibleBelow();
  TvnPDBookmark* Search(const std::u16string& AName, TvnOutlineTraversalDepth AMaxDepth, int32_t ARootLevel,
                        int ADepth);

  TvnPDBookmark* FParent = nullptr;
  std::unique_ptr<TvnPDAction> FAction;
  int32_t FCount = 0;
  TvnPDOutlineFlag FOutlineFlags;
  TvnPDColorValue FColor;
  std::u16string FTitle;
  std::unique_ptr<TvnPDDestination> FDestination;
  int32_t FLevel = 0;
  int32_t FIndex = 0;
  std::unique_ptr<TvnBookmarkList> FBookmarkList;
  // The dictionaries of the children loaded, by object number (direct
  // ones by address): a child met again ends a walk.
  std::unordered_set<uint64_t> FLoaded;
  bool FTitleFound = false;
  TvnPDDictionary* FAttachTo = nullptr;  // not owned
};

// The destination array of an outline item or the action dictionary of
// one (the catalog's, the bookmarks' and the document actions' writers):
// page references through the document; ToPageSpace turns y given from
// the top of the page into page space (H - y) on a copy of the rectangle.
class TvnPDPage;
std::unique_ptr<TvnPDBaseObject> MakeOutlineDestArray(TvnPDDocument* ADoc, TvnPDDestination* ADest,
                                                      bool AToPageSpace);
std::unique_ptr<TvnPDDictionary> MakeOutlineActionDict(TvnPDDocument* ADoc, TvnPDAction* AAction,
                                                       bool AToPageSpace);
