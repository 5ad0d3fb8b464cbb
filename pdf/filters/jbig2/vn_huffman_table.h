// Huffman code tables of ITU-T T.88, Annex B: the standard tables B.1 to B.15,
// tables sent in table segments and the text region's symbol ID table.
// A finished table is read-only and may be shared between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/filters/jbig2/vn_io_stream.h"

namespace jbig2 {

class TvnTable;

// One code table line.
struct TvnCode {
  TvnCode() = default;
  TvnCode(int Aprefixlength, int ARangelen, int ARangelow, bool AIslowerrange = false)
      : FPrefixlength(Aprefixlength), FRangelen(ARangelen), FRangelow(ARangelow),
        FIslowerrange(AIslowerrange) {}
  int FPrefixlength = 0;  // PREFLEN; 0 = the line has no code
  int FRangelen = 0;      // RANGELEN; -1 = out-of-band line
  int FRangelow = 0;      // RANGELOW
  bool FIslowerrange = false;
  int FCode = -1;         // assigned prefix code
  std::string ToString() const;
};

// A prefix code as a binary tree kept in a flat node array.
class TvnHuffmanTable {
public:
  TvnHuffmanTable() = default;
  explicit TvnHuffmanTable(std::vector<TvnCode> AcodeTable) { InitTree(std::move(AcodeTable)); }
  virtual ~TvnHuffmanTable() = default;

  // Assigns the prefix codes (Annex B.3) and builds the tree. Throws
  // TvnJBIG2Exception for a length past 32, and with the message "negative
  // shifting is not possible" for lines that do not fit one prefix code.
  void InitTree(std::vector<TvnCode> AcodeTable);
  // One value, kOOB for the out-of-band line. Throws on a code no line has.
  int64_t Decode(TvnIOStream& Aiis) const;
  static std::string CodeTableToString(const std::vector<TvnCode>& AcodeTable);

private:
  struct TvnNode {
    int32_t Child[2] = {-1, -1};  // node indexes; -1 = none
    bool Leaf = false;
    bool Oob = false;
    bool Lower = false;
    int Rangelen = 0;
    int Rangelow = 0;
  };
  std::vector<TvnNode> FNodes;  // FNodes[0] is the root
};

using TvnFixedSizeTable = TvnHuffmanTable;

// A table sent in a table segment (Annex B.2).
class TvnEncodedTable : public TvnHuffmanTable {
public:
  explicit TvnEncodedTable(TvnTable& ATable);
};

// The standard tables B.1 to B.15, built once per process (thread-safe).
class TvnStandardTables {
public:
  // ANumber 1 to 15; the table lives until the program ends.
  static const TvnHuffmanTable& GetTable(int ANumber);
};

}  // namespace jbig2
