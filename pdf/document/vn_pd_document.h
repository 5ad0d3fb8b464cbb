#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/pd_types.h"
#include "pdf/graphics/vn_pd_model_document.h"
#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_encryption_settings.h"
#include "pdf/objects/vn_object.h"

class TvnPDCatalog;
class TvnPDDocInfo;
class TvnPDExportDevice;
class TvnPDNameTree;
class TvnPDViewerPref;
class TvnStore;
class TvnWideStringList;

enum TvnPDVersion { v10, v11, v12, v13, v14, v15, v16, v17 };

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
  // Frees the base document and the catalog; keeps the permission record.
  void CloseDocument();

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

  // Rendering entry: runs page PageNum (1-based) through ExportDev (the
  // page run of its contents with its resources; see pdf/content). The
  // page's loaded resources are released afterwards when it has no
  // inherited-property object. Crop, Printing and RenderAnnots are
  // accepted; annotation appearances are not drawn yet. A page number out
  // of range does nothing.
  void DisplayPage(TvnPDExportDevice* ExportDev, int32_t PageNum, double hDPI, double vDPI, int32_t Rotate,
                   bool UseMediaBox, bool Crop, bool Printing, bool RenderAnnots);
  // DisplayPage for FirstPage .. LastPage in order; nothing when LastPage
  // is below FirstPage.
  void DisplayPages(TvnPDExportDevice* ExportDev, int32_t FirstPage, int32_t LastPage, double hDPI, double vDPI,
                    int32_t Rotate, bool UseMediaBox, bool Crop, bool Printing, bool RenderAnnots);

  TvnPDBaseDoc* GetBaseDoc() const override { return FBaseDoc.get(); }
  TvnPDCatalog* GetCatalog() const { return FCatalog.get(); }
  TvnPDVersion GetVersion() const { return FVersion; }
  void SetVersion(TvnPDVersion AValue) { FVersion = AValue; }
  uint32_t GetLastObjectNumber() const;
  void SetLastObjectNumber(uint32_t AValue);
  // Made on first request; none without a loaded document.
  TvnPDDocInfo* GetDocInfo();
  TvnPDViewerPref* GetViewerPref();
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
  TvnWideStringList* GetFileSpecList() const { return FFileSpecList.get(); }
  // The user encryption wanted for the next save (Authorize), or none.
  TvnEncryptionSettings* GetUserEncryptionSettings() const { return FUserEncryptionSettings.get(); }

  // Name trees are not modelled: none is ever made.
  TvnPDNameTree* CreateNameTree() { return nullptr; }
  TvnPDNameTree* GetNameTree(const std::string& TreeName) { return nullptr; }
  void RemoveNameTree(const std::string& TreeName) {}
  // Kept for callers of the document's interface; they do nothing.
  void GetDocID(std::string& PermenantID, std::string& ChangingID) {}
  void GetInfo(const std::string& InfoKey, std::string& Value) {}
  void SetDocInfo(const std::string& InfoKey, const std::string& Value) {}

 private:
  void LoadFromStore(RefPtr<TvnStore> Stream);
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
  std::unique_ptr<TvnWideStringList> FFileSpecList;
};
