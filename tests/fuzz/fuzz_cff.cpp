// libFuzzer harness: the CFF reader (plain and CID-keyed) and the Type 2
// charstring interpreter on arbitrary bytes. Any answer is fine; crashes,
// hangs and leaks are not.
#include <cstdint>
#include <string>

#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/objects/vn_base_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  auto stream = TvnMemoryStream::Create(std::string(reinterpret_cast<const char*>(data), size));
  TvnType1CFFHandler plain;
  TvnCIDFontHandler cid;
  try {
    if (plain.Check(stream.get())) {
      for (uint32_t g = 0; g < 64; ++g) plain.GetOutlineForGlyphID(g, 50, 72, fe_None);
      for (uint32_t c = 0; c < 256; ++c) plain.GetOutlineForCharCode(c, 50, 72, fe_None);
      plain.GetOutlineForGlyphName(".notdef", 50, 72, fe_None);
      plain.GetAllProperties();
    }
  } catch (const EQuillwork&) {
  }
  try {
    if (cid.Check(stream.get())) {
      for (uint32_t c = 0; c < 64; ++c) cid.GetOutlineForGlyphID(c, 50, 72, fe_None);
      cid.GetAllProperties();
    }
  } catch (const EQuillwork&) {
  }
  return 0;
}
