/*
 * Builds the CCITTFaxDecode filter stream, pairing an encoder that writes nothing with a decoder
 * set up from the filter's parameters.
 */
#include "pdf/filters/ccitt_stream.h"

#include <memory>

#include "pdf/filters/ccitt_decode.h"

TvnCCITTStream::TvnCCITTStream(RefPtr<TvnStream> AStream, int32_t AEncoding, bool AEndOfLine, bool AByteAlign,
                               int32_t AColumns, int32_t ARows, bool AEndOfBlock, bool ABlack, bool AStreamOwned)
    : TvnFilterStream(AStream, AStreamOwned) {
  FEncoder = std::make_unique<TvnCCITTEncode>(FStream);
  // The decoder gets the source and every coding parameter, while AStreamOwned is handled by the
  // base class.
  FDecoder = std::make_unique<TvnCCITTDecode>(FStream, AEncoding, AEndOfLine, AByteAlign, AColumns, ARows,
                                              AEndOfBlock, ABlack);
}
