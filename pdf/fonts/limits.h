#pragma once

#include <cstdint>

#include "pdf/objects/limits.h"

// Named caps on what a font program or font dictionary can ask of the
// font layer.

// Largest font program read into memory: the bound of every stream read
// whole (the largest fonts in use, full Unicode and CJK faces, take a few
// tens of megabytes).
constexpr int64_t kMaxFontProgramSize = static_cast<int64_t>(kMaxDecodedStreamBytes);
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
// Objects in one CFF INDEX (the count field is 16 bits; 32-bit counts of
// later formats are not read).
constexpr int32_t kMaxCFFIndexCount = 65535;
// Operands of one CFF DICT entry.
constexpr int32_t kMaxCFFDictOperands = 48;
// Operand stack of a Type 2 charstring.
constexpr int32_t kMaxType2Stack = 48;
// Operand stack of a Type 1 charstring.
constexpr int32_t kMaxType1Stack = 100;
// Nested subroutine calls in one charstring.
constexpr int32_t kMaxSubrDepth = 10;
// Accented-character composition depth (seac / endchar accents).
constexpr int32_t kMaxSeacDepth = 1;
// Bytes of subroutines one glyph may run in total (guards against
// subroutines calling each other in a long chain).
constexpr int64_t kMaxCharStringSpliceBytes = int64_t(4) << 20;
// Points collected while a Type 1 flex runs.
constexpr int32_t kMaxFlexPoints = 8;
// Font DICTs of a CID-keyed CFF font.
constexpr int32_t kMaxCFFFontDicts = 256;
// Type 1 Subrs entries.
constexpr int32_t kMaxType1Subrs = 65536;
