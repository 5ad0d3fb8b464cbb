// The shell watch of the library's root folder.
#include "app/folder_watch.h"

#include <stdexcept>

#include <QFileInfo>

#include "foundation/sh_change_notify.h"

TFolderWatch::TFolderWatch(TEvents Events, QObject* Parent) : QObject(Parent), FEvents(std::move(Events)) {}

TFolderWatch::~TFolderWatch() { Stop(); }

void TFolderWatch::Start(const QString& Root) {
  Stop();
  FRoot = Root;
  if (FRoot.isEmpty()) return;
  try {
    auto notifier = std::make_unique<TSHChangeNotify>(this);
    notifier->SetRootPath(FRoot);
    notifier->OnUpdateDir = [this](QObject*, uint32_t, const QString& p) { FolderChanged(p); };
    notifier->OnMkDir = [this](QObject*, uint32_t, const QString& p) { FolderChanged(p); };
    notifier->OnRmDir = [this](QObject*, uint32_t, const QString& p) { FolderChanged(p); };
    notifier->OnCreate = [this](QObject*, uint32_t, const QString& p) {
      if (!WatchedFolder(p).isEmpty()) FEvents.FileCreated(p);
    };
    notifier->OnDelete = [this](QObject*, uint32_t, const QString& p) {
      if (!WatchedFolder(p).isEmpty()) FEvents.FileDeleted(p);
    };
    // Tools that write a temporary file and rename it into place (zip,
    // rsync, downloaders) give a rename, not a creation: the old name goes
    // as a deleted file and the new one arrives as a created file. A folder
    // renamed below the root changes the tree as a removal and a creation.
    notifier->OnRenameItem = [this](QObject*, uint32_t, const QString& from, const QString& to) {
      if (!WatchedFolder(from).isEmpty()) FEvents.FileDeleted(from);
      if (!WatchedFolder(to).isEmpty()) FEvents.FileCreated(to);
    };
    notifier->OnRenameFolder = [this](QObject*, uint32_t, const QString&, const QString& to) { FolderChanged(to); };
    notifier->Execute();
    FNotifier = std::move(notifier);
  } catch (const std::exception& e) {
    FEvents.Log(QStringLiteral("TMainForm.Create : ") + QString::fromUtf8(e.what()));
  }
}

void TFolderWatch::Stop() {
  if (!FNotifier) return;
  FNotifier->Stop();
  // A handler may be running further up the stack: release it later.
  FNotifier.release()->deleteLater();
}

QString TFolderWatch::WatchedFolder(const QString& Path) const {
  if (FIgnoring || FRoot.isEmpty()) return QString();
  QString folder;
  const QFileInfo info(Path);
  if (info.isDir()) folder = Path;
  else if (QFileInfo(info.path()).isDir()) folder = info.path() + QLatin1Char('/');
  else return QString();
  return folder.startsWith(FRoot) ? folder : QString();
}

void TFolderWatch::FolderChanged(const QString& Path) {
  if (!WatchedFolder(Path).isEmpty()) FEvents.FolderChanged();
}

