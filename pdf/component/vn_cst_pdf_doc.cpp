#include "pdf/component/vn_cst_pdf_doc.h"

#include <cmath>
#include <system_error>

#include "pdf/component/limits.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_store.h"

TvnCustomPDFDocument::TvnCustomPDFDocument() = default;

TvnCustomPDFDocument::~TvnCustomPDFDocument() {
  // The model reads the stream: it goes first.
  FPDDoc.reset();
  FStream = nullptr;
}

bool TvnCustomPDFDocument::LoadFromFile(const std::filesystem::path& FileName, const std::string& Password) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) throw EFileNotFound();
  if (FIsLoaded) Reset();
  RefPtr<TvnFileStore> file = TvnFileStore::Open(FileName, TvnFileStore::omRead);
  if (!file) throw PDBaseExceptions::ExFileOpenError("File Open error");
  FStream = RefPtr<TvnStore>(file);
  const bool result = LoadFromStore(FStream, Password);
  FWorkFilename = FFilename = FileName;
  FFileSize = FStream ? FStream->Size() : 0;
  return result;
}

bool TvnCustomPDFDocument::LoadFromStream(const std::string& ABytes, const std::string& Password) {
  if (FIsLoaded) Reset();
  FStream = RefPtr<TvnStore>(MakeRef<TvnMemStore>(ABytes));
  return LoadFromStore(FStream, Password);
}

bool TvnCustomPDFDocument::LoadFromStore(RefPtr<TvnStore> AStore, const std::string& APassword) {
  FPassword = APassword;
  for (;;) {
    if (!FPDDoc) FPDDoc = std::make_unique<TvnPDDocument>();
    FPDDoc->SetPassword(FPassword);
    if (OnBeginRead) OnBeginRead(this);
    try {
      FPDDoc->LoadDocument(AStore);
      break;
    } catch (const PDDocExceptions::ExPasswordRequired&) {
      // Without somebody to ask, a document that needs a password is not
      // loaded: a model without its catalog would pass for an empty book.
      if (!OnPassword) {
        FIsLoaded = false;
        throw;
      }
      DoPassword(true);
      FPDDoc->Authorize(FPermissions, FPassword);
      // The rounds are bounded: a handler that never gives up must not
      // keep the caller reading the file for ever.
      if (!FContinue || FTries >= kMaxPasswordTries) {
        FIsLoaded = false;
        FContinue = true;
        return false;
      }
    }
  }
  FIsEncrypted = FPDDoc->GetIsEncrypted();
  FEncryption.Enabled = FIsEncrypted;
  const TvnPDPermissions granted = FPDDoc->GetPermission();
  TvnUserPermissions& p = FEncryption.UserPermissions;
  if (granted.CopyText) p.Include(AllowCopy);
  if (granted.ModifyContents) p.Include(AllowModify);
  if (granted.Print) p.Include(AllowPrint);
  if (granted.ModifyTextAnnots) p.Include(AllowAnnotation);
  if (granted.FillForms) p.Include(AllowFormFill);
  if (granted.PrintToDigitalCopy) p.Include(AllowAccessibility);
  if (granted.AssmbleDoc) p.Include(AllowDocAssembly);
  if (granted.PrintHighQuality) p.Include(AllowHighResPrint);
  if (FIsEncrypted) DoPassword(false);
  FIsLoaded = true;
  FContinue = true;
  FFileSize = AStore ? AStore->Size() : 0;
  if (OnEndRead) OnEndRead(this);
  return true;
}

void TvnCustomPDFDocument::DoPassword(bool AAsk) {
  if (!OnPassword && !FEncryption.Enabled) return;
  if (AAsk && OnPassword) OnPassword(this, FPassword, FContinue, FTries);
  ++FTries;
  if (!FContinue && !FEncryption.Enabled) return;
  FPermissions.OwnerPassword = FEncryption.OwnerPassword;
  FPermissions.UserPassword = FEncryption.UserPassword;
  FPermissions.Level = FEncryption.Level == TvnPDFEncryptionSettings::el40bit ? TvnEncryptionLevel::elRC4_40Bit
                                                                                : TvnEncryptionLevel::elRC4_128Bit;
  const TvnUserPermissions p = FEncryption.UserPermissions;
  if (p.Has(AllowCopy)) FPermissions.CopyText = true;
  if (p.Has(AllowModify)) FPermissions.ModifyContents = true;
  if (p.Has(AllowPrint)) FPermissions.Print = true;
  if (p.Has(AllowAnnotation)) FPermissions.ModifyTextAnnots = true;
  if (p.Has(AllowFormFill)) FPermissions.FillForms = true;
  if (p.Has(AllowAccessibility)) FPermissions.PrintToDigitalCopy = true;
  if (p.Has(AllowDocAssembly)) FPermissions.AssmbleDoc = true;
  if (p.Has(AllowHighResPrint)) FPermissions.PrintHighQuality = true;
  FPermissions.Enable = FEncryption.Enabled;
}

void TvnCustomPDFDocument::Reset() {
  if (FPDDoc) FPDDoc = std::make_unique<TvnPDDocument>();
  FStream = nullptr;
  FIsLoaded = false;
  FTries = 0;
  FPassword.clear();
  FFilename.clear();
  FWorkFilename.clear();
  FPermissions = TvnPDPermissions{};
  FPermissions.Level = TvnEncryptionLevel::elRC4_128Bit;
}

void TvnCustomPDFDocument::SetFileName(const std::filesystem::path& AValue) {
  if (AValue.empty()) {
    FFilename.clear();
    return;
  }
  FFilename = AValue;
  LoadFromFile(AValue, std::string());
}

int32_t TvnCustomPDFDocument::GetPageCount() {
  // The model counts the pages it found in the tree, whatever /Count says.
  return FPDDoc && FIsLoaded ? FPDDoc->GetPageCount() : 0;
}

void TvnCustomPDFDocument::CheckPage(int32_t APage) {
  if (APage < 1 || APage > GetPageCount()) throw EInvalidPageError(APage);
}

TvnPageSize TvnCustomPDFDocument::GetPageSize(int32_t PageNo, TvnMeasurementUnit MMUnit) {
  TvnPageSize result;
  if (!FPDDoc) return result;
  CheckPage(PageNo);
  TvnPDPage* page = FPDDoc->GetPage(PageNo);
  if (!page) return result;
  const int32_t rotate = std::abs(GetPageRotate(PageNo));
  const TvnPageSize size = page->GetPageSize();
  if (rotate == 0 || rotate == 180 || rotate == 360) {
    result.Width = PointsToUnit(MMUnit, size.Width);
    result.Height = PointsToUnit(MMUnit, size.Height);
  } else if (rotate == 90 || rotate == 270) {
    result.Width = PointsToUnit(MMUnit, size.Height);
    result.Height = PointsToUnit(MMUnit, size.Width);
  }
  return result;
}

int32_t TvnCustomPDFDocument::GetPageRotate(int32_t PageNo) {
  if (!FPDDoc) return -1;
  CheckPage(PageNo);
  TvnPDPage* page = FPDDoc->GetPage(PageNo);
  return page ? page->GetRotate() : 0;
}

namespace {
vnPDFUtils::TvnRect Convert(TvnPDRect* ABox, TvnMeasurementUnit AUnit) {
  vnPDFUtils::TvnRect r;
  if (!ABox) return r;
  r.Left = PointsToUnit(AUnit, ABox->Left());
  r.Top = PointsToUnit(AUnit, ABox->Top());
  r.Right = PointsToUnit(AUnit, ABox->Right());
  r.Bottom = PointsToUnit(AUnit, ABox->Bottom());
  return r;
}
}  // namespace

vnPDFUtils::TvnRect TvnCustomPDFDocument::GetPageCropBox(int32_t PageNo, TvnMeasurementUnit MMUnit) {
  if (!FPDDoc) return {};
  CheckPage(PageNo);
  TvnPDPage* page = FPDDoc->GetPage(PageNo);
  return page ? Convert(page->GetCropbox(), MMUnit) : vnPDFUtils::TvnRect{};
}

vnPDFUtils::TvnRect TvnCustomPDFDocument::GetPageMediaBox(TvnMeasurementUnit AMeasurementUnit, int32_t PageNo) {
  if (!FPDDoc) return {};
  CheckPage(PageNo);
  TvnPDPage* page = FPDDoc->GetPage(PageNo);
  return page ? Convert(page->GetMediabox(), AMeasurementUnit) : vnPDFUtils::TvnRect{};
}

TvnPageLayout TvnCustomPDFDocument::GetPageLayout() {
  if (!FPDDoc || !FPDDoc->GetCatalog()) return plNone;
  const int mode = static_cast<int>(FPDDoc->GetLayoutMode());
  return mode >= plNone && mode <= plTwoPageRight ? static_cast<TvnPageLayout>(mode) : plNone;
}

TvnPageMode TvnCustomPDFDocument::GetPageMode() {
  if (!FPDDoc || !FPDDoc->GetCatalog()) return pmNone;
  switch (FPDDoc->GetPageMode()) {
    case TvnPDPageMode::pmUseThumbs: return pmUseThumbs;
    case TvnPDPageMode::pmUseBookmarks: return pmUseOutlines;
    case TvnPDPageMode::pmFullScreen: return pmFullScreen;
    case TvnPDPageMode::pmOCVisible: return pmUseOC;
    case TvnPDPageMode::pmAttachmentsVisible: return pmUseAttachments;
    default: return pmNone;
  }
}

TvnPDFVersion TvnCustomPDFDocument::GetPDFVersion() {
  if (!FPDDoc) return pvPDF10;
  const int v = static_cast<int>(FPDDoc->GetVersion());
  return v >= pvPDF10 && v <= pvPDF17 ? static_cast<TvnPDFVersion>(v) : pvPDF10;
}

bool TvnCustomPDFDocument::GetIsOwner() { return FPDDoc && FIsLoaded && FPDDoc->GetIsOwner(); }
