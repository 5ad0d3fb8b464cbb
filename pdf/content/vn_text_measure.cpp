#include "pdf/content/vn_text_measure.h"

#include <cmath>
#include <mutex>

#include "pdf/fonts/vn_font_processor.h"
#include "pdf/fonts/vn_system_fonts.h"

namespace {

// Bounds what is kept: a page names a handful of fonts and measures a
// handful of texts; a hostile one cannot grow the maps for ever.
constexpr size_t kMaxKeptWidths = 4096;
constexpr size_t kMaxKeptFaces = 256;

// The face that measures font names the installed fonts do not know.
constexpr const char* kUnknownFontFace = "Arial";

// Name and style: one face serves every size.
using TFaceKey = std::pair<std::string, uint8_t>;

// The installed faces a measurer reads, kept for the whole process: finding
// and reading a system font file costs far more than measuring with it, and
// every page of a document (and every document) asks for the same few. A
// face measures the same whoever asks, so one lock around the measurement
// is all the sharing needs.
struct TSharedFaces {
  std::mutex Lock;
  std::map<TFaceKey, std::unique_ptr<TvnFontProcessor>> Faces;
};

TSharedFaces& SharedFaces() {
  static TSharedFaces faces;
  return faces;
}

// The width of AText in points at the font's size, 0 when no face is found.
double PointsWidth(const TFaceKey& AKey, const std::u16string& AText, const vnFont::TvnFont& AFont) {
  const int32_t size = AFont.GetSize();
  if (size == 0 || size < -(1 << 20) || size > (1 << 20)) return 0;
  TSharedFaces& shared = SharedFaces();
  std::lock_guard<std::mutex> lock(shared.Lock);
  auto face = shared.Faces.find(AKey);
  if (face == shared.Faces.end()) {
    if (shared.Faces.size() >= kMaxKeptFaces) shared.Faces.clear();
    uint8_t error = 0;
    auto processor = std::make_unique<TvnFontProcessor>(AFont, error);
    face = shared.Faces.emplace(AKey, error == TvnFontProcessor::kNoError ? std::move(processor) : nullptr).first;
  }
  if (!face->second) return 0;
  std::u32string text;
  text.reserve(AText.size());
  for (char16_t c : AText) text.push_back(c);
  return face->second->GetTextWidthAt(text, static_cast<uint32_t>(size < 0 ? -size : size));
}

}  // namespace

TvnFreeTypeTextMeasurer::TvnFreeTypeTextMeasurer() = default;
TvnFreeTypeTextMeasurer::~TvnFreeTypeTextMeasurer() = default;

int32_t TvnFreeTypeTextMeasurer::TextWidthOf(const std::u16string& AText, const vnFont::TvnFont& AFont) {
  TKey key{AFont.GetName(), AFont.GetStyle(), AFont.GetSize()};
  auto cached = FWidths.find({key, AText});
  if (cached != FWidths.end()) return cached->second;

  int32_t width = 0;
  // A screen font of N points is a whole number of pixels high: N x 96 / 72
  // rounded. The face measures whole units at that size, so measuring it
  // at that many points gives the screen's pixels: hinted and rounded at
  // the pixel size the screen uses, not at 72 dpi and scaled afterwards.
  const int64_t size = AFont.GetSize();
  vnFont::TvnFont screen = AFont;
  screen.SetSize(static_cast<int32_t>(size < 0 ? -((-size * 96 + 36) / 72) : (size * 96 + 36) / 72));
  // A screen's font mapper gives a name it has no face for the face of
  // "Arial", not fontconfig's default (whose space is wider): words set
  // with narrow gaps would read as one.
  if (!IsKnownSystemFont(AFont.GetName(), AFont.GetStyle() & vnFont::fsBold, AFont.GetStyle() & vnFont::fsItalic))
    screen.SetName(kUnknownFontFace);
  const double pixels = PointsWidth({screen.GetName(), screen.GetStyle()}, AText, screen);
  if (std::isfinite(pixels) && pixels > 0 && pixels < 1e9) width = static_cast<int32_t>(std::lround(pixels));
  if (FWidths.size() >= kMaxKeptWidths) FWidths.clear();
  FWidths.emplace(std::make_pair(std::move(key), AText), width);
  return width;
}
