// libFuzzer harness: the Type 1 program reader (PFA, PFB, eexec) and the
// Type 1 charstring interpreter on arbitrary bytes. Inputs that do not start
// like a Type 1 program get a PFA header in front so that the parser is
// reached. Any answer is fine; crashes, hangs and leaks are not.
#include <cstdint>
#include <string>

#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_type1_handler.h"
#include "pdf/objects/vn_base_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  std::string program(reinterpret_cast<const char*>(data), size);
  if (size > 0 && data[0] != 0x80 && data[0] != '%') program = "%!FontType1-1.0: Fuzz\n" + program;
  auto stream = TvnMemoryStream::Create(program);
  TvnType1PFBHandler handler;
  try {
    if (!handler.Check(stream.get())) return 0;
    int n = 0;
    for (const auto& [name, bytes] : handler.GetCharStringsDict()) {
      handler.GetOutlineForGlyphName(name, 50, 72, fe_None);
      if (++n == 64) break;
    }
    for (uint32_t c = 0; c < 256; ++c) handler.GetOutlineForCharCode(c, 50, 72, fe_None);
    handler.GetAllProperties();
  } catch (const EQuillwork&) {
  }
  return 0;
}
