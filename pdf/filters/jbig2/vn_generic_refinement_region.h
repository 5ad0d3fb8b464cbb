// Generic refinement region segments (types 40, 42, 43) and the refinement
// decoding procedure of ITU-T T.88, 6.3, which the text region and the symbol
// dictionary drive too. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/filters/jbig2/vn_arithmetic_decoder.h"
#include "pdf/filters/jbig2/vn_segment_header.h"

namespace jbig2 {

// Parameters of one refinement decoding (T.88, Table 6).
struct TvnRefinementParams {
  int Template = 0;  // GRTEMPLATE 0 or 1
  int Width = 0, Height = 0;
  const TvnImageBitmap* Reference = nullptr;  // borrowed
  int DX = 0, DY = 0;                         // GRREFERENCEDX, GRREFERENCEDY
  bool TpgrOn = false;
  int8_t AtX[2] = {-1, -1};
  int8_t AtY[2] = {-1, -1};
};

// Statistics for refinement must hold 8192 contexts.
constexpr int kRefinementContexts = 8192;

std::unique_ptr<TvnImageBitmap> DecodeRefinement(TvnArithmeticDecoder& ADecoder, TvnCX& ACX,
                                                 const TvnRefinementParams& AParams);

class TvnGenericRefinementRegion : public TvnIRegion {
public:
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  // Decodes on the first call against the referred-to region, or, without
  // one, against the page as composed so far. Owned by the region.
  TvnImageBitmap* GetRegionBitmap() override;
  TvnRegionSegmentInformation* GetRegionInfo() override { return FregionInfo.get(); }

private:
  std::unique_ptr<TvnIOStream> FsubInputStream;
  TvnSegmentHeader* FsegmentHeader = nullptr;  // borrowed
  std::unique_ptr<TvnRegionSegmentInformation> FregionInfo;
  TvnRefinementParams FParams;
  int64_t FdataOffset = 0;
  std::unique_ptr<TvnImageBitmap> FregionBitmap;
};

}  // namespace jbig2
