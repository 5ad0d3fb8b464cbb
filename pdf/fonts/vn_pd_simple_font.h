#pragma once

#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_font.h"

struct TvnFaceMetrics;

// The simple, single-byte PDF font (Type1, MMType1, Type1C, Type3,
// TrueType and unknown subtypes): a glyph name and a width per code.
class TvnPD8bitFont : public TvnPDFont {
 public:
  TvnPD8bitFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                std::string_view ATag, std::string_view AName, TvnPDFontType AFontType);
  // A new font read from the same dictionary with the current name and type.
  std::unique_ptr<TvnPD8bitFont> Clone() const;

  // Writer side (vn_pd_simple_font_writer.cpp): a font for new text from a
  // description. Name, descriptor metrics and widths are those of the
  // program the description embeds, else of the installed face of its name
  // (the face fontconfig answers for it), else, for a standard 14 name or
  // when no face can be read, of the standard face (Helvetica for other
  // names); widths are those of the glyphs the declared encoding names.
  // Text is measured with the installed face of the description.
  TvnPD8bitFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, const vnFont::TvnFont& AFont);
  // Writes the descriptor, the embedded program (when there is one) and the
  // font dictionary as new objects of the document; the font dictionary
  // becomes the base object. Nothing when the font has a base object.
  void CreateFontDict();
  // The program as /FontFile2 of the descriptor AFDDict (TrueType programs
  // within kMaxFontProgramSize only).
  void EmbedFontFile(TvnPDDictionary* AFDDict, TvnStream* AStream);
  // The ToUnicode map CreateFontDict writes: one entry per code from
  // FirstChar to LastChar that the encoding gives a glyph.
  std::string ToUnicodeText() const;
  // Width and height of Windows-1252 text on the screen, in points.
  double GetWidth(const std::string& AText, const vnFont::TvnFont& AFont) const;
  double GetHeight(const std::string& AText, const vnFont::TvnFont& AFont) const;
  // The character spacing that makes the text as wide in the PDF as on the
  // screen; 0 for an empty text.
  double GetPDFCharSpacing(const std::string& AText, const vnFont::TvnFont& AFont) const;
  // The width written for a code, glyph units.
  double GetWrittenWidth(int ACode) const { return FCharWidths[ACode & 0xFF]; }
  const std::string& GetFontEncoding() const { return FFontEncoding; }
  int32_t GetFirstCharCode() const { return FFirstCharCode; }
  int32_t GetLastCharCode() const { return FLastCharCode; }

  int GetNextChar(std::string_view AStr, size_t AIndex, int& AProcessed, int32_t& ACode, std::string& ACharName,
                  double& ADx, double& ADy, double& AOx, double& AOy) override;
  double GetCharWidth(int32_t ACharCode) override { return GetWidth(static_cast<uint32_t>(ACharCode)); }
  double GetWidth(uint32_t ACode) const { return FWidths[ACode & 0xFF]; }
  const std::string& GetEncoding(int AIndex) const { return FEncoding[AIndex & 0xFF]; }
  std::string GetCharName(int32_t) const { return {}; }
  bool IsMacRomanEnc() const { return FUsesMacRomanEnc; }
  bool HasEncoding() const { return FHasEncoding; }
  bool HasDifferences() const { return FHasDifferences; }
  // Whether the glyph name of ACode comes from the font dictionary (a named
  // base encoding or a /Differences entry) rather than from the implicit
  // StandardEncoding that stands in for an embedded program's own encoding.
  bool NameFromDictionary(int ACode) const { return FNamedByDictionary[ACode & 0xFF]; }
  double GetUnderscorePosition() const { return FUnderscorePosition; }
  double GetUnderscoreSize() const { return FUnderscoreSize; }

 private:
  // The glyph name that measures ACode when the font has no /Widths: ABase
  // is the encoding the /Differences apply to (null when none).
  std::string_view MeasuredName(int ACode, TvnEncodingArray ABase, const TvnBuiltInFont& AFace) const;

  std::string FEncoding[256];
  bool FNamedByDictionary[256] = {};
  bool FHasEncoding = false;
  bool FHasDifferences = false;
  bool FUsesMacRomanEnc = false;
  double FUnderscorePosition = 0;
  double FUnderscoreSize = 0;
  std::string FFontEncoding;
  double FWidths[256] = {};
  double FCharWidths[256] = {};
  int32_t FFirstCharCode = 0;
  int32_t FLastCharCode = 0;
};
