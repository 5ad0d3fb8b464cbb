#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_font_readers.h"
#include "pdf/fonts/engine/vn_truetype_tables.h"

// Handler for TrueType outlines (sfnt programs, the content of a FontFile2
// stream). Reads the tables once at Check; glyph outlines are decoded on
// demand from the stream and cached per glyph id and size.
class TvnTTFHandler : public TvnBaseFontHandler {
 public:
  TvnTTFHandler();
  ~TvnTTFHandler() override;
  static std::unique_ptr<TvnBaseFontHandler> Create() { return std::make_unique<TvnTTFHandler>(); }

  TvnFontType GetFontType() override { return ftTrueType; }
  // The PostScript name (name id 6).
  std::string GetFontName() override { return NameString(6); }
  bool Check(TvnStream* AStream) override;
  TvnGlyphDrawingData* GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                              TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                             TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                            TvnFontEncoding AEncoding) override;
  bool IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding AEncoding) override;
  const TvnGlyphIdNameDict& GetGlyphIdNameDict() override;
  void Close() override {}
  TvnFontProperties GetAllProperties() override;

  // Reads the directory at AOffset (the start of the font in a collection)
  // and, when it is an sfnt program, every table.
  bool Check(TvnStream* AStream, uint32_t AOffset);
  // The encodings of the cmap records, in record order.
  const std::vector<TvnFontEncoding>& GetSupportedEncodings();
  // Glyph id of a character code (0 when none); fe_None: the first cmap
  // record's encoding.
  uint32_t GetGlyphID(uint32_t ACode, TvnFontEncoding AEncoding);
  // Lowest glyph id with that name, 0 when none.
  uint32_t GetGlyphID(const std::string& AName);
  TvnTrueTypeGlyfInfo GetGlyfInfo(uint32_t AGlyphId);
  // The outline of one glyph, or nullptr (no glyph, or a damaged one).
  TvnGlyphDrawingData* GetShapeForGlyphIndex(uint32_t AGlyphId, float ASize, int32_t ADpi, bool AMayAddShape);
  // First name record text of platform 0 or 3 with the name id, or "".
  std::string NameString(uint16_t ANameId) const;
  // Advance width of a glyph in font units (last hmtx entry repeats).
  int32_t GetAdvanceWidth(uint32_t AGlyphId) const;

  const TvnTrueTypeTableDirectory* GetTableDirectory() const { return FTableDirectory.get(); }
  const TvnTrueTypeHeadTable* GetHeadTable() const { return FHeadTable.get(); }
  const TvnTrueTypeHheaTable* GetHheaTable() const { return FHheaTable.get(); }
  const TvnTrueTypeMaxpTable* GetMaxpTable() const { return FMaxpTable.get(); }
  const TvnTrueTypeOS2Table* GetOs2Table() const { return FOs2Table.get(); }
  const TvnTrueTypePostTable* GetPostTable() const { return FPostTable.get(); }
  const TvnTrueTypeCmapTable* GetCmapTable() const { return FCmapTable.get(); }
  const TvnTrueTypeLocaTable* GetLocaTable() const { return FLocaTable.get(); }
  const TvnTrueTypeNameTable* GetNameTable() const { return FNameTable.get(); }
  const TvnTrueTypeHmtxTable* GetHmtxTable() const { return FHmtxTable.get(); }
  const TvnTrueTypeVheaTable* GetVheaTable() const { return FVheaTable.get(); }
  uint16_t GetUnitsPerEm() const { return FHeadTable ? FHeadTable->FUnitsPerEm : 0; }
  uint32_t GetNumGlyphsOfFont() const { return FMaxpTable ? FMaxpTable->FNumOfGlyphs : 0; }
  bool HasTable(const std::string& ATag) const;

 protected:
  // Reads every table of the directory in the fixed reading order.
  virtual void ReadTables();
  // Reads one table; answers false for a tag this handler does not read.
  virtual bool ReadTable(const std::string& ATag, uint32_t AOffset, uint32_t ALength);

  void ReadHead(uint32_t AOffset);
  void ReadHhea(uint32_t AOffset);
  void ReadMaxp(uint32_t AOffset);
  void ReadHmtx(uint32_t AOffset, uint32_t ALength);
  void ReadLoca(uint32_t AOffset, uint32_t ALength);
  void ReadName(uint32_t AOffset, uint32_t ALength);
  void ReadPost(uint32_t AOffset, uint32_t ALength);
  void ReadOS2(uint32_t AOffset);
  void ReadCmap(uint32_t AOffset, uint32_t ALength);
  void ReadGlyf(uint32_t AOffset, uint32_t ALength);
  void ReadVhea(uint32_t AOffset);
  void ReadVmtx(uint32_t AOffset, uint32_t ALength);
  void ReadMisc(const std::string& ATag, uint32_t AOffset, uint32_t ALength);
  void ReadCmapSubtable(TvnTrueTypeCmapEncodingTable& ATable, uint32_t AStart, uint32_t ALimit);

  // Decodes a glyph without touching the cache; ADepth counts composite
  // nesting.
  std::unique_ptr<TvnGlyphDrawingData> DecodeGlyph(uint32_t AGlyphId, double AScale, bool AMayAddShape, int ADepth);
  // AShiftX (font units) moves every point: the difference between the
  // glyph's left side bearing and its xMin.
  void DecodeSimple(int ANumContours, double AScale, double AShiftX, bool AMayAddShape, TvnGlyphDrawingData& AOut);
  void DecodeComposite(uint32_t AGlyphId, double AScale, double AShiftX, int ADepth, TvnGlyphDrawingData& AOut);
  // The glyph's left side bearing from hmtx; false when the table has none
  // for it.
  bool LeftSideBearing(uint32_t AGlyphId, int32_t& ALsb) const;

  std::map<std::string, std::unique_ptr<TvnGlyphDrawingData>> FCache;
  uint32_t FTTCOffset = 0;
  std::unique_ptr<TvnBinaryReader> FBinaryReader;
  TvnFontType FTypeOfFont = ftTrueType;
  std::unique_ptr<TvnTrueTypeTableDirectory> FTableDirectory;
  std::unique_ptr<TvnTrueTypeCmapTable> FCmapTable;
  std::unique_ptr<TvnTrueTypeMaxpTable> FMaxpTable;
  // Glyph names by id (ReadGlyphNames) and ids by post-table name
  // (ReadGlyphIds), each made on first use.
  void ReadGlyphNames();
  void ReadGlyphIds();
  std::string GlyphNameOf(uint32_t AGlyphId) const;
  bool FGlyphNamesRead = false;
  bool FGlyphIdsRead = false;
  TvnGlyphIdNameDict FGlyfIdNameDictionary;
  std::unordered_map<std::string_view, uint32_t> FGlyphIdByName;
  int64_t FGlyfTableOffset = -1;
  int64_t FGlyfTableLength = 0;
  std::unique_ptr<TvnTrueTypePostTable> FPostTable;
  std::unique_ptr<TvnTrueTypeHeadTable> FHeadTable;
  std::unique_ptr<TvnTrueTypeHheaTable> FHheaTable;
  std::unique_ptr<TvnTrueTypeNameTable> FNameTable;
  std::unique_ptr<TvnTrueTypeOS2Table> FOs2Table;
  std::unique_ptr<TvnTrueTypeCvtTable> FCvtTable;
  std::unique_ptr<TvnTrueTypeFpgmTable> FFpgmTable;
  std::unique_ptr<TvnTrueTypeGaspTable> FGaspTable;
  std::unique_ptr<TvnTrueTypeHdmxTable> FHdmxTable;
  std::unique_ptr<TvnTrueTypeKernTable> FKernTable;
  std::unique_ptr<TvnTrueTypeLtshTable> FLtshTable;
  std::unique_ptr<TvnTrueTypePrepTable> FPrepTable;
  std::unique_ptr<TvnTrueTypePcltTable> FPcltTable;
  std::unique_ptr<TvnTrueTypeVheaTable> FVheaTable;
  std::unique_ptr<TvnTrueTypeVmtxTable> FVmtxTable;
  std::unique_ptr<TvnTrueTypeHmtxTable> FHmtxTable;
  std::unique_ptr<TvnTrueTypeLocaTable> FLocaTable;
  std::vector<int32_t> FLocaRaw;  // loca offsets as read (bounds of each glyph)
  const Bytes* FGlyphData = nullptr;  // bytes of the glyph being decoded
  size_t FGlyphCursorPos = 0;
  std::vector<TvnFontEncoding> FEncodingList;
  // Composite glyphs being decoded (a component that refers back to one of
  // them is a cycle).
  std::set<uint32_t> FInProgress;
};
