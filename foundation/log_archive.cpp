#include "foundation/log_archive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/file_reader.h"
#include "foundation/file_writer.h"
#include "foundation/timings.h"
#include "foundation/zip_file.h"
#include "pdf/objects/vn_file_source.h"

namespace LogFiles {
namespace {

// Tries of every open and delete, with a pause after each failure: the
// files may be briefly in use by a reader (a viewer, a backup).
constexpr int kTries = 5;

// Archives kept: pruning starts once 32 are listed.
constexpr int kMaxArchives = 31;

// Bytes of an archive copied at a time.
constexpr qint64 kCopyBlockBytes = 64 * 1024;

void RetryPause() { std::this_thread::sleep_for(std::chrono::milliseconds(GlobalTimings().LogRetryPauseMs)); }

bool RemoveWithRetries(const QString& path) {
  for (int i = 0; i < kTries; ++i) {
    if (QFile::remove(path) || !QFile::exists(path)) return true;
    RetryPause();
  }
  return false;
}

std::filesystem::path NativePath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FolderOf(const QString& baseName) { return QFileInfo(baseName).absolutePath(); }

QStringList ListMatching(const QString& folder, const std::function<bool(const QString&)>& match) {
  QStringList out;
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : names)
    if (match(name)) out.append(folder + QLatin1Char('/') + name);
  std::sort(out.begin(), out.end());
  return out;
}

// Whether some writer holds the file (a shared lock taken by HoldLogFile).
bool IsHeld(const QString& path) {
  const int fd = OpenRegularFile(NativePath(path)).Fd;
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);  // also drops our probe's lock
  return held;
}

// Copies the archive AFile, when there is one, into ADevice; false when
// there is none. Raises when it cannot be read whole.
bool CopyOldArchive(const QString& AFile, QIODevice& ADevice) {
  QFile old(AFile);
  TReadRefusal refusal;
  if (!OpenForReading(old, QIODevice::ReadOnly, &refusal)) {
    if (refusal.NoFile && !QFileInfo::exists(AFile)) return false;
    throw std::runtime_error(refusal.Reason.toStdString());
  }
  QByteArray block;
  while (!old.atEnd()) {
    block = old.read(kCopyBlockBytes);
    if (block.isEmpty() || ADevice.write(block) != block.size()) throw std::runtime_error("copy failed");
  }
  return true;
}

// Holds an exclusive lock on the archive folder, so that two instances
// sharing the folder never write one archive, or prune, at the same time.
class TArchiveFolderLock {
 public:
  explicit TArchiveFolderLock(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    FFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFd < 0) return;
    for (int i = 0; i < kLockTries; ++i) {
      if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
        FLocked = true;
        return;
      }
      RetryPause();
    }
  }
  ~TArchiveFolderLock() {
    if (FFd >= 0) ::close(FFd);
  }
  TArchiveFolderLock(const TArchiveFolderLock&) = delete;
  TArchiveFolderLock& operator=(const TArchiveFolderLock&) = delete;
  bool Locked() const { return FLocked; }

 private:
  // Another instance archives a handful of files at most; past these tries
  // something is stuck and the work waits for a later turn.
  static constexpr int kLockTries = 20;
  int FFd = -1;
  bool FLocked = false;
};

}  // namespace

QString ArchiveFolder(const QString& baseName) { return FolderOf(baseName) + QStringLiteral("/Archives"); }

QString LogFileName(const QString& baseName, const QDateTime& started) {
  const QFileInfo info(baseName);
  return info.absolutePath() + QLatin1Char('/') + started.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss - ")) +
         info.fileName();
}

QString ArchiveName(const QString& baseName, const QDate& day) {
  return ArchiveFolder(baseName) + QLatin1Char('/') + day.toString(QStringLiteral("yyyy-MM-dd - ")) +
         QFileInfo(baseName).completeBaseName() + QStringLiteral(".zip");
}

bool IsLogFileName(const QString& baseName, const QString& fileName) {
  const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2} - ") +
                                   QRegularExpression::escape(QFileInfo(baseName).fileName()) +
                                   QStringLiteral("$"));
  return pattern.match(fileName).hasMatch();
}

bool IsArchiveName(const QString& baseName, const QString& fileName) {
  const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} - ") +
                                   QRegularExpression::escape(QFileInfo(baseName).completeBaseName()) +
                                   QStringLiteral("\\.zip$"));
  return pattern.match(fileName).hasMatch();
}

QStringList ListLogFiles(const QString& baseName) {
  return ListMatching(FolderOf(baseName), [&](const QString& n) { return IsLogFileName(baseName, n); });
}

int ArchiveLogFiles(const QString& baseName, const QStringList& files, const QDate& day) {
  QStringList ready;
  for (const QString& file : files)
    if (QFileInfo(file).isFile() && !IsHeld(file)) ready.append(file);
  if (ready.isEmpty()) return 0;

  QStringList added;
  try {
    const QString archive = ArchiveName(baseName, day);
    QDir().mkpath(ArchiveFolder(baseName));
    const TArchiveFolderLock folderLock(ArchiveFolder(baseName));
    if (!folderLock.Locked()) return 0;
    // The day's archive is written anew beside the old one (its entries,
    // then the new ones) and takes its name only when complete: a failed
    // or interrupted write leaves the old archive whole, and no log file
    // is deleted before the archive holding it is in place.
    TFileWriter writer = TFileWriter::Replacing(archive);
    QIODevice& device = writer.Device();
    const bool existing = CopyOldArchive(writer.Target(), device);
    if (!device.seek(0)) return 0;
    TZipFile zip;
    zip.Open(&device, existing ? zmReadWrite : zmWrite);
    for (const QString& file : ready) {
      QFile in(file);
      bool opened = false;
      for (int i = 0; i < kTries && !(opened = OpenForReading(in)); ++i) RetryPause();
      if (!opened) continue;
      try {
        zip.Add(&in, QFileInfo(file).fileName(), TZipFile::kDeflate);
      } catch (...) {
        // Not in the archive: the file stays, for a later try.
        continue;
      }
      added.append(file);
    }
    if (added.isEmpty()) return 0;
    zip.Close();
    writer.Commit();
  } catch (...) {
    // An archive that cannot be read or written stays as it was, and every
    // log file stays in place for a later try.
    return 0;
  }
  int archived = 0;
  for (const QString& file : added)
    if (RemoveWithRetries(file)) ++archived;
  return archived;
}

void PruneArchives(const QString& baseName) {
  const QString folder = ArchiveFolder(baseName);
  if (!QFileInfo(folder).isDir()) return;
  const TArchiveFolderLock folderLock(folder);
  if (!folderLock.Locked()) return;
  for (;;) {
    const QStringList archives =
        ListMatching(folder, [&](const QString& n) { return IsArchiveName(baseName, n); });
    // Names begin with the date, so name order is date order.
    if (archives.size() <= kMaxArchives) return;
    if (!RemoveWithRetries(archives.front())) return;
  }
}

int HoldLogFile(const QString& path) {
  const int fd = OpenRegularFile(NativePath(path)).Fd;
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void ReleaseLogFile(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace LogFiles
