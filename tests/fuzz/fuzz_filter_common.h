#pragma once

// Shared body of the filter harnesses: runs a filter stream over the input,
// reading with GetChar/LookChar first and in bulk after, twice (a Reset
// must give the same bytes), with a cap on the decoded size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_stream.h"
#include "pdf/objects/vn_types.h"

namespace fuzz_filters {

constexpr size_t kMaxInput = 1 << 18;
constexpr size_t kMaxOutput = 8 << 20;

inline RefPtr<TvnStream> Source(const uint8_t* data, size_t size) {
  return RefPtr<TvnStream>(TvnMemoryStream::Create(std::string(reinterpret_cast<const char*>(data), size)));
}

inline std::string Drain(TvnStream& s) {
  std::string out;
  for (int i = 0; i < 64; ++i) {
    int look = s.LookChar();
    int c = s.GetChar();
    if (look != c) abort();
    if (c < 0) return out;
    out.push_back(static_cast<char>(c));
  }
  uint8_t buf[4096];
  while (out.size() < kMaxOutput) {
    size_t n = s.Read(buf, sizeof buf);
    if (n == 0) break;
    out.append(reinterpret_cast<const char*>(buf), n);
  }
  return out;
}

// Reads the stream twice; the two passes must agree. A damaged stream may
// end in one of the toolkit's exceptions (what its callers catch); anything
// else escaping a decoder is a fault and ends the run.
inline std::string DrainTwice(TvnStream& s) {
  std::string first, second;
  try {
    s.Reset();
    first = Drain(s);
  } catch (const EQuillwork&) {
    return first;
  }
  try {
    s.Reset();
    second = Drain(s);
  } catch (const EQuillwork&) {
    abort();  // the first pass read to its end without an error
  }
  if (first.size() < kMaxOutput && first != second) abort();
  return first;
}

}  // namespace fuzz_filters
