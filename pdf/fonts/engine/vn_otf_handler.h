#pragma once

#include <memory>

#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_ttf_handler.h"

// Handler for OpenType programs with CFF outlines ("OTTO"): the sfnt tables
// are read as for TrueType, the "CFF " table by a CFF handler that answers
// every outline (plain and CID-keyed CFF tables alike; glyph ids are the
// positions in its CharStrings INDEX).
class TvnOTFHandler : public TvnTTFHandler {
 public:
  static std::unique_ptr<TvnBaseFontHandler> Create() { return std::make_unique<TvnOTFHandler>(); }

  bool Check(TvnStream* AStream) override { return Check(AStream, 0); }
  // Reads the font whose table directory starts at AOffset (a face of a
  // collection passes its own offset).
  bool Check(TvnStream* AStream, uint32_t AOffset);
  TvnGlyphDrawingData* GetOutlineForGlyphName(const std::string& AName, float ASize, int32_t ADpi,
                                              TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForCharCode(uint32_t ACode, float ASize, int32_t ADpi,
                                             TvnFontEncoding AEncoding) override;
  TvnGlyphDrawingData* GetOutlineForGlyphID(uint32_t AGlyphId, float ASize, int32_t ADpi,
                                            TvnFontEncoding AEncoding) override;
  const TvnGlyphIdNameDict& GetGlyphIdNameDict() override;
  TvnFontProperties GetAllProperties() override;

  // nullptr when the font has no CFF table.
  TvnType1CFFHandler* GetCFFHandler() const { return FCFFHandler.get(); }

 protected:
  bool ReadTable(const std::string& ATag, uint32_t AOffset, uint32_t ALength) override;

 private:
  void ReadCFFTable(uint32_t AOffset, uint32_t ALength);

  std::unique_ptr<TvnType1CFFHandler> FCFFHandler;
  TvnGlyphIdNameDict FEmpty;
};
