// Page operations of the document: the page list edits, the copy of pages
// from another document and the flat page tree written on save.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_tree.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_store.h"

using pdftest::BuildPdf;

namespace {

// Each call builds a separate document over its own memory store, so no case sees another case's
// edits.
std::unique_ptr<TvnPDDocument> Load(const std::string& bytes) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(bytes)));
  return doc;
}

// This is a full save (sfFull) into a memory stream. The tests reload the returned bytes, so they
// check what was written and not only the state held in memory.
std::string Saved(TvnPDDocument& doc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveDocument(RefPtr<TvnBaseStream>(out), sfFull);
  return out->GetMemStore()->Data();
}

// Four pages A B C D, each named by its /Name entry.
std::string FourPages() {
  // The order of the list gives the object numbers that the "n 0 R" references use: catalog 1,
  // root 2, pages A to D as 3 to 6. The MediaBox is on the root only, so the pages inherit it.
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 200 300] >>",
                   "<< /Type /Page /Parent 2 0 R /Name /A >>", "<< /Type /Page /Parent 2 0 R /Name /B >>",
                   "<< /Type /Page /Parent 2 0 R /Name /C >>", "<< /Type /Page /Parent 2 0 R /Name /D >>"});
}

// The pages' /Name entries in order; every page's number must be its
// position.
std::string Names(TvnPDDocument& doc) {
  // Pages without a /Name entry, such as created or copied pages, show as "?". So "A?BCD" means
  // one unnamed page after A.
  std::string s;
  for (int i = 1; i <= doc.GetPageCount(); ++i) {
    TvnPDPage* p = doc.GetPage(i);
    // Checking the number of each page against its position means every edit must renumber the
    // pages that follow it.
    EXPECT_EQ(i, p->GetPageNum());
    TvnPDBaseObject* n = p->GetDict()->LookUp("Name");
    s += n && n->IsName() ? static_cast<TvnPDName*>(n)->GetValue() : "?";
  }
  return s;
}

}  // namespace

TEST(PageEdit, MoveDeleteCreateKeepNumbersInStep) {
  struct Case {
    const char* Name;
    void (*Run)(TvnPDDocument&);
    const char* Expected;
  };
  // The arguments run (target, source page). MovePage(2, 1) takes A out of ABCD and puts it after
  // page 2, giving BCAD. A target of 0 puts the page first, so MovePage(0, 4) gives DABC. A target
  // equal to the count, a page 0 or a target of -1 leaves the order as it was. DeletePages ignores
  // a reversed or overflowing range as a whole and does not clamp it. CreatePage accepts positions
  // 1 to count + 1, and returns nullptr at 6.
  const Case cases[] = {
      {"move 1 to 2", [](TvnPDDocument& d) { d.MovePage(2, 1); }, "BCAD"},
      {"move 4 to 0", [](TvnPDDocument& d) { d.MovePage(0, 4); }, "DABC"},
      {"move to count", [](TvnPDDocument& d) { d.MovePage(4, 1); }, "ABCD"},
      {"move page 0", [](TvnPDDocument& d) { d.MovePage(1, 0); }, "ABCD"},
      {"move to -1", [](TvnPDDocument& d) { d.MovePage(-1, 2); }, "ABCD"},
      {"delete 2", [](TvnPDDocument& d) { d.DeletePage(2); }, "ACD"},
      {"delete 5", [](TvnPDDocument& d) { d.DeletePage(5); }, "ABCD"},
      {"delete 2-3", [](TvnPDDocument& d) { d.DeletePages(2, 3); }, "AD"},
      {"delete 3-2", [](TvnPDDocument& d) { d.DeletePages(3, 2); }, "ABCD"},
      {"delete 1-5", [](TvnPDDocument& d) { d.DeletePages(1, 5); }, "ABCD"},
      {"create at 2", [](TvnPDDocument& d) { EXPECT_NE(nullptr, d.CreatePage(2, TvnPDRect(0, 0, 10, 20))); }, "A?BCD"},
      {"create at 5", [](TvnPDDocument& d) { EXPECT_NE(nullptr, d.CreatePage(5, TvnPDRect(0, 0, 10, 20))); }, "ABCD?"},
      {"create at 6", [](TvnPDDocument& d) { EXPECT_EQ(nullptr, d.CreatePage(6, TvnPDRect(0, 0, 10, 20))); }, "ABCD"},
  };
  // Each case starts from a fresh four-page document. The reload after saving checks that the
  // written page tree lists the same pages in the same order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(FourPages());
    c.Run(*doc);
    EXPECT_EQ(c.Expected, Names(*doc));
    // The saved file lists the same pages in the same order.
    auto again = Load(Saved(*doc));
    EXPECT_EQ(c.Expected, Names(*again));
  }
}

// The single delete leaves /Parent on the removed page dictionary, while the range delete clears
// it. The test reads b and c after the deletes, so the removed dictionaries must still be alive at
// that point.
TEST(PageEdit, RangeDeleteDropsParentSingleKeepsIt) {
  auto doc = Load(FourPages());
  TvnPDDictionary* b = doc->GetPage(2)->GetDict();
  TvnPDDictionary* c = doc->GetPage(3)->GetDict();
  doc->DeletePage(2);
  EXPECT_NE(nullptr, b->LookupRefObj("Parent"));
  doc->DeletePages(2, 2);
  EXPECT_EQ(nullptr, c->LookupRefObj("Parent"));
}

TEST(PageEdit, CreatedPageHasItsBoxAndEmptyContents) {
  auto doc = Load(FourPages());
  // Position 1 makes the new page the first one. The box 0 0 100 50 gives a width of 100 and a
  // height of 50 after the reload.
  TvnPDPage* p = doc->CreatePage(1, TvnPDRect(0, 0, 100, 50));
  ASSERT_NE(nullptr, p);
  auto again = Load(Saved(*doc));
  ASSERT_EQ(5, again->GetPageCount());
  TvnPDPage* first = again->GetPage(1);
  EXPECT_EQ(100, first->GetPageWidth());
  EXPECT_EQ(50, first->GetPageHeight());
  TvnPDBaseObject* contents = first->GetDict()->LookUp("Contents");
  ASSERT_TRUE(contents && contents->IsArray());
  // The created page gets a /Contents entry that is an empty array, not a missing entry.
  EXPECT_EQ(0u, static_cast<TvnPDArray*>(contents)->GetLength());
}

// The document is loaded and saved with no page access or edit in between. The intermediate /Pages
// node must therefore still be the root's first kid after the reload.
TEST(PageEdit, TreeNeverWalkedIsWrittenAsRead) {
  // Kids that a walk would flatten: an intermediate node.
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 3 0 R >>"}));
  auto again = Load(Saved(*doc));
  // The cast assumes that the reloaded page tree root is a dictionary.
  TvnPDDictionary* root = static_cast<TvnPDDictionary*>(again->GetCatalog()->GetPageTree()->BaseObject());
  TvnPDBaseObject* kids = root->LookUp("Kids");
  ASSERT_TRUE(kids && kids->IsArray());
  TvnPDBaseObject* node = static_cast<TvnPDArray*>(kids)->Get(0);
  ASSERT_TRUE(node && node->IsDict());
  EXPECT_TRUE(static_cast<TvnPDDictionary*>(node)->IsDict("Pages"));
}

// The page under node 3 gets no box, rotation or resources of its own. Everything it has comes by
// inheritance from node 3.
TEST(PageEdit, FlatTreeKeepsWhatIntermediateNodesGave) {
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /MediaBox [0 0 300 400] /CropBox [10 10 290 390] "
      "/Rotate 90 /Resources << /Font << /F1 6 0 R >> >> >>",
      "<< /Type /Page /Parent 3 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 60] >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  }));
  // Moving page 2 to the front makes the flat tree get written. The page from node 3 becomes page
  // 2 and sits under the root directly, so its inherited entries must be copied onto it. The width
  // of 280 is the CropBox width, 290 - 10. Page 1 keeps its own MediaBox width of 50.
  doc->MovePage(0, 2);
  auto again = Load(Saved(*doc));
  ASSERT_EQ(2, again->GetPageCount());
  TvnPDPage* moved = again->GetPage(2);
  EXPECT_EQ(90, moved->GetRotate());
  EXPECT_EQ(280, moved->GetPageWidth());
  TvnPDRect* media = moved->GetMediabox();
  ASSERT_NE(nullptr, media);
  EXPECT_EQ(300, media->Right());
  TvnPDDictionary* res = moved->GetResourceDict();
  ASSERT_NE(nullptr, res);
  EXPECT_NE(nullptr, res->LookUp("Font"));
  EXPECT_EQ(50, again->GetPage(1)->GetPageWidth());
}

// Object 5 (the font) and object 7 form a cycle through /Loop and /Back. The copy must therefore
// end and still give one font object.
TEST(PageEdit, InsertCopiesSharedObjectsOnceAndLeavesTheSourceAlone) {
  // Two pages share a font; an annotation points back at its page (/P)
  // and a dictionary refers to itself.
  auto source = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /NeedAppearances true >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Annots [6 0 R] /Rotate 180 >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Loop 7 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /P 3 0 R >>",
      "<< /Self 7 0 R /Back 5 0 R >>",
  }));
  auto doc = Load(FourPages());
  doc->InsertPages(1, source.get(), 1, 2, InsertAll);
  EXPECT_EQ("A??BCD", Names(*doc));
  // The source still has its back links.
  auto* annot = static_cast<TvnPDDictionary*>(source->GetBaseDoc()->GetObject(6));
  // The copy drops back links only in its own objects. The source's annotation keeps /P, and its
  // page keeps /Parent.
  EXPECT_NE(nullptr, annot->LookupRefObj("P"));
  EXPECT_NE(nullptr, source->GetPage(1)->GetDict()->LookupRefObj("Parent"));

  TvnPDPage* p2 = doc->GetPage(2);
  TvnPDPage* p3 = doc->GetPage(3);
  // The rotation of 180 is the copied page's own value. The width of 200 comes from the source
  // root's MediaBox, which the copy must carry once it is outside that root.
  EXPECT_EQ(180, p2->GetRotate());
  EXPECT_EQ(200, p2->GetPageWidth());
  // Both copies name one copy of the font.
  auto fontOf = [](TvnPDPage* p) {
    auto* fonts = static_cast<TvnPDDictionary*>(p->GetResourceDict()->LookUp("Font"));
    return fonts->LookupRefObj("F1")->GetObjNumber();
  };
  // Both copied pages name the same new font object. Its number is not 5, the object number the
  // font has in the source.
  EXPECT_EQ(fontOf(p2), fontOf(p3));
  EXPECT_NE(5u, fontOf(p2));
  // The copied annotation has no /P.
  auto* annots = static_cast<TvnPDArray*>(p2->GetDict()->LookUp("Annots"));
  ASSERT_NE(nullptr, annots);
  // The copy's /P would point at a page of the source document, so the copied annotation has none.
  EXPECT_EQ(nullptr, static_cast<TvnPDDictionary*>(annots->Get(0))->LookupRefObj("P"));
  // Form settings came along.
  auto* form = static_cast<TvnPDDictionary*>(
      static_cast<TvnPDDictionary*>(doc->GetCatalog()->BaseObject())->LookUp("AcroForm"));
  ASSERT_NE(nullptr, form);
  EXPECT_NE(nullptr, form->LookUp("NeedAppearances"));
  // The source root node's resources came to this root node, which had none.
  auto* root = static_cast<TvnPDDictionary*>(doc->GetCatalog()->GetPageTree()->BaseObject());
  EXPECT_NE(nullptr, root->LookUp("Resources"));

  // After the reload there are 4 + 2 pages, and the copied rotation survives the save.
  auto again = Load(Saved(*doc));
  EXPECT_EQ(6, again->GetPageCount());
  EXPECT_EQ(180, again->GetPage(2)->GetRotate());
}

TEST(PageEdit, InsertOutOfRangeDoesNothing) {
  auto source = Load(FourPages());
  auto doc = Load(FourPages());
  // Page 5 is past this document's 4 pages, so nothing is inserted.
  doc->InsertPages(5, source.get(), 1, 1, InsertAll);
  // Source page 0 does not exist, so nothing is inserted.
  doc->InsertPages(0, source.get(), 0, 1, InsertAll);
  // Source pages 4 to 5 run past the source's 4 pages, so nothing is inserted.
  doc->InsertPages(0, source.get(), 4, 2, InsertAll);
  // An after-page of -1 is rejected, so nothing is inserted.
  doc->InsertPages(-1, source.get(), 1, 1, InsertAll);
  EXPECT_EQ("ABCD", Names(*doc));
  // MergeDocs appends every page of the source after the last page.
  doc->MergeDocs(source.get(), InsertAll);
  EXPECT_EQ("ABCDABCD", Names(*doc));
}

TEST(PageEdit, CopiedStreamKeepsItsData) {
  // The stream's /Length is an indirect reference to object 5, whose value 5 is the byte count of
  // "0 0 m". The copy must still read exactly that data.
  auto source = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
      "<< /Length 5 0 R >>\nstream\n0 0 m\nendstream",
      "5",
  }));
  auto doc = Load(FourPages());
  // This appends source page 1 after page 4, so it becomes page 5.
  doc->AppendPages(source.get(), 1, 1, InsertAll);
  auto again = Load(Saved(*doc));
  ASSERT_EQ(5, again->GetPageCount());
  TvnPDBaseObject* c = again->GetPage(5)->GetDict()->LookUp("Contents");
  ASSERT_TRUE(c && c->IsStream());
  EXPECT_EQ("0 0 m", static_cast<TvnPDStream*>(c)->ReadAllData());
}

TEST(PageEdit, InsertFromTheDocumentItself) {
  auto doc = Load(FourPages());
  // Pages C and D of the same document go in after A, giving ACDBCD: C and D copies at 2 and 3,
  // the originals at 5 and 6.
  doc->InsertPages(1, doc.get(), 3, 2, InsertAll);
  EXPECT_EQ("ACDBCD", Names(*doc));
  // The copies are objects of their own.
  EXPECT_NE(doc->GetPage(2)->GetDict(), doc->GetPage(5)->GetDict());
  auto again = Load(Saved(*doc));
  EXPECT_EQ("ACDBCD", Names(*again));
}

// Object 17 is reached from the page's /B and points back at the page through /P. Object 18 has
// only a /T.
TEST(PageEdit, CopyKeepsNamesThatOnlyLookLikeBackLinks) {
  // Resources and appearance states named P, A, Dest and Parent; a radio
  // group whose widgets name their field through /Parent; links with a
  // destination, a go-to and a URI action; a note pointing at its page.
  auto source = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [9 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv 16 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /B [17 0 R] /Contents 4 0 R "
      "/Resources << /XObject << /P 5 0 R /A 6 0 R >> /Font << /Dest 16 0 R /Parent 16 0 R >> >> "
      "/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] >>",
      "<< /Length 16 >>\nstream\n/P Do /A Do /X Do\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 13 >>\nstream\n0 0 10 10 re f\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 13 >>\nstream\n0 0 20 20 re f\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream",
      "<< /FT /Btn /Ff 49152 /T (r) /V /A /Kids [10 0 R 11 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 9 0 R /P 3 0 R /Rect [10 10 20 20] /AS /A "
      "/AP << /N << /A 7 0 R /Off 8 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Widget /Parent 9 0 R /P 3 0 R /Rect [30 10 40 20] /AS /Off "
      "/AP << /N << /B 7 0 R /Off 8 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /Dest [3 0 R /Fit] >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /GoTo /D [3 0 R /Fit] >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI (http://x/) >> >>",
      "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /P 3 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /T 18 0 R /P 3 0 R >>",
      "<< /First 17 0 R >>",
  }));
  auto doc = Load(FourPages());
  doc->InsertPages(0, source.get(), 1, 1, InsertAll);
  // The same checks run on the edited document and again on its reloaded save.
  auto check = [](TvnPDDocument& d) {
    TvnPDDictionary* page = d.GetPage(1)->GetDict();
    // The page's /B array refers to an object that points back at the source page. The copy has no
    // /B.
    EXPECT_EQ(nullptr, page->LookupRefObj("B"));
    auto* res = static_cast<TvnPDDictionary*>(page->LookUp("Resources"));
    ASSERT_NE(nullptr, res);
    auto* xobjects = static_cast<TvnPDDictionary*>(res->LookUp("XObject"));
    auto* fonts = static_cast<TvnPDDictionary*>(res->LookUp("Font"));
    ASSERT_TRUE(xobjects && fonts);
    // /P, /A, /Dest and /Parent are only resource keys here. They are kept and still resolve to
    // the copied streams and font.
    EXPECT_TRUE(xobjects->LookUp("P") && xobjects->LookUp("P")->IsStream());
    EXPECT_TRUE(xobjects->LookUp("A") && xobjects->LookUp("A")->IsStream());
    EXPECT_TRUE(fonts->LookUp("Dest") && fonts->LookUp("Parent") && fonts->LookUp("Parent")->IsDict());
    auto* annots = static_cast<TvnPDArray*>(page->LookUp("Annots"));
    ASSERT_NE(nullptr, annots);
    ASSERT_EQ(6u, annots->GetLength());
    auto annot = [&](size_t i) { return static_cast<TvnPDDictionary*>(annots->Get(i)); };
    // The widgets keep their field and their appearance states.
    for (size_t i : {0u, 1u}) {
      // Each widget loses /P, the source page. It keeps /Parent, the copied radio field, whose
      // /Kids still holds both widgets.
      EXPECT_EQ(nullptr, annot(i)->LookupRefObj("P"));
      auto* field = static_cast<TvnPDDictionary*>(annot(i)->LookUp("Parent"));
      ASSERT_TRUE(field && field->IsDict());
      EXPECT_EQ(2u, static_cast<TvnPDArray*>(field->LookUp("Kids"))->GetLength());
    }
    auto* normal = static_cast<TvnPDDictionary*>(static_cast<TvnPDDictionary*>(annot(0)->LookUp("AP"))->LookUp("N"));
    // The appearance state named A survives as a stream under /AP /N.
    EXPECT_TRUE(normal->LookUp("A") && normal->LookUp("A")->IsStream());
    // Places of the source go; other actions stay.
    EXPECT_EQ(nullptr, annot(2)->LookupRefObj("Dest"));
    EXPECT_EQ(nullptr, annot(3)->LookupRefObj("A"));
    EXPECT_NE(nullptr, annot(4)->LookupRefObj("A"));
    EXPECT_EQ(nullptr, annot(5)->LookupRefObj("P"));
    // The group is a field of this document, with the form's font.
    auto* form = static_cast<TvnPDDictionary*>(static_cast<TvnPDDictionary*>(d.GetCatalog()->BaseObject())->LookUp("AcroForm"));
    ASSERT_NE(nullptr, form);
    auto* fields = static_cast<TvnPDArray*>(form->LookUp("Fields"));
    ASSERT_TRUE(fields && fields->GetLength() == 1);
    // The field entered into this document's /Fields is the very object that the widget's /Parent
    // names.
    EXPECT_EQ(annot(0)->LookUp("Parent"), fields->Get(0));
    EXPECT_NE(nullptr, form->LookUp("DR"));
    // The copied page counts exactly one form field, the radio group.
    EXPECT_EQ(1, d.GetPage(1)->GetFormFieldCount());
  };
  check(*doc);
  auto again = Load(Saved(*doc));
  check(*again);
}

// This root has no /Type.
TEST(PageEdit, EditsOfARootWithoutTypeAreKept) {
  // A root the walk accepts without /Type /Pages, and a catalog whose
  // /Pages names the one page itself.
  const std::string untyped = BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 300] >>",
                                        "<< /Type /Page /Parent 2 0 R /Name /A >>",
                                        "<< /Type /Page /Parent 2 0 R /Name /B >>",
                                        "<< /Type /Page /Parent 2 0 R /Name /C >>"});
  // After one delete and a save, the root is written as a typed /Pages node and the remaining
  // pages read back as BC.
  auto doc = Load(untyped);
  doc->DeletePage(1);
  auto again = Load(Saved(*doc));
  EXPECT_EQ("BC", Names(*again));
  EXPECT_TRUE(again->GetCatalog()->GetPageTree()->BaseObject()->IsDict("Pages"));

  const std::string single = BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Page /MediaBox [0 0 200 300] /Name /A >>"});
  auto one = Load(single);
  ASSERT_EQ("A", Names(*one));
  auto source = Load(FourPages());
  // Source page B is inserted after the single page A.
  one->InsertPages(1, source.get(), 2, 1, InsertAll);
  auto read = Load(Saved(*one));
  EXPECT_EQ("AB", Names(*read));
  TvnPDBaseObject* parent = read->GetPage(1)->GetDict()->LookUp("Parent");
  // The saved file now has a /Pages root as the parent of page 1, not a catalog pointing at a lone
  // page.
  EXPECT_TRUE(parent && parent->IsDict("Pages"));

  // The one page written inside the catalog itself.
  auto direct = Load(BuildPdf({"<< /Type /Catalog /Pages << /Type /Page /MediaBox [0 0 200 300] /Name /A >> >>"}));
  ASSERT_EQ("A", Names(*direct));
  direct->InsertPages(1, source.get(), 2, 1, InsertAll);
  auto reread = Load(Saved(*direct));
  EXPECT_EQ("AB", Names(*reread));
  // The catalog's inline page is replaced by a /Pages root in the saved file.
  EXPECT_TRUE(reread->GetCatalog()->GetPageTree()->BaseObject()->IsDict("Pages"));
}
