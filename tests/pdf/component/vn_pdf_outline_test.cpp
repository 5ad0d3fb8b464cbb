// The component's outline: nodes made on demand (one per item), reading an
// item's destination and action, adding, modifying and deleting through
// the nodes, the search by title, the tree and list of titles, the outline
// copy of merging, damaged outlines (cycles, very deep ones) and nodes kept
// across a reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_destination.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_outline.h"
#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"

using pdftest::BuildPdf;

namespace {

// Re-exports PDDoc so Saved can write the underlying document directly.
class TTestDocument : public TvnPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

// Three pages 200 x 300; top level: Alpha (/Dest FitH on page 1, child
// Inner with a named action), Beta (GoTo FitR on page 3), alpha (URI).
// ALastNext is what the last item's /Next says.
std::string Outline(const std::string& ALastNext = "") {
  // Objects are numbered from 1 in list order: catalog 1, page tree 2, pages 3 to 5, outline root
  // 6, Alpha 7, Beta 8, alpha 9, Inner 10. Passing "/Next 7 0 R" as ALastNext links alpha back to
  // Alpha and closes a cycle.
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 300] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 3 >>",
      "<< /Title (Alpha) /Parent 6 0 R /Next 8 0 R /First 10 0 R /Last 10 0 R /Count 1 /Dest [3 0 R /FitH 120] >>",
      "<< /Title (Beta) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /A << /S /GoTo /D [5 0 R /FitR 1 2 3 4] >> >>",
      "<< /Title (alpha) /Parent 6 0 R /Prev 8 0 R " + ALastNext + " /A << /S /URI /URI (http://x.example/) >> >>",
      "<< /Title (Inner) /Parent 7 0 R /A << /S /Named /N /NextPage >> >>",
  });
}

// The same three pages with no /Outlines entry in the catalog, so the document starts without an
// outline.
std::string NoOutline() {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 300] >>",
                   "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>",
                   "<< /Type /Page /Parent 2 0 R >>"});
}

// One item whose /A is AAction.
std::string OneAction(const std::string& AAction) {
  // The single item is object 5, under outline root 4, in a one-page document. AAction is spliced
  // in verbatim, so it may also be something other than a dictionary.
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 300] >>",
                   "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
                   "<< /Title (Only) /Parent 4 0 R /A " + AAction + " >>"});
}

// ADepth items, each the only child of the one before.
std::string Deep(int ADepth) {
  // Item i is object 5 + i, and its parent is the object before it; object 4, the outline root, is
  // the parent of D0. Each item but the last has the next object as its only child. For ADepth 2,
  // D0 is object 5 with child 6, and D1 is object 6 with no child.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 300] >>",
                                      "<< /Type /Page /Parent 2 0 R >>",
                                      "<< /Type /Outlines /First 5 0 R /Last 5 0 R >>"};
  for (int i = 0; i < ADepth; ++i) {
    const int self = 5 + i;
    std::string item = "<< /Title (D" + std::to_string(i) + ") /Parent " + std::to_string(self - 1) + " 0 R";
    const std::string child = std::to_string(self + 1) + " 0 R";
    // The last item gets no /First or /Last, which ends the chain.
    if (i + 1 < ADepth) item += " /First " + child + " /Last " + child;
    objects.push_back(item + " >>");
  }
  return BuildPdf(objects);
}

std::string Saved(TTestDocument& ADoc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  // Performs a full save into memory. The returned string holds the file's bytes, used both for
  // searching and for reloading.
  ADoc.PDDoc()->SaveDocument(RefPtr<TvnBaseStream>(out), sfFull);
  return out->GetMemStore()->Data();
}

std::vector<std::u16string> Titles(TvnPDFOutline* AFirst) {
  std::vector<std::u16string> out;
  // Walks the sibling chain through GetNext until it returns null.
  for (TvnPDFOutline* n = AFirst; n; n = n->GetNext()) out.push_back(n->GetTitle());
  return out;
}

TvnPDDictionary* DictOf(TvnPDFOutline* ANode) { return ANode->Bookmark()->GetDict(); }

}  // namespace

TEST(PDFOutline, EmptyOutlineAndNoDocument) {
  // With nothing loaded there is no root, and the search returns null instead of failing.
  TTestDocument none;
  EXPECT_EQ(nullptr, none.GetBookmarkRoot());
  EXPECT_EQ(nullptr, none.GetBookmark(u"", btdFullSubTree));

  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(NoOutline(), ""));
  TvnPDFOutline* root = doc.GetBookmarkRoot();
  ASSERT_NE(nullptr, root);
  // The root is created once and returned again on later calls.
  EXPECT_EQ(root, doc.GetBookmarkRoot());
  EXPECT_EQ(nullptr, root->GetChild());
  EXPECT_EQ(nullptr, root->GetLastChild());
  // An empty outline is listed as a single line holding one space.
  EXPECT_EQ(std::vector<std::u16string>{u" "}, doc.GetBookMarkAsString());
  // GetBookMarks appends to the vector it receives. So the existing "kept" entry stays, and the
  // empty outline adds one node titled with a space.
  std::vector<TvnBookmarkTreeNode> tree{{u"kept", 0, {}}};
  doc.GetBookMarks(tree);
  ASSERT_EQ(2u, tree.size());
  EXPECT_EQ(u" ", tree[1].Text);
  // Reading added nothing to the file.
  EXPECT_EQ(std::string::npos, Saved(doc).find("/Outlines"));
}

TEST(PDFOutline, WalkingMakesOneNodePerItem) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
  TvnPDFOutline* root = doc.GetBookmarkRoot();
  // From the back first: the list is filled in item order all the same.
  TvnPDFOutline* last = root->GetLastChild();
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(2, last->GetBookmarkIndex());
  TvnPDFOutline* first = root->GetChild();
  EXPECT_EQ(last, first->GetNext()->GetNext());
  // Repeated navigation returns the same node object, one per outline item.
  EXPECT_EQ(first->GetNext(), first->GetNext());
  EXPECT_EQ(first, last->GetPrev()->GetPrev());
  EXPECT_EQ(nullptr, first->GetPrev());
  EXPECT_EQ(nullptr, last->GetNext());
  EXPECT_EQ(nullptr, root->GetNext());
  EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"Beta", u"alpha"}), Titles(first));
  // Top-level items are level 1 and their children level 2, while the root itself has index 0.
  EXPECT_EQ(1, first->GetLevel());
  EXPECT_EQ(2, first->GetChild()->GetLevel());
  EXPECT_EQ(first, first->GetChild()->GetParent());
  EXPECT_EQ(0, root->GetBookmarkIndex());
}

TEST(PDFOutline, DestinationOfAnItem) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
  TvnPDFOutline* alpha = doc.GetBookmarkRoot()->GetChild();
  struct TCase {
    const char* Name;
    TvnPDFOutline* Node;
    bool Has;
    int32_t Page;
    TvnPDFDestinationType Type;
    double Left, Top, Right, Bottom;
  };
  // -1 marks a coordinate that the GoTo action does not supply. Only the dtXYZ cases compare Left,
  // Right and Bottom.
  const TCase cases[] = {
      // Own /Dest adopted as the file holds it.
      {"own Dest", alpha, true, 1, dtFitH, 0, 120, 0, 0},
      // A go-to action gives the page only.
      {"GoTo action", alpha->GetNext(), true, 3, dtXYZ, -1, -1, -1, -1},
      {"URI action", alpha->GetNext()->GetNext(), false, 0, dtXYZ, 0, 0, 0, 0},
      {"named action", alpha->GetChild(), false, 0, dtXYZ, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TvnPDFDestination* d = c.Node->GetDestination();
    // Items whose action is not a go-to, here the URI and named actions, have no destination.
    ASSERT_EQ(c.Has, d != nullptr);
    if (!d) continue;
    // The destination is cached, so a second call returns the same object.
    EXPECT_EQ(d, c.Node->GetDestination());
    EXPECT_EQ(c.Page, d->GetPageNo());
    EXPECT_EQ(c.Type, d->GetDestinationType());
    EXPECT_DOUBLE_EQ(c.Top, d->GetTop());
    if (c.Type == dtXYZ) {
      EXPECT_DOUBLE_EQ(c.Left, d->GetLeft());
      EXPECT_DOUBLE_EQ(c.Right, d->GetRight());
      EXPECT_DOUBLE_EQ(c.Bottom, d->GetBottom());
    }
  }
}

TEST(PDFOutline, ActionOfAnItem) {
  struct TCase {
    const char* Action;
    const char* Kind;
  };
  // An empty Kind marks an action that gets no wrapper: named, hide and unknown subtypes, and an
  // /A that is an array instead of a dictionary.
  const TCase cases[] = {
      {"<< /S /GoTo /D [3 0 R /Fit] >>", "GoTo"},
      {"<< /S /GoToR /F (other.pdf) /D [4 /Fit] >>", "GoToR"},
      {"<< /S /Launch /F (app.exe) >>", "Launch"},
      {"<< /S /URI /URI (http://x.example/) >>", "URI"},
      {"<< /S /JavaScript /JS (app.alert\\(1\\)) >>", "JavaScript"},
      {"<< /S /Named /N /NextPage >>", ""},
      {"<< /S /Hide /T (x) >>", ""},
      {"<< /S /Unknown >>", ""},
      {"[1 2]", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    TTestDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(OneAction(c.Action), ""));
    TvnPDFOutline* item = doc.GetBookmarkRoot()->GetChild();
    ASSERT_NE(nullptr, item);
    TvnPDFAction* a = nullptr;
    // GetAction must return null for these and never throw. Any exception is caught and reported
    // as a failure.
    try {
      a = item->GetAction();
    } catch (...) {
      ADD_FAILURE() << "raised";
    }
    const std::string kind(c.Kind);
    if (kind.empty()) {
      EXPECT_EQ(nullptr, a);
      continue;
    }
    ASSERT_NE(nullptr, a);
    // The wrapper is cached per item.
    EXPECT_EQ(a, item->GetAction());
    // The wrapper refers to the item's action and does not own it.
    EXPECT_EQ(nullptr, a->ReleaseModelAction());
    if (kind == "GoToR") {
      auto* r = dynamic_cast<TvnPDFGoToRAction*>(a);
      ASSERT_NE(nullptr, r);
      EXPECT_EQ(u"other.pdf", r->GetFileName());
    } else if (kind == "GoTo") {
      auto* g = dynamic_cast<TvnPDFGoToAction*>(a);
      ASSERT_NE(nullptr, g);
      EXPECT_EQ(nullptr, dynamic_cast<TvnPDFGoToRAction*>(a));
      // Page object 3 is the first page, so the page number is 1.
      EXPECT_EQ(1, g->GetPageNo());
      EXPECT_EQ(dtFit, g->GetDestinationType());
    } else if (kind == "Launch") {
      ASSERT_NE(nullptr, dynamic_cast<TvnPDFLaunchAction*>(a));
    } else if (kind == "URI") {
      auto* u = dynamic_cast<TvnPDFURIAction*>(a);
      ASSERT_NE(nullptr, u);
      EXPECT_EQ(u"http://x.example/", u->GetURI());
    } else {
      auto* j = dynamic_cast<TvnPDFJavaScriptAction*>(a);
      ASSERT_NE(nullptr, j);
      // The file holds the parentheses escaped with backslashes, and reading returns them
      // unescaped.
      EXPECT_EQ(u"app.alert(1)", j->GetJavaScript());
    }
  }
}

TEST(PDFOutline, SearchByTitle) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
  TvnPDFOutline* root = doc.GetBookmarkRoot();
  TvnPDFOutline* alpha = root->GetChild();
  TvnPDFOutline* beta = alpha->GetNext();
  TvnPDFOutline* lower = beta->GetNext();
  TvnPDFOutline* inner = alpha->GetChild();
  struct TCase {
    std::u16string Title;
    TvnBookmarkTraversalDepth Depth;
    TvnPDFOutline* Want;
  };
  // Each case gives the node expected for a title, or null when no node with that exact title lies
  // within the given depth from the root.
  const TCase cases[] = {
      {u"alpha", btdFullSubTree, lower},  // case-sensitive
      {u"Alpha", btdFullSubTree, alpha},
      {u"ALPHA", btdFullSubTree, nullptr},
      {u"Inner", btdFullSubTree, inner},
      {u"Inner", btdChildrenOnly, nullptr},  // one level below the root only
      {u"Beta", btdChildrenOnly, beta},
      {u"Beta", btdSiblingsOnly, nullptr},  // the root has no siblings
      {u"", btdSiblingsOnly, root},          // the root's own title first
      {u"Missing", btdFullSubTree, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Title.begin(), c.Title.end()) + " depth " + std::to_string(c.Depth));
    EXPECT_EQ(c.Want, doc.GetBookmark(c.Title, c.Depth));
    // The root's TitleFound reports whether the last search through the document found a match.
    EXPECT_EQ(c.Want != nullptr, root->TitleFound());
  }
  // From a node: the node itself, then its following siblings.
  EXPECT_EQ(lower, beta->GetByTitle("alpha", bttDepthFirst, btdSiblingsOnly));
  // A sibling search from Beta does not look back, so Alpha, which comes before it, is not found.
  EXPECT_EQ(nullptr, beta->GetByTitle("Alpha", bttDepthFirst, btdSiblingsOnly));
  EXPECT_EQ(beta, beta->GetByTitle("Beta", bttDepthFirst, btdSiblingsOnly));
  // btdChildrenOnly from Alpha covers Alpha's own children, where Inner lies.
  EXPECT_EQ(inner, alpha->GetByTitle("Inner", bttDepthFirst, btdChildrenOnly));
}

TEST(PDFOutline, TreeAndLinesDepthFirst) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
  // Lines are depth-first: an item's children come right after it, before its next sibling.
  EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"Inner", u"Beta", u"alpha"}), doc.GetBookMarkAsString());
  std::vector<TvnBookmarkTreeNode> tree;
  doc.GetBookMarks(tree);
  ASSERT_EQ(3u, tree.size());
  EXPECT_EQ(u"Alpha", tree[0].Text);
  EXPECT_EQ(1, tree[0].PageNo);
  ASSERT_EQ(1u, tree[0].Children.size());
  EXPECT_EQ(u"Inner", tree[0].Children[0].Text);
  // Page 0 marks an item without a destination. Inner's named action and alpha's URI action give
  // none, while Beta's go-to gives page 3.
  EXPECT_EQ(0, tree[0].Children[0].PageNo);
  EXPECT_EQ(3, tree[1].PageNo);
  EXPECT_EQ(0, tree[2].PageNo);
}

TEST(PDFOutline, AddingPlacesNodesAndConvertsTheTitle) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
  TvnPDFOutline* root = doc.GetBookmarkRoot();
  TvnPDFOutline* alpha = root->GetChild();
  TvnPDFOutline* beta = alpha->GetNext();
  TvnPDFDestination dest(2, dtXYZ, 10, 20, 1.5);
  // The style flags are bold and italic, and the colour packs three bytes into one integer.
  TvnBookmarkAttribute attr(fsBold | fsItalic, 0x00336699);

  // Children never read: the new node is the one Child then finds.
  TvnPDFOutline* c = beta->AddChild(u"Ch\u4E2D", &dest, &attr);
  ASSERT_NE(nullptr, c);
  // A character outside the single-byte range comes back as "?" when the title is added.
  EXPECT_EQ(u"Ch?", c->GetTitle());
  // Beta had no children, so the added node is its first and only child.
  EXPECT_EQ(c, beta->GetChild());
  EXPECT_EQ(beta, c->GetParent());
  TvnPDFOutline* c2 = beta->AppendChild(u"Second", &dest, &attr);
  // AppendChild goes after the existing child, so c2 follows c.
  EXPECT_EQ(c2, c->GetNext());

  // Adding after Alpha inserts the new node between Alpha and Beta, which moves Beta's index from
  // 1 to 2.
  TvnPDFOutline* next = alpha->AddNext(u"AfterAlpha", &dest, &attr);
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(next, alpha->GetNext());
  EXPECT_EQ(beta, next->GetNext());
  EXPECT_EQ(2, beta->GetBookmarkIndex());
  TvnPDFOutline* prev = alpha->AddPrev(u"First", &dest, &attr);
  // AddPrev on the first item makes the new node the root's first child.
  EXPECT_EQ(prev, root->GetChild());
  EXPECT_EQ(prev, alpha->GetPrev());
  EXPECT_EQ((std::vector<std::u16string>{u"First", u"Alpha", u"AfterAlpha", u"Beta", u"alpha"}),
            Titles(root->GetChild()));
  // The root has no siblings to add beside.
  EXPECT_EQ(nullptr, root->AddNext(u"x", &dest, &attr));

  // Attribute: /F 2 bold + 1 italic, /C low, second and third byte / 255.
  TvnPDDictionary* d = DictOf(c);
  // The flags add up to 3: bold is 2 and italic is 1.
  EXPECT_EQ(3, static_cast<TvnPDInteger*>(d->LookUp("F"))->GetValue());
  auto* color = static_cast<TvnPDArray*>(d->LookUp("C"));
  ASSERT_NE(nullptr, color);
  // For 0x00336699, the lowest byte 0x99 (153/255 = 0.6) is the first component, then 0x66 (0.4),
  // then 0x33 (0.2).
  const double want[] = {0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0};
  for (int i = 0; i < 3; ++i) {
    TvnPDBaseObject* v = color->Get(i);
    // A component may be written as an integer or as a real, so both are read.
    const double got =
        v->IsInteger() ? static_cast<TvnPDInteger*>(v)->GetValue() : static_cast<TvnPDReal*>(v)->GetValue();
    EXPECT_NEAR(want[i], got, 1e-4);
  }
  // Bound to page 2, written in page space (y from the bottom).
  TvnPDFDestination* read = c->GetDestination();
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(2, read->GetPageNo());
  EXPECT_EQ(dtXYZ, read->GetDestinationType());
}

TEST(PDFOutline, ModifyRefreshesAndKeepsTheTitleAsGiven) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
  TvnPDFOutline* alpha = doc.GetBookmarkRoot()->GetChild();
  TvnPDFDestination* before = alpha->GetDestination();
  ASSERT_NE(nullptr, before);
  EXPECT_EQ(1, before->GetPageNo());
  TvnPDFDestination dest(3, dtFit);
  TvnBookmarkAttribute attr;
  // Unlike adding, Modify keeps a non-Latin character in the title.
  alpha->Modify(u"Wide \u4E2D", &dest, &attr);
  EXPECT_EQ(u"Wide \u4E2D", alpha->GetTitle());
  TvnPDFDestination* after = alpha->GetDestination();
  ASSERT_NE(nullptr, after);
  // The cached destination is refreshed, so the new page 3 is read and not the old page 1.
  EXPECT_EQ(3, after->GetPageNo());
  EXPECT_EQ(dtFit, after->GetDestinationType());
  // The caller's destination stays the caller's.
  EXPECT_EQ(3, dest.GetPageNo());

  // An action replaces the destination; the cached action follows.
  TvnPDFOutline* beta = alpha->GetNext();
  ASSERT_NE(nullptr, dynamic_cast<TvnPDFGoToAction*>(beta->GetAction()));
  // With a null action, ModifyNext changes nothing, not even the title.
  alpha->ModifyNext(u"Beta2", static_cast<TvnPDFAction*>(nullptr), &attr);  // no action: nothing
  EXPECT_EQ(u"Beta", beta->GetTitle());
  TvnPDFURIAction uri;
  uri.SetURI(u"http://y.example/");
  // ModifyNext is called on Alpha, but it changes Beta, the item after it.
  alpha->ModifyNext(u"Beta2", &uri, &attr);
  EXPECT_EQ(u"Beta2", beta->GetTitle());
  auto* read = dynamic_cast<TvnPDFURIAction*>(beta->GetAction());
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(u"http://y.example/", read->GetURI());
  // The URI action replaces the go-to, so Beta no longer has a destination.
  EXPECT_EQ(nullptr, beta->GetDestination());
  // Handed over: the item owns the model action now; the wrapper refers
  // to it while the document lives.
  EXPECT_EQ(nullptr, uri.ReleaseModelAction());
  // The wrapper still reads the URI through the model action it handed over.
  EXPECT_EQ(u"http://y.example/", uri.GetURI());

  // The same action on a second item (no longer owned by the wrapper) and
  // an item's own action on another: each item gets its own copy.
  TvnPDFOutline* lower = beta->GetNext();
  lower->Modify(u"Lower", &uri, &attr);
  beta->ModifyPrev(u"Alpha2", read, &attr);
  auto again = std::make_unique<TTestDocument>();
  // Reloading the saved bytes checks what was written to the file, not the cached wrappers.
  ASSERT_TRUE(again->LoadFromStream(Saved(doc), ""));
  TvnPDFOutline* first = again->GetBookmarkRoot()->GetChild();
  for (TvnPDFOutline* n = first; n; n = n->GetNext()) {
    const std::u16string title = n->GetTitle();  // one string: its begin and end
    SCOPED_TRACE(std::string(title.begin(), title.end()));
    auto* u = dynamic_cast<TvnPDFURIAction*>(n->GetAction());
    ASSERT_NE(nullptr, u);
    EXPECT_EQ(u"http://y.example/", u->GetURI());
  }
  EXPECT_EQ(u"Alpha2", first->GetTitle());
  // After Reset the wrapper's URI reads empty, because the model action it refers to belonged to
  // the document.
  doc.Reset();
  EXPECT_EQ(u"", uri.GetURI());
}

TEST(PDFOutline, GoToActionIsConvertedOnceOnTwoItems) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(NoOutline(), ""));
  // With inches as the unit, a coordinate of 1 becomes 72 points.
  doc.SetMeasurementUnit(muInches);
  TvnPDFOutline* root = doc.GetBookmarkRoot();
  TvnPDFGoToAction go(2, dtXYZ, 1, 1, 0);
  TvnBookmarkAttribute attr;
  TvnPDFOutline* a = root->AddChild(u"A", &go, &attr);
  // The same action object goes to two items. Left stays at 72 afterwards, showing the second add
  // did not convert the already converted value again (which would give 5184).
  TvnPDFOutline* b = root->AddChild(u"B", &go, &attr);
  ASSERT_TRUE(a && b);
  EXPECT_DOUBLE_EQ(72, go.GetLeft());
  for (TvnPDFOutline* n : {a, b}) {
    TvnPDFDestination* d = n->GetDestination();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(2, d->GetPageNo());
    // /A /D [page /XYZ 72 228 0]: 72 points in, 300 - 72 from the bottom.
    TvnPDBaseObject* a = DictOf(n)->LookUp("A");
    ASSERT_TRUE(a && a->IsDict());
    auto* action = static_cast<TvnPDDictionary*>(a);
    TvnPDBaseObject* dd = action->LookUp("D");
    ASSERT_TRUE(dd && dd->IsArray());
    auto* dest = static_cast<TvnPDArray*>(dd);
    TvnPDBaseObject* left = dest->Get(2);
    // The coordinate may be written as an integer or as a real, so both are read.
    const double l =
        left->IsInteger() ? static_cast<TvnPDInteger*>(left)->GetValue() : static_cast<TvnPDReal*>(left)->GetValue();
    EXPECT_DOUBLE_EQ(72, l);
  }
}

TEST(PDFOutline, DeletingFreesTheRightNodes) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
  TvnPDFOutline* root = doc.GetBookmarkRoot();
  TvnPDFOutline* alpha = root->GetChild();
  TvnPDFOutline* beta = alpha->GetNext();
  TvnPDFOutline* lower = beta->GetNext();
  // DeletePrev on Beta removes Alpha, so Beta becomes the first item, at index 0.
  beta->DeletePrev();
  EXPECT_EQ(beta, root->GetChild());
  EXPECT_EQ(0, beta->GetBookmarkIndex());
  EXPECT_EQ(lower, beta->GetNext());
  beta->DeleteNext();
  EXPECT_EQ(nullptr, beta->GetNext());
  // DeleteNext with no following item leaves the list unchanged.
  beta->DeleteNext();  // nothing there
  // Removing the only remaining item leaves an empty outline, which is listed as one space.
  root->DeleteChild();
  EXPECT_EQ(nullptr, root->GetChild());
  EXPECT_EQ(std::vector<std::u16string>{u" "}, doc.GetBookMarkAsString());
  // Deleting from an empty root and removing the whole outline must both complete without error.
  root->DeleteChild();
  doc.RemoveBookmark();
}

TEST(PDFOutline, CyclesAndDeepOutlinesEnd) {
  // The last item's /Next points in turn back to Alpha, to Beta, to itself, and to the outline
  // root.
  for (const std::string next : {"/Next 7 0 R", "/Next 8 0 R", "/Next 9 0 R", "/Next 6 0 R"}) {
    SCOPED_TRACE(next);
    TTestDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(Outline(next), ""));
    // Each cycle still lists every item once: Alpha, Inner, Beta and alpha.
    EXPECT_EQ(4u, doc.GetBookMarkAsString().size());
    EXPECT_EQ(nullptr, doc.GetBookmark(u"Missing", btdFullSubTree));
    // Copying the outline into itself copies each item once.
    doc.MergeOutlines(&doc, 0, u"", nullptr, nullptr);
    // The four original lines plus four copies give eight.
    EXPECT_EQ(8u, doc.GetBookMarkAsString().size());
  }
  TTestDocument deep;
  // Ten thousand levels, each item the only child of the one before.
  ASSERT_TRUE(deep.LoadFromStream(Deep(10'000), ""));
  const std::vector<std::u16string> lines = deep.GetBookMarkAsString();
  // Reading stops at a depth limit: more than 100 lines are listed, but fewer than all 10,000. So
  // D9999 is out of reach while D50 is found.
  EXPECT_GT(lines.size(), 100u);
  EXPECT_LT(lines.size(), 10'000u);
  EXPECT_EQ(nullptr, deep.GetBookmark(u"D9999", btdFullSubTree));
  EXPECT_NE(nullptr, deep.GetBookmark(u"D50", btdFullSubTree));
  std::vector<TvnBookmarkTreeNode> tree;
  deep.GetBookMarks(tree);
  // Only D0 lies at the top level.
  EXPECT_EQ(1u, tree.size());
  TTestDocument target;
  ASSERT_TRUE(target.LoadFromStream(NoOutline(), ""));
  // Merging the deep outline under a "Deep" title also ends, and still yields more than 100 lines.
  target.MergeOutlines(&deep, 0, u"Deep", nullptr, nullptr);
  EXPECT_GT(target.GetBookMarkAsString().size(), 100u);
}

TEST(PDFOutline, MergeCopiesTitlesAndPages) {
  TTestDocument source;
  ASSERT_TRUE(source.LoadFromStream(Outline(), ""));
  TTestDocument empty;
  ASSERT_TRUE(empty.LoadFromStream(NoOutline(), ""));

  struct TCase {
    const char* Name;
    TvnCustomPDFDocument* Source;
    std::u16string Title;
    std::vector<std::u16string> Lines;
  };
  // With a title, the source items go under one new item of that title. An empty source adds
  // nothing, with or without a title, and leaves the one-space line.
  const TCase cases[] = {
      {"top level", &source, u"", {u"Alpha", u"Inner", u"Beta", u"alpha"}},
      {"under a title", &source, u"Merged", {u"Merged", u"Alpha", u"Inner", u"Beta", u"alpha"}},
      {"empty source with a title", &empty, u"Merged", {u" "}},
      {"empty source", &empty, u"", {u" "}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestDocument target;
    ASSERT_TRUE(target.LoadFromStream(NoOutline(), ""));
    TvnPDFGoToAction go(1, dtFit);
    TvnBookmarkAttribute attr;
    // Page offset 1: each copied destination's page moves one page on.
    target.MergeOutlines(c.Source, 1, c.Title, &go, &attr);
    EXPECT_EQ(c.Lines, target.GetBookMarkAsString());
    // The empty-source cases end here, and only the full copies are checked further.
    if (c.Lines.size() < 4) continue;
    TvnPDFOutline* alpha = target.GetBookmark(u"Alpha", btdFullSubTree);
    ASSERT_NE(nullptr, alpha);
    // FitH with Top -1 on source page + offset; page 1 without one.
    TvnPDFDestination* d = alpha->GetDestination();
    ASSERT_NE(nullptr, d);
    // Alpha's FitH on page 1 becomes page 2.
    EXPECT_EQ(2, d->GetPageNo());
    EXPECT_EQ(dtFitH, d->GetDestinationType());
    EXPECT_EQ(1, target.GetBookmark(u"Inner", btdFullSubTree)->GetDestination()->GetPageNo());
    // Beta's page 3 + 1 lies past the target's three pages: bound to none.
    EXPECT_EQ(0, target.GetBookmark(u"Beta", btdFullSubTree)->GetDestination()->GetPageNo());
  }
}

// Node pointers taken before Reset no longer reach any item, and this still holds after a new
// load. Reads give empty, zero or null, and changes are ignored.
TEST(PDFOutline, NodesKeptAcrossResetReadNeutral) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
  TvnPDFOutline* root = doc.GetBookmarkRoot();
  TvnPDFOutline* alpha = root->GetChild();
  TvnPDFDestination* dest = alpha->GetDestination();
  ASSERT_NE(nullptr, dest);
  auto* uri = dynamic_cast<TvnPDFURIAction*>(alpha->GetNext()->GetNext()->GetAction());
  ASSERT_NE(nullptr, uri);
  // Round 0 resets the document and round 1 loads a fresh one; the old nodes read neutral both
  // times.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 0) doc.Reset();
    else ASSERT_TRUE(doc.LoadFromStream(Outline(), ""));
    EXPECT_EQ(u"", alpha->GetTitle());
    EXPECT_EQ(0, alpha->GetLevel());
    EXPECT_EQ(0, alpha->GetBookmarkIndex());
    EXPECT_EQ(nullptr, alpha->GetChild());
    EXPECT_EQ(nullptr, alpha->GetNext());
    EXPECT_EQ(nullptr, alpha->GetDestination());
    EXPECT_EQ(nullptr, alpha->GetAction());
    EXPECT_EQ(0, dest->GetPageNo());
    EXPECT_EQ(u"", uri->GetURI());
    EXPECT_EQ(nullptr, uri->ModelAction());
    // The stale wrappers and nodes are still driven through each mutator. Every call must
    // complete, and none may bring back the old items.
    uri->SetURI(u"ignored");
    TvnPDFDestination d(1, dtFit);
    TvnBookmarkAttribute attr;
    EXPECT_EQ(nullptr, root->AddChild(u"x", &d, &attr));
    alpha->Modify(u"x", &d, &attr);
    alpha->DeleteNext();
    EXPECT_EQ(nullptr, alpha->GetByTitle("Alpha", bttDepthFirst, btdFullSubTree));
  }
  // The new document has a root of its own.
  EXPECT_NE(root, doc.GetBookmarkRoot());
  EXPECT_EQ(u"Alpha", doc.GetBookmarkRoot()->GetChild()->GetTitle());
}

TEST(PDFOutline, ThreeLevelTreeSavesCleanAndReadsBack) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(NoOutline(), ""));
  doc.SetMeasurementUnit(muPoints);
  TvnPDFOutline* root = doc.GetBookmarkRoot();
  TvnBookmarkAttribute attr(fsBold, 0xFF);
  TvnPDFDestination top(1, dtFit);
  TvnPDFOutline* views = root->AddChild(u"Views", &top, &attr);
  ASSERT_NE(nullptr, views);
  // All eight destination types are added as children of Views.
  const TvnPDFDestinationType types[] = {dtXYZ, dtFit, dtFitH, dtFitV, dtFitR, dtFitB, dtFitBH, dtFitBV};
  for (TvnPDFDestinationType t : types) {
    // Page 1 + t % 3 spreads the views over the three pages. The read-back below expects 1 + i % 3
    // by position in types.
    TvnPDFDestination d(1 + t % 3, t, 10, 20, 30, 40);
    if (t == dtXYZ) d.SetZoom(2);
    // Each title is "View " followed by the single character '0' + t.
    ASSERT_NE(nullptr, views->AddChild(u"View " + std::u16string(1, char16_t(u'0' + t)), &d, &attr));
  }
  TvnPDFDestination deep(3, dtFitH, 50);
  // A child of the first view puts an item at level 3.
  ASSERT_NE(nullptr, views->GetChild()->AddChild(u"Third level", &deep, &attr));
  TvnPDFGoToAction go(2, dtFitR, 10, 20, 30, 40);
  // Actions sits beside Views at the top level and carries a go-to action to page 2.
  TvnPDFOutline* actions = views->AddNext(u"Actions", &go, &attr);
  ASSERT_NE(nullptr, actions);
  TvnPDFGoToRAction remote(4, dtFitH, 5);
  remote.SetFileName(u"other.pdf");
  remote.SetOpenInNewWindow(true);
  TvnPDFLaunchAction launch;
  launch.SetApplicationToLaunch(u"viewer.exe");
  launch.SetLaunchActionType(atPrint);
  TvnPDFURIAction uri;
  uri.SetURI(u"https://x.example/");
  TvnPDFJavaScriptAction js;
  js.SetJavaScript(u"app.alert(1)");
  ASSERT_NE(nullptr, actions->AddChild(u"GoToR", &remote, &attr));
  ASSERT_NE(nullptr, actions->AddChild(u"Launch", &launch, &attr));
  ASSERT_NE(nullptr, actions->AddChild(u"URI", &uri, &attr));
  ASSERT_NE(nullptr, actions->AddChild(u"JavaScript", &js, &attr));

  // The document is saved once, and the same bytes serve both the reload and the external check.
  const std::string bytes = Saved(doc);
  TTestDocument again;
  ASSERT_TRUE(again.LoadFromStream(bytes, ""));
  // After the reload, the same lines come back in the same order.
  EXPECT_EQ(doc.GetBookMarkAsString(), again.GetBookMarkAsString());
  TvnPDFOutline* v = again.GetBookmarkRoot()->GetChild();
  int i = 0;
  for (TvnPDFOutline* n = v->GetChild(); n; n = n->GetNext(), ++i) {
    SCOPED_TRACE(i);
    ASSERT_LT(i, 8);
    ASSERT_NE(nullptr, n->GetDestination());
    EXPECT_EQ(types[i], n->GetDestination()->GetDestinationType());
    EXPECT_EQ(1 + i % 3, n->GetDestination()->GetPageNo());
  }
  // Exactly eight views come back.
  EXPECT_EQ(8, i);
  EXPECT_EQ(3, v->GetChild()->GetChild()->GetLevel());
  TvnPDFOutline* a = v->GetNext();
  EXPECT_NE(nullptr, dynamic_cast<TvnPDFGoToAction*>(a->GetAction()));
  EXPECT_EQ(2, a->GetDestination()->GetPageNo());
  TvnPDFOutline* r = a->GetChild();
  auto* rr = dynamic_cast<TvnPDFGoToRAction*>(r->GetAction());
  ASSERT_NE(nullptr, rr);
  EXPECT_EQ(u"other.pdf", rr->GetFileName());
  EXPECT_NE(nullptr, dynamic_cast<TvnPDFLaunchAction*>(r->GetNext()->GetAction()));
  EXPECT_NE(nullptr, dynamic_cast<TvnPDFURIAction*>(r->GetNext()->GetNext()->GetAction()));
  EXPECT_NE(nullptr, dynamic_cast<TvnPDFJavaScriptAction*>(r->GetNext()->GetNext()->GetNext()->GetAction()));

  // The external structure check runs only where qpdf is installed; otherwise the rest of the test
  // is skipped, not failed.
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("outline_tree_" + std::to_string(::getpid()) + ".pdf");
  {
    // The inner scope closes the stream so qpdf reads the complete file.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  const int status = std::system(("qpdf --check '" + file.string() + "' >/dev/null 2>&1").c_str());
  // The temporary file is removed before the exit code is checked, so a failure does not leave it
  // behind.
  std::filesystem::remove(file);
  EXPECT_EQ(0, status);
}
