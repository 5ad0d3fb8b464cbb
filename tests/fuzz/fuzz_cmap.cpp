// libFuzzer harness: a CMap program (as embedded in a PDF) parsed and used
// to decode its own bytes as a shown string. usecmap names look in an empty
// folder first and then in the system CMap tree, as in a real document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/graphics/vn_pd_cmap.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    RefPtr<TvnMemoryStream> s = TvnMemoryStream::Create(text);
    auto cmap = TvnPDCMap::MakeCMapFromStream(s.get(), "", "Fuzz", "/nonexistent/");
    if (!cmap) return 0;
    const std::string shown = text.substr(0, 512);
    for (size_t i = 0; i < shown.size();) {
      int processed = 0;
      cmap->GetCID(shown, i, processed, (i & 1) != 0);
      if (processed < 1) __builtin_trap();  // the decoder must always move on
      i += static_cast<size_t>(processed);
    }
    const TvnPDCMapParser* p = cmap->CMapParser();
    for (int64_t c : {0LL, 0x41LL, 0xFFFFLL, 0xFFFFFFFFLL}) {
      p->GetCode(c);
      p->IsSingleByteCodeRange(c);
    }
  } catch (const EQuillwork&) {
  }
  return 0;
}
