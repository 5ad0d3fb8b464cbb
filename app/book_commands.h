#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/command_table.h"

#include "foundation/types.h"

class IUserPrompts;
class IViewerHost;
class QTreeWidgetItem;
class QWidget;
class TConversionService;
class TDrawGrid;
class TFolderTree;
class TViewerController;

// What the tree's book actions need of the window beyond the viewer's host:
// the conversion service, the library's root folder and the tree's decision
// on a file. Implemented by the main window; main thread only.
class IBookCommandsHost {
 public:
  virtual ~IBookCommandsHost() = default;
  // The pipeline; null once it stopped.
  virtual TConversionService* Service() const = 0;
  // The folder the tree shows; empty when none is chosen.
  virtual QString LibraryPath() const = 0;
  // Shows Filename in the tree when it is a book the tree shows; its node
  // or null.
  virtual QTreeWidgetItem* AddFileToTree(const QString& Filename, bool IsNew) = 0;
};

// The folder tree's book actions: rename, rewrite (queueing books for
// conversion through the service), manga order, test, clean file names,
// join books and clean the open book of its non-image entries. Works on the
// tree's selection and, where the book is open, through the viewer's
// controller. Commands throw on failure; the window's runner reports.
// Main thread only.
class TBookCommands : public QObject {
  Q_OBJECT

 public:
  // The widgets the commands work on, lent by the window.
  struct TParts {
    QWidget* Window = nullptr;  // the parent of dialogs
    TFolderTree* Tree = nullptr;
    TDrawGrid* Grid = nullptr;
  };

  // Everything given is borrowed and outlives the commands.
  TBookCommands(const TParts& Parts, IBookCommandsHost* Host, IViewerHost* ViewerHost, TViewerController* Viewer,
                IUserPrompts* Prompts, QObject* Parent);

  // Adds the book commands by the object name of their action.
  void AddCommands(TCommandTable& Commands);
  // A long command (cleaning the file names of a folder) is running.
  bool Busy() const { return FBusy; }

 private:
  void Rename();
  void Rewrite();
  void RewriteManga();
  void Test();
  void FixFilenames();
  void JoinFiles();
  void CleanBook();
  // Calls Fn with the node and path of every book file below Node, in the
  // tree's order, each folder walked where it stands.
  void ForEachBookFile(QTreeWidgetItem* Node, const std::function<void(QTreeWidgetItem*, const QString&)>& Fn);
  void QueueBook(const QString& Path, TImgOperations Operations);
  void QueueFolderNode(QTreeWidgetItem* Node, TImgOperations Operations);
  // Tests one book in a book object of its own; an open or read failure
  // becomes a line of Results. The book's name afterwards, or empty.
  QString TestOneBook(const QString& Path, QStringList& Results);
  void TestFolderNode(QTreeWidgetItem* Node, QStringList& Results);
  // Tests the book files below a folder node that the tree neither shows
  // nor has queued (those it could not open); their failures go to Results.
  void TestUnlistedBooks(QTreeWidgetItem* Node, QStringList& Results);
  // Gives the book at Path its cleaned name; a line of Results says what
  // happened. The open book is closed for the move and opened again.
  void CleanBookName(QTreeWidgetItem* Node, const QString& Path, QStringList& Results);
  // Moves Path to Target; the viewer's book, when it is Path, is closed for
  // the move and opened again under the name it then has.
  void MoveBook(const QString& Path, const QString& Target);
  bool ViewerBookOpen() const;
  void ShowReport(const QStringList& Lines);

  TParts FParts;
  IBookCommandsHost* FHost;        // borrowed
  IViewerHost* FViewerHost;        // borrowed
  TViewerController* FViewer;      // borrowed
  IUserPrompts* FPrompts;          // borrowed
  bool FBusy = false;
};
