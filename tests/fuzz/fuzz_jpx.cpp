// libFuzzer harness of the JPEG 2000 decoding: OpenJPEG behind our header
// checks, component mapping and sample conversion.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/filters/jpx_image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;  // input cap
  // The first byte picks the output size asked for and the flags.
  const int side = 1 << (data[0] & 7);
  const bool smaskInData = (data[0] & 8) != 0;
  const bool indexValues = (data[0] & 16) != 0;
  pdf_filters::TvnJpxImage image;
  std::string error;
  pdf_filters::DecodeJpx(data + 1, size - 1, side, side, smaskInData, indexValues, image, error);
  return 0;
}
