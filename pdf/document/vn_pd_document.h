#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_tree.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_model_document.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_object.h"

class TvnBaseStream;
class TvnPDAction;
class TvnPDBookmark;
class TvnPDDestination;
struct TvnPDOutlineFlag;
class TvnPDStream;
class TvnStream;
class TvnPDCatalog;
class TvnPDFormField;
class TvnPDDocInfo;
class TvnPDExportDevice;
class TvnPDFont;
class TvnPDNameTree;
class TvnPDViewerPref;
class TvnPDWriterFonts;
class TvnStore;
class TvnWideStringList;
class TvnPDOCContext;
class TvnPDRect;
class TvnPDSignatureFields;
class TvnPDSignatures;
enum class TvnPDAnnotType;

// Types of the document operations below that answer nothing yet: they
// carry no content of their own.
class TvnPDThumbsCreationServer {};
class TvnPDTextSelect {};
class TvnPDPageLabel {};
class TvnPDThread {};
class TvnPDOCG {};
class TvnPDOCConfig {};
using TvnPDOCGArray = std::vector<TvnPDOCG*>;
using TvnPDOCConfigEnumEvent = std::function<bool(TvnPDOCConfig*)>;
using TvnPDOCGEnumEvent = std::function<bool(TvnPDOCG*)>;
using TvnPDAnnotImportFilterEvent = std::function<bool(TvnPDDictionary*)>;

// One embedded file: its name (UTF-8, as the file reference or its
// name-tree key gives it, else a running number) and its data stream. The
// objects belong to the document.
struct TvnPDEmbeddedFile {
  std::string Name;
  TvnPDDictionary* FileSpec = nullptr;
  TvnPDStream* Data = nullptr;
};

enum TvnPDVersion { v10, v11, v12, v13, v14, v15, v16, v17 };

// How a save writes the file: bits of TvnPDSaveFlag.
enum TvnPDSaveFlag : uint32_t {
  sfIncremental = 1,
  sfFull = 2,
  sfCopy = 4,
  sfLinearize = 8,
  sfUniDirectional = 16,
  sfUnCompressed = 32,
  sfCompressed = 64,
  sfKeepModDate = 128,
  // Accepted and carried, not read by the writer: a save compresses by
  // sfCompressed and sfUnCompressed alone.
  sfCompressStructureOnly = 256,
  sfRemoveASCIIFilters = 512,
  sfAddFlate = 1024,
  sfReplaceLZW = 2048,
  sfOptimizeXObjects = 4096,
  sfOptimizeContentStreams = 8192,
  sfOptimizeFonts = 16384,
  sfOptimizeMarkedJBIG2Dictionaries = 32768
};
using TvnPDSaveFlags = uint32_t;

// Asked whether a long operation should stop (set Cancel).
using TvnPDCancelEvent = std::function<void(bool& Cancel)>;

// The document model of one loaded PDF file: loads it into a base document,
// checks the password, builds the catalog and hands out pages by number.
// One object is reused for every file a caller loads; a load releases what
// the previous one handed out (catalog, pages, information, preferences).
// What the getters answer belongs to the document. Loading never changes
// the file's objects. Errors are exceptions of the EQuillwork family.
// One thread at a time.
class TvnPDDocument : public TvnObject, public TvnPDModelDocument {
 public:
  TvnPDDocument();
  // Takes ABaseDoc over (a document already loaded elsewhere).
  explicit TvnPDDocument(std::unique_ptr<TvnPDBaseDoc> ABaseDoc);
  ~TvnPDDocument() override;
  TvnPDDocument(const TvnPDDocument&) = delete;
  TvnPDDocument& operator=(const TvnPDDocument&) = delete;

  // Loads with the current Password. DoRepair is accepted and ignored: the
  // reader rebuilds a damaged table on its own. Raises ExFileNotFound,
  // ExFileOpenError, ExInvalidPDFFile, ExBadRootObj, ExNoPageTreeObj, and
  // PDDocExceptions::ExPasswordRequired for a wrong or missing password.
  void LoadDocument(const std::filesystem::path& FileName, bool DoRepair = false);
  void LoadDocument(RefPtr<TvnStore> Stream, bool DoRepair = false);
  // Loads the built-in one-page blank document and gives its page ARect
  // as MediaBox.
  void NewDocument(const TvnPDRect& ARect);
  // Frees the base document and the catalog, with what reads them (the
  // document information and the signature lists); keeps the permission
  // record.
  void CloseDocument();
  // Writes FileName: with SaveChanges a full save of the document; without,
  // a byte-for-byte copy of the file the document was loaded from (its
  // changes are not written). Written under a temporary name and moved over
  // FileName when complete. Raises ExInvalidFileName for an empty name,
  // PDDocExceptions::ExFileCreateError when the file cannot be written, and
  // PDDocExceptions::ExNoSourceFile without SaveChanges when the document
  // was not loaded from a file name. CancelEvent is not called.
  void CopyToFile(const std::filesystem::path& FileName, bool SaveChanges,
                  const TvnPDCancelEvent& CancelEvent = {});

  // Stores APassword for the next load; with PermsWanted.Enable, also the
  // protection of the next save. Checks nothing against the file.
  TvnPDPermissions Authorize(TvnPDPermissions& PermsWanted, std::string& APassword);
  TvnPDPermissions GetPermissions();
  TvnPDPermissions GetPermission() const { return FPermissions; }

  // Pages, 1-based; none out of range or without a loaded document.
  int32_t GetPageCount();
  TvnPDPage* GetPage(int32_t Index);
  TvnPDPage* GetPageByIndRef(const TvnPDBaseObject* APageRef) override;
  TvnPDBaseObject* GetPageBaseObject(int32_t PageNumber);

  // Displays page PageNum on ExportDev (TvnPDPage::Display); a page that
  // has no inherited properties frees what it read afterwards. Raises
  // PDDocExceptions::ExBadPage for a page number the document lacks.
  void DisplayPage(TvnPDExportDevice* ExportDev, int32_t PageNum, double hDPI, double vDPI, int32_t Rotate,
                   bool UseMediaBox, bool Crop, bool Printing, bool RenderAnnots);
  // DisplayPage for FirstPage .. LastPage in order; nothing when LastPage <
  // FirstPage.
  void DisplayPages(TvnPDExportDevice* ExportDev, int32_t FirstPage, int32_t LastPage, double hDPI, double vDPI,
                    int32_t Rotate, bool UseMediaBox, bool Crop, bool Printing, bool RenderAnnots);
  // Slices are displayed by the page (TvnPDPage::DisplaySlice); this does
  // nothing.
  void DisplaySlice(TvnPDExportDevice* ExportDev, int32_t PageNum, double DPI, double vDPI, int32_t Rotate,
                    bool UseMediaBox, bool Crop, bool Printing, int32_t SliceX, int32_t SliceY, int32_t SliceW,
                    int32_t SliceH, bool RenderAnnots) {}

  // Page operations (vn_pd_document_edit.cpp), 1-based; they forward to
  // the page tree, and out-of-range arguments do nothing.
  TvnPDPage* CreatePage(int32_t AfterPage, const TvnPDRect& MediaBox);
  void DeletePage(int32_t PageNumber);
  void DeletePages(int32_t FirstPage, int32_t LastPage);
  // Page PageToMove goes to 0-based position MoveToAfterPage.
  void MovePage(int32_t MoveToAfterPage, int32_t PageToMove);
  // Copies SourceDoc's pages into this document after AfterPage; the
  // source must stay loaded until this document has been saved. Then:
  // an AcroForm with the source's NeedAppearances when this document has
  // none, and the source root node's Resources on this root node when it
  // has none.
  void InsertPages(int32_t AfterPage, TvnPDDocument* SourceDoc, int32_t SourceStartPage, int32_t NumOfPages,
                   TvnPageInsertFlages InsertFlags);
  void AppendPages(TvnPDDocument* SourceDoc, int32_t SourceStartPage, int32_t NumOfPages,
                   TvnPageInsertFlages InsertFlags);
  // Appends all of SourceDoc's pages.
  void MergeDocs(TvnPDDocument* SourceDoc, TvnPageInsertFlages InsertFlags);
  void ReplacePages(int32_t StartPage, TvnPDDocument* SourceDoc, int32_t SourceStartPage, int32_t NumOfPages,
                    bool MergeTextAnnots);
  void RequestPages(int32_t StartPage, int32_t NumOfPages);
  void Stitch(int32_t AStitchToPage, int32_t AStitchFromPage);
  void StitchPagesSideBySide(int32_t AStitchToPage, int32_t AStitchFromPage);
  // Kept for callers of the document's interface; they do nothing.
  void AddThumbnails(int32_t FirstPage, int32_t LastPage, TvnPDThumbsCreationServer* Server,
                     TvnPDColorSpaceType ColorSpace, int32_t BitsPerComp, int32_t HiVal,
                     const std::string& LookupTable) {}
  void DeleteThumbs(int32_t FirstPage, int32_t LastPage) {}
  TvnPDTextSelect* CreateTextSelect(int32_t PageNum, const TvnPDRect& BoundingRect) { return nullptr; }
  void AddWatermarkFromPage(TvnPDPage* Page, const TvnPDAddWatermarkParams& WatermarkParams) {}
  void AddWatermarkFromText(const TvnPDWatermarkTextParams& TextParams, const TvnPDAddWatermarkParams& WatermarkParams) {}
  TvnPDTrapped GetTrapped() { return TvnPDTrapped::trapUnknown; }
  void SetTrapped(TvnPDTrapped Value) {}

  // Embedded files and attachments (vn_pd_document_files.cpp). The
  // EmbeddedFiles name tree is walked through its Kids (to a depth limit,
  // each node once); file references without an embedded stream are left
  // out. Saving into a folder writes each file under the last part of its
  // name ("/" and "\" separate parts; an empty name, "." and ".." take a
  // running number), never over an existing file (name_CopyN.ext instead),
  // through a temporary file renamed once complete. File-system errors
  // raise PDDocExceptions::ExFileCreateError.
  std::vector<TvnPDEmbeddedFile> GetEmbeddedFileNames();
  void SaveEmbeddedFiles(const std::filesystem::path& ADirectory);
  // Every embedded file's data, in order.
  void SaveEmbeddedFiles(TvnStream* AStream);
  // The files of the pages' file-attachment annotations, in page and
  // annotation order.
  std::vector<TvnPDEmbeddedFile> GetAttachments();
  void SaveAttachments(const std::filesystem::path& ADirectory);
  // The data of attachment AttachmentIndex (0-based) of page PageIndex
  // (1-based); nothing when there is none.
  void SaveAttachments(TvnStream* AStream, int32_t PageIndex, int32_t AttachmentIndex);
  // The catalog's XMP text (what SetXMPMetadata set, once set); empty
  // without one or when it cannot be read.
  std::string GetXMPMetadata();
  void SetXMPMetadata(const std::string& Metadata);
  // Document actions through the catalog.
  void AddAction(TvnPDAction* AAction, TvnDocActionTrigger ATriggerType);
  void RemoveAction(TvnDocActionTrigger ATriggerType);
  // Kept for callers of the document's interface; they do nothing.
  TvnPDAction* GetOpenAction() { return nullptr; }
  void SetOpenAction(TvnPDAction* Action) {}
  void RemoveOpenAction() {}
  int32_t FindPageNumForLabel(const std::string& LabelStr) { return 0; }
  void GetLabelForPage(int32_t PageNum, std::string& LabelStr) {}
  void SetPageLabel(int32_t PageNum, TvnPDPageLabel* PageLabel) {}
  void RemovePageLabel(int32_t PageNum) {}
  TvnPDPageLabel* GetPageLabel(int32_t PageNum, int32_t& FirstPage, int32_t& LastPage) { return nullptr; }
  void AddThread(int32_t AddAfterIndex, TvnPDThread* Thread) {}
  void RemoveThread(int32_t Index) {}
  TvnPDThread* GetThread(int32_t Index) { return nullptr; }
  int32_t GetNumThreads() { return 0; }
  int32_t GetNumOCGs() { return 0; }
  bool HasOC() { return false; }
  bool FlattenOC(TvnPDOCContext* OCContext) { return false; }
  TvnPDOCConfig* GetOCConfig() { return nullptr; }
  TvnPDOCContext* GetOCContext() { return nullptr; }
  TvnPDOCGArray GetOCGs() { return {}; }
  void EnumOCConfigs(const TvnPDOCConfigEnumEvent& OCConfigEnumEvent) {}
  void EnumOCGs(const TvnPDOCGEnumEvent& OCGEnumEvent) {}
  void ReplaceOCG(TvnPDOCG* ReplaceOCG, TvnPDOCG* KeepOCG) {}
  void EnumXObjectResources(int32_t StartPage, int32_t EndPage, const TvnPDResourceEnumEvent& Event) {}
  void EnumColorSpaceResources(int32_t StartPage, int32_t EndPage, const TvnPDResourceEnumEvent& Event) {}
  void EnumProcSetResources(int32_t StartPage, int32_t EndPage, const TvnPDResourceEnumEvent& Event) {}
  TvnPDDocument* ExportNotes() { return nullptr; }
  TvnPDDocument* ExportSomeNotes(const std::vector<TvnPDAnnotType>& AnnotArray) { return nullptr; }
  int32_t ImportNotes(TvnPDDocument* SourceDoc, const TvnPDColorValue& Color) { return 0; }
  int32_t ImportNotes(TvnPDDocument* SourceDoc, const TvnPDAnnotImportFilterEvent& ImportFilterEvent) { return 0; }
  // XMP properties are not parsed: the packet is read and written whole.
  int32_t CountXMPMetadataArrayItems(const std::string& NameSpace, const std::string& Path) { return 0; }
  std::string GetXMPMetadataArrayItem(const std::string& NameSpaceName, const std::string& Path, int32_t Index) {
    return {};
  }
  std::string GetXMPMetadataProperty(const std::string& NameSpaceName, const std::string& Path) { return {}; }
  std::string GetMergedXMPKeywords() { return {}; }
  void SetXMPMetadataArrayItem(const std::string& NameSpace, const std::string& NamespacePrefix,
                               const std::string& Path, int32_t Index, const std::string& NewValue) {}
  void SetXMPMetadataProperty(const std::string& NameSpace, const std::string& NamespacePrefix,
                              const std::string& Path, const std::string& NewValue) {}
  void MergeXMPKeywords() {}

  // Writes the document: the catalog's "Perms" goes, the header names the
  // document's version, the catalog writes its changes back (page tree,
  // pages, preferences), the producer is stamped, and the base document
  // writes the file. Nothing without a loaded document.
  // The composite fonts of text drawn onto pages (one set per document,
  // shared by its pages); their widths are written before each save.
  const std::shared_ptr<TvnPDWriterFonts>& GetWriterFonts();
  void SaveDocument(RefPtr<TvnBaseStream> Stream, TvnPDSaveFlags SaveFlags);
  // The same into a file, written under a temporary name and moved over
  // FileName when complete. Raises ExInvalidFileName for an empty name,
  // PDDocExceptions::ExFileCreateError when the file cannot be written.
  void SaveDocument(const std::filesystem::path& FileName, TvnPDSaveFlags SaveFlags);

  TvnPDBaseDoc* GetBaseDoc() const override { return FBaseDoc.get(); }
  TvnPDCatalog* GetCatalog() const { return FCatalog.get(); }
  TvnPDVersion GetVersion() const { return FVersion; }
  void SetVersion(TvnPDVersion AValue) { FVersion = AValue; }
  uint32_t GetLastObjectNumber() const;
  void SetLastObjectNumber(uint32_t AValue);
  // Made on first request; none without a loaded document.
  TvnPDDocInfo* GetDocInfo();
  TvnPDViewerPref* GetViewerPref();
  // The catalog's outline root (made on first request); none without a
  // catalog. Lent.
  TvnPDBookmark* GetBookmarkRoot();
  // The catalog's PageLayout and PageMode.
  TvnPDLayoutMode GetLayoutMode();
  void SetLayoutMode(TvnPDLayoutMode Mode);
  TvnPDPageMode GetPageMode();
  void SetPageMode(TvnPDPageMode Mode);
  bool GetIsOwner() const { return FBaseDoc && FBaseDoc->GetIsOwner(); }
  bool GetIsEncrypted() const { return FIsEncrypted; }
  void SetIsEncrypted(bool AValue) { FIsEncrypted = AValue; }
  const std::string& GetPassword() const { return FPassword; }
  void SetPassword(const std::string& AValue) { FPassword = AValue; }
  const std::filesystem::path& GetFileName() const { return FFileName; }
  // Made on first use (vn_pd_document_fonts.cpp).
  TvnWideStringList* GetFileSpecList();
  // Takes AValue over (the previous list is freed).
  void SetFileSpecList(std::unique_ptr<TvnWideStringList> AValue);
  // The user encryption wanted for the next save (Authorize), or none.
  TvnEncryptionSettings* GetUserEncryptionSettings() const { return FUserEncryptionSettings.get(); }

  // Name trees are not modelled: none is ever made.
  TvnPDNameTree* CreateNameTree() { return nullptr; }
  TvnPDNameTree* GetNameTree(const std::string& TreeName) { return nullptr; }
  void RemoveNameTree(const std::string& TreeName) {}
  // The catalog's first outline item for a document without outlines,
  // else its outline root (Title, destination or action and flags then not
  // used); none without a catalog. Lent.
  TvnPDBookmark* CreateBookmarkRoot(const std::string& Title, TvnPDDestination* ADestination,
                                    TvnPDOutlineFlag& AOutlineFlag);
  TvnPDBookmark* CreateBookmarkRoot(const std::string& Title, TvnPDAction* Action, TvnPDOutlineFlag& AOutlineFlag);

  // Stored only: nothing here calls or reads them.
  using TvnPDAuthorizeDocEvent = std::function<void(TvnPDDocument* Document)>;
  using TvnRequestPagesEvent = std::function<void(TvnPDDocument* Document, TvnPDPage* Page, bool& Cancel)>;
  const TvnPDAuthorizeDocEvent& GetAuthorizeEvent() const { return FAuthorizeEvent; }
  void SetAuthorizeEvent(TvnPDAuthorizeDocEvent AValue) { FAuthorizeEvent = std::move(AValue); }
  const TvnRequestPagesEvent& GetOnPageRequest() const { return FPageRequestEvent; }
  void SetOnPageRequest(TvnRequestPagesEvent AValue) { FPageRequestEvent = std::move(AValue); }
  const std::string& GetCMapDict() const { return FCMapDict; }
  void SetCMapDict(const std::string& AValue) { FCMapDict = AValue; }
  bool GetEmbedFonts() const { return FEmbedFonts; }
  void SetEmbedFonts(bool AValue) { FEmbedFonts = AValue; }
  // An owning list of objects; nothing in the model fills it.
  std::vector<std::unique_ptr<TvnObject>>& GetInlineObjList() { return FInlineObjList; }
  void SetInlineObjList(std::vector<std::unique_ptr<TvnObject>> AValue) { FInlineObjList = std::move(AValue); }
  // The EMF+ dual-record switch of a Windows metafile device; true by
  // default. No device here records metafiles, so nothing reads it.
  bool GetUseDualEMFPlus() const { return FUseDualEMFPlus; }
  void SetUseDualEMFPlus(bool AValue) { FUseDualEMFPlus = AValue; }

  // The folder of predefined CMap files the fonts of every later load
  // read, the text as given (".\CMAPS\" by default: "CMAPS" under the
  // current directory; backslashes are read as slashes).
  const std::string& GetCMapPath() const { return FCMapPath; }
  void SetCMapPath(const std::string& AValue);
  static constexpr const char* kDefaultCMapPath = ".\\CMAPS\\";

  // Kept for callers of the document's interface; they do nothing.
  void GetDocID(std::string& PermenantID, std::string& ChangingID) {}
  void GetInfo(const std::string& InfoKey, std::string& Value) {}
  void SetDocInfo(const std::string& InfoKey, const std::string& Value) {}

  // ---- Form fields (vn_pd_document_fields.cpp) ----
  // The page's field by 1-based index or by name; none when absent.
  TvnPDFormField* GetFormField(int32_t APageNo, int32_t Index);
  TvnPDFormField* GetFormField(int32_t APageNo, const std::string& AFieldName);
  // Adds the field to page APageNo. A signature field that names a
  // certificate file marks the document for signing when saved; any
  // signature field sets the base document's IsSigned to GetIsSigned.
  void AddFormField(TvnPDFormField* AFormField, int32_t APageNo);
  void RemoveFormField(int32_t APageNo, int32_t Index);
  void RemoveFormField(int32_t APageNo, const std::string& AFieldName);
  // Tab order is not modelled: always none.
  TvnPDFormField* GetFormFieldByTabOrder(int32_t APageNo, int32_t ATabOrder) { return nullptr; }
  // Writes the form data as an FDF file (TvnPDFDFDocument); true.
  bool ExportToFDF(const std::filesystem::path& FDFDocumentPath);
  // The catalog's field of a field or widget dictionary.
  TvnPDFormField* GetFormFieldByRef(TvnPDBaseObject* AFormFieldRef);
  // Sets the value of every field of that name on every page, each with
  // its broadcast guard set meanwhile.
  void SetFormValue(const std::string& AFieldName, const std::u16string& AValue);

  // ---- Signatures (vn_pd_signature_document.cpp) ----
  // Adds a signature field named AFieldName to page APageNumber at
  // APosition (points, from the page's top-left corner; visible only when
  // the rectangle has both width and height), with its background colour,
  // AFont (Arial when none) and the signer's data; ATextDisplayOptions is
  // a TvnSigDisplayOptions set. With a certificate file the field gets the
  // placeholder value and the document is signed when saved; the file is
  // opened first, so that a wrong password raises ExInvalidPassword
  // "Invalid password!", and a file without a certificate that has its
  // private key or a page outside the document raises, before anything
  // changes. Answers 0.
  int32_t AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, int32_t APageNumber,
                       const TvnPDRect& APosition, const std::string& AFieldName, const std::string& AReason,
                       const std::string& ALocation, const std::string& AContactInfo, double ADateTime,
                       uint8_t ATextDisplayOptions, const TvnPDColorValue& ABackGroundColor,
                       const vnFont::TvnFont* AFont);
  // Every signature field of every page, pages and fields in order; made
  // on first use (again after a signature field is added). The fields
  // belong to the catalog; the list is lent.
  TvnPDSignatureFields* GetSignatureFields();
  // The signature of each of those fields that has one, in that order
  // (read and validated); made on first use. Lent.
  TvnPDSignatures* GetSignatures();
  // True when one of those fields has a signature with contents.
  bool GetIsSigned();
  // The number of signature fields (SignatureFields), and the number of
  // those that have a signature object (Signatures).
  int32_t GetSignatureCount();
  int32_t GetSignatureFieldCount();
  // Drops the signature lists: they lend field objects that a removal or
  // a close frees. Made again on the next request.
  void DropSignatureLists();

  // ---- Fonts (vn_pd_document_fonts.cpp) ----
  // Called per font by EnumFonts with the font and its name; a handler
  // that clears AContinue stops the enumeration.
  using TvnPDEnumFontEvent = std::function<void(TvnPDFont* AFont, std::string& AName, bool& AContinue)>;
  const TvnPDEnumFontEvent& GetOnEnumFontEvent() const { return FOnEnumFontEvent; }
  void SetOnEnumFontEvent(TvnPDEnumFontEvent AValue) { FOnEnumFontEvent = std::move(AValue); }
  // Calls the document's OnEnumFontEvent once per font of the resources of
  // pages FirstPage .. LastPage, in page and resource order (FontEnumEvent
  // is not used); nothing without a handler.
  void EnumFonts(int32_t FirstPage, int32_t LastPage, const TvnPDEnumFontEvent& FontEnumEvent = {});
  void EnumLoadedFonts(const TvnPDEnumFontEvent& FontEnumEvent) {}
  // The font objects of every page's resources, in page order (pages
  // without resources skipped), made again at each call. The fonts belong
  // to the pages' resources: the list holds until a page frees them.
  const std::vector<TvnPDFont*>& GetFontList();
  // The font list of one page's resources; none without resources or page.
  std::vector<std::unique_ptr<TvnPDFont>>* GetFontList(int32_t APageNum);
  // Embeds the installed program of every TrueType font the file uses
  // without embedding it, whose derived name and style (blanks, "-", ","
  // and the words Bold and Italic taken out) are AFontName and AFontStyles
  // (both empty: every such font). Only a single-face TrueType (glyf)
  // program of that family or its metric-compatible stand-in is embedded;
  // etNone and etSubset embed nothing.
  void EmbedUsedTrueTypeFonts();
  void EmbedUsedTrueTypeFonts(const std::string& AFontName, uint8_t AFontStyles, TvnPDFFontEmbeddingType AEmbedType);

  // Runs AWrite, turning a file write's failure (EFileTargetError) into
  // the model's ExFileCreateError ("Error occured when creating the File: "
  // + the reason): every file the model writes reports it so.
  static void WithModelCreateError(const std::function<void()>& AWrite);

 private:
  void LoadFromStore(RefPtr<TvnStore> Stream);
  void PrepareSave(TvnPDSaveFlags SaveFlags);
  void ReadVersion();
  void ReleaseLoad();
  static TvnUserPermissions PermissionsToUserPermissions(const TvnPDPermissions& APermissions);

  // Declaration order: the catalog and the information read the base
  // document, so they are declared after it and released first.
  std::unique_ptr<TvnPDBaseDoc> FBaseDoc;
  std::unique_ptr<TvnPDCatalog> FCatalog;
  std::unique_ptr<TvnPDDocInfo> FDocInfo;
  TvnPDVersion FVersion = v10;
  std::filesystem::path FFileName;
  std::string FPassword;
  TvnPDPermissions FPermissions;
  std::unique_ptr<TvnEncryptionSettings> FUserEncryptionSettings;
  bool FIsEncrypted = false;
  // The file of a load by name, kept for CopyToFile; none for a load from
  // a store.
  RefPtr<TvnStore> FStream;
  TvnPDAuthorizeDocEvent FAuthorizeEvent;
  TvnRequestPagesEvent FPageRequestEvent;
  std::string FCMapDict;
  std::string FCMapPath = kDefaultCMapPath;
  bool FEmbedFonts = false;
  bool FUseDualEMFPlus = true;
  std::vector<std::unique_ptr<TvnObject>> FInlineObjList;
  std::unique_ptr<TvnWideStringList> FFileSpecList;
  TvnPDEnumFontEvent FOnEnumFontEvent;
  std::vector<TvnPDFont*> FvnPDFontList;
  std::string FMetadata;
  std::shared_ptr<TvnPDWriterFonts> FWriterFonts;
  // The signature lists (they lend the catalog's fields: dropped with it).
  std::shared_ptr<TvnPDSignatureFields> FSignatureFields;
  std::shared_ptr<TvnPDSignatures> FSignatures;
};
