#pragma once

#include <cstddef>
#include <cstdint>

// Named caps of the document component.

// Rounds of the password handler for one load. A handler that keeps
// answering a wrong password with "go on" (a script, a stuck prompt) would
// otherwise re-read the file for ever; people give up long before this.
constexpr int32_t kMaxPasswordTries = 16;
// Page numbers one page-range text may produce. Each item may name every
// page again ("-,-,-,..."), so a short text on a large document could
// otherwise ask for billions of entries; real ranges list each page a few
// times at most (16 M entries = 64 MB).
constexpr size_t kMaxPageRangeEntries = size_t(1) << 24;
// Pixels of one page image read back for a TIFF frame: as many as a page
// display may draw (14,400 px a side, 200 Mpx).
constexpr int64_t kMaxTiffPagePixels = 200'000'000;
// Outline levels the component's walks (search, tree, list, outline copy)
// enter below the node they start from. The document model stops loading
// deeper items anyway; the walks keep their own bound so that a copy into
// the same outline cannot feed itself.
constexpr int32_t kMaxOutlineWalkDepth = 256;
// Items one outline copy adds at most (a document copying its own outline
// into itself sees the copies it makes).
constexpr size_t kMaxOutlineCopyItems = 1'000'000;
// Composites a watermark stamping enters inside one another (a composite
// may list composites; one that lists itself is skipped anyway).
constexpr int kMaxWatermarkNesting = 64;
// Sides of a watermark polygon drawn at most: far more than a page can
// show as distinct corners, and a bound on the path's size.
constexpr int32_t kMaxWatermarkPolygonSides = 10'000;
// Calls of the variable handler for one watermark text, and the text
// length after which the scan stops: a handler whose values hold further
// variables could otherwise grow the text without end.
constexpr int32_t kMaxWatermarkVariableCalls = 10'000;
constexpr size_t kMaxWatermarkTextLength = size_t(1) << 20;
// Text runs one page reports at most (a run per shown string; real pages
// show a few thousand).
constexpr size_t kMaxElementTextRuns = 1'000'000;
