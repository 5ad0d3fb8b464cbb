#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/fonts/vn_font_engine.h"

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
  // Character code -> glyph name of the codes the font can draw.
  const TvnGlyphIdNameDict& GetGlyphIdNameDict() override { return FGlyphIdNameDict; }
  void Close() override;
  // The FontInfo values found in the clear text.
  TvnFontProperties GetAllProperties() override;

  // Parses a whole program held in memory; false when it is not Type 1.
  bool Parse(const Bytes& AProgram);
  // Glyph name of a character code ("" when none).
  std::string GetGlyphName(uint32_t ACode) const;
  double Units_per_em() const;
  const std::map<std::string, Bytes>& GetCharStringsDict() const { return FCharStringsDict; }
  const std::vector<Bytes>& GetSubrs() const { return Fsubr; }
  int32_t GetLenIV() const { return FLenIV; }
  const std::map<int32_t, std::string>& GetEncodings() const { return FEncodings; }
  const std::string& GetNamedEncoding() const { return FNamedEncoding; }
  std::string GetFontInfo(const std::string& AKey) const;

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
