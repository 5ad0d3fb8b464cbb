// Real TrueType programs cut short and with bytes overwritten: every
// variant is refused or read, never a crash, a hang or a leak (the
// sanitizer build runs this too).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_ttf_handler.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

void Exercise(const std::string& AData) {
  auto stream = TvnMemoryStream::Create(AData);
  TvnFontEngine engine;
  TvnBaseFontHandler* h = nullptr;
  try {
    h = engine.CreateFontFromStream(stream.get());
  } catch (const EQuillwork&) {
    return;  // a damaged table refused with a toolkit error
  }
  if (!h) return;
  for (uint32_t g = 0; g < 300; g += 3) h->GetOutlineForGlyphID(g, 12, 150, fe_None);
  for (uint32_t c = 0x20; c < 0x250; c += 7) h->GetOutlineForCharCode(c, 10, 72, fe_Microsoft_Unicode_BMPonly);
  h->GetOutlineForGlyphName("A", 12, 72, fe_None);
  h->GetAllProperties();
}

std::string ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(TTFDamage, TruncatedAndCorruptedRealFonts) {
  const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
  int used = 0;
  for (const char* path : fonts) {
    if (!std::filesystem::exists(path)) continue;
    ++used;
    std::string data = ReadFile(path);
    std::mt19937 rng(1234);
    // Cuts at many points, denser near the start where the directory and
    // the small tables are.
    for (size_t cut : {size_t(0), size_t(5), size_t(12), size_t(30), size_t(100), size_t(300), size_t(1000)})
      Exercise(data.substr(0, std::min(cut, data.size())));
    for (int i = 1; i <= 24; ++i) Exercise(data.substr(0, data.size() * i / 25));
    // Overwritten bytes: directory entries, then anywhere.
    for (int round = 0; round < 60; ++round) {
      std::string bad = data;
      size_t span = round < 20 ? std::min<size_t>(bad.size(), 12 + 16 * 24) : bad.size();
      for (int k = 0; k < 8; ++k) bad[rng() % span] = static_cast<char>(rng());
      Exercise(bad);
    }
  }
  if (used == 0) GTEST_SKIP() << "no TrueType fonts installed";
}

}  // namespace
