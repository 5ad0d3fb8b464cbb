#pragma once

// While it lives, no file of this process may grow past ABytes: a write
// there fails with EFBIG ("File too large"). The signal such a write
// raises is ignored as the program ignores it from its start.

#include <sys/resource.h>

#include "foundation/file_writer.h"

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t ABytes) {
    TFileWriter::IgnoreFileSizeSignal();
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    rlimit limit = FSaved;
    limit.rlim_cur = ABytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &FSaved); }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FSaved{};
};
