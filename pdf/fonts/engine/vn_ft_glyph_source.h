#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "pdf/fonts/engine/vn_font_engine.h"

// Glyph outlines of a font program read through FreeType, for the programs
// the font engine's own readers do not take (Type 1, bare CFF, OpenType
// with CFF outlines). Answers outlines in the engine's form: device units
// at the requested size, y downwards. Outlines belong to the source.
class TvnFreeTypeGlyphSource : public TvnBaseFontHandler {
 public:
  // None when FreeType cannot open the program.
  static std::unique_ptr<TvnFreeTypeGlyphSource> Open(std::string AProgram, int AFaceIndex = 0);
  ~TvnFreeTypeGlyphSource() override;

  TvnFontType GetFontType() override { return FType; }
  std::string GetFontName() override;
  TvnGlyphDrawingData* GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                              TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                             TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                            TvnFontEncoding AEncoding) override;
  bool IsCharCodeAvailable(uint32_t ACode, TvnFontEncoding AEncoding) override;
  // Whether the program has a character map of that platform and encoding
  // (an sfnt cmap subtable).
  bool HasCharMap(uint16_t APlatform, uint16_t AEncoding) const;
  // The glyph named AName; 0 when the program has no glyph names or no
  // glyph of that name.
  uint32_t GlyphOfName(const std::string& AName);
  // The glyph of ACode in the character map AEncoding names, else in the
  // program's own code table; 0 when none has it.
  uint32_t GlyphOfCode(uint32_t ACode, TvnFontEncoding AEncoding);
  // The glyph of the character ACharacter in the program's Unicode map
  // alone (FreeType makes one from the glyph names of a Type 1 or CFF
  // program); 0 when the program has none or it lacks the character.
  uint32_t GlyphOfCharacter(uint32_t ACharacter);
  // The name of glyph AGlyph; empty when the program has no glyph names.
  std::string GlyphName(uint32_t AGlyph);
  // The CID of glyph AGlyph of a CID-keyed program; -1 when the program is
  // not CID-keyed.
  int64_t CIDOfGlyph(uint32_t AGlyph);
  // The advance width of glyph AGlyph as a share of the em (program units
  // over units per em); 0 when the glyph does not load.
  double AdvanceEm(uint32_t AGlyph);
  const TvnGlyphIdNameDict& GetGlyphIdNameDict() override { return FNames; }
  void Close() override {}
  TvnFontProperties GetAllProperties() override { return {}; }

 private:
  TvnFreeTypeGlyphSource() = default;
  TvnGlyphDrawingData* Outline(uint32_t AGlyph, float ASize, int32_t ADpi);

  std::string FProgram;  // FreeType reads from it for the face's life
  FT_Library FLib = nullptr;
  FT_Face FFace = nullptr;
  TvnFontType FType = ftType1;
  TvnGlyphIdNameDict FNames;
  std::map<std::tuple<uint32_t, float, int32_t>, std::unique_ptr<TvnGlyphDrawingData>> FOutlines;
};
