#include "engine/archive_file.h"

#include <unistd.h>

#include <filesystem>

#include <archive.h>

#include <QFile>

#include "pdf/objects/vn_file_source.h"

namespace {

// Bytes the library reads at a time.
constexpr size_t kArchiveBlockBytes = 64 * 1024;

}  // namespace

void TArchiveCloser::operator()(archive* AReader) const {
  archive_read_free(AReader);
  if (Fd >= 0) ::close(Fd);
}

int OpenArchiveFile(TArchivePtr& AReader, const QString& AFile) {
  const TvnOpenedFile file = OpenRegularFile(std::filesystem::path(QFile::encodeName(AFile).toStdString()));
  if (file.Fd < 0) {
    archive_set_error(AReader.get(), file.NotRegular ? EINVAL : file.Error, "%s", file.Reason().c_str());
    return ARCHIVE_FATAL;
  }
  // The descriptor stays open while the reader reads; the library does not
  // close it.
  AReader.get_deleter().Fd = file.Fd;
  return archive_read_open_fd(AReader.get(), file.Fd, kArchiveBlockBytes);
}
