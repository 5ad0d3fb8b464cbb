/*
 * Builds the two-level lookup tables the inflater decodes Huffman codes with. BuildHuffTable
 * counts the code lengths, rejects over-subscribed sets and assigns canonical codes. It
 * bit-reverses them, because deflate packs codes most significant bit first while the bit buffer
 * is read from the low end. It then fills a root table, plus one subtable for each root prefix
 * shared by codes longer than the root. SymbolEntry turns each symbol into the value and op the
 * decoder acts on for its alphabet.
 */
#include "pdf/filters/inflate_huffman.h"

#include <algorithm>

namespace pdf_filters {

namespace {

// RFC 1951, 3.2.5: base lengths and extra bits of symbols 257..285. Symbols
// 286 and 287 have no meaning in deflate; they decode as length 258 like 285.
constexpr uint16_t kLengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,
                                      17, 19, 23, 27, 31, 35, 43, 51,  59,  67,  83,
                                      99, 115, 131, 163, 195, 227, 258, 258, 258};
constexpr uint8_t kLengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0};
// Base distances and extra bits of distance symbols 0..29.
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Entries start as kHuffInvalid, so distance symbols 30 and 31 stay unreachable; for example,
// LitLen symbol 265 gives base 11 with 1 extra bit.
HuffEntry SymbolEntry(HuffKind kind, int symbol, int bits) {
  HuffEntry e{0, static_cast<uint8_t>(bits), kHuffInvalid};
  switch (kind) {
    case HuffKind::CodeLengths:
      e.value = static_cast<uint16_t>(symbol);
      e.op = kHuffLiteral;
      break;
    case HuffKind::LitLen:
      if (symbol < 256) {
        e.value = static_cast<uint16_t>(symbol);
        e.op = kHuffLiteral;
      } else if (symbol == 256) {
        e.op = kHuffEnd;
      } else if (symbol < 286) {
        e.value = kLengthBase[symbol - 257];
        e.op = kHuffBase | kLengthExtra[symbol - 257];
      } else if (symbol < 288) {
        e.value = 258;
        e.op = kHuffBaseUnused;
      }
      break;
    case HuffKind::Dist:
      if (symbol < 30) {
        e.value = kDistBase[symbol];
        e.op = kHuffBase | kDistExtra[symbol];
      }
      break;
  }
  return e;
}

// Reverses the low `length` bits, so code 0b110 with length 3 becomes 0b011.
uint32_t ReverseBits(uint32_t code, int length) {
  uint32_t r = 0;
  for (int i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

}  // namespace

HuffBuild BuildHuffTable(const uint8_t* lengths, int count, HuffKind kind, int maxRootBits,
                         HuffTable& table) {
  int lengthCount[16] = {};
  for (int s = 0; s < count; ++s) lengthCount[lengths[s] & 15]++;
  // Unused symbols (length 0) take no part in the Kraft sum or in code assignment.
  lengthCount[0] = 0;
  int maxLen = 0;
  for (int len = 15; len > 0; --len) {
    if (lengthCount[len]) {
      maxLen = len;
      break;
    }
  }
  // Kraft sum: a negative remainder is an over-subscribed set of lengths
  // (RFC 1951, 3.2.2 admits only prefix codes).
  int left = 1;
  for (int len = 1; len <= 15; ++len) {
    left <<= 1;
    left -= lengthCount[len];
    // For example, three codes of length 1 leave 2 - 3 = -1.
    if (left < 0) return HuffBuild::OverSubscribed;
  }
  // The root is as wide as the longest code, capped by maxRootBits and by 10 so that the
  // 1024-entry subBits and subOffset cover every prefix; maxLen 7 with maxRootBits 10 gives root
  // 7.
  const int root = std::clamp(maxLen, 1, std::clamp(maxRootBits, 1, 10));
  const uint32_t rootSize = 1u << root;
  table.rootBits = root;

  // Canonical codes (RFC 1951, 3.2.2, step 2).
  uint32_t nextCode[16] = {};
  uint32_t code = 0;
  for (int len = 1; len <= 15; ++len) {
    // Lengths {2,1,3,3} give nextCode[1]=0, nextCode[2]=2 and nextCode[3]=6.
    code = (code + lengthCount[len - 1]) << 1;
    nextCode[len] = code;
  }
  // The longest code below each root prefix sizes that prefix's subtable.
  uint8_t subBits[1u << 10] = {};
  std::vector<uint32_t> reversed(count);
  for (int s = 0; s < count; ++s) {
    int len = lengths[s] & 15;
    if (!len) continue;
    // Incrementing nextCode gives codes of equal length consecutive values in symbol order.
    uint32_t rev = ReverseBits(nextCode[len]++, len);
    reversed[s] = rev;
    if (len > root) {
      uint32_t prefix = rev & (rootSize - 1);
      subBits[prefix] = std::max<uint8_t>(subBits[prefix], static_cast<uint8_t>(len - root));
    }
  }
  uint32_t subOffset[1u << 10];
  uint32_t total = rootSize;
  // Subtables follow the root table in prefix order: with root 7, prefix 5 needing 2 bits and
  // prefix 9 needing 3 get offsets 128 and 132, for 140 entries in total.
  for (uint32_t p = 0; p < rootSize; ++p) {
    subOffset[p] = total;
    if (subBits[p]) total += 1u << subBits[p];
  }
  table.entries.assign(total, HuffEntry{0, static_cast<uint8_t>(root), kHuffInvalid});
  HuffEntry* t = table.entries.data();
  for (uint32_t p = 0; p < rootSize; ++p) {
    if (subBits[p]) {
      // A link consumes the root bits and stores its subtable's offset in value and its index
      // width in the low bits of op.
      t[p] = HuffEntry{static_cast<uint16_t>(subOffset[p]), static_cast<uint8_t>(root),
                       static_cast<uint8_t>(kHuffLink | subBits[p])};
    }
  }
  for (int s = 0; s < count; ++s) {
    int len = lengths[s] & 15;
    if (!len) continue;
    uint32_t rev = reversed[s];
    if (len <= root) {
      HuffEntry e = SymbolEntry(kind, s, len);
      // A short code fills each root slot whose low len bits match it: with len 3 and root 7, that
      // is 16 slots, 8 apart.
      for (uint32_t i = rev; i < rootSize; i += 1u << len) t[i] = e;
    } else {
      uint32_t prefix = rev & (rootSize - 1);
      int sub = subBits[prefix];
      int rest = len - root;
      HuffEntry e = SymbolEntry(kind, s, rest);
      HuffEntry* st = t + subOffset[prefix];
      // The subtable index is the code's bits past the root; the entry consumes only `rest` bits,
      // because the link has already dropped the root bits.
      for (uint32_t i = rev >> root; i < (1u << sub); i += 1u << rest) st[i] = e;
    }
  }
  // A single code of length 1 is how a deflate stream says "one distance
  // code"; every other remainder leaves bit patterns that decode to nothing.
  if (left > 0 && !(maxLen == 1 && lengthCount[1] == 1) && maxLen != 0) return HuffBuild::Incomplete;
  return HuffBuild::Ok;
}

}  // namespace pdf_filters
