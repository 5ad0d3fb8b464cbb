// libFuzzer harness: the TvnLZWStream filter stream over the input, with
// EarlyChange from the first byte.
#include "fuzz_filter_common.h"
#include "pdf/filters/vn_lzw_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > fuzz_filters::kMaxInput) return 0;
  auto s = MakeRef<TvnLZWStream>(fuzz_filters::Source(data + 1, size - 1), true, 1, 1, 1, 8, data[0] & 1);
  fuzz_filters::DrainTwice(*s);
  return 0;
}
