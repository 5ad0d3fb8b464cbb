#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pdf/fonts/engine/vn_font_engine.h"

class TvnPDFont;

// One glyph of a font as the resolver found it.
struct TvnResolvedGlyph {
  // The program that answered (embedded, FreeType over the embedded one,
  // or an installed face); lent, null when the font has none.
  TvnBaseFontHandler* Program = nullptr;
  // The glyph index when the glyph was found by index, else -1.
  int32_t GlyphId = -1;
  // The outline at TvnGlyphResolver::kGlyphSize (units per em: device units
  // at that size, y downwards, origin at the glyph origin); null when the
  // font has no glyph for the code or it is empty (a space). Shared and
  // never changed, so it may outlive the resolver.
  std::shared_ptr<const TvnGlyphDrawingData> Outline;
  // The font's width of the code, as the text advances by it.
  double Advance = 0;
  // The characters the glyph stands for without a ToUnicode map: the
  // glyph name's value, else the code (see TvnGlyphResolver::TextOf).
  std::u16string Unicode;
};

// Maps a document's font codes to glyphs: chooses each font's program once
// (its embedded program through the font engine, else FreeType; for a font
// without one the installed face fontconfig matches) and keeps every glyph
// it resolved per font, so the devices drawing or reading the pages of a
// document ask for a glyph once. Installed faces are found and parsed once
// per process and shared by every resolver of every thread: a face is only
// read under its own lock and its outlines are copied out, so what a
// resolver answers never depends on what other threads do.
//
// Fonts are known by their object number in the file (a font dictionary
// written directly into its resources by its address and name; a font
// without object by its name and style), never by the address of the font
// wrapper: the objects of a page may be freed once it is drawn and read
// again for the next. One resolver serves one document. Thread-safe.
class TvnGlyphResolver {
 public:
  // Outlines are made at this size: 1000 units per em.
  static constexpr float kGlyphSize = 1000.0f;
  // Glyphs kept per font; past it the font's glyphs start over.
  static constexpr size_t kMaxGlyphsPerFont = 65536 + 256;
  // Fonts kept; past it the resolver starts over.
  static constexpr size_t kMaxFonts = 4096;

  TvnGlyphResolver();
  ~TvnGlyphResolver();
  TvnGlyphResolver(const TvnGlyphResolver&) = delete;
  TvnGlyphResolver& operator=(const TvnGlyphResolver&) = delete;

  // The glyph drawn for ACode (as the interpreter hands it to DrawChar:
  // for a simple font the Unicode value of the code's glyph name, else its
  // byte; for a CID font the CID or the raw code) and its glyph name.
  TvnResolvedGlyph Resolve(TvnPDFont* AFont, int ACode, const std::string& ACharName);
  // The font's program (null when there is none: a Type 3 font, or no
  // program and no installed face).
  TvnBaseFontHandler* ProgramFor(TvnPDFont* AFont);
  // Forgets every font (their programs and glyphs); installed faces stay.
  void Clear();
  size_t FontCount() const;

  // The text of a glyph: the ToUnicode map's value for AStringCode (the
  // code as the string holds it: the byte of a simple font) unless that
  // code is 32 or the map has none; else the Unicode value of the glyph
  // name ("uniXXXX" and the like too); else ACode (the code DrawChar got)
  // as a character. Empty for code 0.
  static std::u16string TextOf(TvnPDFont* AFont, uint32_t AStringCode, int ACode, const std::string& ACharName);

  // The ToUnicode map's text for AStringCode; empty when the font has no
  // map, the map has no value for the code or the code is 32.
  static std::u16string MappedText(TvnPDFont* AFont, uint32_t AStringCode);
  // The character the font's program maps to glyph AGlyphId (the lowest
  // Unicode value of its Unicode character map); 0 when none does.
  uint32_t ProgramUnicode(TvnPDFont* AFont, uint32_t AGlyphId);

  // Number of installed faces parsed by this process so far.
  static size_t InstalledFaceCount();

 private:
  struct TFont;
  using TFontKey = std::pair<const void*, std::string>;
  static TFontKey FontKey(TvnPDFont* AFont);
  TFont& FontFor(TvnPDFont* AFont);
  void ChooseProgram(TvnPDFont* AFont, TFont& AEntry);
  TvnBaseFontHandler* FreeTypeFor(TvnStream* AStream);
  // The glyph of one key of AEntry's program (or its FreeType fallback).
  TvnResolvedGlyph Lookup(TvnPDFont* AFont, TFont& AEntry, TvnBaseFontHandler* AProgram, int ACode,
                          const std::string& ACharName);

  mutable std::mutex FLock;
  std::unique_ptr<TvnFontEngine> FEngine;
  std::vector<std::unique_ptr<TvnBaseFontHandler>> FOwnSources;  // FreeType sources
  std::map<TFontKey, std::unique_ptr<TFont>> FFonts;
};
