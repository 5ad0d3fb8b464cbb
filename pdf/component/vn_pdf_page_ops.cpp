// The component's page operations: copying pages in from another component
// or a file, extracting them out, deleting, moving, rotating, boxes,
// transitions, a filled rectangle over a page and thumbnails.
#include <cstdio>
#include <memory>
#include <string>

#include "pdf/component/vn_bitmap.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_drawing.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_base_object.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// One page without a media box or content; lines end in CR LF.
const char kBlankDocument[] =
    "%PDF-1.4\r\n"
    "1 0 obj\r\n<</Type /Catalog/Pages 2 0 R>>\r\nendobj\r\n"
    "2 0 obj\r\n<</Type /Pages/Kids [3 0 R]                       /Count 1>>\r\nendobj\r\n"
    "3 0 obj\r\n<</Type /Page/Parent 2 0 R>>\r\nendobj\r\n"
    "xref\r\n0 4\r\n0000000000 65535 f\r\n0000000010 00000 n\r\n0000000059 00000 n\r\n0000000138 00000 n\r\n"
    "trailer\r\n<</Size 4/Root 1 0 R>>\r\nstartxref\r\n185\r\n%%EOF";
// The count leaves out the closing NUL, as LoadBlankDocument does when it passes the text; the
// xref entries and the startxref value are byte offsets into this very text, so any edit must keep
// them and this number in step.
static_assert(sizeof kBlankDocument - 1 == 330, "the blank document is 330 characters");

// Thumbnails larger than this are refused (a thumbnail is a small preview;
// 1024 x 1024 RGB is 3 MB).
constexpr int64_t kMaxThumbnailPixels = 1024 * 1024;

// Formats one long long into a 64-byte buffer; AFormat must take exactly one long long argument,
// and anything past 63 characters is cut off.
std::string Format(const char* AFormat, long long AValue) {
  char buf[64];
  std::snprintf(buf, sizeof buf, AFormat, AValue);
  return buf;
}

}  // namespace

void TvnCustomPDFDocument::Status(const std::string& AText) {
  if (OnStatusMessage) OnStatusMessage(this, AText);
}

void TvnCustomPDFDocument::Progress(TvnOperation AOperation, int32_t ACurrent, int32_t ATotal) {
  if (OnOperationProgress) OnOperationProgress(this, AOperation, ACurrent, ATotal);
}

void TvnCustomPDFDocument::NotifyLinkedControls(uint32_t AMessage) {
  if (OnLinkedControlMessage) OnLinkedControlMessage(this, AMessage);
}

// Loads the one-page text from memory with no password, then deletes its only page, which leaves a
// page tree with no pages for later insertions and appends to fill.
void TvnCustomPDFDocument::LoadBlankDocument() {
  LoadFromStream(std::string(kBlankDocument, sizeof kBlankDocument - 1), std::string());
  DeletePages("1");
}

// Copies the listed pages after page AAfter, the k-th (from 0) after page
// AAfter + k, with progress after each page. Runs of consecutive pages go
// in one model call, so that what they share (fonts, images) is copied
// once. When the source is this document, each number is mapped to where
// that page stands after the pages inserted so far, so every copy is of a
// page as it was before the first insertion.
void TvnCustomPDFDocument::CopyPages(TvnPDDocument* ASource, const TvnPageNumbers& APages, int32_t AAfter,
                                     TvnOperation AOperation) {
  // Copying within this document shifts the source pages as the copies land, so runs are not
  // grouped and numbers are remapped. Example: pages {2, 5} after page 3: page 2 goes in after 3;
  // one page has now been inserted, so old page 5 is page 6, copied after page 4.
  const bool self = ASource == FPDDoc.get();
  const int32_t total = static_cast<int32_t>(APages.size());
  size_t i = 0;
  while (i < APages.size()) {
    size_t j = i + 1;
    // From another document, {4, 5, 6, 9} after page 10 makes one call for 4..6 after page 10 and
    // one for 9 after page 13.
    if (!self)
      while (j < APages.size() && APages[j] == APages[j - 1] + 1) ++j;
    const int32_t inserted = static_cast<int32_t>(i);
    int32_t first = APages[i];
    if (self && first > AAfter) first += inserted;
    const int32_t count = static_cast<int32_t>(j - i);
    FPDDoc->InsertPages(AAfter + inserted, ASource, first, count, InsertAll);
    // Progress is reported per page, numbered 1..total, but only once the call for the whole run
    // has returned.
    for (size_t k = i; k < j; ++k) Progress(AOperation, static_cast<int32_t>(k + 1), total);
    i = j;
  }
}

// With nothing loaded, the component first becomes the blank document. The range is read against
// the source's page count, 0 without a source, and the pages go after the current last page.
void TvnCustomPDFDocument::AppendPagesFrom(TvnCustomPDFDocument* ADocument, const std::string& APageRange) {
  if (!FIsLoaded) LoadBlankDocument();
  if (!FPDDoc) return;
  Status("Appending Pages...");
  const int32_t sourceCount = ADocument ? ADocument->GetPageCount() : 0;
  const TvnPageNumbers pages = ParsePageRange(APageRange, sourceCount);
  if (!ADocument || !ADocument->FPDDoc) return;
  CopyPages(ADocument->FPDDoc.get(), pages, GetPageCount(), TvnOperation::opAppend);
}

// The loaded source is owned by FAppendPagesObjList from before it is loaded, and stays alive
// after the pages are copied until SaveDocumentTo clears the list once they are written.
void TvnCustomPDFDocument::AppendPagesFrom(const std::filesystem::path& AFileName, const std::string& APageRange) {
  if (!FPDDoc) return;
  Status("Appending Pages...");
  auto source = std::make_unique<TvnPDDocument>();
  TvnPDDocument* raw = source.get();
  FAppendPagesObjList.push_back(std::move(source));
  raw->LoadDocument(AFileName);
  const TvnPageNumbers pages = ParsePageRange(APageRange, raw->GetPageCount());
  CopyPages(raw, pages, GetPageCount(), TvnOperation::opAppend);
}

// A source that is not loaded counts as having no pages. AInsertAfterPage runs from 0, before the
// first page, to the page count, after the last; outside that nothing is copied, though the range
// has already been parsed.
void TvnCustomPDFDocument::InsertPagesFrom(TvnCustomPDFDocument* ADocument, const std::string& APages,
                                           int32_t AInsertAfterPage) {
  if (!FPDDoc) return;
  Status("Inserting Pages...");
  // A source without a model has no pages: every range naming one fails.
  TvnPDDocument* source = ADocument && ADocument->FIsLoaded ? ADocument->FPDDoc.get() : nullptr;
  const TvnPageNumbers pages = ParsePageRange(APages, source ? source->GetPageCount() : 0);
  if (!source || AInsertAfterPage < 0 || AInsertAfterPage > GetPageCount()) return;
  CopyPages(source, pages, AInsertAfterPage, TvnOperation::opInsert);
}

// The source stays in FInsertDocObjList until a save clears it, also when the position is refused
// and nothing is copied.
void TvnCustomPDFDocument::InsertPagesFrom(const std::filesystem::path& AFileName, const std::string& APages,
                                           int32_t AInsertAfterPage) {
  if (!FPDDoc) return;
  Status("Inserting Pages...");
  auto source = std::make_unique<TvnPDDocument>();
  TvnPDDocument* raw = source.get();
  FInsertDocObjList.push_back(std::move(source));
  raw->LoadDocument(AFileName);
  const TvnPageNumbers pages = ParsePageRange(APages, raw->GetPageCount());
  if (AInsertAfterPage < 0 || AInsertAfterPage > GetPageCount()) return;
  CopyPages(raw, pages, AInsertAfterPage, TvnOperation::opInsert);
}

// The target is reset to the blank document and the listed pages are appended one call each, in
// list order. Extracting into itself is refused because that reset would drop the very pages to be
// copied.
void TvnCustomPDFDocument::ExtractPagesTo(TvnCustomPDFDocument* ADocument, const std::string& APageRange) {
  if (!FPDDoc || !FIsLoaded || !ADocument) return;
  if (ADocument == this) throw vnPDFUtils::EPDFException("A document cannot extract pages into itself");
  Status("Extracting Pages...");
  ADocument->LoadBlankDocument();
  const TvnPageNumbers pages = ParsePageRange(APageRange, GetPageCount());
  if (!ADocument->FPDDoc) return;
  for (size_t i = 0; i < pages.size(); ++i) {
    ADocument->FPDDoc->AppendPages(FPDDoc.get(), pages[i], 1, InsertAll);
    Progress(TvnOperation::opExtract, static_cast<int32_t>(i + 1), static_cast<int32_t>(pages.size()));
  }
}

void TvnCustomPDFDocument::ExtractPagesTo(const std::filesystem::path& AFileName, const std::string& APageRange) {
  if (!FPDDoc) return;
  TvnCustomPDFDocument target;
  ExtractPagesTo(&target, APageRange);
  target.SaveToFile(AFileName, false, false);
}

// Deleting from the end of the list keeps the numbers still to delete valid for an ascending list:
// deleting 2 before 5 from {2, 5} would remove what was page 6. The status counts the listed
// numbers.
void TvnCustomPDFDocument::DeletePages(const std::string& APageRange) {
  if (!FPDDoc) return;
  const TvnPageNumbers pages = ParsePageRange(APageRange, GetPageCount());
  for (auto it = pages.rbegin(); it != pages.rend(); ++it) FPDDoc->DeletePage(*it);
  Status(Format("%lld pages deleted", static_cast<long long>(pages.size())));
}

// Both numbers are 1-based and must lie in 1..count, or nothing happens; the model call gets the
// destination less one and the page to move as given.
void TvnCustomPDFDocument::MovePage(int32_t APageToMove, int32_t AMoveToPageNumber) {
  if (!FPDDoc) return;
  const int32_t count = GetPageCount();
  if (APageToMove < 1 || APageToMove > count || AMoveToPageNumber < 1 || AMoveToPageNumber > count) return;
  FPDDoc->MovePage(AMoveToPageNumber - 1, APageToMove);
}

// Equal turns share a value (90 clockwise is 270 anticlockwise); the degrees come from AAngle
// alone, without the page's present rotation, and an unknown angle gives 0.
void TvnCustomPDFDocument::RotatePages(const std::string& APageRange, TvnRotationAngle AAngle) {
  if (!FPDDoc) return;
  int32_t degrees = 0;
  switch (AAngle) {
    case raCW90: case raACW270: degrees = 90; break;
    case raCW180: case raACW180: degrees = 180; break;
    case raCW270: case raACW90: degrees = 270; break;
    default: degrees = 0;
  }
  for (int32_t n : ParsePageRange(APageRange, GetPageCount()))
    if (TvnPDPage* page = FPDDoc->GetPage(n)) page->SetRotate(degrees);
}

void TvnCustomPDFDocument::SetPageCropBox(const std::string& APageRange, const vnPDFUtils::TvnRect& ACropRect) {
  if (!FPDDoc) return;
  const double l = UnitToPoints(FMeasurementUnit, ACropRect.Left);
  const double t = UnitToPoints(FMeasurementUnit, ACropRect.Top);
  const double r = UnitToPoints(FMeasurementUnit, ACropRect.Right);
  const double b = UnitToPoints(FMeasurementUnit, ACropRect.Bottom);
  for (int32_t n : ParsePageRange(APageRange, GetPageCount())) {
    TvnPDPage* page = FPDDoc->GetPage(n);
    if (!page) continue;
    // Read first, so that a box of the page's own is changed in place; an
    // inherited one is left to the pages outside the range, and this page
    // gets its own.
    page->GetCropbox();
    page->SetCropBox(l, t, r, b);
  }
}

void TvnCustomPDFDocument::SetPageMediaBox(const std::string& APageRange, const vnPDFUtils::TvnRect& APageRect) {
  if (!FPDDoc) return;
  const double l = UnitToPoints(FMeasurementUnit, APageRect.Left);
  const double t = UnitToPoints(FMeasurementUnit, APageRect.Top);
  const double r = UnitToPoints(FMeasurementUnit, APageRect.Right);
  const double b = UnitToPoints(FMeasurementUnit, APageRect.Bottom);
  for (int32_t n : ParsePageRange(APageRange, GetPageCount())) {
    TvnPDPage* page = FPDDoc->GetPage(n);
    // Only pages whose GetMediabox returns a box get the new one; a page without one is left as it
    // is.
    if (page && page->GetMediabox()) page->SetMediaBox(l, t, r, b);
  }
}

void TvnCustomPDFDocument::SetPageTransitionEffect(const std::string& APageRange, float ADuration,
                                                   TvnTransitionEffect AEffect) {
  // The effect is cast value for value, so both enumerations must list their effects in the same
  // order.
  if (!FPDDoc) return;
  for (int32_t n : ParsePageRange(APageRange, GetPageCount()))
    if (TvnPDPage* page = FPDDoc->GetPage(n))
      page->SetPageTransitionEffect(ADuration, static_cast<TvnPDTransitionEffect>(AEffect));
}

void TvnCustomPDFDocument::MaskRect(int32_t APageNo, const TvnIntRect& ARect, uint32_t AColor) {
  if (FPDDoc && APageNo >= 1 && APageNo <= GetPageCount()) {
    if (TvnPDPage* page = FPDDoc->GetPage(APageNo)) {
      // Drawn as an overlay and filled only, with no stroke; the converted colour holds red in its
      // low byte, then green, then blue.
      page->SetRenderMode(rmOverLay);
      const vnFont::TColor rgb = vnFont::ColorToRGB(AColor);
      page->SetBrushColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
      page->Rectangle(UnitToPoints(FMeasurementUnit, ARect.Left), UnitToPoints(FMeasurementUnit, ARect.Top),
                      UnitToPoints(FMeasurementUnit, ARect.Right), UnitToPoints(FMeasurementUnit, ARect.Bottom));
      page->FillPath();
    }
  }
  // Only pages the document has are flagged: the number comes from the
  // caller and must not size the array.
  if (APageNo >= 1 && APageNo <= GetPageCount()) {
    // Flags are indexed by 1-based page number, so slot 0 is unused: flagging page 3 in an empty
    // array grows it to 4.
    if (FNeedsRedraw.size() <= size_t(APageNo)) FNeedsRedraw.resize(size_t(APageNo) + 1, false);
    FNeedsRedraw[size_t(APageNo)] = true;
  }
  NotifyLinkedControls(kMsgNeedsRedraw);
}

void TvnCustomPDFDocument::AddThumbnail(int32_t APage, TvnBitmap& AImage) {
  if (!FPDDoc) return;
  CheckPage(APage);
  const int64_t w = AImage.Width(), h = AImage.Height();
  // Sizes are multiplied in 64 bits, so a huge bitmap cannot overflow the check: 1024 x 1024
  // passes, 1025 x 1024 is refused.
  if (w <= 0 || h <= 0 || w * h > kMaxThumbnailPixels) throw EUnsupportedImageError("thumbnail size");
  TvnPDPage* page = FPDDoc->GetPage(APage);
  if (!page) return;
  std::string samples;
  samples.reserve(size_t(w * h * 3));
  AImage.ReadRgbRows([&](int32_t, const uint8_t* ARgb) {
    samples.append(reinterpret_cast<const char*>(ARgb), size_t(w) * 3);
  });
  // If the bitmap delivered a number of rows other than its height (a 100 x 50 one must give
  // 15,000 bytes), the thumbnail is dropped without an error.
  if (samples.size() != size_t(w * h * 3)) return;
  page->AddThumbnail(std::move(samples), static_cast<int32_t>(w), static_cast<int32_t>(h));
}

void TvnCustomPDFDocument::AddThumbnail(const std::vector<TvnBitmap*>& AImages) {
  for (size_t i = 0; i < AImages.size(); ++i)
    if (AImages[i]) AddThumbnail(static_cast<int32_t>(i + 1), *AImages[i]);
}
