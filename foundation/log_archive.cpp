#include "foundation/log_archive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/timings.h"
#include "foundation/zip_file.h"

namespace LogFiles {
namespace {

// Tries of every open and delete, with a pause after each failure: the
// files may be briefly in use by a reader (a viewer, a backup).
constexpr int kTries = 5;

// Archives kept: pruning starts once 32 are listed.
constexpr int kMaxArchives = 31;

void RetryPause() { std::this_thread::sleep_for(std::chrono::milliseconds(GlobalTimings().LogRetryPauseMs)); }

bool RemoveWithRetries(const QString& path) {
  for (int i = 0; i < kTries; ++i) {
    if (QFile::remove(path) || !QFile::exists(path)) return true;
    RetryPause();
  }
  return false;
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
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);  // also drops our probe's lock
  return held;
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

  int archived = 0;
  try {
    const QString archive = ArchiveName(baseName, day);
    QDir().mkpath(ArchiveFolder(baseName));
    const TArchiveFolderLock folderLock(ArchiveFolder(baseName));
    if (!folderLock.Locked()) return 0;
    TZipFile zip;
    zip.Open(archive, QFileInfo::exists(archive) ? zmReadWrite : zmWrite);
    for (const QString& file : ready) {
      QFile in(file);
      bool opened = false;
      for (int i = 0; i < kTries && !(opened = in.open(QIODevice::ReadOnly)); ++i) RetryPause();
      if (!opened) continue;
      try {
        zip.Add(&in, QFileInfo(file).fileName(), TZipFile::kDeflate);
      } catch (...) {
        // Not in the archive: the file stays, for a later try.
        continue;
      }
      in.close();
      if (RemoveWithRetries(file)) ++archived;
    }
    zip.Close();
  } catch (...) {
    // An archive that cannot be opened or completed leaves the log files
    // that were not yet deleted in place.
  }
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
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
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
