#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "pdf/graphics/vn_pd_element.h"
#include "pdf/graphics/vn_pd_rect.h"

class TvnPDBaseDoc;
class TvnPDBaseObject;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDIndirectRef;
class TvnPDInheritedProperty;
class TvnPDPage;
struct TvnPDCopyTable;

// How pages are inserted from another document; passed on, never read.
enum TvnPageInsertFlages { InsertBookmarks, InsertThreads, InsertAll };

// The document's page tree (ISO 32000-1, 7.7.3), flattened on first use
// into one list of pages in document order (depth first, Kids order) with
// a parallel list of references to their dictionaries. The walk keeps a set
// of the nodes and pages met (a cycle or a shared kid is listed once), stops
// at a depth limit, and passes over kids that are neither pages nor nodes
// and nodes without Kids. The page count is the number of pages the walk
// lists; the root's own "Count" is kept as the file's claim. Pages belong to
// the tree. Lookups out of range answer none. A tree nested deeper than
// kMaxPageTreeDepth has pages the walk cannot list: every call that needs
// the list raises PDDocExceptions::ExPageTreeTooDeep, and the tree is
// written back as read. One thread at a time.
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
  // The tree's own inherited-property object: the walk gives each node and
  // page its own, so the tree never holds one; always none.
  TvnPDInheritedProperty* GetInheritedProperty() const { return nullptr; }
  // Builds the page list for the pages asked for.
  void RequestPages(int32_t StartPages, int32_t NumOfPages);

  // Page-list edits. Every edit leaves each page's number equal to its
  // position; out-of-range arguments do nothing.
  // A new empty page (Contents []) with that MediaBox becomes page
  // AfterPage (1 .. Count + 1); none out of range or at kMaxPageCount.
  TvnPDPage* CreatePage(int32_t AfterPage, const TvnPDRect& MediaBox);
  // The deleted pages' dictionaries stay in the document; the range delete
  // also drops their "Parent".
  void DeletePage(int32_t PageNumber);
  void DeletePages(int32_t FirstPage, int32_t LastPage);
  // Copies SourceDoc's pages SourceStartPage .. + NumOfPages - 1 into this
  // document after page AfterPage (0 .. Count). Objects reached from the
  // pages are copied once per call (ATable, when given, is shared with the
  // caller); the source document is never changed and must outlive this
  // document's next save (copied streams share their data with it).
  void InsertPages(int32_t AfterPage, TvnPDDocument* SourceDoc, int32_t SourceStartPage, int32_t NumOfPages,
                   TvnPageInsertFlages InsertFlags, TvnPDCopyTable* ATable = nullptr);
  // Inserts a copy of Page at 0-based list position AfterPage.
  void InsertPage(int32_t AfterPage, TvnPDPage* Page, TvnPageInsertFlages InserFlags, TvnPDCopyTable& ATable);
  // Takes page PageToMove (1-based) out and puts it at 0-based position
  // MoveToAfterPage (on A B C D, MovePage(2, 1) gives B C A D); a position
  // that is not one of the list (Count or more) changes nothing.
  void MovePage(int32_t MoveToAfterPage, int32_t PageToMove);
  void ReplacePages(int32_t StartPage, TvnPDDocument* SourceDoc, int32_t SourceStartPage, int32_t NumOfPages,
                    bool MergeTextAnnots);
  // Whether the page list has been built (a tree never walked is written
  // back as read).
  bool IsListBuilt() const { return FListBuilt; }
  // Writes the flat list back: each page first gets the MediaBox, CropBox,
  // Rotate and Resources it inherited (so that nothing is lost with the
  // intermediate nodes), then the root's "Kids" names every page in order,
  // "Count" their number, and every page's "Parent" the root. Nothing when
  // the list was never built.
  void Update() override;

  // Stitching (vn_pd_page_stitch.cpp); 1-based page numbers, out of range
  // or a page onto itself does nothing.
  // Copies the from-page's fonts, ExtGStates, colour spaces and XObjects
  // into the to-page's resources under the same names.
  void CopyResource(int32_t AFromPage, int32_t AToPage);
  // Draws the from-page's content over the to-page.
  void StitchPages(int32_t AStitchToPage, int32_t AStitchFromPage);
  // Widens the to-page and draws the from-page beside its content.
  void StitchPagesSideBySide(int32_t AStitchToPage, int32_t AStitchFromPage);

 private:
  // Walks the tree once; raises ExPageTreeTooDeep, at every call, for a
  // tree nested too deep.
  void BuildList();
  void Walk();
  // Brings every page's number back to its position.
  void RenumberPages();
  // Gives a page listed as a direct dictionary a numbered one of its own.
  void NumberDirectPage(size_t AIndex);
  // The root to write Kids and Count into: the root itself, given /Type
  // /Pages when it lacked it, or for a root that is one page a new node
  // the catalog then names; none when that page is direct.
  TvnPDDictionary* WritableRoot(TvnPDBaseDoc* ABase);
  // Lists the pages under ANode; ADepth counts the nodes above.
  void CollectPages(TvnPDDictionary* ANode, const std::shared_ptr<TvnPDInheritedProperty>& AParentProp,
                    int ADepth);
  // Appends the page dictionary ADict (reached through ARef, or direct)
  // under the node property AProp.
  void ListPage(TvnPDDictionary* ADict, const TvnPDBaseObject* ARef,
                const std::shared_ptr<TvnPDInheritedProperty>& AProp);

  std::vector<std::unique_ptr<TvnPDPage>> FPageList;
  std::vector<std::unique_ptr<TvnPDIndirectRef>> FPageRefs;  // same length and order as FPageList
  bool FListBuilt = false;
  // Object numbers of the nodes and pages met; only while the walk runs.
  std::unordered_set<uint32_t> FVisited;
  std::unordered_set<const TvnPDBaseObject*> FVisitedDirect;
  bool FDepthReached = false;
};
