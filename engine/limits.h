#pragma once

// Named caps of the book engine, with the reason for each.

#include <cstdint>

// One page image read from a book or a file is held whole in memory before
// it is decoded or re-encoded; a page larger than this is damage or abuse,
// not a comic page.
constexpr int64_t kMaxPageBytes = 512ll << 20;

// Decoded pages: width x height. FreeImage and QImage both allocate the full
// bitmap; 2^28 pixels (1 GiB at 32 bits) is far beyond any scanned page.
constexpr int64_t kMaxPagePixels = 1ll << 28;

// An outside encoder that runs longer than this on one page is taken as
// hung and killed; cwebp needs well under a second for a large page.
constexpr int kEncoderTimeLimitMs = 120'000;

// Error output of an outside program kept for the log: a few lines.
constexpr int kMaxErrorTextBytes = 4096;

// How often a process wait looks at its cancel flag.
constexpr int kProcessPollMs = 50;

// Removal of bracketed text in a book name runs at most this many passes
// (each pass removes one bracketed group).
constexpr int kMaxBracketPasses = 101;

// Volume tags T0 .. T50 are turned into numbers.
constexpr int kMaxVolumeTag = 50;

// Files listed by an import from a folder: past this the folder is not a
// book's worth of images.
constexpr int kMaxImportFiles = 65535;
