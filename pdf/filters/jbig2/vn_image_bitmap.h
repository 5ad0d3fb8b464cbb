// One-bit image of the JBIG2 decoder: 1 is black, rows top to bottom, the
// leftmost pixel of a byte in its most significant bit. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jbig2 {

// Combination operators of ITU-T T.88, 6.2.2 / 7.4.8.
enum class FCombinationOPerator : uint8_t { OROP = 0, ANDOP = 1, XOROP = 2, XNOROP = 3, REPLACEOP = 4 };

// 0 OR, 1 AND, 2 XOR, 3 XNOR, any other REPLACE.
FCombinationOPerator OperatorFromCode(int ACode);

struct TvnRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TvnImageBitmap {
public:
  // Throws TvnJBIG2Exception when the size is negative or past kMaxBitmapPixels.
  TvnImageBitmap(int Awidth, int Aheight);

  int GetWidth() const { return Fwidth; }
  int GetHeight() const { return Fheight; }
  int GetRowStride() const { return FrowStride; }
  int GetByteIndex(int Ax, int Ay) const { return Ay * FrowStride + (Ax >> 3); }
  static int GetBitOffset(int Ax) { return Ax & 7; }

  // Pixel access; positions must lie inside the bitmap.
  uint8_t GetPixel(int Ax, int Ay) const {
    return (FbyteArray[size_t(Ay) * FrowStride + (Ax >> 3)] >> (7 - (Ax & 7))) & 1;
  }
  // 0 outside the bitmap.
  uint8_t GetPixelClipped(int Ax, int Ay) const {
    if (Ax < 0 || Ay < 0 || Ax >= Fwidth || Ay >= Fheight) return 0;
    return GetPixel(Ax, Ay);
  }
  void SetPixel(int Ax, int Ay, int AValue) {
    uint8_t& B = FbyteArray[size_t(Ay) * FrowStride + (Ax >> 3)];
    const uint8_t M = uint8_t(0x80 >> (Ax & 7));
    B = AValue ? uint8_t(B | M) : uint8_t(B & ~M);
  }
  uint8_t GetByte(size_t AIndex) const { return FbyteArray[AIndex]; }
  int GetByteAsInteger(size_t AIndex) const { return FbyteArray[AIndex]; }
  void SetByte(size_t AIndex, uint8_t AValue) { FbyteArray[AIndex] = AValue; }
  uint8_t* Row(int Ay) { return FbyteArray.data() + size_t(Ay) * FrowStride; }
  const uint8_t* Row(int Ay) const { return FbyteArray.data() + size_t(Ay) * FrowStride; }

  std::vector<uint8_t>& GetByteArray() { return FbyteArray; }
  const std::vector<uint8_t>& GetByteArray() const { return FbyteArray; }
  std::vector<uint8_t> GetFbyteArray() const { return FbyteArray; }
  // Sets every byte to AValue (0x00 or 0xFF fill).
  void SetByteArray(uint8_t AValue);

  static uint8_t CombineBytes(uint8_t AValue1, uint8_t AValue2, FCombinationOPerator AOp);

  // Combines ABitmapToBlit into this bitmap with its top left pixel at
  // (AtargetStartX, AtargetStartY); clips at every edge. Returns the number of
  // target bytes touched (the caller charges it to its work budget).
  uint64_t Blit(const TvnImageBitmap& AbitmapToBlit, int AtargetStartX, int AtargetStartY,
                FCombinationOPerator AcombinationOperator);

  // A new bitmap with the pixels of the rectangle (which must lie inside).
  TvnImageBitmap GetRegionOfInterest(const TvnRect& AregionOfInterest) const;

  // Clears the padding bits past the width in the last byte of every row.
  void ClearPadding();

private:
  int Fwidth = 0;
  int Fheight = 0;
  int FrowStride = 0;               // (width + 7) / 8
  std::vector<uint8_t> FbyteArray;  // FrowStride * Fheight bytes
};

}  // namespace jbig2
