// Text region segments (types 4, 6, 7) and the text region decoding procedure
// of ITU-T T.88, 6.4, which the symbol dictionary drives for aggregate
// symbols. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/filters/jbig2/vn_arithmetic_decoder.h"
#include "pdf/filters/jbig2/vn_huffman_table.h"
#include "pdf/filters/jbig2/vn_segment_header.h"

namespace jbig2 {

// Integer statistics of the arithmetic text region procedure (T.88, Table 31).
struct TvnTextContexts {
  explicit TvnTextContexts(int ASymCodeLen);
  TvnCX IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY, IAID;
};

// Parameters of one text region decoding (T.88, Table 9). Pointers are borrowed.
struct TvnTextParams {
  bool Huff = false, Refine = false;
  int Width = 0, Height = 0;
  uint32_t NumInstances = 0;
  int LogStrips = 0;
  int DefPixel = 0;
  FCombinationOPerator Op = FCombinationOPerator::OROP;
  bool Transposed = false;
  int RefCorner = 1;  // 0 bottom left, 1 top left, 2 bottom right, 3 top right
  int DsOffset = 0;
  const TvnHuffmanTable *FS = nullptr, *DS = nullptr, *DT = nullptr, *RDW = nullptr,
                        *RDH = nullptr, *RDX = nullptr, *RDY = nullptr, *RSIZE = nullptr;
  const TvnHuffmanTable* SymbolCodes = nullptr;  // Huffman symbol ID table
  int RTemplate = 0;
  int8_t RAtX[2] = {-1, -1}, RAtY[2] = {-1, -1};
  const TvnSymbolList* Symbols = nullptr;
  int SymCodeLen = 0;
};

// Decodes one text region. Huffman mode reads AReader bit by bit; arithmetic
// mode reads through ADecoder with AContexts. AGR holds the refinement
// statistics (8192 contexts). Throws TvnJBIG2Exception on bad data.
std::unique_ptr<TvnImageBitmap> DecodeTextRegion(TvnIOStream& AReader, TvnArithmeticDecoder* ADecoder,
                                                 TvnTextContexts* AContexts, TvnCX& AGR,
                                                 const TvnTextParams& AParams);

// ceil(log2(ACount)), 0 for counts up to 1.
int CeilLog2(uint64_t ACount);

class TvnTextRegion : public TvnIRegion {
public:
  TvnTextRegion();
  ~TvnTextRegion() override;
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  // Decodes on the first call; the bitmap stays owned by the region.
  TvnImageBitmap* GetRegionBitmap() override;
  TvnRegionSegmentInformation* GetRegionInfo() override { return FregionInfo.get(); }

private:
  void ReadSymbolCodeTable();

  std::unique_ptr<TvnIOStream> FsubInputStream;
  TvnSegmentHeader* FSegmentHdr = nullptr;  // borrowed
  std::unique_ptr<TvnRegionSegmentInformation> FregionInfo;
  TvnSymbolList FSymbols;  // references into the dictionaries
  TvnTextParams FParams;
  std::unique_ptr<TvnHuffmanTable> FsymbolCodeTable;
  std::vector<std::unique_ptr<TvnHuffmanTable>> FUserTables;
  std::unique_ptr<TvnImageBitmap> FregionBitmap;
};

}  // namespace jbig2
