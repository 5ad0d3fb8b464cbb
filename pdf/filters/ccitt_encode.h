#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pdf_filters {

// Codes a bilevel image in the fax schemes of ITU-T T.4 and T.6: one byte
// per pixel (non-zero = black), rows from the top, AWidth x AHeight pixels.
// One-dimensional (K 0): each row is a sequence of runs alternating white
// and black, starting white (a row that starts black begins with a white
// run of 0); no EOL codes, rows not byte-aligned, no RTC. Two-dimensional
// (K -1, Group 4): the first reference row is white, the data end with
// EOFB. The last byte is padded with 0 bits. An empty image (a side of 0)
// gives no bytes, and so does a pixel buffer smaller than the image.
std::string CcittEncode(std::span<const uint8_t> APixels, int32_t AWidth, int32_t AHeight, bool ATwoDimensional);

}  // namespace pdf_filters
