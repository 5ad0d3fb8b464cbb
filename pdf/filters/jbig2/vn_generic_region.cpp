/*
 * Decodes generic regions. DecodeGenericArith runs the arithmetic procedure row by row, with
 * optional typical prediction and a skip bitmap. Nominal templates take a path that slides three
 * bit windows along each row. The extended template 0 takes a path that reads 16 pixels per
 * decision. TvnGenericRegion::Init parses the flags and AT pixels, takes the height from the
 * segment's row count when it is unknown, and records the data offset. GetRegionBitmap decodes
 * once, with MMR or the arithmetic procedure, and caches the bitmap.
 */
#include "pdf/filters/jbig2/vn_generic_region.h"

#include <cstring>

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_mmr_decompressor.h"

namespace jbig2 {

namespace {

// Layout of a template's nominal context (T.88, 6.2.5.3, Figures 3 to 6):
// a window of pixels on row y-2 from Lo2 to Hi2, on row y-1 from Lo1 to Hi1
// and the N0 pixels left of x on row y, packed leftmost pixel first, row
// y-2 in the high bits. The AT pixels sit in the windows at their nominal
// places; each has its bit number.
struct TvnLayout {
  int Lo2, Hi2, Lo1, Hi1, N0;
  int NumAt;
  int AtBit[4];
  int8_t NomX[4], NomY[4];
  int Sltp;  // context of the typical prediction bit (T.88, 6.2.5.7)
};

// Window widths give the context size. Template 0 uses 5 + 7 + 4 = 16 bits, template 1 uses 4 + 6
// + 3 = 13, template 2 uses 3 + 5 + 2 = 10, and template 3 uses 0 + 6 + 4 = 10, because its empty
// row y-2 window (Lo2 0, Hi2 -1) gives N2 0 and mask 0.
constexpr TvnLayout kLayouts[4] = {
    {-2, 2, -3, 3, 4, 4, {4, 10, 11, 15}, {3, -3, 2, -2}, {-1, -1, -2, -2}, 0x9B25},
    {-1, 2, -2, 3, 3, 1, {3}, {3}, {-1}, 0x0795},
    {-1, 1, -2, 2, 2, 1, {2}, {2}, {-1}, 0x00E5},
    {0, -1, -3, 2, 4, 1, {4}, {2}, {-1}, 0x0195},
};

// The 16 pixels of the extended template 0 (12 AT pixels) as (bit, dx, dy);
// AT pixel n is entry kExtAt[n].
struct TvnPix {
  int Bit;
  int Dx, Dy;
};
// The four fixed bits together with kExtAtBit cover each of bits 0..15 exactly once, so extended
// contexts stay below 65536.
constexpr TvnPix kExtFixed[4] = {{0, -1, 0}, {6, 1, -1}, {7, 0, -1}, {8, -1, -1}};
constexpr int kExtAtBit[12] = {1, 13, 9, 14, 12, 5, 2, 3, 11, 4, 15, 10};

// A null row or an x outside [0, width) reads as 0. Bits are packed with the most significant bit
// first in each byte.
inline int Pix(const uint8_t* ARow, int AWidth, int Ax) {
  if (!ARow || Ax < 0 || Ax >= AWidth) return 0;
  return (ARow[Ax >> 3] >> (7 - (Ax & 7))) & 1;
}

void DecodeRowNominal(TvnArithmeticDecoder& D, TvnCX& CX, const TvnLayout& L,
                      const TvnGenericParams& P, TvnImageBitmap& B, int y, bool AOverrides,
                      const bool* AFlag) {
  const int W = B.GetWidth();
  const uint8_t* R2 = y >= 2 ? B.Row(y - 2) : nullptr;
  const uint8_t* R1 = y >= 1 ? B.Row(y - 1) : nullptr;
  uint8_t* R0 = B.Row(y);
  const uint8_t* SkipRow = P.Skip ? P.Skip->Row(y) : nullptr;
  const int N2 = L.Hi2 - L.Lo2 + 1, N1 = L.Hi1 - L.Lo1 + 1;
  const uint32_t M2 = N2 > 0 ? (1u << N2) - 1 : 0, M1 = (1u << N1) - 1, M0 = (1u << L.N0) - 1;
  // Template 0 gives Sh1 4 and Sh2 11, putting row y-2 in bits 11..15.
  const int Sh1 = L.N0, Sh2 = L.N0 + N1;
  // Windows as they stand for x = 0.
  uint32_t W2 = 0, W1 = 0, W0 = 0;
  // Pixels left of column 0 read as 0, so the windows start partly empty.
  for (int k = L.Lo2; k <= L.Hi2; ++k) W2 = (W2 << 1) | uint32_t(Pix(R2, W, k));
  for (int k = L.Lo1; k <= L.Hi1; ++k) W1 = (W1 << 1) | uint32_t(Pix(R1, W, k));
  for (int x = 0; x < W; ++x) {
    int V = 0;
    // A skipped pixel is still shifted into W0 as 0, so the window keeps its alignment.
    if (!(SkipRow && Pix(SkipRow, W, x))) {
      uint32_t Ctx = (W2 << Sh2) | (W1 << Sh1) | W0;
      if (AOverrides) {
        for (int a = 0; a < L.NumAt; ++a) {
          if (!AFlag[a]) continue;
          const int Ay = y + P.AtY[a], Ax = x + P.AtX[a];
          const int Bit = Ay >= 0 && Ay < B.GetHeight() ? Pix(B.Row(Ay), W, Ax) : 0;
          // Only moved AT pixels are replaced, because unmoved ones already sit in the windows. An
          // AT pixel on row y reads pixels written earlier in this same pass.
          Ctx = (Ctx & ~(1u << L.AtBit[a])) | (uint32_t(Bit) << L.AtBit[a]);
        }
      }
      V = D.DecodeAt(CX, int(Ctx));
      if (V) R0[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    // Advances the windows to x + 1. For template 0, W1 covers -3..3 at x 0 and then -2..4.
    W2 = ((W2 << 1) | uint32_t(Pix(R2, W, x + L.Hi2 + 1))) & M2;
    W1 = ((W1 << 1) | uint32_t(Pix(R1, W, x + L.Hi1 + 1))) & M1;
    W0 = ((W0 << 1) | uint32_t(V)) & M0;
  }
}

void DecodeRowExtended(TvnArithmeticDecoder& D, TvnCX& CX, const TvnGenericParams& P,
                       TvnImageBitmap& B, int y) {
  const int W = B.GetWidth();
  const uint8_t* SkipRow = P.Skip ? P.Skip->Row(y) : nullptr;
  for (int x = 0; x < W; ++x) {
    if (SkipRow && Pix(SkipRow, W, x)) continue;
    uint32_t Ctx = 0;
    for (const TvnPix& F : kExtFixed)
      Ctx |= uint32_t(B.GetPixelClipped(x + F.Dx, y + F.Dy)) << F.Bit;
    for (int a = 0; a < 12; ++a)
      Ctx |= uint32_t(B.GetPixelClipped(x + P.AtX[a], y + P.AtY[a])) << kExtAtBit[a];
    if (D.DecodeAt(CX, int(Ctx))) B.SetPixel(x, y, 1);
  }
}

}  // namespace

std::unique_ptr<TvnImageBitmap> DecodeGenericArith(TvnArithmeticDecoder& D, TvnCX& CX,
                                                   const TvnGenericParams& P) {
  if (P.Template < 0 || P.Template > 3) Fail("JBIG2: bad generic template");
  // 65536 covers every 16-bit context the templates can form.
  if (CX.Size() < 65536) Fail("JBIG2: generic statistics too small");
  auto B = std::make_unique<TvnImageBitmap>(P.Width, P.Height);
  D.Data().ChargeDecoded(uint64_t(P.Width) * uint64_t(P.Height));
  if (P.Skip && (P.Skip->GetWidth() != P.Width || P.Skip->GetHeight() != P.Height))
    Fail("JBIG2: skip bitmap of the wrong size");
  const TvnLayout& L = kLayouts[P.Template];
  bool Flag[4] = {false, false, false, false};
  bool Overrides = false;
  const bool Ext = P.ExtTemplate && P.Template == 0;
  for (int a = 0; a < L.NumAt; ++a) {
    // With the default AT values, template 0 matches every nominal place, so no override is
    // flagged and the windows alone form the context.
    Flag[a] = P.AtX[a] != L.NomX[a] || P.AtY[a] != L.NomY[a];
    Overrides |= Flag[a];
  }
  int Ltp = 0;
  for (int y = 0; y < P.Height; ++y) {
    if (P.TpgdOn) {
      // Each decoded 1 flips LTP. While LTP is set, a row copies the row above. Row 0 is left as
      // created.
      Ltp ^= D.DecodeAt(CX, L.Sltp);
      if (Ltp) {
        if (y > 0) std::memcpy(B->Row(y), B->Row(y - 1), size_t(B->GetRowStride()));
        continue;
      }
    }
    if (Ext) DecodeRowExtended(D, CX, P, *B, y);
    else DecodeRowNominal(D, CX, L, P, *B, y, Overrides, Flag);
  }
  return B;
}

void TvnGenericRegion::Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) {
  // Generic region segment data header (T.88, 7.4.6.2 and 7.4.6.3).
  FsubInputStream = std::move(AReader);
  TvnIOStream& R = *FsubInputStream;
  FregionInfo = std::make_unique<TvnRegionSegmentInformation>(&R);
  FregionInfo->ParseHeader();
  const int Flags = R.ReadByte();
  if (Flags < 0) Fail("JBIG2: generic region header cut short");
  // Bit 0 of the flags is MMR, bits 1..2 are GBTEMPLATE, bit 3 is TPGDON and bit 4 is EXTTEMPLATE.
  FParams.Mmr = Flags & 1;
  FParams.Template = (Flags >> 1) & 3;
  FParams.TpgdOn = (Flags >> 3) & 1;
  FParams.ExtTemplate = (Flags >> 4) & 1;
  if (!FParams.Mmr) {
    // Extended template 0 has 12 AT pixels, plain template 0 has 4, the other templates have 1,
    // and MMR has none.
    const int N = FParams.Template == 0 ? (FParams.ExtTemplate ? 12 : 4) : 1;
    if (R.Remaining() < 2 * N) Fail("JBIG2: generic region header cut short");
    for (int i = 0; i < N; ++i) {
      FParams.AtX[i] = R.ReadSigned8();
      FParams.AtY[i] = R.ReadSigned8();
    }
  }
  FParams.Width = FregionInfo->GetBitmapWidth();
  FParams.Height = FregionInfo->GetBitmapHeight();
  if (FregionInfo->HeightUnknown()) {
    // Unknown height: the row count after the data's end marker gives it.
    const int64_t Rows = AHeader.GetRowCount();
    // The range check keeps the row count representable as int before it is narrowed.
    if (Rows < 0 || Rows > INT32_MAX) Fail("JBIG2: generic region of unknown height");
    FParams.Height = int(Rows);
    FregionInfo->SetBitmapHeight(int(Rows));
  }
  if (uint64_t(FParams.Width) * uint64_t(FParams.Height) > kMaxBitmapPixels)
    Fail("JBIG2: generic region too large");
  FdataOffset = R.GetStreamPos();
}

TvnImageBitmap* TvnGenericRegion::GetRegionBitmap() {
  if (FregionBitmap) return FregionBitmap.get();
  TvnIOStream& R = *FsubInputStream;
  R.SetStreamPos(FdataOffset);
  if (FParams.Mmr) {
    // The MMR decoder reads the window directly from the data offset. The charge is an eighth of
    // the pixel count.
    TvnMMRDecompressor Mmr(FParams.Width, FParams.Height, R.WindowData() + FdataOffset,
                           R.GetLength() - FdataOffset);
    R.Data().ChargeDecoded(uint64_t(FParams.Width) * uint64_t(FParams.Height) / 8);
    FregionBitmap = Mmr.Uncompress();
  } else {
    TvnArithmeticDecoder D(R);
    // Each region gets fresh statistics sized for any 16-bit context.
    TvnCX CX(65536, 0);
    FregionBitmap = DecodeGenericArith(D, CX, FParams);
  }
  return FregionBitmap.get();
}

}  // namespace jbig2
