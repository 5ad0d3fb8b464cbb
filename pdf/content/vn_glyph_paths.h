#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/fonts/engine/vn_font_engine.h"

class TvnCanvas;

// A glyph's coverage in device pixels (A8), drawn once and then only
// composited: filling every glyph's outline anew is most of a text page's
// cost.
struct TvnGlyphMask {
  // Width x Height coverage bytes, rows top-down, no padding.
  std::vector<uint8_t> Data;
  // Top-left pixel relative to the pixel holding the glyph origin.
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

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
  // The path of a resolved glyph's outline (kept per outline, which the
  // cache holds on to); null for an outline that draws nothing.
  const cairo_path_t* ForOutline(std::shared_ptr<const TvnGlyphDrawingData> AOutline);
  // Builds a path from an outline (shapes with their transforms applied).
  static cairo_path_t* BuildPath(const TvnGlyphDrawingData& AData);
  // Appends APath to the canvas's current path, each point mapped through
  // AToUser (glyph units to the canvas's user space) first.
  static void AppendPath(TvnCanvas& ACanvas, const cairo_path_t* APath, const cairo_matrix_t& AToUser);
  // APath's coverage through AGlyphToDevice (glyph units to device pixels),
  // drawn at the sub-pixel phase of the glyph origin (kPhases steps) and kept per path,
  // matrix and phase. AOriginX/Y answer the device pixel the mask's Left
  // and Top count from. Null when the glyph is too large for a mask or
  // the matrix is unusable: such glyphs are filled as paths.
  std::shared_ptr<const TvnGlyphMask> Mask(const cairo_path_t* APath, const cairo_matrix_t& AGlyphToDevice,
                                           bool AAntiAlias, int& AOriginX, int& AOriginY);
  void Clear();
  size_t Count() const { return FPaths.size() + FOutlinePaths.size(); }
  size_t MaskCount() const { return FMasks.size(); }
  // Paths kept at most; the cache starts over when full.
  static constexpr size_t kMaxCachedGlyphs = 8192;
  // Largest glyph drawn through a mask, in pixels either way.
  static constexpr int kMaxMaskSide = 256;
  // Sub-pixel positions a glyph is drawn at, either way.
  static constexpr int kPhases = 8;
  // Mask pixels kept at most; the masks start over when they exceed it.
  static constexpr int64_t kMaxMaskBytes = int64_t(32) << 20;

 private:
  using Key = std::tuple<TvnBaseFontHandler*, int, uint32_t, std::string, float, int>;
  std::map<Key, cairo_path_t*> FPaths;
  struct TOutlinePath {
    std::shared_ptr<const TvnGlyphDrawingData> Outline;
    cairo_path_t* Path;
  };
  std::map<const TvnGlyphDrawingData*, TOutlinePath> FOutlinePaths;
  using MaskKey = std::tuple<const cairo_path_t*, int64_t, int64_t, int64_t, int64_t, int, int, bool>;
  std::map<MaskKey, std::shared_ptr<const TvnGlyphMask>> FMasks;
  int64_t FMaskBytes = 0;
  // Where masks are drawn, made on the first one and kept.
  cairo_surface_t* FScratch = nullptr;
  cairo_t* FScratchCr = nullptr;
};

// The glyph masks of one text operator, put together into one coverage
// and painted with one cairo call.
class TvnGlyphRun {
 public:
  // AX/AY: device pixel of the mask's top-left corner.
  void Add(std::shared_ptr<const TvnGlyphMask> AMask, int AX, int AY);
  bool Empty() const { return FItems.empty(); }
  // Paints ACr's current source through the run's coverage (device
  // pixels, the clip honoured), only inside the AWidth x AHeight surface;
  // empties the run.
  void Paint(cairo_t* ACr, int AWidth, int AHeight);
  void Clear() { FItems.clear(); }

 private:
  struct TItem {
    std::shared_ptr<const TvnGlyphMask> Mask;
    int X, Y;
  };
  std::vector<TItem> FItems;
};
