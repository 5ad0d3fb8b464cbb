#include "foundation/sh_change_notify.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include "foundation/timings.h"

namespace {

const char kRegisterFailed[] = "Could not register SHChangeNotify";

// Folders nested deeper than this below the root are not watched; it bounds
// the recursion whatever the file system holds.
constexpr int kMaxWatchDepth = 128;

// Files waiting for the end of their first write.
constexpr qsizetype kMaxCreating = 65536;

// What every watched folder reports: enough to tell creations (complete
// files), deletions, renames and the folder's own end.
constexpr uint32_t kBaseMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                               IN_DELETE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

QByteArray Join(const QByteArray& folder, const QByteArray& name) {
  if (name.isEmpty()) return folder;
  return folder + '/' + name;
}

bool IsUnder(const QByteArray& path, const QByteArray& folder) {
  return path == folder || (path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

}  // namespace

TSHChangeNotify::TSHChangeNotify(QObject* AOwner) : QObject(AOwner) {}

TSHChangeNotify::~TSHChangeNotify() { Stop(); }

void TSHChangeNotify::SetMessageNo(int Value) {
  if (Value < kMinMessageNo)
    throw ESHChangeNotify(QStringLiteral("MessageNo must be greater than or equal to ") +
                          QString::number(kMinMessageNo));
  fMessageNo = Value;
}

uint32_t TSHChangeNotify::HandlerMask() const {
  uint32_t mask = 0;
  const auto add = [&mask](bool set, uint32_t code) { if (set) mask |= code; };
  add(bool(OnAssocChanged), SHCNE_ASSOCCHANGED);
  add(bool(OnAttributes), SHCNE_ATTRIBUTES);
  add(bool(OnCreate), SHCNE_CREATE);
  add(bool(OnDelete), SHCNE_DELETE);
  add(bool(OnDriveAdd), SHCNE_DRIVEADD);
  add(bool(OnDriveAddGUI), SHCNE_DRIVEADDGUI);
  add(bool(OnDriveRemoved), SHCNE_DRIVEREMOVED);
  add(bool(OnMediaInserted), SHCNE_MEDIAINSERTED);
  add(bool(OnMediaRemoved), SHCNE_MEDIAREMOVED);
  add(bool(OnMkDir), SHCNE_MKDIR);
  add(bool(OnNetShare), SHCNE_NETSHARE);
  add(bool(OnNetUnshare), SHCNE_NETUNSHARE);
  add(bool(OnRenameFolder), SHCNE_RENAMEFOLDER);
  add(bool(OnRenameItem), SHCNE_RENAMEITEM);
  add(bool(OnRmDir), SHCNE_RMDIR);
  add(bool(OnServerDisconnect), SHCNE_SERVERDISCONNECT);
  add(bool(OnUpdateDir), SHCNE_UPDATEDIR);
  add(bool(OnUpdateImage), SHCNE_UPDATEIMAGE);
  add(bool(OnUpdateItem), SHCNE_UPDATEITEM);
  return mask;
}

void TSHChangeNotify::Execute() {
  Stop();
  const uint32_t handlers = HandlerMask();
  if (handlers == 0) return;
  FWatchMask = kBaseMask | ((handlers & SHCNE_ATTRIBUTES) ? IN_ATTRIB : 0u);

  FRoot = QFile::encodeName(FRootPath);
  while (FRoot.size() > 1 && FRoot.endsWith('/')) FRoot.chop(1);
  FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FRoot.isEmpty() || FFd < 0 || !AddWatchTree(FRoot, false, 0)) {
    Stop();
    throw ESHChangeNotify(QString::fromLatin1(kRegisterFailed));
  }
  FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
  FMoveTimer = new QTimer(this);
  FMoveTimer->setSingleShot(true);
  connect(FMoveTimer, &QTimer::timeout, this, [this] { FlushPendingMoves(); });
}

void TSHChangeNotify::Stop() {
  // Stop may be called by a handler, inside the notifier's own signal: the
  // notifier and the timer are let go later, once control is back in the
  // event loop.
  if (FNotifier) {
    FNotifier->setEnabled(false);
    FNotifier->disconnect(this);
    FNotifier->deleteLater();
    FNotifier = nullptr;
  }
  if (FMoveTimer) {
    FMoveTimer->stop();
    FMoveTimer->disconnect(this);
    FMoveTimer->deleteLater();
    FMoveTimer = nullptr;
  }
  if (FFd >= 0) ::close(FFd);  // closing the queue ends every watch on it
  FFd = -1;
  FWatchPaths.clear();
  FCreating.clear();
  FPendingMoves.clear();
}

bool TSHChangeNotify::AddWatchTree(const QByteArray& path, bool report, int depth) {
  if (FFd < 0 || depth > kMaxWatchDepth) return false;
  const int wd = ::inotify_add_watch(FFd, path.constData(), FWatchMask);
  if (wd < 0) return false;
  FWatchPaths.insert(wd, path);

  DIR* dir = ::opendir(path.constData());
  if (!dir) return true;  // watched, but its contents cannot be listed
  QList<QByteArray> files, folders;
  const int fd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Links to folders are not followed: they may lead out of the tree or
    // back into it.
    if (S_ISDIR(st.st_mode)) folders.append(Join(path, entry->d_name));
    else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) files.append(Join(path, entry->d_name));
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  if (report)
    for (const QByteArray& file : files) Notify(SHCNE_CREATE, file);
  for (const QByteArray& folder : folders) {
    if (report) Notify(SHCNE_MKDIR, folder);
    AddWatchTree(folder, report, depth + 1);
  }
  return true;
}

void TSHChangeNotify::RemoveWatchTree(const QByteArray& path) {
  for (auto it = FWatchPaths.begin(); it != FWatchPaths.end();) {
    if (IsUnder(it.value(), path)) {
      ::inotify_rm_watch(FFd, it.key());
      it = FWatchPaths.erase(it);
    } else {
      ++it;
    }
  }
}

void TSHChangeNotify::RenameWatchTree(const QByteArray& from, const QByteArray& to) {
  for (auto it = FWatchPaths.begin(); it != FWatchPaths.end(); ++it)
    if (IsUnder(it.value(), from)) it.value() = to + it.value().mid(from.size());
}

void TSHChangeNotify::ReadEvents() {
  // inotify hands out whole events only; a buffer this size holds at least
  // one event with the longest name.
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(FFd, buffer, sizeof buffer);
    if (got <= 0) break;
    ProcessEventBuffer(QByteArray(buffer, got));
    if (FFd < 0) return;  // a handler stopped the watch
  }
  if (!FPendingMoves.isEmpty() && FMoveTimer) FMoveTimer->start(GlobalTimings().WatchMovePairMs);
}

void TSHChangeNotify::ProcessEventBuffer(const QByteArray& Events) {
  qsizetype at = 0;
  while (at + qsizetype(sizeof(inotify_event)) <= Events.size()) {
    inotify_event ev;
    std::memcpy(&ev, Events.constData() + at, sizeof ev);
    const qsizetype nameAt = at + qsizetype(sizeof ev);
    if (ev.len > uint32_t(Events.size() - nameAt)) break;  // cut short: not a whole event
    QByteArray name(Events.constData() + nameAt, ev.len);
    if (const qsizetype nul = name.indexOf('\0'); nul >= 0) name.truncate(nul);
    at = nameAt + ev.len;
    HandleEvent(ev.wd, ev.mask, ev.cookie, name);
    if (FFd < 0) return;
  }
}

void TSHChangeNotify::HandleEvent(int wd, uint32_t mask, uint32_t cookie, const QByteArray& name) {
  if (mask & IN_Q_OVERFLOW) {
    // Events were lost: what the owner knows of the tree may be wrong.
    FPendingMoves.clear();
    Notify(SHCNE_UPDATEDIR, FRoot);
    return;
  }
  if (mask & IN_IGNORED) {
    FWatchPaths.remove(wd);
    return;
  }
  const auto folder = FWatchPaths.constFind(wd);
  if (folder == FWatchPaths.constEnd()) return;  // a watch already let go
  const QByteArray path = Join(folder.value(), name);
  const bool isFolder = mask & IN_ISDIR;

  if (mask & IN_DELETE_SELF) {
    // Only the root reports its own end: the end of any other folder is
    // reported by its parent.
    if (folder.value() == FRoot) Notify(SHCNE_RMDIR, path);
    return;
  }
  if (mask & IN_CREATE) {
    if (isFolder) {
      Notify(SHCNE_MKDIR, path);
      AddWatchTree(path, true, 1);
    } else {
      struct stat st {};
      if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link is complete as soon as it exists; no write will follow.
        Notify(SHCNE_CREATE, path);
      } else {
        // Files created and never written (hard links, special files) would
        // pile up here; past the cap they are forgotten, and reported as
        // updated if they are ever closed after writing.
        if (FCreating.size() >= kMaxCreating) FCreating.clear();
        FCreating.insert(path);
      }
    }
  } else if (mask & IN_CLOSE_WRITE) {
    Notify(FCreating.remove(path) ? SHCNE_CREATE : SHCNE_UPDATEITEM, path);
  } else if (mask & IN_MOVED_FROM) {
    FPendingMoves.append({cookie, path, isFolder});
  } else if (mask & IN_MOVED_TO) {
    const auto from = std::find_if(FPendingMoves.begin(), FPendingMoves.end(),
                                   [cookie](const PendingMove& m) { return m.Cookie == cookie; });
    if (from != FPendingMoves.end()) {
      const QByteArray oldPath = from->Path;
      FPendingMoves.erase(from);
      if (isFolder) RenameWatchTree(oldPath, path);
      if (FCreating.remove(oldPath)) FCreating.insert(path);
      Notify(isFolder ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, oldPath, path);
    } else if (isFolder) {
      // Moved in from outside the tree: new to the owner.
      Notify(SHCNE_MKDIR, path);
      AddWatchTree(path, true, 1);
    } else {
      Notify(SHCNE_CREATE, path);
    }
  } else if (mask & IN_DELETE) {
    if (!isFolder) FCreating.remove(path);
    Notify(isFolder ? SHCNE_RMDIR : SHCNE_DELETE, path);
  } else if (mask & IN_ATTRIB) {
    Notify(SHCNE_ATTRIBUTES, path);
  }
}

void TSHChangeNotify::FlushPendingMoves() {
  // No partner came: the items left the tree.
  const QList<PendingMove> moves = std::exchange(FPendingMoves, {});
  for (const PendingMove& m : moves) {
    if (FFd < 0) return;
    if (m.IsFolder) {
      RemoveWatchTree(m.Path);
      Notify(SHCNE_RMDIR, m.Path);
    } else {
      FCreating.remove(m.Path);
      Notify(SHCNE_DELETE, m.Path);
    }
  }
}

void TSHChangeNotify::Notify(uint32_t code, const QByteArray& path1, const QByteArray& path2) {
  TOneParmEvent one;
  TTwoParmEvent two;
  switch (code) {
    case SHCNE_CREATE: one = OnCreate; break;
    case SHCNE_DELETE: one = OnDelete; break;
    case SHCNE_MKDIR: one = OnMkDir; break;
    case SHCNE_RMDIR: one = OnRmDir; break;
    case SHCNE_UPDATEDIR: one = OnUpdateDir; break;
    case SHCNE_UPDATEITEM: one = OnUpdateItem; break;
    case SHCNE_ATTRIBUTES: one = OnAttributes; break;
    case SHCNE_RENAMEITEM: two = OnRenameItem; break;
    case SHCNE_RENAMEFOLDER: two = OnRenameFolder; break;
    default: break;
  }
  if (!one && !two) return;

  QString p1 = QFile::decodeName(path1);
  QString p2 = QFile::decodeName(path2);
  // Paths on Linux are case-sensitive: two names differing in case are two
  // different items, so the comparison is exact.
  const bool repeated = code == PrevMsg && p1 == prevpath1 && p2 == prevpath2;
  PrevMsg = code;
  prevpath1 = p1;
  prevpath2 = p2;
  if (repeated) return;

  if (fTextCase == tcUppercase) {
    p1 = p1.toUpper();
    p2 = p2.toUpper();
  } else if (fTextCase == tcLowercase) {
    p1 = p1.toLower();
    p2 = p2.toLower();
  }
  if (one) one(this, code, p1);
  else two(this, code, p1, p2);
}
