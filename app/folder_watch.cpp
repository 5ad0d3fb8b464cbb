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

