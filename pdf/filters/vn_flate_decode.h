#pragma once

#include "pdf/filters/block_decode.h"

class TvnStream;

// Decoder of the FlateDecode filter: zlib-wrapped deflate data (RFC 1950,
// RFC 1951) inflated by our own inflater, then the TIFF or PNG predictor
// when Predictor is not 1. The source is borrowed from the filter stream.
//
// Damaged data ends the output at the defect (the bytes before stay
// readable); HadError() tells such a stream from a complete one, its
// Adler-32 checked. Reset with a missing source raises
// StreamExceptions::ExInvalidStream. Not thread-safe.
class TvnFlateDecode : public pdf_filters::BlockDecode {
 public:
  TvnFlateDecode(TvnStream* AStream, int APredictor, int AColumns, int AColors, int ABits);

 protected:
  bool FillRaw(const uint8_t*& ABegin, const uint8_t*& AEnd) override;
};
