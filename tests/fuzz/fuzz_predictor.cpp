// libFuzzer harness: the TIFF and PNG predictors behind the Flate filter,
// parameters from the first four input bytes.
#include "fuzz_filter_common.h"
#include "pdf/filters/vn_flate_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > fuzz_filters::kMaxInput) return 0;
  static const int kBits[] = {1, 2, 4, 8, 16, 3, 0, 32};
  int predictor = data[0] % 2 ? 2 : 10 + data[0] % 6;
  int colors = 1 + data[1] % 5;
  int bits = kBits[data[2] % 8];
  int columns = 1 + data[3] * 7;
  auto s = MakeRef<TvnFlateStream>(fuzz_filters::Source(data + 4, size - 4), predictor, columns, colors, bits, true);
  fuzz_filters::DrainTwice(*s);
  return 0;
}
