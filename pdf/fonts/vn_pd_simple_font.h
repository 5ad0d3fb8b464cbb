#pragma once

#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_font.h"

// The simple, single-byte PDF font (Type1, MMType1, Type1C, Type3,
// TrueType and unknown subtypes): a glyph name and a width per code.
class TvnPD8bitFont : public TvnPDFont {
 public:
  TvnPD8bitFont(TvnPDBaseDoc* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
                std::string_view ATag, std::string_view AName, TvnPDFontType AFontType);
  // A new font read from the same dictionary with the current name and type.
  std::unique_ptr<TvnPD8bitFont> Clone() const;

  int GetNextChar(std::string_view AStr, size_t AIndex, int& AProcessed, int32_t& ACode, std::string& ACharName,
                  double& ADx, double& ADy, double& AOx, double& AOy) override;
  double GetCharWidth(int32_t ACharCode) override { return GetWidth(static_cast<uint32_t>(ACharCode)); }
  double GetWidth(uint32_t ACode) const { return FWidths[ACode & 0xFF]; }
  const std::string& GetEncoding(int AIndex) const { return FEncoding[AIndex & 0xFF]; }
  std::string GetCharName(int32_t) const { return {}; }
  bool IsMacRomanEnc() const { return FUsesMacRomanEnc; }
  bool HasEncoding() const { return FHasEncoding; }
  bool HasDifferences() const { return FHasDifferences; }
  double GetUnderscorePosition() const { return FUnderscorePosition; }
  double GetUnderscoreSize() const { return FUnderscoreSize; }

 private:
  std::string FEncoding[256];
  bool FHasEncoding = false;
  bool FHasDifferences = false;
  bool FUsesMacRomanEnc = false;
  double FStemV = 0;
  double FUnderscorePosition = 0;
  double FUnderscoreSize = 0;
  std::string FFontEncoding;
  double FWidths[256] = {};
  double FCharWidths[256] = {};
  int32_t FFirstCharCode = 0;
  int32_t FLastCharCode = 0;
};
