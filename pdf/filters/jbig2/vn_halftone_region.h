// Halftone region segments (types 20, 22, 23, ITU-T T.88, 6.6 and 7.4.5).
// Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/filters/jbig2/vn_segment_header.h"

namespace jbig2 {

class TvnHalftoneRegion : public TvnIRegion {
public:
  void Init(TvnSegmentHeader& AHeader, std::unique_ptr<TvnIOStream> AReader) override;
  // Decodes on the first call; owned by the region.
  TvnImageBitmap* GetRegionBitmap() override;
  TvnRegionSegmentInformation* GetRegionInfo() override { return FregionInfo.get(); }

private:
  // The gray values' bitplanes (plane j: bit j), decoded over the grid.
  std::vector<std::unique_ptr<TvnImageBitmap>> DecodeGrayScale(int ABpp, int APatW, int APatH);
  // The run of grid row AM whose cells touch the region (empty: ALast < AFirst).
  void VisibleCells(uint32_t AM, int APatW, int APatH, int64_t& AFirst, int64_t& ALast) const;

  std::unique_ptr<TvnIOStream> FsubInputStream;
  TvnSegmentHeader* FsegmentHeader = nullptr;  // borrowed
  std::unique_ptr<TvnRegionSegmentInformation> FregionInfo;
  int64_t FdataOffset = 0;
  int FhDefaultPixel = 0;
  FCombinationOPerator FhCombinationOperator = FCombinationOPerator::OROP;
  bool FhSkipEnabled = false;
  int FhTemplate = 0;
  bool FisMMREncoded = false;
  uint32_t FhGridWidth = 0, FhGridHeight = 0;
  int32_t FhGridX = 0, FhGridY = 0;
  int FhRegionX = 0, FhRegionY = 0;
  std::unique_ptr<TvnImageBitmap> FhalftoneRegionBitmap;
};

}  // namespace jbig2
