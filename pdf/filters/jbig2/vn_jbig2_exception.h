// The error of the JBIG2 decoder: one of the toolkit's exceptions, with a
// message, so that a damaged image reaches the reader like any other
// stream error.
#pragma once

#include <string>

#include "pdf/objects/vn_types.h"

namespace jbig2 {

class TvnJBIG2Exception : public ::EQuillwork {
 public:
  explicit TvnJBIG2Exception(const std::string& AMessage) : ::EQuillwork(AMessage) {}
  const char* ClassName() const noexcept override { return "TvnJBIG2Exception"; }
};

[[noreturn]] inline void Fail(const std::string& AMessage) { throw TvnJBIG2Exception(AMessage); }

}  // namespace jbig2
