/*
 * Builds Huffman decoding trees from code table lines and decodes signed values through them.
 * InitTree gives each line a canonical prefix code by length, then inserts each coded line as a
 * leaf of a binary tree kept in a flat node array rooted at index 0. Decode walks that array one
 * input bit at a time and turns the leaf it reaches into a value. TvnEncodedTable reads its lines
 * from a table segment's stream, and GetTable builds the fifteen standard tables once from the
 * constant rows below; bad lengths or trees go through Fail.
 */
#include "pdf/filters/jbig2/vn_huffman_table.h"

#include <array>
#include <memory>
#include <mutex>

#include "pdf/filters/jbig2/limits.h"
#include "pdf/filters/jbig2/vn_arithmetic_decoder.h"
#include "pdf/filters/jbig2/vn_jbig2_exception.h"
#include "pdf/filters/jbig2/vn_segment_header.h"

namespace jbig2 {

// Shows the assigned code's bits most significant first ("?" while no code is assigned), then
// prefix length, range length and range low; code 5 of length 3 prints as "101".
std::string TvnCode::ToString() const {
  std::string S;
  if (FCode < 0) S = "?";
  else
    for (int i = FPrefixlength - 1; i >= 0; --i) S += ((FCode >> i) & 1) ? '1' : '0';
  return S + "/" + std::to_string(FPrefixlength) + "/" + std::to_string(FRangelen) + "/" +
         std::to_string(FRangelow);
}

// Joins each line's ToString text, each followed by the separator string, in table order.
std::string TvnHuffmanTable::CodeTableToString(const std::vector<TvnCode>& AcodeTable) {
  std::string S;
  for (const TvnCode& C : AcodeTable) S += C.ToString() + "\\n";
  return S;
}

// A table whose lines cannot all have their own place in the code tree (an
// over-subscribed set of lengths: a code runs out of bits, lands on a leaf or
// on a node taken by a longer code) fails with the decoder's one message for
// a malformed table.
constexpr char kBadTreeMessage[] = "negative shifting is not possible";

void TvnHuffmanTable::InitTree(std::vector<TvnCode> Lines) {
  // Prefix code assignment of ITU-T T.88, B.3.
  int LenMax = 0;
  // Prefix lengths must lie in 0..kMaxHuffmanLength and range lengths in -1..kMaxHuffmanLength,
  // where -1 marks the out-of-band line; this also keeps every LenCount index in bounds.
  for (const TvnCode& C : Lines) {
    if (C.FPrefixlength < 0 || C.FPrefixlength > kMaxHuffmanLength || C.FRangelen < -1 ||
        C.FRangelen > kMaxHuffmanLength)
      Fail("JBIG2: Huffman line length out of range");
    LenMax = std::max(LenMax, C.FPrefixlength);
  }
  std::array<uint64_t, kMaxHuffmanLength + 2> LenCount{};
  for (const TvnCode& C : Lines) ++LenCount[size_t(C.FPrefixlength)];
  // Lines of length 0 get no code, so they must not push up the first code of length 1.
  LenCount[0] = 0;
  uint64_t FirstCode = 0;
  for (int CurLen = 1; CurLen <= LenMax; ++CurLen) {
    // Canonical step: the first code of a length is the previous first code plus the count of the
    // previous length, shifted left once. For B.1 (lengths 1, 2, 3, 3) this gives 0, then (0+1)<<1
    // = 2 ("10"), then (2+1)<<1 = 6 ("110", "111").
    FirstCode = (FirstCode + LenCount[size_t(CurLen - 1)]) << 1;
    uint64_t CurCode = FirstCode;
    for (TvnCode& C : Lines) {
      if (C.FPrefixlength != CurLen) continue;
      // The code does not fit in CurLen bits when there are too many short lines; three lines of
      // length 1 would reach code 2 and fail.
      if (CurCode >= (uint64_t{1} << CurLen)) Fail(kBadTreeMessage);
      // The code is stored through uint32_t, and the tree walk reads it back as uint32_t, so a
      // 32-bit code survives the int.
      C.FCode = int(uint32_t(CurCode));
      ++CurCode;
    }
  }
  // The tree is rebuilt from scratch on every call, starting from the root alone.
  FNodes.assign(1, TvnNode{});
  for (const TvnCode& C : Lines) {
    // A line without a code can never be reached, so it gets no leaf.
    if (C.FPrefixlength == 0) continue;
    int Node = 0;
    // Walks the code's bits most significant first, making missing nodes on the way.
    for (int i = C.FPrefixlength - 1; i >= 0; --i) {
      // Passing through a leaf means a shorter code is a prefix of this one.
      if (FNodes[size_t(Node)].Leaf) Fail(kBadTreeMessage);
      const int B = int((uint32_t(C.FCode) >> i) & 1);
      int Next = FNodes[size_t(Node)].Child[B];
      if (Next < 0) {
        Next = int(FNodes.size());
        FNodes.push_back(TvnNode{});
        FNodes[size_t(Node)].Child[B] = Next;
      } else if (i == 0) {
        Fail(kBadTreeMessage);
      }
      Node = Next;
    }
    TvnNode& L = FNodes[size_t(Node)];
    L.Leaf = true;
    L.Oob = C.FRangelen == -1;
    L.Lower = C.FIslowerrange;
    L.Rangelen = C.FRangelen;
    L.Rangelow = C.FRangelow;
  }
}

// Each step reads one bit; ReadBits(1) gives 0, 1 or -1, and -1 is rejected before it can index
// Child.
int64_t TvnHuffmanTable::Decode(TvnIOStream& Aiis) const {
  if (FNodes.empty()) Fail("JBIG2: empty Huffman table");
  int Node = 0;
  while (!FNodes[size_t(Node)].Leaf) {
    const int64_t B = Aiis.ReadBits(1);
    if (B < 0) Fail("JBIG2: Huffman data ends early");
    Node = FNodes[size_t(Node)].Child[B];
    if (Node < 0) Fail("JBIG2: Huffman code not in table");
  }
  const TvnNode& L = FNodes[size_t(Node)];
  // An out-of-band leaf ends the decode without reading any range bits.
  if (L.Oob) return kOOB;
  uint32_t Offset = 0;
  // A range length of 0 means the line stands for one value, Rangelow itself.
  if (L.Rangelen > 0) {
    const int64_t V = Aiis.ReadBits(L.Rangelen);
    if (V < 0) Fail("JBIG2: Huffman data ends early");
    Offset = uint32_t(V);
  }
  // 32-bit arithmetic, as the standard's range lines are 32-bit values.
  const uint32_t R = L.Lower ? uint32_t(L.Rangelow) - Offset : uint32_t(L.Rangelow) + Offset;
  // The 32-bit result is read as signed, so a sum that wraps past 2^31 comes back negative.
  return int64_t(int32_t(R));
}

// Lines cover consecutive ranges from HtLow: each takes 2^RangeLen values. With HtLow 0 and HtHigh
// 10, range lengths 2 and 3 give lows 0 and 4, and the next low of 12 ends the loop.
TvnEncodedTable::TvnEncodedTable(TvnTable& T) {
  // Table lines of a table segment, ITU-T T.88, B.2.
  TvnIOStream& R = T.GetSubInputStream();
  std::vector<TvnCode> Lines;
  int64_t CurRangeLow = T.GetHtLow();
  // ReadBits answers -1 only at the end of the stream, so a table cut off there fails here.
  auto Read = [&](int n) {
    const int64_t V = R.ReadBits(n);
    if (V < 0) Fail("JBIG2: table segment ends early");
    return int(V);
  };
  // Without this check an empty range would produce a table of only the lower and upper lines.
  if (T.GetHtLow() >= T.GetHtHigh()) Fail("JBIG2: table segment with empty range");
  while (CurRangeLow < T.GetHtHigh()) {
    if (Lines.size() > 65536) Fail("JBIG2: table segment with too many lines");
    const int PrefLen = Read(T.GetHtPS());
    const int RangeLen = Read(T.GetHtRS());
    // Also keeps the shift below 64 and the range length within the tree's limits.
    if (RangeLen > kMaxHuffmanLength) Fail("JBIG2: table line range length past 32");
    Lines.emplace_back(PrefLen, RangeLen, int(CurRangeLow));
    // Kept in 64 bits so that adding 2^32 cannot overflow.
    CurRangeLow += int64_t{1} << RangeLen;
  }
  // After the loop the stream holds, in this order, the prefix lengths of the lower range line
  // (counting down from HtLow - 1), the upper range line (from HtHigh) and, when the flag is set,
  // the out-of-band line.
  Lines.emplace_back(Read(T.GetHtPS()), 32, int(T.GetHtLow() - 1), true);
  Lines.emplace_back(Read(T.GetHtPS()), 32, int(T.GetHtHigh()));
  if (T.GetHtOOB()) Lines.emplace_back(Read(T.GetHtPS()), -1, -1);
  InitTree(std::move(Lines));
}

namespace {

// One row of a standard table; Lower equals L for a lower range line.
struct TvnRow {
  int PrefLen, RangeLen, RangeLow, Lower;
};
// O in the RangeLen column marks the out-of-band line, as InitTree expects -1 there.
constexpr int O = -1;  // out-of-band line
constexpr int L = 1;   // lower range line

// ITU-T T.88, Tables B.1 to B.15, line for line.
const std::vector<TvnRow> kB[15] = {
    {{1, 4, 0, 0}, {2, 8, 16, 0}, {3, 16, 272, 0}, {3, 32, 65808, 0}},
    {{1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 2, 0}, {4, 3, 3, 0}, {5, 6, 11, 0}, {6, 32, 75, 0},
     {6, O, 0, 0}},
    {{8, 8, -256, 0}, {1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 2, 0}, {4, 3, 3, 0}, {5, 6, 11, 0},
     {8, 32, -257, L}, {7, 32, 75, 0}, {6, O, 0, 0}},
    {{1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0}, {4, 3, 4, 0}, {5, 6, 12, 0}, {5, 32, 76, 0}},
    {{7, 8, -255, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0}, {4, 3, 4, 0}, {5, 6, 12, 0},
     {7, 32, -256, L}, {6, 32, 76, 0}},
    {{5, 10, -2048, 0}, {4, 9, -1024, 0}, {4, 8, -512, 0}, {4, 7, -256, 0}, {5, 6, -128, 0},
     {5, 5, -64, 0}, {4, 5, -32, 0}, {2, 7, 0, 0}, {3, 7, 128, 0}, {3, 8, 256, 0},
     {4, 9, 512, 0}, {4, 10, 1024, 0}, {6, 32, -2049, L}, {6, 32, 2048, 0}},
    {{4, 9, -1024, 0}, {3, 8, -512, 0}, {4, 7, -256, 0}, {5, 6, -128, 0}, {5, 5, -64, 0},
     {4, 5, -32, 0}, {4, 5, 0, 0}, {5, 5, 32, 0}, {5, 6, 64, 0}, {4, 7, 128, 0},
     {3, 8, 256, 0}, {3, 9, 512, 0}, {3, 10, 1024, 0}, {5, 32, -1025, L}, {5, 32, 2048, 0}},
    {{8, 3, -15, 0}, {9, 1, -7, 0}, {8, 1, -5, 0}, {9, 0, -3, 0}, {7, 0, -2, 0}, {4, 0, -1, 0},
     {2, 1, 0, 0}, {5, 0, 2, 0}, {6, 0, 3, 0}, {3, 4, 4, 0}, {6, 1, 20, 0}, {4, 4, 22, 0},
     {4, 5, 38, 0}, {5, 6, 70, 0}, {5, 7, 134, 0}, {6, 7, 262, 0}, {7, 8, 390, 0},
     {6, 10, 646, 0}, {9, 32, -16, L}, {9, 32, 1670, 0}, {2, O, 0, 0}},
    {{8, 4, -31, 0}, {9, 2, -15, 0}, {8, 2, -11, 0}, {9, 1, -7, 0}, {7, 1, -5, 0},
     {4, 1, -3, 0}, {3, 1, -1, 0}, {3, 1, 1, 0}, {5, 1, 3, 0}, {6, 1, 5, 0}, {3, 5, 7, 0},
     {6, 2, 39, 0}, {4, 5, 43, 0}, {4, 6, 75, 0}, {5, 7, 139, 0}, {5, 8, 267, 0},
     {6, 8, 523, 0}, {7, 9, 779, 0}, {6, 11, 1291, 0}, {9, 32, -32, L}, {9, 32, 3339, 0},
     {2, O, 0, 0}},
    {{7, 4, -21, 0}, {8, 0, -5, 0}, {7, 0, -4, 0}, {5, 0, -3, 0}, {2, 2, -2, 0}, {5, 0, 2, 0},
     {6, 0, 3, 0}, {7, 0, 4, 0}, {8, 0, 5, 0}, {2, 6, 6, 0}, {5, 5, 70, 0}, {6, 5, 102, 0},
     {6, 6, 134, 0}, {6, 7, 198, 0}, {6, 8, 326, 0}, {6, 9, 582, 0}, {6, 10, 1094, 0},
     {7, 11, 2118, 0}, {8, 32, -22, L}, {8, 32, 4166, 0}, {2, O, 0, 0}},
    {{1, 0, 1, 0}, {2, 1, 2, 0}, {4, 0, 4, 0}, {4, 1, 5, 0}, {5, 1, 7, 0}, {5, 2, 9, 0},
     {6, 2, 13, 0}, {7, 2, 17, 0}, {7, 3, 21, 0}, {7, 4, 29, 0}, {7, 5, 45, 0}, {7, 6, 77, 0},
     {7, 32, 141, 0}},
    {{1, 0, 1, 0}, {2, 0, 2, 0}, {3, 1, 3, 0}, {5, 0, 5, 0}, {5, 1, 6, 0}, {6, 1, 8, 0},
     {7, 0, 10, 0}, {7, 1, 11, 0}, {7, 2, 13, 0}, {7, 3, 17, 0}, {7, 4, 25, 0}, {8, 5, 41, 0},
     {8, 32, 73, 0}},
    {{1, 0, 1, 0}, {3, 0, 2, 0}, {4, 0, 3, 0}, {5, 0, 4, 0}, {4, 1, 5, 0}, {3, 3, 7, 0},
     {6, 1, 15, 0}, {6, 2, 17, 0}, {6, 3, 21, 0}, {6, 4, 29, 0}, {6, 5, 45, 0}, {7, 6, 77, 0},
     {7, 32, 141, 0}},
    {{3, 0, -2, 0}, {3, 0, -1, 0}, {1, 0, 0, 0}, {3, 0, 1, 0}, {3, 0, 2, 0}},
    {{7, 4, -24, 0}, {6, 2, -8, 0}, {5, 1, -4, 0}, {4, 0, -2, 0}, {3, 0, -1, 0}, {1, 0, 0, 0},
     {3, 0, 1, 0}, {4, 0, 2, 0}, {5, 1, 3, 0}, {6, 2, 5, 0}, {7, 4, 9, 0}, {7, 32, -25, L},
     {7, 32, 25, 0}},
};

}  // namespace

// The number is checked before any table is built; table n is kept at index n - 1.
const TvnHuffmanTable& TvnStandardTables::GetTable(int ANumber) {
  if (ANumber < 1 || ANumber > 15) Fail("JBIG2: no standard Huffman table " + std::to_string(ANumber));
  // Built once for the whole process; call_once makes concurrent first uses safe.
  static std::once_flag Once;
  static std::unique_ptr<TvnHuffmanTable> Tables[15];
  // If a constructor throws inside call_once, the flag stays unset and the exception propagates,
  // so a later call tries to build the tables again.
  std::call_once(Once, [] {
    for (int i = 0; i < 15; ++i) {
      std::vector<TvnCode> Lines;
      // Turns the row's integer column into the line's lower range flag.
      for (const TvnRow& R : kB[i]) Lines.emplace_back(R.PrefLen, R.RangeLen, R.RangeLow, R.Lower == L);
      Tables[i] = std::make_unique<TvnHuffmanTable>(std::move(Lines));
    }
  });
  return *Tables[ANumber - 1];
}

}  // namespace jbig2
