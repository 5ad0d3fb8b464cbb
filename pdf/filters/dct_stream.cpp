/*
 * Builds the DCTDecode filter stream, pairing an encoder that writes nothing with a decoder
 * reading the same source stream.
 */
#include "pdf/filters/dct_stream.h"

#include <memory>

#include "pdf/filters/dct_decode.h"

TvnDCTStream::TvnDCTStream(RefPtr<TvnStream> AStream, bool AStreamOwned, int32_t AColorXForm)
    : TvnFilterStream(AStream, AStreamOwned) {
  FEncoder = std::make_unique<TvnDCTEncode>(FStream);
  FDecoder = std::make_unique<TvnDCTDecode>(FStream, AColorXForm);
}
