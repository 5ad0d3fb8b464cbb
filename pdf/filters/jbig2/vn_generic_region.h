// Generic region segments (types 36, 38, 39) and the generic region decoding
// procedure of ITU-T T.88, 6.2, which the dictionaries and the halftone region
// drive too. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/filters/jbig2/vn_arithmetic_decoder.h"
#include "pdf/filters/jbig2/vn_segment_header.h"

namespace jbig2 {

// Parameters of one generic region decoding (T.88, Table 2).
struct TvnGenericParams {
  bool Mmr = false;
  int Template = 0;        // GBTEMPLATE 0..3
  bool TpgdOn = false;
  bool ExtTemplate = false;
  int Width = 0, Height = 0;
  int16_t AtX[12] = {3, -3, 2, -2};
  int16_t AtY[12] = {-1, -1, -2, -2};
  const TvnImageBitmap* Skip = nullptr;  // USESKIP bitmap, or nullptr
};

// The arithmetic generic decoding procedure with the given statistics (which
// must hold 65536 contexts). Charges the decoded pixels to the decoder's data.
std::unique_ptr<TvnImageBitmap> DecodeGenericArith(TvnArithmeticDecoder& ADecoder, TvnCX& ACX,
                                                   const TvnGenericParams& AParams);

class TvnGenericRegion : public TvnIRegion {
public:
  TvnGenericRegion() = default;
  // Parses the region segment information and the generic region header.
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  // Decodes on the first call; the bitmap stays owned by the region.
  TvnImageBitmap* GetRegionBitmap() override;
  TvnRegionSegmentInformation* GetRegionInfo() override { return FregionInfo.get(); }

private:
  std::unique_ptr<TvnIOStream> FsubInputStream;
  std::unique_ptr<TvnRegionSegmentInformation> FregionInfo;
  TvnGenericParams FParams;
  int64_t FdataOffset = 0;  // start of the coded data in the segment data
  std::unique_ptr<TvnImageBitmap> FregionBitmap;
};

}  // namespace jbig2
