#include "pdf/component/vn_cst_pdf_doc.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "pdf/component/limits.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_viewer_preferences.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/document/vn_pd_doc_exceptions.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_store.h"

TvnCustomPDFDocument::TvnCustomPDFDocument() {
  FAbout = "pdfkit, the Stripvault PDF toolkit";
  FVersion = "1.0";
}

TvnCustomPDFDocument::~TvnCustomPDFDocument() {
  // The controls showing the document are told it is gone. A destructor has
  // nowhere to report a handler's failure, and must not end the program.
  try {
    NotifyLinkedControls(kMsgDocumentClosed);
  } catch (...) {
  }
  // The model reads the stream: it goes first.
  FPDDoc.reset();
  FStream = nullptr;
  WipeSecrets();
}

void TvnCustomPDFDocument::WipeSecrets() {
  SecureWipe(FPassword);
  // The strings keep their (wiped) buffers; the other fields start again.
  SecureWipe(FPermissions.OwnerPassword);
  SecureWipe(FPermissions.UserPassword);
  FPermissions.Print = FPermissions.PrintHighQuality = FPermissions.ModifyContents = FPermissions.CopyText = false;
  FPermissions.ModifyTextAnnots = FPermissions.FillForms = FPermissions.AssmbleDoc = false;
  FPermissions.PrintToDigitalCopy = FPermissions.Enable = false;
  FPermissions.Level = TvnEncryptionLevel::elRC4_128Bit;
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
  if (&APassword != &FPassword) {
    SecureWipe(FPassword);
    FPassword = APassword;
  }
  RenewModelAlive();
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
  FEncryption.SetEnabled(FIsEncrypted);
  TvnPDPermissions granted = FPDDoc->GetPermission();
  SecureWipe(granted.OwnerPassword);
  SecureWipe(granted.UserPassword);
  TvnUserPermissions p = FEncryption.GetUserPermissions();
  if (granted.CopyText) p.Include(AllowCopy);
  if (granted.ModifyContents) p.Include(AllowModify);
  if (granted.Print) p.Include(AllowPrint);
  if (granted.ModifyTextAnnots) p.Include(AllowAnnotation);
  if (granted.FillForms) p.Include(AllowFormFill);
  if (granted.PrintToDigitalCopy) p.Include(AllowAccessibility);
  if (granted.AssmbleDoc) p.Include(AllowDocAssembly);
  if (granted.PrintHighQuality) p.Include(AllowHighResPrint);
  FEncryption.SetUserPermissions(p);
  if (FIsEncrypted) DoPassword(false);
  FIsLoaded = true;
  FContinue = true;
  FFileSize = AStore ? AStore->Size() : 0;
  if (OnEndRead) OnEndRead(this);
  NotifyLinkedControls(kMsgDocumentLoaded);
  return true;
}

void TvnCustomPDFDocument::DoPassword(bool AAsk) {
  if (!OnPassword && !FEncryption.GetEnabled()) return;
  if (AAsk && OnPassword) OnPassword(this, FPassword, FContinue, FTries);
  ++FTries;
  if (!FContinue && !FEncryption.GetEnabled()) return;
  // The passwords as 8-bit texts; what the record held before is wiped.
  SecureWipe(FPermissions.OwnerPassword);
  SecureWipe(FPermissions.UserPassword);
  FPermissions.OwnerPassword = vnMethods::WideToAnsi(FEncryption.GetOwnerPassword());
  FPermissions.UserPassword = vnMethods::WideToAnsi(FEncryption.GetUserPassword());
  FPermissions.Level =
      FEncryption.GetLevel() == vnCrypt::el40bit ? TvnEncryptionLevel::elRC4_40Bit : TvnEncryptionLevel::elRC4_128Bit;
  const TvnUserPermissions p = FEncryption.GetUserPermissions();
  if (p.Has(AllowCopy)) FPermissions.CopyText = true;
  if (p.Has(AllowModify)) FPermissions.ModifyContents = true;
  if (p.Has(AllowPrint)) FPermissions.Print = true;
  if (p.Has(AllowAnnotation)) FPermissions.ModifyTextAnnots = true;
  if (p.Has(AllowFormFill)) FPermissions.FillForms = true;
  if (p.Has(AllowAccessibility)) FPermissions.PrintToDigitalCopy = true;
  if (p.Has(AllowDocAssembly)) FPermissions.AssmbleDoc = true;
  if (p.Has(AllowHighResPrint)) FPermissions.PrintHighQuality = true;
  FPermissions.Enable = FEncryption.GetEnabled();
}

void TvnCustomPDFDocument::RenewModelAlive() {
  FViewerPreferences.reset();
  if (FOutlines) FRetiredOutlines.push_back(std::move(FOutlines));
  FModelAlive = std::make_shared<char>(0);
}

TvnPDFViewerPreferences& TvnCustomPDFDocument::ViewerPreferences() {
  if (!FViewerPreferences) {
    if (FPDDoc && FIsLoaded)
      FViewerPreferences = std::make_unique<TvnPDFViewerPreferences>(FPDDoc->GetViewerPref(), FModelAlive);
    else
      FViewerPreferences = std::make_unique<TvnPDFViewerPreferences>();
  }
  return *FViewerPreferences;
}

void TvnCustomPDFDocument::ResolveActionDestination(TvnPDFAction* AAction) {
  TvnPDAction* action = AAction ? AAction->ModelAction() : nullptr;
  if (!FPDDoc || !action) return;
  const TvnPDActionType kind = action->GetActionType();
  if (kind != actionGoTo && kind != actionGoToR) return;
  TvnPDDestination* dest = action->GetDestination();
  if (!dest) return;
  TvnPDRect* r = AAction->DestinationResolved() ? nullptr : dest->GetRect();
  if (r) {
    AAction->SetDestinationResolved();
    r->SetLeft(UnitToPoints(FMeasurementUnit, r->Left()));
    r->SetTop(UnitToPoints(FMeasurementUnit, r->Top()));
    r->SetBottom(UnitToPoints(FMeasurementUnit, r->Bottom()));
    if (dest->GetDisplayOptions() != TvnPageDisplayOptions::FitZoom)
      r->SetRight(UnitToPoints(FMeasurementUnit, r->Right()));
  }
  if (kind == actionGoTo) {
    auto* goTo = dynamic_cast<TvnPDFGoToAction*>(AAction);
    const int32_t page = goTo ? goTo->GetPageNo() : 0;
    // A page outside the document binds none.
    dest->SetPage(FIsLoaded && page >= 1 && page <= GetPageCount() ? FPDDoc->GetPage(page) : nullptr);
  }
}

void TvnCustomPDFDocument::Reset() {
  RenewModelAlive();
  if (FPDDoc) FPDDoc = std::make_unique<TvnPDDocument>();
  FStream = nullptr;
  FIsLoaded = false;
  FTries = 0;
  FFilename.clear();
  FWorkFilename.clear();
  WipeSecrets();
  ReleaseEditState();
}

std::string TvnCustomPDFDocument::GetCMapPath() const {
  return FPDDoc ? FPDDoc->GetCMapPath() : std::string(TvnPDDocument::kDefaultCMapPath);
}

void TvnCustomPDFDocument::SetCMapPath(const std::string& AValue) {
  if (!FPDDoc) FPDDoc = std::make_unique<TvnPDDocument>();
  FPDDoc->SetCMapPath(AValue);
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

namespace {

// Blanks and control characters end an item of a page-range text. A NUL
// is not among them: it stays inside its item and makes it no number,
// rather than quietly cutting the text short.
bool IsItemBlank(char AChar) {
  const auto c = static_cast<unsigned char>(AChar);
  return c >= 1 && c <= 32;
}

std::string_view TrimBlanks(std::string_view AText) {
  while (!AText.empty() && IsItemBlank(AText.front())) AText.remove_prefix(1);
  while (!AText.empty() && IsItemBlank(AText.back())) AText.remove_suffix(1);
  return AText;
}

// A page number as written in a range: leading spaces, an optional sign,
// then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X"; nothing may follow. Decimal values must fit a signed 32-bit
// integer; hexadecimal ones are a 32-bit pattern, so "$FFFFFFFF" is -1.
std::optional<int32_t> ParseRangeNumber(std::string_view AText) {
  size_t i = 0;
  while (i < AText.size() && AText[i] == ' ') ++i;
  bool negative = false;
  if (i < AText.size() && (AText[i] == '+' || AText[i] == '-')) {
    negative = AText[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < AText.size() && (AText[i] == '$' || AText[i] == 'x' || AText[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < AText.size() && AText[i] == '0' && (AText[i + 1] == 'x' || AText[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const char* first = AText.data() + i;
  const char* last = AText.data() + AText.size();
  // Parsed unsigned: from_chars then accepts digits only, so a second sign
  // or a stray prefix fails, and over-long digit runs report out of range.
  if (base == 16) {
    uint32_t pattern = 0;
    const auto [ptr, ec] = std::from_chars(first, last, pattern, 16);
    if (first == last || ec != std::errc() || ptr != last) return std::nullopt;
    if (negative) pattern = 0u - pattern;
    return static_cast<int32_t>(pattern);
  }
  uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(first, last, value, 10);
  if (first == last || ec != std::errc() || ptr != last) return std::nullopt;
  const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
  if (value > limit) return std::nullopt;
  return negative ? static_cast<int32_t>(0 - static_cast<int64_t>(value)) : static_cast<int32_t>(value);
}

// Reads the items of a comma list one at a time. Commas separate items,
// blanks end them and are skipped around them; a double-quoted item runs
// to its closing quote (a doubled quote stands for one) and keeps its
// blanks. A comma with only blanks since the text's start or the previous
// comma yields an empty item, and so does a comma that ends the text.
class TRangeItemReader {
 public:
  explicit TRangeItemReader(std::string_view AText) : FText(AText) { SkipBlanks(); }

  // False when no item is left. Raises EInvalidPageError naming the whole
  // text for a quote that is never closed.
  bool Next(std::string& AItem) {
    AItem.clear();
    if (FEmptyPending) {
      FEmptyPending = false;
      return true;
    }
    if (FPos >= FText.size()) return false;
    if (FText[FPos] == '"') {
      ReadQuoted(AItem);
    } else {
      const size_t start = FPos;
      while (FPos < FText.size() && !IsItemBlank(FText[FPos]) && FText[FPos] != ',') ++FPos;
      AItem.assign(FText.substr(start, FPos - start));
    }
    SkipBlanks();
    if (FPos < FText.size() && FText[FPos] == ',') {
      ++FPos;
      if (FPos == FText.size()) FEmptyPending = true;
      SkipBlanks();
    }
    return true;
  }

 private:
  void SkipBlanks() {
    while (FPos < FText.size() && IsItemBlank(FText[FPos])) ++FPos;
  }

  void ReadQuoted(std::string& AItem) {
    ++FPos;  // the opening quote
    for (;;) {
      const size_t quote = FText.find('"', FPos);
      if (quote == std::string_view::npos) throw EInvalidPageError::InvalidRange(std::string(FText));
      AItem.append(FText.substr(FPos, quote - FPos));
      FPos = quote + 1;
      if (FPos < FText.size() && FText[FPos] == '"') {
        AItem.push_back('"');
        ++FPos;
        continue;
      }
      return;
    }
  }

  std::string_view FText;
  size_t FPos = 0;             // always <= FText.size()
  bool FEmptyPending = false;  // a trailing comma owes one empty item
};

}  // namespace

TvnPageNumbers ParsePageRange(const std::string& ARange, int32_t APageCount) {
  std::string text = ARange;
  if (text.empty()) {
    // The empty text stands for every page; messages quote the stand-in.
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, APageCount);
    text = "1-" + std::string(digits, end);
  }
  TvnPageNumbers result;
  TRangeItemReader reader(text);
  std::string item;
  while (reader.Next(item)) {
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
      const std::optional<int32_t> page = ParseRangeNumber(item);
      if (!page) throw EInvalidPageError::InvalidRange(text);
      if (*page < 1 || *page > APageCount) throw EInvalidPageError(*page);
      if (result.size() >= kMaxPageRangeEntries) throw EInvalidPageError::InvalidRange(text);
      result.push_back(*page);
      continue;
    }
    // A run, split at its first dash: a minus sign can only follow it.
    const std::string_view firstText = TrimBlanks(std::string_view(item).substr(0, dash));
    const std::string_view lastText = TrimBlanks(std::string_view(item).substr(dash + 1));
    int32_t first = 1;
    int32_t last = APageCount;
    if (!firstText.empty()) {
      const std::optional<int32_t> n = ParseRangeNumber(firstText);
      if (!n) throw EInvalidPageError::InvalidRange(text);
      first = *n;
    }
    if (!lastText.empty()) {
      const std::optional<int32_t> n = ParseRangeNumber(lastText);
      if (!n) throw EInvalidPageError::InvalidRange(text);
      last = *n;
    }
    if (first < 1 || last < first || last > APageCount) throw EInvalidPageError::InvalidRange(item);
    // Both ends are checked against the page count first, so a run never
    // costs more than the document has pages; the cap bounds the repeats.
    const size_t count = size_t(int64_t(last) - first + 1);
    if (count > kMaxPageRangeEntries - result.size()) throw EInvalidPageError::InvalidRange(text);
    for (int64_t page = first; page <= last; ++page) result.push_back(static_cast<int32_t>(page));
  }
  return result;
}
