#pragma once

#include <cstddef>
#include <cstdint>

// Named caps on what a content stream can ask of the interpreter.

// Operands kept for one operator: the longest operand list of any operator
// is far shorter (scn with a 32-component colour space has 33).
constexpr int kMaxOperands = 32;
// Nested content runs (forms in forms, Type 3 glyphs, pattern cells, soft
// masks): real files nest a handful deep; deeper is a loop or an attack.
constexpr int kMaxContentDepth = 28;
// q without Q in one run: every q copies the state.
constexpr int kMaxSaveDepth = 1024;
// Elements of one array operand (TJ, d) and entries of one inline-image
// dictionary.
constexpr size_t kMaxArrayOperand = 65536;
constexpr size_t kMaxInlineDictEntries = 256;
// Bytes of one string, name or number token.
constexpr size_t kMaxTokenBytes = 16 * 1024 * 1024;
// Bytes of inline image data kept, and scanned for "EI" when the filter
// does not tell the length.
constexpr size_t kMaxInlineImageData = 16 * 1024 * 1024;
// Dash lengths kept from one d operator.
constexpr size_t kMaxDashLengths = 1024;
// Largest absolute CTM entry.
constexpr double kMaxCTMValue = 1e10;
// Decoded content (contents, forms, glyph procedures, patterns, appearances)
// one page run holds: each stream is bounded by itself
// (kMaxDecodedStreamBytes), and all of them together by this.
constexpr uint64_t kMaxPageRunContentBytes = uint64_t(256) << 20;
// Operators one page run executes, nested content included: a form drawn
// twice by a form drawn twice ... grows fast; no real page comes near.
constexpr uint64_t kMaxOperatorsPerPage = 20'000'000;
// Candidate pairs the line analyser tests when it merges script and
// neighbouring lines on one page: real pages need a few per line; a hostile
// page of many lines on one base could otherwise ask for n squared.
constexpr uint64_t kMaxLineMergeTests = 5'000'000;
// Drawing work the image device takes on for one page.
// Segments of one painted path or clip (cairo keeps about 500 bytes per
// stroked segment while it strokes). A longer path is drawn flattened to
// device resolution (points closer than kPathFlattenTolerance pixels to
// the last one kept are dropped); when that is still too long it is left
// out alone (a clip becomes its box) and the page goes on, with an error.
constexpr uint64_t kMaxPathSegments = uint64_t(1) << 18;
constexpr double kPathFlattenTolerance = 0.5;
// Path work of a page, in units of about a nanosecond of cairo's time:
// each segment costs the stroker or the filler so much, and the scan
// converter sorts the edges crossing each pixel row, so a path's edge rows
// times its edges per row (n^2 for n long segments crossing each other).
// A stroked path of 10^4 random segments across an A4 page at 150 dpi
// costs about 4e9; a dense map of 10^5 short segments about 4e8. A fill or
// stroke whose work would take the page past this is left out alone (a
// fill and stroke may keep its fill), with an error.
constexpr uint64_t kMaxPagePathWork = uint64_t(1) << 32;
constexpr uint64_t kStrokeSegmentWork = 4000;
constexpr uint64_t kFillSegmentWork = 1000;
constexpr double kStrokeCrossingWork = 0.2;
constexpr double kFillCrossingWork = 0.05;
// Pixels composited on a page: the device area of every fill, stroke,
// image, shading, group and soft mask laid down (about a thousand
// page-sized layers of a 150 dpi A4 page); past it the page stops drawing
// (it ends with an error; what was drawn stays).
constexpr uint64_t kMaxPagePixelWork = uint64_t(1) << 31;

// Tiling patterns. A cell drawn as a tile repeats its content's overflow
// (a BBox larger than the step) from up to this many steps before the
// tile on each axis.
constexpr int kMaxTileWrapSteps = 4;
// A cell larger than a tile may be (or much larger than the area it
// fills) is drawn straight into the filled path, once per cell that meets
// it: at most this many copies for one fill, else it is drawn as a tile.
constexpr int kMaxDirectTileCopies = 1024;
// A cell drawn straight because it is larger than the area filled is so
// drawn for this many fills of a page; later fills use a drawn tile.
constexpr int kMaxDirectFillsPerCell = 16;
// Cells of at least this many pixels are drawn straight into an area
// four times smaller than they are.
constexpr double kMinDirectCellPixels = 512.0 * 512.0;

// Pixels of one bitmap the content writer places: 64 megapixels, far
// beyond a scanned page at 600 dpi; larger headers are damage or an attack.
constexpr int64_t kMaxImageSamples = int64_t(64) << 20;
