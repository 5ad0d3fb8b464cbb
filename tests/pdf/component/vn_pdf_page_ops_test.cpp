// The component's page operations on small built documents whose pages are
// told apart by a /Tag entry: copying in (append, insert, the component as
// its own source), extracting, deleting, moving, rotating, boxes,
// transitions, MaskRect and thumbnails, with their status texts and
// progress events.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace fs = std::filesystem;

namespace {

// The component with its model in reach.
class TDoc : public TvnCustomPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

// A document of ATags.size() pages, page i tagged ATags[i]; the tree node
// carries ATreeEntries (inherited boxes, say).
std::string Tagged(const std::vector<std::string>& ATags, const std::string& ATreeEntries = "/MediaBox [0 0 200 300]") {
  // The catalog names the tree as "2 0 R" and the kids are numbered from 3, so this list must keep
  // the catalog first, the tree second and the pages after, in that order; for example, three tags
  // give Kids "3 0 R 4 0 R 5 0 R ".
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (size_t i = 0; i < ATags.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
  // ATreeEntries sits on the tree node, so every page inherits it; passing "" leaves the pages
  // with no MediaBox at all, which MediaBoxIsLeftAloneOnAPageWithout relies on.
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(ATags.size()) + " " +
                    ATreeEntries + " >>");
  // Each page holds only its parent and its tag, with no contents or boxes of its own, so any box
  // or rotation a test reads comes from the tree unless an operation has given the page its own.
  for (const std::string& tag : ATags) objects.push_back("<< /Type /Page /Parent 2 0 R /Tag /" + tag + " >>");
  return pdftest::BuildPdf(objects);
}

// The tags of the component's pages in order.
std::vector<std::string> Tags(TDoc& ADoc) {
  // The result has one entry per page, read through the model rather than the component, so a
  // copied, moved or deleted page shows up by the tag it carries.
  std::vector<std::string> tags;
  TvnPDDocument* model = ADoc.PDDoc();
  // Pages are numbered from 1; with no model the loop never runs and the result is empty.
  for (int32_t i = 1; model && i <= ADoc.GetPageCount(); ++i) {
    TvnPDPage* page = model->GetPage(i);
    TvnPDDictionary* d = page ? page->GetDict() : nullptr;
    TvnPDBaseObject* v = d ? d->LookUp("Tag") : nullptr;
    // Written renders a name with its slash, such as "/A"; a page with no Tag, or a Tag that is
    // not a name, shows as "?".
    tags.push_back(v && v->IsName() ? pdftest::Written(*v) : "?");
  }
  return tags;
}

// Adds the slash that Written puts before a name, so the expected lists can be written as plain
// letters.
std::vector<std::string> Names(std::initializer_list<const char*> ANames) {
  std::vector<std::string> v;
  for (const char* n : ANames) v.push_back(std::string("/") + n);
  return v;
}

// Records status texts and progress events.
struct Events {
  // One entry per OnStatusMessage call, in the order the calls arrive.
  std::vector<std::string> Status;
  std::vector<std::string> Progress;
  void Attach(TvnCustomPDFDocument& ADoc) {
    ADoc.OnStatusMessage = [this](TvnCustomPDFDocument*, const std::string& AText) { Status.push_back(AText); };
    ADoc.OnOperationProgress = [this](TvnCustomPDFDocument*, TvnOperation AOp, int32_t ACur, int32_t ATotal) {
      // Encoded as "op:current/total" with the operation as its integer; in these tests append
      // reports 1, insert 2 and extract 3, so "1:2/3" is the second of three appended pages.
      Progress.push_back(std::to_string(int(AOp)) + ":" + std::to_string(ACur) + "/" + std::to_string(ATotal));
    };
  }
};

class TempDir {
 public:
  // The path is keyed by process id; the directory is created when missing and removed with its
  // contents when the object goes.
  TempDir() : FPath(fs::temp_directory_path() / ("sv_pageops_" + std::to_string(::getpid()))) {
    fs::create_directories(FPath);
  }
  ~TempDir() { fs::remove_all(FPath); }
  fs::path operator/(const std::string& AName) const { return FPath / AName; }
  fs::path Write(const std::string& AName, const std::string& ABytes) const {
    // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
    // before the path is handed back for reading.
    std::ofstream(FPath / AName, std::ios::binary) << ABytes;
    return FPath / AName;
  }

 private:
  fs::path FPath;
};

}  // namespace

TEST(ComponentPageOps, DeletePagesRunsFromTheLastEntryBack) {
  struct Case {
    std::string Range;
    std::vector<std::string> Left;
    std::string Status;
  };
  // Entries are applied from the last to the first, each against the page numbers as they stand
  // after the previous deletion: "2,2" removes B, then C, which has become page 2. An empty range
  // deletes every page, and the status counts the entries processed.
  const std::vector<Case> cases = {
      {"2-4", Names({"A", "E", "F"}), "3 pages deleted"},
      {"2,2", Names({"A", "D", "E", "F"}), "2 pages deleted"},
      // 1 goes first; then there is no page 6 any more, yet two entries count.
      {"6,1", Names({"B", "C", "D", "E", "F"}), "2 pages deleted"},
      {"", {}, "6 pages deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Range);
    TDoc doc;
    Events ev;
    ev.Attach(doc);
    ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B", "C", "D", "E", "F"}), ""));
    doc.DeletePages(c.Range);
    EXPECT_EQ(c.Left, Tags(doc));
    EXPECT_EQ(std::vector<std::string>{c.Status}, ev.Status);
    // Deletion reports only its status text, never progress.
    EXPECT_TRUE(ev.Progress.empty());
  }
}

TEST(ComponentPageOps, ABadRangeChangesNothing) {
  TDoc doc;
  ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B", "C"}), ""));
  // "1,5" names one valid page and one invalid one, yet page 1 survives, so the whole range is
  // checked before anything is deleted or rotated.
  for (const char* range : {"4", "0", "2-1", "x", "1,5"}) {
    SCOPED_TRACE(range);
    EXPECT_THROW(doc.DeletePages(range), EInvalidPageError);
    EXPECT_THROW(doc.RotatePages(range, raCW90), EInvalidPageError);
    EXPECT_EQ(Names({"A", "B", "C"}), Tags(doc));
  }
}

TEST(ComponentPageOps, MovePageTakesThePageOutAndPutsItBack) {
  struct Case {
    int32_t From, To;
    std::vector<std::string> Order;
  };
  // The page is taken out first and then put at To in the shortened list: 1->3 leaves B C D, and
  // inserting A at 3 gives B C A D. To may equal the page count (1->4 puts A last). From 0 or To 5
  // leaves the order unchanged without throwing.
  const std::vector<Case> cases = {
      {1, 3, Names({"B", "C", "A", "D"})}, {3, 1, Names({"C", "A", "B", "D"})},
      {4, 4, Names({"A", "B", "C", "D"})}, {1, 4, Names({"B", "C", "D", "A"})},
      {1, 5, Names({"A", "B", "C", "D"})}, {0, 2, Names({"A", "B", "C", "D"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + "->" + std::to_string(c.To));
    TDoc doc;
    ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B", "C", "D"}), ""));
    doc.MovePage(c.From, c.To);
    EXPECT_EQ(c.Order, Tags(doc));
  }
}

TEST(ComponentPageOps, RotatePagesSetsTheAngle) {
  struct Case {
    TvnRotationAngle Angle;
    int32_t Stored;
  };
  // Clockwise and anticlockwise forms of one position store the same value: raACW270 stores 90 and
  // raACW90 stores 270. The value replaces the inherited 90 rather than adding to it, so ra0
  // stores 0.
  const std::vector<Case> cases = {{ra0, 0},       {raCW90, 90},    {raACW270, 90}, {raCW180, 180},
                                   {raACW180, 180}, {raCW270, 270}, {raACW90, 270}};
  for (const Case& c : cases) {
    TDoc doc;
    ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B"}, "/MediaBox [0 0 200 300] /Rotate 90"), ""));
    doc.RotatePages("1", c.Angle);
    EXPECT_EQ(c.Stored, doc.GetPageRotate(1)) << int(c.Angle);
    // Page 2 is outside the range and keeps the tree's inherited angle.
    EXPECT_EQ(90, doc.GetPageRotate(2));
  }
}

TEST(ComponentPageOps, AppendAndInsertFromAComponent) {
  struct Case {
    std::string Op;
    std::string Range;
    int32_t After;
    std::vector<std::string> Order;
    std::vector<std::string> Progress;
  };
  // Pages are copied in range order ("3,1" gives R then P). After is the page after which they go,
  // 0 being the front, and "5" after page 2 puts T last. Each copied page raises one progress
  // event.
  const std::vector<Case> cases = {
      {"append", "1-3", 0, Names({"A", "B", "P", "Q", "R"}), {"1:1/3", "1:2/3", "1:3/3"}},
      {"append", "3,1", 0, Names({"A", "B", "R", "P"}), {"1:1/2", "1:2/2"}},
      {"insert", "1-2", 0, Names({"P", "Q", "A", "B"}), {"2:1/2", "2:2/2"}},
      {"insert", "5", 2, Names({"A", "B", "T"}), {"2:1/1"}},
      {"insert", "2,1", 1, Names({"A", "Q", "P", "B"}), {"2:1/2", "2:2/2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Op + " " + c.Range);
    TDoc source;
    ASSERT_TRUE(source.LoadFromStream(Tagged({"P", "Q", "R", "S", "T"}), ""));
    TDoc doc;
    Events ev;
    ev.Attach(doc);
    ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B"}), ""));
    if (c.Op == "append")
      doc.AppendPagesFrom(&source, c.Range);
    else
      doc.InsertPagesFrom(&source, c.Range, c.After);
    EXPECT_EQ(c.Order, Tags(doc));
    EXPECT_EQ(c.Progress, ev.Progress);
    EXPECT_EQ(c.Op == "append" ? "Appending Pages..." : "Inserting Pages...", ev.Status.at(0));
  }
}

TEST(ComponentPageOps, AnUnloadedComponentStartsFromTheBlankDocument) {
  TDoc source;
  ASSERT_TRUE(source.LoadFromStream(Tagged({"P", "Q", "R", "S", "T"}), ""));
  TDoc doc;
  Events ev;
  ev.Attach(doc);
  doc.AppendPagesFrom(&source, "1-3");
  EXPECT_TRUE(doc.IsLoaded());
  EXPECT_EQ(Names({"P", "Q", "R"}), Tags(doc));
  // The blank document starts with one page, which is deleted before the copy, so its status comes
  // first and only the source's pages remain.
  EXPECT_EQ((std::vector<std::string>{"1 pages deleted", "Appending Pages..."}), ev.Status);
  // A source without a document has no pages to name.
  TDoc empty;
  // Both calls throw before anything is copied, so the page count stays 3.
  EXPECT_THROW(doc.AppendPagesFrom(&empty, "1"), EInvalidPageError);
  EXPECT_THROW(doc.InsertPagesFrom(&empty, "1", 0), EInvalidPageError);
  EXPECT_EQ(3, doc.GetPageCount());
}

TEST(ComponentPageOps, TheComponentAsItsOwnSourceCopiesThePagesAsTheyWere) {
  struct Case {
    std::string Op;
    std::string Range;
    int32_t After;
    std::vector<std::string> Order;
  };
  // The range is read against the pages as they were before the copy: "3,1" after page 1 inserts C
  // and A, giving A C A B C. After 3 on three pages places them at the end.
  const std::vector<Case> cases = {
      {"insert", "1-2", 0, Names({"A", "B", "A", "B", "C"})},
      {"insert", "3,1", 1, Names({"A", "C", "A", "B", "C"})},
      {"insert", "1-3", 3, Names({"A", "B", "C", "A", "B", "C"})},
      {"append", "2-3", 0, Names({"A", "B", "C", "B", "C"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Op + " " + c.Range);
    TDoc doc;
    ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B", "C"}), ""));
    if (c.Op == "append")
      doc.AppendPagesFrom(&doc, c.Range);
    else
      doc.InsertPagesFrom(&doc, c.Range, c.After);
    EXPECT_EQ(c.Order, Tags(doc));
  }
}

TEST(ComponentPageOps, ExtractReplacesTheTargetsDocument) {
  TDoc doc;
  Events ev;
  ev.Attach(doc);
  ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B", "C", "D"}), ""));
  TDoc target;
  ASSERT_TRUE(target.LoadFromStream(Tagged({"X", "Y"}), ""));
  // The target's own pages X and Y are dropped; only the listed pages remain, in range order,
  // while the source keeps all four.
  doc.ExtractPagesTo(&target, "4,2");
  EXPECT_EQ(Names({"D", "B"}), Tags(target));
  EXPECT_EQ(Names({"A", "B", "C", "D"}), Tags(doc));
  EXPECT_EQ((std::vector<std::string>{"3:1/2", "3:2/2"}), ev.Progress);
  // A component cannot extract into itself; the throw leaves its four pages in place.
  EXPECT_THROW(doc.ExtractPagesTo(&doc, "1"), vnPDFUtils::EPDFException);
  EXPECT_EQ(4, doc.GetPageCount());
  // A component that is not loaded extracts nothing: the target stays.
  TDoc unloaded;
  // No throw and no change: the target keeps the pages from the earlier extraction.
  unloaded.ExtractPagesTo(&target, "1");
  EXPECT_EQ(Names({"D", "B"}), Tags(target));
}

TEST(ComponentPageOps, ExtractToAFileWritesTheListedPages) {
  TempDir dir;
  TDoc doc;
  ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B", "C", "D"}), ""));
  // Extracting to a file leaves the component loaded with its own pages.
  doc.ExtractPagesTo(dir / "out.pdf", "3-4");
  TDoc back;
  ASSERT_TRUE(back.LoadFromFile(dir / "out.pdf", ""));
  EXPECT_EQ(Names({"C", "D"}), Tags(back));
  EXPECT_TRUE(doc.IsLoaded());
}

TEST(ComponentPageOps, FilesStayOpenUntilTheSave) {
  TempDir dir;
  const fs::path src = dir.Write("src.pdf", Tagged({"P", "Q", "R"}));
  TDoc doc;
  ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B"}), ""));
  // The steps build on each other: R appended gives A B R; P Q inserted at the front gives P Q A B
  // R; P inserted after page 5 goes last.
  doc.AppendPagesFrom(src, "3");
  doc.InsertPagesFrom(src, "1-2", 0);
  doc.InsertPagesFrom(src, "1", doc.GetPageCount());
  EXPECT_EQ(Names({"P", "Q", "A", "B", "R", "P"}), Tags(doc));
  // A range that fails after the file was opened copies nothing.
  EXPECT_THROW(doc.InsertPagesFrom(src, "4", 0), EInvalidPageError);
  EXPECT_EQ(6, doc.GetPageCount());
  fs::remove(src);  // the sources read what they loaded
  doc.SaveToFile(dir / "out.pdf", false, false);
  TDoc back;
  ASSERT_TRUE(back.LoadFromFile(dir / "out.pdf", ""));
  EXPECT_EQ(Names({"P", "Q", "A", "B", "R", "P"}), Tags(back));
}

TEST(ComponentPageOps, CropBoxOfAnInheritingPageBecomesItsOwn) {
  TDoc doc;
  doc.SetMeasurementUnit(muPoints);
  // The crop box 100 x 100 is inherited from the tree by all three pages.
  ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B", "C"}, "/MediaBox [0 0 200 300] /CropBox [0 0 100 100]"), ""));
  // Page 2 gets a box of its own, and pages 1 and 3 go on inheriting the tree's box.
  doc.SetPageCropBox("2", vnPDFUtils::TvnRect{10, 20, 110, 120});
  EXPECT_EQ(110, doc.GetPageCropBox(2, muPoints).Right);
  EXPECT_EQ(100, doc.GetPageCropBox(1, muPoints).Right);
  EXPECT_EQ(100, doc.GetPageCropBox(3, muPoints).Right);
  // Set again: changed in place.
  doc.SetPageCropBox("2", vnPDFUtils::TvnRect{0, 0, 50, 60});
  EXPECT_EQ(50, doc.GetPageCropBox(2, muPoints).Right);
  // Inches to points.
  doc.SetMeasurementUnit(muInches);
  // Values are taken in the current unit and stored in points: 2 x 1 inches becomes Right 144 and
  // Bottom 72.
  doc.SetPageMediaBox("3", vnPDFUtils::TvnRect{0, 0, 2, 1});
  EXPECT_EQ(144, doc.GetPageMediaBox(muPoints, 3).Right);
  EXPECT_EQ(72, doc.GetPageMediaBox(muPoints, 3).Bottom);
  EXPECT_EQ(200, doc.GetPageMediaBox(muPoints, 1).Right);
}

TEST(ComponentPageOps, MediaBoxIsLeftAloneOnAPageWithout) {
  TDoc doc;
  doc.SetMeasurementUnit(muPoints);
  ASSERT_TRUE(doc.LoadFromStream(Tagged({"A"}, ""), ""));
  // The page inherits nothing and has no box, so the call adds none.
  doc.SetPageMediaBox("1", vnPDFUtils::TvnRect{0, 0, 50, 50});
  TvnPDPage* page = doc.PDDoc()->GetPage(1);
  EXPECT_EQ(nullptr, page->GetDict()->LookUp("MediaBox"));
}

TEST(ComponentPageOps, MaskRectFlagsOnlyPagesTheDocumentHas) {
  std::vector<uint32_t> messages;
  TDoc none;
  none.OnLinkedControlMessage = [&](TvnCustomPDFDocument*, uint32_t AMsg) { messages.push_back(AMsg); };
  // With no document nothing is flagged, yet one redraw message is still sent.
  none.MaskRect(7, TvnIntRect{0, 0, 10, 10}, 0xFF);
  EXPECT_TRUE(none.NeedsRedraw().empty());
  EXPECT_EQ(std::vector<uint32_t>{kMsgNeedsRedraw}, messages);

  TDoc doc;
  doc.SetMeasurementUnit(muPoints);
  ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B"}), ""));
  // Negative, zero, past-the-end and very large page numbers flag nothing.
  for (int32_t page : {-5, 0, 3, 1 << 30}) doc.MaskRect(page, TvnIntRect{0, 0, 10, 10}, 0xFF);
  EXPECT_TRUE(doc.NeedsRedraw().empty());
  doc.MaskRect(2, TvnIntRect{10, 10, 50, 60}, 0x0000FF);
  // The flags are indexed by page number, so two pages give a size of 3 with index 0 unused; only
  // page 2 is set.
  ASSERT_EQ(3u, doc.NeedsRedraw().size());
  EXPECT_TRUE(doc.NeedsRedraw()[2]);
  EXPECT_FALSE(doc.NeedsRedraw()[1]);
}

TEST(ComponentPageOps, TransitionsAndThumbnailsGoIntoThePage) {
  TDoc doc;
  ASSERT_TRUE(doc.LoadFromStream(Tagged({"A", "B"}), ""));
  struct Case {
    TvnTransitionEffect Effect;
    std::string Expected;
  };
  // The same page is set repeatedly, and each call replaces its /Trans. teNone is written as /S
  // /R, and the Wipe and Glitter directions are given as /Di angles (bottom-to-top 90,
  // top-to-bottom 270, top-left-to-bottom-right 315).
  const std::vector<Case> cases = {
      {teNone, "/D 1.5 /S /R"},
      {teSplitVerticalOutward, "/D 1.5 /S /Split /Dm /V /M /O"},
      {teSplitHorizontalInward, "/D 1.5 /S /Split /Dm /H /M /I"},
      {teBlindsHorizontal, "/D 1.5 /S /Blinds /Dm /H"},
      {teBoxInward, "/D 1.5 /S /Box /M /I"},
      {teWipeBottomToTop, "/D 1.5 /S /Wipe /Di 90"},
      {teWipeTopToBottom, "/D 1.5 /S /Wipe /Di 270"},
      {teGlitterTopLeftToBottomRight, "/D 1.5 /S /Glitter /Di 315"},
      {teDissolve, "/D 1.5 /S /Dissolve"},
  };
  for (const Case& c : cases) {
    doc.SetPageTransitionEffect("2", 1.5f, c.Effect);
    TvnPDBaseObject* trans = doc.PDDoc()->GetPage(2)->GetDict()->LookUp("Trans");
    ASSERT_TRUE(trans && trans->IsDict());
    EXPECT_EQ("<</Type /Trans " + c.Expected + " >>", pdftest::Written(*trans));
    // The page's display duration goes with it.
    EXPECT_EQ("1.5", pdftest::Written(*doc.PDDoc()->GetPage(2)->GetDict()->LookUp("Dur")));
  }

  TvnBitmap bmp;
  bmp.SetWidth(3);
  bmp.SetHeight(2);
  ASSERT_NE(nullptr, bmp.Canvas());
  // Page numbers outside 1..2 throw before anything is written.
  EXPECT_THROW(doc.AddThumbnail(3, bmp), EInvalidPageError);
  EXPECT_THROW(doc.AddThumbnail(0, bmp), EInvalidPageError);
  doc.AddThumbnail(1, bmp);
  TvnPDBaseObject* thumb = doc.PDDoc()->GetPage(1)->GetDict()->LookUp("Thumb");
  ASSERT_TRUE(thumb && thumb->IsStream());
  auto* stream = static_cast<TvnPDStream*>(thumb);
  const std::string dict = pdftest::Written(*stream->GetDict());
  // The thumbnail stream's dictionary carries the bitmap's 3 x 2 size and an RGB color space.
  EXPECT_NE(std::string::npos, dict.find("/Width 3")) << dict;
  EXPECT_NE(std::string::npos, dict.find("/Height 2")) << dict;
  EXPECT_NE(std::string::npos, dict.find("/ColorSpace /DeviceRGB")) << dict;
  // Only the page named gets a thumbnail.
  EXPECT_EQ(nullptr, doc.PDDoc()->GetPage(2)->GetDict()->LookUp("Thumb"));
}

TEST(ComponentPageOps, WithoutADocumentNothingHappens) {
  TDoc doc;
  // No call throws, not even the file-sourced copies below; the component stays unloaded with zero
  // pages.
  doc.DeletePages("1");
  doc.MovePage(1, 2);
  doc.RotatePages("1", raCW90);
  doc.SetPageCropBox("1", {});
  doc.SetPageMediaBox("1", {});
  doc.SetPageTransitionEffect("1", 1, teDissolve);
  doc.InsertPagesFrom(fs::path("/nonexistent.pdf"), "1", 0);
  doc.AppendPagesFrom(fs::path("/nonexistent.pdf"), "1");
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(0, doc.GetPageCount());
}
