/*
 * Defines the three image-filter factories, each moving its source (and, for JBIG2, the globals
 * stream) into a new reference-counted decoder stream that it returns. The CCITT one passes the
 * parameter struct to the constructor field by field, in the constructor's argument order.
 */
#include "pdf/filters/image_filter_hooks.h"

#include "pdf/filters/ccitt_stream.h"
#include "pdf/filters/dct_stream.h"
#include "pdf/filters/held_eof_stream.h"
#include "pdf/filters/jbig2/vn_jbig2_stream.h"

RefPtr<TvnStream> MakeCCITTFilterStream(RefPtr<TvnStream> ASource, const TvnCCITTParams& AParams) {
  return MakeRef<TvnCCITTStream>(std::move(ASource), AParams.K, AParams.EndOfLine, AParams.EncodedByteAlign,
                                 AParams.Columns, AParams.Rows, AParams.EndOfBlock, AParams.BlackIs1, true);
}

RefPtr<TvnStream> MakeDCTFilterStream(RefPtr<TvnStream> ASource, int AColorTransform) {
  return MakeRef<TvnDCTStream>(std::move(ASource), true, AColorTransform);
}

RefPtr<TvnStream> MakeJBIG2FilterStream(RefPtr<TvnStream> ASource, RefPtr<TvnStream> AGlobals, bool AIsWhiteHigh) {
  return MakeRef<TvnJBIG2Stream>(std::move(ASource), std::move(AGlobals), AIsWhiteHigh, true);
}
