// The members of the base document, the document and the page that store a
// value, answer a constant or do nothing, with the ones that act: the
// document ID, the NeedAppearances flag, the copy of the loaded file, the
// first outline item, the CMap folder, the signature counts, the
// transition and thumbnail of a page, and the resources shared by the pages
// under one node.
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_doc_info.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_inherited_property.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_matrix.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"
#include "tests/pdf/document/document_test_util.h"

namespace fs = std::filesystem;
using pdftest::BuildPdf;

namespace {

using documenttest::Load;
using documenttest::Saved;

// Reads a whole file in binary mode and answers its bytes as one string, so copies and saves can
// be compared with the source byte for byte.
std::string ReadFile(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own folder under the system temp folder. The folder name carries the process
// id so that separate runs do not collide, and the folder is removed with everything in it
// afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("sv_doc_members_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  fs::path FDir;
};

// Both pages sit under one node whose Resources name font F1. Only the second page carries a
// Resources entry of its own, and it is empty; the first page inherits the node's.
const std::vector<std::string> kTwoPages = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << /Font << /F1 5 0 R >> >> >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
};

}  // namespace

TEST(BaseDocMembers, ConstantsAndNoOperations) {
  auto doc = Load(BuildPdf(kTwoPages));
  TvnPDBaseDoc& base = *doc->GetBaseDoc();
  // CloseDocument on the base document is one of the no-ops: the page count read at the end still
  // answers 2.
  base.CloseDocument();
  base.ForceIntermediateSave();
  base.SetMaxDocStorage(10);
  bool called = false;
  // The callback sets called and returns true to go on. Because called stays false,
  // EnumerateObjects visits nothing.
  base.EnumerateObjects([&](TvnPDBaseObject*) { return called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(base.GetHintTable(), nullptr);
  EXPECT_EQ(base.GetMajorVersion(), 0);
  EXPECT_EQ(base.GetMinorVersion(), 0);
  EXPECT_FALSE(base.IsFullCompressed());
  EXPECT_FALSE(base.IsLinearized());
  EXPECT_FALSE(base.IsPartialCompressed());
  // A lookup by a reference string answers null, even though object 1 exists in the file.
  EXPECT_EQ(base.GetObject(std::string("1 0 R")), nullptr);
  // The writer lives only while a save runs; the no-op saves write nothing.
  EXPECT_EQ(base.GetWriter(), nullptr);
  // None of the three base saves writes anything: the stream stays empty. The document's own save
  // through Saved still produces bytes.
  base.SaveDocument();
  base.SaveDocument(TvnPDSaveOptions{});
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  base.SaveDocument(RefPtr<TvnBaseStream>(out), TvnPDSaveOptions{});
  EXPECT_TRUE(out->GetMemStore()->Data().empty());
  EXPECT_FALSE(Saved(*doc).empty());
  EXPECT_EQ(base.GetWriter(), nullptr);
  // The document still reads after them.
  EXPECT_EQ(doc->GetPageCount(), 2);
}

// Only a boolean true counts. A missing AcroForm, a missing key, false and the integer 1 all read
// as false.
TEST(BaseDocMembers, NeedAppearanceReadsTheAcroFormFlag) {
  struct {
    const char* AcroForm;
    bool Expected;
  } cases[] = {{"", false}, {"/AcroForm << /Fields [] >>", false},
               {"/AcroForm << /NeedAppearances true >>", true}, {"/AcroForm << /NeedAppearances false >>", false},
               {"/AcroForm << /NeedAppearances 1 >>", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.AcroForm);
    auto doc = Load(BuildPdf({std::string("<< /Type /Catalog /Pages 2 0 R ") + c.AcroForm + " >>",
                              "<< /Type /Pages /Kids [] /Count 0 >>"}));
    EXPECT_EQ(doc->GetBaseDoc()->GetNeedAppearance(), c.Expected);
  }
}

TEST(BaseDocMembers, SetDocIdAddsOrReplacesTheTwoStrings) {
  struct {
    const char* Trailer;
    const char* Written;  // the ID entry of the saved trailer, or "" for none
  } cases[] = {
      {"", "/ID [ <414243> <00FF> ]"},
      {"/ID [<01> <02>]", "/ID [ <414243> <00FF> ]"},
      {"/ID [<01>]", "/ID [ <414243> <00FF> ]"},
      {"/ID (not an array)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Trailer);
    auto doc = Load(BuildPdf(kTwoPages, c.Trailer));
    // The permanent ID contains a NUL byte, so it is built with an explicit length of two; a plain
    // C string would end at that byte.
    doc->GetBaseDoc()->SetDocID("ABC", std::string("\x00\xFF", 2));
    std::string instance, permanent;
    doc->GetBaseDoc()->GetDocID(instance, permanent);
    const std::string saved = Saved(*doc);
    // A non-empty Written means an ID array is expected, and the getter must then answer exactly
    // the bytes that were given.
    if (*c.Written) {
      EXPECT_EQ(instance, "ABC");
      EXPECT_EQ(permanent, std::string("\x00\xFF", 2));
      // On failure the message prints the saved file from the trailer onward.
      EXPECT_NE(saved.find(c.Written), std::string::npos) << saved.substr(saved.rfind("trailer"));
    } else {
      EXPECT_EQ(saved.find("/ID ["), std::string::npos);
    }
  }
}

TEST(BaseDocMembers, FetchedEncryptDictionaryBecomesTheDocumentsOne) {
  // An Encrypt dictionary the trailer does not name, met by a fetch.
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                            "<< /Type /Encrypt /Filter /Standard >>", "<< /Type /Encrypt /Filter /Other >>"}));
  TvnPDBaseDoc& base = *doc->GetBaseDoc();
  // Before any fetch the base document knows no Encrypt dictionary, because the trailer names
  // none.
  EXPECT_EQ(base.GetEncrypt(), nullptr);
  TvnPDBaseObject* fetched = base.GetObject(3);
  ASSERT_NE(fetched, nullptr);
  // Fetching object 3 makes it the document's Encrypt dictionary, and fetching it again answers
  // the same object.
  EXPECT_EQ(base.GetEncrypt(), fetched);
  EXPECT_EQ(base.GetObject(3), fetched);
  // A second one does not replace it.
  EXPECT_NE(base.GetObject(4), nullptr);
  EXPECT_EQ(base.GetEncrypt(), fetched);
  // An Encrypt dictionary picked up this way does not mark the document as encrypted.
  EXPECT_FALSE(base.GetIsEncrypted());
}

TEST(BaseDocMembers, LinearizationDictionaryIsTheFirstObjectOnly) {
  const std::string lin = "<< /Linearized 1 /L 999 /O 3 /E 100 /N 1 /T 900 /H [0 0] >>";
  struct {
    std::vector<std::string> Objects;
    bool Found;
  } cases[] = {
      {{lin, "<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, true},
      {{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", lin}, false},
  };
  for (const auto& c : cases) {
    std::string pdf = BuildPdf(c.Objects);
    // In this case the linearization dictionary is object 1, so the trailer's Root is moved to the
    // catalog at object 2. The text that is replaced is exactly 11 characters long.
    if (c.Found) pdf = pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 2 0 R");
    auto doc = Load(pdf);
    TvnPDBaseObject* l = doc->GetBaseDoc()->GetLinearized();
    EXPECT_EQ(l != nullptr, c.Found);
    if (!l) continue;
    EXPECT_TRUE(static_cast<TvnPDDictionary*>(l)->LookUp("Linearized"));
    // A second call answers the same object.
    EXPECT_EQ(doc->GetBaseDoc()->GetLinearized(), l);
  }
  // The scan stays in the file's head (a hostile file cannot make it read
  // the whole file): a dictionary behind more junk than that is not looked
  // for.
  std::string far = BuildPdf({lin, "<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
  far.replace(far.find("/Root 1 0 R"), 11, "/Root 2 0 R");
  // The junk is inserted right after the header line, ahead of object 1.
  const size_t header = far.find('\n') + 1;
  // One comment line of kLinearizedHeadBytes filler characters, plus the percent sign and a
  // newline, pushes the dictionary past the head that is scanned.
  const std::string junk = "%" + std::string(kLinearizedHeadBytes, 'x') + "\n";
  far.insert(header, junk);
  // The table's offsets and startxref move with the junk.
  for (size_t at = far.find(" 00000 n"); at != std::string::npos; at = far.find(" 00000 n", at + 1)) {
    // The buffer holds ten digits plus the NUL that snprintf writes.
    char moved[11];
    std::snprintf(moved, sizeof moved, "%010zu", size_t(std::stoull(far.substr(at - 10, 10))) + junk.size());
    far.replace(at - 10, 10, moved);
  }
  // sx is placed past the 10 characters of "startxref\n", on the offset digits, which run up to
  // the next newline.
  const size_t sx = far.rfind("startxref\n") + 10;
  const size_t sxEnd = far.find('\n', sx);
  far.replace(sx, sxEnd - sx, std::to_string(std::stoull(far.substr(sx, sxEnd - sx)) + junk.size()));
  auto shifted = Load(far);
  EXPECT_EQ(nullptr, shifted->GetBaseDoc()->GetLinearized());
}

TEST_F(TempDir, CopyToFileCopiesTheLoadedFileByteForByte) {
  // A save would drop the trailing comment, so it tells a raw copy apart from a rewrite.
  const std::string bytes = BuildPdf(kTwoPages) + "% trailing bytes the writer would not keep\n";
  const fs::path in = FDir / "in.pdf", copy = FDir / "copy.pdf", saved = FDir / "saved.pdf";
  std::ofstream(in, std::ios::binary) << bytes;
  TvnPDDocument doc;
  doc.LoadDocument(in);
  // The rotation changes page 1 in memory only; a copy made without changes must still match the
  // input exactly.
  doc.GetPage(1)->SetRotate(90);  // a change the copy leaves out
  doc.CopyToFile(copy, false);
  EXPECT_EQ(ReadFile(copy), bytes);
  // An empty name and a path inside a missing folder fail with different exceptions.
  EXPECT_THROW(doc.CopyToFile("", false), PDBaseExceptions::ExInvalidFileName);
  EXPECT_THROW(doc.CopyToFile(FDir / "no" / "such" / "folder.pdf", false), PDDocExceptions::ExFileCreateError);
  // With the changes: a full save of the document.
  doc.CopyToFile(saved, true);
  TvnPDDocument back;
  back.LoadDocument(saved);
  EXPECT_EQ(back.GetPage(1)->GetRotate(), 90);
  // Loaded from a store, there is no file to copy.
  auto fromStore = Load(bytes);
  // A document loaded from memory has no source file: the copy throws and creates no file.
  EXPECT_THROW(fromStore->CopyToFile(FDir / "x.pdf", false), PDDocExceptions::ExNoSourceFile);
  EXPECT_FALSE(fs::exists(FDir / "x.pdf"));
}

TEST(DocumentMembers, StoredValuesAndTheCMapFolder) {
  TvnPDDocument doc;
  // The CMap path before anything is set, written with backslash separators.
  EXPECT_EQ(doc.GetCMapPath(), ".\\CMAPS\\");
  int authorized = 0;
  // Both callbacks increase the same counter. It is still zero after the load and after Authorize,
  // so neither of those calls fires them.
  doc.SetAuthorizeEvent([&](TvnPDDocument*) { ++authorized; });
  doc.SetOnPageRequest([&](TvnPDDocument*, TvnPDPage*, bool&) { ++authorized; });
  doc.SetCMapDict("dict");
  doc.SetEmbedFonts(true);
  doc.SetCMapPath("/tmp/maps/");
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(BuildPdf(kTwoPages))));
  TvnPDPermissions wanted;
  std::string password;
  doc.Authorize(wanted, password);
  EXPECT_EQ(authorized, 0);  // stored only
  EXPECT_TRUE(doc.GetAuthorizeEvent());
  EXPECT_TRUE(doc.GetOnPageRequest());
  EXPECT_EQ(doc.GetCMapDict(), "dict");
  EXPECT_TRUE(doc.GetEmbedFonts());
  EXPECT_TRUE(doc.GetInlineObjList().empty());
  // kTwoPages has no AcroForm, and the lookup by tab order answers null.
  EXPECT_EQ(doc.GetFormFieldByTabOrder(1, 0), nullptr);
  // The folder reaches the fonts through the base document.
  EXPECT_EQ(doc.GetBaseDoc()->GetCMapFolder(), "/tmp/maps/");
  // Setting the path again after the load is also seen through the base document.
  doc.SetCMapPath("other");
  EXPECT_EQ(doc.GetBaseDoc()->GetCMapFolder(), "other");
}

TEST(DocumentMembers, CreateBookmarkRootMakesTheFirstItemOnce) {
  auto doc = Load(BuildPdf(kTwoPages));
  TvnPDOutlineFlag flag;
  flag.Bold = true;
  // The null destination is cast so that the overload taking a destination is chosen; the call
  // below uses the overload taking an action.
  TvnPDBookmark* first = doc->CreateBookmarkRoot("Chapter", static_cast<TvnPDDestination*>(nullptr), flag);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetTitle(), u"Chapter");
  // The catalog's Outlines dictionary, reached through the raw catalog dictionary, must name the
  // new item as First.
  TvnPDDictionary* outlines = static_cast<TvnPDDictionary*>(static_cast<TvnPDDictionary*>(doc->GetCatalog()->BaseObject())->LookUp("Outlines"));
  ASSERT_NE(outlines, nullptr);
  EXPECT_EQ(outlines->LookUp("First")->GetObjNumber(), first->BaseObject()->GetObjNumber());
  // With outlines there, the other form answers the root and adds nothing.
  TvnPDBookmark* again = doc->CreateBookmarkRoot("Other", static_cast<TvnPDAction*>(nullptr), flag);
  EXPECT_EQ(again, doc->GetCatalog()->GetBookmarkRoot());
  EXPECT_EQ(outlines->LookUp("First")->GetObjNumber(), first->BaseObject()->GetObjNumber());
  TvnPDDocument empty;
  // A document with nothing loaded answers null.
  EXPECT_EQ(empty.CreateBookmarkRoot("x", static_cast<TvnPDAction*>(nullptr), flag), nullptr);
}

TEST(DocumentMembers, DocInfoMetadataAndCustomPropertiesThatChangeNothing) {
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  // The catalog's Metadata points to an XML stream whose Length is computed from the packet, so
  // the stream reads back exactly.
  auto doc = Load(BuildPdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>",
                            "<< /Type /Pages /Kids [] /Count 0 >>",
                            "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" +
                                xmp + "\nendstream"}));
  TvnPDDocInfo* info = doc->GetDocInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetXMLMetaData(), xmp);
  // Neither the custom entry nor the XMP array item changes the XML that the info answers.
  info->AddCustomPDMetadata("Name", "Value", TvnPDCustomInfoSchema::scDublinCore);
  info->SetXMPMetadataArrayItem("ns", "p", "path", 0, "v");
  EXPECT_EQ(info->GetXMLMetaData(), xmp);
}

TEST(SignatureLists, CountsAndTheListsDropWithWhatTheyLend) {
  // There are two signature fields; only "two" has a value, and that value is the signature
  // dictionary at object 6.
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [4 0 R 5 0 R] >>",
      "<< /FT /Sig /T (one) /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R >>",
      "<< /FT /Sig /T (two) /V 6 0 R /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R >>",
      "<< /Type /Sig /Filter /Adobe.PPKLite /Contents <3082> /ByteRange [0 1 2 3] >>",
  }));
  // SignatureCount counts the fields, SignatureFieldCount the signatures.
  EXPECT_EQ(doc->GetSignatureCount(), 2);
  // SignatureFieldCount matches the number of entries in the GetSignatures list.
  EXPECT_EQ(doc->GetSignatureFieldCount(), int32_t(doc->GetSignatures()->GetCount()));
  EXPECT_TRUE(doc->GetIsSigned());
  // Removing the signed field frees its object: the lists are made again.
  doc->RemoveFormField(1, "two");
  EXPECT_FALSE(doc->GetIsSigned());
  EXPECT_EQ(doc->GetSignatureCount(), 1);
  // Closing frees the catalog and its fields with it.
  doc->CloseDocument();
  EXPECT_FALSE(doc->GetIsSigned());
  EXPECT_EQ(doc->GetSignatureCount(), 0);
  EXPECT_EQ(doc->GetDocInfo(), nullptr);
}

TEST_F(TempDir, ExportToFdfWritesTheFormData) {
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [4 0 R] >>",
      "<< /FT /Tx /T (name) /V (Ada) /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R >>",
  }));
  // The text field's value must appear in a file that starts with the FDF header.
  EXPECT_TRUE(doc->ExportToFDF(FDir / "out.fdf"));
  const std::string fdf = ReadFile(FDir / "out.fdf");
  EXPECT_EQ(fdf.rfind("%FDF-", 0), 0u);
  EXPECT_NE(fdf.find("(Ada)"), std::string::npos) << fdf;
}

TEST(PageMembers, TransitionThumbnailAndTheMembersThatDoNothing) {
  auto doc = Load(BuildPdf(kTwoPages));
  TvnPDPage* page = doc->GetPage(1);
  struct {
    TvnPDTransitionEffect Effect;
    const char* Written;
  } cases[] = {
      {TvnPDTransitionEffect::teWipeTopToBottom, "<</Type/Trans/D 2/S/Wipe/Di 270>>"},
      {TvnPDTransitionEffect::teSplitVerticalOutward, "<</Type/Trans/D 2/S/Split/Dm/V/M/O>>"},
      {TvnPDTransitionEffect::teBoxInward, "<</Type/Trans/D 2/S/Box/M/I>>"},
      {TvnPDTransitionEffect::teNone, "<</Type/Trans/D 2/S/R>>"},
      {static_cast<TvnPDTransitionEffect>(99), "<</Type/Trans/D 2/S/R>>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Written);
    // Each round sets a new effect with a duration of 2 on the same page.
    page->SetPageTransitionEffect(2, c.Effect);
    std::string trans = pdftest::Written(*page->GetDict()->LookUp("Trans"));
    trans.erase(std::remove(trans.begin(), trans.end(), ' '), trans.end());
    std::string expected = c.Written;
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(trans, expected);
    // Each key once: set again, the entries are replaced.
    EXPECT_EQ(page->GetDuration(), 2);
  }
  // A duration that is no number of seconds is left out.
  TvnPDPage* second = doc->GetPage(2);
  // A negative duration leaves the page with no Dur entry and the Trans dictionary with no D
  // entry.
  second->SetPageTransitionEffect(-1, TvnPDTransitionEffect::teDissolve);
  EXPECT_EQ(second->GetDict()->LookUp("Dur"), nullptr);
  EXPECT_EQ(static_cast<TvnPDDictionary*>(second->GetDict()->LookUp("Trans"))->LookUp("D"), nullptr);

  // A 2 by 1 thumbnail at three bytes per pixel makes six bytes of data. They are stored as a
  // stream under Thumb with an integer Width.
  page->AddThumbnail(std::string(2 * 1 * 3, '\x7F'), 2, 1);
  TvnPDBaseObject* thumb = page->GetDict()->LookUp("Thumb");
  ASSERT_TRUE(thumb && thumb->IsStream());
  TvnPDDictionary* td = static_cast<TvnPDStream*>(thumb)->GetDict();
  EXPECT_TRUE(td->LookUp("Width")->IsInteger());
  EXPECT_EQ(static_cast<TvnPDStream*>(thumb)->ReadAllData(), std::string(6, '\x7F'));

  // GetDefaultCTM, ReplaceContents and the four resource enumerations belong to the do-nothing
  // members; none of the callbacks runs.
  TvnPDMatrix ctm;
  page->GetDefaultCTM(ctm);
  page->ReplaceContents();
  int calls = 0;
  auto count = [&](TvnPDBaseObject*) { return ++calls > 0; };
  page->EnumColorSpaceResources(count);
  page->EnumFontResources(count);
  page->EnumProcSetResources(count);
  page->EnumXObjectResources(count);
  EXPECT_EQ(calls, 0);
  // FreeResources clears the page's LMemStream, so the stream set here is released.
  page->LMemStream = TvnMemoryStream::Create("x");
  page->FreeResources();
  EXPECT_FALSE(page->LMemStream);
}

TEST(PageMembers, PagesUnderOneNodeShareItsResources) {
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /Font << /F1 6 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F2 6 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  }));
  // Pages 1 and 2 have no Resources and inherit the node's; page 3 has its own, holding F2.
  TvnPDResource* a = doc->GetPage(1)->GetResource();
  TvnPDResource* b = doc->GetPage(2)->GetResource();
  TvnPDResource* own = doc->GetPage(3)->GetResource();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // The shared object is the one that page 1's inherited properties hold.
  EXPECT_EQ(a, doc->GetPage(1)->GetInheritedProp()->GetResource());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, a);
  EXPECT_NE(own->LookUpFont("F2"), nullptr);
  EXPECT_NE(a->LookUpFont("F1"), nullptr);
  // A page's FreeResources leaves the shared object alone.
  doc->GetPage(1)->FreeResources();
  EXPECT_EQ(doc->GetPage(2)->GetResource(), b);
  EXPECT_NE(b->LookUpFont("F1"), nullptr);
}
