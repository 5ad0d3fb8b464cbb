#include "foundation/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <dirent.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Compares two digit runs by numeric value, of any length: leading zeros
// are skipped, then the longer run is the larger number, then digits.
int CompareDigitRuns(const QChar* a, qsizetype na, const QChar* b, qsizetype nb) {
  while (na > 1 && a->unicode() == u'0') ++a, --na;
  while (nb > 1 && b->unicode() == u'0') ++b, --nb;
  if (na != nb) return na < nb ? -1 : 1;
  for (qsizetype i = 0; i < na; ++i)
    if (a[i] != b[i]) return a[i].unicode() < b[i].unicode() ? -1 : 1;
  return 0;
}

constexpr char kPrivatePrefix[] = "stripvault-";
constexpr int kPrivateRandomChars = 6;  // the XXXXXX of mkdtemp
constexpr char kLockName[] = ".lock";
// A folder without a lock file belongs to a run that died between making
// it and locking it, or to an older program; one that has not changed for
// this long is nobody's.
constexpr time_t kUnlockedFolderStaleSeconds = 3600;

struct TempFolders {
  std::mutex Lock;
  QString Base;
  QString Current;             // with trailing "/", empty until made
  QStringList Created;         // removed at exit
  std::vector<int> LockFds;    // held while the process runs

  ~TempFolders() {
    for (const QString& f : Created) QDir(f).removeRecursively();
    for (int fd : LockFds) ::close(fd);
  }
};

TempFolders& Temps() {
  static TempFolders temps;
  return temps;
}

// Takes the lock of a private folder: an exclusive flock on its lock file,
// made when missing. -1 when the lock is held elsewhere, or when the file
// that was locked is no longer the folder's (a sweeper removed it).
int TakeFolderLock(const QByteArray& folder, bool create) {
  const QByteArray path = folder + '/' + kLockName;
  const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return -1;
  struct stat held {}, named {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::lstat(path.constData(), &named) != 0 ||
      held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

QString MakePrivateFolder(const QString& base, int* lockFd) {
  // A sweep by another run starting at this moment may remove a folder
  // before its lock is taken: then another folder is made.
  for (int attempt = 0; attempt < 8; ++attempt) {
    QByteArray pattern = QFile::encodeName(QDir(base).absoluteFilePath(QStringLiteral("stripvault-XXXXXX")));
    if (mkdtemp(pattern.data()) == nullptr) return QString();  // mkdtemp makes it 0700
    *lockFd = TakeFolderLock(pattern, true);
    if (*lockFd >= 0) return QFile::decodeName(pattern) + QLatin1Char('/');
    QDir(QFile::decodeName(pattern)).removeRecursively();
  }
  return QString();
}

QStringList TempBases(const QString& configured) {
  QStringList bases;
  if (!configured.isEmpty()) bases << configured;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) bases << QFile::decodeName(tmpdir);
  bases << QStringLiteral("/tmp");
  return bases;
}

bool IsPrivateFolderName(const char* name) {
  const size_t prefix = sizeof(kPrivatePrefix) - 1;
  if (std::strncmp(name, kPrivatePrefix, prefix) != 0 || std::strlen(name) != prefix + kPrivateRandomChars)
    return false;
  for (size_t i = prefix; name[i]; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes one folder of another run when nobody holds its lock.
bool RemoveIfStale(const QByteArray& folder) {
  struct stat st {};
  if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  const QByteArray lockPath = folder + '/' + kLockName;
  struct stat lockSt {};
  int fd = -1;
  if (::lstat(lockPath.constData(), &lockSt) == 0) {
    fd = TakeFolderLock(folder, false);
    if (fd < 0) return false;  // a running process holds it
  } else if (std::time(nullptr) - st.st_mtime < kUnlockedFolderStaleSeconds) {
    return false;
  }
  // Removed while the lock is held, so no other sweeper works on it too.
  const bool removed = QDir(QFile::decodeName(folder)).removeRecursively();
  if (fd >= 0) ::close(fd);
  return removed;
}

}  // namespace

int32_t CompareLogical(const QString& S1, const QString& S2) {
  const QChar* a = S1.constData();
  const QChar* b = S2.constData();
  const qsizetype na = S1.size(), nb = S2.size();
  qsizetype i = 0, j = 0;
  while (i < na && j < nb) {
    if (IsDigit(a[i].unicode()) && IsDigit(b[j].unicode())) {
      qsizetype ei = i, ej = j;
      while (ei < na && IsDigit(a[ei].unicode())) ++ei;
      while (ej < nb && IsDigit(b[ej].unicode())) ++ej;
      if (const int c = CompareDigitRuns(a + i, ei - i, b + j, ej - j)) return c;
      i = ei;
      j = ej;
      continue;
    }
    const char16_t ca = a[i].toCaseFolded().unicode();
    const char16_t cb = b[j].toCaseFolded().unicode();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < na) return 1;
  if (j < nb) return -1;
  // Equal in logical order ("01" and "1", "A" and "a"): the code units
  // decide, so sorting is stable and no two names are taken as one.
  const int ordinal = QString::compare(S1, S2, Qt::CaseSensitive);
  return ordinal < 0 ? -1 : (ordinal > 0 ? 1 : 0);
}

QString CopyFilename(const QString& FileName) {
  const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
  if (dot <= slash) return FileName + QStringLiteral(" copy");
  return FileName.left(dot) + QStringLiteral(" copy") + FileName.mid(dot);
}

void SetTempFolderBase(const QString& Base) {
  TempFolders& t = Temps();
  std::lock_guard lock(t.Lock);
  if (Base != t.Base) {
    t.Base = Base;
    t.Current.clear();
  }
}

QString GetTempFolder() {
  TempFolders& t = Temps();
  std::lock_guard lock(t.Lock);
  if (!t.Current.isEmpty() && QDir(t.Current).exists()) return t.Current;
  for (const QString& base : TempBases(t.Base)) {
    int lockFd = -1;
    const QString folder = MakePrivateFolder(base, &lockFd);
    if (folder.isEmpty()) continue;
    t.Current = folder;
    t.Created << folder;
    t.LockFds.push_back(lockFd);
    return folder;
  }
  throw std::runtime_error("Cannot create a temporary folder");
}

QStringList RemoveStaleTempFolders(const QStringList& Bases) {
  QStringList bases = Bases;
  if (bases.isEmpty()) {
    TempFolders& t = Temps();
    std::lock_guard lock(t.Lock);
    bases = TempBases(t.Base);
  }
  QStringList removed;
  QStringList seen;
  for (const QString& base : bases) {
    const QString canonical = QDir(base).canonicalPath();
    if (canonical.isEmpty() || seen.contains(canonical)) continue;
    seen << canonical;
    const QByteArray native = QFile::encodeName(canonical);
    DIR* dir = ::opendir(native.constData());
    if (!dir) continue;
    QList<QByteArray> candidates;
    while (dirent* entry = ::readdir(dir))
      if (IsPrivateFolderName(entry->d_name)) candidates << native + '/' + entry->d_name;
    ::closedir(dir);
    for (const QByteArray& folder : candidates)
      if (RemoveIfStale(folder)) removed << QFile::decodeName(folder);
  }
  return removed;
}

int64_t FileSizeOf(const QString& FileName) {
  struct stat st {};
  if (stat(QFile::encodeName(FileName).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return int64_t(st.st_size);
}

QString FilenameWithoutExt(const QString& Path) {
  const QString name = Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

// ---------------------------------------------------------------- moving and trashing

namespace {
std::mutex gRecycleLock;
std::function<bool(const QString&)> gRecycleHook;

// Makes one folder with mode 0700 unless it exists; errno's text on failure.
bool MakePrivateDir(const QString& Path, QString* Reason) {
  const QByteArray native = QFile::encodeName(Path);
  if (::mkdir(native.constData(), 0700) == 0) return true;
  const int err = errno;
  struct stat st {};
  if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return true;  // there already
  *Reason =
      QStringLiteral("Cannot create the trash folder \"%1\": %2").arg(Path, QString::fromLocal8Bit(strerror(err)));
  return false;
}

// The user's trash folder with its "files" and "info" folders, each made
// when missing, as the freedesktop.org trash rules (version 1.0) ask of a
// program that needs them, along with the data folder above it (made with
// mode 0700, as the XDG base-directory rules ask).
bool MakeHomeTrash(QString* Reason) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
    *Reason = QStringLiteral("no data folder for the trash (HOME is not set)");
    return false;
  }
  // Every folder from the root down, so a missing ~/.local is made too.
  const QStringList parts = QDir::cleanPath(data).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString path;
  for (const QString& part : parts)
    if (!MakePrivateDir(path += QLatin1Char('/') + part, Reason)) return false;
  const QString trash = path + QStringLiteral("/Trash");
  return MakePrivateDir(trash, Reason) && MakePrivateDir(trash + QStringLiteral("/files"), Reason) &&
         MakePrivateDir(trash + QStringLiteral("/info"), Reason);
}
}  // namespace

void SetRecycleBinHook(std::function<bool(const QString& Filename)> Hook) {
  std::lock_guard<std::mutex> lock(gRecycleLock);
  gRecycleHook = std::move(Hook);
}

bool SendToRecycleBin(const QString& Filename, QString* Error) {
  {
    std::lock_guard<std::mutex> lock(gRecycleLock);
    if (gRecycleHook) {
      if (gRecycleHook(Filename)) return true;
      if (Error) *Error = QStringLiteral("the trash refused the file");
      return false;
    }
  }
  return MoveToTrash(Filename, nullptr, Error);
}

bool MoveToTrash(const QString& Filename, QString* TrashedAs, QString* Error) {
  const QString full = QFileInfo(Filename).absoluteFilePath();
  if (!QFileInfo(full).isFile()) {
    if (Error) *Error = QStringLiteral("no such file");
    return false;
  }
  // When the user's trash folder cannot be made, Qt 6.4 takes a relative
  // "Trash" for it, writes "files" and "info" into the working folder and
  // reports success: the trash is made here first, and a trash that cannot
  // be made fails the call.
  QString reason;
  if (!MakeHomeTrash(&reason)) {
    if (Error) *Error = reason;
    return false;
  }
  QFile f(full);
  if (!f.moveToTrash()) {
    if (Error) *Error = f.errorString();
    return false;
  }
  if (TrashedAs) *TrashedAs = f.fileName();
  return true;
}

QString SafeChildPath(const QString& Folder, const QString& Name) {
  if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String("..") || Name.contains(QLatin1Char('/')) ||
      Name.contains(QChar(0)))
    throw std::invalid_argument(QStringLiteral("\"%1\" is not a file name").arg(Name).toStdString());
  return Folder.endsWith(QLatin1Char('/')) ? Folder + Name : Folder + QLatin1Char('/') + Name;
}

int RenameNoReplace(const QString& From, const QString& To) {
  const QByteArray from = QFile::encodeName(From);
  const QByteArray to = QFile::encodeName(To);
  if (syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

void MoveFileNoReplace(const QString& Source, const QString& Target) {
  const int err = RenameNoReplace(Source, Target);
  if (err == 0) return;
  if (err != EXDEV && err != EINVAL && err != ENOSYS) {
    throw std::runtime_error(QStringLiteral("Cannot move \"%1\" to \"%2\": %3")
                                 .arg(Source, Target, QString::fromLocal8Bit(strerror(err)))
                                 .toStdString());
  }
  // Another file system (or no renameat2): copy, then delete. QFile::copy
  // refuses an existing target.
  if (QFileInfo::exists(Target))
    throw std::runtime_error(QStringLiteral("Cannot move \"%1\": \"%2\" exists").arg(Source, Target).toStdString());
  QFile in(Source);
  if (!in.copy(Target))
    throw std::runtime_error(
        QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(Source, Target, in.errorString()).toStdString());
  if (!QFile::remove(Source))
    throw std::runtime_error(QStringLiteral("Cannot delete \"%1\" after copying it").arg(Source).toStdString());
}
