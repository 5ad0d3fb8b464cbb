#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/fonts/vn_glyph_names.h"

// Measuring text the way the screen shows it: the installed face that
// fontconfig finds for a font description, at its size in points on a
// 96-dpi screen, with hinted whole-pixel advances. Thread-safe (FreeType
// state per thread).

struct TvnTextExtent {
  int32_t Width = 0;   // pixels: the sum of the advances
  int32_t Height = 0;  // pixels: ascent plus descent of the face
};

// The extent of Windows-1252 text in AFont; zero without a face.
TvnTextExtent MeasureText(std::string_view AAnsiText, const vnFont::TvnFont& AFont);

// The font descriptor flags of AFont's installed face (FaceFontFlags); 32
// without a face.
int32_t ComputeFontFlags(const vnFont::TvnFont& AFont);

// Pixels of a 96-dpi screen in points, rounded to the nearest integer
// (halves to the even neighbour).
int32_t PixelsToPoints(double APixels);
