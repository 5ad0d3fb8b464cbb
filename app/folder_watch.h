#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

class TSHChangeNotify;

// The shell watch of the library's root folder: reports the changes below
// it that others make. While the program writes itself (`SetIgnoring`),
// changes are passed over. Main thread only; the events come on it.
class TFolderWatch : public QObject {
  Q_OBJECT

 public:
  struct TEvents {
    std::function<void()> FolderChanged;                  // a folder below the root changed
    std::function<void(const QString&)> FileCreated;      // its path
    std::function<void(const QString&)> FileDeleted;      // its path
    std::function<void(const QString&)> Log;              // a line for the log
  };

  TFolderWatch(TEvents Events, QObject* Parent);
  ~TFolderWatch() override;

  // Watches Root (empty: nothing); a watch that cannot start is logged.
  void Start(const QString& Root);
  void Stop();
  bool Running() const { return FNotifier != nullptr; }
  bool Ignoring() const { return FIgnoring; }
  void SetIgnoring(bool Value) { FIgnoring = Value; }

 private:
  // The folder of Path when the watch reports it: below the root and not
  // ignored; empty otherwise.
  QString WatchedFolder(const QString& Path) const;
  void FolderChanged(const QString& Path);

  TEvents FEvents;
  QString FRoot;
  std::unique_ptr<TSHChangeNotify> FNotifier;
  bool FIgnoring = false;
};
