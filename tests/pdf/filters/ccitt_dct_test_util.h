#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/filters/ccitt_fax_decoder.h"

namespace pdf_filters::test {

// A reader over a byte vector, in chunks of `chunk` bytes (to exercise the
// refill paths of the decoders).
inline CcittFaxDecoder::ReadFn SpanReader(const std::vector<uint8_t>& data, size_t chunk = 4096) {
  auto pos = std::make_shared<size_t>(0);
  return [&data, pos, chunk](uint8_t* buf, size_t cap) -> size_t {
    size_t n = std::min({cap, chunk, data.size() - *pos});
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(*pos), n, buf);
    *pos += n;
    return n;
  };
}

// Packs a string of '0'/'1' (other characters ignored) into bytes, padded
// with zero bits.
std::vector<uint8_t> PackBits(const std::string& bits);

// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

bool ToolExists(const char* name);
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& data);

}  // namespace pdf_filters::test
