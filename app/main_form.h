#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include "app/book_commands.h"
#include "app/folder_tree.h"
#include "app/main_form_parts.h"
#include "app/options_controller.h"
#include "app/panel_sizes.h"
#include "app/page_viewer.h"
#include "app/queue_controller.h"
#include "app/tree_controller.h"
#include "app/tree_viewer_link.h"
#include "app/update_check.h"
#include "app/viewer_controller.h"
#include "app/window_placement.h"

#include "engine/engine_settings.h"
#include "foundation/config.h"
#include "foundation/types.h"

class ILog;
class IUserPrompts;
class QAction;
class QActionGroup;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTimer;
class QVBoxLayout;
class QPainter;
class TCbz;
class TDrawGrid;
class TConversionService;
class TFormWait;
class TMainForm;
class TViewerView;
class TActionsView;

// The main window: owns the settings and the log, lays out the views and
// builds its controllers: the viewer (TViewerController), the folder tree
// (TTreeController, with the shell watch and the folder search), the
// conversion queue (TQueueController, with the service), the tree's book
// commands (TBookCommands) and the update check (TUpdateCheck).
// Lives on the main thread; background threads reach it only through
// queued calls. Every question to the user goes through the IUserPrompts
// given at creation (borrowed, must outlive the window).
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(IUserPrompts* Prompts, QWidget* Parent = nullptr);
  ~TMainForm() override;

  // Life cycle and caption.
  void AppException(const QString& Message);
  // Runs `Action` as the user's command: exceptions end in AppException.
  void RunAction(const std::function<void()>& Action);

  // The folder tree's controller.
  TTreeController* Tree() const { return FTree; }
  void UpdateActionStates();

  // The conversion queue's controller.
  TQueueController* Queue() const { return FQueue; }
  // The options' controller, with the temporary folder.
  TOptionsController* Options() const { return FOptions; }

  // The update check; null before the window read its settings.
  TUpdateCheck* UpdateCheck() const { return FUpdate; }

  // Read access for the program's tests and tools.
  TConfig* Config() const { return FConfig.get(); }
  const QString& TempPath() const { return FOptions->TempPath(); }
  TConversionService* Service() const { return FQueue ? FQueue->Service() : nullptr; }
  TCbz* ViewerBook() const { return FViewerCtl ? FViewerCtl->Book() : nullptr; }
  TViewerView* ViewerView() const { return FViewerCtl ? FViewerCtl->View() : nullptr; }
  bool Busy() const { return FBookCmds && FBookCmds->Busy(); }


 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:


  // ---- commands, handlers and state the window uses inside
  void UpdateCaption();

  void BuildLayout();
  void BuildTreePanel();
  QWidget* BuildViewerPanel();
  void BuildMenus();
  void FormClose();
  // ---- the viewer's part
  void BuildViewer();
  TViewerController* FViewerCtl = nullptr;  // the viewer, a child of the window
  TActionsView* FActions = nullptr;  // the actions and menus, a child of the window
  TBookCommands* FBookCmds = nullptr;  // the tree's book actions, a child of the window
  TTreeController* FTree = nullptr;  // the folder tree, a child of the window
  TQueueController* FQueue = nullptr;  // the conversion queue, a child of the window
  TOptionsController* FOptions = nullptr;  // the options and the temporary folder, a child of the window
  // ---- end of the viewer's part

  TMainFormParts FParts;  // the named widgets, children of the window
  IUserPrompts* FPrompts;  // borrowed
  TWindowPlacement FPlacement{this};  // the settings place the window through it
  // What the tree and the viewer ask of the window; outlives the controllers.
  std::unique_ptr<TTreeViewerLink> FLink;

  bool FClosing = false;
  std::shared_ptr<ILog> FLog;
  std::unique_ptr<TConfig> FConfig;
  bool FWatchFS = true;
  bool FShown = false;
  TPanelSizes FSizes{&FParts};  // the panels' sizes, saved with the window positions
  QPointer<TFormWait> FFormWait;
  TUpdateCheck* FUpdate = nullptr;  // a child of the window
};
