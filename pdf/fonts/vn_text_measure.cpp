/*
 * Measures text and derives font flags from the installed face that FindSystemFont picks for a
 * font's name and style, opened through FreeType. FaceOf resolves that face and keeps it open in a
 * per-thread cache keyed by file and face index, so repeated calls on one thread reuse the same
 * FT_Face. MeasureText sizes the face at 96 dpi and sums whole-pixel glyph advances, and
 * PixelsToPoints converts back with the same dpi.
 */
#include "pdf/fonts/vn_text_measure.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <string>

#include "pdf/fonts/vn_face_metrics.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/vn_methods.h"

namespace {

constexpr FT_UInt kScreenDpi = 96;

// FreeType library and opened faces of this thread.
struct TFaceCache {
  FT_Library Library = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> Faces;
  TFaceCache() {
    // A failed init leaves Library null, and Get then answers nullptr for every request.
    if (FT_Init_FreeType(&Library)) Library = nullptr;
  }
  ~TFaceCache() {
    for (auto& [key, face] : Faces)
      if (face) FT_Done_Face(face);
    if (Library) FT_Done_FreeType(Library);
  }
  FT_Face Get(const std::string& APath, int AIndex) {
    auto key = std::make_pair(APath, AIndex);
    auto it = Faces.find(key);
    if (it != Faces.end()) return it->second;
    FT_Face face = nullptr;
    // Failures are cached as well: a file that fails to open, or the empty path FindSystemFont
    // gives when nothing was found, maps to nullptr and is not tried again on this thread.
    if (!Library || APath.empty() || FT_New_Face(Library, APath.c_str(), AIndex, &face)) face = nullptr;
    Faces.emplace(key, face);
    return face;
  }
};

FT_Face FaceOf(const vnFont::TvnFont& AFont) {
  // One cache per thread, so faces are never shared between threads and need no lock; they are
  // released when the thread ends.
  thread_local TFaceCache cache;
  const TvnSystemFontFile file =
      FindSystemFont(AFont.GetName(), AFont.GetStyle() & vnFont::fsBold, AFont.GetStyle() & vnFont::fsItalic);
  return cache.Get(file.Path, file.FaceIndex);
}

}  // namespace

TvnTextExtent MeasureText(std::string_view AAnsiText, const vnFont::TvnFont& AFont) {
  TvnTextExtent out;
  FT_Face face = FaceOf(AFont);
  const int32_t size = std::abs(AFont.GetSize());
  // The size counts by its magnitude; zero or more than 100000 points yields a zero extent, which
  // also keeps size * 64 well inside FT_F26Dot6.
  if (!face || size <= 0 || size > 100000) return out;
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, kScreenDpi, kScreenDpi)) return out;
  // Metrics are 26.6 fixed point: adding 32 and shifting by 6 rounds to the nearest pixel, e.g.
  // 1000 (15.625 px) + 32 = 1032, >> 6 = 16.
  out.Height = static_cast<int32_t>((face->size->metrics.ascender - face->size->metrics.descender + 32) >> 6);
  const std::u16string text = vnMethods::AnsiToWide(AAnsiText);
  int64_t width = 0;
  for (char16_t c : text) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    // A glyph that fails to load adds nothing; a character the face lacks maps to glyph 0, whose
    // advance is still counted.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT)) continue;
    width += (face->glyph->advance.x + 32) >> 6;
  }
  out.Width = static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
  return out;
}

int32_t ComputeFontFlags(const vnFont::TvnFont& AFont) { return FaceFontFlags(FaceOf(AFont)); }

int32_t PixelsToPoints(double APixels) {
  const double v = APixels / kScreenDpi * 72;
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return 0;
  return static_cast<int32_t>(std::nearbyint(v));  // the default rounding mode: halves to even
}
