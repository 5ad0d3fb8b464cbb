/*
 * Holds each parsed sfnt table as a plain struct whose fields all default to zero, so a field the
 * reader never reached reads as 0. Table directory entries give each table's tag, offset and
 * length. A cmap encoding table keeps both its raw subtable, in the one format pointer that
 * matches, and two derived maps between character codes and glyph ids. A kern subtable derives its
 * flag booleans and format from its coverage word through SetCoverage.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_font_readers.h"

// The tables of an sfnt font program, one object per table, as the
// TrueType handler reads them. Numbers are big-endian in the file; Fixed
// values become floats (value / 65536).

struct TvnTruetypeTableDirectoryEntry {
  // Four characters taken byte for byte, trailing blanks included, as in "cvt " and "CFF ".
  std::string FTag;
  uint32_t FCheckSum = 0;
  // Counted from the start of the stream; ReadTables subtracts FTTCOffset before it reads the
  // table.
  uint32_t FOffset = 0;
  uint32_t FLength = 0;
};

struct TvnTrueTypeTableDirectory {
  // The first four bytes converted as Fixed: 0x00010000 gives 1.0. For "OTTO" programs the tag
  // bytes go through the same conversion.
  float FSfntVersion = 0;
  uint16_t FNumTables = 0;
  uint16_t FSearchRange = 0;
  uint16_t FEntrySelector = 0;
  uint16_t FRangeShift = 0;
  // One entry per directory record, in file order.
  std::vector<TvnTruetypeTableDirectoryEntry> FTableEntries;
};

struct TvnTrueTypeHeadTable {
  float FVersion = 0;
  float FFontRevision = 0;
  uint32_t FCheckSumAdjustment = 0;
  uint32_t FMagicNumber = 0;
  uint16_t FFlags = 0;
  // GetShapeForGlyphIndex divides by this and draws nothing when it is 0.
  uint16_t FUnitsPerEm = 0;
  // The raw 8 bytes, not converted to a date.
  uint8_t FCreated[8] = {};
  uint8_t FModified[8] = {};
  int16_t FXMin = 0, FYMin = 0, FXMax = 0, FYMax = 0;
  uint16_t FMacStyle = 0;
  uint16_t FLowestRecPPEM = 0;
  int16_t FFontDirectionHint = 0;
  // 0 selects 16-bit loca entries, which hold half the byte offset; any other value selects 32-bit
  // byte offsets.
  int16_t FIndexToLocFormat = 0;
  int16_t FGlyphDataFormat = 0;
};

struct TvnTrueTypeHheaTable {
  float FVersion = 0;
  int16_t FAscender = 0, FDescender = 0, FLineGap = 0, FAdvanceWidthMax = 0;
  int16_t FMinLeftSideBearing = 0, FMinRightSideBearing = 0, FXMaxExtent = 0;
  int16_t FCaretSlopeRise = 0, FCaretSlopeRun = 0;
  int16_t FReserved1 = 0, FReserved2 = 0, FReserved3 = 0, FReserved4 = 0, FReserved5 = 0;
  int16_t FMetricDataFormat = 0;
  // The number of full advance/bearing pairs in hmtx; ReadHmtx also caps it by the table length.
  uint16_t FNumberOfHMetrics = 0;
};

struct TvnTrueTypeMaxpTable {
  float FVersion = 0;
  // The glyph count used to bound glyph names, name lookups and hdmx records.
  uint16_t FNumOfGlyphs = 0, FMaxPoints = 0, FMaxContours = 0, FMaxCompositePoints = 0;
  uint16_t FMaxCompositeContours = 0, FMaxZones = 0, FMaxTwilightPoints = 0, FMaxStorage = 0;
  uint16_t FMaxFunctionDefs = 0, FMaxInstructionDefs = 0, FMaxStackElements = 0;
  uint16_t FMaxSizeOfInstructions = 0, FMaxComponentElements = 0, FMaxComponentDepth = 0;
};

struct TvnTrueTypeHmtxLongHorMetric {
  uint16_t FAdvanceWidth = 0;
  int16_t FLeftSideBearing = 0;
};

struct TvnTrueTypeHmtxTable {
  // Full metrics, indexed by glyph id.
  std::vector<TvnTrueTypeHmtxLongHorMetric> FHMetrics;
  // Bearings of the glyphs after the last full metric; glyph id minus FHMetrics.size() is the
  // index.
  std::vector<int16_t> FLeftSideBearing;
};

struct TvnTrueTypeLocaTable {
  // Other entries are byte offsets into the glyf table.
  std::vector<int32_t> FOffsets;  // -1: empty glyph
};

struct TvnTrueTypeNameRecord {
  // Stays at this default for platforms other than 0, 1 and 3.
  TvnFontEncoding FEncoding = fe_Unicode_1_0;
  uint16_t FPlatformID = 0, FSpecificEncodingID = 0, FLanguageID = 0, FNameID = 0, FLength = 0, FOffset = 0;
  // The string as cleaned ASCII text (see CleanName), or empty when the string lies outside the
  // table.
  std::string FData;
};

struct TvnTrueTypeNameTable {
  // FOffset is the start of the string storage, counted from the start of the name table.
  uint16_t FFormat = 0, FNumOfNameRecords = 0, FOffset = 0;
  std::vector<TvnTrueTypeNameRecord> FNameRecords;
};

struct TvnTrueTypePostTable {
  float FFormat = 0;
  float FItalicAngle = 0;
  int16_t FUnderlinePosition = 0, FUnderlineThickness = 0;
  uint32_t FFixedPitch = 0, FMinMemType42 = 0, FMaxMemType42 = 0, FMinMemType1 = 0, FMaxMemType1 = 0;
  uint16_t FNumOfGlyphs = 0;
  // One entry per glyph: values below 258 pick a standard Macintosh name; value v of 258 or more
  // picks custom name number v - 258.
  std::vector<uint16_t> FGlyphNameIndex;
  std::vector<std::string> FGlyphNames;  // by glyph id; empty: no name
};

struct TvnTrueTypeOS2Table {
  uint16_t FVersion = 0;
  int16_t FAvgCharWidth = 0;
  uint16_t FWeightClass = 0, FWidthClass = 0;
  int16_t FType = 0, FSubscriptXSize = 0, FSubscriptYSize = 0, FSubscriptXOffset = 0, FSubscriptYOffset = 0;
  int16_t FSuperscriptXSize = 0, FSuperscriptYSize = 0, FSuperscriptXOffset = 0, FSuperscriptYOffset = 0;
  int16_t FStrikeoutSize = 0, FStrikeoutPosition = 0, FFamilyClass = 0;
  uint8_t FPanose[10] = {};
  uint32_t FUnicodeRange1 = 0, FUnicodeRange2 = 0, FUnicodeRange3 = 0, FUnicodeRange4 = 0;
  // The four vendor tag bytes as characters.
  std::string FVendID;
  uint16_t FSelection = 0, FFirstCharIndex = 0, FLastCharIndex = 0;
  int16_t FTypoAscender = 0, FTypoDescender = 0, FTypoLineGap = 0;
  uint16_t FWinAscent = 0, FWinDescent = 0;
  uint32_t FCodePageRange1 = 0, FCodePageRange2 = 0;
};

struct TvnTrueTypeCvtTable {
  std::vector<int16_t> FControlValues;
};
struct TvnTrueTypeFpgmTable {
  Bytes FInstructions;
};
struct TvnTrueTypePrepTable {
  Bytes FInstructions;
};

struct TvnTrueTypeGaspRangeRecord {
  uint16_t FRangeMaxPPEM = 0, FRangeGaspBehavior = 0;
};
struct TvnTrueTypeGaspTable {
  uint16_t FVersion = 0, FNumRanges = 0;
  std::vector<TvnTrueTypeGaspRangeRecord> FGaspRange;
};

struct TvnTrueTypeDeviceRecord {
  uint8_t FPixelSize = 0, FMaximumWidth = 0;
  // One width byte per glyph, maxp's glyph count long.
  Bytes Fwidths;
};
struct TvnTrueTypeHdmxTable {
  uint16_t FVersion = 0;
  int16_t FNumOfDeviceRecords = 0;
  int32_t FSizeOfDeviceRecord = 0;
  std::vector<TvnTrueTypeDeviceRecord> FDeviceRecords;
};

struct TvnTrueTypeKernPairValue {
  uint16_t FLeftGlyphIndex = 0, RightGlyphIndex = 0;
  int16_t KernValue = 0;
};
struct TvnTrueTypeKernSubTableFormat0 {
  uint16_t FNumOfKerningPairs = 0, FSearchRange = 0, FEntrySelector = 0, FRangeShift = 0;
  std::vector<TvnTrueTypeKernPairValue> KernPairValues;
};
struct TvnTrueTypeKernSubTableFormat2 {};
struct TvnTrueTypeKernSubTable {
  uint16_t GetCoverage() const { return FCoverage; }
  // The coverage word also sets the flags (bits 0 to 3) and the format
  // (high byte).
  void SetCoverage(uint16_t AValue) {
    FCoverage = AValue;
    isHorizontal = AValue & 1;
    isMinimum = AValue & 2;
    isCrossStream = AValue & 4;
    isOverride = AValue & 8;
    Format = static_cast<uint8_t>(AValue >> 8);
  }

  uint16_t FCoverage = 0;
  std::unique_ptr<TvnTrueTypeKernSubTableFormat0> SubTableFormat0;
  std::unique_ptr<TvnTrueTypeKernSubTableFormat2> SubTableFormat2;
  // Length counts the subtable's bytes from its start, header included; the kern reader jumps
  // ahead by it.
  int32_t Version = 0, Length = 0;
  bool isHorizontal = false, isMinimum = false, isCrossStream = false, isOverride = false;
  // The coverage word's high byte: for example, coverage 0x0201 sets Format 2 and isHorizontal.
  uint8_t Format = 0;
};
struct TvnTrueTypeKernTable {
  uint16_t FVersion = 0, FNumOfSubTables = 0;
  std::vector<TvnTrueTypeKernSubTable> KernSubTables;
};

struct TvnTrueTypeLtshTable {
  uint16_t FVersion = 0, FNumOfGlyphs = 0;
  // One byte per glyph, limited by both the glyph count and the table length.
  Bytes FYPels;
};

struct TvnTrueTypePcltTable {
  float FVersion = 0;
  uint32_t FFontNumber = 0;
  uint16_t FPitch = 0, FXHeight = 0, FStyle = 0, FTypeFamily = 0, FCapHeight = 0, FSymbolSet = 0;
};

struct TvnTrueTypeVheaTable {
  float FVersion = 0;
  int16_t FAscent = 0, FDescent = 0, FLineGap = 0, FAdvanceHeightMax = 0, FMinTopSideBearing = 0;
  int16_t FMinBottomSideBearing = 0, FYMaxExtent = 0, FCaretSlopeRise = 0, FCaretSlopeRun = 0, FCaretOffset = 0;
  int16_t FReserved1 = 0, FReserved2 = 0, FReserved3 = 0, FReserved4 = 0, FMetricDataFormat = 0;
  uint16_t FNumOfLongVerMetrics = 0;
};

struct TvnTrueTypeVmtxLongVerMetric {
  uint16_t FAdvanceHeight = 0;
  int16_t FTopSideBearing = 0;
};
struct TvnTrueTypeVmtxTable {
  std::vector<TvnTrueTypeVmtxLongVerMetric> FVMetrics;
  std::vector<int16_t> FTopSideBearing;
};

struct TvnTrueTypeCmapFormat0 {
  uint16_t FFormat = 0, FLength = 0, FVersion = 0;
  // One single-byte glyph id per code 0 to 255.
  uint8_t FGlyphIdArray[256] = {};
};
struct TvnTrueTypeCmapFormat2SubHeader {
  uint16_t FFirstCode = 0, FEntryCount = 0;
  int16_t FIdDelta = 0;
  uint16_t FIdRangeOffset = 0;
};
struct TvnTrueTypeCmapFormat2 {
  uint16_t FFormat = 0, FLength = 0, FVersion = 0;
  // Byte offsets into the subheader array; subheaders are 8 bytes each, so key / 8 is the
  // subheader index.
  uint16_t FSubHeaderKeys[256] = {};
  std::vector<TvnTrueTypeCmapFormat2SubHeader> FSubHeaders;
  std::vector<uint16_t> FGlyphIndexArray;
};
struct TvnTrueTypeCmapFormat4 {
  uint16_t FFormat = 0, FLength = 0, FVersion = 0, FSegCount = 0;
  uint16_t FSearchRange = 0, FEntrySelector = 0, FRangeShift = 0, FReservePad = 0;
  // The first four arrays are FSegCount long; FGlyphIdArray holds the words that follow them.
  std::vector<uint16_t> FEndCount, FStartCount, FIdDelta, FIdRangeOffset, FGlyphIdArray;
};
struct TvnTrueTypeCmapFormat6 {
  uint16_t FFormat = 0, FLength = 0, FVersion = 0, FFirstCode = 0, FEntryCount = 0;
  std::vector<uint16_t> FGlyphIdArray;
};

struct TvnTrueTypeCmapEncodingTable {
  uint16_t FPlatformID = 0, FEncodingID = 0;
  // Counted from the start of the cmap table.
  uint32_t FOffset = 0;
  TvnFontEncoding FEncoding = fe_Unicode_1_0;
  uint16_t FFormat = 0;
  std::unique_ptr<TvnTrueTypeCmapFormat0> FFormat0;
  std::unique_ptr<TvnTrueTypeCmapFormat2> FFormat2;
  std::unique_ptr<TvnTrueTypeCmapFormat4> FFormat4;
  std::unique_ptr<TvnTrueTypeCmapFormat6> FFormat6;
  // Indexed by glyph id, with 0 where no code maps to the glyph; 256 long for format 0, the font's
  // glyph count otherwise.
  std::vector<uint32_t> FGlyphIdToCharacterCode;
  // Character code to glyph id, as filled by the subtable reader for this record.
  std::unordered_map<uint32_t, uint32_t> FCharacterCodeToGlyphId;
};

struct TvnTrueTypeCmapTable {
  uint16_t FVersion = 0, FNumOfEncodingTables = 0;
  // Reading stops at the first platform other than 0, 1 or 3, so this can be shorter than
  // FNumOfEncodingTables.
  std::vector<std::unique_ptr<TvnTrueTypeCmapEncodingTable>> FEncodingTables;
};

struct TvnTrueTypeGlyfInfo {
  int32_t FID = 0;
  // -1 when loca marks the glyph as empty.
  int32_t FOffset = 0;
  std::string FName;
  // Negative for a composite glyph, which also sets FIsComposite.
  int32_t FNumberOfContour = 0;
  int32_t FXMin = 0, FYMin = 0, FXMax = 0, FYMax = 0;
  bool FIsComposite = false;
};

// Maps a (platform, encoding) pair to its TvnFontEncoding; false when the
// pair has no value.
bool SfntEncodingFor(uint16_t APlatform, uint16_t AEncodingId, TvnFontEncoding& AOut);
// The 258 standard Macintosh glyph names of the post table, ".notdef" first.
const char* MacStandardGlyphName(uint32_t AIndex);
