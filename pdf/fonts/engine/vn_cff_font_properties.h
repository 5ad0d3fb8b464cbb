#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pdf/fonts/engine/vn_cff.h"
#include "pdf/fonts/engine/vn_font_engine.h"

// The property readers of the CFF handlers: the values the first font of a
// font set records from its Top and Private DICTs (its layout), with the
// defaults the CFF format gives where the DICT has no entry. Text
// readers answer "" when nothing is recorded (and before a font was read),
// number readers 0, flag readers false, list readers nullptr. GetAllProperties
// of both handlers is made from these readers.
class TvnCFFFontProperties {
 public:
  virtual ~TvnCFFFontProperties() = default;

  TvnFontType FontType() const { return ftCFF; }
  TvnFontType TypeOfFont() const { return ftCFF; }
  // Glyphs in the CharStrings INDEX.
  int32_t NumGlyphs() const;
  std::string FontName() const;
  // The fourth and second FontBBox values rounded; -1 without a FontBBox.
  int32_t Ascender() const;
  int32_t Descender() const;
  int32_t Units_per_em() const;
  // The FontBBox values truncated to integers; empty without a FontBBox.
  std::vector<int32_t> Bbox() const;
  std::string Version() const { return TopText("version"); }
  std::string Notice() const { return TopText("Notice"); }
  std::string Weight() const { return TopText("Weight"); }
  std::string Copyright() const { return TopText("Copyright"); }
  std::string FullName() const { return TopText("FullName"); }
  std::string FamilyName() const { return TopText("FamilyName"); }
  bool IsFixedPitch() const { return TopFlag("isFixedPitch"); }
  double ItalicAngle() const { return TopNumber("ItalicAngle"); }
  double UnderLinePosition() const { return TopNumber("UnderlinePosition"); }
  double UnderLineThickness() const { return TopNumber("UnderlineThickness"); }
  double PaintType() const { return TopNumber("PaintType"); }
  double CharStringType() const { return TopNumber("CharstringType"); }
  double UniqueID() const { return TopNumber("UniqueID"); }
  double StrokeWidth() const { return TopNumber("StrokeWidth"); }
  const std::vector<double>* FontMatrix() const { return TopList("FontMatrix"); }
  const std::vector<double>* FontBbox() const { return TopList("FontBBox"); }
  const std::vector<double>* XUID() const { return TopList("XUID"); }
  const std::vector<double>* BlueValues() const { return PrivateList("BlueValues"); }
  const std::vector<double>* OtherBlues() const { return PrivateList("OtherBlues"); }
  const std::vector<double>* FamilyBlues() const { return PrivateList("FamilyBlues"); }
  const std::vector<double>* FamilyOtherBlues() const { return PrivateList("FamilyOtherBlues"); }
  const std::vector<double>* StemSnapH() const { return PrivateList("StemSnapH"); }
  const std::vector<double>* StemSnapV() const { return PrivateList("StemSnapV"); }
  double BlueScale() const { return PrivateNumber("BlueScale"); }
  double BlueShift() const { return PrivateNumber("BlueShift"); }
  double BlueFuzz() const { return PrivateNumber("BlueFuzz"); }
  double StdHW() const { return PrivateNumber("StdHW"); }
  double StdVW() const { return PrivateNumber("StdVW"); }
  bool ForceBold() const { return PrivateFlag("ForceBold"); }
  double LanguageGroup() const { return PrivateNumber("LanguageGroup"); }
  // [fe_None]: CFF programs are asked for glyphs by name or id only.
  std::vector<TvnFontEncoding> GetSupportedEncodings() const { return {fe_None}; }
  // Glyph name -> glyph id of the first font (nullptr before a font was
  // read); the charstring of an id is its object in the CharStrings INDEX.
  const std::map<std::string, int32_t>* GetCharStringsDict() const;

 protected:
  // The first font of the set, or nullptr.
  virtual const TvnCFFDataLayout* PropertyLayout() const = 0;

  std::string TopText(const std::string& AKey) const;
  double TopNumber(const std::string& AKey) const;
  bool TopFlag(const std::string& AKey) const;
  const std::vector<double>* TopList(const std::string& AKey) const;
  double PrivateNumber(const std::string& AKey) const;
  bool PrivateFlag(const std::string& AKey) const;
  const std::vector<double>* PrivateList(const std::string& AKey) const;
};
