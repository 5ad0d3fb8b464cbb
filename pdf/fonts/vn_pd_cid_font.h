#pragma once

#include <vector>

#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_cmap.h"

struct TCIDWidthExcep {
  uint16_t First = 0;
  uint16_t Last = 0;
  double Width = 0;
};

struct TCIDWidthExcepV {
  uint16_t First = 0;
  uint16_t Last = 0;
  double Height = 0, Vx = 0, Vy = 0;
};

struct TCIDWidths {
  double DefWidth = 1.0;
  double DefHeight = -1.0;
  double DefVY = 0;
  std::vector<TCIDWidthExcep> Exceps;
  std::vector<TCIDWidthExcepV> ExcepsV;  // from /W2
};

// The composite (Type 0) PDF font: one descendant CIDFont, an encoding
// CMap, CID widths and an optional CID-to-glyph map.
class TvnPDCIDFont : public TvnPDFont {
 public:
  TvnPDCIDFont(TvnPDBaseDoc* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
               std::string_view ATag, std::string_view AName);

  bool IsCIDFont() const override { return true; }
  // The CMap's writing mode (its /WMode, or Identity-V).
  TvnWritingMode WritingMode() const override {
    if (FCMap) return FCMap->WMode();
    return FEncodingName == "Identity-V" ? wmVertical : wmHorizontal;
  }
  int GetNextChar(std::string_view AStr, size_t AIndex, int& AProcessed, int32_t& ACode, std::string& ACharName,
                  double& ADx, double& ADy, double& AOx, double& AOy) override;
  double GetCharWidth(int32_t ACharCode) override;
  // Glyph id per CID from /CIDToGIDMap; empty: identity.
  const std::vector<uint16_t>& GetCIDToGID() const { return FCIDToGID; }
  bool HasCIDToGID() const { return FHasCIDToGID; }
  std::string GetCollection() const { return {}; }
  const TvnPDCMap* GetCMap() const { return FCMap.get(); }
  const TCIDWidths& GetWidths() const { return FWidths; }
  // The ordering of /CIDSystemInfo ("Japan1", ...); empty when none.
  const std::string& GetOrdering() const { return FOrdering; }
  // Whether GetNextChar answers Unicode values (a font without program
  // whose codes have a ToUnicode or collection map): they are drawn
  // through an installed face's character map.
  bool HasUnicodeCodes();

 private:
  double WidthOf(uint32_t ACID, double ADefault) const;
  const TCIDWidthExcepV* VerticalOf(uint32_t ACID) const;
  void ReadWidths(TvnPDBaseObject* AW);
  void ReadVerticalWidths(TvnPDBaseObject* AW2);
  // The Unicode value of the character: ToUnicode of its code (the
  // AProcessed bytes at AIndex), else the collection map of its CID; 0
  // when neither has one.
  int32_t UnicodeOf(std::string_view AStr, size_t AIndex, int AProcessed, uint16_t ACID);
  // The CID-to-Unicode map of the font's collection, read on first use.
  const TvnPDCMapParser* CollectionUnicodeMap();

  std::unique_ptr<TvnPDCMap> FCMap;
  TCIDWidths FWidths;
  std::vector<uint16_t> FCIDToGID;
  bool FHasCIDToGID = false;
  std::string FOrdering;
  std::unique_ptr<TvnPDCMapParser> FUnicodeMap;
  bool FUnicodeMapRead = false;
};
