/*
 * Opens a QFile only when its name resolves to a regular file, handing the toolkit's already-open
 * descriptor to Qt and reporting why on refusal.
 */
#include "foundation/file_reader.h"

#include <unistd.h>

#include <filesystem>

#include <QFile>

#include "pdf/objects/vn_file_source.h"

bool OpenForReading(QFile& AFile, QIODevice::OpenMode AMode, TReadRefusal* ARefusal) {
  const std::filesystem::path name(QFile::encodeName(AFile.fileName()).toStdString());
  // Write access is asked for only when the mode includes writing, as ReadWrite does.
  const TvnOpenedFile file = OpenRegularFile(name, AMode.testFlag(QIODevice::WriteOnly));
  if (file.Fd < 0) {
    if (ARefusal) *ARefusal = {QString::fromLocal8Bit(file.Reason()), file.NoFile()};
    return false;
  }
  // The device owns the descriptor from here; a refusal leaves it ours.
  if (!AFile.open(file.Fd, AMode, QFileDevice::AutoCloseHandle)) {
    if (ARefusal) *ARefusal = {AFile.errorString(), false};
    ::close(file.Fd);
    return false;
  }
  return true;
}
