/*
 * Builds the LZWDecode filter stream. Its decoder runs an LZW core that reads FSource with the
 * given AEarlyChange, then sets up the predictor over that output. Its encoder is built over the
 * same inner stream.
 */
#include "pdf/filters/vn_lzw_stream.h"

#include "pdf/filters/lzw_core.h"

TvnLZWDecode::TvnLZWDecode(TvnStream* AStream, int APredictor, int AColumns, int AColors, int ABits,
                           int AEarlyChange)
    : BlockDecode(AStream) {
  FCore = std::make_unique<pdf_filters::LzwCore>(&FSource, AEarlyChange);
  MakePredictor(APredictor, AColumns, AColors, ABits);
}

TvnLZWStream::TvnLZWStream(RefPtr<TvnStream> AStream, bool AStreamOwned, int APredictor, int AColumns, int AColor,
                           int ABits, int AEarlyChange)
    : TvnFilterStream(std::move(AStream), AStreamOwned) {
  FEncoder = std::make_unique<TvnLZWEncode>(FStream);
  // Both coders get the raw FStream pointer held by the TvnFilterStream base.
  FDecoder = std::make_unique<TvnLZWDecode>(FStream, APredictor, AColumns, AColor, ABits, AEarlyChange);
}
