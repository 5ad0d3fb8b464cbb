#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QObject>
#include <QString>

#include "app/viewer_view.h"
#include "foundation/types.h"

class ILog;
class IUserPrompts;
class QWidget;
class TCbz;
class TConfig;
class TDrawGrid;
class TPageViewer;
struct TActionFacts;
struct TEngineSettings;
struct TPageEdit;

// What the viewer needs from the window around it: the progress strips,
// the watch's marking of the program's own writes, the temporary folder's
// free space and the folder tree's current book. Implemented by the main
// window; called on the main thread only.
class IViewerHost {
 public:
  virtual ~IViewerHost() = default;
  virtual void ViewerProgress(QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) = 0;
  // The watch takes changes as the program's own until EndOwnWrites;
  // returns the previous marking, which EndOwnWrites puts back.
  virtual bool BeginOwnWrites() = 0;
  virtual void EndOwnWrites(bool Previous) = 0;
  virtual int64_t FreeSpaceTemp() const = 0;
  virtual bool ViewerClosing() const = 0;
  virtual TConfig* ViewerConfig() const = 0;  // null once the window saved it
  // The book selected in the folder tree; empty when none.
  virtual QString CurrentBookPath() const = 0;
  // The selected book got a new name (a page delete renumbered it).
  virtual void CurrentBookRenamed(const QString& Name) = 0;
  // Hands the selected book to the page-operations queue and takes it off
  // the tree; false when there is no book or no queue.
  virtual bool QueueCurrentBook(TImgOperations Operations) = 0;
  // A book the viewer wrote appears in the tree.
  virtual void BookWritten(const QString& Path) = 0;
  // The actions' states may have changed.
  virtual void ViewerStatesChanged() = 0;
};

// Marks the watch's notifications as the program's own and shows the
// hourglass for the life of the scope (IViewerHost::BeginOwnWrites); both
// are restored on the way out, also when an exception passes.
class TOwnWrites {
 public:
  explicit TOwnWrites(IViewerHost& Host) : FHost(Host), FPrevious(Host.BeginOwnWrites()) {}
  ~TOwnWrites() { FHost.EndOwnWrites(FPrevious); }
  TOwnWrites(const TOwnWrites&) = delete;
  TOwnWrites& operator=(const TOwnWrites&) = delete;

 private:
  IViewerHost& FHost;
  bool FPrevious;
};

// The viewer's controller: owns the viewer book, runs the page commands
// (crop, split, rotate, move, import, export, join, filters) and their
// undo, and drives TViewerView over the widgets the window lends it.
// Commands throw on failure; the window's runner reports. Main thread only.
class TViewerController : public QObject {
  Q_OBJECT

 public:
  using TCommands = QHash<QString, std::function<void()>>;

  // Parts, Host and Prompts are borrowed and outlive the controller.
  TViewerController(const TViewerView::TParts& Parts, IViewerHost* Host, IUserPrompts* Prompts,
                    TViewerView::TRunner Run, QObject* Parent);
  ~TViewerController() override;

  // A new viewer book working in TempPath and logging to Log; the old one
  // is dropped.
  void CreateBook(std::shared_ptr<ILog> Log, const QString& TempPath, const TEngineSettings& Settings);
  // Drops the book and the log (the window stops its log after this).
  void DropBook();
  const std::shared_ptr<ILog>& Log() const { return FLog; }
  void SetEngineSettings(const TEngineSettings& Settings);
  TCbz* Book() const { return FBook.get(); }
  bool BookOpen() const;
  TViewerView* View() const { return FView; }

  // Opens Path in the viewer; a book that cannot be opened is logged and
  // leaves the view closed.
  void OpenBook(const QString& Path);
  void CloseView();
  void ApplyStampView();

  // Adds the viewer's commands by the object name of their action.
  void AddCommands(TCommands& Commands);
  void FillFacts(TActionFacts& Facts) const;

 private:
  void StampReady(int32_t ProgressID, int32_t Index);
  void CloseBookQuietly();  // after a failed open; logs what the close throws
  void SetStampViewSetting(TStampView View);

  IViewerHost* FHost;  // borrowed
  std::shared_ptr<ILog> FLog;  // the book's; null without a book
  TViewerView::TParts FParts;
  std::unique_ptr<TCbz> FBook;
  TViewerView* FView = nullptr;  // a child of the controller
  std::unique_ptr<TPageEdit> FPages;  // the page commands' view of the controller
};
