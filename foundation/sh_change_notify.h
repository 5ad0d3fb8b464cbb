#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;
class QTimer;

// How the paths are passed to the events.
enum TTextCase : uint8_t { tcAsIs = 0, tcUppercase = 1, tcLowercase = 2 };

using TOneParmEvent = std::function<void(QObject* Sender, uint32_t Flags, const QString& Path1)>;
using TTwoParmEvent =
    std::function<void(QObject* Sender, uint32_t Flags, const QString& Path1, const QString& Path2)>;
using TEndSessionQueryEvent = std::function<void(QObject* Sender, bool& CanEndSession)>;

// Event codes of the Windows shell's change notification; the watch passes
// them to its handlers as Flags.
enum : uint32_t {
  SHCNE_RENAMEITEM = 0x1,
  SHCNE_CREATE = 0x2,
  SHCNE_DELETE = 0x4,
  SHCNE_MKDIR = 0x8,
  SHCNE_RMDIR = 0x10,
  SHCNE_MEDIAINSERTED = 0x20,
  SHCNE_MEDIAREMOVED = 0x40,
  SHCNE_DRIVEREMOVED = 0x80,
  SHCNE_DRIVEADD = 0x100,
  SHCNE_NETSHARE = 0x200,
  SHCNE_NETUNSHARE = 0x400,
  SHCNE_ATTRIBUTES = 0x800,
  SHCNE_UPDATEDIR = 0x1000,
  SHCNE_UPDATEITEM = 0x2000,
  SHCNE_SERVERDISCONNECT = 0x4000,
  SHCNE_UPDATEIMAGE = 0x8000,
  SHCNE_DRIVEADDGUI = 0x10000,
  SHCNE_RENAMEFOLDER = 0x20000,
  SHCNE_ASSOCCHANGED = 0x8000000,
};

// Failure of the watch ("Could not register SHChangeNotify", or a bad
// MessageNo).
class ESHChangeNotify : public std::runtime_error {
 public:
  explicit ESHChangeNotify(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Tells its owner about changes below one folder (RootPath), through
// inotify: watches on the folder and every folder below it (added as
// folders appear), read through a QSocketNotifier on the owner's thread,
// where the handlers run. No thread of its own; not thread-safe.
//
// What each change calls:
//   file created          OnCreate, once the file is complete (closed after
//                         writing, or moved into the tree), not when it
//                         appears
//   file written again    OnUpdateItem
//   file deleted          OnDelete (also when moved out of the tree)
//   folder created        OnMkDir, then its contents found at that moment
//                         (OnMkDir / OnCreate), and it is watched from then on
//   folder deleted        OnRmDir (also when moved out of the tree)
//   rename in the tree    OnRenameItem / OnRenameFolder (old path, new path)
//   attributes changed    OnAttributes
//   events lost (queue    OnUpdateDir with RootPath: the owner should read
//   overflow)             the whole tree again
// The other events (drives, media, shares, images, associations, the end
// of the session) have no Linux source and are never called.
// A notification identical to the one just before it (same code, same
// paths, compared exactly) is not passed on. Paths are passed whole and as
// the file system spells them (unless TextCase says otherwise).
// A handler may call Stop(), but must not destroy the watch (deleteLater).
class TSHChangeNotify : public QObject {
 public:
  static constexpr int kMinMessageNo = 1024;

  explicit TSHChangeNotify(QObject* AOwner = nullptr);
  ~TSHChangeNotify() override;
  TSHChangeNotify(const TSHChangeNotify&) = delete;
  TSHChangeNotify& operator=(const TSHChangeNotify&) = delete;

  int MessageNo() const { return fMessageNo; }
  // Throws ESHChangeNotify below 1024.
  void SetMessageNo(int Value);
  TTextCase TextCase() const { return fTextCase; }
  void SetTextCase(TTextCase Value) { fTextCase = Value; }
  // Kept for the owner's sake; the watch always covers RootPath only.
  bool HardDriveOnly() const { return fHardDriveOnly; }
  void SetHardDriveOnly(bool Value) { fHardDriveOnly = Value; }
  // The folder watched with all its subfolders.
  const QString& RootPath() const { return FRootPath; }
  void SetRootPath(const QString& Value) { FRootPath = Value; }

  // Starts watching for the events that have a handler (with none, nothing
  // happens). Throws ESHChangeNotify "Could not register SHChangeNotify"
  // when the root cannot be watched.
  void Execute();
  // Ends the watch; Execute may be called again.
  void Stop();
  // The number of folders watched.
  int NotifyCount() const { return int(FWatchPaths.size()); }

  // Test hook: handles a buffer of inotify events as if read from the queue.
  void ProcessEventBuffer(const QByteArray& Events);

  TTwoParmEvent OnAssocChanged;
  TOneParmEvent OnAttributes;
  TOneParmEvent OnCreate;
  TOneParmEvent OnDelete;
  TOneParmEvent OnDriveAdd;
  TOneParmEvent OnDriveAddGUI;
  TOneParmEvent OnDriveRemoved;
  TOneParmEvent OnMediaInserted;
  TOneParmEvent OnMediaRemoved;
  TOneParmEvent OnMkDir;
  TOneParmEvent OnNetShare;
  TOneParmEvent OnNetUnshare;
  TTwoParmEvent OnRenameFolder;
  TTwoParmEvent OnRenameItem;
  TOneParmEvent OnRmDir;
  TOneParmEvent OnServerDisconnect;
  TOneParmEvent OnUpdateDir;
  TOneParmEvent OnUpdateImage;
  TOneParmEvent OnUpdateItem;
  TEndSessionQueryEvent OnEndSessionQuery;

 private:
  struct PendingMove {
    uint32_t Cookie;
    QByteArray Path;
    bool IsFolder;
  };

  uint32_t HandlerMask() const;
  void ReadEvents();
  void HandleEvent(int wd, uint32_t mask, uint32_t cookie, const QByteArray& name);
  // Watches `path` and the folders below it; with `report`, also reports
  // what it finds inside (a folder that came into the tree).
  bool AddWatchTree(const QByteArray& path, bool report, int depth);
  void RemoveWatchTree(const QByteArray& path);
  void RenameWatchTree(const QByteArray& from, const QByteArray& to);
  void FlushPendingMoves();
  void Notify(uint32_t code, const QByteArray& path1, const QByteArray& path2 = QByteArray());

  TTextCase fTextCase = tcAsIs;
  bool fHardDriveOnly = true;
  int fMessageNo = kMinMessageNo;
  QString FRootPath;
  QByteArray FRoot;                        // RootPath as watched, no trailing "/"

  int FFd = -1;                            // the inotify queue, -1 when stopped
  uint32_t FWatchMask = 0;                 // inotify events asked for
  QSocketNotifier* FNotifier = nullptr;    // child of this
  QTimer* FMoveTimer = nullptr;            // child of this
  QHash<int, QByteArray> FWatchPaths;      // watch descriptor -> folder
  QSet<QByteArray> FCreating;              // files created and not yet closed
  QList<PendingMove> FPendingMoves;        // "moved from" waiting for its pair

  uint32_t PrevMsg = 0;
  QString prevpath1;
  QString prevpath2;
};
