/*
 * Runs the document layer against PDFs assembled in memory: each test lists numbered objects for
 * BuildPdf, loads them with Load into a TvnPDDocument, and checks what the document, its pages and
 * its catalog answer. Pages are numbered from 1 and looked up through the page-tree walk, so most
 * page checks compare object numbers or 1-based positions rather than page pointers. Damaged
 * inputs such as cycles, missing or odd Kids, and over-deep trees go through the same helpers to
 * pin how the walk recovers or refuses. Display geometry, document information, viewer
 * preferences, version detection and annotation selection are then checked on top of that walk.
 */
#include "pdf/document/vn_pd_document.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_doc_info.h"
#include "pdf/document/vn_pd_inherited_property.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_tree.h"
#include "pdf/document/vn_pd_viewer_pref.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"

namespace fs = std::filesystem;
using pdftest::BuildPdf;

namespace {

// The password is set before LoadDocument so the load sees it; the default empty password serves
// unencrypted test files. The bytes go into a memory store, so no file is read.
std::unique_ptr<TvnPDDocument> Load(const std::string& bytes, const std::string& password = "") {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->SetPassword(password);
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(bytes)));
  return doc;
}

// Object number of each listed page's dictionary.
std::vector<uint32_t> PageNumbers(TvnPDDocument& doc) {
  std::vector<uint32_t> out;
  // Positions run from 1 to GetPageCount inclusive. A page written directly inside Kids reports
  // TvnPDBaseObject::kDirect in place of an object number, as the "direct pages" case expects.
  for (int i = 1; i <= doc.GetPageCount(); ++i) out.push_back(doc.GetPage(i)->BaseObject()->GetObjNumber());
  return out;
}

// A leaf with no boxes, rotation or resources, so every such attribute must come from a node above
// it or from a default.
const char* kPage = "<< /Type /Page >>";

// A chain of ADepth nested nodes, each with one page beside the next node.
std::vector<std::string> DeepTree(int ADepth) {
  // Object 1 is the catalog, so node k lands at object 2k and its page at 2k+1. With ADepth 2:
  // object 2 is a node with Kids [3 0 R 4 0 R], object 3 a page, object 4 a node with Kids [5 0
  // R], object 5 a page, giving two pages at depths 1 and 2.
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R >>"};
  // Object 2k: node k; object 2k+1: its page.
  for (int k = 1; k <= ADepth; ++k) {
    // The last node gets no next reference, which ends the chain. Every node claims Count 1
    // although the root holds ADepth pages.
    std::string next = k < ADepth ? " " + std::to_string(2 * k + 2) + " 0 R" : "";
    o.push_back("<< /Type /Pages /Kids [" + std::to_string(2 * k + 1) + " 0 R" + next + "] /Count 1 >>");
    o.push_back(kPage);
  }
  return o;
}

}  // namespace

// Page-tree shapes: the walk ends on every one of them and lists each page
// once, in document order.
TEST(PageTree, WalkEndsAndListsEachPageOnce) {
  // Pages is the expected object numbers in listing order. Claimed is the root's Count as read,
  // which may differ from what the walk finds, and is 0 when Count is absent or the root is not a
  // page-tree dictionary.
  struct Case {
    const char* Name;
    std::vector<std::string> Objects;
    std::vector<uint32_t> Pages;
    int64_t Claimed;
  };
  // In the cycle cases a node already on the walk is passed over, not entered again. In "kid
  // points back at the root", node 3 lists 2 again, so the walk yields 5 (under 3) and then 4. A
  // repeated kid is listed once, and kids that are numbers, null, strings or references to absent
  // objects are skipped.
  const std::vector<Case> cases = {
      {"flat",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", kPage, kPage,
        kPage},
       {3, 4, 5},
       3},
      {"nested in kids order",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R] >>", kPage, "<< /Kids [7 0 R] >>", kPage, kPage},
       {4, 6, 7},
       3},
      {"kid points back at the root",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Pages /Kids [2 0 R 5 0 R] >>", kPage, kPage},
       {5, 4},
       2},
      {"node is its own kid",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] >>", kPage},
       {4},
       1},
      {"two nodes point at each other",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 9 >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R] >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] >>", kPage, kPage},
       {6, 5},
       9},
      {"shared page listed once",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 3 >>", kPage, kPage},
       {3, 4},
       3},
      {"node without Kids skips that node only",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", kPage,
        "<< /Type /Pages /Count 5 >>", kPage},
       {3, 5},
       3},
      {"Kids not an array, odd kids",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 42 null 9 0 R (x) 4 0 R] /Count 4 >>",
        "<< /Type /Pages /Kids 5 >>", kPage},
       {4},
       4},
      {"direct pages",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [<< /Type /Page >> 3 0 R] /Count 2 >>", kPage},
       {TvnPDBaseObject::kDirect, 3},
       2},
      {"Count larger than the pages found",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 10 >>", kPage, kPage},
       {3, 4},
       10},
      {"no Count",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>", kPage},
       {3},
       0},
      {"Pages is not a dictionary", {"<< /Type /Catalog /Pages 2 0 R >>", "[3 0 R]", kPage}, {}, 0},
      // Damaged trees that the reference readers still show.
      {"catalog's Pages is the page itself",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Page /MediaBox [0 0 200 200] >>"},
       {2},
       0},
      {"Kids is one reference, not an array",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 3 0 R /Count 1 >>", kPage},
       {3},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Objects are numbered from 1 in the order given, which the expected numbers in each case rely
    // on.
    auto doc = Load(BuildPdf(c.Objects));
    EXPECT_EQ(c.Pages, PageNumbers(*doc));
    // The claimed count is reported unchanged, e.g. 9 in "two nodes point at each other" although
    // only two pages are found.
    EXPECT_EQ(c.Claimed, doc->GetCatalog()->GetPageTree()->GetClaimedCount());
    const int n = static_cast<int>(c.Pages.size());
    // Past the pages found there is no page: a larger Count never wraps.
    EXPECT_EQ(nullptr, doc->GetPage(n + 1));
    // 0 and negative numbers are out of range as well, since numbering starts at 1.
    EXPECT_EQ(nullptr, doc->GetPage(0));
    EXPECT_EQ(nullptr, doc->GetPage(-1));
    // Each page's own number matches its position in the walk's order.
    for (int i = 1; i <= n; ++i) EXPECT_EQ(i, doc->GetPage(i)->GetPageNum());
  }
}

// A tree nested deeper than the walk goes has no page count and no pages,
// whether pages stand above the cap or all of them below it: asking for
// them names the damage, and a save writes the tree back as read (a flat
// list would drop the pages below the cap). A tree right at the cap is
// listed whole.
TEST(PageTree, TreeNestedTooDeepIsRefused) {
  // A chain of ADepth nodes (the root the first) with the one page below
  // the last.
  auto pageAtTheBottom = [](int ADepth) {
    // Object 1 is the catalog, objects 2 to ADepth+1 the chain (node k is object k+1 and points at
    // k+2), and object ADepth+2 the one page. For ADepth 2: node 2, then node 3, then page 4.
    std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int k = 1; k <= ADepth; ++k) o.push_back("<< /Type /Pages /Kids [" + std::to_string(k + 2) + " 0 R] >>");
    o.push_back(kPage);
    return o;
  };
  struct Case {
    const char* Name;
    std::vector<std::string> Objects;
    int Pages;  // -1: refused
  } cases[] = {
      {"a page on every level, 2000 levels", DeepTree(2000), -1},
      {"one page below 300 levels", pageAtTheBottom(300), -1},
      {"one page just past the cap", pageAtTheBottom(kMaxPageTreeDepth + 1), -1},
      {"one page right at the cap", pageAtTheBottom(kMaxPageTreeDepth), 1},
      {"a page on every level up to the cap", DeepTree(kMaxPageTreeDepth), kMaxPageTreeDepth},
      {"a page on every level, 50 levels", DeepTree(50), 50},
  };
  // The cap is built into the message, so the expected text follows kMaxPageTreeDepth.
  const std::string message =
      "Page tree nested too deep (more than " + std::to_string(kMaxPageTreeDepth) + " levels)";
  // GetPageCount is expected to throw before ADD_FAILURE can run; if it returns, the failure shows
  // the count it produced. Only ExPageTreeTooDeep is caught, so any other exception escapes the
  // test.
  auto expectRefused = [&](TvnPDDocument& ADoc) {
    try {
      ADD_FAILURE() << "counted " << ADoc.GetPageCount() << " pages";
    } catch (const PDDocExceptions::ExPageTreeTooDeep& e) {
      EXPECT_EQ(message, e.what());
    }
    // Every later question fails the same way.
    EXPECT_THROW(ADoc.GetPage(1), PDDocExceptions::ExPageTreeTooDeep);
    EXPECT_THROW(ADoc.GetPageCount(), PDDocExceptions::ExPageTreeTooDeep);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(BuildPdf(c.Objects));
    // Trees within the cap are only counted; the save round trip below applies to refused trees.
    if (c.Pages >= 0) {
      EXPECT_EQ(c.Pages, doc->GetPageCount());
      continue;
    }
    expectRefused(*doc);
    // Saved after the walk: the chain is still there, not a flat list of
    // the pages above the cap.
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
    // The save follows a failed walk, so it has to write the tree as stored rather than from any
    // page list the walk built.
    doc->SaveDocument(RefPtr<TvnBaseStream>(out), sfFull);
    auto again = Load(out->GetMemStore()->Data());
    expectRefused(*again);
    // The root is cast unchecked because every refused case builds it as a Pages dictionary.
    auto* root = static_cast<TvnPDDictionary*>(again->GetCatalog()->GetPageTree()->BaseObject());
    TvnPDBaseObject* kids = root->LookUp("Kids");
    ASSERT_TRUE(kids && kids->IsArray());
    bool node = false;
    for (size_t i = 0; i < static_cast<TvnPDArray*>(kids)->GetLength(); ++i) {
      TvnPDBaseObject* kid = static_cast<TvnPDArray*>(kids)->Get(i);
      // Any root kid that is still a Pages node passes; a flattened save would leave only page
      // kids there.
      node = node || (kid && kid->IsDict() && static_cast<TvnPDDictionary*>(kid)->IsDict("Pages"));
    }
    EXPECT_TRUE(node);
  }
}

TEST(PageTree, PageByReference) {
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                            kPage, "<< /Type /Page /AA << /O << /S /JavaScript /JS (x) >> >> >>", "[4 0 R /Fit]"}));
  // Destinations find their page through the document.
  TvnPDDestination dest(doc.get(), nullptr, doc->GetBaseDoc()->GetObject(5));
  EXPECT_EQ(doc->GetPage(2), dest.GetPage());
  // Page 1 carries no AA entry, so it has no actions.
  EXPECT_EQ(nullptr, doc->GetPage(1)->GetActions());
  TvnPDIndirectRef ref(4, 0);
  EXPECT_EQ(doc->GetPage(2), doc->GetPageByIndRef(&ref));
  TvnPDIndirectRef none(9, 0);
  // No object 9 exists, so the reference finds no page.
  EXPECT_EQ(nullptr, doc->GetPageByIndRef(&none));
  EXPECT_EQ(doc->GetPage(1)->BaseObject(), doc->GetPageBaseObject(1));
  // Only two pages exist, so position 3 has no base object.
  EXPECT_EQ(nullptr, doc->GetPageBaseObject(3));
}

// MediaBox, CropBox, Rotate and Resources come from the nearest node that
// carries them; the page's own entry wins.
TEST(PageTree, InheritedBoxesRotationAndResources) {
  // Pages 1 to 3 (objects 5 to 7) sit under node 3, pages 4 to 6 (objects 8 to 10) under node 4,
  // whose MediaBox is the indirect array at object 11. The root's Count 6 matches the six leaves.
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 6 /MediaBox [0 0 612 792] /Rotate 90 /Resources << /A 1 >> >>",
      "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R] /MediaBox [0 0 300 400] /CropBox [10 10 290 390] /Rotate 0 >>",
      "<< /Type /Pages /Kids [8 0 R 9 0 R 10 0 R] /Rotate 90.0 /MediaBox 11 0 R >>",
      "<< /Type /Page >>",
      "<< /Type /Page /MediaBox [0 0 100 100] /Rotate 450 /Resources << /B 2 >> >>",
      "<< /Type /Page /Rotate -90 /CropBox [612 792 0 0] >>",
      "<< /Type /Page >>",
      "<< /Type /Page /Rotate 2.5 >>",
      "<< /Type /Page /Rotate 360 >>",
      "[0 0 595 842]",
  }));
  ASSERT_EQ(6, doc->GetPageCount());
  // Width and Height follow the crop box when there is one, else the media box, and are not
  // swapped for rotation: page 4, at 90 degrees, still reads 595 x 842.
  struct Want {
    double MediaRight, CropRight;  // -1: none
    int Rotate;
    bool InheritedMedia;
    double Width, Height;
  };
  // Page 2 traced: its own MediaBox has right edge 100, and the inherited CropBox [10 10 290 390]
  // clipped to it spans 10..100 both ways, so 90 x 90; its Rotate 450 reads back as 90.
  const Want want[] = {
      {300, 290, 0, true, 280, 380},  // from the intermediate node; its Rotate 0 wins over the root's 90
      {100, 290, 90, false, 90, 90},   // the inherited crop box clipped to the page's own media box
      {300, 0, 270, true, 300, 400},   // own crop box written upper-right first, clipped to the media box
      {595, -1, 90, true, 595, 842},   // a real Rotate on the node is no rotation: the root's 90 holds
      {595, -1, 90, true, 595, 842},   // the same for the page's own real Rotate
      {595, -1, 0, true, 595, 842},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 1);
    TvnPDPage* p = doc->GetPage(i + 1);
    TvnPDRect* m = p->GetMediabox();
    ASSERT_TRUE(m);
    EXPECT_EQ(want[i].MediaRight, m->Right());
    EXPECT_EQ(want[i].InheritedMedia, p->GetIsInheritedMediaBox());
    TvnPDRect* c = p->GetCropbox();
    EXPECT_EQ(want[i].CropRight, c ? c->Right() : -1);
    EXPECT_EQ(want[i].Rotate, p->GetRotate());
    EXPECT_EQ(want[i].Width, p->GetPageWidth());
    EXPECT_EQ(want[i].Height, p->GetPageHeight());
  }
  // Inherited resources come back as the very dictionary on the root: pages 1 and 4 get the same
  // pointer, while page 2's own Resources replaces it.
  TvnPDDictionary* rootRes = doc->GetPage(1)->GetResourceDict();
  ASSERT_TRUE(rootRes);
  EXPECT_EQ(1, rootRes->LookUpInt("A", 0));
  EXPECT_EQ(rootRes, doc->GetPage(4)->GetResourceDict());
  EXPECT_EQ(2, doc->GetPage(2)->GetResourceDict()->LookUpInt("B", 0));
}

TEST(Page, BoxesRotationAndDurationEdges) {
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /MediaBox << /A 1 >> /Dur (x) >>",
      "<< /Type /Page /Dur 7 >>",
  }));
  // Page 1 has a dictionary where MediaBox needs an array and a string where Dur needs a number;
  // both getters reject the page.
  TvnPDPage* bad = doc->GetPage(1);
  // Asking twice shows the failure is not turned into a later silent null: every call throws
  // again.
  for (int round = 0; round < 2; ++round) {
    try {
      bad->GetMediabox();
      FAIL() << "a dictionary MediaBox was accepted";
    } catch (const PDDocExceptions::ExBadPage& e) {
      EXPECT_STREQ("Bad Page object", e.what());
    }
  }
  EXPECT_THROW(bad->GetDuration(), PDDocExceptions::ExBadPage);
  TvnPDPage* bare = doc->GetPage(2);
  // No node or page carries a MediaBox, so the getter returns null, yet the size falls back to 612
  // x 792.
  EXPECT_EQ(nullptr, bare->GetMediabox());
  EXPECT_EQ(nullptr, bare->GetCropbox());
  EXPECT_EQ(612, bare->GetPageWidth());
  EXPECT_EQ(792, bare->GetPageHeight());
  // Absent bleed and trim boxes come back as objects, not null: invalid, with a left edge of -1.
  EXPECT_FALSE(bare->GetBleedbox()->IsValid());
  EXPECT_EQ(-1, bare->GetTrimBox()->Left());
  EXPECT_EQ(7, bare->GetDuration());
  bare->SetDuration(9);
  EXPECT_EQ(9, bare->GetDuration());

  // GetRotate reduces to 0..359: 450 reads back as 90, and -90 is stored as written in the
  // dictionary but reads back as 270.
  bare->SetRotate(450);
  EXPECT_EQ(90, bare->GetRotate());
  bare->SetRotate(-90);
  EXPECT_EQ(-90, static_cast<TvnPDDictionary*>(bare->BaseObject())->LookUpInt("Rotate", 0));
  EXPECT_EQ(270, bare->GetRotate());

  // Setting a MediaBox makes it the page's own, so it no longer counts as inherited.
  bare->SetMediaBox(10, 20, 600, 800);
  ASSERT_TRUE(bare->GetMediabox());
  EXPECT_EQ(600, bare->GetMediabox()->Right());
  EXPECT_FALSE(bare->GetIsInheritedMediaBox());
  bare->SetMediaBox(0, 0, 50, 60);  // edits the same array
  EXPECT_EQ(50, bare->GetPageWidth());
}

TEST(PageDisplay, RotationBoxesAndResolutionCap) {
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                            "<< /Type /Page /MediaBox [0 0 612 792] /Rotate 90 >>",
                            "<< /Type /Page /MediaBox [0 0 14400 14400] /CropBox [0 0 612 792] >>"}));
  TvnPDPage* p = doc->GetPage(1);
  // The requested turn is added to the page's 90 and wrapped: 90 + 270 = 360 gives 0, and 90 - 180
  // = -90 gives 270.
  EXPECT_EQ(90, p->DisplayRotation(0));
  EXPECT_EQ(0, p->DisplayRotation(270));
  EXPECT_EQ(270, p->DisplayRotation(-180));

  // No crop box: the whole-page box of the crop box is the media box.
  TvnPDRect box;
  bool crop = false;
  // Slice values of -1 ask for the whole page. With the fourth argument false the crop box is
  // used, which falls back to the 612 x 792 media box here, while crop still comes back true.
  p->MakeBox(150, 150, 0, false, true, -1, -1, -1, -1, box, crop);
  EXPECT_EQ(612, box.Right());
  EXPECT_EQ(792, box.Bottom());
  EXPECT_TRUE(crop);
  TvnPDRect media;
  p->MakeBox(150, 150, 0, true, true, -1, -1, -1, -1, media, crop);
  EXPECT_EQ(612, media.Right());

  // A slice of 300 x 150 pixels at 150 dpi: the top strip on an upside-down
  // device, the bottom strip otherwise.
  TvnPDPage* q = doc->GetPage(2);
  TvnPDRect top, bottom;
  // 300 x 150 pixels at 150 dpi is 144 x 72 points (300 * 72 / 150 and 150 * 72 / 150). Measured
  // in the 792-point crop box, the strip spans 720..792 on the upside-down device and 0..72
  // otherwise.
  q->MakeBox(150, 150, 0, false, true, 0, 0, 300, 150, top, crop);
  EXPECT_EQ((std::vector<double>{0, 144, 720, 792}),
            (std::vector<double>{top.Left(), top.Right(), top.Top(), top.Bottom()}));
  q->MakeBox(150, 150, 0, false, false, 0, 0, 300, 150, bottom, crop);
  EXPECT_EQ((std::vector<double>{0, 144, 0, 72}),
            (std::vector<double>{bottom.Left(), bottom.Right(), bottom.Top(), bottom.Bottom()}));

  // 200 x 200 inches at 150 dpi would be 30,000 pixels a side.
  double h = 150, v = 150;
  // At 150 dpi 14400 points would be 30000 pixels, so both resolutions are lowered by the same
  // factor until a side is no more than about 14400 pixels (h about 72), and the call returns
  // true.
  EXPECT_TRUE(TvnPDPage::LimitResolution(14400, 14400, h, v));
  EXPECT_LE(14400 * h / 72, 14400.001);
  EXPECT_DOUBLE_EQ(h, v);
  double h2 = 150, v2 = 150;
  // A 612 x 792 page at 150 dpi stays within the caps, so the call returns false and leaves the
  // resolutions as they were.
  EXPECT_FALSE(TvnPDPage::LimitResolution(612, 792, h2, v2));
  EXPECT_EQ(150, h2);
  double h3 = 150, v3 = 150;
  EXPECT_TRUE(TvnPDPage::LimitResolution(7000, 7000, h3, v3));  // under the side cap, over the area cap
  // Here the bound checked is the pixel area: width times height in pixels must end up within
  // about 200 million.
  EXPECT_LE((7000 * h3 / 72) * (7000 * v3 / 72), 200'000'001.0);
}

TEST(Document, LoadingChangesNothing) {
  // Without Info: none is made by the load or by reading the information.
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  // An information object exists even without an Info dictionary; reading it gives empty strings
  // and adds no Info entry to the trailer.
  TvnPDDocInfo* info = doc->GetDocInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ("", info->GetProducer());
  EXPECT_EQ("", info->GetCreateDate());
  EXPECT_EQ(nullptr, doc->GetBaseDoc()->GetTrailer()->LookupRefObj("Info"));
  // Reading a preference with no ViewerPreferences dictionary gives false and does not create one
  // in the catalog.
  EXPECT_FALSE(doc->GetViewerPref()->GetFitWindow());
  EXPECT_EQ(nullptr, doc->GetCatalog()->BaseObject()->IsDict()
                         ? static_cast<TvnPDDictionary*>(doc->GetCatalog()->BaseObject())->LookUp("ViewerPreferences")
                         : nullptr);
  EXPECT_EQ(0, doc->GetPageCount());
  EXPECT_EQ(nullptr, doc->GetCatalog()->GetMetadata());

  // With Info: its Producer stays the file's own.
  auto withInfo = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                 "<< /Producer (X) /CreationDate <443A32303139303330353134303730392B303127303027> >>"},
                                "/Info 3 0 R"));
  EXPECT_EQ("X", withInfo->GetDocInfo()->GetProducer());
  auto* dict = static_cast<TvnPDDictionary*>(withInfo->GetBaseDoc()->GetObject(3));
  EXPECT_EQ("X", static_cast<TvnPDString*>(dict->LookUp("Producer"))->GetString());
  EXPECT_TRUE(static_cast<TvnPDString*>(dict->LookUp("CreationDate"))->IsHexString());
  EXPECT_EQ("5/3/201914:7:9", withInfo->GetDocInfo()->GetCreateDate());

  // The save path stamps the toolkit's producer on request.
  withInfo->GetDocInfo()->StampProducer();
  // StampProducer writes kProducerText straight into the Info dictionary, so object 3 shows the
  // new text at once.
  EXPECT_EQ(TvnPDDocInfo::kProducerText, static_cast<TvnPDString*>(dict->LookUp("Producer"))->GetString());
  EXPECT_EQ("X", withInfo->GetDocInfo()->GetProducer());  // the cached answer stays
}

TEST(Document, InformationViewerPreferencesAndCatalogNames) {
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R /PageLayout /OneColumn /PageMode /UseOutlines "
                            "/ViewerPreferences << /FitWindow true /CenterWindow false /HideToolbar /true >> "
                            "/Metadata 4 0 R >>",
                            "<< /Type /Pages /Kids [] /Count 0 >>", "<< /Title (Old) /Author <414243> >>",
                            "<< /Type /Metadata /Subtype /XML /Length 7 >>\nstream\n<x:xmp>\nendstream"},
                           "/Info 3 0 R"));
  ASSERT_TRUE(doc->GetCatalog()->GetMetadata());
  // The metadata comes back as the stream's bytes, here the seven bytes set by Length.
  EXPECT_EQ("<x:xmp>", *doc->GetCatalog()->GetMetadata());
  TvnPDDocInfo* info = doc->GetDocInfo();
  std::string v = "keep";
  // Keys are case-sensitive: "author" misses and leaves v as it was, while "Author" finds the
  // hex-string value.
  info->GetInfo("author", v);
  EXPECT_EQ("keep", v);
  info->GetInfo("Author", v);
  EXPECT_EQ("ABC", v);
  EXPECT_EQ("Old", info->GetTitle());
  // SetDocInfo writes the new title into the Info dictionary as a hex string, while GetTitle keeps
  // answering with the value it read first.
  info->SetDocInfo("Title", "T");
  EXPECT_EQ("Old", info->GetTitle());
  auto* dict = static_cast<TvnPDDictionary*>(doc->GetBaseDoc()->GetObject(3));
  auto* title = static_cast<TvnPDString*>(dict->LookUp("Title"));
  EXPECT_TRUE(title->IsHexString());
  EXPECT_EQ("T", title->GetHexToString());

  TvnPDViewerPref* prefs = doc->GetViewerPref();
  EXPECT_FALSE(prefs->GetCenterWindow());
  EXPECT_TRUE(prefs->GetFitWindow());
  EXPECT_FALSE(prefs->GetHideToolBar());  // a name, not a Boolean
  EXPECT_FALSE(prefs->GetHideMenuBar());
  // HideMenuBar is set and cleared on a catalog that already has a preferences dictionary; nothing
  // is read back.
  prefs->SetHideMenuBar(true);
  prefs->SetHideMenuBar(false);

  EXPECT_EQ(TvnPDLayoutMode::lmOneColumn, doc->GetLayoutMode());
  // PageMode UseOutlines maps to pmUseBookmarks.
  EXPECT_EQ(TvnPDPageMode::pmUseBookmarks, doc->GetPageMode());
  // The layout mode is written as a name into the catalog's PageLayout.
  doc->SetLayoutMode(TvnPDLayoutMode::lmTwoPageRight);
  auto* cat = static_cast<TvnPDDictionary*>(doc->GetCatalog()->BaseObject());
  EXPECT_TRUE(cat->LookUp("PageLayout")->IsName("TwoPageRight"));

  // A catalog without preferences gets the dictionary on the first set.
  auto bare = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  // The first set adds a ViewerPreferences dictionary to the catalog.
  bare->GetViewerPref()->SetHideToolBar(true);
  auto* prefsDict = static_cast<TvnPDDictionary*>(
      static_cast<TvnPDDictionary*>(bare->GetCatalog()->BaseObject())->LookUp("ViewerPreferences"));
  ASSERT_TRUE(prefsDict);
  // Setting false keeps a Boolean entry instead of removing the key, so the dictionary still holds
  // exactly one entry.
  bare->GetViewerPref()->SetHideToolBar(false);
  EXPECT_EQ(1u, prefsDict->GetLength());
  EXPECT_TRUE(prefsDict->LookUp("HideToolbar")->IsBoolean());
}

TEST(Document, VersionAndLoadFailures) {
  std::string pdf = BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
  std::string pdf17 = pdf;
  // Offset 7 of the "%PDF-1.x" header is the minor version digit; BuildPdf's files read as v14, so
  // writing '7' there gives v17.
  pdf17[7] = '7';
  EXPECT_EQ(v17, Load(pdf17)->GetVersion());
  EXPECT_EQ(v14, Load(pdf)->GetVersion());
  // Three leading spaces move the header, so offset 7 holds no digit and the version falls back to
  // v10.
  EXPECT_EQ(v10, Load("   " + pdf)->GetVersion());  // "-" at offset 7

  TvnPDDocument doc;
  try {
    // A catalog without Pages fails the load with ExNoPageTreeObj.
    doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(BuildPdf({"<< /Type /Catalog >>"}))));
    FAIL();
  } catch (const PDBaseExceptions::ExNoPageTreeObj& e) {
    EXPECT_STREQ("No Page Entry in Catalog", e.what());
  }
  // After the failed load the document answers as empty instead of throwing.
  EXPECT_EQ(0, doc.GetPageCount());
  EXPECT_EQ(nullptr, doc.GetPage(1));
  EXPECT_THROW(doc.LoadDocument(fs::path("/nonexistent/x.pdf")), PDBaseExceptions::ExFileNotFound);
}

TEST(Document, NewDocumentIsOneBlankPage) {
  TvnPDDocument doc;
  // One page is made, with the given rectangle as its MediaBox.
  doc.NewDocument(TvnPDRect(0, 0, 300, 400));
  ASSERT_EQ(1, doc.GetPageCount());
  TvnPDRect* box = doc.GetPage(1)->GetMediabox();
  ASSERT_TRUE(box);
  EXPECT_EQ((std::vector<double>{0, 0, 300, 400}),
            (std::vector<double>{box->Left(), box->Top(), box->Right(), box->Bottom()}));
  EXPECT_EQ(v14, doc.GetVersion());
  // The new document holds five objects, so the last object number is 5.
  EXPECT_EQ(5u, doc.GetLastObjectNumber());
}

// What a display draws after the page contents.
TEST(PageDisplay, AnnotationsToRender) {
  // Expected draws follow the Annots order: 4 is dropped (F 0), 8 is dropped (F 6 sets the hidden
  // bit), field 6 draws its widgets 7 and 13 with its value Yes, 9 goes to the signature list,
  // field 10 reaches 7 again with no value, and 11 and the chain under 12 draw nothing.
  std::vector<std::string> o = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Annots [4 0 R 5 0 R 6 0 R 9 0 R 10 0 R 11 0 R 12 0 R] >>",
      "<< /Subtype /Widget /F 0 >>",                                  // 4: not for printing
      "<< /Subtype /Widget /F 4 /AS /On >>",                          // 5: drawn, no value
      "<< /FT /Btn /F 4 /V /Yes /Kids [7 0 R 8 0 R 13 0 R] >>",       // 6: check box field
      "<< /Subtype /Widget /Parent 6 0 R >>",                         // 7: its widget
      "<< /Subtype /Widget /Parent 6 0 R /F 6 >>",                    // 8: hidden widget
      "<< /FT /Sig /Subtype /Widget >>",                              // 9: signature without F
      "<< /F 4 /Kids [10 0 R 7 0 R] >>",                              // 10: a field that is its own kid
      "<< /F 4 /Kids 5 >>",                                           // 11: Kids not an array
      "<< /F 4 /Kids [14 0 R] >>",                                    // 12: head of a deep chain
      "<< /Subtype /Widget /F 4 >>",                                  // 13
  };
  // 14 ..: a chain of fields, each the only kid of the one before.
  for (int k = 14; k < 14 + 100; ++k) o.push_back("<< /F 4 /Kids [" + std::to_string(k + 1) + " 0 R] >>");
  // The chain's widget sits 101 levels below object 12 and is not drawn, so the descent stops
  // before reaching it.
  o.push_back("<< /Subtype /Widget /F 4 >>");
  auto doc = Load(BuildPdf(o));
  TvnPDPage* page = doc->GetPage(1);
  std::vector<std::pair<uint32_t, std::string>> drawn;
  // Each entry pairs a widget with the appearance state chosen for it; an empty state means no
  // field value applied.
  for (const TvnPDAnnotDraw& d : page->GetAnnotsToRender()) drawn.emplace_back(d.Annot->GetObjNumber(), d.State);
  const std::vector<std::pair<uint32_t, std::string>> want = {{5, ""}, {7, "Yes"}, {13, "Yes"}, {7, ""}};
  EXPECT_EQ(want, drawn);

  std::vector<uint32_t> signatures;
  for (const TvnPDAnnotDraw& d : page->GetSignaturesToRender()) signatures.push_back(d.Annot->GetObjNumber());
  EXPECT_EQ(std::vector<uint32_t>{9}, signatures);

  // Lookup is by object number; a field answers with its own V.
  EXPECT_EQ("Yes", page->GetFieldValueText(6));
  EXPECT_EQ("Yes", page->GetFieldValueText(8));  // a kid answers its field's value
  // Widget 5 has no field value, and a missing object 999 also gives empty text.
  EXPECT_EQ("", page->GetFieldValueText(5));
  EXPECT_EQ("", page->GetFieldValueText(999));
}

namespace {

// Records what the page asks of it.
struct SliceRecorder : TvnPDExportDevice {
  // Returned from CheckPageSlice; the last display below sets it false and still expects the call
  // to be logged.
  bool Accept = true;
  std::vector<std::vector<double>> Calls;
  bool CheckPageSlice(TvnObject* APage, double AhDPI, double AvDPI, int ARotate, bool AUseMediaBox, bool ACrop,
                      double ASliceX, double ASliceY, double ASliceW, double ASliceH) override {
    // Page number, resolutions, rotation, the two flags and the four slice values are all stored
    // as doubles, so each call compares as one vector.
    Calls.push_back({static_cast<double>(static_cast<TvnPDPage*>(APage)->GetPageNum()), AhDPI, AvDPI,
                     double(ARotate), double(AUseMediaBox), double(ACrop), ASliceX, ASliceY, ASliceW, ASliceH});
    return Accept;
  }
};

}  // namespace

TEST(PageDisplay, DocumentDisplaysPagesInOrder) {
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                            "<< /Type /Page /MediaBox [0 0 612 792] /Rotate 90 >>",
                            "<< /Type /Page /MediaBox [0 0 14400 14400] >>"}));
  SliceRecorder dev;
  // Both pages are shown at 150 dpi; the first row shows the two flags as 1 and -1 for each slice
  // value, a whole page.
  doc->DisplayPages(&dev, 1, 2, 150, 150, 0, true, true, true, true);
  ASSERT_EQ(2u, dev.Calls.size());
  EXPECT_EQ((std::vector<double>{1, 150, 150, 0, 1, 1, -1, -1, -1, -1}), dev.Calls[0]);
  EXPECT_EQ(2, dev.Calls[1][0]);
  // A start past the end displays nothing, so no call is added.
  doc->DisplayPages(&dev, 2, 1, 150, 150, 0, true, true, true, true);
  EXPECT_EQ(2u, dev.Calls.size());
  // Page 3 does not exist, and DisplayPage throws ExBadPage rather than returning.
  EXPECT_THROW(doc->DisplayPage(&dev, 3, 150, 150, 0, true, true, true, true), PDDocExceptions::ExBadPage);
  dev.Accept = false;
  // The logged rotation is the requested 270, not page 1's display rotation, which would be 0.
  doc->DisplayPage(&dev, 1, 72, 72, 270, false, false, false, false);
  EXPECT_EQ(270, dev.Calls.back()[3]);
}
