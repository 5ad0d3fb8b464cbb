// The window's actions: their creation, their hookup to the window's
// commands and their enabling rules; the main menu bar.

#include "app/actions_view.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

TActionsView::TActionsView(TActionSet& Actions, const THosts& Hosts, TCommands Commands, TRunner Run,
                           QObject* Parent)
    : QObject(Parent), A(Actions), H(Hosts), FCommands(std::move(Commands)), FRun(std::move(Run)) {}

void TActionsView::Build() {
  BuildMainMenus();
  BuildPopupMenus();
  BuildViewerActions();
  BuildViewerMenus();
}

QAction* TActionsView::NewAction(const char* Name, const QString& Caption) {
  auto* a = new QAction(Caption, H.Window);
  a->setObjectName(QLatin1String(Name));
  const TCommand command = FCommands.value(a->objectName());
  if (command) connect(a, &QAction::triggered, this, [this, command] { FRun(command); });
  return a;
}

QAction* TActionsView::NewCheckItem(const char* Name, const QString& Caption) {
  QAction* a = NewAction(Name, Caption);
  a->setCheckable(true);
  return a;
}

QAction* TActionsView::NewCommand(const char* Name, const QString& Caption) {
  auto* a = new QAction(Caption, H.Window);
  a->setObjectName(QLatin1String(Name));
  const TCommand command = FCommands.value(a->objectName());
  if (command)
    connect(a, &QAction::triggered, this, [this, command] {
      FRun([this, command] {
        command();
        emit StatesWanted();
      });
    });
  return a;
}

void TActionsView::BuildMainMenus() {
  QMenuBar* bar = H.Window->menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  A.ActionChooseFolder = NewAction("ActionChooseFolder", QStringLiteral("Choose folder"));
  A.ActionChooseFolder->setShortcut(QKeySequence::Open);
  A.ActionSetDefaultPath = NewAction("ActionSetDefaultPath", QStringLiteral("Set as default path"));
  A.ActionRefresh = NewAction("ActionRefresh", QStringLiteral("Refresh"));
  A.ActionRefresh->setShortcut(QKeySequence::Refresh);
  A.ActionCollapsenodes = NewAction("ActionCollapsenodes", QStringLiteral("Collapse nodes"));
  A.ActionExpandNodes = NewAction("ActionExpandNodes", QStringLiteral("Expand Nodes"));
  A.ActionCreateFolder = NewAction("ActionCreateFolder", QStringLiteral("Create Folder"));
  A.ActionDeleteFile = NewAction("ActionDeleteFile", QStringLiteral("Delete file"));
  A.ActionCwebpParameters = NewAction("ActionCwebpParameters", QStringLiteral("Cwebp Parameters"));
  A.ActionCleanFilenameConfig = NewAction("ActionCleanFilenameConfig", QStringLiteral("Filename cleaner Config"));
  A.Quit1 = NewAction("Quit1", QStringLiteral("Quit"));
  A.Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

  QMenu* file = bar->addMenu(QStringLiteral("File"));
  file->menuAction()->setObjectName(QStringLiteral("File1"));
  file->addAction(A.ActionChooseFolder);
  file->addAction(A.ActionSetDefaultPath);
  file->addSeparator();
  file->addAction(A.Quit1);
  connect(file, &QMenu::aboutToShow, this, [this] { emit StatesWanted(); });

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  edit->menuAction()->setObjectName(QStringLiteral("Edit1"));
  // The page actions fill this menu; it stays out of the bar while empty.
  edit->menuAction()->setVisible(!edit->isEmpty());
  connect(edit, &QMenu::aboutToShow, this, [this] { emit StatesWanted(); });

  QMenu* view = bar->addMenu(QStringLiteral("View"));
  view->menuAction()->setObjectName(QStringLiteral("View1"));
  A.Stats1 = NewAction("Stats1", QStringLiteral("Stats"));
  A.Stats1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  A.Viewconversionresults1 = NewAction("Viewconversionresults1", QStringLiteral("Conversion results"));
  view->addAction(A.Stats1);
  view->addAction(A.Viewconversionresults1);

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  tools->menuAction()->setObjectName(QStringLiteral("Tools1"));
  A.SetTempFolder1 = NewAction("SetTempFolder1", QStringLiteral("Set Temp Folder"));
  tools->addAction(A.SetTempFolder1);

  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  options->menuAction()->setObjectName(QStringLiteral("Options1"));
  A.AutoConvertPdf1 = NewCheckItem("AutoConvertPdf1", QStringLiteral("Auto Convert Pdf"));
  A.Moveoriginaltotrash1 = NewCheckItem("Moveoriginaltotrash1", QStringLiteral("Move original to trash"));
  A.CleanFilenames1 = NewCheckItem("CleanFilenames1", QStringLiteral("Clean Filenames"));
  A.WatchFileSystem1 = NewCheckItem("WatchFileSystem1", QStringLiteral("Watch FileSystem"));
  A.Logtofile1 = NewCheckItem("Logtofile1", QStringLiteral("Log to file"));
  A.ShowStats1 = NewCheckItem("ShowStats1", QStringLiteral("Show stats"));
  A.Showconversionresults1 = NewCheckItem("Showconversionresults1", QStringLiteral("Show conversion results"));
  A.High1 = NewCheckItem("High1", QStringLiteral("High"));
  A.Normal1 = NewCheckItem("Normal1", QStringLiteral("Normal"));
  auto* perfGroup = new QActionGroup(H.Window);
  perfGroup->addAction(A.High1);
  perfGroup->addAction(A.Normal1);
  A.QueueBig = NewCheckItem("QueueBig", QStringLiteral("Big"));
  A.QueueNormal = NewCheckItem("QueueNormal", QStringLiteral("Normal"));
  A.QueueSmall = NewCheckItem("QueueSmall", QStringLiteral("Small"));
  auto* queueGroup = new QActionGroup(H.Window);
  queueGroup->addAction(A.QueueBig);
  queueGroup->addAction(A.QueueNormal);
  queueGroup->addAction(A.QueueSmall);

  options->addAction(A.AutoConvertPdf1);
  options->addAction(A.Moveoriginaltotrash1);
  options->addAction(A.CleanFilenames1);
  options->addAction(A.ActionCleanFilenameConfig);
  options->addSeparator();
  options->addAction(A.WatchFileSystem1);
  options->addAction(A.Logtofile1);
  options->addAction(A.ShowStats1);
  options->addAction(A.Showconversionresults1);
  options->addSeparator();
  QMenu* perf = options->addMenu(QStringLiteral("Performances"));
  perf->menuAction()->setObjectName(QStringLiteral("Performances1"));
  perf->addAction(A.High1);
  perf->addAction(A.Normal1);
  QMenu* queue = options->addMenu(QStringLiteral("Conversion Queue size"));
  queue->menuAction()->setObjectName(QStringLiteral("ConversionQueuesize1"));
  queue->addAction(A.QueueBig);
  queue->addAction(A.QueueNormal);
  queue->addAction(A.QueueSmall);
  options->addAction(A.ActionCwebpParameters);

  QMenu* help = bar->addMenu(QStringLiteral("?"));
  help->menuAction()->setObjectName(QStringLiteral("N1"));
  A.About1 = NewAction("About1", QStringLiteral("About"));
  help->addAction(A.About1);

}

void TActionsView::BuildViewerActions() {
  A.ActionUndo = NewCommand("ActionUndo", QStringLiteral("Undo"));
  A.ActionUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  A.ActionUndoAll = NewCommand("ActionUndoAll", QStringLiteral("Undo all"));
  A.ActionUndoAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  A.ActionCrop = NewCommand("ActionCrop", QStringLiteral("Crop"));
  A.ActionCropAll = NewCommand("ActionCropAll", QStringLiteral("Crop all images"));
  A.ActionClip = NewCommand("ActionClip", QStringLiteral("Clip (suppr selected zone)"));
  A.ActionFilters = NewCommand("ActionFilters", QStringLiteral("Filters"));
  A.ActionFit = NewCommand("ActionFit", QStringLiteral("Fit to view"));
  A.ActionDelete = NewCommand("ActionDelete", QStringLiteral("Delete"));
  A.ActionRemoveAllBorders = NewCommand("ActionRemoveAllBorders", QStringLiteral("Remove Borders to all"));
  A.ActionRewriteManga = NewCommand("ActionRewriteManga", QStringLiteral("Rewrite Manga (re order pages)"));
  A.ActionReader = NewCommand("ActionReader", QStringLiteral("Full screen"));
  A.ActionJoin = NewCommand("ActionJoin", QStringLiteral("Join images"));
  A.ActionExport = NewCommand("ActionExport", QStringLiteral("Export image"));
  A.ActionImportAbove = NewCommand("ActionImportAbove", QStringLiteral("Import image Above"));
  A.ActionImportBelow = NewCommand("ActionImportBelow", QStringLiteral("Import image Below"));
  A.ActionRemoveBorders = NewCommand("ActionRemoveBorders", QStringLiteral("Remove Borders"));
  A.ActionSplitPage = NewCommand("ActionSplitPage", QStringLiteral("Split Page"));
  A.ActionExportSelection = NewCommand("ActionExportSelection", QStringLiteral("Export selected to new book"));
  A.ActionRotateLeft = NewCommand("ActionRotateLeft", QStringLiteral("Rotate -90"));
  A.ActionRotateRight = NewCommand("ActionRotateRight", QStringLiteral("Rotate 90"));
  A.ActionHorizflip = NewCommand("ActionHorizflip", QStringLiteral("Horiz flip"));
  A.ActionVertflip = NewCommand("ActionVertflip", QStringLiteral("Vert flip"));
  A.ActionMoveUp = NewCommand("ActionMoveUp", QStringLiteral("Move up"));
  A.ActionMoveToTop = NewCommand("ActionMoveToTop", QStringLiteral("Move to Top"));
  A.ActionMoveDown = NewCommand("ActionMoveDown", QStringLiteral("Move down"));
  A.ActionMoveToBottom = NewCommand("ActionMoveToBottom", QStringLiteral("Move To Bottom"));
  A.ActionFirst = NewCommand("ActionFirst", QStringLiteral("First"));
  A.ActionLast = NewCommand("ActionLast", QStringLiteral("Last"));
  A.ActionSplitAllPages = NewCommand("ActionSplitAllPages", QStringLiteral("Split All Pages"));
  A.ActionRewrite = NewCommand("ActionRewrite", QStringLiteral("Rewrite"));
  A.ActionRename = NewCommand("ActionRename", QStringLiteral("Rename"));
  A.ActionJoinFiles = NewCommand("ActionJoinFiles", QStringLiteral("Join Selected Files"));
  A.ActionTest = NewCommand("ActionTest", QStringLiteral("Test"));
  A.ActionFixFilenames = NewCommand("ActionFixFilenames", QStringLiteral("Clean Filenames"));
  A.ActionHorizView = NewCommand("ActionHorizView", QStringLiteral("Horizontal View"));
  A.ActionVerticalView = NewCommand("ActionVerticalView", QStringLiteral("Vertical View"));
  A.ActionNormal = NewCommand("ActionNormal", QStringLiteral("Normal"));
  A.ActionLibrary = NewAction("ActionLibrary", QStringLiteral("Library"));
  A.ActionLibrary->setVisible(false);
  A.ActionNormal->setVisible(false);
  A.ActionNormal->setShortcut(QKeySequence(Qt::Key_Escape));
  A.ActionReader->setShortcut(QKeySequence(Qt::Key_F11));
  A.ActionFirst->setEnabled(false);
  A.CleanCbz1 = NewAction("CleanCbz1", QStringLiteral("Clean Cbz"));
}

// ---------------------------------------------------------------------------
// Enabling rules.

void TActionsView::UpdateStates(const TActionFacts& F) {
  // The folder tree's.
  A.ActionChooseFolder->setEnabled(!F.InFill);
  A.ActionSetDefaultPath->setEnabled(F.HasPath);
  A.ActionRefresh->setEnabled(F.HasPath && !F.InFill);
  A.ActionCollapsenodes->setEnabled(F.CurrentHasChildren);
  A.ActionExpandNodes->setEnabled(F.CurrentHasChildren);
  A.ActionDeleteFile->setEnabled(F.HasCurrentNode && !F.CurrentHasChildren);
  A.ActionCreateFolder->setEnabled(F.HasCurrentNode && F.CurrentIsFolder);
  // The viewer's.
  if (!A.ActionUndo) return;
  const bool open = F.BookOpen;
  const int images = open ? F.Images : 0;
  const int selected = open ? F.SelectedPages : 0;
  const bool crop = F.CropSelection;
  const bool bitmap = F.Bitmap;
  const int p = F.Position;
  const bool canUndo = open && F.CanUndo;

  A.ActionUndo->setEnabled(canUndo);
  A.ActionUndoAll->setEnabled(canUndo);
  A.ActionCrop->setEnabled(open && crop);
  A.ActionCropAll->setEnabled(open && crop);
  A.ActionClip->setEnabled(open && crop);
  A.ActionFilters->setEnabled(open && bitmap);
  A.ActionFit->setEnabled(open && bitmap);
  A.ActionDelete->setEnabled(open);
  A.ActionRemoveAllBorders->setEnabled(open);
  A.ActionRewriteManga->setEnabled(open);
  A.ActionReader->setEnabled(open);
  A.ActionJoin->setEnabled(open && selected == 2);
  A.ActionExport->setEnabled(open && selected == 1);
  A.ActionImportAbove->setEnabled(open && selected == 1);
  A.ActionImportBelow->setEnabled(open && selected == 1);
  A.ActionRemoveBorders->setEnabled(open && selected == 1);
  A.ActionSplitPage->setEnabled(open && selected == 1);
  A.ActionExportSelection->setEnabled(open && selected >= 1);
  const bool pageEdits = open && images > 0 && selected >= 1;
  A.ActionRotateLeft->setEnabled(pageEdits);
  A.ActionRotateRight->setEnabled(pageEdits);
  A.ActionHorizflip->setEnabled(pageEdits);
  A.ActionVertflip->setEnabled(pageEdits);
  A.ActionMoveUp->setEnabled(open && p > 0);
  A.ActionMoveToTop->setEnabled(open && p > 0);
  A.ActionMoveDown->setEnabled(open && p < images - 1);
  A.ActionMoveToBottom->setEnabled(open && p < images - 1);
  A.ActionFirst->setEnabled(open && images > 0 && p > 0);
  A.ActionLast->setEnabled(open && images > 0 && p < images - 1);
  A.ActionSplitAllPages->setEnabled(true);
  A.ActionRewrite->setEnabled(F.HasCurrentNode && F.SelectedNodes == 1);
  A.ActionRename->setEnabled(F.SingleSelectedIsFile);
  A.ActionJoinFiles->setEnabled(F.SelectedNodes > 1);
  A.ActionTest->setEnabled(F.HasCurrentNode);
  A.ActionFixFilenames->setEnabled(F.HasCurrentNode);
  A.ActionHorizView->setEnabled(true);
  A.ActionVerticalView->setEnabled(true);
  A.CleanCbz1->setEnabled(open);
}
