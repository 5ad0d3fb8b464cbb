#pragma once

#include <functional>
#include <memory>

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
// or the watch finds, the shell watch, the search box, drag and drop of
// books onto folders and the tree's own actions (choose and set the root
// folder, refresh, collapse, expand, create a folder, delete a book).
// It serves the book commands as their host. Main thread only.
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

  void AddCommands(TCommandTable& Commands);

  // The root folder (without the slashes at its end).
  const QString& Path() const { return FPath; }
  void SetPath(const QString& Path);
  // Fills the tree from Path through the folder search; the books are
  // decided on as they are found.
  void FillTree(const QString& Path);
  // Asks for the root folder and fills the tree from it.
  void ChooseFolder();
  // Fills the tree from the root folder when it exists.
  void FillFromRoot();
  // Ends a running fill and waits for its thread.
  void StopFill();
  // Frees the search of the last fill once it finished.
  void ReleaseSearchThread();
  bool InFill() const { return FInFill; }
  int FillCount() const { return FFillCount; }
  const QStringList& Ignores() const { return FIgnores; }
  void Clear();

  // IBookCommandsHost
  TConversionService* Service() const override;
  QString LibraryPath() const override { return FPath; }
  QTreeWidgetItem* AddFileToTree(const QString& Filename, bool IsNew) override;
  // A book the pipeline finished; the event loop is pumped now and then.
  void BookDone(const QString& Filename, bool IsNew);

  QTreeWidgetItem* FindFolderNode(const QString& Path);
  QTreeWidgetItem* FindFileNode(const QString& Path);
  bool DragOver(QTreeWidgetItem* Target) const;
  void DragDrop(QTreeWidgetItem* Target);
  void Search();

  // The shell watch of the root folder.
  TFolderWatch& Watch() const { return *FWatch; }
  void StartWatch();

 private:
  void FillTreeDone();
  QTreeWidgetItem* AddFolderPath(const QString& Path);
  void ExpandToNode(QTreeWidgetItem* Node);
  void OnWatchFileCreated(const QString& Path);
  void OnWatchFileDeleted(const QString& Path);
  void CollapseNodes();
  void ExpandNodes();
  void CreateFolder();
  void DeleteFile();
  QAction* Action(const char* Name) const;
  TConfig* Config() const;

  TParts FParts;
  ITreeHost* FHost;              // borrowed
  IViewerHost* FViewerHost;      // borrowed
  TViewerController* FViewer;    // borrowed
  IUserPrompts* FPrompts;        // borrowed
  TCommandRunner FRun;
  QString FPath;
  QHash<QString, QTreeWidgetItem*> FTreeViewPaths;  // folder path -> node
  QStringList FIgnores;
  bool FInFill = false;
  int FFillCount = 0;
  std::unique_ptr<TThreadSearchFiles> FThreadSearchFiles;
  std::unique_ptr<TThreadSearchFiles> FFinishedSearch;  // released from a queued call
  QElapsedTimer FLastUpdate;
  TFolderWatch* FWatch;  // a child of the controller
  QString FLastFolderAnswer;  // kept for the next "Create Folder"
};
