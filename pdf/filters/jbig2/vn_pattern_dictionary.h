// Pattern dictionary segments (type 16, ITU-T T.88, 6.7 and 7.4.4).
// Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/filters/jbig2/vn_segment_header.h"

namespace jbig2 {

class TvnPatternDictionary : public TvnIDictionary {
public:
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  // The GRAYMAX + 1 patterns, decoded on the first call; owned by the dictionary.
  const TvnSymbolList& GetDictionary() override;
  int GetPatternWidth() const { return FhdpWidth; }
  int GetPatternHeight() const { return FhdpHeight; }

private:
  std::unique_ptr<TvnIOStream> FsubInputStream;
  int64_t FdataOffset = 0;
  int FhdTemplate = 0;
  bool FisMMREncoded = false;
  int FhdpWidth = 0, FhdpHeight = 0;
  uint32_t FgrayMax = 0;
  bool FDecoded = false;
  std::vector<std::unique_ptr<TvnImageBitmap>> FOwned;
  TvnSymbolList Fpatterns;
};

}  // namespace jbig2
