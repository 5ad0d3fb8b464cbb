// libFuzzer harness: our inflater against zlib. Whatever zlib inflates
// completely must come out byte for byte the same, and not as damaged.
#include <zlib.h>

#include "fuzz_filter_common.h"
#include "pdf/filters/vn_flate_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > fuzz_filters::kMaxInput) return 0;
  auto s = MakeRef<TvnFlateStream>(fuzz_filters::Source(data, size), 1, 1, 1, 8, true);
  std::string ours = fuzz_filters::DrainTwice(*s);

  static std::string ref;  // allocated once: filling megabytes per run slows the fuzzer down
  ref.resize(fuzz_filters::kMaxOutput);
  z_stream zs{};
  inflateInit(&zs);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = reinterpret_cast<Bytef*>(ref.data());
  zs.avail_out = static_cast<uInt>(ref.size());
  int rc = inflate(&zs, Z_FINISH);
  size_t produced = ref.size() - zs.avail_out;
  inflateEnd(&zs);
  if (rc == Z_STREAM_END && produced < fuzz_filters::kMaxOutput) {
    if (ours.size() != produced || ours.compare(0, produced, ref, 0, produced) != 0 || s->HadError()) abort();
  }
  return 0;
}
