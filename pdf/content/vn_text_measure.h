#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "pdf/fonts/vn_glyph_names.h"

class TvnFontProcessor;

// Widths of text in a font description as a screen measures them: whole
// pixels at 96 dots per inch. The text devices compare these widths with
// page coordinates to tell word and column gaps.
class TvnTextMeasurer {
 public:
  virtual ~TvnTextMeasurer() = default;
  virtual int32_t TextWidthOf(const std::u16string& AText, const vnFont::TvnFont& AFont) = 0;
};

// Measures with FreeType through fontconfig's match for the description's
// name and style (bold, italic), or for "Arial" when fontconfig does not
// know the name (IsKnownSystemFont), as a 96-dpi screen does: at the whole
// pixel height of its size in points, each advance hinted and rounded to a
// whole pixel. A face that cannot be found measures 0. The faces are kept
// for the whole process and shared by every measurer; the widths a
// measurer has given are kept for its own lifetime. One measurer serves one
// thread at a time.
class TvnFreeTypeTextMeasurer : public TvnTextMeasurer {
 public:
  TvnFreeTypeTextMeasurer();
  ~TvnFreeTypeTextMeasurer() override;
  TvnFreeTypeTextMeasurer(const TvnFreeTypeTextMeasurer&) = delete;
  TvnFreeTypeTextMeasurer& operator=(const TvnFreeTypeTextMeasurer&) = delete;

  int32_t TextWidthOf(const std::u16string& AText, const vnFont::TvnFont& AFont) override;

 private:
  using TKey = std::tuple<std::string, uint8_t, int32_t>;
  std::map<std::pair<TKey, std::u16string>, int32_t> FWidths;
};
