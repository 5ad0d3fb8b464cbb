#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/fonts/engine/vn_cff.h"
#include "pdf/fonts/engine/vn_cff_font_properties.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_font_readers.h"

struct TvnPathList;

// Handler for CFF font programs (FontFile3 /Type1C, the CFF table of an
// OpenType font). Check reads the whole font set; outlines come from the
// first font, interpreted as Type 2 charstrings and cached per glyph and
// size. A plain instance refuses CID-keyed font sets, which
// TvnCIDFontHandler claims; an instance made for CID data reads them too,
// with FDSelect and each Font DICT's Private DICT and local subroutines.
// The property readers (TvnCFFFontProperties) answer for the first font.
class TvnType1CFFHandler : public TvnBaseFontHandler, public TvnCFFFontProperties {
 public:
  explicit TvnType1CFFHandler(bool AIsCID = false) : FisCID1(AIsCID) {}
  static std::unique_ptr<TvnBaseFontHandler> Create() { return std::make_unique<TvnType1CFFHandler>(); }

  TvnFontType GetFontType() override { return ftCFF; }
  std::string GetFontName() override;
  bool Check(TvnStream* AStream) override;
  TvnGlyphDrawingData* GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                              TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                             TvnFontEncoding AEncoding) override;
  // AGlyphId is a glyph id (the position in the CharStrings INDEX).
  TvnGlyphDrawingData* GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                            TvnFontEncoding AEncoding) override;
  bool IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding AEncoding) override;
  const TvnGlyphIdNameDict& GetGlyphIdNameDict() override { return FGlyphIdNameDict; }
  // Nothing: the fonts stay readable until the handler is destroyed.
  void Close() override {}
  // The first font's values, in this order: "Version", "Glyph Count",
  // "FontName", "Ascender", "Descender", "Units_per_em", "Notice",
  // "Weight", "ItalicAngle", "PaintType", "CharstringType", "FontMatrix",
  // "UniqueID", "StrokeWidth", "XUID", "BlueValues", "OtherBlues",
  // "FamilyBlues", "FamilyOtherBlues", "BlueScale", "BlueShift",
  // "BlueFuzz", "StdHW", "StdVW", "StemSnapH", "StemSnapV", "ForceBold"
  // ("-1" or "0"), "LanguageGroup", "Copyright", "FullName"; lists as their
  // numbers joined by ", ".
  TvnFontProperties GetAllProperties() override;

  using TvnCFFDataLayoutList = std::vector<std::unique_ptr<TvnCFFDataLayout>>;

  // Reads a CFF program held in memory (also the CFF table of an OpenType
  // font). True when the set holds a font this instance accepts.
  bool Check(std::shared_ptr<const Bytes> AData) { return Check(std::make_shared<TvnByteArrayReader>(std::move(AData))); }
  // The same over a reader: the CFF data past a PostScript resource
  // wrapper must start with a CFF header (CFFDataReader), then the font set
  // is read (ReadCFFData). On acceptance the reader stays as the input.
  bool Check(std::shared_ptr<TvnByteArrayReader> AReader);
  // A reader over the CFF data of AReader's program (past a PostScript
  // resource wrapper, "%!PS-Adobe-3.0 Resource-FontSet" ... "StartData"),
  // at its first byte; nullptr when the data does not start with a CFF
  // header (major version 1, header size at least 4, offset size at most 4).
  static std::shared_ptr<TvnByteArrayReader> CFFDataReader(std::shared_ptr<TvnByteArrayReader> AReader);
  // Reads the font set of the CFF data AReader holds (from its first byte):
  // the header, the Name, Top DICT, String and Global Subr INDEXes and one
  // layout per font, which this handler keeps. The layouts read, or nullptr
  // when a font of the set is CID-keyed and this instance does not read CID
  // data. Damaged structures raise EFontFormatError.
  const TvnCFFDataLayoutList* ReadCFFData(std::shared_ptr<TvnByteArrayReader> AReader);
  // Reads font AIndex of the set whose INDEXes ReadCFFData read; nullptr for
  // a CID-keyed font when this instance does not read CID data.
  std::unique_ptr<TvnCFFDataLayout> ParseFont(int32_t AIndex);
  // Interprets the charstring of glyph AName of the first font and appends
  // its commands and font-unit coordinates to AOut; returns the number of
  // commands AOut then holds (0 for an empty or unknown name). A damaged
  // charstring raises EFontFormatError.
  int32_t GetTwoArrLists(TvnPathList& AOut, const std::string& AName) const;
  // The same by glyph id (the glyphs of a CID-keyed font mostly have no
  // names); 0 for an id without a charstring.
  int32_t GetTwoArrLists(TvnPathList& AOut, int32_t AGid) const;

  // The first font of the set, or nullptr before a successful Check.
  const TvnCFFDataLayout* Layout() const { return FListCFFDataLayout.empty() ? nullptr : FListCFFDataLayout[0].get(); }
  size_t LayoutCount() const { return FListCFFDataLayout.size(); }
  // A font of the set has "ROS" in its Top DICT.
  bool ContainsCIDFont() const { return FContainsCID; }
  // Glyph id of a glyph name, -1 when none.
  int32_t GlyphIdOfName(const std::string& AName) const;
  // Glyph id of a character code through the font's encoding, -1 when none.
  int32_t GlyphIdOfCode(uint32_t ACode) const;
  // Glyph id of a CID (CID-keyed fonts), -1 when none.
  int32_t GlyphIdOfCID(uint32_t ACID) const;
  // The outline of a glyph id; nullptr for an id without a charstring and
  // for a damaged charstring.
  TvnGlyphDrawingData* GetOutlineForGID(int32_t AGid, float ASize, int32_t ADpi);
  // Glyph name of a SID ("" when none).
  std::string ReadString(int32_t ASID) const;
  // Frees the fonts read (the CID-keyed handler's Close); queries then find
  // nothing.
  void FreeLayouts();

 protected:
  const TvnCFFDataLayout* PropertyLayout() const override { return Layout(); }

 private:
  // The first font's values the base handler keeps, and its glyph names.
  void TakeFirstFontValues();
  std::unique_ptr<TvnCFFCharset> ReadCharset(int64_t AOffset, int32_t ANumGlyphs, bool AIsCID);
  std::unique_ptr<TvnCFFEncoding> ReadEncoding(int64_t AOffset, const TvnCFFDataLayout& ALayout);
  std::vector<uint8_t> ReadFDSelect(int64_t AOffset, int32_t ANumGlyphs, int32_t AFDCount);
  // Reads a Private DICT (size, offset) and its local subroutines.
  std::shared_ptr<TvnCFFIndex> ReadPrivate(const TvnCFFDictEntry& APrivate, TvnCFFDataLayout* ARecord);
  int64_t OffsetOperand(const TvnCFFData& ADict, const std::string& AName, int64_t ADefault) const;

  bool FisCID1 = false;
  bool FContainsCID = false;
  std::shared_ptr<TvnByteArrayReader> FInput;
  TvnCFFHeaderAndIndexReader FCFFHeaderReader;
  TvnCFFHeader FHeader;
  std::unique_ptr<TvnCFFIndex> FNameIndex;
  std::unique_ptr<TvnCFFIndex> FTopDictIndex;
  std::unique_ptr<TvnCFFIndex> FStringIndex;
  std::shared_ptr<TvnCFFIndex> FGlobalsubrindex;
  std::vector<std::unique_ptr<TvnCFFDataLayout>> FListCFFDataLayout;
  std::map<std::pair<int32_t, float>, std::unique_ptr<TvnGlyphDrawingData>> FCache;
  TvnGlyphIdNameDict FGlyphIdNameDict;
};

// Handler for CID-keyed CFF programs (FontFile3 /CIDFontType0C): glyphs are
// asked for by CID, which the charset maps to a glyph id. The property
// readers answer for the first font, as the CFF handler's do.
class TvnCIDFontHandler : public TvnBaseFontHandler, public TvnCFFFontProperties {
 public:
  TvnCIDFontHandler() : FCIDLikeCFF(true) {}
  static std::unique_ptr<TvnBaseFontHandler> Create() { return std::make_unique<TvnCIDFontHandler>(); }

  TvnFontType GetFontType() override { return ftCFF; }
  std::string GetFontName() override { return FCIDLikeCFF.GetFontName(); }
  bool Check(TvnStream* AStream) override;
  // The reader-level check: a CFF header past any PostScript resource
  // wrapper, then the font set (ReadCIDData); AIsCID is set when the set is
  // accepted. A set without fonts is refused.
  bool Check(std::shared_ptr<TvnByteArrayReader> AReader, bool& AIsCID);
  // Reads the font set through the reader made for CID data; the layouts
  // it keeps (CID-keyed and plain fonts alike).
  const TvnType1CFFHandler::TvnCFFDataLayoutList* ReadCIDData(std::shared_ptr<TvnByteArrayReader> AReader) {
    return FCIDLikeCFF.ReadCFFData(std::move(AReader));
  }
  // The commands of glyph AName of the first font, as the CFF handler's.
  int32_t GetTwoArrLists(TvnPathList& AOut, const std::string& AName) const {
    return FCIDLikeCFF.GetTwoArrLists(AOut, AName);
  }
  TvnGlyphDrawingData* GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                              TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                             TvnFontEncoding AEncoding) override;
  // AGlyphId is a CID; nullptr when the charset has no glyph for it.
  TvnGlyphDrawingData* GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                            TvnFontEncoding AEncoding) override;
  bool IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding) override { return FCIDLikeCFF.GlyphIdOfCID(ACode) >= 0; }
  const TvnGlyphIdNameDict& GetGlyphIdNameDict() override { return FCIDLikeCFF.GetGlyphIdNameDict(); }
  // Frees the fonts read: afterwards no glyph is found.
  void Close() override { FCIDLikeCFF.FreeLayouts(); }
  // "Glyph Count", "FontName" and "Units_per_em", in this order.
  TvnFontProperties GetAllProperties() override;
  // Private DICT values the CID-keyed font's first Font DICT records.
  double ExpansionFactor() const { return PrivateNumber("ExpansionFactor"); }
  double InitialRandomSeed() const { return PrivateNumber("initialRandomSeed"); }
  double DefaultWidthX() const { return PrivateNumber("defaultWidthX"); }

  const TvnType1CFFHandler& Reader() const { return FCIDLikeCFF; }

 protected:
  const TvnCFFDataLayout* PropertyLayout() const override { return FCIDLikeCFF.Layout(); }

 private:
  TvnType1CFFHandler FCIDLikeCFF;
};
