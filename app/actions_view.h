#pragma once

#include <functional>

#include <QHash>
#include <QObject>
#include <QString>

#include "app/action_set.h"

class QAbstractScrollArea;
class QMainWindow;
class QMenuBar;
class QWidget;

// What the enabling rules of the actions follow: the folder tree's and the
// viewer's state at the moment.
struct TActionFacts {
  // The folder tree.
  bool InFill = false;
  bool HasPath = false;
  bool HasCurrentNode = false;
  bool CurrentHasChildren = false;
  bool CurrentIsFolder = false;
  int SelectedNodes = 0;
  bool SingleSelectedIsFile = false;  // one node selected, and it is a book
  // The viewer.
  bool BookOpen = false;
  bool CanUndo = false;
  bool CropSelection = false;
  bool Bitmap = false;
  int Images = 0;
  int SelectedPages = 0;
  int Position = 0;
};

// The menus and actions of the main window: creates the action set with
// its menus, popup menus and buttons, hooks every action to the window's
// command of the same name and applies the enabling rules. The window asks
// for the rules (`UpdateStates`) whenever its state may have changed; the
// view asks the window for its facts (`StatesWanted`) before a menu opens
// and on every change of the tree's selection and of the keyboard focus, so
// that a shortcut works whenever its menu item would be enabled.
// Lives on the main thread.
class TActionsView : public QObject {
  Q_OBJECT

 public:
  using TCommand = std::function<void()>;
  // The window's commands by the object name of their action.
  using TCommands = QHash<QString, TCommand>;
  // Runs a command the way the window runs the user's commands.
  using TRunner = std::function<void(const std::function<void()>&)>;
  // The widgets the actions and menus attach to.
  struct THosts {
    QMainWindow* Window = nullptr;
    QAbstractScrollArea* Tree = nullptr;
    QAbstractScrollArea* Grid = nullptr;
    QAbstractScrollArea* Page = nullptr;
    QAbstractScrollArea* Queue = nullptr;
    QWidget* ButtonBar = nullptr;  // the bar beside the page name
  };

  TActionsView(const THosts& Hosts, TCommands Commands, TRunner Run, QObject* Parent);

  // Creates the actions and their menus; called once.
  void Build();
  void UpdateStates(const TActionFacts& Facts);
  // The actions, made by Build.
  const TActionSet& Actions() const { return A; }

 signals:
  void StatesWanted();  // a menu is about to show, or the selection or the focus changed
  void QueueMenuWanted();  // the queue's popup menu is about to show

 private:
  QAction* NewAction(const char* Name, const QString& Caption);
  QAction* NewCheckItem(const char* Name, const QString& Caption);
  // An action whose command is followed by the enabling rules at once, so
  // that shortcuts see them.
  QAction* NewCommand(const char* Name, const QString& Caption);
  void BuildMainMenus();
  void BuildViewerActions();
  void BuildViewerMenus();
  void BuildViewerPopups();
  void BuildToolMenus(QMenuBar* bar);
  void BuildPopupMenus();
  void WatchStateChanges();

  TActionSet A;
  THosts H;
  TCommands FCommands;
  TRunner FRun;
};
