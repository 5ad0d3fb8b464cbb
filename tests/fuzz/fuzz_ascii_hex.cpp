// libFuzzer harness: the TvnASCIIHexStream filter stream over the input.
#include "fuzz_filter_common.h"
#include "pdf/filters/vn_ascii_hex_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz_filters::kMaxInput) return 0;
  auto s = MakeRef<TvnASCIIHexStream>(fuzz_filters::Source(data, size));
  fuzz_filters::DrainTwice(*s);
  return 0;
}
