#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/command_table.h"

#include "app/book_commands.h"

class IUserPrompts;
class IViewerHost;
class QAction;
class QLineEdit;
class QTreeWidgetItem;
class QWidget;
class TConfig;
class TConversionService;
class TFolderTree;
class TReportView;
class TFolderWatch;
class TThreadSearchFiles;
class TTreeCommands;
class TTreeIndex;
class TViewerController;

// What the folder tree needs of the window beyond the viewer's host.
// Implemented by the main window; main thread only.
class ITreeHost {
 public:
  virtual ~ITreeHost() = default;
  // The pipeline; null once it stopped.
  virtual TConversionService* Service() const = 0;
  // The root folder changed: the caption shows it.
  virtual void TreeRootChanged() = 0;
  virtual void TreeLog(const QString& Line) = 0;
};

// The folder tree's controller: the library's root folder, the fill
// through the folder search, the decision taken for every file the search
// or the watch finds and the shell watch. Its nodes by path are a
// TTreeIndex, the tree's own commands (root folder, refresh, collapse,
// expand, create a folder, delete a book, search box, drag and drop) a
// TTreeCommands. It serves the book commands as their host. Main thread only.
class TTreeController : public QObject, public IBookCommandsHost {
  Q_OBJECT

 public:
  // The widgets the tree works on, lent by the window.
  struct TParts {
    QWidget* Window = nullptr;  // the parent of dialogs; holds the actions
    TFolderTree* Tree = nullptr;
    QLineEdit* Search = nullptr;
    TReportView* Report = nullptr;
  };

  // Everything given is borrowed and outlives the controller.
  TTreeController(const TParts& Parts, ITreeHost* Host, IViewerHost* ViewerHost, TViewerController* Viewer,
                  IUserPrompts* Prompts, TCommandRunner Run, QObject* Parent);
  ~TTreeController() override;

  // The folder nodes by path.
  TTreeIndex& Nodes() const { return *FIndex; }
  // The tree's own commands.
  TTreeCommands& Commands() const { return *FCommands; }

  // The root folder (without the slashes at its end).
  const QString& Path() const { return FPath; }
  void SetPath(const QString& Path);
  // Fills the tree from Path through the folder search; the books are
  // decided on as they are found.
  void FillTree(const QString& Path);
  // Fills the tree from the root folder when it exists.
  void FillFromRoot();
  // Ends a running fill and waits for its thread.
  void StopFill();
  // Frees the search of the last fill once it finished.
  void ReleaseSearchThread();
  bool InFill() const { return FInFill; }
  int FillCount() const { return FFillCount; }
  // The files a running fill ignored so far.
  QStringList Ignores() const { return FIgnores.value_or(QStringList()); }
  void Clear();

  // IBookCommandsHost
  TConversionService* Service() const override;
  QString LibraryPath() const override { return FPath; }
  QTreeWidgetItem* AddFileToTree(const QString& Filename, bool IsNew) override;
  // A book the pipeline finished; the event loop is pumped now and then.
  void BookDone(const QString& Filename, bool IsNew);


  // The shell watch of the root folder.
  TFolderWatch& Watch() const { return *FWatch; }
  void StartWatch();

 private:
  void FillTreeDone();
  // A file that is no book the program can read: listed for the report at
  // the end of a running fill, else told in the results list.
  void TellIgnored(const QString& Filename);
  void OnWatchFileCreated(const QString& Path);
  void OnWatchFileDeleted(const QString& Path);

  TParts FParts;
  ITreeHost* FHost;              // borrowed
  IViewerHost* FViewerHost;      // borrowed
  TViewerController* FViewer;    // borrowed
  IUserPrompts* FPrompts;        // borrowed
  TCommandRunner FRun;
  QString FPath;
  std::unique_ptr<TTreeIndex> FIndex;
  // The files the running fill ignored; none once the fill has taken them
  // for its report (or when no fill runs).
  std::optional<QStringList> FIgnores;
  bool FInFill = false;
  int FFillCount = 0;
  std::unique_ptr<TThreadSearchFiles> FThreadSearchFiles;
  std::unique_ptr<TThreadSearchFiles> FFinishedSearch;  // released from a queued call
  QElapsedTimer FLastUpdate;
  TFolderWatch* FWatch;  // a child of the controller
  std::unique_ptr<TTreeCommands> FCommands;
};
