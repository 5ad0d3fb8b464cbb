#include "pdf/filters/image_filter_hooks.h"

#include "pdf/filters/held_eof_stream.h"

RefPtr<TvnStream> MakeCCITTFilterStream(RefPtr<TvnStream> ASource, const TvnCCITTParams& AParams) {
  // FIXME: TvnCCITTStream(ASource, K, EndOfLine, EncodedByteAlign, Columns, Rows, EndOfBlock, BlackIs1, true)
  return MakeRef<pdf_filters::HeldEOFStream>(std::move(ASource));
}

RefPtr<TvnStream> MakeDCTFilterStream(RefPtr<TvnStream> ASource, int AColorTransform) {
  // FIXME: TvnDCTStream(ASource, true, AColorTransform)
  return MakeRef<pdf_filters::HeldEOFStream>(std::move(ASource));
}

RefPtr<TvnStream> MakeJBIG2FilterStream(RefPtr<TvnStream> ASource, RefPtr<TvnStream> AGlobals, bool AIsWhiteHigh) {
  // FIXME: TvnJBIG2Stream(ASource, AGlobals, AIsWhiteHigh, true)
  return MakeRef<pdf_filters::HeldEOFStream>(std::move(ASource));
}
