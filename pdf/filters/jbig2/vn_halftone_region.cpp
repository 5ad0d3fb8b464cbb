#include "pdf/filters/jbig2/vn_halftone_region.h"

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

std::vector<uint32_t> TvnHalftoneRegion::DecodeGrayScale(int ABpp, int APatW, int APatH) {
  // Gray-scale image decoding procedure (T.88, Annex C.5): Gray-coded
  // bitplanes, most significant first, sharing one decoder.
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
    // Cells whose pattern lies wholly outside the region are not coded (T.88, 6.6.5.1).
    Skip = std::make_unique<TvnImageBitmap>(W, H);
    const int64_t HBW = FregionInfo->GetBitmapWidth(), HBH = FregionInfo->GetBitmapHeight();
    for (int m = 0; m < H; ++m)
      for (int n = 0; n < W; ++n) {
        const int64_t X = (int64_t(FhGridX) + int64_t(m) * FhRegionY + int64_t(n) * FhRegionX) >> 8;
        const int64_t Y = (int64_t(FhGridY) + int64_t(m) * FhRegionX - int64_t(n) * FhRegionY) >> 8;
        if (X + APatW <= 0 || X >= HBW || Y + APatH <= 0 || Y >= HBH) Skip->SetPixel(n, m, 1);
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
  std::vector<uint32_t> Gray(size_t(W) * size_t(H), 0);
  for (int j = 0; j < ABpp; ++j)
    for (int m = 0; m < H; ++m)
      for (int n = 0; n < W; ++n)
        Gray[size_t(m) * size_t(W) + size_t(n)] |= uint32_t(Planes[size_t(j)]->GetPixel(n, m)) << j;
  return Gray;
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
  const std::vector<uint32_t> Gray = DecodeGrayScale(Bpp, PatW, PatH);
  TvnJBIG2Data& Data = FsubInputStream->Data();
  for (uint32_t m = 0; m < FhGridHeight; ++m)
    for (uint32_t n = 0; n < FhGridWidth; ++n) {
      const int64_t X = (int64_t(FhGridX) + int64_t(m) * FhRegionY + int64_t(n) * FhRegionX) >> 8;
      const int64_t Y = (int64_t(FhGridY) + int64_t(m) * FhRegionX - int64_t(n) * FhRegionY) >> 8;
      uint32_t G = Gray[size_t(m) * FhGridWidth + n];
      if (G >= Patterns.size()) Fail("JBIG2: gray value past the pattern count");
      if (X < INT32_MIN || X > INT32_MAX || Y < INT32_MIN || Y > INT32_MAX) continue;
      Data.ChargeBlit(B->Blit(*Patterns[G], int(X), int(Y), FhCombinationOperator) + 1);
    }
  FhalftoneRegionBitmap = std::move(B);
  return FhalftoneRegionBitmap.get();
}

}  // namespace jbig2
