#include "pdf/filters/jbig2/vn_halftone_region.h"

#include <algorithm>

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_generic_region.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_mmr_decompressor.h"
#include "pdf/filters/jbig2/vn_pattern_dictionary.h"
#include "pdf/filters/jbig2/vn_text_region.h"

namespace jbig2 {

void TvnHalftoneRegion::Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) {
  // Halftone region segment data header (T.88, 7.4.5.1).
  FsegmentHeader = &AHeader;
  FsubInputStream = std::move(AReader);
  TvnIOStream& R = *FsubInputStream;
  FregionInfo = std::make_unique<TvnRegionSegmentInformation>(&R);
  FregionInfo->ParseHeader();
  if (R.Remaining() < 21) Fail("JBIG2: halftone region header cut short");
  const int Flags = R.ReadByte();
  FisMMREncoded = Flags & 1;
  FhTemplate = (Flags >> 1) & 3;
  FhSkipEnabled = (Flags >> 3) & 1;
  FhCombinationOperator = OperatorFromCode((Flags >> 4) & 7);
  FhDefaultPixel = (Flags >> 7) & 1;
  FhGridWidth = uint32_t(R.ReadInt32());
  FhGridHeight = uint32_t(R.ReadInt32());
  FhGridX = R.ReadSigned32();
  FhGridY = R.ReadSigned32();
  FhRegionX = int(R.ReadInt16());
  FhRegionY = int(R.ReadInt16());
  if (uint64_t(FhGridWidth) * uint64_t(FhGridHeight) > kMaxGridCells)
    Fail("JBIG2: halftone grid too large");
  if (uint64_t(FregionInfo->GetBitmapWidth()) * uint64_t(FregionInfo->GetBitmapHeight()) >
      kMaxBitmapPixels)
    Fail("JBIG2: halftone region too large");
  FdataOffset = R.GetStreamPos();
}

namespace {

int64_t FloorDiv(int64_t A, int64_t B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }
int64_t CeilDiv(int64_t A, int64_t B) { return -FloorDiv(-A, B); }

// The n in [AFirst, ALast] with ALo <= AA + n * AD <= AHi, narrowed in place.
void Narrow(int64_t AA, int64_t AD, int64_t ALo, int64_t AHi, int64_t& AFirst, int64_t& ALast) {
  if (AD == 0) {
    if (AA < ALo || AA > AHi) ALast = AFirst - 1;
    return;
  }
  if (AD > 0) {
    AFirst = std::max(AFirst, CeilDiv(ALo - AA, AD));
    ALast = std::min(ALast, FloorDiv(AHi - AA, AD));
  } else {
    AFirst = std::max(AFirst, CeilDiv(AA - AHi, -AD));
    ALast = std::min(ALast, FloorDiv(AA - ALo, -AD));
  }
}

}  // namespace

void TvnHalftoneRegion::VisibleCells(uint32_t AM, int APatW, int APatH, int64_t& AFirst, int64_t& ALast) const {
  // Cell (n, m) lies at x = (HGX + m HRY + n HRX) >> 8, y = (HGY + m HRX -
  // n HRY) >> 8 (T.88, 6.6.5.2); its pattern touches the region when
  // -PatW < x < HBW and -PatH < y < HBH. Both are linear in n, so the cells
  // of one grid row that touch the region form one run.
  const int64_t HBW = FregionInfo->GetBitmapWidth(), HBH = FregionInfo->GetBitmapHeight();
  AFirst = 0;
  ALast = int64_t(FhGridWidth) - 1;
  Narrow(int64_t(FhGridX) + int64_t(AM) * FhRegionY, FhRegionX, (1 - int64_t(APatW)) * 256, HBW * 256 - 1, AFirst,
         ALast);
  Narrow(int64_t(FhGridY) + int64_t(AM) * FhRegionX, -int64_t(FhRegionY), (1 - int64_t(APatH)) * 256,
         HBH * 256 - 1, AFirst, ALast);
}

std::vector<std::unique_ptr<TvnImageBitmap>> TvnHalftoneRegion::DecodeGrayScale(int ABpp, int APatW, int APatH) {
  // Gray-scale image decoding procedure (T.88, Annex C.5): Gray-coded
  // bitplanes, most significant first, sharing one decoder. The planes are
  // answered as plain binary (plane j holds bit j of each gray value).
  TvnIOStream& R = *FsubInputStream;
  const int W = int(FhGridWidth), H = int(FhGridHeight);
  TvnGenericParams P;
  P.Mmr = FisMMREncoded;
  P.Template = FhTemplate;
  P.Width = W;
  P.Height = H;
  P.AtX[0] = FhTemplate <= 1 ? 3 : 2; P.AtY[0] = -1;
  P.AtX[1] = -3; P.AtY[1] = -1;
  P.AtX[2] = 2;  P.AtY[2] = -2;
  P.AtX[3] = -2; P.AtY[3] = -2;
  std::unique_ptr<TvnImageBitmap> Skip;
  if (FhSkipEnabled) {
    // Cells whose pattern lies wholly outside the region are not coded
    // (T.88, 6.6.5.1): every cell but each row's visible run.
    Skip = std::make_unique<TvnImageBitmap>(W, H);
    Skip->SetByteArray(0xFF);
    Skip->ClearPadding();
    for (int m = 0; m < H; ++m) {
      int64_t First, Last;
      VisibleCells(uint32_t(m), APatW, APatH, First, Last);
      for (int64_t n = First; n <= Last;) {
        uint8_t* Row = Skip->Row(m);
        if ((n & 7) == 0 && n + 8 <= Last + 1) {
          Row[n >> 3] = 0;
          n += 8;
        } else {
          Row[n >> 3] &= uint8_t(~(0x80 >> (n & 7)));
          ++n;
        }
      }
    }
    P.Skip = Skip.get();
  }
  std::vector<std::unique_ptr<TvnImageBitmap>> Planes(static_cast<size_t>(ABpp));
  std::unique_ptr<TvnArithmeticDecoder> D;
  std::unique_ptr<TvnCX> CX;
  int64_t Pos = FdataOffset;
  if (!P.Mmr) {
    R.SetStreamPos(FdataOffset);
    D = std::make_unique<TvnArithmeticDecoder>(R);
    CX = std::make_unique<TvnCX>(65536, 0);
  }
  for (int j = ABpp - 1; j >= 0; --j) {
    if (P.Mmr) {
      R.Data().ChargeDecoded(uint64_t(W) * uint64_t(H) / 8);
      TvnMMRDecompressor Mmr(W, H, R.WindowData() + Pos, R.GetLength() - Pos);
      Planes[size_t(j)] = Mmr.Uncompress();
      Pos += Mmr.BytesConsumed();
    } else {
      Planes[size_t(j)] = DecodeGenericArith(*D, *CX, P);
    }
    if (j < ABpp - 1) {
      auto& Dst = Planes[size_t(j)]->GetByteArray();
      const auto& Src = Planes[size_t(j) + 1]->GetByteArray();
      for (size_t i = 0; i < Dst.size(); ++i) Dst[i] ^= Src[i];
    }
  }
  return Planes;
}

TvnImageBitmap* TvnHalftoneRegion::GetRegionBitmap() {
  if (FhalftoneRegionBitmap) return FhalftoneRegionBitmap.get();
  // Halftone region decoding procedure (T.88, 6.6.5).
  TvnSymbolList Patterns;
  int PatW = 0, PatH = 0;
  for (TvnSegmentHeader* H : FsegmentHeader->GetRTSegments()) {
    if (!H || H->GetSegmentType() != 16) continue;
    auto& Dict = static_cast<TvnPatternDictionary&>(H->GetSegmentData());
    const TvnSymbolList& L = Dict.GetDictionary();
    if (Patterns.size() + L.size() > kMaxPatterns) Fail("JBIG2: too many patterns");
    Patterns.insert(Patterns.end(), L.begin(), L.end());
    PatW = Dict.GetPatternWidth();
    PatH = Dict.GetPatternHeight();
  }
  if (Patterns.empty()) Fail("JBIG2: halftone region without patterns");
  auto B = std::make_unique<TvnImageBitmap>(FregionInfo->GetBitmapWidth(),
                                            FregionInfo->GetBitmapHeight());
  if (FhDefaultPixel) B->SetByteArray(0xFF), B->ClearPadding();
  const int Bpp = CeilLog2(Patterns.size());
  const std::vector<std::unique_ptr<TvnImageBitmap>> Planes = DecodeGrayScale(Bpp, PatW, PatH);
  TvnJBIG2Data& Data = FsubInputStream->Data();
  // Cells are drawn row by row, each row's visible run only; cells outside
  // the region cost nothing. The drawing may cover the region a few times
  // over (patterns larger than the grid step); far more is hostile data.
  const uint64_t Budget = 16 * uint64_t(B->GetByteArray().size()) + (uint64_t{1} << 20);
  uint64_t Work = 0;
  for (uint32_t m = 0; m < FhGridHeight; ++m) {
    int64_t First, Last;
    VisibleCells(m, PatW, PatH, First, Last);
    for (int64_t n = First; n <= Last; ++n) {
      const int64_t X = (int64_t(FhGridX) + int64_t(m) * FhRegionY + n * FhRegionX) >> 8;
      const int64_t Y = (int64_t(FhGridY) + int64_t(m) * FhRegionX - n * FhRegionY) >> 8;
      uint32_t G = 0;
      for (int j = 0; j < Bpp; ++j) G |= uint32_t(Planes[size_t(j)]->GetPixel(int(n), int(m))) << j;
      if (G >= Patterns.size()) Fail("JBIG2: gray value past the pattern count");
      const uint64_t Bytes = B->Blit(*Patterns[G], int(X), int(Y), FhCombinationOperator) + 1;
      Work += Bytes;
      if (Work > Budget) Fail("JBIG2: too much composition work");
      Data.ChargeBlit(Bytes);
    }
  }
  FhalftoneRegionBitmap = std::move(B);
  return FhalftoneRegionBitmap.get();
}

}  // namespace jbig2
