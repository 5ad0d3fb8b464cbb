#pragma once

// The window's actions and menus. Their object names are those the
// language files address and the same as the fields'. TActionsView creates
// them, holds them, hooks them to the window's commands and keeps their
// enabling rules; they belong to the window through Qt's parent chain.

class QAction;
class QMenu;

// The folder tree's, the queue's and the options' actions, the popup menus
// of the tree and the queue.
struct TWindowActions {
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
};

// The page commands of the viewer.
struct TPageActions {
  QAction* ActionUndo = nullptr;
  QAction* ActionUndoAll = nullptr;
  QAction* ActionCrop = nullptr;
  QAction* ActionCropAll = nullptr;
  QAction* ActionClip = nullptr;
  QAction* ActionFilters = nullptr;
  QAction* ActionFit = nullptr;
  QAction* ActionDelete = nullptr;
  QAction* ActionRemoveAllBorders = nullptr;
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
};

// The book commands, the viewer's orientation and reader mode, the viewer's
// popup menus and the Tools menu.
struct TBookActions {
  QMenu* PopupMenuGrid = nullptr;
  QMenu* PopupMenuImage = nullptr;
  QMenu* Tools1 = nullptr;
  QAction* CleanCbz1 = nullptr;
  QAction* ActionRewriteManga = nullptr;
  QAction* ActionReader = nullptr;
  QAction* ActionRewrite = nullptr;
  QAction* ActionRename = nullptr;
  QAction* ActionJoinFiles = nullptr;
  QAction* ActionTest = nullptr;
  QAction* ActionFixFilenames = nullptr;
  QAction* ActionHorizView = nullptr;
  QAction* ActionVerticalView = nullptr;
  QAction* ActionNormal = nullptr;
  QAction* ActionLibrary = nullptr;
};

// The three groups, as TActionsView holds them.
struct TActionSet {
  TWindowActions Window;
  TPageActions Page;
  TBookActions Book;
};
