#include "pdf/content/vn_text_measure.h"

#include <cmath>

#include "pdf/fonts/vn_font_processor.h"

namespace {

// Bounds what one measurer keeps: a page names a handful of fonts and
// measures a handful of texts; a hostile one cannot grow the maps for ever.
constexpr size_t kMaxKeptWidths = 4096;
constexpr size_t kMaxKeptFaces = 256;

}  // namespace

TvnFreeTypeTextMeasurer::TvnFreeTypeTextMeasurer() = default;
TvnFreeTypeTextMeasurer::~TvnFreeTypeTextMeasurer() = default;

int32_t TvnFreeTypeTextMeasurer::TextWidthOf(const std::u16string& AText, const vnFont::TvnFont& AFont) {
  TKey key{AFont.GetName(), AFont.GetStyle(), AFont.GetSize()};
  auto cached = FWidths.find({key, AText});
  if (cached != FWidths.end()) return cached->second;

  auto face = FFaces.find(key);
  if (face == FFaces.end()) {
    if (FFaces.size() >= kMaxKeptFaces) FFaces.clear();
    uint8_t error = 0;
    auto processor = std::make_unique<TvnFontProcessor>(AFont, error);
    face = FFaces.emplace(key, error == TvnFontProcessor::kNoError ? std::move(processor) : nullptr).first;
  }
  int32_t width = 0;
  if (face->second) {
    std::u32string text;
    text.reserve(AText.size());
    for (char16_t c : AText) text.push_back(c);
    // The face measures in points at the size; the screen counts pixels.
    const double pixels = face->second->GetTextWidth(text) * 96.0 / 72.0;
    if (std::isfinite(pixels) && pixels > 0 && pixels < 1e9) width = static_cast<int32_t>(std::lround(pixels));
  }
  if (FWidths.size() >= kMaxKeptWidths) FWidths.clear();
  FWidths.emplace(std::make_pair(std::move(key), AText), width);
  return width;
}
