#pragma once

#include <cstddef>
#include <cstdint>

// Named caps of the stream filters, each with the reason for its value.
namespace pdf_filters {

// A predictor row (Columns x Colors x BitsPerComponent / 8) larger than this
// is damage: 64 MiB holds a row of 16 million RGBA pixels at 8 bits.
constexpr uint64_t kMaxPredictorRowBytes = 64ull << 20;

// The deflate window (RFC 1951, 2.2): back-references reach at most this far.
constexpr size_t kInflateWindow = 32768;

// Bytes of JPEG data the DCT decoder reads per sample of its frame (width x
// height x components), beyond the allowance of every stream read whole
// (kMaxDecodedStreamBytes) for headers, tables and markers: Huffman-coded
// data takes at most about 4 bytes a sample, so more is damage, and a
// source that never ends (a Flate bomb under the JPEG) stops there.
constexpr uint64_t kMaxDctSourceBytesPerSample = 8;

// LZW codes are at most 12 bits wide (ISO 32000-1, 7.4.4.2), so the code
// table holds 4096 entries and a sequence is at most 4096 bytes long.
constexpr int kLzwTableSize = 4096;

}  // namespace pdf_filters
