#pragma once

#include <cstddef>
#include <cstdint>

// Named caps on what a PDF file can ask of the document model.

// Page-tree nodes nested inside each other. Real trees are a handful of
// levels deep (balanced trees of a few dozen kids per node); anything
// deeper is damage or an attack, and the walk keeps the pages above it.
constexpr int kMaxPageTreeDepth = 256;
// Pages listed for one document. Each page costs a page object; a file
// claiming more is damage (and would need tens of megabytes per page of
// tree already).
constexpr uint32_t kMaxPageCount = 1'000'000;
// Nesting of annotation "Kids" followed when appearances are drawn.
constexpr int kMaxAnnotKidsDepth = 32;
// Largest bitmap side, in device pixels, a page display asks a device for.
// 200 x 200 inches at 150 dpi would be 30,000 pixels a side (3.6 GB at 32
// bits per pixel); 14,400 px is 96 inches at 150 dpi.
constexpr double kMaxPagePixels = 14'400;
// Largest bitmap area, in pixels, of one page display: 200 megapixels
// (800 MB at 32 bits per pixel).
constexpr double kMaxPageArea = 200'000'000;
// Nesting of arrays and dictionaries inside one object copied when pages
// are copied from another document (the references between objects are
// followed with a work list, to any length); also the field-tree height
// walked above a copied widget.
constexpr int kMaxCopyDepth = 256;
// Depth of outline items below the root, and items listed under one
// parent; a deeper or longer outline is damage or a cycle.
constexpr int kMaxOutlineDepth = 256;
constexpr size_t kMaxOutlineItems = 100'000;
// Nesting of name-tree nodes walked.
constexpr int kMaxNameTreeDepth = 64;
