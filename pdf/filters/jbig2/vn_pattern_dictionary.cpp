/*
 * Parses a pattern dictionary's data header in Init and, on the first GetDictionary call, decodes
 * one collective bitmap holding all patterns side by side and slices it into equal cells. Init
 * must run first: it checks the sizes, keeps the reader and records where the coded bitmap starts.
 * GetDictionary rewinds to that offset and decodes with either MMR or the generic arithmetic
 * procedure.
 */
#include "pdf/filters/jbig2/vn_pattern_dictionary.h"

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_generic_region.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_mmr_decompressor.h"

namespace jbig2 {

void TvnPatternDictionary::Init(TvnSegmentHeader&, std::unique_ptr<TvnIOStream> AReader) {
  // Pattern dictionary segment data header (T.88, 7.4.4.1).
  FsubInputStream = std::move(AReader);
  TvnIOStream& R = *FsubInputStream;
  if (R.Remaining() < 7) Fail("JBIG2: pattern dictionary header cut short");
  const int Flags = R.ReadByte();
  FisMMREncoded = Flags & 1;
  FhdTemplate = (Flags >> 1) & 3;
  FhdpWidth = R.ReadByte();
  FhdpHeight = R.ReadByte();
  const int64_t GrayMax = R.ReadInt32();
  if (FhdpWidth == 0 || FhdpHeight == 0) Fail("JBIG2: empty patterns");
  // GRAYMAX is a count minus one, so 0 already means one pattern.
  if (GrayMax < 0 || GrayMax >= int64_t(kMaxPatterns)) Fail("JBIG2: too many patterns");
  FgrayMax = uint32_t(GrayMax);
  // The pixel count is checked in 64 bits before the width is formed as an int; e.g. 256 patterns
  // of 8 x 8 give a 2048 x 8 collective bitmap of 16384 pixels.
  if ((uint64_t(FgrayMax) + 1) * uint64_t(FhdpWidth) * uint64_t(FhdpHeight) > kMaxBitmapPixels)
    Fail("JBIG2: pattern dictionary too large");
  FdataOffset = R.GetStreamPos();
}

const TvnSymbolList& TvnPatternDictionary::GetDictionary() {
  if (FDecoded) return Fpatterns;
  FDecoded = true;
  // Pattern dictionary decoding procedure (T.88, 6.7.5): one collective
  // bitmap, cut into GRAYMAX + 1 patterns of HDPW x HDPH.
  TvnIOStream& R = *FsubInputStream;
  R.SetStreamPos(FdataOffset);
  const int Width = int((FgrayMax + 1) * uint32_t(FhdpWidth));
  std::unique_ptr<TvnImageBitmap> Collective;
  if (FisMMREncoded) {
    TvnMMRDecompressor Mmr(Width, FhdpHeight, R.WindowData() + FdataOffset, R.GetLength() - FdataOffset);
    Collective = Mmr.Uncompress();
  } else {
    TvnGenericParams P;
    P.Template = FhdTemplate;
    P.Width = Width;
    P.Height = FhdpHeight;
    // The first adaptive pixel sits one pattern width to the left, so each cell is predicted from
    // the cell before it; the other three are fixed positions.
    P.AtX[0] = int16_t(-FhdpWidth);
    P.AtY[0] = 0;
    P.AtX[1] = -3; P.AtY[1] = -1;
    P.AtX[2] = 2;  P.AtY[2] = -2;
    P.AtX[3] = -2; P.AtY[3] = -2;
    TvnArithmeticDecoder D(R);
    TvnCX CX(65536, 0);
    Collective = DecodeGenericArith(D, CX, P);
  }
  // Pattern g is the HDPW-wide slice starting at x = g * HDPW; FOwned owns the slices while
  // Fpatterns lends raw pointers to them.
  for (uint32_t g = 0; g <= FgrayMax; ++g) {
    const int X = int(g) * FhdpWidth;
    FOwned.push_back(std::make_unique<TvnImageBitmap>(
        Collective->GetRegionOfInterest(TvnRect{X, 0, X + FhdpWidth, FhdpHeight})));
    Fpatterns.push_back(FOwned.back().get());
  }
  return Fpatterns;
}

}  // namespace jbig2
