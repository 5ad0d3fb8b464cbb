#pragma once

// The named components of the main window: panels, lists, the folder tree,
// the stamp grid, the page view, menus, actions and timers. Their object
// names are those the language files address and the same as the fields'.
// The window creates them (main_form_layout.cpp, main_form_viewer_menus.cpp)
// and owns them through Qt's parent chain; only the window reaches them
// through these fields, everything else by name.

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

class TMainFormParts {
 protected:
  TMainFormParts() = default;
  ~TMainFormParts() = default;

  TDrawGrid* DrawGrid1 = nullptr;
  TPageViewer* ImageEnView1 = nullptr;
  QMenu* PopupMenuGrid = nullptr;
  QMenu* PopupMenuImage = nullptr;
  QMenu* Tools1 = nullptr;
  QAction* CleanCbz1 = nullptr;
  QAction* ActionUndo = nullptr;
  QAction* ActionUndoAll = nullptr;
  QAction* ActionCrop = nullptr;
  QAction* ActionCropAll = nullptr;
  QAction* ActionClip = nullptr;
  QAction* ActionFilters = nullptr;
  QAction* ActionFit = nullptr;
  QAction* ActionDelete = nullptr;
  QAction* ActionRemoveAllBorders = nullptr;
  QAction* ActionRewriteManga = nullptr;
  QAction* ActionReader = nullptr;
  QAction* ActionJoin = nullptr;
  QAction* ActionExport = nullptr;
  QAction* ActionImportAbove = nullptr;
  QAction* ActionImportBelow = nullptr;
  QAction* ActionRemoveBorders = nullptr;
  QAction* ActionSplitPage = nullptr;
  QAction* ActionExportSelection = nullptr;
  QAction* ActionRotateLeft = nullptr;
  QAction* ActionRotateRight = nullptr;
  QAction* ActionHorizflip = nullptr;
  QAction* ActionVertflip = nullptr;
  QAction* ActionMoveUp = nullptr;
  QAction* ActionMoveToTop = nullptr;
  QAction* ActionMoveDown = nullptr;
  QAction* ActionMoveToBottom = nullptr;
  QAction* ActionFirst = nullptr;
  QAction* ActionLast = nullptr;
  QAction* ActionSplitAllPages = nullptr;
  QAction* ActionRewrite = nullptr;
  QAction* ActionRename = nullptr;
  QAction* ActionJoinFiles = nullptr;
  QAction* ActionTest = nullptr;
  QAction* ActionFixFilenames = nullptr;
  QAction* ActionHorizView = nullptr;
  QAction* ActionVerticalView = nullptr;
  QAction* ActionNormal = nullptr;
  QAction* ActionLibrary = nullptr;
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
  QMenu* PopupMenuTreeView = nullptr;
  QMenu* PopupMenuQueue = nullptr;
  QAction* ActionChooseFolder = nullptr;
  QAction* ActionSetDefaultPath = nullptr;
  QAction* ActionRefresh = nullptr;
  QAction* ActionCollapsenodes = nullptr;
  QAction* ActionExpandNodes = nullptr;
  QAction* ActionCreateFolder = nullptr;
  QAction* ActionDeleteFile = nullptr;
  QAction* ActionCwebpParameters = nullptr;
  QAction* ActionCleanFilenameConfig = nullptr;
  QAction* Quit1 = nullptr;
  QAction* Stats1 = nullptr;
  QAction* Viewconversionresults1 = nullptr;
  QAction* AutoConvertPdf1 = nullptr;
  QAction* Moveoriginaltotrash1 = nullptr;
  QAction* CleanFilenames1 = nullptr;
  QAction* WatchFileSystem1 = nullptr;
  QAction* Logtofile1 = nullptr;
  QAction* ShowStats1 = nullptr;
  QAction* Showconversionresults1 = nullptr;
  QAction* High1 = nullptr;
  QAction* Normal1 = nullptr;
  QAction* QueueBig = nullptr;
  QAction* QueueNormal = nullptr;
  QAction* QueueSmall = nullptr;
  QAction* SetTempFolder1 = nullptr;
  QAction* About1 = nullptr;
  QAction* Removefromlist1 = nullptr;
  QAction* Addtoqueue1 = nullptr;
  QTimer* TimerCaption = nullptr;
  QTimer* TimerStats = nullptr;
  QTimer* TimerCheckVersion = nullptr;
};
