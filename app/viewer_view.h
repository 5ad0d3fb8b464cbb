#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QObject>

#include "foundation/types.h"

class QAction;
class QLabel;
class QMainWindow;
class QPainter;
class QRect;
class QWidget;
class TCbz;
class TDrawGrid;
class TPageViewer;

// The viewer: the stamp grid, the page view and reader mode over the book
// its owner opens. It keeps the view state the page commands read (the
// selection, the anchor of a shift-selection, reader mode) and tells its
// owner when the commands' states may have changed. Lives on the main
// thread; the widgets belong to the window, the view only drives them.
class TViewerView : public QObject {
  Q_OBJECT

 public:
  struct TParts {
    TDrawGrid* Grid = nullptr;
    TPageViewer* Page = nullptr;
    QLabel* PageName = nullptr;
    QAction* HorizView = nullptr;
    QAction* VerticalView = nullptr;
    QAction* Reader = nullptr;
    QAction* Normal = nullptr;
    QMainWindow* Window = nullptr;          // goes full screen in reader mode
    QList<QWidget*> HiddenInReader;         // the panels reader mode hides
  };
  // Runs a command the way the window runs the user's commands.
  using TRunner = std::function<void(const std::function<void()>&)>;
  using TBookSource = std::function<TCbz*()>;

  TViewerView(const TParts& Parts, TBookSource Book, TRunner Run, QObject* Parent);

  // The orientation and reader-mode actions, which the menus create after
  // the view.
  void SetModeActions(QAction* HorizView, QAction* VerticalView, QAction* Reader, QAction* Normal);
  bool BookOpen() const;
  // The grid set for the book just opened; its page follows.
  void ShowBook();
  // The view of no book: one empty cell, no page, no name.
  void Clear();
  void ShowPage(int Index);
  // Shows the grid's current page once the current event is done.
  void PostRefreshPage();
  std::vector<int32_t> SelectedIndexes() const;
  void SetStampView(TStampView View);
  void First();
  void Last();
  void Fit();
  void EnterReaderMode();
  void LeaveReaderMode();
  bool InReaderMode() const { return FReaderMode; }
  int OldPos() const { return FoldPos; }

 signals:
  void StatesChanged();   // selection, page or crop changed
  void ReaderModeLeft();  // the window takes its caption back

 private:
  void RefreshPage();
  void DrawCell(QPainter& Canvas, const QRect& Rect, int Index);
  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int Index);
  bool SelectCell(int Index, bool ShiftHeld);
  void KeyUp(int Key);

  TParts P;
  TBookSource FBook;
  TRunner FRun;
  int FoldPos = -1;
  bool FReaderMode = false;
  QByteArray FNormalGeometry;
};
