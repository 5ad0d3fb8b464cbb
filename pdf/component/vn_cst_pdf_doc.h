#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "pdf/component/vn_measurement_unit.h"
#include "pdf/component/vn_pdf_doc_info.h"
#include "pdf/component/vn_pdf_outline.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_crypt.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_pdf_utils.h"
#include "pdf/objects/vn_pdf_classes.h"
#include "pdf/objects/vn_types.h"

class TvnPDDocument;
class TvnPDFAction;
class TvnPDFOutline;
class TvnPDFViewerPreferences;
class TvnStore;
class TvnBaseStream;
class TvnBitmap;
class TvnPDFormField;
class TvnPDPage;
class TvnWatermarkTemplate;
class TvnXMLDocument;

// Exceptions of the document component.
class EFileNotFound : public EQuillwork {
 public:
  EFileNotFound() : EQuillwork("File Not Found") {}
  const char* ClassName() const noexcept override { return "EFileNotFound"; }
};
class EFileOpenError : public EQuillwork {
 public:
  EFileOpenError() : EQuillwork("Could not create file") {}
  // The system's reason follows the text ("Could not create file: File too
  // large").
  explicit EFileOpenError(const std::string& AReason) : EQuillwork("Could not create file: " + AReason) {}
  const char* ClassName() const noexcept override { return "EFileOpenError"; }
};
class EInvalidPageError : public vnPDFUtils::EPDFException {
 public:
  explicit EInvalidPageError(int32_t APage)
      : vnPDFUtils::EPDFException("Invalid page number (" + std::to_string(APage) + ")") {}
  // A page-range text (or one of its items) that names no valid set of pages.
  static EInvalidPageError InvalidRange(const std::string& ARange) {
    return EInvalidPageError("Invalid page range (" + ARange + ")");
  }
  const char* ClassName() const noexcept override { return "EInvalidPageError"; }

 private:
  explicit EInvalidPageError(const std::string& AMessage) : vnPDFUtils::EPDFException(AMessage) {}
};

// Errors of the component's form-field operations.
class EAcroFormError : public vnPDFUtils::EPDFException {
 public:
  explicit EAcroFormError(const std::string& AMessage) : vnPDFUtils::EPDFException(AMessage) {}
  const char* ClassName() const noexcept override { return "EAcroFormError"; }
};
class EFieldNotFound : public EAcroFormError {
 public:
  explicit EFieldNotFound(const std::string& AName) : EAcroFormError("Field (" + AName + ") does not exist") {}
  const char* ClassName() const noexcept override { return "EFieldNotFound"; }
};

// An image kind the component cannot write here.
class EUnsupportedImageError : public vnPDFUtils::EPDFException {
 public:
  explicit EUnsupportedImageError(const std::string& AKind)
      : vnPDFUtils::EPDFException("Unsupported image format (" + AKind + ")") {}
  const char* ClassName() const noexcept override { return "EUnsupportedImageError"; }
};

// 1-based page numbers in the order a page-range text names them; a page
// named twice is listed twice.
using TvnPageNumbers = std::vector<int32_t>;

// Turns a page-range text such as "1-3,5,8-" into page numbers of a
// document of APageCount pages. Items are separated by commas or blanks; an
// item is a page number or a run "first-last" whose empty ends mean 1 and
// the page count; an item may be double-quoted. The empty text means every
// page; a text of blanks only gives an empty list. Raises EInvalidPageError
// "Invalid page range (...)" or "Invalid page number (...)" for any page
// outside 1..APageCount, a reversed run, anything that is not a number, and
// a list longer than kMaxPageRangeEntries. The caller owns the list.
TvnPageNumbers ParsePageRange(const std::string& ARange, int32_t APageCount);

enum TvnPageLayout { plNone, plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight, plTwoPageLeft, plTwoPageRight };
enum TvnPageMode { pmNone, pmUseOutlines, pmUseThumbs, pmFullScreen, pmUseAttachments, pmUseOC };
enum TvnPDFVersion { pvPDF10, pvPDF11, pvPDF12, pvPDF13, pvPDF14, pvPDF15, pvPDF16, pvPDF17 };


// ---- Page operations, merging, saving, information, form fields ----
enum class TvnOperation { opMerge, opAppend, opInsert, opExtract, opDelete };
enum TvnRotationAngle { ra0, raCW90, raCW180, raCW270, raACW90, raACW180, raACW270 };
enum TvnTransitionEffect {
  teNone, teSplitHorizontalInward, teSplitHorizontalOutward, teSplitVerticalInward, teSplitVerticalOutward,
  teBlindsHorizontal, teBlindsVertical, teBoxInward, teBoxOutward, teWipeLeftToRight, teWipeBottomToTop,
  teWipeRightToLeft, teWipeTopToBottom, teDissolve, teGlitterLeftToRight, teGlitterTopToBottom,
  teGlitterTopLeftToBottomRight
};
enum TvnMergeOptionsType { moIncludeOutlines = 1, moIncludeFormFields = 2, moRenameLikeNameFields = 4 };
using TvnMergeOptions = uint32_t;  // bits of TvnMergeOptionsType
enum TvnNeedAppearanceState { naEnable, naDisable, naNoChange };
enum class TvnCompressionFilter { cfFlate, cfRunLength };
enum class TvnCompressionLevel { clNone, clFastest, clDefault, clMax };
// Linked-control messages: the document was (re)loaded; it is gone or no
// longer loaded; pages must be painted again.
constexpr uint32_t kMsgDocumentLoaded = 48946;
constexpr uint32_t kMsgDocumentClosed = 48947;
constexpr uint32_t kMsgNeedsRedraw = 48949;
class TvnCustomPDFDocument;
// One source of the object-list merge: PDF bytes, another component, or
// anything else (skipped).
using TvnMergeItem = std::variant<std::monostate, std::string, TvnCustomPDFDocument*>;
// ---- end ----

// The component's view of a document's protection: the encryption settings
// record, which wipes its passwords.
using TvnPDFEncryptionSettings = vnCrypt::TvnPDFEncryptionSettings;

// The public document component: owns one document model, loads a PDF file
// or a caller's bytes into it (asking a password handler when the file
// needs a password) and answers page geometry in the unit the caller
// chose. Raises EFileNotFound, EInvalidPageError and whatever the model
// raises while reading. One thread at a time; takes no lock.
class TvnCustomPDFDocument : public TvnObject, public TvnPDFBaseComponent {
 public:
  // (sender, in/out password, in/out go-on flag, rounds asked before)
  using TvnPasswordEvent = std::function<void(TvnCustomPDFDocument*, std::string&, bool&, int32_t)>;
  using TNotifyEvent = std::function<void(TvnCustomPDFDocument*)>;
  // (sender, in/out file name, in/out go-on flag, in/out skip flag)
  using TvnOnSavingEvent = std::function<void(TvnCustomPDFDocument*, std::string&, bool&, bool&)>;
  using TvnStatusMessageEvent = std::function<void(TvnCustomPDFDocument* Sender, const std::string& StatMsg)>;
  using TvnOperationProgressEvent = std::function<void(TvnCustomPDFDocument* Sender, TvnOperation CurrentOperation,
                                                       int32_t CurrentCount, int32_t TotalCount)>;
  using TvnOnBookmarkMergeEvent =
      std::function<void(TvnCustomPDFDocument* Sender, std::string& FileName, std::u16string& BookmarkTitle,
                         TvnPDFAction*& PDFAction, TvnBookmarkAttribute*& BookMarkAttribute)>;
  using TvnProgressEvent = std::function<void(TvnCustomPDFDocument* Sender, int32_t Percentage)>;
  using TvnWarningEvent = std::function<void(TvnCustomPDFDocument* Sender, const std::string& Warning)>;
  using TvnOnRenameFieldEvent =
      std::function<void(TvnCustomPDFDocument* Sender, const std::string& OldFieldName, std::string& NewFieldName,
                         int32_t PageNumber, bool& Rename)>;

  TvnCustomPDFDocument();
  ~TvnCustomPDFDocument() override;
  TvnCustomPDFDocument(const TvnCustomPDFDocument&) = delete;
  TvnCustomPDFDocument& operator=(const TvnCustomPDFDocument&) = delete;

  // True when a document is loaded afterwards. Raises EFileNotFound for a
  // missing file, ExPasswordRequired when the file needs a password and no
  // handler is set, and the model's read errors.
  bool LoadFromFile(const std::filesystem::path& FileName, const std::string& Password);
  // Loads a copy of ABytes.
  bool LoadFromStream(const std::string& ABytes, const std::string& Password);
  // Drops the loaded document; the password of the load and the passwords
  // of the permission record are wiped (the encryption settings stay).
  void Reset();

  int32_t GetPageCount();
  // Page numbers are 1-based; others raise EInvalidPageError.
  TvnPageSize GetPageSize(int32_t PageNo, TvnMeasurementUnit MMUnit);
  int32_t GetPageRotate(int32_t PageNo);
  vnPDFUtils::TvnRect GetPageCropBox(int32_t PageNo, TvnMeasurementUnit MMUnit);
  vnPDFUtils::TvnRect GetPageMediaBox(int32_t PageNo) { return GetPageMediaBox(FMeasurementUnit, PageNo); }
  vnPDFUtils::TvnRect GetPageMediaBox(TvnMeasurementUnit AMeasurementUnit, int32_t PageNo);
  TvnPageLayout GetPageLayout();
  TvnPageMode GetPageMode();
  TvnPDFVersion GetPDFVersion();
  bool GetIsOwner();

  bool IsLoaded() const { return FIsLoaded; }
  bool IsEncrypted() const { return FIsEncrypted; }
  const std::filesystem::path& FileName() const { return FFilename; }
  // A non-empty name loads that file; an empty one only clears the name.
  void SetFileName(const std::filesystem::path& AValue);
  // The working file name: the loaded file's name, or what was stored.
  const std::filesystem::path& WorkFileName() const { return FWorkFilename; }
  void SetWorkFileName(const std::filesystem::path& AValue) { FWorkFilename = AValue; }
  // The document model's folder of predefined CMap files, ".\CMAPS\" (the
  // folder CMAPS under the current directory) while there is no model or a
  // Reset brought the default back. Setting it makes a model when there is
  // none; the fonts of the next load read CMaps from there.
  std::string GetCMapPath() const;
  void SetCMapPath(const std::string& AValue);
  int64_t FileSize() const { return FFileSize; }
  int32_t Tries() const { return FTries; }
  TvnMeasurementUnit MeasurementUnit() const { return FMeasurementUnit; }
  void SetMeasurementUnit(TvnMeasurementUnit AValue) { FMeasurementUnit = AValue; }
  TvnPDFEncryptionSettings& Encryption() { return FEncryption; }
  const TvnPDPermissions& Permissions() const { return FPermissions; }

  // The reader's window switches of the loaded document, made on first use
  // and kept until the next load or Reset (objects kept longer read false).
  TvnPDFViewerPreferences& ViewerPreferences();
  // A token that lives exactly as long as the current document model:
  // objects that lend the model's parts keep a weak reference to it, so
  // that they turn inert once the document is reset or replaced.
  const std::shared_ptr<const void>& ModelAlive() const { return FModelAlive; }

  // The outline (the bookmarks) of the loaded document as a tree of nodes
  // made on demand. The root: nil without a document model; the same node
  // until the document is reset or replaced (nodes kept longer turn inert).
  TvnPDFOutline* GetBookmarkRoot();
  // The search by title from the root (bttDepthFirst); the title goes
  // through Windows-1252 first. An empty title finds the root.
  TvnPDFOutline* GetBookmark(const std::u16string& ATitle, TvnBookmarkTraversalDepth ADepth);
  // Appends the outline to ATree as entries of title, page and children;
  // one entry " " when the outline has no items.
  void GetBookMarks(std::vector<TvnBookmarkTreeNode>& ATree);
  // The titles depth first, one a line, no indent; one line " " when the
  // outline has no items.
  std::vector<std::u16string> GetBookMarkAsString();
  // Has no effect.
  void RemoveBookmark() {}
  // Copies ASource's outline into this one (used when merging documents):
  // under a new top-level item ABookmarkTitle (with AAction and
  // AAttribute) when the title is not empty and the source has items, at
  // the top level when it is empty. Each copy opens its source page +
  // APageOffset with a FitH view.
  void MergeOutlines(TvnCustomPDFDocument* ASource, int32_t APageOffset, const std::u16string& ABookmarkTitle,
                     TvnPDFAction* AAction, TvnBookmarkAttribute* AAttribute);

  // ---- Page operations (vn_pdf_page_ops.cpp) ----
  // The listed pages of ADocument (parsed against its page count) go to
  // the end, in list order. A component without a loaded document starts
  // from an empty one. ADocument may be this component.
  void AppendPagesFrom(TvnCustomPDFDocument* ADocument, const std::string& APageRange);
  // The same from a file, kept open until the next save, Reset or the end.
  void AppendPagesFrom(const std::filesystem::path& AFileName, const std::string& APageRange);
  // The k-th listed page goes after page AInsertAfterPage + k.
  void InsertPagesFrom(TvnCustomPDFDocument* ADocument, const std::string& APages, int32_t AInsertAfterPage);
  void InsertPagesFrom(const std::filesystem::path& AFileName, const std::string& APages, int32_t AInsertAfterPage);
  // ADocument's document is replaced by the listed pages of this one.
  // Raises EPDFException for this component itself as the target.
  void ExtractPagesTo(TvnCustomPDFDocument* ADocument, const std::string& APageRange);
  // Writes the listed pages as a new file (SaveToFile rules).
  void ExtractPagesTo(const std::filesystem::path& AFileName, const std::string& APageRange);
  // Deletes from the last list entry back, each number against the page
  // order of that moment.
  void DeletePages(const std::string& APageRange);
  // Page APageToMove becomes page AMoveToPageNumber (both 1..PageCount).
  void MovePage(int32_t APageToMove, int32_t AMoveToPageNumber);
  // Sets (does not add) the rotation of the listed pages.
  void RotatePages(const std::string& APageRange, TvnRotationAngle AAngle);
  // Rectangles in MeasurementUnit, array order (Left, Top, Right, Bottom).
  void SetPageCropBox(const std::string& APageRange, const vnPDFUtils::TvnRect& ACropRect);
  void SetPageMediaBox(const std::string& APageRange, const vnPDFUtils::TvnRect& APageRect);
  void SetPageTransitionEffect(const std::string& APageRange, float ADuration, TvnTransitionEffect AEffect);
  // Fills ARect (MeasurementUnit, from the page's top-left corner) with
  // AColor (0xBBGGRR) over the page content; flags the page for redraw.
  void MaskRect(int32_t APageNo, const TvnIntRect& ARect, uint32_t AColor);
  // The page's thumbnail: the bitmap's pixels as 8-bit RGB rows, top down.
  void AddThumbnail(int32_t APage, TvnBitmap& AImage);
  void AddThumbnail(const std::vector<TvnBitmap*>& AImages);
  // Pages MaskRect changed since the caller last cleared them (index = page).
  std::vector<bool>& NeedsRedraw() { return FNeedsRedraw; }

  // ---- Merging (vn_pdf_merge.cpp) ----
  void MergeDocs(const std::vector<std::filesystem::path>& ADocList);
  // Each item in list order; PDF bytes or another component (which must
  // outlive the next save of this one).
  void MergeDocs(const std::vector<TvnMergeItem>& ADocList);
  TvnMergeOptions MergeOptions() const { return FMergeOptions; }
  void SetMergeOptions(TvnMergeOptions AValue) { FMergeOptions = AValue; }

  // ---- Saving (vn_pdf_save.cpp) ----
  // Written as every file is (WriteFileReplacing): under a temporary name
  // beside FileName (or the file its link names) and renamed over it when
  // complete, the loaded file too (the document is written whole before
  // the file is replaced). Raises EFileOpenError "Could not create file"
  // for an empty name, and with the reason after ": " for a place where no
  // file can be made (no regular file there, a folder that takes no file)
  // or when the writing fails; the target is then as it was. After a save
  // without reload the component is not loaded, and saving again raises
  // EPDFException.
  void SaveToFile(const std::filesystem::path& FileName, bool aIncremental, bool AutoReload);
  void SaveToFile(const std::filesystem::path& FileName, TvnNeedAppearanceState NeedAppearance);
  // Written at the stream's position.
  void SaveToStream(RefPtr<TvnBaseStream> Stream, bool aIncremental);
  void SaveToStream(RefPtr<TvnBaseStream> Stream, TvnNeedAppearanceState NeedAppearance);
  // Writes the document back over the file it came from (or, with
  // AutoReload, reloads the stream it came from).
  void SaveChanges(bool AutoReload);
  void CompressDocument(TvnCompressionFilter, TvnCompressionLevel) {}
  void DecompressDocument() {}
  bool ShowSetupDialog() const { return FShowSetupDialog; }
  void SetShowSetupDialog(bool AValue) { FShowSetupDialog = AValue; }
  bool OpenAfterSave() const { return FOpenAfterSave; }
  void SetOpenAfterSave(bool AValue) { FOpenAfterSave = AValue; }
  bool EMailAfterSave() const { return FEmailAfterSave; }
  void SetEMailAfterSave(bool AValue) { FEmailAfterSave = AValue; }
  const std::filesystem::path& OutputFileName() const { return FOutputFilename; }

  // ---- Information and settings (vn_pdf_doc_info.cpp) ----
  // None without a document model.
  TvnPDFInfo* DocInfo();
  std::string GetXMLMetaData();
  // A new XML document (the caller's) holding GetXMLMetaData. Raises
  // EQuillwork "Unable to Load XML Document." when the text does not parse
  // (also for a document without metadata).
  std::unique_ptr<TvnXMLDocument> GetMetaDataXMLDocument();
  // MurmurHash2 of the loaded bytes, computed once per load.
  uint32_t GetDocumentHash();
  void SetPDFVersion(TvnPDFVersion AValue);
  void SetPageMode(TvnPageMode AValue);
  void SetPageLayout(TvnPageLayout AValue);
  TvnEMailInfo& EMailInfo() { return *FEmailInfo; }
  void SetEMailInfo(const TvnEMailInfo& AValue);

  // ---- Form fields (vn_pdf_form_fields.cpp) ----
  int32_t GetFormFieldCount();
  int32_t GetFieldIndexOf(const std::string& AFieldName);
  // "name=value" lines in field order; none without a document model.
  std::unique_ptr<std::vector<std::string>> GetFormFieldValues();
  void SetFormFields(const std::vector<std::string>& AData);
  void RemoveFormField(int32_t AFieldNo);
  void RemoveFormField(const std::string& AFieldName);

  TvnStatusMessageEvent OnStatusMessage;
  TvnOperationProgressEvent OnOperationProgress;
  TvnOnBookmarkMergeEvent OnBookmarkMerge;
  // Kept for handlers written against the component: no operation raises
  // them (there is no byte-level progress, no warning, and renaming a field
  // asks nobody).
  TvnProgressEvent OnIOProgress;
  TvnWarningEvent OnWarning;
  TvnOnRenameFieldEvent OnRenameField;
  // The settings dialog: the application shows it and answers its modal
  // result (2 = Cancel abandons the save). Unset: no dialog.
  std::function<int(TvnCustomPDFDocument*)> OnSetupDialog;
  // Messages to the controls showing this document: kMsgDocumentLoaded
  // after every load that got through (a save that reloads sends it once
  // more), kMsgDocumentClosed when a save leaves the component unloaded and
  // from the destructor (so what the handler uses must outlive the
  // component), kMsgNeedsRedraw after MaskRect.
  std::function<void(TvnCustomPDFDocument*, uint32_t)> OnLinkedControlMessage;
  // ---- end ----

  TvnPasswordEvent OnPassword;
  TNotifyEvent OnBeginRead;
  TNotifyEvent OnEndRead;
  // Asked before each page image is written (SaveAsImage).
  TvnOnSavingEvent OnSaving;

  // ---- Watermarks (vn_pdf_watermark.cpp) ----
  // (sender, variable name without "<%" "%>", in/out value, page number)
  using TvnOnCalcVariablesEvent =
      std::function<void(TvnCustomPDFDocument*, const std::u16string&, std::u16string&, int32_t)>;
  // Stamps ATemplate on every page ("1-" + page count; a document without
  // pages raises EInvalidPageError).
  void InsertWatermark(TvnWatermarkTemplate* ATemplate);
  // Stamps ATemplate on each page of APageRange in list order: text and
  // images over or under the content as their Overlay says, shapes always
  // over it; composites stamp what they list. Nothing without a document
  // model or for a null or base-class template. Raises EInvalidPageError
  // for a bad range before drawing anything.
  void InsertWatermark(TvnWatermarkTemplate* ATemplate, const std::string& APageRange);
  // AText with "<%PageNo%>", "<%TotPage%>" and the four date variables
  // replaced in any letter case, then, when OnCalcVariables is set, every
  // further "<%name%>" by the handler's value.
  std::u16string ReplaceVariables(const std::u16string& AText, int32_t APageNo);
  TvnOnCalcVariablesEvent OnCalcVariables;
  // Set by form flattening: text watermarks go to template X + 20, Y + 18.
  bool FFlag = false;
  // Set by form flattening, which draws every field as a text watermark:
  // the watermarks inserted meanwhile draw on each page into the layer the
  // first of them opened there (page number -> render mode of that layer),
  // not into a layer each. A layer is five content streams and a graphics
  // state, so a page of many fields was slow to write and to read.
  bool FShareWatermarkLayers = false;
  std::map<int32_t, int32_t> FWatermarkLayers;

 protected:
  // The model; none until the first load.
  TvnPDDocument* PDDoc() const { return FPDDoc.get(); }
  // Raises EInvalidPageError unless APage is in 1..PageCount.
  void CheckPage(int32_t APage);
  // Readies a go-to or go-to-remote action before it is attached: its view
  // rectangle is converted in place from MeasurementUnit to points (Left,
  // Top, Bottom, and Right unless the view is XYZ, whose Right is the zoom);
  // a go-to action's destination is bound to the page PageNo names. Other
  // kinds, or no model, are left alone. An action's rectangle is converted
  // once: readying it again (the same action on a second item) only binds
  // the page.
  void ResolveActionDestination(TvnPDFAction* AAction);
  // Visits the form fields in field-number order (pages in order, each
  // page's fields in its own order; fields RemoveFormField took out are
  // skipped) with (number, page, field) until AVisit answers false. A field
  // (or a page's field list) the model cannot read is skipped and takes no
  // number, so that one damaged field hides none of the others.
  void ForEachFormField(const std::function<bool(int32_t, int32_t, TvnPDFormField*)>& AVisit);
  // Sets one field to AValue (the model's code page) as SetFormFields sets
  // each field of a name: a check box only to one of its two option names,
  // any other kind through its SetValue.
  void FillFormField(TvnPDFormField* AField, const std::string& AValue);
  // As ForEachFormField from the field numbered AFirst on (AVisit sees no
  // lower number). Asked for one number after another, it goes on from
  // where the last such walk stopped instead of from the first field, as
  // long as nothing that numbers the fields has changed since.
  void ForEachFormFieldFrom(int32_t AFirst, const std::function<bool(int32_t, int32_t, TvnPDFormField*)>& AVisit);
  // Takes each field (for a widget of a field higher up: that field) out of
  // the form, with its widgets on every page; the model objects stay
  // alive, and the walk above skips every field given.
  void RemoveFormFieldObjects(const std::vector<TvnPDFormField*>& AFields);

  friend class TvnPDFOutline;
  friend class TvnExPDFDocument;  // starts a blank document (InsertBlankPageAt)

 private:
  bool LoadFromStore(RefPtr<TvnStore> AStore, const std::string& APassword);
  void DoPassword(bool AAsk);
  // Wipes the password of the load and the permission record's passwords,
  // and empties the record.
  void WipeSecrets();

  // A new model token; the old one's holders turn inert.
  void RenewModelAlive();

  std::unique_ptr<TvnPDDocument> FPDDoc;
  std::shared_ptr<const void> FModelAlive;
  std::unique_ptr<TvnPDFOutline> FOutlines;
  // Trees of documents reset or replaced: callers may still hold their
  // nodes, which read neutral values until the component goes.
  std::vector<std::unique_ptr<TvnPDFOutline>> FRetiredOutlines;
  std::unique_ptr<TvnPDFViewerPreferences> FViewerPreferences;
  RefPtr<TvnStore> FStream;  // the bytes the model reads
  std::filesystem::path FFilename;
  std::filesystem::path FWorkFilename;
  int64_t FFileSize = 0;
  bool FIsLoaded = false;
  bool FIsEncrypted = false;
  TvnMeasurementUnit FMeasurementUnit = muPixels;
  TvnPDFEncryptionSettings FEncryption;
  TvnPDPermissions FPermissions;
  std::string FPassword;
  int32_t FTries = 0;   // password rounds of the current document
  bool FContinue = true;  // the handler's last answer
  // ---- Page operations, merging, saving, information ----
  void Status(const std::string& AText);
  void Progress(TvnOperation AOperation, int32_t ACurrent, int32_t ATotal);
  void NotifyLinkedControls(uint32_t AMessage);
  void LoadBlankDocument();
  // Copies the listed pages of ASource after page AAfter (see the .cpp).
  void CopyPages(TvnPDDocument* ASource, const TvnPageNumbers& APages, int32_t AAfter, TvnOperation AOperation);
  // The save worker: false when there was nothing to save or the dialog
  // was cancelled. ACommit runs once the model has written AStream and
  // before the component lets go of its sources.
  bool SaveDocumentTo(RefPtr<TvnBaseStream> AStream, bool aIncremental, const std::function<void()>& ACommit);
  // Fields removed by RemoveFormField: the page lists still hold them.
  std::unordered_set<TvnPDFormField*>& RemovedFormFields();
  // Takes the field's widgets off every page and the field out of the form.
  void RemoveField(TvnPDFormField* AField);
  // RemoveField for many fields at once: every page's annotations, the
  // form's list and each parent's kids are read once, whatever the number
  // of fields.
  void RemoveFields(const std::vector<TvnPDFormField*>& AFields);
  // Takes the XFA form out of the AcroForm; false when it had none.
  bool RemoveXFA();
  // Takes AFrom's model (and the bytes it reads) over; AFrom is left empty.
  void AdoptModel(TvnCustomPDFDocument& AFrom);
  void ReleaseEditState();

  std::vector<std::unique_ptr<TvnPDDocument>> FAppendPagesObjList;
  std::vector<std::unique_ptr<TvnPDDocument>> FInsertDocObjList;
  std::vector<std::unique_ptr<TvnCustomPDFDocument>> FMergeObjectList;
  std::vector<bool> FNeedsRedraw;
  std::unique_ptr<TvnPDFInfo> FPDFInfo;
  std::unique_ptr<TvnEMailInfo> FEmailInfo = std::make_unique<TvnEMailInfo>();
  std::filesystem::path FOutputFilename;
  uint32_t FHash = 0;
  TvnMergeOptions FMergeOptions = 0;
  int32_t FFormFieldCount = 0;
  std::unordered_set<TvnPDFormField*> FRemovedFormFields;  // the catalog's
  std::weak_ptr<const void> FRemovedFieldsAlive;     // the model they belong to
  // Where the last ForEachFormFieldFrom stopped, and what numbered the
  // fields then.
  struct TFieldCursor {
    std::weak_ptr<const void> Model;
    uint64_t FieldChanges = 0;  // the catalog's GetFormFieldChanges
    size_t Removed = 0;         // fields in FRemovedFormFields
    int32_t PageCount = 0;
    int32_t Page = 0;  // the page number of the field last visited; 0: none
    const TvnPDPage* PageObject = nullptr;
    int32_t Index = 0;  // its place among the page's fields
    const TvnPDFormField* Field = nullptr;
    int32_t Number = 0;  // its field number
  };
  TFieldCursor FFieldCursor;
  bool FAutoReload = false;
  bool FShowSetupDialog = false;
  bool FOpenAfterSave = false;
  bool FEmailAfterSave = false;
  // ---- end ----
};
