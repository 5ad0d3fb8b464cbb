#include "foundation/thread_search_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QMetaObject>

#include "foundation/timings.h"

namespace {

// Folders nested deeper than this are not searched: no real book tree comes
// near it, and it bounds the recursion whatever the file system holds.
constexpr int kMaxFolderDepth = 128;

// The searched folder itself cannot be listed: the search ends.
struct FolderUnreadable {
  int Error;
};

struct Entries {
  QStringList Files;
  QStringList Folders;
};

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Lists one folder: its files (regular files, and links to regular files)
// and its folders (never links to folders), each sorted by name. Returns
// 0 or the errno of the failure.
int ListFolder(const QString& folder, Entries* out) {
  const QByteArray native = QFile::encodeName(folder);
  DIR* dir = ::opendir(native.constData());
  if (!dir) return errno;
  const int fd = ::dirfd(dir);
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    }
    if (type == DT_LNK) {
      // A link counts as a file when it leads to one; links to folders are
      // not followed (they may loop) and dangling links are nothing.
      struct stat st {};
      if (::fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode)) type = DT_REG;
      else continue;
    }
    const QString path = folder + QLatin1Char('/') + QFile::decodeName(name);
    if (type == DT_DIR) out->Folders.append(path);
    else if (type == DT_REG) out->Files.append(path);
    errno = 0;
  }
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) return readError;
  std::sort(out->Files.begin(), out->Files.end());
  std::sort(out->Folders.begin(), out->Folders.end());
  return 0;
}

QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

}  // namespace

TThreadSearchFiles::TThreadSearchFiles(const QString& Path, const QString& Masks, TFoundFileCallback CallBack,
                                       TNotifyEvent OnTerminate, TProgressEvent OnProgress,
                                       const QString& str_scanning, TSearchFileOptions Options, TFileCheck Check)
    : FPath(Path),
      FMasks(Masks),
      Fstr_scanning(str_scanning),
      FCallBack(std::move(CallBack)),
      FOnProgress(std::move(OnProgress)),
      FOptions(Options),
      FOnTerminate(std::move(OnTerminate)),
      FCheck(std::move(Check)) {
  // A trailing slash would double in the reported paths.
  while (FPath.size() > 1 && FPath.endsWith(QLatin1Char('/'))) FPath.chop(1);
  FThread = std::jthread([this](std::stop_token Stop) { Execute(Stop); });
}

TThreadSearchFiles::~TThreadSearchFiles() {
  Terminate();
  WaitFor();
}

void TThreadSearchFiles::Terminate() {
  // Wakes the thread from any wait (they follow the stop token).
  FThread.request_stop();
}

void TThreadSearchFiles::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

QString TThreadSearchFiles::FatalMessage() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FFatalMessage;
}

QStringList TThreadSearchFiles::SkippedFolders() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FSkippedFolders;
}

bool TThreadSearchFiles::MatchesMask(const QString& Name, const QString& Mask) {
  // Greedy wildcard match with one backtrack point: linear in practice and
  // never worse than |Name| x |Mask|.
  qsizetype n = 0, m = 0, starM = -1, starN = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && Mask[m] == QLatin1Char('*')) {
      starM = m++;
      starN = n;
    } else if (m < Mask.size() &&
               (Mask[m] == QLatin1Char('?') || Mask[m].toCaseFolded() == Name[n].toCaseFolded())) {
      ++m;
      ++n;
    } else if (starM >= 0) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == QLatin1Char('*')) ++m;
  return m == Mask.size();
}

void TThreadSearchFiles::RunOnMain(std::function<void()> fn) {
  uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(FLock);
    ticket = FCallsDone + 1;
  }
  // The call is queued to this object, which lives on the main thread; if
  // the owner destroys the object first, Qt drops the queued call with it.
  QMetaObject::invokeMethod(
      this,
      [this, fn = std::move(fn)] {
        if (!Terminated()) {
          try {
            fn();
          } catch (...) {
            // A failing item must not end the search; the next one follows.
          }
        }
        {
          std::lock_guard<std::mutex> lock(FLock);
          ++FCallsDone;
        }
        FWake.notify_all();
      },
      Qt::QueuedConnection);
  // Waiting ends also on Terminate(), so an owner that stops and joins this
  // thread from the main thread never waits for a call it cannot run.
  std::unique_lock<std::mutex> lock(FLock);
  FWake.wait(lock, FStop, [&] { return FCallsDone >= ticket; });
}

void TThreadSearchFiles::Progress(int32_t pos, int32_t max, const QString& msg) {
  if (!FOnProgress) return;
  RunOnMain([this, pos, max, msg] { FOnProgress(nullptr, FProgressID, pos, max, msg); });
}

void TThreadSearchFiles::Pause() {
  std::unique_lock<std::mutex> lock(FLock);
  FWake.wait_for(lock, FStop, std::chrono::milliseconds(GlobalTimings().SearchItemSleepMs), [] { return false; });
}

void TThreadSearchFiles::ListFiles(const QString& folder, const QStringList& masks, int depth,
                                   QStringList* out) {
  if (FStop.stop_requested()) return;
  Entries entries;
  const int error = ListFolder(folder, &entries);
  if (error != 0) {
    if (depth == 0) throw FolderUnreadable{error};
    std::lock_guard<std::mutex> lock(FLock);
    FSkippedFolders.append(folder);
    return;
  }
  for (const QString& file : entries.Files) {
    const QString name = FileNameOf(file);
    if (std::any_of(masks.begin(), masks.end(), [&](const QString& m) { return MatchesMask(name, m); }))
      out->append(file);
  }
  if (!FOptions.Contains(sfoRecurse)) return;
  for (const QString& sub : entries.Folders) {
    if (depth + 1 >= kMaxFolderDepth) {
      std::lock_guard<std::mutex> lock(FLock);
      FSkippedFolders.append(sub);
      continue;
    }
    ListFiles(sub, masks, depth + 1, out);
  }
}

void TThreadSearchFiles::Execute(std::stop_token Stop) {
  FStop = Stop;
  QStringList masks;
  for (const QString& m : FMasks.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (!m.trimmed().isEmpty()) masks.append(m.trimmed());

  const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  FProgressID = int32_t(uint32_t(::gettid()) + uint32_t(tick.count()));

  try {
    Progress(0, 1, Fstr_scanning);
    if (FOptions.Contains(sfoFolders)) {
      Entries top;
      if (const int error = ListFolder(FPath, &top); error != 0) throw FolderUnreadable{error};
      for (const QString& folder : top.Folders) {
        if (FStop.stop_requested()) break;
        RunOnMain([this, folder] { if (FCallBack) FCallBack(folder, true); });
        Progress(0, 1, Fstr_scanning + QStringLiteral(" (") + FPath + QLatin1Char(')'));
        Pause();
      }
    }
    if (!FStop.stop_requested() && !FOptions.Contains(sfoNoFiles)) {
      QStringList files;
      ListFiles(FPath, masks, 0, &files);
      const int32_t n = int32_t(std::min<qsizetype>(files.size(), INT32_MAX));
      for (int32_t i = 0; i < n; ++i) {
        if (FStop.stop_requested()) break;
        const QString file = files[i];
        if (FCheck) FCheck(file);
        if (FStop.stop_requested()) break;
        RunOnMain([this, file] { if (FCallBack) FCallBack(file, false); });
        Progress(i, n - 1, Fstr_scanning + QStringLiteral(" (") + file + QLatin1Char(')'));
        Pause();
      }
    }
    if (!FStop.stop_requested()) Progress(0, 0, QString());
  } catch (const FolderUnreadable& failure) {
    std::lock_guard<std::mutex> lock(FLock);
    FFatalMessage = FPath + QStringLiteral(": ") + ErrorText(failure.Error);
  }

  FFinished = true;
  // The end callback runs on the main thread after the body, as long as the
  // owner keeps the object.
  QMetaObject::invokeMethod(
      this, [this] { if (FOnTerminate) FOnTerminate(this); }, Qt::QueuedConnection);
}

std::unique_ptr<TThreadSearchFiles> StartSearchFiles(const QString& Path, const QString& Masks,
                                                     TFoundFileCallback CallBack, TNotifyEvent OnTerminate,
                                                     TProgressEvent OnProgress, const QString& str_scanning,
                                                     TSearchFileOptions Options, TFileCheck Check) {
  return std::make_unique<TThreadSearchFiles>(Path, Masks, std::move(CallBack), std::move(OnTerminate),
                                              std::move(OnProgress), str_scanning, Options, std::move(Check));
}
