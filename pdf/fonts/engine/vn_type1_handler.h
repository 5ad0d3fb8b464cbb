#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_font_readers.h"

struct TvnPathList;

// Handler for Type 1 font programs in PFB (segmented) or PFA (text) form,
// the content of a FontFile stream: the clear-text font dictionary, the
// eexec-encrypted part (binary or hexadecimal) with lenIV, Subrs and
// CharStrings. Outlines are interpreted as Type 1 charstrings and cached
// per glyph name and size.
class TvnType1PFBHandler : public TvnBaseFontHandler {
 public:
  static std::unique_ptr<TvnBaseFontHandler> Create() { return std::make_unique<TvnType1PFBHandler>(); }

  TvnFontType GetFontType() override { return ftType1; }
  // FontName without its slash.
  std::string GetFontName() override;
  bool Check(TvnStream* AStream) override;
  // nullptr for an empty name and a damaged charstring; an empty outline
  // for a name without a charstring.
  TvnGlyphDrawingData* GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                              TvnFontEncoding AEncoding) override;
  // Both take the number as a character code of the font's encoding.
  TvnGlyphDrawingData* GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                             TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                            TvnFontEncoding AEncoding) override;
  bool IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding) override { return !GetGlyphName(ACode).empty(); }
  // Character code -> glyph name, made anew at every call: with the font's
  // own encoding array every code it names; with a named StandardEncoding
  // the code (GetGlyphID) of every StandardEncoding name and of every
  // unencoded Latin name (-1 to -80) the font has a charstring for; empty
  // for any other named encoding, for a font with neither and after Close.
  const TvnGlyphIdNameDict& GetGlyphIdNameDict() override;
  void Close() override;
  // The FontInfo values found in the clear text.
  TvnFontProperties GetAllProperties() override;

  // Parses a whole program held in memory; false when it is not Type 1.
  bool Parse(const Bytes& AProgram);
  // The Latin name StandardEncoding leaves out that GetGlyphID keys AKey
  // (-1 Aacute to -80 zcaron); "" for any other key.
  static const char* UnencodedLatinName(int32_t AKey);
  // Glyph name of a character code ("" when none). With a named encoding a
  // code taken as negative (-1 to -80) is the unencoded Latin name
  // GetGlyphID gives that key.
  std::string GetGlyphName(uint32_t ACode) const;
  // The character code of glyph AName as decimal text. With the font's own
  // encoding array: the lowest code naming it, "" when none. With a named
  // encoding: its StandardEncoding code, or for the Latin names that
  // StandardEncoding leaves out their key -1 (Aacute) to -80 (zcaron);
  // otherwise "-1" when the font has no charstring of that name and ""
  // when it has one. "" for a font with neither.
  std::string GetGlyphID(const std::string& AName) const;
  // The encodings the font answers character codes in: [fe_None] when it
  // names a predefined encoding (other than one called "Standard", which
  // gives none), [fe_Standard] when it names none.
  std::vector<TvnFontEncoding> GetSupportedEncodings() const;
  // Interprets the charstring of glyph AName (with the font's Subrs and
  // lenIV) and appends its commands and font-unit coordinates to AOut;
  // returns the number of commands AOut then holds (0 for an empty name or
  // a name without a charstring). A damaged charstring raises
  // EFontFormatError.
  int32_t GetTwoArrLists(TvnPathList& AOut, const std::string& AName) const;
  double Units_per_em() const;
  const std::map<std::string, Bytes>& GetCharStringsDict() const { return FCharStringsDict; }
  const std::vector<Bytes>& GetSubrs() const { return Fsubr; }
  int32_t GetLenIV() const { return FLenIV; }
  const std::map<int32_t, std::string>& GetEncodings() const { return FEncodings; }
  const std::string& GetNamedEncoding() const { return FNamedEncoding; }
  // The FontInfo value of AKey as the font writes it ("FullName",
  // "FamilyName", "Weight", "version", "Notice", "Copyright", "FontName"
  // with its slash, "ItalicAngle", "FixedPitch", "UnderlinePosition",
  // "UnderlineThickness", "PaintType", "FontType"); AAbsent when the font
  // has none.
  std::string GetFontInfo(const std::string& AKey, const std::string& AAbsent = {}) const;

  // The font's values as texts (vn_type1_handler_info.cpp). Each answers
  // "Key not Found" when the font does not give it, unless said otherwise.
  std::string FontFullNameVa() const;           // "Key not found!" when absent
  std::string FontTypeVa() const;
  std::string FontVersionVa() const;
  std::string FontWeightVa() const;
  std::string FontisFixedVa() const;
  std::string FontItalicAngleVa() const;        // "key not found" when absent
  std::string FontUnderlinePositionVa() const;
  std::string GetUnderlineThickness() const;
  std::string FontPaintTypeVa() const;
  // The name of the predefined encoding the font names.
  std::string FontEncodingTypeVa() const;
  // The parse keeps no UniqueID: always "Key not Found".
  std::string FontUniqueIDVa() const;
  // The four FontBBox numbers joined by ", ".
  std::string FontBBoxVa() const;
  // FontName with its slash; else "/" and the FullName.
  std::string FontnameVa() const;
  // The fourth and second FontBBox numbers; " " without a FontBBox.
  std::string Fontascender() const;
  std::string Fontdescender() const;
  // The entries of GetGlyphIdNameDict.
  int32_t GetNumGlyph() { return static_cast<int32_t>(GetGlyphIdNameDict().size()); }
  const std::map<std::string, Bytes>& GetCharStringDict() const { return FCharStringsDict; }
  // Whether AText is a decimal integer.
  static bool IsDigit(const std::string& AText);
  // AList := AText cut at every ADelimiter (empty pieces kept; nothing for
  // an empty text).
  static void Split(char ADelimiter, const std::string& AText, std::vector<std::string>& AList);
  // Sorts AArray[ALow..AHigh] ascending (the part inside the array).
  static void QuickSort(std::vector<int32_t>& AArray, int32_t ALow, int32_t AHigh);
  // One line of the reader: its bytes up to and including the first CR or
  // LF; empty at the end.
  static std::string ReadNextLine(TvnBinaryReader& AReader);

 private:
  void ParseClearText(const std::string& AText);
  void ParsePrivate(const Bytes& APlain);

  std::map<std::pair<std::string, float>, std::unique_ptr<TvnGlyphDrawingData>> FCache;
  std::vector<std::pair<std::string, std::string>> FFontinfo;
  std::string FNamedEncoding;                 // "StandardEncoding", ... or ""
  std::map<int32_t, std::string> FEncodings;  // the font's own encoding array
  bool FHasEncodingArray = false;
  std::vector<double> FFontMatrix;
  std::vector<double> FFontBBox;
  int32_t FLenIV = 4;
  std::vector<Bytes> Fsubr;                    // decrypted, lenIV bytes kept
  bool FSubrsSeen = false;
  std::map<std::string, Bytes> FCharStringsDict;  // decrypted, lenIV bytes kept
  TvnGlyphIdNameDict FGlyphIdNameDict;
};
