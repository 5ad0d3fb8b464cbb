#pragma once

#include <cstdint>

namespace pdf_filters {

// The sample side of the JPEG decoder: the fixed-point inverse DCT, sample
// clamping and the YCbCr colour conversion (ITU-T T.81, A.3.3; JFIF 1.02).

// Limits v to 0..255.
inline uint8_t DctClamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Natural (row-major) index of each zigzag position, ITU-T T.81 figure A.6.
// Entries 64..79 repeat the last position so that a run past the end of a
// block stays inside the table.
extern const uint8_t kDctZigZag[80];

// Dequantises 64 coefficients (natural order) with `quant` and transforms
// them into 8 x 8 samples written `stride` bytes apart.
void DctTransformDataUnit(const uint16_t* quant, const int16_t* coefs, uint8_t* out, int stride);
// The general path of the same transform (row by row, 64-bit where values
// grow large); DctTransformDataUnit falls back on it and gives equal results.
void DctTransformDataUnitGeneral(const uint16_t* quant, const int16_t* coefs, uint8_t* out, int stride);

// The same for a block whose only non-zero coefficient is the DC one: all
// 64 samples are equal.
void DctTransformDcOnly(const uint16_t* quant, int16_t dc, uint8_t* out, int stride);

// Converts one row of Y, Cb, Cr samples into interleaved R, G, B (or, with
// `ycck`, into inverted values followed by the K sample of `k`). Chroma
// samples are `chroma_sub` (1 or 2) pixels wide.
void DctConvertRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* k, int chroma_sub,
                   int count, uint8_t* out);

// Converts `count` pixels of planes Y, Cb, Cr in place into R, G, B.
void DctYCbCrToRgb(uint8_t* y, uint8_t* cb, uint8_t* cr, int count);

}  // namespace pdf_filters
