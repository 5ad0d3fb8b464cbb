/*
 * Implements the two byte stores behind storage windows, each addressed by absolute offsets. The
 * memory store keeps its bytes in a string: reads copy what lies before the end, and writes
 * overwrite, zero-fill any gap and append. The file store opens only a regular file, takes its
 * starting size from fstat, and loops pread and pwrite until done. It keeps its own size current
 * from its writes.
 */
#include "pdf/objects/vn_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pdf/objects/vn_file_source.h"

size_t TvnMemStore::ReadAt(int64_t APos, uint8_t* Buffer, size_t Count) {
  // A negative offset or one at or past the end reads nothing; with 10 bytes held, APos 10 answers
  // 0.
  if (APos < 0 || static_cast<uint64_t>(APos) >= FData.size()) return 0;
  size_t n = std::min(Count, FData.size() - static_cast<size_t>(APos));
  std::memcpy(Buffer, FData.data() + APos, n);
  return n;
}

size_t TvnMemStore::WriteAt(int64_t APos, const uint8_t* Buffer, size_t Count) {
  if (APos < 0) return 0;
  size_t pos = static_cast<size_t>(APos);
  // A write that starts past the end first pads the gap with zero bytes: 4 bytes held, APos 6
  // makes 6 bytes before the data goes in.
  if (pos > FData.size()) FData.resize(pos, '\0');
  // The part inside the current data is overwritten and the rest appended: 10 bytes held, APos 8,
  // Count 5 overwrites 2 and appends 3, giving 13.
  size_t overlap = std::min(Count, FData.size() - pos);
  std::memcpy(FData.data() + pos, Buffer, overlap);
  FData.append(reinterpret_cast<const char*>(Buffer) + overlap, Count - overlap);
  return Count;
}

RefPtr<TvnFileStore> TvnFileStore::Open(const std::filesystem::path& APath, TOpenMode AMode) {
  // Only a regular file: a FIFO would hold the reader until a writer came.
  const TvnOpenedFile file = OpenRegularFile(APath, AMode == omReadWrite);
  if (file.Fd < 0) {
    errno = file.NotRegular ? EINVAL : file.Error;
    return nullptr;
  }
  struct stat st {};
  if (::fstat(file.Fd, &st) != 0) {
    // errno is saved because close may change it, and the caller reads the fstat failure from it.
    const int err = errno;
    ::close(file.Fd);
    errno = err;
    return nullptr;
  }
  return RefPtr<TvnFileStore>::Adopt(new TvnFileStore(file.Fd, static_cast<int64_t>(st.st_size)));
}

TvnFileStore::~TvnFileStore() { ::close(FFd); }

size_t TvnFileStore::ReadAt(int64_t APos, uint8_t* Buffer, size_t Count) {
  if (APos < 0) return 0;
  size_t done = 0;
  while (done < Count) {
    ssize_t n = ::pread(FFd, Buffer + done, Count - done, APos + static_cast<int64_t>(done));
    // An interrupted call is retried; end of file, a zero-byte write or an error stops the loop
    // and answers the partial count.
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
  // The size only grows, to the end of what was actually written.
  FSize = std::max<int64_t>(FSize, APos + static_cast<int64_t>(done));
  return done;
}
