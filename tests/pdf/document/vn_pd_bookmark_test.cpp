// The document outline: walking, searching, adding, deleting, titles,
// actions, and the catalog's outline, document actions and metadata.
#include "pdf/document/vn_pd_bookmark.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"

using pdftest::BuildPdf;

namespace {

// Each test parses its file from bytes this way, so a Load(Saved(...)) pair checks what was
// actually written rather than the objects still held in memory.
std::unique_ptr<TvnPDDocument> Load(const std::string& bytes) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(bytes)));
  return doc;
}

// Writes the whole document (sfFull) into a memory stream and returns its bytes, for reloading
// with Load.
std::string Saved(TvnPDDocument& doc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveDocument(RefPtr<TvnBaseStream>(out), sfFull);
  return out->GetMemStore()->Data();
}

// Three top-level items (Alpha with a child Inner, Beta, Gamma); ALastNext
// is what Gamma's /Next says.
std::string ThreeItems(const std::string& ALastNext = "") {
  // Objects are numbered from 1 in list order, as the references show: 4 is the outline root, 5
  // Alpha, 6 Beta, 7 Gamma, 8 Inner, and 9 the array that Beta's /A names. Alpha's /Count -1 marks
  // it closed with one hidden child, and the root's /Count 3 counts only the three visible
  // top-level items.
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
      "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 3 >>",
      "<< /Title (Alpha) /Parent 4 0 R /Next 6 0 R /First 8 0 R /Last 8 0 R /Count -1 >>",
      "<< /Title (Beta) /Parent 4 0 R /Prev 5 0 R /Next 7 0 R /A 9 0 R >>",
      "<< /Title (Gamma) /Parent 4 0 R /Prev 6 0 R " + ALastNext + " /Dest /FitH >>",
      "<< /Title (Inner) /Parent 5 0 R >>",
      "[1 2]",
  });
}

// Narrows each UTF-16 unit to a char by truncation, so it is only meaningful for titles in the
// ASCII range, which is all the tests compare with it.
std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Reads /Count straight from the item's dictionary and returns 0 when the key is absent or not an
// integer, so a missing /Count and /Count 0 look the same here.
int64_t CountOf(TvnPDBookmark* b) {
  TvnPDBaseObject* c = b->GetDict()->LookUp("Count");
  return c && c->IsInteger() ? static_cast<TvnPDInteger*>(c)->GetValue() : 0;
}

}  // namespace

// Runs the same checks with Gamma's /Next absent, pointing back at Alpha (5), at Gamma itself (7)
// and at the outline root (4); in each case the sibling list must end after Gamma, so GetNext is
// null and GetChild(3) finds nothing.
TEST(Bookmark, WalkLoadsOnDemandAndEndsAtACycle) {
  for (const std::string next : {"", "/Next 5 0 R", "/Next 7 0 R", "/Next 4 0 R"}) {
    SCOPED_TRACE(next);
    auto doc = Load(ThreeItems(next));
    TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
    // The third child is asked for before any walk, so the list has to load on demand up to that
    // index.
    TvnPDBookmark* third = root->GetChild(2);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ("Gamma", Ascii(third->GetTitle()));
    EXPECT_EQ(2, third->GetBookmarkIndex());
    EXPECT_EQ(nullptr, root->GetChild(3));
    EXPECT_EQ(nullptr, third->GetNext());
    EXPECT_EQ("Beta", Ascii(third->GetPrev()->GetTitle()));
    // Levels count down from the root: top-level items are level 1, and Alpha's child Inner is
    // level 2.
    EXPECT_EQ(1, root->GetFirstChild()->GetLevel());
    EXPECT_EQ(2, root->GetFirstChild()->GetFirstChild()->GetLevel());
    ASSERT_NE(nullptr, third->GetDestination());
    // Gamma's /Dest is the bare name /FitH rather than an array, so it names no page and GetPage
    // is null, while the display option is still read as FitHeight.
    EXPECT_EQ(TvnPageDisplayOptions::FitHeight, third->GetDestination()->GetDisplayOptions());
    EXPECT_EQ(nullptr, third->GetDestination()->GetPage());
  }
}

// Titles match without regard to case ("GAMMA" finds Gamma). With otdSiblingsOnly only first's
// sibling list is searched, so Inner, a child of Alpha, is missed until otdFullSubtree lets the
// search descend into children.
TEST(Bookmark, SearchByTitle) {
  auto doc = Load(ThreeItems());
  TvnPDBookmark* first = doc->GetCatalog()->GetBookmarkRoot()->GetFirstChild();
  TvnPDBookmark* found = first->GetByTitle("GAMMA", ottDepthFirst, otdSiblingsOnly);
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(2, found->GetBookmarkIndex());
  EXPECT_EQ(nullptr, first->GetByTitle("inner", ottDepthFirst, otdSiblingsOnly));
  EXPECT_NE(nullptr, first->GetByTitle("inner", ottDepthFirst, otdFullSubtree));
  EXPECT_EQ(nullptr, first->GetByTitle("gamma", ottBreadthFirst, otdFullSubtree));
}

TEST(Bookmark, AddKeepsLinksIndicesAndCounts) {
  auto doc = Load(ThreeItems());
  TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
  TvnPDBookmark* beta = root->GetChild(1);
  // Destination on page 1 whose rect top is 20, in top-down coordinates; Top() reads it back
  // below.
  TvnPDDestination dest(doc.get(), doc->GetPage(1), TvnPageDisplayOptions::FitZoom, nullptr);
  dest.GetRect()->SetValues(10, 20, 0, 0);
  TvnPDOutlineFlag flags;
  // Bold is written to the item's /F as the value 2, as checked below.
  flags.Bold = true;
  // AddNewChild appends after the existing children, so One becomes Beta's /First, Two its /Last,
  // and One's /Next points at Two.
  TvnPDBookmark* c1 = beta->AddNewChild("One", &dest, flags);
  TvnPDBookmark* c2 = beta->AddNewChild("Two", &dest, flags);
  ASSERT_TRUE(c1 && c2);
  EXPECT_EQ(c1->GetDict()->GetObjNumber(), beta->GetDict()->LookupRefObj("First")->GetObjNumber());
  EXPECT_EQ(c2->GetDict()->GetObjNumber(), beta->GetDict()->LookupRefObj("Last")->GetObjNumber());
  EXPECT_EQ(c2->GetDict()->GetObjNumber(), c1->GetDict()->LookupRefObj("Next")->GetObjNumber());
  EXPECT_EQ(1, c2->GetBookmarkIndex());
  // Beta opens with two items; the root shows them too. A closed item's
  // hidden count grows instead, and nothing above it changes.
  EXPECT_EQ(2, CountOf(beta));
  // Worked count: the root had 3 visible items; Beta was a leaf and is now open with 2, so the
  // root shows 3 + 2 = 5. Under closed Alpha the hidden count goes from -1 to -2, and the root
  // stays at 5.
  EXPECT_EQ(5, CountOf(root));
  root->GetChild(0)->AddNewChild("Hidden", &dest, flags);
  EXPECT_EQ(-2, CountOf(root->GetChild(0)));
  EXPECT_EQ(5, CountOf(root));
  // The destination is written in page space: y 20 from the top of a page
  // 300 high is 280.
  auto* d = static_cast<TvnPDArray*>(c1->GetDict()->LookUp("Dest"));
  ASSERT_NE(nullptr, d);
  // The /Dest array has the form [page /XYZ left top zoom], so index 1 holds the name and index 3
  // the top.
  EXPECT_TRUE(d->Get(1)->IsName("XYZ"));
  EXPECT_EQ(280, static_cast<TvnPDReal*>(d->Get(3))->GetValue());
  // Converting to page space leaves the caller's destination unchanged: its rect still says 20.
  EXPECT_EQ(20, dest.GetRect()->Top());
  EXPECT_EQ(2, static_cast<TvnPDInteger*>(c1->GetDict()->LookUp("F"))->GetValue());

  // A new first item of the root.
  TvnPDBookmark* first = root->GetFirstChild()->AddNewPrev("Zero", &dest, flags);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(0, first->GetBookmarkIndex());
  EXPECT_EQ(1, root->GetChild(1)->GetBookmarkIndex());
  EXPECT_EQ(first->GetDict()->GetObjNumber(), root->GetDict()->LookupRefObj("First")->GetObjNumber());
  EXPECT_EQ(6, CountOf(root));

  // After reloading, Zero is child 0 and Beta has moved to index 2, with Two as its second child.
  auto again = Load(Saved(*doc));
  TvnPDBookmark* r = again->GetCatalog()->GetBookmarkRoot();
  EXPECT_EQ("Zero", Ascii(r->GetChild(0)->GetTitle()));
  EXPECT_EQ("Two", Ascii(r->GetChild(2)->GetChild(1)->GetTitle()));
}

// Deleting Alpha also takes its hidden child Inner. Because Alpha was closed, only Alpha itself
// was counted in the root, so the root goes from 3 to 2. Beta becomes the first item at index 0
// with no /Prev.
TEST(Bookmark, DeleteRelinksAndCounts) {
  auto doc = Load(ThreeItems());
  TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
  ASSERT_TRUE(root->DeleteChild(0));
  TvnPDBookmark* beta = root->GetFirstChild();
  EXPECT_EQ("Beta", Ascii(beta->GetTitle()));
  EXPECT_EQ(0, beta->GetBookmarkIndex());
  EXPECT_EQ(nullptr, beta->GetDict()->LookupRefObj("Prev"));
  EXPECT_EQ(2, CountOf(root));
  // Removing Gamma after Beta moves the root's /Last to Beta and drops Beta's /Next. A second
  // DeleteNext finds nothing to remove and returns false, as does DeleteChild with an index past
  // the end; neither call changes the count, which stays at 1.
  ASSERT_TRUE(beta->DeleteNext());
  EXPECT_EQ(beta->GetDict()->GetObjNumber(), root->GetDict()->LookupRefObj("Last")->GetObjNumber());
  EXPECT_EQ(nullptr, beta->GetDict()->LookupRefObj("Next"));
  EXPECT_FALSE(beta->DeleteNext());
  EXPECT_FALSE(root->DeleteChild(5));
  EXPECT_EQ(1, CountOf(root));
}

TEST(Bookmark, TitlesAndActions) {
  auto doc = Load(ThreeItems());
  TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
  TvnPDBookmark* alpha = root->GetChild(0);
  // An ASCII title is stored byte for byte; a title with characters outside the single-byte
  // encoding is stored as the FE FF mark followed by UTF-16BE units. GetHexToString returns those
  // raw bytes.
  alpha->SetTitle(u"Plain");
  auto* t = static_cast<TvnPDString*>(alpha->GetDict()->LookUp("Title"));
  EXPECT_EQ("Plain", t->GetString());
  alpha->SetTitle(u"\u4E2D\u6587");
  t = static_cast<TvnPDString*>(alpha->GetDict()->LookUp("Title"));
  EXPECT_EQ("\xFE\xFF\x4E\x2D\x65\x87", t->GetHexToString());

  // Beta's /A is an array: removed, then refused.
  TvnPDBookmark* beta = root->GetChild(1);
  // RemoveAction deletes /A even though it throws on the array, so the second call finds no action
  // and does not throw.
  EXPECT_THROW(beta->RemoveAction(), PDModelException::ExBadAction);
  EXPECT_EQ(nullptr, beta->GetDict()->LookupRefObj("A"));
  EXPECT_NO_THROW(beta->RemoveAction());

  // The UTF-16BE title reads back as the same UTF-16 text after a save and reload.
  auto again = Load(Saved(*doc));
  EXPECT_EQ(u"\u4E2D\u6587", again->GetCatalog()->GetBookmarkRoot()->GetChild(0)->GetTitle());
}

TEST(Bookmark, TitlesAreTextStrings) {
  // A title another producer wrote in PDFDocEncoding ("Price – 5€ “ok”"),
  // hex and literal.
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
      "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>",
      "<< /Title <507269636520852035A0208D6F6B8E> /Parent 4 0 R /Next 6 0 R >>",
      "<< /Title (\205\240) /Parent 4 0 R /Prev 5 0 R >>",
  }));
  const std::u16string price = u"Price \u2013 5\u20AC \u201Cok\u201D";
  TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
  // The hex and literal forms go through the same text-string decoding and give the same
  // characters.
  EXPECT_EQ(price, root->GetChild(0)->GetTitle());
  EXPECT_EQ(u"\u2013\u20AC", root->GetChild(1)->GetTitle());

  // Written: PDFDocEncoding when the text has codes there, else UTF-16BE;
  // new items take text of the 8-bit code page (or UTF-16BE behind FE FF).
  TvnPDDestination dest(doc.get(), doc->GetPage(1), TvnPageDisplayOptions::FitAll, nullptr);
  TvnPDOutlineFlag flags;
  // These bytes are the 8-bit code-page form of price; they are expected to be written back in
  // PDFDocEncoding, not stored as given.
  TvnPDBookmark* added = root->AddNewChild("Price \x96 5\x80 \x93ok\x94", &dest, flags);
  ASSERT_NE(nullptr, added);
  // A title that starts with FE FF is taken as UTF-16BE and is stored unchanged.
  TvnPDBookmark* greek = root->AddNewChild(std::string("\xFE\xFF\x03\xA9", 4), &dest, flags);
  ASSERT_NE(nullptr, greek);
  // Every character of this title has a PDFDocEncoding code, so it is written as single bytes
  // rather than UTF-16BE.
  root->GetChild(1)->SetTitle(u"\u201D\u2022");
  auto bytes = [](TvnPDBookmark* b) {
    return static_cast<TvnPDString*>(b->GetDict()->LookUp("Title"))->GetHexToString();
  };
  EXPECT_EQ("Price \x85 5\xA0 \x8Dok\x8E", bytes(added));
  EXPECT_EQ(std::string("\xFE\xFF\x03\xA9", 4), bytes(greek));
  EXPECT_EQ("\x8E\x80", bytes(root->GetChild(1)));

  // After reloading, the edited item is at index 1 and the two added items are at 2 and 3; each
  // title decodes back to the UTF-16 text that was set or added.
  auto again = Load(Saved(*doc));
  TvnPDBookmark* r = again->GetCatalog()->GetBookmarkRoot();
  EXPECT_EQ(price, r->GetChild(0)->GetTitle());
  EXPECT_EQ(u"\u201D\u2022", r->GetChild(1)->GetTitle());
  EXPECT_EQ(price, r->GetChild(2)->GetTitle());
  EXPECT_EQ(u"\u03A9", r->GetChild(3)->GetTitle());
  // A search by title takes its name in the 8-bit code page.
  EXPECT_EQ(r->GetChild(0), r->GetByTitle("price \x96 5\x80 \x93OK\x94", ottDepthFirst, otdFullSubtree));

  // The first item of a document without an outline likewise.
  auto bare = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R >>"}));
  TvnPDDestination bareDest(bare.get(), bare->GetPage(1), TvnPageDisplayOptions::FitAll, nullptr);
  // The catalog's CreateNewBookmark converts its title the same way AddNewChild does, here in a
  // file that has no /Outlines yet.
  TvnPDBookmark* first = bare->GetCatalog()->CreateNewBookmark("\x80", &bareDest, flags);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("\xA0", bytes(first));
}

// A root object exists even without /Outlines and reports no children. Saving it untouched must
// not add /Outlines to the catalog; the first AddNewChild is what creates the outline, and that
// outline saves with /Count 1.
TEST(Bookmark, MissingOutlineIsMadeOnlyWhenAnItemIsAdded) {
  const std::string file = BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R >>"});
  auto doc = Load(file);
  TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
  ASSERT_NE(nullptr, root);
  EXPECT_FALSE(root->HasChildren());
  auto read = Load(Saved(*doc));
  EXPECT_EQ(nullptr, static_cast<TvnPDDictionary*>(read->GetCatalog()->BaseObject())->LookupRefObj("Outlines"));

  TvnPDDestination dest(doc.get(), doc->GetPage(1), TvnPageDisplayOptions::FitAll, nullptr);
  TvnPDOutlineFlag flags;
  ASSERT_NE(nullptr, root->AddNewChild("Only", &dest, flags));
  auto again = Load(Saved(*doc));
  TvnPDBookmark* r = again->GetCatalog()->GetBookmarkRoot();
  ASSERT_NE(nullptr, r->GetFirstChild());
  EXPECT_EQ("Only", Ascii(r->GetFirstChild()->GetTitle()));
  EXPECT_EQ(1, CountOf(r));
}

// A URI action is refused for a before-print trigger with ExJavaScriptRequired, whose message text
// is checked exactly. The XMP string then reads back byte for byte, both from memory and after a
// save and reload.
TEST(Catalog, DocumentActionsAndMetadata) {
  auto doc = Load(ThreeItems());
  TvnPDCatalog* catalog = doc->GetCatalog();
  TvnPDURIAction uri;
  try {
    catalog->AddAction(&uri, TvnDocActionTrigger::atBeforeDocPrint);
    FAIL() << "a URI action was taken for a print trigger";
  } catch (const PDDocExceptions::ExJavaScriptRequired& e) {
    EXPECT_STREQ("Java Script Action required", e.what());
  }
  const std::string xmp = "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>";
  catalog->SetXMPMetadata(xmp);
  ASSERT_NE(nullptr, catalog->GetMetadata());
  EXPECT_EQ(xmp, *catalog->GetMetadata());
  auto again = Load(Saved(*doc));
  ASSERT_NE(nullptr, again->GetCatalog()->GetMetadata());
  EXPECT_EQ(xmp, *again->GetCatalog()->GetMetadata());
}

TEST(Bookmark, LongSiblingChainWithACycleEnds) {
  // 3000 items, the last one's /Next back at the first.
  const int n = 3000;
  // Object 3 is the outline, and item i is object 4 + i, so the items run from 4 to 3003.
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>",
                                "<< /Type /Pages /Kids [] /Count 0 >>",
                                "<< /First 4 0 R /Last " + std::to_string(3 + n) + " 0 R >>"};
  // Item i's /Next is 5 + i, the object that follows it; the last item's /Next points back at
  // object 4, the first item, which closes the cycle.
  for (int i = 0; i < n; ++i)
    o.push_back("<< /Title (t" + std::to_string(i) + ") /Parent 3 0 R /Next " + std::to_string(i + 1 < n ? 5 + i : 4) +
                " 0 R >>");
  auto doc = Load(BuildPdf(o));
  TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
  int count = 0;
  // The walk has to stop after all 3000 items instead of going round the cycle forever, and the
  // full-subtree search for a missing title has to return null rather than loop.
  for (TvnPDBookmark* b = root->GetFirstChild(); b; b = b->GetNext()) ++count;
  EXPECT_EQ(n, count);
  EXPECT_EQ(nullptr, root->GetByTitle("missing", ottDepthFirst, otdFullSubtree));
  // A search along the siblings from the first item reaches the last one, t2999, and ignores case.
  EXPECT_NE(nullptr, root->GetFirstChild()->GetByTitle("T2999", ottDepthFirst, otdSiblingsOnly));
}

// Each loaded child's index is its place among its siblings, however the
// list was loaded (walked, reached by index, not at all) and after items
// are added and deleted anywhere in it, also while it is loaded only in
// part; the walks and the saved file agree with the indices.
TEST(Bookmark, SiblingIndicesFollowLoadsAndEdits) {
  // Six top-level items I0 .. I5.
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                                "<< /Type /Outlines /First 5 0 R /Last 10 0 R /Count 6 >>"};
  // Item i is object 5 + i, with /Prev 4 + i and /Next 6 + i naming its neighbours; the first item
  // has no /Prev and the last has no /Next.
  for (int i = 0; i < 6; ++i)
    o.push_back("<< /Title (I" + std::to_string(i) + ") /Parent 4 0 R" +
                (i > 0 ? " /Prev " + std::to_string(4 + i) + " 0 R" : "") +
                (i < 5 ? " /Next " + std::to_string(6 + i) + " 0 R" : "") + " >>");
  const std::string file = BuildPdf(o);
  // Steps: 'w' walks from the first child with GetNext, 'g' asks for child
  // At, 'l' for the last child; 'p', 'n' add item Title before or after
  // child At, 'c' adds it as the root's last child; 'd' deletes child At,
  // 'N' and 'P' delete the item after or before child At.
  struct Step {
    char Op;
    // An index into the root's children as they stand when the step runs, so earlier steps in the
    // same case shift what it names.
    int At;
    const char* Title;
  };
  // Titles is the expected order of the root's children after every step. Worked example, "added
  // and deleted": 'n' 2 gives I0 I1 I2 A I3 I4 I5; 'd' 0 gives I1 I2 A I3 I4 I5; 'p' 4 puts B
  // before I4; 'd' 5 then removes I4, which leaves I1 I2 A I3 B I5.
  struct Case {
    const char* Name;
    std::vector<Step> Steps;
    std::vector<std::string> Titles;
  } cases[] = {
      {"walked", {{'w', 0, ""}}, {"I0", "I1", "I2", "I3", "I4", "I5"}},
      {"reached by index", {{'g', 4, ""}, {'g', 2, ""}}, {"I0", "I1", "I2", "I3", "I4", "I5"}},
      {"last child first", {{'l', 0, ""}}, {"I0", "I1", "I2", "I3", "I4", "I5"}},
      {"new first item", {{'l', 0, ""}, {'p', 0, "A"}}, {"A", "I0", "I1", "I2", "I3", "I4", "I5"}},
      {"new item in the middle of a list loaded in part",
       {{'g', 2, ""}, {'n', 1, "A"}},
       {"I0", "I1", "A", "I2", "I3", "I4", "I5"}},
      {"new item before the last one loaded", {{'g', 3, ""}, {'p', 3, "A"}}, {"I0", "I1", "I2", "A", "I3", "I4", "I5"}},
      {"new last items", {{'c', 0, "A"}, {'c', 0, "B"}}, {"I0", "I1", "I2", "I3", "I4", "I5", "A", "B"}},
      {"new items at both ends and in the middle",
       {{'p', 0, "A"}, {'c', 0, "Z"}, {'n', 3, "M"}},
       {"A", "I0", "I1", "I2", "M", "I3", "I4", "I5", "Z"}},
      {"first item deleted", {{'d', 0, ""}}, {"I1", "I2", "I3", "I4", "I5"}},
      {"middle item deleted from a list loaded in part", {{'g', 3, ""}, {'d', 1, ""}}, {"I0", "I2", "I3", "I4", "I5"}},
      {"deleted after and before", {{'N', 2, ""}, {'P', 2, ""}}, {"I0", "I2", "I4", "I5"}},
      {"added and deleted", {{'n', 2, "A"}, {'d', 0, ""}, {'p', 4, "B"}, {'d', 5, ""}},
       {"I1", "I2", "A", "I3", "B", "I5"}},
  };
  TvnPDOutlineFlag flags;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case reloads the same bytes, so no case sees another case's edits or loaded items.
    auto doc = Load(file);
    TvnPDDestination dest(doc.get(), doc->GetPage(1), TvnPageDisplayOptions::FitAll, nullptr);
    TvnPDBookmark* root = doc->GetCatalog()->GetBookmarkRoot();
    for (const Step& s : c.Steps) {
      switch (s.Op) {
        case 'w':
          // The loop body is empty; calling GetNext is what loads each sibling.
          for (TvnPDBookmark* b = root->GetFirstChild(); b; b = b->GetNext()) {
          }
          break;
        case 'g': ASSERT_NE(nullptr, root->GetChild(s.At)); break;
        case 'l': ASSERT_NE(nullptr, root->GetLastChild()); break;
        case 'p': ASSERT_NE(nullptr, root->GetChild(s.At)->AddNewPrev(s.Title, &dest, flags)); break;
        case 'n': ASSERT_NE(nullptr, root->GetChild(s.At)->AddNewNext(s.Title, &dest, flags)); break;
        case 'c': ASSERT_NE(nullptr, root->AddNewChild(s.Title, &dest, flags)); break;
        case 'd': ASSERT_TRUE(root->DeleteChild(s.At)); break;
        case 'N': ASSERT_TRUE(root->GetChild(s.At)->DeleteNext()); break;
        case 'P': ASSERT_TRUE(root->GetChild(s.At)->DeletePrev()); break;
      }
    }
    std::vector<std::string> titles;
    TvnPDBookmark* previous = nullptr;
    // Walks by index until GetChild returns null and checks that each item's index, Prev and Next
    // agree with its neighbours, and that the last item reached is GetLastChild.
    for (int i = 0; TvnPDBookmark* b = root->GetChild(i); ++i) {
      EXPECT_EQ(i, b->GetBookmarkIndex()) << Ascii(b->GetTitle());
      EXPECT_EQ(previous, b->GetPrev()) << Ascii(b->GetTitle());
      if (previous) {
        EXPECT_EQ(b, previous->GetNext()) << Ascii(b->GetTitle());
      }
      titles.push_back(Ascii(b->GetTitle()));
      previous = b;
    }
    EXPECT_EQ(c.Titles, titles);
    EXPECT_EQ(previous, root->GetLastChild());
    // The file says the same.
    auto again = Load(Saved(*doc));
    std::vector<std::string> saved;
    // The reloaded file is walked with GetNext instead, so the written /Next links are checked
    // apart from the in-memory indices.
    for (TvnPDBookmark* b = again->GetCatalog()->GetBookmarkRoot()->GetFirstChild(); b; b = b->GetNext())
      saved.push_back(Ascii(b->GetTitle()));
    EXPECT_EQ(c.Titles, saved);
  }
}
