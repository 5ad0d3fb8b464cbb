// Symbol dictionary segments (type 0) and the symbol dictionary decoding
// procedure of ITU-T T.88, 6.5. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/filters/jbig2/vn_arithmetic_decoder.h"
#include "pdf/filters/jbig2/vn_huffman_table.h"
#include "pdf/filters/jbig2/vn_segment_header.h"

namespace jbig2 {

class TvnSymbolDictionary : public TvnIDictionary {
public:
  TvnSymbolDictionary();
  ~TvnSymbolDictionary() override;
  // Parses the header and imports the referred-to dictionaries' symbols.
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  // Decodes on the first call; the exported symbols, owned by their dictionaries.
  const TvnSymbolList& GetDictionary() override;

private:
  void Decode();
  const TvnHuffmanTable* UserTable();
  std::unique_ptr<TvnImageBitmap> DecodeRefAgg(int ASymWidth, int AHeight);
  void ReadCollectiveBitmap(int AFirst, int ATotWidth, int AHeight, int64_t ABmSize);
  void AddSymbol(std::unique_ptr<TvnImageBitmap> ASymbol);

  std::unique_ptr<TvnIOStream> FsubInputStream;
  TvnSegmentHeader* FSegmentHdr = nullptr;  // borrowed
  int Fsdrtemplate = 0;
  int FsdTemplate = 0;
  bool FIsCodingContextretained = false;
  bool FIsCodingContextUsed = false;
  int FsdHuffAggInstanceSelection = 0, FsdHuffBMSizeSelection = 0;
  int FsdHuffDecodeWidthSelection = 0, FsdHuffDecodeHieghtSelection = 0;
  bool FuserefinementAggregation = false;
  bool FIsHuffmanEncoded = false;
  int8_t FsdATX[4] = {3, -3, 2, -2}, FsdATY[4] = {-1, -1, -2, -2};
  int8_t FsdrATX[2] = {-1, -1}, FsdrATY[2] = {-1, -1};
  uint32_t FAmountOfExportSymbolss = 0;
  uint32_t FAmountOfNewSymbolss = 0;
  TvnSymbolList FImportSymbols;                              // borrowed from other dictionaries
  std::vector<std::unique_ptr<TvnImageBitmap>> FNewSymbols;  // owned
  TvnSymbolList FsbSymbols;       // imported symbols, then the new ones so far
  TvnSymbolList FExportSymbols;
  bool FDecoded = false;
  int FsbSymCodeLen = 0;
  std::vector<TvnTable*> FUserTables;
  size_t FNextUserTable = 0;
  std::vector<std::unique_ptr<TvnHuffmanTable>> FOwnedTables;
  const TvnHuffmanTable *FdhTable = nullptr, *FdwTable = nullptr, *FbmSizeTable = nullptr,
                        *FaggInstTable = nullptr;
  // Arithmetic state; the integer decoder borrows FArithmeticDecoder.
  std::unique_ptr<TvnArithmeticDecoder> FArithmeticDecoder;
  std::unique_ptr<TvnArithmeticIntegerDecoder> FiDecoder;
  std::unique_ptr<TvnCX> FcxIADH, FcxIADW, FcxIAAI, FcxIAEX;
  struct TvnTextState;
  std::unique_ptr<TvnTextState> FText;  // aggregate decoding statistics
  // Bitmap statistics, kept after decoding for a dictionary that reuses them.
  std::unique_ptr<TvnCX> FCX;    // generic, 65536 contexts
  std::unique_ptr<TvnCX> FGRCX;  // refinement, 8192 contexts
};

}  // namespace jbig2
