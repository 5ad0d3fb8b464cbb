#include "pdf/component/vn_safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pdf/objects/vn_file_target.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace {

[[noreturn]] void Fail(const std::string& AReason, const std::string& AWhat) {
  throw EFileWriteError(AWhat + AReason, AReason);
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& AFile, const std::string& AData) {
  // A symbolic link stays: the file it names is replaced.
  std::string reason;
  const std::filesystem::path target = FindReplaceableFile(AFile, reason);
  if (target.empty()) Fail(reason, "Cannot write file \"" + AFile.string() + "\": ");
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) Fail(std::strerror(errno), "Cannot create file \"" + AFile.string() + "\". ");
  size_t done = 0;
  int error = 0;
  while (done < AData.size()) {
    const ssize_t n = ::write(fd, AData.data() + done, AData.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += size_t(n);
  }
  if (!error && ::fchmod(fd, 0644) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    Fail(std::strerror(error), "Cannot write file \"" + AFile.string() + "\". ");
  }
}

