// libFuzzer harness of the JBIG2 decoder: the input is split into a globals
// part and a page part by its first byte, then decoded to the end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/filters/jbig2/vn_jbig2_decoder.h"
#include "pdf/objects/vn_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > (1 << 20)) return 0;
  const size_t GlobalsSize = Data[0] & 1 ? std::min<size_t>(Size - 1, Data[0] >> 1) : 0;
  std::optional<std::vector<uint8_t>> Globals;
  if (Data[0] & 1) Globals = std::vector<uint8_t>(Data + 1, Data + 1 + GlobalsSize);
  std::vector<uint8_t> Page(Data + 1 + GlobalsSize, Data + Size);
  jbig2::TvnJBIG2Decoder D(std::move(Page), std::move(Globals), false);
  try {
    while (D.GetChar() >= 0) {
    }
  } catch (const EQuillwork&) {
    // What the toolkit's callers catch: the decoder's own errors belong to it.
  }
  return 0;
}
