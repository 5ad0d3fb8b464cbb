// The extended component's own operations: the font list, annotations, file
// attachments, document and page actions, blank pages and stitching.
#include "pdf/component/vn_pdf_doc.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"

namespace fs = std::filesystem;
using pdftest::BuildPdf;

namespace {

// This one Helvetica dictionary is reused as several distinct font objects. They differ only by
// object number.
const char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Two pages: page 1 uses fonts 5 and 6, page 2 font 7.
std::string TwoPagesWithFonts() {
  // Objects are numbered from 1 in list order: pages 3 and 4, Helvetica as 5 and 6, and Arial
  // (TrueType) as 7.
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
                   ">> >> >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> >>",
                   kFont, kFont, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>"});
}

// One page of 612 x 792 points holding APageEntries.
std::string OnePage(const std::string& APageEntries, const std::vector<std::string>& AMore = {}) {
  // The page is object 3, so the first entry of AMore becomes object 4.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + APageEntries + " >>"};
  objects.insert(objects.end(), AMore.begin(), AMore.end());
  return BuildPdf(objects);
}

std::string Stream(const std::string& AData) {
  return "<< /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// The component's document written out in full.
std::string Saved(TvnCustomPDFDocument& ADoc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  ADoc.SaveToStream(out, false);
  return out->GetMemStore()->Data();
}

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
 public:
  // The process id plus a per-process counter keeps several TempDir objects in one test run apart.
  // The folder is created here, and the destructor removes it with its contents.
  TempDir() : FPath(fs::temp_directory_path() / ("sv_ex_doc_" + std::to_string(::getpid()) + "_" +
                                                 std::to_string(++FCount))) {
    fs::create_directories(FPath);
  }
  ~TempDir() { fs::remove_all(FPath); }
  const fs::path& Path() const { return FPath; }
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(FPath)) out.insert(e.path().filename().string());
    return out;
  }

 private:
  // A single counter is shared by every TempDir, incremented before each use.
  static inline int FCount = 0;
  fs::path FPath;
};

}  // namespace

// With nothing loaded, each getter returns null or empty, and each change does nothing without
// throwing.
TEST(ExPDFDocument, WithoutADocumentEveryOperationDoesNothing) {
  TvnPDFDocument doc;
  EXPECT_EQ(nullptr, doc.GetFontList());
  EXPECT_EQ(nullptr, doc.GetFontList(1));
  EXPECT_EQ(nullptr, doc.GetAnnotations(1));
  EXPECT_TRUE(doc.GetEmbeddedFileNames().empty());
  TvnPDFSquareAnnotation square;
  doc.InsertAnnotation(&square, 1);
  doc.RemoveAnnotation(1, 0);
  doc.RemoveAnnotation(1, &square);
  doc.Stitch(1, 2);
  doc.StitchSideBySide(1, 2);
  doc.SetXMLMetadata("<x/>");
  TvnCustomPDFInfo info(vnExPDFDoc::scDublinCore);
  info.SetName(u"title");
  doc.AddCustomPDFInfo(info);
  TvnPDFPageLevelAction pageAction;  // no action at all
  doc.AddPageLevelAction(&pageAction, 1);
  TvnPDFDocumentLevelAction docAction;
  doc.AddDocumentLevelAction(&docAction);
  doc.RemoveExistingDocActions(vnExPDFDoc::aatBeforeDocClose);
  doc.RemoveExistingPageActions(1, vnExPDFDoc::aatBeforePageOpen);
  TempDir dir;
  // Saving attachments with no document writes nothing into the folder.
  doc.SaveFileAttachmentTo(dir.Path());
  EXPECT_TRUE(dir.Names().empty());
  // The document is still not loaded, so none of the calls above created a document.
  EXPECT_FALSE(doc.IsLoaded());
}

TEST(ExPDFDocument, FontListIsMadeOnceAndGoesWithItsDocument) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(TwoPagesWithFonts(), ""));
  TvnPDFFontList* all = doc.GetFontList();
  ASSERT_NE(nullptr, all);
  // The list covers every page's fonts: 5 and 6 from page 1 and 7 from page 2, with Arial third.
  ASSERT_EQ(3u, all->Count());
  EXPECT_EQ("Arial", all->Items(2)->GetBaseFont());
  // The page number is not consulted once the list exists.
  EXPECT_EQ(all, doc.GetFontList(2));
  EXPECT_EQ(3u, doc.GetFontList(2)->Count());

  // A fresh component whose first call names page 2 keeps that page's list.
  TvnPDFDocument other;
  ASSERT_TRUE(other.LoadFromStream(TwoPagesWithFonts(), ""));
  // The first call asked for page 2, so the cached list holds only Arial. The call without a page
  // returns that same list.
  ASSERT_EQ(1u, other.GetFontList(2)->Count());
  EXPECT_EQ(1u, other.GetFontList()->Count());
  EXPECT_EQ("TrueType", other.GetFontList()->Items(0)->GetFontType());
  // A page without fonts: an empty list.
  TvnPDFDocument bare;
  ASSERT_TRUE(bare.LoadFromStream(OnePage(""), ""));
  // A page without fonts gives an empty list, not null.
  EXPECT_EQ(0u, bare.GetFontList(1)->Count());

  // Another document, and a reset, drop the list that pointed into the old one.
  ASSERT_TRUE(other.LoadFromStream(
      OnePage("/Resources << /Font << /F9 4 0 R >> >>", {kFont}), ""));
  ASSERT_EQ(1u, other.GetFontList()->Count());
  EXPECT_EQ("Type1", other.GetFontList()->Items(0)->GetFontType());
  other.Reset();
  // After Reset, an empty list is returned rather than null.
  EXPECT_EQ(0u, other.GetFontList()->Count());
}

TEST(ExPDFDocument, AnnotationsOfAPageSkipWidgets) {
  TvnPDFDocument doc;
  // The four annotations are a link, a text-field widget, a highlight and a file attachment. Only
  // the widget is left out.
  ASSERT_TRUE(doc.LoadFromStream(
      OnePage("/Annots [4 0 R 5 0 R 6 0 R 7 0 R]",
              {"<< /Type /Annot /Subtype /Link /Rect [10 10 50 30] /A << /S /URI /URI (http://x) >> >>",
               "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [60 10 90 30] >>",
               "<< /Type /Annot /Subtype /Highlight /Rect [10 40 50 60] /QuadPoints [10 60 50 60 10 40 50 40] >>",
               "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /FS << /F (a.txt) >> >>"}),
      ""));
  std::unique_ptr<TvnAnnotationList> list = doc.GetAnnotations(1);
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(3u, list->Count());
  EXPECT_NE(nullptr, dynamic_cast<TvnPDFLinkAnnotation*>(list->Items(0)));
  // typeid must match exactly, so a highlight is read as the plain annotation class, not a
  // subclass.
  EXPECT_EQ(typeid(TvnPDFAnnotation), typeid(*list->Items(1)));
  EXPECT_EQ(vnExPDFDoc::annotHighlight, list->Items(1)->GetAnnotType());
  auto* file = dynamic_cast<TvnPDFFileAttachment*>(list->Items(2));
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(u"a.txt", file->GetFileName());
  // A link read back hands out its action once.
  auto* link = static_cast<TvnPDFLinkAnnotation*>(list->Items(0));
  ASSERT_NE(nullptr, link->GetAction());
  EXPECT_EQ(link->GetAction(), link->GetAction());
  // The document has one page.
  EXPECT_THROW(doc.GetAnnotations(2), EInvalidPageError);
}

TEST(ExPDFDocument, InsertAnnotationConvertsFromTheComponentUnit) {
  struct TCase {
    TvnMeasurementUnit Unit;
    double Factor;  // points per unit
  };
  // muMM's factor is 72 / 25.4 points per millimetre, and muTwips' is 1/20 of a point.
  for (const TCase& c : {TCase{muPoints, 1}, TCase{muInches, 72}, TCase{muMM, 2.83464}, TCase{muTwips, 0.05}}) {
    SCOPED_TRACE(c.Unit);
    TvnPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(OnePage(""), ""));
    doc.SetMeasurementUnit(c.Unit);
    TvnPDFSquareAnnotation square;
    // Dividing by the factor makes every case describe the same rectangle in points: 100, 200,
    // 300, 250 from the top. Flipped against the 792 pt height, 200 becomes 592 and 250 becomes
    // 542.
    square.Annot()->SetRect(TvnPDRect(100 / c.Factor, 200 / c.Factor, 300 / c.Factor, 250 / c.Factor));
    doc.InsertAnnotation(&square, 1);
    // A plain description is not added.
    TvnPDFAnnotation plain(nullptr);
    doc.InsertAnnotation(&plain, 1);
    EXPECT_THROW(doc.InsertAnnotation(&square, 2), EInvalidPageError);
    const std::string bytes = Saved(doc);
    TvnPDFDocument back;
    ASSERT_TRUE(back.LoadFromStream(bytes, ""));
    std::unique_ptr<TvnAnnotationList> list = back.GetAnnotations(1);
    // Only the square is stored. The plain description and the call for page 2 added nothing.
    ASSERT_EQ(1u, list->Count());
    // Stored in PDF user space: y from the bottom of the 792 pt page.
    EXPECT_NE(std::string::npos, bytes.find("/Rect [ 100 592 300 542 ]")) << bytes.substr(0, 2000);
  }
}

TEST(ExPDFDocument, RemoveAnnotationByIndexAndByDescription) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(OnePage("/Annots [4 0 R 5 0 R]",
                                         {"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (one) >>",
                                          "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /Contents (two) >>"}),
                                 ""));
  std::unique_ptr<TvnAnnotationList> list = doc.GetAnnotations(1);
  ASSERT_EQ(2u, list->Count());
  // The annotation is removed through the same description object the list handed out. The page's
  // original /Annots array must then be gone from the saved bytes.
  doc.RemoveAnnotation(1, list->Items(1));
  std::string bytes = Saved(doc);
  EXPECT_EQ(std::string::npos, bytes.find("/Annots [4 0 R 5 0 R]"));
  TvnPDFDocument again;
  ASSERT_TRUE(again.LoadFromStream(bytes, ""));
  ASSERT_EQ(1u, again.GetAnnotations(1)->Count());
  EXPECT_EQ(u"one", again.GetAnnotations(1)->Items(0)->GetContents());
  // Removal by index 0 takes out the remaining annotation.
  again.RemoveAnnotation(1, 0);
  TvnPDFDocument empty;
  ASSERT_TRUE(empty.LoadFromStream(Saved(again), ""));
  EXPECT_EQ(0u, empty.GetAnnotations(1)->Count());
}

namespace {

// Embedded files "e.txt" (name tree), then on page 1 attachments named
// by ANames with the data "0", "1", ...
std::string WithAttachments(const std::vector<std::string>& ANames) {
  // Object 4 is the name-tree file spec and object 5 its data. Each attachment then takes two
  // numbers, the annotation at 6 + 2i and its stream at 7 + 2i. For example, i = 1 gives
  // annotation 8 and stream 9.
  std::vector<std::string> more = {"<< /F (e.txt) /EF << /F 5 0 R >> >>", Stream("embedded")};
  std::string annots;
  for (size_t i = 0; i < ANames.size(); ++i) {
    const size_t annot = 6 + 2 * i;
    annots += std::to_string(annot) + " 0 R ";
    more.push_back("<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /FS << /Type /Filespec /F (" +
                   ANames[i] + ") /EF << /F " + std::to_string(annot + 1) + " 0 R >> >> >>");
    more.push_back(Stream(std::to_string(i)));
  }
  // The catalog, Pages and page objects are put first so they are objects 1 to 3, which the
  // numbers worked out above rely on.
  return BuildPdf([&] {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(e) 4 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
  }());
}

}  // namespace

TEST(ExPDFDocument, AttachmentsSavedIntoAFolderNeverOverwriteNorLeaveIt) {
  struct TCase {
    std::vector<std::string> Names;
    std::set<std::string> Existing;
    const char* Handler;  // the name the handler gives, or none
    std::set<std::string> Made;  // beside the existing files and e.txt
  };
  // The expected names show the copy number rising across one save, not per name. In the path
  // case, the second "x" takes x_Copy1, and the second name that falls back to "attachment" takes
  // attachment_Copy2.
  const TCase kCases[] = {
      {{"a.txt", "a.txt"}, {"a.txt"}, nullptr, {"a_Copy1.txt", "a_Copy2.txt"}},
      {{"a.txt", "a.txt"}, {}, "b.txt", {"b.txt", "b_Copy1.txt"}},
      {{"../x", "/tmp/x", "dir\\\\y", "dir#5Cz", "..", ""}, {}, nullptr,
       {"x", "x_Copy1", "y", "z", "attachment", "attachment_Copy2"}},
      // The counter is stepped past copies that are already there.
      {{"c", "c"}, {"c", "c_Copy1"}, nullptr, {"c_Copy2", "c_Copy3"}},
      {{"n.txt"}, {}, "../../escape.txt", {"escape.txt"}},
      // A name longer than the folder takes (255 bytes) is cut, its
      // extension kept, and the files after it are saved too.
      {{std::string(296, 'n') + ".txt", std::string(296, 'n') + ".txt", "after.txt"},
       {},
       nullptr,
       {std::string(251, 'n') + ".txt", std::string(240, 'n') + "_Copy1.txt", "after.txt"}},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Names.front());
    TvnPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(WithAttachments(c.Names), ""));
    TempDir dir;
    // Each file that already exists holds "kept", so overwriting shows up in the content check
    // below.
    for (const std::string& e : c.Existing) std::ofstream(dir.Path() / e) << "kept";
    std::vector<std::u16string> asked;
    if (c.Handler) {
      const std::string handler = c.Handler;
      // The handler copies its name by value, because the case's const char* has to outlive the
      // callback. asked is captured by reference so the test can read it afterwards.
      doc.OnAttachmentNameChange = [&asked, handler](TvnCustomPDFDocument*, const std::u16string& AName,
                                                     std::u16string& ANewName) {
        asked.push_back(AName);
        ANewName.assign(handler.begin(), handler.end());
      };
    }
    doc.SaveFileAttachmentTo(dir.Path());
    std::set<std::string> expected = c.Made;
    expected.insert(c.Existing.begin(), c.Existing.end());
    // The name-tree file e.txt is saved on every run, next to the page attachments.
    expected.insert("e.txt");
    EXPECT_EQ(expected, dir.Names());
    for (const std::string& e : c.Existing) EXPECT_EQ("kept", ReadFile(dir.Path() / e));
    EXPECT_EQ("embedded", ReadFile(dir.Path() / "e.txt"));
    if (c.Handler) {
      // The handler is asked once per page attachment. The name-tree file is not among those
      // counts.
      EXPECT_EQ(c.Names.size(), asked.size());
    }
  }
  // Attachment order: the second a.txt holds "1".
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(WithAttachments({"a.txt", "a.txt"}), ""));
  TempDir dir;
  doc.SaveFileAttachmentTo(dir.Path());
  // Attachments are written in page order, so the first a.txt keeps its name and holds "0".
  EXPECT_EQ("0", ReadFile(dir.Path() / "a.txt"));
  EXPECT_EQ("1", ReadFile(dir.Path() / "a_Copy1.txt"));
  // A folder that is not there: the file-creation error.
  EXPECT_THROW(doc.SaveFileAttachmentTo(dir.Path() / "missing"), PDDocExceptions::ExFileCreateError);
}

TEST(ExPDFDocument, AttachmentsIntoAStreamAskTheHandlerAndIgnoreItsName) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(WithAttachments({"a.txt", "b.txt", "c.txt"}), ""));
  std::vector<std::u16string> asked;
  doc.OnAttachmentNameChange = [&asked](TvnCustomPDFDocument*, const std::u16string& AName, std::u16string& ANew) {
    asked.push_back(AName);
    ANew = u"ignored";
  };
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveFileAttachmentTo(out.get());
  // Saving to a stream concatenates the data with no separators: the name-tree file first, then
  // each attachment in page order.
  EXPECT_EQ("embedded012", out->GetMemStore()->Data());
  EXPECT_EQ((std::vector<std::u16string>{u"a.txt", u"b.txt", u"c.txt"}), asked);
  // Only name-tree entries are listed as embedded files. Page attachments are not.
  ASSERT_EQ(1u, doc.GetEmbeddedFileNames().size());
  EXPECT_EQ("e.txt", doc.GetEmbeddedFileNames()[0].Name);
}

TEST(ExPDFDocument, DocumentAndPageActions) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(OnePage(""), ""));
  doc.SetMeasurementUnit(muPoints);
  TvnPDFGoToAction open(1, dtFitH, 100);
  TvnPDFJavaScriptAction script;
  script.SetJavaScript(u"app.alert('closing')");
  TvnPDFDocumentLevelAction docAction;
  docAction.SetOpenAction(&open);
  docAction.SetAdditionalAction(&script);
  // The before-close trigger is stored under /WC, which the checks below look for.
  docAction.SetTriggerType(vnExPDFDoc::aatBeforeDocClose);
  doc.AddDocumentLevelAction(&docAction);
  TvnPDFURIAction uri;
  uri.SetURI(u"http://example.com/page");
  TvnPDFPageLevelAction pageAction;
  pageAction.SetAdditionalAction(&uri);
  pageAction.SetTriggerType(vnExPDFDoc::aatAfterPageClose);
  doc.AddPageLevelAction(&pageAction, 1);
  // The document has one page.
  EXPECT_THROW(doc.AddPageLevelAction(&pageAction, 2), EInvalidPageError);
  // The before-open trigger removes nothing.
  doc.RemoveExistingDocActions(vnExPDFDoc::aatBeforeDocOpen);
  std::string bytes = Saved(doc);
  EXPECT_NE(std::string::npos, bytes.find("/OpenAction")) << bytes;
  EXPECT_NE(std::string::npos, bytes.find("/WC")) << bytes;
  EXPECT_NE(std::string::npos, bytes.find("/FitH")) << bytes;
  EXPECT_NE(std::string::npos, bytes.find("http://example.com/page")) << bytes;

  TvnPDFDocument again;
  ASSERT_TRUE(again.LoadFromStream(bytes, ""));
  // Removing the before-close trigger deletes /WC but leaves /OpenAction, so only the additional
  // action of that trigger goes.
  again.RemoveExistingDocActions(vnExPDFDoc::aatBeforeDocClose);
  again.RemoveExistingPageActions(1, vnExPDFDoc::aatAfterPageClose);
  bytes = Saved(again);
  EXPECT_EQ(std::string::npos, bytes.find("/WC")) << bytes;
  EXPECT_EQ(std::string::npos, bytes.find("http://example.com/page")) << bytes;
  EXPECT_NE(std::string::npos, bytes.find("/OpenAction")) << bytes;
}

TEST(ExPDFDocument, BlankPages) {
  struct TCase {
    TvnMeasurementUnit Unit;
    double Width, Height;
  };
  // Blank pages are inserted with the component's unit. 8.5 x 11 inches is 612 x 792 points.
  for (const TCase& c : {TCase{muPoints, 595, 842}, TCase{muInches, 8.5, 11}, TCase{muMM, 210, 297}}) {
    SCOPED_TRACE(c.Unit);
    TvnPDFDocument doc;
    doc.SetMeasurementUnit(c.Unit);
    // Inserting into an empty component creates a document.
    doc.InsertBlankPageAt(0, c.Width, c.Height);
    ASSERT_TRUE(doc.IsLoaded());
    ASSERT_EQ(1, doc.GetPageCount());
    const vnPDFUtils::TvnRect box = doc.GetPageMediaBox(c.Unit, 1);
    EXPECT_NEAR(c.Width, box.Right - box.Left, 1e-6);
    // abs is used because the order of Top and Bottom in the returned box is not fixed by this
    // check.
    EXPECT_NEAR(c.Height, std::abs(box.Bottom - box.Top), 1e-6);
  }
  // After page 1 of a loaded document, then first.
  TvnPDFDocument doc;
  doc.SetMeasurementUnit(muPoints);
  ASSERT_TRUE(doc.LoadFromStream(OnePage(""), ""));
  // Index 1 inserts after the loaded page. Index 0 then puts the 300-wide page first, giving
  // widths of 300, 612 and 100.
  doc.InsertBlankPageAt(1, 100, 200);
  doc.InsertBlankPageAt(0, 300, 400);
  ASSERT_EQ(3, doc.GetPageCount());
  EXPECT_EQ(300, doc.GetPageSize(1, muPoints).Width);
  EXPECT_EQ(612, doc.GetPageSize(2, muPoints).Width);
  EXPECT_EQ(100, doc.GetPageSize(3, muPoints).Width);
  TvnPDFDocument back;
  ASSERT_TRUE(back.LoadFromStream(Saved(doc), ""));
  EXPECT_EQ(3, back.GetPageCount());
}

TEST(ExPDFDocument, StitchChecksItsPages) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(TwoPagesWithFonts(), ""));
  // The document has pages 1 and 2, so both 3 and 0 are out of range.
  EXPECT_THROW(doc.Stitch(1, 3), EInvalidPageError);
  EXPECT_THROW(doc.StitchSideBySide(0, 1), EInvalidPageError);
  doc.StitchSideBySide(1, 2);
  EXPECT_EQ(2, doc.GetPageCount());
  // Page 1 becomes 612 + 612 = 1224 points wide, and the page count stays at 2.
  EXPECT_EQ(1224, doc.GetPageSize(1, muPoints).Width);
}

TEST(ExPDFDocument, AttachmentNamedOnlyByItsUnicodeName) {
  TvnPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(
      OnePage("/Annots [4 0 R]", {"<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 20 20] /FS << /Type /Filespec "
                                  "/UF <FEFF00E9002E007400780074> /EF << /F 5 0 R >> >> >>",
                                  Stream("unicode")}),
      ""));
  std::u16string asked;
  doc.OnAttachmentNameChange = [&asked](TvnCustomPDFDocument*, const std::u16string& AName, std::u16string&) {
    asked = AName;
  };
  TempDir dir;
  doc.SaveFileAttachmentTo(dir.Path());
  EXPECT_EQ(u"\u00E9.txt", asked);
  // On disk, the file is named with the UTF-8 bytes of the name the handler saw.
  EXPECT_EQ("unicode", ReadFile(dir.Path() / "\xC3\xA9.txt"));
}
