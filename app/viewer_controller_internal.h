#pragma once

// What the viewer controller's source files share: the page commands'
// view of the controller and the scope of the program's own writes.

#include <memory>
#include <stdexcept>
#include <vector>

#include <QString>

#include "app/viewer_controller.h"
#include "engine/cbz.h"

class QWidget;

// The page commands' view of the viewer: the controller with its book and
// view, the window around it and the two widgets the commands read.
struct TPageEdit {
  TViewerController& Viewer;
  IViewerHost& Host;
  IUserPrompts* Prompts;  // borrowed; null: no questions
  TDrawGrid* Grid;
  TPageViewer* Page;
  QWidget* Window;  // the parent of the commands' dialogs

  TCbz* Book() const { return Viewer.Book(); }
  const std::shared_ptr<ILog>& Log() const { return Viewer.Log(); }
  // The book is open and P is one of its pages.
  bool HasPage(int P) const;
  std::vector<int32_t> Selection() const;
  void ShowPage(int P) const;
  void PostRefreshPage() const;
  // After an edit that may have changed the number of pages: the grid takes
  // the book's page count, page P (kept inside the book) becomes its position
  // and its one selected stamp, and the view and the page label show it, so
  // the three always agree.
  void ShowEdited(int P) const;
  // The window's progress strips as an engine callback.
  TProgressEvent Progress() const;
};

inline std::runtime_error PageError(const QString& Message) { return std::runtime_error(Message.toStdString()); }

// The commands of viewer_controller_pages.cpp (reshaping pages) and of
// viewer_controller_io.cpp (pages in and out, order, join, filters, undo).
void AddPageShapeCommands(TPageEdit& Edit, TViewerController::TCommands& Commands);
void AddPageIoCommands(TPageEdit& Edit, TViewerController::TCommands& Commands);
