// libFuzzer harness: the TvnASCII85Stream filter stream over the input.
#include "fuzz_filter_common.h"
#include "pdf/filters/vn_ascii85_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz_filters::kMaxInput) return 0;
  auto s = MakeRef<TvnASCII85Stream>(fuzz_filters::Source(data, size), true);
  fuzz_filters::DrainTwice(*s);
  return 0;
}
