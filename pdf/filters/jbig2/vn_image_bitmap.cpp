/*
 * Stores one-bit images and combines one bitmap into another. The constructor checks the size,
 * charges the work budget and fills with zeros, so a new bitmap is all white. Blit clips the
 * source against the target and, for each target byte, gathers eight source bits with FetchBits at
 * any bit offset, applies an operator fixed at compile time and writes back only the bits inside
 * the clipped area. GetRegionOfInterest reuses FetchBits to copy a rectangle from any bit offset
 * into a byte-aligned bitmap, then clears its padding.
 */
#include "pdf/filters/jbig2/vn_image_bitmap.h"

#include <algorithm>

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_jbig2_work.h"

namespace jbig2 {

// Negative codes and codes from 4 upward all give REPLACE.
FCombinationOPerator OperatorFromCode(int ACode) {
  switch (ACode) {
    case 0: return FCombinationOPerator::OROP;
    case 1: return FCombinationOPerator::ANDOP;
    case 2: return FCombinationOPerator::XOROP;
    case 3: return FCombinationOPerator::XNOROP;
    default: return FCombinationOPerator::REPLACEOP;
  }
}

TvnImageBitmap::TvnImageBitmap(int Awidth, int Aheight) {
  if (Awidth < 0 || Aheight < 0) Fail("JBIG2: negative bitmap size");
  // The product is taken in 64 bits so that two large ints cannot overflow before the check.
  if (uint64_t(Awidth) * uint64_t(Aheight) > kMaxBitmapPixels)
    Fail("JBIG2: bitmap of " + std::to_string(Awidth) + " x " + std::to_string(Aheight) +
         " pixels is too large");
  Fwidth = Awidth;
  Fheight = Aheight;
  // A width of 13 gives 2 bytes per row, with 3 padding bits in the second.
  FrowStride = (Awidth + 7) / 8;
  // Making (and clearing) the bitmap is work too: many large bitmaps from
  // a few bytes of data cost time and memory.
  ChargeWork(uint64_t(FrowStride) * uint64_t(Aheight) * kBitmapByteUnits + 1);
  FbyteArray.assign(size_t(FrowStride) * size_t(Aheight), 0);
}

void TvnImageBitmap::SetByteArray(uint8_t AValue) {
  std::fill(FbyteArray.begin(), FbyteArray.end(), AValue);
}

// REPLACE and every other value take the second byte unchanged.
uint8_t TvnImageBitmap::CombineBytes(uint8_t AValue1, uint8_t AValue2, FCombinationOPerator AOp) {
  switch (AOp) {
    case FCombinationOPerator::OROP: return AValue1 | AValue2;
    case FCombinationOPerator::ANDOP: return AValue1 & AValue2;
    case FCombinationOPerator::XOROP: return AValue1 ^ AValue2;
    case FCombinationOPerator::XNOROP: return uint8_t(~(AValue1 ^ AValue2));
    default: return AValue2;
  }
}

namespace {

// Eight source bits starting at bit position APos of a row (0 outside it).
inline uint8_t FetchBits(const uint8_t* ARow, int AStride, int APos) {
  const int ByteIdx = APos >> 3;  // arithmetic shift: floor for negatives
  const int Shift = APos & 7;
  // Bytes before or after the row read as 0, so bits outside the source are white. With APos -3,
  // ByteIdx is -1 and Shift is 5: the result is three 0 bits and then the row's first five bits.
  const unsigned Hi = (ByteIdx >= 0 && ByteIdx < AStride) ? ARow[ByteIdx] : 0;
  if (Shift == 0) return uint8_t(Hi);
  const unsigned Lo = (ByteIdx + 1 >= 0 && ByteIdx + 1 < AStride) ? ARow[ByteIdx + 1] : 0;
  // The high part of the result comes from Hi and the rest from the top of Lo; with APos 10, bits
  // 2 to 7 of byte 1 are followed by bits 0 and 1 of byte 2.
  return uint8_t((Hi << Shift) | (Lo >> (8 - Shift)));
}

// Operator chosen as a template argument, so the per-byte combination needs no switch.
template <FCombinationOPerator Op>
uint64_t BlitRows(TvnImageBitmap& ATarget, const TvnImageBitmap& ASource, int Ax, int Ay) {
  const int SrcW = ASource.GetWidth();
  const int Tx0 = std::max(Ax, 0);
  // The ends are computed in 64 bits so that a start near INT_MAX plus the width cannot overflow.
  const int Tx1 = std::min<int64_t>(int64_t(Ax) + SrcW, ATarget.GetWidth());
  const int Ty0 = std::max(Ay, 0);
  const int Ty1 = std::min<int64_t>(int64_t(Ay) + ASource.GetHeight(), ATarget.GetHeight());
  if (Tx0 >= Tx1 || Ty0 >= Ty1) return 0;
  const int FirstByte = Tx0 >> 3;
  const int LastByte = (Tx1 - 1) >> 3;
  // With Tx0 = 3 the mask is 0x1F, keeping pixels 3 to 7 of the first byte; with Tx1 = 13 the last
  // mask is 0xF8, keeping pixels 8 to 12.
  const uint8_t FirstMask = uint8_t(0xFF >> (Tx0 & 7));
  const uint8_t LastMask = uint8_t(0xFF << (7 - ((Tx1 - 1) & 7)));
  const int Stride = ASource.GetRowStride();
  for (int Ty = Ty0; Ty < Ty1; ++Ty) {
    const uint8_t* Src = ASource.Row(Ty - Ay);
    uint8_t* Dst = ATarget.Row(Ty);
    for (int B = FirstByte; B <= LastByte; ++B) {
      uint8_t Mask = 0xFF;
      if (B == FirstByte) Mask &= FirstMask;
      if (B == LastByte) Mask &= LastMask;
      // The target byte's first pixel lies B*8 - Ax bits into the source row; the masks keep only
      // pixels below Tx1, which is at most Ax plus the source width, so source padding never
      // reaches the target.
      const uint8_t S = FetchBits(Src, Stride, B * 8 - Ax);
      const uint8_t T = Dst[B];
      uint8_t R;
      if constexpr (Op == FCombinationOPerator::OROP) R = T | S;
      else if constexpr (Op == FCombinationOPerator::ANDOP) R = T & S;
      else if constexpr (Op == FCombinationOPerator::XOROP) R = T ^ S;
      else if constexpr (Op == FCombinationOPerator::XNOROP) R = uint8_t(~(T ^ S));
      else R = S;
      // Target bits outside the clipped area keep their old value.
      Dst[B] = uint8_t((T & ~Mask) | (R & Mask));
    }
  }
  // Bytes touched: for example 2 rows spanning 2 bytes each give 4.
  return uint64_t(Ty1 - Ty0) * uint64_t(LastByte - FirstByte + 1);
}

}  // namespace

uint64_t TvnImageBitmap::Blit(const TvnImageBitmap& AbitmapToBlit, int AtargetStartX,
                              int AtargetStartY, FCombinationOPerator AcombinationOperator) {
  switch (AcombinationOperator) {
    case FCombinationOPerator::OROP:
      return BlitRows<FCombinationOPerator::OROP>(*this, AbitmapToBlit, AtargetStartX, AtargetStartY);
    case FCombinationOPerator::ANDOP:
      return BlitRows<FCombinationOPerator::ANDOP>(*this, AbitmapToBlit, AtargetStartX, AtargetStartY);
    case FCombinationOPerator::XOROP:
      return BlitRows<FCombinationOPerator::XOROP>(*this, AbitmapToBlit, AtargetStartX, AtargetStartY);
    case FCombinationOPerator::XNOROP:
      return BlitRows<FCombinationOPerator::XNOROP>(*this, AbitmapToBlit, AtargetStartX, AtargetStartY);
    default:
      return BlitRows<FCombinationOPerator::REPLACEOP>(*this, AbitmapToBlit, AtargetStartX,
                                                       AtargetStartY);
  }
}

// The constructor checks the size and charges the work; the rows of the rectangle are read without
// bounds checks, so it must lie inside this bitmap.
TvnImageBitmap TvnImageBitmap::GetRegionOfInterest(const TvnRect& R) const {
  TvnImageBitmap Out(R.Right - R.Left, R.Bottom - R.Top);
  const int Stride = FrowStride;
  for (int y = 0; y < Out.Fheight; ++y) {
    const uint8_t* Src = Row(R.Top + y);
    uint8_t* Dst = Out.Row(y);
    for (int b = 0; b < Out.FrowStride; ++b) Dst[b] = FetchBits(Src, Stride, R.Left + b * 8);
  }
  // The last byte of each row may have picked up pixels right of R.Right.
  Out.ClearPadding();
  return Out;
}

void TvnImageBitmap::ClearPadding() {
  // There is nothing to clear when the width is a multiple of 8 or the bitmap has no bytes per
  // row.
  if ((Fwidth & 7) == 0 || FrowStride == 0) return;
  // A width of 13 gives 13 & 7 = 5 and a mask of 0xF8, keeping the five real pixels.
  const uint8_t Mask = uint8_t(0xFF << (8 - (Fwidth & 7)));
  for (int y = 0; y < Fheight; ++y) FbyteArray[size_t(y) * FrowStride + FrowStride - 1] &= Mask;
}

}  // namespace jbig2
