#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/vn_pd_font.h"
#include "pdf/fonts/vn_text_shaping.h"
#include "pdf/graphics/vn_pd_cmap.h"

#include "pdf/fonts/vn_font_processor.h"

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
  TvnPDCIDFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject,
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
  // The Unicode value of the character at AIndex of AStr: ToUnicode of its
  // code, else the collection's map of its CID; 0 when neither has one.
  int32_t CharUnicode(std::string_view AStr, size_t AIndex);

  // Writer side (vn_pd_cid_font_writer.cpp): a font for shaped text, its
  // codes the glyph ids of one installed face (AFontFile, AFaceIndex; the
  // face of the description's name when empty). A standard 14 name whose
  // own face that is takes the built-in metrics and ComputeFontFlags; any
  // other face its metrics from a font processor. The face's program is
  // embedded when it is a TrueType or an OpenType-CFF face within
  // kMaxFontProgramSize. Without a usable face a font of another name has
  // no name and writes nothing.
  TvnPDCIDFont(TvnPDObjectHolder* AParentDoc, TvnPDElement* AParentElement, const vnFont::TvnFont& AFont,
               const std::string& AFontFile = {}, int32_t AFaceIndex = 0);
  ~TvnPDCIDFont() override;
  // Writes the Type 0 dictionary (the base object), its descendant, the
  // descriptor, an empty ToUnicode stream and the program as new objects.
  // Nothing when the font has a base object.
  void CreateFontDict();
  // The descendant font (CIDFontType2, or CIDFontType0 for a CFF program)
  // with its descriptor, as new objects; a reference to it. None while the
  // font has no base object.
  std::unique_ptr<TvnPDIndirectRef> WriteDescendentDict();
  // The font descriptor as a new object, without the program; a reference
  // to it. None for a font without a name (nothing to describe).
  std::unique_ptr<TvnPDIndirectRef> WriteFontDescriptor();
  // Records the glyphs of one shaped run: id, width (glyph units) and the
  // characters it stands for; a glyph recorded before keeps its record.
  void ProcessUniscribe(const std::u16string& AText, const TvnGlyphInfoList& ACIDGlyphList);
  void Update() override;
  // Replaces /W and the ToUnicode map by what is recorded.
  void UpdateCIDFontDict();
  // Forgets the glyphs recorded (the destructor's first step).
  void FreeUnicribeList() { FRecorded.clear(); }
  // Width of text in points at the description's size.
  double GetWidth(const std::u16string& AText, const vnFont::TvnFont& AFont);
  // Height of text in points: the font processor's advance height of its
  // first character; without a usable processor the screen measure.
  double GetHeight(const std::u16string& AText, const vnFont::TvnFont& AFont);
  // Underline position and thickness of the face, as the font processor
  // gave them (writer side).
  double GetUnderscorePosition() const { return FUnderscorePosition; }
  void SetUnderscorePosition(double AValue) { FUnderscorePosition = AValue; }
  double GetUnderscoreSize() const { return FUnderscoreSize; }
  void SetUnderscoreSize(double AValue) { FUnderscoreSize = AValue; }
  // The width recorded for a glyph (glyph units); 0 when none.
  int32_t GetRecordedWidth(uint16_t AGlyph) const;
  bool IsEmbedded() const { return FProgramNumber != 0; }
  // The program written is an OpenType font with CFF outlines.
  bool IsCFFProgram() const { return FProgramIsCFF; }
  // The ToUnicode text written by the last update.
  const std::string& GetToUnicodeText() const { return FToUnicodeText; }

 private:
  double WidthOf(uint32_t ACID, double ADefault) const;
  const TCIDWidthExcepV* VerticalOf(uint32_t ACID) const;
  // Writes the face's program and names it in the descriptor.
  void EmbedFontProgram();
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

  // Writer side.
  struct TRecordedGlyph {
    int32_t Width = 0;
    std::u16string Text;
  };
  std::map<uint16_t, TRecordedGlyph> FRecorded;
  std::unique_ptr<TvnFontProcessor> FFontProcObj;
  std::string FProgram;          // the face's file, when it can be embedded
  bool FProgramIsCFF = false;    // FProgram is OpenType with CFF outlines
  uint32_t FProgramNumber = 0;   // its stream object
  TvnPDDictionary* FDescendant = nullptr;  // lent from the document
  TvnPDDictionary* FDescriptor = nullptr;  // lent from the document
  TvnPDStream* FToUnicodeStream = nullptr;
  std::string FToUnicodeText;
  double FUnderscorePosition = 0;
  double FUnderscoreSize = 0;
};

class TvnPD8bitFont;

// The fonts the content writer and the field writers made for new text in
// one document. A composite font per face: every page that shows text in a
// face refers to the same font dictionary, and the font keeps one record of
// the glyphs drawn with it. A simple font per description (see
// SimpleFont): every page, stamp and field that writes single-byte text in
// it refers to one dictionary, descriptor, program and ToUnicode map.
class TvnPDWriterFonts {
 public:
  TvnPDWriterFonts();
  ~TvnPDWriterFonts();
  TvnPDWriterFonts(const TvnPDWriterFonts&) = delete;
  TvnPDWriterFonts& operator=(const TvnPDWriterFonts&) = delete;

  TvnPDCIDFont* Find(const std::string& AKey) const {
    auto it = FFonts.find(AKey);
    return it == FFonts.end() ? nullptr : it->second.get();
  }
  TvnPDCIDFont* Add(const std::string& AKey, std::unique_ptr<TvnPDCIDFont> AFont) {
    return (FFonts[AKey] = std::move(AFont)).get();
  }
  // Writes every composite font's widths and ToUnicode map.
  void Update() {
    for (auto& [key, font] : FFonts) font->UpdateCIDFontDict();
  }
  // The simple font of ADoc for text in AFont, made on first use: one per
  // name, bold and italic, declared encoding and program (font file name
  // or stream bytes); size, colour, underline and strike-out are drawn by
  // the text and do not change the font. Its dictionary is written when a
  // page first names it. Its widths and ToUnicode map cover every code from
  // 32 to 255, so text of any page reads right in it.
  TvnPD8bitFont* SimpleFont(TvnPDObjectHolder* ADoc, const vnFont::TvnFont& AFont);

 private:
  struct TSimpleFont;
  std::map<std::string, std::unique_ptr<TvnPDCIDFont>> FFonts;
  std::vector<std::unique_ptr<TSimpleFont>> FSimpleFonts;
};
