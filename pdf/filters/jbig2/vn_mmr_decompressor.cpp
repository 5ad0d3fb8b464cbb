#include "pdf/filters/jbig2/vn_mmr_decompressor.h"

#include <algorithm>
#include <mutex>

#include "pdf/filters/jbig2/vn_jbig2_exception.h"

namespace jbig2 {

namespace {

// Special meanings of table entries.
constexpr int kEol = -1;
constexpr int kPass = 0, kHoriz = 1, kV0 = 2;  // modes; V0..VL3 are 2..8
constexpr int kExt = 9;
// DecodeRun: no code matches the data.
constexpr int kNoCode = -2;

struct TvnCodeDef {
  int Len;
  int Code;
  int Value;
};

// ITU-T T.4, Table 4 (two-dimensional mode codes).
constexpr TvnCodeDef kModeCodes[] = {
    {4, 0x1, kPass}, {3, 0x1, kHoriz}, {1, 0x1, kV0},   {3, 0x3, 3},       {6, 0x3, 4},
    {7, 0x3, 5},     {3, 0x2, 6},      {6, 0x2, 7},     {7, 0x2, 8},       {10, 0xF, kExt},
    {12, 0xF, kExt}, {12, 0x1, kEol}};

// ITU-T T.4, Tables 2 and 3: white terminating and make-up codes.
constexpr TvnCodeDef kWhiteCodes[] = {
    {8, 0x35, 0},    {6, 0x7, 1},     {4, 0x7, 2},     {4, 0x8, 3},     {4, 0xB, 4},
    {4, 0xC, 5},     {4, 0xE, 6},     {4, 0xF, 7},     {5, 0x13, 8},    {5, 0x14, 9},
    {5, 0x7, 10},    {5, 0x8, 11},    {6, 0x8, 12},    {6, 0x3, 13},    {6, 0x34, 14},
    {6, 0x35, 15},   {6, 0x2A, 16},   {6, 0x2B, 17},   {7, 0x27, 18},   {7, 0xC, 19},
    {7, 0x8, 20},    {7, 0x17, 21},   {7, 0x3, 22},    {7, 0x4, 23},    {7, 0x28, 24},
    {7, 0x2B, 25},   {7, 0x13, 26},   {7, 0x24, 27},   {7, 0x18, 28},   {8, 0x2, 29},
    {8, 0x3, 30},    {8, 0x1A, 31},   {8, 0x1B, 32},   {8, 0x12, 33},   {8, 0x13, 34},
    {8, 0x14, 35},   {8, 0x15, 36},   {8, 0x16, 37},   {8, 0x17, 38},   {8, 0x28, 39},
    {8, 0x29, 40},   {8, 0x2A, 41},   {8, 0x2B, 42},   {8, 0x2C, 43},   {8, 0x2D, 44},
    {8, 0x4, 45},    {8, 0x5, 46},    {8, 0xA, 47},    {8, 0xB, 48},    {8, 0x52, 49},
    {8, 0x53, 50},   {8, 0x54, 51},   {8, 0x55, 52},   {8, 0x24, 53},   {8, 0x25, 54},
    {8, 0x58, 55},   {8, 0x59, 56},   {8, 0x5A, 57},   {8, 0x5B, 58},   {8, 0x4A, 59},
    {8, 0x4B, 60},   {8, 0x32, 61},   {8, 0x33, 62},   {8, 0x34, 63},   {5, 0x1B, 64},
    {5, 0x12, 128},  {6, 0x17, 192},  {7, 0x37, 256},  {8, 0x36, 320},  {8, 0x37, 384},
    {8, 0x64, 448},  {8, 0x65, 512},  {8, 0x68, 576},  {8, 0x67, 640},  {9, 0xCC, 704},
    {9, 0xCD, 768},  {9, 0xD2, 832},  {9, 0xD3, 896},  {9, 0xD4, 960},  {9, 0xD5, 1024},
    {9, 0xD6, 1088}, {9, 0xD7, 1152}, {9, 0xD8, 1216}, {9, 0xD9, 1280}, {9, 0xDA, 1344},
    {9, 0xDB, 1408}, {9, 0x98, 1472}, {9, 0x99, 1536}, {9, 0x9A, 1600}, {6, 0x18, 1664},
    {9, 0x9B, 1728}};

// ITU-T T.4, Tables 2 and 3: black terminating and make-up codes.
constexpr TvnCodeDef kBlackCodes[] = {
    {10, 0x37, 0},    {3, 0x2, 1},      {2, 0x3, 2},      {2, 0x2, 3},      {3, 0x3, 4},
    {4, 0x3, 5},      {4, 0x2, 6},      {5, 0x3, 7},      {6, 0x5, 8},      {6, 0x4, 9},
    {7, 0x4, 10},     {7, 0x5, 11},     {7, 0x7, 12},     {8, 0x4, 13},     {8, 0x7, 14},
    {9, 0x18, 15},    {10, 0x17, 16},   {10, 0x18, 17},   {10, 0x8, 18},    {11, 0x67, 19},
    {11, 0x68, 20},   {11, 0x6C, 21},   {11, 0x37, 22},   {11, 0x28, 23},   {11, 0x17, 24},
    {11, 0x18, 25},   {12, 0xCA, 26},   {12, 0xCB, 27},   {12, 0xCC, 28},   {12, 0xCD, 29},
    {12, 0x68, 30},   {12, 0x69, 31},   {12, 0x6A, 32},   {12, 0x6B, 33},   {12, 0xD2, 34},
    {12, 0xD3, 35},   {12, 0xD4, 36},   {12, 0xD5, 37},   {12, 0xD6, 38},   {12, 0xD7, 39},
    {12, 0x6C, 40},   {12, 0x6D, 41},   {12, 0xDA, 42},   {12, 0xDB, 43},   {12, 0x54, 44},
    {12, 0x55, 45},   {12, 0x56, 46},   {12, 0x57, 47},   {12, 0x64, 48},   {12, 0x65, 49},
    {12, 0x52, 50},   {12, 0x53, 51},   {12, 0x24, 52},   {12, 0x37, 53},   {12, 0x38, 54},
    {12, 0x27, 55},   {12, 0x28, 56},   {12, 0x58, 57},   {12, 0x59, 58},   {12, 0x2B, 59},
    {12, 0x2C, 60},   {12, 0x5A, 61},   {12, 0x66, 62},   {12, 0x67, 63},   {10, 0xF, 64},
    {12, 0xC8, 128},  {12, 0xC9, 192},  {12, 0x5B, 256},  {12, 0x33, 320},  {12, 0x34, 384},
    {12, 0x35, 448},  {13, 0x6C, 512},  {13, 0x6D, 576},  {13, 0x4A, 640},  {13, 0x4B, 704},
    {13, 0x4C, 768},  {13, 0x4D, 832},  {13, 0x72, 896},  {13, 0x73, 960},  {13, 0x74, 1024},
    {13, 0x75, 1088}, {13, 0x76, 1152}, {13, 0x77, 1216}, {13, 0x52, 1280}, {13, 0x53, 1344},
    {13, 0x54, 1408}, {13, 0x55, 1472}, {13, 0x5A, 1536}, {13, 0x5B, 1600}, {13, 0x64, 1664},
    {13, 0x65, 1728}};

// ITU-T T.4, Table 3 (extended make-up codes, both colours).
constexpr TvnCodeDef kExtendedCodes[] = {
    {11, 0x8, 1792},  {11, 0xC, 1856},  {11, 0xD, 1920},  {12, 0x12, 1984}, {12, 0x13, 2048},
    {12, 0x14, 2112}, {12, 0x15, 2176}, {12, 0x16, 2240}, {12, 0x17, 2304}, {12, 0x1C, 2368},
    {12, 0x1D, 2432}, {12, 0x1E, 2496}, {12, 0x1F, 2560}, {12, 0x1, kEol}};

constexpr int kLookupBits = 13;

// Flat lookup on the next 13 bits: one array access per code.
struct TvnLookup {
  TvnCodei Entries[1 << kLookupBits];
};

struct TvnTables {
  TvnLookup Mode, White, Black;
};

void Fill(TvnLookup& T, const TvnCodeDef* Defs, size_t N) {
  for (size_t i = 0; i < N; ++i) {
    const TvnCodeDef& D = Defs[i];
    if (D.Len > kLookupBits) Fail("code table overflow MMrDecompressor");
    const int Shift = kLookupBits - D.Len;
    const int First = D.Code << Shift;
    for (int j = 0; j < (1 << Shift); ++j) {
      TvnCodei& E = T.Entries[First + j];
      if (E.FbitLength) Fail("code table overflow MMrDecompressor");
      E = TvnCodei{D.Len, D.Code, D.Value};
    }
  }
}

const TvnTables& Tables() {
  static std::once_flag Once;
  static std::unique_ptr<TvnTables> T;
  std::call_once(Once, [] {
    T = std::make_unique<TvnTables>();
    Fill(T->Mode, kModeCodes, std::size(kModeCodes));
    Fill(T->White, kWhiteCodes, std::size(kWhiteCodes));
    Fill(T->White, kExtendedCodes, std::size(kExtendedCodes));
    Fill(T->Black, kBlackCodes, std::size(kBlackCodes));
    Fill(T->Black, kExtendedCodes, std::size(kExtendedCodes));
  });
  return *T;
}

}  // namespace

std::string TvnCodei::ToString() const {
  return std::to_string(FbitLength) + "/" + std::to_string(FcodeWord) + "/" + std::to_string(FrunLength);
}

TvnMMRDecompressor::TvnMMRDecompressor(int Awidth, int Aheight, const uint8_t* AData,
                                       int64_t ALength)
    : Fwidth(Awidth), Fheight(Aheight), FData(AData), FLength(std::max<int64_t>(ALength, 0)) {
  Tables();
  FreferenceOffsets.assign(size_t(Awidth) + 8, Awidth);
  FrunOffsets.assign(size_t(Awidth) + 8, Awidth);
}

uint32_t TvnMMRDecompressor::Peek24() const {
  // The 24 bits at FOffset; 0 past the end of the data.
  const int64_t Byte = FOffset >> 3;
  uint32_t W = 0;
  for (int i = 0; i < 4; ++i) {
    const int64_t P = Byte + i;
    W = (W << 8) | (P < FLength ? FData[P] : 0);
  }
  return (W >> (8 - (FOffset & 7))) & 0xFFFFFF;
}

int TvnMMRDecompressor::DecodeRun(int AColour) {
  // Make-up codes (64 and more) add up until a terminating code (T.4, 4.1.1).
  // A code that matches nothing answers kNoCode (nothing consumed), an end
  // of line -1 (consumed).
  const TvnLookup& T = AColour ? Tables().Black : Tables().White;
  int64_t Run = 0;
  for (;;) {
    if (Exhausted()) return kNoCode;
    const TvnCodei& E = T.Entries[Peek24() >> (24 - kLookupBits)];
    if (E.FbitLength == 0) return kNoCode;
    FOffset += E.FbitLength;
    if (E.FrunLength < 0) return -1;
    Run = std::min<int64_t>(Run + E.FrunLength, int64_t(Fwidth) + 1);
    if (E.FrunLength < 64) return int(Run);
  }
}

bool TvnMMRDecompressor::Exhausted() const { return FOffset >= FLength * 8; }

bool TvnMMRDecompressor::AtEndOfBlock() const {
  // Two end-of-line codes in a row (T.6, 2.4).
  return Peek24() == 0x001001;
}

TvnMMRDecompressor::TLine TvnMMRDecompressor::DecodeLine() {
  // Two-dimensional coding of ITU-T T.6, 2.2. Changing elements alternate
  // white->black (even index) and black->white (odd index). Damaged data
  // does not end the image: a code that matches nothing is skipped a bit at
  // a time, positions out of the line are brought back into it, and
  // extension codes end the line. Every step consumes data or moves a0
  // right, so the work is bounded by the data and the line width.
  std::vector<int>& Ref = FreferenceOffsets;
  std::vector<int>& Cur = FrunOffsets;
  const int W = Fwidth;
  Ref[size_t(FRefCount)] = W;
  Ref[size_t(FRefCount) + 1] = W;
  Ref[size_t(FRefCount) + 2] = W;
  int N = 0;
  int A0 = -1;
  int Colour = 0;
  int Bi = 0;
  TLine Result = lnDone;
  const size_t CurCap = Cur.size() - 2;
  auto Record = [&](int APos) {
    if (size_t(N) < CurCap) Cur[size_t(N++)] = APos;
  };
  const TvnLookup& Mode = Tables().Mode;
  while (A0 < W) {
    if (Exhausted()) {
      // Past the end every bit reads as 0, and no mode code is all zeros.
      Result = lnDataEnd;
      break;
    }
    // b1: first changing element right of a0 of the colour opposite to a0's.
    while (Bi < FRefCount && (Ref[size_t(Bi)] <= A0 || (Bi & 1) != Colour)) ++Bi;
    const int B1 = Ref[size_t(Bi)];
    const int B2 = Ref[size_t(Bi) + 1];
    const TvnCodei& E = Mode.Entries[Peek24() >> (24 - kLookupBits)];
    if (E.FbitLength == 0) {
      ++FOffset;  // no code here: skip one bit
      continue;
    }
    const int Start = std::max(A0, 0);
    if (E.FrunLength == kEol) {
      if (AtEndOfBlock()) {
        FOffset += 24;
        Result = lnEndOfBlock;
        break;
      }
      FOffset += E.FbitLength;
      A0 = W;  // an end of line ends the line
      break;
    }
    FOffset += E.FbitLength;
    switch (E.FrunLength) {
      case kPass:
        A0 = std::max(B2, Start);
        break;
      case kHoriz: {
        const int R1 = DecodeRun(Colour);
        if (R1 < 0) break;
        const int R2 = DecodeRun(1 - Colour);
        if (R2 < 0) break;
        const int A1 = std::min(Start + R1, W);
        const int A2 = std::min(A1 + R2, W);
        Record(A1);
        Record(A2);
        A0 = A2;
        break;
      }
      case kExt:
        A0 = W;  // extensions (uncompressed mode) are not decoded: the line ends
        break;
      default: {
        static constexpr int kDelta[] = {0, 1, 2, 3, -1, -2, -3};
        const int A1 = B1 + kDelta[E.FrunLength - kV0];
        if (A1 > W) {
          A0 = W;
          break;
        }
        Record(std::max(A1, Start));
        A0 = std::max(A1, Start);
        Colour ^= 1;
        if (Bi > 0) --Bi;
        break;
      }
    }
  }
  FinishLine(N);
  return Result;
}

void TvnMMRDecompressor::FinishLine(int N) {
  // Drop zero-length runs so the line is a valid reference for the next one.
  std::vector<int>& Cur = FrunOffsets;
  const int W = Fwidth;
  int M = 0;
  for (int i = 0; i < N; ++i) {
    const int P = std::min(Cur[size_t(i)], W);
    if (M > 0 && Cur[size_t(M) - 1] >= P) {
      if (Cur[size_t(M) - 1] == P) --M;
    } else {
      Cur[size_t(M++)] = P;
    }
  }
  while (M > 0 && Cur[size_t(M) - 1] >= W) --M;
  FCurCount = M;
}

TvnMMRDecompressor::TLine TvnMMRDecompressor::DecodeLine1D() {
  // One-dimensional coding of ITU-T T.4, 4.1: an optional end-of-line code
  // (eleven or more zeros, then a 1), then runs of alternating colour from
  // white up to the line's width.
  const int64_t End = FLength * 8;
  int64_t P = FOffset;
  while (P < End && ((FData[P >> 3] >> (7 - (P & 7))) & 1) == 0) ++P;
  if (P - FOffset >= 11 || P >= End) FOffset = std::min(P + 1, End);
  int N = 0;
  int Pos = 0;
  int Colour = 0;
  const size_t CurCap = FrunOffsets.size() - 2;
  TLine Result = lnDone;
  while (Pos < Fwidth) {
    if (Exhausted()) {
      Result = lnDataEnd;
      break;
    }
    const int Run = DecodeRun(Colour);
    if (Run == kNoCode) {
      ++FOffset;  // no code here: skip one bit
      continue;
    }
    if (Run < 0) break;  // an end of line ends the line
    Pos = std::min(Pos + Run, Fwidth);
    if (size_t(N) < CurCap) FrunOffsets[size_t(N++)] = Pos;
    Colour ^= 1;
  }
  FinishLine(N);
  return Result;
}

std::unique_ptr<TvnImageBitmap> TvnMMRDecompressor::Uncompress() {
  auto Bitmap = std::make_unique<TvnImageBitmap>(Fwidth, Fheight);
  FRefCount = 0;
  // Data that begins with an end-of-line code is coded line by line in one
  // dimension (T.4), not in two.
  const bool OneDimensional = FLength >= 2 && (Peek24() >> 12) == 1 && !AtEndOfBlock();
  for (int y = 0; y < Fheight; ++y) {
    const TLine State = OneDimensional ? DecodeLine1D() : DecodeLine();
    if (State == lnEndOfBlock) return Bitmap;
    uint8_t* Row = Bitmap->Row(y);
    for (int i = 0; i + 1 <= FCurCount; i += 2) {
      const int X0 = FrunOffsets[size_t(i)];
      const int X1 = i + 1 < FCurCount ? FrunOffsets[size_t(i) + 1] : Fwidth;
      for (int x = X0; x < X1;) {
        if ((x & 7) == 0 && x + 8 <= X1) {
          Row[x >> 3] = 0xFF;
          x += 8;
        } else {
          Row[x >> 3] |= uint8_t(0x80 >> (x & 7));
          ++x;
        }
      }
    }
    // The data has run out: the lines below stay white.
    if (State == lnDataEnd) return Bitmap;
    std::swap(FreferenceOffsets, FrunOffsets);
    FRefCount = FCurCount;
  }
  // An end-of-facsimile block may follow the last line (T.6, 2.4).
  if (FOffset + 24 <= FLength * 8 && Peek24() == 0x001001) FOffset += 24;
  return Bitmap;
}

}  // namespace jbig2
