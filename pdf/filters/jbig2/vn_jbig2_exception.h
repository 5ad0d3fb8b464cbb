// The error of the JBIG2 decoder: a plain exception with a message.
#pragma once

#include <stdexcept>
#include <string>

namespace jbig2 {

class TvnJBIG2Exception : public std::runtime_error {
public:
  explicit TvnJBIG2Exception(const std::string& AMessage) : std::runtime_error(AMessage) {}
};

[[noreturn]] inline void Fail(const std::string& AMessage) { throw TvnJBIG2Exception(AMessage); }

}  // namespace jbig2
