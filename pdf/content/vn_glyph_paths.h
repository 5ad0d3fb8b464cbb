#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "pdf/fonts/vn_font_engine.h"

class TvnCanvas;

// Glyph outlines of the font programs turned into cairo paths and kept per
// handler, size and glyph, so that a page drawing the same letter a
// thousand times builds its path once. Paths are in the outline's units:
// device units at the requested size, x to the right, y downwards, origin
// at the glyph origin; they are filled with the even-odd rule.
class TvnGlyphPathCache {
 public:
  enum TvnGlyphKey { gkGlyphId, gkCharCode, gkName };

  TvnGlyphPathCache();
  ~TvnGlyphPathCache();
  TvnGlyphPathCache(const TvnGlyphPathCache&) = delete;
  TvnGlyphPathCache& operator=(const TvnGlyphPathCache&) = delete;

  // The glyph's path (owned by the cache, valid until Clear or the cache's
  // end), or null when the handler has no such glyph or its outline is
  // empty. Font-program errors answer null.
  const cairo_path_t* Get(TvnBaseFontHandler* AHandler, TvnGlyphKey AKind, uint32_t ACode, const std::string& AName,
                          float ASize, TvnFontEncoding AEncoding);
  // Builds a path from an outline (shapes with their transforms applied).
  static cairo_path_t* BuildPath(const TvnGlyphDrawingData& AData);
  // Appends APath to the canvas's current path, each point mapped through
  // AToUser (glyph units to the canvas's user space) first.
  static void AppendPath(TvnCanvas& ACanvas, const cairo_path_t* APath, const cairo_matrix_t& AToUser);
  void Clear();
  size_t Count() const { return FPaths.size(); }
  // Paths kept at most; the cache starts over when full.
  static constexpr size_t kMaxCachedGlyphs = 8192;

 private:
  using Key = std::tuple<TvnBaseFontHandler*, int, uint32_t, std::string, float, int>;
  std::map<Key, cairo_path_t*> FPaths;
};
