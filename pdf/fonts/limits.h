#pragma once

#include <cstdint>

// Named caps on what a font program or font dictionary can ask of the
// font layer.

// Largest font program read into memory.
constexpr int64_t kMaxFontProgramSize = int64_t(256) << 20;
// Nesting of composite TrueType glyphs.
constexpr int kMaxCompositeGlyphDepth = 16;
// Components in one composite glyph.
constexpr int kMaxGlyphComponents = 4096;
// Tables in an sfnt directory.
constexpr int kMaxSfntTables = 1024;
// Bytes of one 7-bit-length string read by TvnBinaryReader.
constexpr int32_t kMaxReaderString = 1 << 20;
// Points in one TrueType glyph.
constexpr int32_t kMaxGlyphPoints = 65535;
