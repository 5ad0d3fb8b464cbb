#include "pdf/objects/vn_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

size_t TvnMemStore::ReadAt(int64_t APos, uint8_t* Buffer, size_t Count) {
  if (APos < 0 || static_cast<uint64_t>(APos) >= FData.size()) return 0;
  size_t n = std::min(Count, FData.size() - static_cast<size_t>(APos));
  std::memcpy(Buffer, FData.data() + APos, n);
  return n;
}

size_t TvnMemStore::WriteAt(int64_t APos, const uint8_t* Buffer, size_t Count) {
  if (APos < 0) return 0;
  size_t pos = static_cast<size_t>(APos);
  if (pos > FData.size()) FData.resize(pos, '\0');
  size_t overlap = std::min(Count, FData.size() - pos);
  std::memcpy(FData.data() + pos, Buffer, overlap);
  FData.append(reinterpret_cast<const char*>(Buffer) + overlap, Count - overlap);
  return Count;
}

RefPtr<TvnFileStore> TvnFileStore::Open(const std::filesystem::path& APath, TOpenMode AMode) {
  int flags = O_CLOEXEC;
  switch (AMode) {
    case omRead: flags |= O_RDONLY; break;
    case omReadWrite: flags |= O_RDWR; break;
  }
  int fd = ::open(APath.c_str(), flags);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  return RefPtr<TvnFileStore>::Adopt(new TvnFileStore(fd, static_cast<int64_t>(st.st_size)));
}

TvnFileStore::~TvnFileStore() { ::close(FFd); }

size_t TvnFileStore::ReadAt(int64_t APos, uint8_t* Buffer, size_t Count) {
  if (APos < 0) return 0;
  size_t done = 0;
  while (done < Count) {
    ssize_t n = ::pread(FFd, Buffer + done, Count - done, APos + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t TvnFileStore::WriteAt(int64_t APos, const uint8_t* Buffer, size_t Count) {
  if (APos < 0) return 0;
  size_t done = 0;
  while (done < Count) {
    ssize_t n = ::pwrite(FFd, Buffer + done, Count - done, APos + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  FSize = std::max<int64_t>(FSize, APos + static_cast<int64_t>(done));
  return done;
}
