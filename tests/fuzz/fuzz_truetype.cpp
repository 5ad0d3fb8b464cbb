// libFuzzer harness: the TrueType reader and glyph decoder on arbitrary
// bytes. Any answer is fine; crashes, hangs and leaks are not.
#include <cstdint>
#include <string>

#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_ttf_handler.h"
#include "pdf/objects/vn_base_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  auto stream = TvnMemoryStream::Create(std::string(reinterpret_cast<const char*>(data), size));
  TvnTTFHandler handler;
  try {
    if (!handler.Check(stream.get())) return 0;
  } catch (const EQuillwork&) {
    return 0;
  }
  uint32_t glyphs = handler.GetNumGlyphsOfFont();
  for (uint32_t g = 0; g < glyphs && g < 64; ++g) handler.GetOutlineForGlyphID(g, 12, 150, fe_None);
  for (uint32_t c = 0; c < 256; ++c) handler.GetOutlineForCharCode(c, 12, 150, fe_None);
  handler.GetOutlineForGlyphName(".notdef", 12, 150, fe_None);
  handler.GetAllProperties();
  return 0;
}
