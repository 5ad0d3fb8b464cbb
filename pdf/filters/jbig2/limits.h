// Named caps of the JBIG2 decoder. Every count and size read from a segment
// is checked against one of these before anything is allocated or looped over.
#pragma once

#include <cstdint>

namespace jbig2 {

// One bitmap (page, region, collective bitmap): 2^28 pixels = 32 MiB, far above
// a 600 dpi A3 page (about 5.8e7 pixels).
constexpr uint64_t kMaxBitmapPixels = uint64_t{1} << 28;
// Pixels decoded one decision at a time in one document (2^26: a 600 dpi A4
// page is 3.5e7); bounds the time a hostile stream can take.
constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 26;
// Byte inputs of the arithmetic decoder past the end of its data (or at its
// end marker). A coder's flush needs a few; more means the data is cut short.
constexpr uint32_t kMaxArithmeticFill = 1u << 16;
// Bytes combined by blits in one document (text instances, halftone cells).
constexpr uint64_t kMaxBlitBytes = uint64_t{1} << 31;
// Symbols of one dictionary, imported plus new; symbol IDs index this range.
constexpr uint32_t kMaxSymbols = 1u << 20;
// Symbol instances of one text region.
constexpr uint32_t kMaxInstances = 1u << 24;
// Referred-to segments of one segment header.
constexpr uint32_t kMaxReferredSegments = 1u << 16;
// Patterns of one pattern dictionary (GRAYMAX + 1); 2^16 covers 16-bit gray.
constexpr uint32_t kMaxPatterns = 1u << 16;
// Halftone grid cells.
constexpr uint64_t kMaxGridCells = uint64_t{1} << 26;
// Segments of one stream.
constexpr uint32_t kMaxSegments = 1u << 20;
// Longest Huffman prefix and range length (ITU-T T.88, B.2 allows 32).
constexpr int kMaxHuffmanLength = 32;
// A JBIG2 file loaded by name: the bound of a PDF stream read whole (64 MiB).
constexpr uint64_t kMaxFileBytes = uint64_t{64} << 20;

// Work of decoding (vn_jbig2_work.h), in units of about one decision of
// the arithmetic decoder (5 to 10 ns here): one image, and all images of
// one page run (about a second). A 600 dpi A4 page coded as one generic
// region costs about 4.4e7 (3.5e7 decisions, 8.7e6 bitmap bytes).
constexpr uint64_t kMaxImageWork = uint64_t{1} << 26;
constexpr uint64_t kMaxPageWork = uint64_t{1} << 27;
// A byte of a new bitmap (allocated, cleared, its pages faulted in) costs
// about as much as a decision; so does a byte combined by a blit, and every
// blit call costs a few more.
constexpr uint64_t kBitmapByteUnits = 1;
constexpr uint64_t kBlitCallUnits = 16;

}  // namespace jbig2
