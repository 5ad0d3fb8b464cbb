#pragma once

#include <cstdint>
#include <vector>

// Table-driven Huffman decoding for the inflater (RFC 1951, 3.2.2): a root
// table indexed by the next `RootBits` input bits (in arrival order), with
// second-level tables for the longer codes.
namespace pdf_filters {

struct HuffEntry {
  uint16_t value;  // literal byte, base length/distance, or subtable offset
  uint8_t bits;    // bits this entry consumes
  uint8_t op;      // one of the kinds below
};

// Entry kinds (`HuffEntry::op`).
constexpr uint8_t kHuffLiteral = 0x00;  // value is a literal (or a code length)
constexpr uint8_t kHuffBase = 0x10;     // value is a base; low 4 bits: extra bits
constexpr uint8_t kHuffEnd = 0x20;      // end of block
constexpr uint8_t kHuffLink = 0x40;     // subtable at value; low 4 bits: its index bits
constexpr uint8_t kHuffInvalid = 0x80;  // no code reaches this entry
// Length symbols 286 and 287: copied as length 258, but no valid stream
// holds them (RFC 1951, 3.2.5).
constexpr uint8_t kHuffBaseUnused = kHuffBase | kHuffEnd;

enum class HuffKind { CodeLengths, LitLen, Dist };

struct HuffTable {
  std::vector<HuffEntry> entries;
  int rootBits = 1;
};

enum class HuffBuild {
  Ok,
  Incomplete,      // some bit patterns decode to nothing (still usable)
  OverSubscribed,  // more codes than the lengths allow: unusable
};

// Builds the table of `count` code lengths (0 = unused symbol) canonically.
HuffBuild BuildHuffTable(const uint8_t* lengths, int count, HuffKind kind, int maxRootBits,
                         HuffTable& table);

}  // namespace pdf_filters
