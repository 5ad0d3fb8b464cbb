/*
 * Ties a loaded PDF to its object model. TvnPDDocument owns the base document that parses a store,
 * a catalog over its root dictionary, and the document information. It forwards page, bookmark,
 * layout and permission calls to the catalog or base document, answering null, zero or a default
 * when nothing is loaded. Loading from a path, from a store, or as a blank new document all run
 * LoadFromStore. ReleaseLoad tears down in the reverse order of building, because the signature
 * lists and information read what the catalog and base document hold.
 */
#include "pdf/document/vn_pd_document.h"

#include <iterator>

#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_doc_info.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_tree.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_xref.h"
#include "pdf/objects/vn_store.h"

// Starts with AES 128-bit as the permission level and an empty file-spec list. There is no base
// document until a load.
TvnPDDocument::TvnPDDocument() : FFileSpecList(std::make_unique<TvnWideStringList>()) {
  FPermissions.Level = TvnEncryptionLevel::elAES_128Bit;
}

// Takes a ready base document but builds no catalog, so page and bookmark calls answer null until
// a load. GetDocInfo still builds information here because a base document exists.
TvnPDDocument::TvnPDDocument(std::unique_ptr<TvnPDBaseDoc> ABaseDoc) : FBaseDoc(std::move(ABaseDoc)) {}

TvnPDDocument::~TvnPDDocument() { ReleaseLoad(); }

void TvnPDDocument::ReleaseLoad() {
  // What reads the base document goes before it.
  DropSignatureLists();
  FDocInfo.reset();
  FCatalog.reset();
  FBaseDoc.reset();
}

void TvnPDDocument::DropSignatureLists() {
  FSignatures.reset();
  FSignatureFields.reset();
}

// The existence check comes first, so a missing file raises ExFileNotFound rather than
// ExFileOpenError. FStream is assigned after LoadFromStore because that call clears it; assigning
// it earlier would be undone.
void TvnPDDocument::LoadDocument(const std::filesystem::path& FileName, bool DoRepair) {
  std::error_code ec;
  if (!std::filesystem::exists(FileName, ec)) throw PDBaseExceptions::ExFileNotFound("File Not Found");
  FFileName = FileName;
  RefPtr<TvnFileStore> store = TvnFileStore::Open(FileName, TvnFileStore::omRead);
  if (!store) throw PDBaseExceptions::ExFileOpenError("File Open error");
  LoadFromStore(RefPtr<TvnStore>(store));
  FStream = RefPtr<TvnStore>(std::move(store));
}

// With this overload FStream stays null, and FFileName keeps whatever it held.
void TvnPDDocument::LoadDocument(RefPtr<TvnStore> Stream, bool DoRepair) { LoadFromStore(std::move(Stream)); }

void TvnPDDocument::LoadFromStore(RefPtr<TvnStore> Stream) {
  // Releasing first makes the old signature lists, information and catalog go before the base
  // document they read.
  ReleaseLoad();
  FStream = nullptr;
  FBaseDoc = std::make_unique<TvnPDBaseDoc>();
  FBaseDoc->SetCMapFolder(FCMapPath);
  try {
    // FPassword is what Authorize last stored, so Authorize must run before a load of an encrypted
    // file.
    FBaseDoc->LoadDocument(std::move(Stream), FPassword);
  } catch (const PDBaseExceptions::ExInvalidPassword&) {
    // The caller asks the user for a password on this condition and loads
    // again; a wrong password and a missing one look the same to it.
    throw PDDocExceptions::ExPasswordRequired("Encrypted PDF: Password required for loading");
  }
  FIsEncrypted = FBaseDoc->GetIsEncrypted();
  // Permissions are read back only for encrypted files. Otherwise FPermissions keeps its earlier
  // value.
  if (FIsEncrypted) FPermissions = GetPermissions();
  TvnPDDictionary* root = FBaseDoc->GetDocRoot();
  FCatalog = std::make_unique<TvnPDCatalog>(this, nullptr, root);
  // Reading the information changes nothing in the file: no Info
  // dictionary is made and no producer is written by a load.
  FDocInfo = std::make_unique<TvnPDDocInfo>(this, FCatalog.get());
  ReadVersion();
}

namespace {

// The blank one-page document NewDocument loads: 59 lines ended by CR LF
// (but the last). Its table's offsets lie two bytes early, on the line break
// before each object, and "startxref" names the byte after the "x" of
// "xref": the reader finds every object all the same.
std::string BlankDocument() {
  // The two null entries are filled in order: the first becomes "/Producer (" plus 50 spaces plus
  // ")", and the second becomes 25 spaces. Giving them other widths would shift every later object
  // against the table.
  const char* lines[] = {
      "%PDF-1.4", "%\xE2\xE3\xCF\xD3", "", "1 0 obj", "<<", "/Type /Catalog", "/Pages 3 0 R", ">>", "endobj", "",
      "2 0 obj", "<<", nullptr /* Producer */, ">>", "endobj", "",
      "3 0 obj", "<<", "/Type /Pages", "/Count 1", "/Kids [ 4 0 R ]", ">>", "endobj", "",
      "4 0 obj", "<<", "/Contents [ 5 0 R ]", nullptr /* 25 blanks */, "/Type /Page", "/Parent 3 0 R", ">>", "endobj",
      "", "5 0 obj", "<<", "/Length 3", ">>", "stream", "", "", "endstream", "endobj",
      "xref", "0 6", "0000000000 65535 f", "0000000017 00000 n", "0000000074 00000 n", "0000000165 00000 n",
      "0000000233 00000 n", "0000000336 00000 n",
      "trailer", "<<", "/Size 6", "/Root 1 0 R", "/Info 2 0 R", ">>", "startxref", "398", "%%EOF"};
  std::string text;
  // Counts the null entries seen, so only the first one gets the Producer text.
  int producer = 0;
  for (size_t i = 0; i < std::size(lines); ++i) {
    if (lines[i])
      text += lines[i];
    else
      text += producer++ == 0 ? "/Producer (" + std::string(50, ' ') + ")" : std::string(25, ' ');
    // CR LF goes between lines but not after the last one, so the text ends with "%%EOF".
    if (i + 1 < std::size(lines)) text += "\r\n";
  }
  return text;
}

}  // namespace

// Loads the blank text from memory, so FStream stays null and FFileName is unchanged. Page 1's
// media box is then set from ARect.
void TvnPDDocument::NewDocument(const TvnPDRect& ARect) {
  LoadFromStore(RefPtr<TvnStore>(MakeRef<TvnMemStore>(BlankDocument())));
  if (TvnPDPage* page = GetPage(1)) page->SetMediaBox(ARect.Left(), ARect.Top(), ARect.Right(), ARect.Bottom());
}

// Byte 7 is the digit after "%PDF-1." in a header such as the blank document's "%PDF-1.4", giving
// version value 4. Only the digits 0 to 7 are taken; any other byte or a short read leaves
// FVersion as it was.
void TvnPDDocument::ReadVersion() {
  TvnStore* file = FBaseDoc && FBaseDoc->GetReader() ? FBaseDoc->GetReader()->GetFileStream() : nullptr;
  uint8_t digit = 0;
  if (!file || file->ReadAt(7, &digit, 1) != 1) return;
  if (digit >= '0' && digit <= '7') FVersion = static_cast<TvnPDVersion>(digit - '0');
}

void TvnPDDocument::CloseDocument() {
  // The information and the signature lists read the catalog and the base
  // document: they cannot outlive them.
  ReleaseLoad();
  // Drops the store that the path overload kept. FFileName is kept.
  FStream = nullptr;
}

// Stored for later loads and applied at once to a loaded base document.
void TvnPDDocument::SetCMapPath(const std::string& AValue) {
  FCMapPath = AValue;
  if (FBaseDoc) FBaseDoc->SetCMapFolder(FCMapPath);
}

TvnPDBookmark* TvnPDDocument::CreateBookmarkRoot(const std::string& Title, TvnPDDestination* ADestination,
                                                 TvnPDOutlineFlag& AOutlineFlag) {
  return FCatalog ? FCatalog->CreateNewBookmark(Title, ADestination, AOutlineFlag) : nullptr;
}

TvnPDBookmark* TvnPDDocument::CreateBookmarkRoot(const std::string& Title, TvnPDAction* Action,
                                                 TvnPDOutlineFlag& AOutlineFlag) {
  return FCatalog ? FCatalog->CreateNewBookmark(Title, Action, AOutlineFlag) : nullptr;
}

// Stores the password for the next load and always answers empty permissions. Only when Enable is
// set does it build encryption settings from the wanted passwords, level and permission flags.
TvnPDPermissions TvnPDDocument::Authorize(TvnPDPermissions& PermsWanted, std::string& APassword) {
  FPassword = APassword;
  if (!PermsWanted.Enable) return {};
  FUserEncryptionSettings = std::make_unique<TvnEncryptionSettings>();
  FUserEncryptionSettings->SetEnabled(true);
  FUserEncryptionSettings->SetOwnerPassword(PermsWanted.OwnerPassword);
  FUserEncryptionSettings->SetUserPassword(PermsWanted.UserPassword);
  FPermissions.Level = PermsWanted.Level;
  FUserEncryptionSettings->SetLevel(static_cast<TvnPDFEncryptionLevel>(PermsWanted.Level));
  FUserEncryptionSettings->SetUserPermissions(PermissionsToUserPermissions(PermsWanted));
  return {};
}

// Maps seven flags to permission bits. PrintToDigitalCopy has no bit here, although GetPermissions
// reads it back from AllowAccessibility.
TvnUserPermissions TvnPDDocument::PermissionsToUserPermissions(const TvnPDPermissions& P) {
  TvnUserPermissions u;
  if (P.Print) u.Include(AllowPrint);
  if (P.PrintHighQuality) u.Include(AllowHighResPrint);
  if (P.ModifyContents) u.Include(AllowModify);
  if (P.CopyText) u.Include(AllowCopy);
  if (P.ModifyTextAnnots) u.Include(AllowAnnotation);
  if (P.FillForms) u.Include(AllowFormFill);
  if (P.AssmbleDoc) u.Include(AllowDocAssembly);
  return u;
}

// Sends FPermissions, as bits, to the base document and converts the bits it answers back into
// flags. Answers all defaults when nothing is loaded.
TvnPDPermissions TvnPDDocument::GetPermissions() {
  TvnPDPermissions r;
  if (!FBaseDoc) return r;
  TvnUserPermissions u = FBaseDoc->GetPermissions(PermissionsToUserPermissions(FPermissions));
  r.CopyText = u.Has(AllowCopy);
  r.ModifyContents = u.Has(AllowModify);
  r.Print = u.Has(AllowPrint);
  r.ModifyTextAnnots = u.Has(AllowAnnotation);
  r.FillForms = u.Has(AllowFormFill);
  r.PrintToDigitalCopy = u.Has(AllowAccessibility);
  r.AssmbleDoc = u.Has(AllowDocAssembly);
  r.PrintHighQuality = u.Has(AllowHighResPrint);
  return r;
}

int32_t TvnPDDocument::GetPageCount() { return FCatalog ? FCatalog->GetPageTree()->GetCount() : 0; }

TvnPDPage* TvnPDDocument::GetPage(int32_t Index) { return FCatalog ? FCatalog->GetPage(Index) : nullptr; }

TvnPDPage* TvnPDDocument::GetPageByIndRef(const TvnPDBaseObject* APageRef) {
  return FCatalog ? FCatalog->GetPageTree()->GetPageByIndRef(APageRef) : nullptr;
}

TvnPDBaseObject* TvnPDDocument::GetPageBaseObject(int32_t PageNumber) {
  return FCatalog ? FCatalog->GetPageTree()->GetPageBaseObject(PageNumber) : nullptr;
}

// Answers 0 when there is no reader or cross-reference table.
uint32_t TvnPDDocument::GetLastObjectNumber() const {
  TvnPDXRef* xref = FBaseDoc && FBaseDoc->GetReader() ? FBaseDoc->GetReader()->GetXRef() : nullptr;
  return xref ? xref->GetLastObjectNumber() : 0;
}

// Ignored when there is no reader or cross-reference table.
void TvnPDDocument::SetLastObjectNumber(uint32_t AValue) {
  TvnPDXRef* xref = FBaseDoc && FBaseDoc->GetReader() ? FBaseDoc->GetReader()->GetXRef() : nullptr;
  if (xref) xref->SetLastObjectNumber(AValue);
}

TvnPDDocInfo* TvnPDDocument::GetDocInfo() {
  // Rebuilds the information when a base document exists without it, as after the base-document
  // constructor.
  if (!FDocInfo && FBaseDoc) FDocInfo = std::make_unique<TvnPDDocInfo>(this, FCatalog.get());
  return FDocInfo.get();
}

TvnPDViewerPref* TvnPDDocument::GetViewerPref() { return FCatalog ? FCatalog->GetViewerPref() : nullptr; }

TvnPDBookmark* TvnPDDocument::GetBookmarkRoot() { return FCatalog ? FCatalog->GetBookmarkRoot() : nullptr; }

TvnPDLayoutMode TvnPDDocument::GetLayoutMode() {
  return FCatalog ? FCatalog->GetPageLayout() : TvnPDLayoutMode::lmNone;
}

void TvnPDDocument::SetLayoutMode(TvnPDLayoutMode Mode) {
  if (FCatalog) FCatalog->SetPageLayout(Mode);
}

TvnPDPageMode TvnPDDocument::GetPageMode() { return FCatalog ? FCatalog->GetPageMode() : TvnPDPageMode::pmNone; }

void TvnPDDocument::SetPageMode(TvnPDPageMode Mode) {
  if (FCatalog) FCatalog->SetPageMode(Mode);
}

void TvnPDDocument::DisplayPage(TvnPDExportDevice* ExportDev, int32_t PageNum, double hDPI, double vDPI,
                                int32_t Rotate, bool UseMediaBox, bool Crop, bool Printing, bool RenderAnnots) {
  // A page number the catalog cannot resolve raises ExBadPage.
  TvnPDPage* page = GetPage(PageNum);
  if (!page) throw PDDocExceptions::ExBadPage("Bad Page object");
  // A page made outside the tree walk keeps nothing it read once shown.
  struct TRelease {
    TvnPDPage* Page;
    ~TRelease() {
      if (!Page->GetInheritedProp()) Page->FreeResources();
    }
  } release{page};
  page->Display(ExportDev, hDPI, vDPI, Rotate, UseMediaBox, Crop, Printing, RenderAnnots);
}

void TvnPDDocument::DisplayPages(TvnPDExportDevice* ExportDev, int32_t FirstPage, int32_t LastPage, double hDPI,
                                 double vDPI, int32_t Rotate, bool UseMediaBox, bool Crop, bool Printing,
                                 bool RenderAnnots) {
  // A 64-bit counter means a LastPage of INT32_MAX does not overflow. A FirstPage above LastPage
  // shows nothing, and the first bad page throws and stops the rest.
  for (int64_t n = FirstPage; n <= LastPage; ++n)
    DisplayPage(ExportDev, static_cast<int32_t>(n), hDPI, vDPI, Rotate, UseMediaBox, Crop, Printing, RenderAnnots);
}
