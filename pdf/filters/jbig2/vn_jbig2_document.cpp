/*
 * Parses the segment headers of one JBIG2 stream into pages and page-0 segments, then composes a
 * page bitmap on demand. The document constructor runs StreamParse, which hands each header to the
 * page it is associated with (creating that page on first sight) or to the global map. The
 * document owns every header; pages and maps hold raw pointers into it. Lookups go to the page
 * first, then to this stream's global segments, then to the external globals. A page is composed
 * on its first GetBitmap, or on a GetHeight whose page information leaves the height unknown.
 */
#include "pdf/filters/jbig2/vn_jbig2_document.h"

#include <algorithm>

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"

namespace jbig2 {

namespace {

// Segment types that Compose blits onto the page as they arrive; apart from 48, 49 and 50, every
// other type is passed over by the composition.
bool IsImmediateRegion(int AType) {
  switch (AType) {
    case 6: case 7: case 22: case 23: case 38: case 39: case 42: case 43: return true;
    default: return false;
  }
}

}  // namespace

TvnJBIG2Globals::TvnJBIG2Globals(std::unique_ptr<TvnJBIG2Document> ADocument)
    : FDocument(std::move(ADocument)) {}
TvnJBIG2Globals::~TvnJBIG2Globals() = default;

TvnSegmentHeader* TvnJBIG2Globals::GetSegment(int ANumber) const {
  return FDocument ? FDocument->GetGlobalSegment(ANumber) : nullptr;
}

TvnJBIG2Document::TvnJBIG2Document(std::vector<uint8_t> ABytes,
                                   std::shared_ptr<TvnJBIG2Globals> AGlobals)
    : FData(std::make_shared<TvnJBIG2Data>(std::move(ABytes))), FExternalGlobals(std::move(AGlobals)) {
  StreamParse();
}

TvnJBIG2Document::~TvnJBIG2Document() = default;

int64_t TvnJBIG2Document::SkipFileHeader(bool& ARandomAccess) const {
  // The header of a standalone JBIG2 file (T.88, D.4): the ID string, a
  // flags byte (bit 0: sequential organisation, bit 1: page count unknown)
  // and, when known, a 4-byte page count. Some PDFs embed whole files.
  static constexpr uint8_t kId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  ARandomAccess = false;
  const std::vector<uint8_t>& Bytes = FData->Bytes();
  if (Bytes.size() < 9 || !std::equal(kId, kId + 8, Bytes.begin())) return 0;
  const uint8_t Flags = Bytes[8];
  ARandomAccess = (Flags & 1) == 0;
  // Past the 8 ID bytes and the flags byte, plus 4 bytes of page count unless flag bit 1 says it
  // is unknown: flags 0x02 gives 9, flags 0x00 gives 13.
  return (Flags & 2) ? 9 : 13;
}

bool TvnJBIG2Document::IsAmountOfPagesUnknown() const {
  bool RandomAccess = false;
  // Only a header that carries a page count yields 13; no header (0) or an unknown count (9) both
  // answer true.
  return SkipFileHeader(RandomAccess) != 13;
}

void TvnJBIG2Document::StreamParse() {
  TvnIOStream Reader(FData, 0, INT64_MAX);
  bool RandomAccess = false;
  int64_t Offset = SkipFileHeader(RandomAccess);
  std::vector<TvnSegmentHeader*> Pending;  // random access: headers awaiting data
  while (Offset < Reader.GetLength()) {
    // A few stray bytes after the last segment are no segment.
    if (Reader.GetLength() - Offset < 11) break;
    // Caps the header count, so a stream of tiny segments cannot make unbounded headers.
    if (FHeaders.size() >= kMaxSegments) Fail("JBIG2: too many segments");
    auto Header = std::make_unique<TvnSegmentHeader>(*this, Reader, Offset);
    TvnSegmentHeader* H = Header.get();
    FHeaders.push_back(std::move(Header));
    if (H->GetPageAssocoation() != 0) {
      auto& Page = FPages[H->GetPageAssocoation()];
      // Pages are made lazily and keyed by association number, so page numbers need not be
      // contiguous.
      if (!Page) Page = std::make_unique<TvnJBIG2Page>(*this, H->GetPageAssocoation());
      Page->Add(*H);
      H->SetPage(Page.get());
    } else {
      // A later global segment with the same number replaces the earlier one in the map, though
      // both stay owned in FHeaders.
      FglobalSegments[H->GetSegmentNumber()] = H;
    }
    if (RandomAccess) {
      // Every header first, then the data of each in the same order.
      Pending.push_back(H);
      // In random-access organisation the headers sit back to back, so the next header starts
      // where this one's data start was read; the real data offsets are set by the second pass.
      Offset = H->GetSegmentDataStartOffset();
      if (H->GetSegmentType() == 51) break;
      continue;
    }
    if (H->GetSegmentType() == 51) break;  // end of file
    Offset = H->GetSegmentDataStartOffset() + H->GetSegmentDataLength();
  }
  // Data follows the last header in header order: with headers of 10 and 20 data bytes and Offset
  // 50, they get 50 and 60.
  for (TvnSegmentHeader* H : Pending) {
    if (H->GetSegmentDataLength() > Reader.GetLength() - Offset) Fail("JBIG2: segment data past the end");
    H->SetSegmentDataStartOffset(Offset);
    Offset += H->GetSegmentDataLength();
  }
}

TvnJBIG2Page* TvnJBIG2Document::GetPage(int ANumber) const {
  auto It = FPages.find(ANumber);
  return It == FPages.end() ? nullptr : It->second.get();
}

TvnSegmentHeader* TvnJBIG2Document::GetGlobalSegment(int ANumber) const {
  auto It = FglobalSegments.find(ANumber);
  if (It != FglobalSegments.end()) return It->second;
  return FExternalGlobals ? FExternalGlobals->GetSegment(ANumber) : nullptr;
}

TvnSegmentHeader* TvnJBIG2Document::LookUpSegment(int ANumber, int APage) const {
  // A page of 0 skips the page lookup and goes straight to the global segments.
  if (APage != 0)
    if (TvnJBIG2Page* P = GetPage(APage))
      if (TvnSegmentHeader* H = P->GetSegment(ANumber)) return H;
  return GetGlobalSegment(ANumber);
}

void TvnJBIG2Page::Add(TvnSegmentHeader& AHeader) {
  FOrdered.push_back(&AHeader);
  // FOrdered keeps every header for composition, while FSegments keeps only the last of a number.
  FSegments[AHeader.GetSegmentNumber()] = &AHeader;
}

TvnSegmentHeader* TvnJBIG2Page::GetSegment(int ANumber) const {
  auto It = FSegments.find(ANumber);
  return It == FSegments.end() ? nullptr : It->second;
}

TvnSegmentHeader* TvnJBIG2Page::GetPageInformationSegment() const {
  for (TvnSegmentHeader* H : FOrdered)
    if (H->GetSegmentType() == 48) return H;
  return nullptr;
}

int TvnJBIG2Page::GetWidth() const {
  TvnSegmentHeader* H = GetPageInformationSegment();
  return H ? static_cast<TvnPageInformation&>(H->GetSegmentData()).GetWidth() : 0;
}

int64_t TvnJBIG2Page::GetHeight() {
  TvnSegmentHeader* H = GetPageInformationSegment();
  if (!H) return 0;
  const int64_t Height = static_cast<TvnPageInformation&>(H->GetSegmentData()).GetHeight();
  // A negative height is the unknown height of a striped page, so the page is composed to learn
  // it.
  return Height >= 0 ? Height : GetBitmap().GetHeight();
}

const TvnImageBitmap& TvnJBIG2Page::GetBitmap() {
  if (!FComposed) {
    Compose();
    // Set only after Compose returns, so a composition that throws is tried again on the next
    // call.
    FComposed = true;
  }
  return *FPageBitmap;
}

void TvnJBIG2Page::GrowTo(int64_t AHeight) {
  // Never shrinks: a stripe or region that ends above the current height changes nothing.
  if (AHeight <= FPageBitmap->GetHeight()) return;
  if (AHeight > int64_t(kMaxBitmapPixels)) Fail("JBIG2: page too high");
  auto Bigger = std::make_unique<TvnImageBitmap>(FPageBitmap->GetWidth(), int(AHeight));
  // New rows start in the default pixel; the old rows are then copied over the front, as the width
  // and so the row size stay the same.
  if (FDefaultPixel) Bigger->SetByteArray(0xFF);
  std::copy(FPageBitmap->GetByteArray().begin(), FPageBitmap->GetByteArray().end(),
            Bigger->GetByteArray().begin());
  Bigger->ClearPadding();
  FPageBitmap = std::move(Bigger);
}

void TvnJBIG2Page::Compose() {
  // Page composition of ITU-T T.88, 8.2: segments in stream order, each
  // immediate region combined at its own location as it arrives, so that a
  // refinement of the page sees the regions before it.
  TvnPageInformation* Info = nullptr;
  bool UnknownHeight = false;
  for (TvnSegmentHeader* H : FOrdered) {
    const int Type = H->GetSegmentType();
    if (Type == 48) {
      if (Info) continue;  // only the first page information counts
      Info = static_cast<TvnPageInformation*>(&H->GetSegmentData());
      // An unknown height starts the bitmap with 0 rows; regions and end-of-stripe segments then
      // grow it.
      UnknownHeight = Info->GetHeight() < 0;
      FDefaultPixel = Info->GetDefaultPixelValue();
      FPageBitmap = std::make_unique<TvnImageBitmap>(Info->GetWidth(),
                                                     UnknownHeight ? 0 : int(Info->GetHeight()));
      if (FDefaultPixel) {
        FPageBitmap->SetByteArray(0xFF);
        FPageBitmap->ClearPadding();
      }
    } else if (IsImmediateRegion(Type)) {
      if (!Info) Fail("JBIG2: region before the page information");
      auto* Region = dynamic_cast<TvnIRegion*>(&H->GetSegmentData());
      TvnImageBitmap* Bitmap = Region->GetRegionBitmap();
      TvnRegionSegmentInformation* RI = Region->GetRegionInfo();
      if (!Bitmap || !RI) continue;
      // A region at y 90 that is 30 rows high grows a page of 100 rows to 120.
      if (UnknownHeight) GrowTo(int64_t(RI->GetYLocation()) + Bitmap->GetHeight());
      // The region's own operator is used only when the page information allows an override.
      FCombinationOPerator Op = Info->IsCombinationOperatorOverrideAllowed()
                                    ? RI->GetCombinationOperator()
                                    : Info->GetCombinationOperator();
      H->GetDocument().GetData()->ChargeBlit(
          FPageBitmap->Blit(*Bitmap, RI->GetXLocation(), RI->GetYLocation(), Op));
    } else if (Type == 50) {
      if (!Info) Fail("JBIG2: end of stripe before the page information");
      auto* Eos = static_cast<TvnEndOfStripe*>(&H->GetSegmentData());
      if (UnknownHeight) GrowTo(Eos->GetLineNumber() + 1);
    } else if (Type == 49) {
      // Segments after the end of page are not composed.
      break;  // end of page
    }
  }
  if (!Info) Fail("JBIG2: page without page information");
}

}  // namespace jbig2
