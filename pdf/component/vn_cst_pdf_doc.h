#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_measurement_unit.h"
#include "pdf/component/vn_pdf_outline.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_crypt.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_pdf_utils.h"
#include "pdf/objects/vn_types.h"

class TvnPDDocument;
class TvnPDFAction;
class TvnPDFOutline;
class TvnPDFViewerPreferences;
class TvnStore;
class TvnWatermarkTemplate;

// Exceptions of the document component.
class EFileNotFound : public EQuillwork {
 public:
  EFileNotFound() : EQuillwork("File Not Found") {}
  const char* ClassName() const noexcept override { return "EFileNotFound"; }
};
class EFileOpenError : public EQuillwork {
 public:
  EFileOpenError() : EQuillwork("Could not create file") {}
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

// The component's view of a document's protection: the encryption settings
// record, which wipes its passwords.
using TvnPDFEncryptionSettings = vnCrypt::TvnPDFEncryptionSettings;

// The public document component: owns one document model, loads a PDF file
// or a caller's bytes into it (asking a password handler when the file
// needs a password) and answers page geometry in the unit the caller
// chose. Raises EFileNotFound, EInvalidPageError and whatever the model
// raises while reading. One thread at a time; takes no lock.
class TvnCustomPDFDocument : public TvnObject {
 public:
  // (sender, in/out password, in/out go-on flag, rounds asked before)
  using TvnPasswordEvent = std::function<void(TvnCustomPDFDocument*, std::string&, bool&, int32_t)>;
  using TNotifyEvent = std::function<void(TvnCustomPDFDocument*)>;
  // (sender, in/out file name, in/out go-on flag, in/out skip flag)
  using TvnOnSavingEvent = std::function<void(TvnCustomPDFDocument*, std::string&, bool&, bool&)>;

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

  friend class TvnPDFOutline;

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
};
