/*
 * Parses JBIG2 segment headers and creates each segment's data object on demand, plus the small
 * segment types whose data is a fixed header. The header constructor reads number, flags,
 * referred-to segments, page association and data length, resolving referred numbers through the
 * document. GetSegmentData then builds the data object from the type code and hands it a new
 * reader bounded to the segment's data. Tables, page information and end-of-stripe segments read
 * their fixed fields in Init and keep the reader.
 */
#include "pdf/filters/jbig2/vn_segment_header.h"

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_generic_refinement_region.h"
#include "pdf/filters/jbig2/vn_generic_region.h"
#include "pdf/filters/jbig2/vn_halftone_region.h"
#include "pdf/filters/jbig2/vn_jbig2_document.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_pattern_dictionary.h"
#include "pdf/filters/jbig2/vn_symbol_dictionary.h"
#include "pdf/filters/jbig2/vn_text_region.h"

namespace jbig2 {

namespace {

// Any negative read result ends the parse with an exception, so the returned value is never
// negative.
int64_t Need(int64_t AValue) {
  if (AValue < 0) Fail("segment rendring error");
  return AValue;
}

// The segment registry: the data class of each segment type (T.88, 7.3).
std::unique_ptr<TvnISegmentData> MakeSegmentData(int AType) {
  switch (AType) {
    case 0: return std::make_unique<TvnSymbolDictionary>();
    case 4: case 6: case 7: return std::make_unique<TvnTextRegion>();
    case 16: return std::make_unique<TvnPatternDictionary>();
    case 20: case 22: case 23: return std::make_unique<TvnHalftoneRegion>();
    case 36: case 38: case 39: return std::make_unique<TvnGenericRegion>();
    case 40: case 42: case 43: return std::make_unique<TvnGenericRefinementRegion>();
    case 48: return std::make_unique<TvnPageInformation>();
    case 50: return std::make_unique<TvnEndOfStripe>();
    case 52: return std::make_unique<TvnProfiles>();
    case 53: return std::make_unique<TvnTable>();
    default: Fail("JBIG2: segment type " + std::to_string(AType) + " has no data");
  }
}

}  // namespace

TvnSegmentHeader::TvnSegmentHeader(TvnJBIG2Document& ADocument, TvnIOStream& R, int64_t AOffset)
    : FDocument(&ADocument) {
  R.SetStreamPos(AOffset);
  FSegmentNr = int(uint32_t(Need(R.ReadInt32())));
  const int Flags = int(Need(R.ReadByte()));
  FRetainFlag = uint8_t((Flags >> 7) & 1);
  FPageAssocoationFieldSize = uint8_t((Flags >> 6) & 1);
  FSEgmentType = Flags & 63;
  // Referred-to segment count and retention flags (T.88, 7.2.4).
  const int First = int(Need(R.ReadByte()));
  // The top three bits give the count; any value above 4 switches to the long form, where 29 bits
  // of count follow and one retention bit per referred segment plus one is skipped, e.g. 20
  // references skip (20 + 8) / 8 = 3 bytes.
  int64_t Count = First >> 5;
  if (Count <= 4) {
    // 5 retention bits share the byte.
  } else {
    const int64_t Rest = Need(R.ReadBits(24));
    Count = ((int64_t(First) & 0x1F) << 24) | Rest;
    if (Count > kMaxReferredSegments) Fail("segment rendring error");
    R.SkipBytes((Count + 8) / 8);
  }
  const uint32_t Number = uint32_t(FSegmentNr);
  // Referred numbers take 1, 2 or 4 bytes depending on this segment's own number; e.g. segment 300
  // uses 2-byte numbers.
  const int Size = Number <= 256 ? 1 : Number <= 65536 ? 2 : 4;
  // Checked before reserving, so a huge count cannot allocate more than the remaining data could
  // hold.
  if (Count * Size > R.Remaining()) Fail("segment rendring error");
  std::vector<int64_t> Numbers;
  Numbers.reserve(size_t(Count));
  for (int64_t i = 0; i < Count; ++i) Numbers.push_back(Need(R.ReadBits(8 * Size)));
  FPageAssocoation = int(Need(FPageAssocoationFieldSize ? R.ReadInt32() : R.ReadByte()));
  FsegmentDataLength = Need(R.ReadInt32());
  FsegmentDataStartOffset = R.GetStreamPos();
  FsegmentHeaderLength = FsegmentDataStartOffset - AOffset;
  // Lookup runs only after the whole header is read; an unknown number yields nullptr, which
  // ReferredTables and the symbol dictionary skip.
  for (int64_t N : Numbers) {
    // Only segments parsed before this one are found: a segment cannot
    // reach itself or a later one.
    FrtSegments.push_back(ADocument.LookUpSegment(int(N), FPageAssocoation));
  }
  // 0xFFFFFFFF marks an unknown length, which ResolveUnknownLength replaces by scanning the data.
  if (FsegmentDataLength == 0xFFFFFFFF) ResolveUnknownLength(R);
}

void TvnSegmentHeader::ResolveUnknownLength(const TvnIOStream& R) {
  // Only an immediate generic region may have an unknown length (T.88,
  // 7.2.7): its data ends with 0xFFAC (arithmetic) or 0x0000 (MMR) and a
  // 4-byte row count.
  if (FSEgmentType != 38) Fail("JBIG2: segment of unknown length");
  const uint8_t* P = R.WindowData();
  const int64_t End = R.GetLength();
  const int64_t Start = FsegmentDataStartOffset;
  if (Start + 18 > End) Fail("JBIG2: segment of unknown length ends early");
  // Byte 17 of the data is the generic region flags byte after the 17-byte region information
  // field; its bit 0 selects MMR and so which end marker to look for.
  const bool Mmr = P[Start + 17] & 1;
  const uint8_t M0 = Mmr ? 0x00 : 0xFF, M1 = Mmr ? 0x00 : 0xAC;
  // The scan starts after that flags byte and stops where marker plus 4-byte row count no longer
  // fit; e.g. a marker at Start + 100 gives a data length of 106.
  for (int64_t i = Start + 18; i + 6 <= End; ++i) {
    if (P[i] == M0 && P[i + 1] == M1) {
      FRowCount = (int64_t(P[i + 2]) << 24) | (P[i + 3] << 16) | (P[i + 4] << 8) | P[i + 5];
      FsegmentDataLength = i + 6 - Start;
      return;
    }
  }
  Fail("JBIG2: end of a segment of unknown length not found");
}

TvnISegmentData& TvnSegmentHeader::GetSegmentData() {
  if (FsegmentData) return *FsegmentData;
  // Init of a segment may fetch its referred segments' data; reaching this segment again while its
  // own Init runs is refused instead of recursing without end.
  if (FInInit) Fail("JBIG2: segment refers to itself");
  FInInit = true;
  auto Data = MakeSegmentData(FSEgmentType);
  Data->Init(*this, GetDataInputStream());
  FInInit = false;
  FsegmentData = std::move(Data);
  return *FsegmentData;
}

std::unique_ptr<TvnIOStream> TvnSegmentHeader::GetDataInputStream() const {
  return std::make_unique<TvnIOStream>(FDocument->GetData(), FsegmentDataStartOffset,
                                       FsegmentDataLength);
}

void TvnRegionSegmentInformation::ParseHeader() {
  TvnIOStream& R = *FsubInputStream;
  // 17 bytes: width, height, x and y as 4 bytes each, then the flags byte.
  if (R.Remaining() < 17) Fail("JBIG2: region segment information cut short");
  const int64_t W = R.ReadInt32(), H = R.ReadInt32();
  FxLocation = R.ReadSigned32();
  FyLocation = R.ReadSigned32();
  ReadCombinationOperator();
  // An unknown height is stored as 0 and exempt from the size limit.
  FHeightUnknown = H == 0xFFFFFFFF;
  if (W > int64_t(kMaxBitmapPixels) || (H > int64_t(kMaxBitmapPixels) && !FHeightUnknown))
    Fail("JBIG2: region too large");
  FbitmapWidth = int(W);
  FbitmapHeight = FHeightUnknown ? 0 : int(H);
}

void TvnRegionSegmentInformation::ReadCombinationOperator() {
  FCombOPerator = OperatorFromCode(FsubInputStream->ReadByte() & 7);
}

void TvnPageInformation::Init(TvnSegmentHeader&, std::unique_ptr<TvnIOStream> AReader) {
  FsubInputStream = std::move(AReader);
  TvnIOStream& R = *FsubInputStream;
  // 19 bytes: four 4-byte fields, the flags byte and the 2-byte striping field.
  if (R.Remaining() < 19) Fail("JBIG2: page information cut short");
  const int64_t W = R.ReadInt32(), H = R.ReadInt32();
  FresolutionX = int(R.ReadInt32());
  FresolutionY = int(R.ReadInt32());
  const int Flags = R.ReadByte();
  FcombinationOperatorOverrideAllowed = (Flags >> 6) & 1;
  FrequiresAuxiliaryBuffer = (Flags >> 5) & 1;
  FCombinationOPerator_ = OperatorFromCode((Flags >> 3) & 3);
  FdefaultPixelValue = int16_t((Flags >> 2) & 1);
  FmightContainRefinements = (Flags >> 1) & 1;
  FisLossless = Flags & 1;
  // Only the top bit of the striping field is kept; its low bits are not stored.
  FisStriped = (R.ReadInt16() >> 15) & 1;
  // Width is always bounded, the area only when the height is known; an unknown height is kept as
  // -1.
  if (W > int64_t(kMaxBitmapPixels) || (H != 0xFFFFFFFF && uint64_t(W) * uint64_t(H) > kMaxBitmapPixels))
    Fail("JBIG2: page of " + std::to_string(W) + " x " + std::to_string(H) + " is too large");
  FbitmapWidth = int(W);
  FbitmapHieght = H == 0xFFFFFFFF ? -1 : H;
}

void TvnEndOfStripe::Init(TvnSegmentHeader&, std::unique_ptr<TvnIOStream> AReader) {
  FsubInputStream = std::move(AReader);
  FlineNumber_Renamed = FsubInputStream->ReadInt32();
  if (FlineNumber_Renamed < 0) Fail("JBIG2: end of stripe cut short");
}

void TvnTable::Init(TvnSegmentHeader&, std::unique_ptr<TvnIOStream> AReader) {
  FsubInputStream = std::move(AReader);
  TvnIOStream& R = *FsubInputStream;
  if (R.Remaining() < 9) Fail("JBIG2: table segment cut short");
  const int Flags = R.ReadByte();
  FhtOutOfBand = Flags & 1;
  // PS and RS are stored minus one, so the 3-bit fields give 1 to 8 bits.
  FhtPS = ((Flags >> 1) & 7) + 1;
  FhtRS = ((Flags >> 4) & 7) + 1;
  FhtLow = R.ReadSigned32();
  FhtHigh = R.ReadSigned32();
}

std::vector<TvnTable*> ReferredTables(TvnSegmentHeader& AHeader) {
  std::vector<TvnTable*> Out;
  // Null entries are skipped; each table's data object is created here if it was not made yet.
  for (TvnSegmentHeader* H : AHeader.GetRTSegments())
    if (H && H->GetSegmentType() == 53) Out.push_back(static_cast<TvnTable*>(&H->GetSegmentData()));
  return Out;
}

}  // namespace jbig2
