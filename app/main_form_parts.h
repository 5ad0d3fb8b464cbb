#pragma once

// The named components of the main window: panels, lists, the folder tree,
// the stamp grid, the page view and timers (the actions and menus are
// TActionsView's). Their object names are those the language files address
// and the same as the fields'. The window creates them (main_form_layout.cpp)
// and owns them through Qt's parent chain; only the window reaches them
// through its instance of this struct, everything else by name.

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QVBoxLayout;
class TProgressView;
class TQueueView;
class TReportView;
class QWidget;
class TDrawGrid;
class TFolderTree;
class TPageViewer;

struct TMainFormParts {
  TDrawGrid* DrawGrid1 = nullptr;
  TPageViewer* ImageEnView1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* pnlTreeView = nullptr;
  QWidget* Panel3 = nullptr;
  QLineEdit* edtSearch = nullptr;
  QPushButton* btnSearch = nullptr;
  TFolderTree* TreeView1 = nullptr;
  TQueueView* pnlStats = nullptr;  // the statistics panel
  QWidget* Panel2 = nullptr;
  QLabel* pnlimgName = nullptr;
  QWidget* Panel4 = nullptr;
  QSplitter* SplitterReport = nullptr;  // the page view over the results
  TReportView* pnlReport = nullptr;  // the results
  TProgressView* pnlProgress = nullptr;  // the progress strips
  QTimer* TimerCaption = nullptr;
  QTimer* TimerStats = nullptr;
};
