#include "pdf/objects/vn_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

std::string TvnOpenedFile::Reason() const {
  if (NotRegular) return kNotRegularFileText;
  return std::strerror(Error != 0 ? Error : EBADF);
}

TvnOpenedFile OpenRegularFile(const std::filesystem::path& APath, bool AWrite) {
  TvnOpenedFile out;
  struct stat st {};
  // Looked at first: what is no regular file is never opened (opening a
  // device may act on it).
  if (::stat(APath.c_str(), &st) != 0) {
    out.Error = errno;
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.NotRegular = true;
    return out;
  }
  // Without waiting, should a FIFO have taken the name since, and looked
  // at again through the descriptor.
  int fd;
  do {
    fd = ::open(APath.c_str(), (AWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    out.Error = errno;
    return out;
  }
  if (::fstat(fd, &st) != 0) {
    out.Error = errno;
    ::close(fd);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.NotRegular = true;
    ::close(fd);
    return out;
  }
  // A regular file reads alike either way; its later users expect a
  // blocking descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  out.Fd = fd;
  return out;
}
