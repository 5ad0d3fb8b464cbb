// The window's actions: their creation, their hookup to the window's
// commands and their enabling rules; the main menu bar.

#include "app/actions_view.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// Only stores the hosts, the command table and the runner; no action exists yet. UpdateStates uses
// the window actions without checking them, so Build must run before the first UpdateStates.
TActionsView::TActionsView(const THosts& Hosts, TCommands Commands, TRunner Run, QObject* Parent)
    : QObject(Parent), H(Hosts), FCommands(std::move(Commands)), FRun(std::move(Run)) {}

// BuildMainMenus must come first because BuildPopupMenus puts its tree actions into a popup, and
// BuildViewerMenus finds Edit1, View1 and Tools1 by object name and appends to the tree popup that
// BuildPopupMenus made. BuildViewerActions must precede BuildViewerMenus, which places the page
// and book actions.
void TActionsView::Build() {
  BuildMainMenus();
  BuildPopupMenus();
  BuildViewerActions();
  BuildViewerMenus();
  // A window-wide shortcut acts only through a widget of the window that
  // holds its action; a popup menu that was never opened is none. Every
  // such action is held by the window itself (shortcuts bound to one widget,
  // like the grid's and the tree's Ctrl+J, stay with that widget).
  for (QAction* a : H.Window->findChildren<QAction*>())
    if (!a->shortcut().isEmpty() && a->shortcutContext() == Qt::WindowShortcut) H.Window->addAction(a);
  // Hooked last: a StatesWanted that leads to UpdateStates then finds every action pointer already
  // set.
  WatchStateChanges();
}

// A shortcut acts only while its action is enabled, and the original's
// actions were brought up to date whenever the application was idle: the
// rules follow every change of the tree's selection and of the keyboard
// focus here (the viewer reports its own changes to the window), not only
// the opening of a menu.
void TActionsView::WatchStateChanges() {
  // One emitter shared by all three connections; each carries `this` as its context, so it is cut
  // when the view is destroyed.
  const auto wanted = [this] { emit StatesWanted(); };
  connect(qApp, &QApplication::focusChanged, this, wanted);
  // When the tree is not an item view, only focus changes trigger the rules.
  if (auto* tree = qobject_cast<QAbstractItemView*>(H.Tree)) {
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, wanted);
    // The current item can move without any change of selection, for example by Ctrl plus arrow
    // keys, so both signals are needed.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, wanted);
  }
}

// Every action is a child of the window, which owns it. Its object name is the key into FCommands,
// so an action named "Quit1" runs the command stored under "Quit1". It runs through FRun, the way
// the window runs the user's commands. A name without an entry gets no connection, and its action
// does nothing when triggered.
QAction* TActionsView::NewAction(const char* Name, const QString& Caption) {
  auto* a = new QAction(Caption, H.Window);
  a->setObjectName(QLatin1String(Name));
  // QHash::value gives an empty std::function for a missing key, which tests false below.
  const TCommand command = FCommands.value(a->objectName());
  if (command) connect(a, &QAction::triggered, this, [this, command] { FRun(command); });
  return a;
}

// Checkable only; the QActionGroups in BuildToolMenus make High/Normal and the three queue sizes
// exclusive.
QAction* TActionsView::NewCheckItem(const char* Name, const QString& Caption) {
  QAction* a = NewAction(Name, Caption);
  a->setCheckable(true);
  return a;
}

// Unlike NewAction, the emit runs inside the runner after the command returns, so the rules
// reflect what the command changed before the next shortcut. For example, after the last Undo,
// ActionUndo turns disabled. If the command throws, the emit is skipped.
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
  // MenuNamed looks menus up by object name, hence the names on the bar and on each menu's
  // menuAction below.
  bar->setObjectName(QStringLiteral("MainMenu1"));

  A.Window.ActionChooseFolder = NewAction("ActionChooseFolder", QStringLiteral("Choose folder"));
  // A platform standard key, so the actual keys differ between systems.
  A.Window.ActionChooseFolder->setShortcut(QKeySequence::Open);
  A.Window.ActionSetDefaultPath = NewAction("ActionSetDefaultPath", QStringLiteral("Set as default path"));
  A.Window.ActionRefresh = NewAction("ActionRefresh", QStringLiteral("Refresh"));
  A.Window.ActionRefresh->setShortcut(QKeySequence::Refresh);
  A.Window.ActionCollapsenodes = NewAction("ActionCollapsenodes", QStringLiteral("Collapse nodes"));
  A.Window.ActionExpandNodes = NewAction("ActionExpandNodes", QStringLiteral("Expand Nodes"));
  A.Window.ActionCreateFolder = NewAction("ActionCreateFolder", QStringLiteral("Create Folder"));
  A.Window.ActionDeleteFile = NewAction("ActionDeleteFile", QStringLiteral("Delete file"));
  A.Window.ActionCwebpParameters = NewAction("ActionCwebpParameters", QStringLiteral("Cwebp Parameters"));
  A.Window.ActionCleanFilenameConfig =
      NewAction("ActionCleanFilenameConfig", QStringLiteral("Filename cleaner Config"));
  A.Window.Quit1 = NewAction("Quit1", QStringLiteral("Quit"));
  A.Window.Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

  QMenu* file = bar->addMenu(QStringLiteral("File"));
  // BuildViewerMenus can find only menus named this way (Edit1, View1, Tools1).
  file->menuAction()->setObjectName(QStringLiteral("File1"));
  file->addAction(A.Window.ActionChooseFolder);
  file->addAction(A.Window.ActionSetDefaultPath);
  file->addSeparator();
  file->addAction(A.Window.Quit1);
  // The window is asked for its facts before the menu shows, so its items appear correctly
  // enabled.
  connect(file, &QMenu::aboutToShow, this, [this] { emit StatesWanted(); });

  QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
  edit->menuAction()->setObjectName(QStringLiteral("Edit1"));
  // The page actions fill this menu; it stays out of the bar while empty.
  edit->menuAction()->setVisible(!edit->isEmpty());
  connect(edit, &QMenu::aboutToShow, this, [this] { emit StatesWanted(); });

  QMenu* view = bar->addMenu(QStringLiteral("View"));
  view->menuAction()->setObjectName(QStringLiteral("View1"));
  A.Window.Stats1 = NewAction("Stats1", QStringLiteral("Stats"));
  // A window-context shortcut, so Build's final loop adds this action to the window.
  A.Window.Stats1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  A.Window.Viewconversionresults1 = NewAction("Viewconversionresults1", QStringLiteral("Conversion results"));
  view->addAction(A.Window.Stats1);
  view->addAction(A.Window.Viewconversionresults1);

  // Menus appear in the order they were added: File, Edit, View, then Tools, Options and "?".
  BuildToolMenus(bar);
}

// Tools, Options (with the performance and queue choices) and "?".
void TActionsView::BuildToolMenus(QMenuBar* bar) {
  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  tools->menuAction()->setObjectName(QStringLiteral("Tools1"));
  A.Window.SetTempFolder1 = NewAction("SetTempFolder1", QStringLiteral("Set Temp Folder"));
  // This is the Tools menu's only item until BuildViewerMenus inserts the book actions before it.
  tools->addAction(A.Window.SetTempFolder1);

  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  options->menuAction()->setObjectName(QStringLiteral("Options1"));
  A.Window.AutoConvertPdf1 = NewCheckItem("AutoConvertPdf1", QStringLiteral("Auto Convert Pdf"));
  A.Window.Moveoriginaltotrash1 = NewCheckItem("Moveoriginaltotrash1", QStringLiteral("Move original to trash"));
  A.Window.CleanFilenames1 = NewCheckItem("CleanFilenames1", QStringLiteral("Clean Filenames"));
  A.Window.WatchFileSystem1 = NewCheckItem("WatchFileSystem1", QStringLiteral("Watch FileSystem"));
  A.Window.Logtofile1 = NewCheckItem("Logtofile1", QStringLiteral("Log to file"));
  A.Window.ShowStats1 = NewCheckItem("ShowStats1", QStringLiteral("Show stats"));
  A.Window.Showconversionresults1 = NewCheckItem("Showconversionresults1", QStringLiteral("Show conversion results"));
  A.Window.High1 = NewCheckItem("High1", QStringLiteral("High"));
  A.Window.Normal1 = NewCheckItem("Normal1", QStringLiteral("Normal"));
  // A QActionGroup is exclusive by default, so checking High unchecks Normal. Nothing is checked
  // here.
  auto* perfGroup = new QActionGroup(H.Window);
  perfGroup->addAction(A.Window.High1);
  perfGroup->addAction(A.Window.Normal1);
  A.Window.QueueBig = NewCheckItem("QueueBig", QStringLiteral("Big"));
  A.Window.QueueNormal = NewCheckItem("QueueNormal", QStringLiteral("Normal"));
  A.Window.QueueSmall = NewCheckItem("QueueSmall", QStringLiteral("Small"));
  // The same exclusivity applies to the three queue sizes.
  auto* queueGroup = new QActionGroup(H.Window);
  queueGroup->addAction(A.Window.QueueBig);
  queueGroup->addAction(A.Window.QueueNormal);
  queueGroup->addAction(A.Window.QueueSmall);

  options->addAction(A.Window.AutoConvertPdf1);
  options->addAction(A.Window.Moveoriginaltotrash1);
  options->addAction(A.Window.CleanFilenames1);
  // This action was made in BuildMainMenus before this call, so it exists here.
  options->addAction(A.Window.ActionCleanFilenameConfig);
  options->addSeparator();
  options->addAction(A.Window.WatchFileSystem1);
  options->addAction(A.Window.Logtofile1);
  options->addAction(A.Window.ShowStats1);
  options->addAction(A.Window.Showconversionresults1);
  options->addSeparator();
  QMenu* perf = options->addMenu(QStringLiteral("Performances"));
  // Submenus get object names on their menuAction too.
  perf->menuAction()->setObjectName(QStringLiteral("Performances1"));
  perf->addAction(A.Window.High1);
  perf->addAction(A.Window.Normal1);
  QMenu* queue = options->addMenu(QStringLiteral("Conversion Queue size"));
  queue->menuAction()->setObjectName(QStringLiteral("ConversionQueuesize1"));
  queue->addAction(A.Window.QueueBig);
  queue->addAction(A.Window.QueueNormal);
  queue->addAction(A.Window.QueueSmall);
  options->addAction(A.Window.ActionCwebpParameters);

  QMenu* help = bar->addMenu(QStringLiteral("?"));
  help->menuAction()->setObjectName(QStringLiteral("N1"));
  A.Window.About1 = NewAction("About1", QStringLiteral("About"));
  help->addAction(A.Window.About1);
}

void TActionsView::BuildViewerActions() {
  // Every page and book action except ActionLibrary and CleanCbz1 is made with NewCommand, so the
  // rules rerun right after each one. CleanBook calls the viewer host's ViewerStatesChanged
  // itself.
  A.Page.ActionUndo = NewCommand("ActionUndo", QStringLiteral("Undo"));
  // Ctrl+Z and Ctrl+U keep the default window context, so Build's loop puts them on the window.
  A.Page.ActionUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  A.Page.ActionUndoAll = NewCommand("ActionUndoAll", QStringLiteral("Undo all"));
  A.Page.ActionUndoAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  A.Page.ActionCrop = NewCommand("ActionCrop", QStringLiteral("Crop"));
  A.Page.ActionCropAll = NewCommand("ActionCropAll", QStringLiteral("Crop all images"));
  A.Page.ActionClip = NewCommand("ActionClip", QStringLiteral("Clip (suppr selected zone)"));
  A.Page.ActionFilters = NewCommand("ActionFilters", QStringLiteral("Filters"));
  A.Page.ActionFit = NewCommand("ActionFit", QStringLiteral("Fit to view"));
  A.Page.ActionDelete = NewCommand("ActionDelete", QStringLiteral("Delete"));
  A.Page.ActionRemoveAllBorders = NewCommand("ActionRemoveAllBorders", QStringLiteral("Remove Borders to all"));
  A.Book.ActionRewriteManga = NewCommand("ActionRewriteManga", QStringLiteral("Rewrite Manga (re order pages)"));
  A.Book.ActionReader = NewCommand("ActionReader", QStringLiteral("Full screen"));
  A.Page.ActionJoin = NewCommand("ActionJoin", QStringLiteral("Join images"));
  A.Page.ActionExport = NewCommand("ActionExport", QStringLiteral("Export image"));
  A.Page.ActionImportAbove = NewCommand("ActionImportAbove", QStringLiteral("Import image Above"));
  A.Page.ActionImportBelow = NewCommand("ActionImportBelow", QStringLiteral("Import image Below"));
  A.Page.ActionRemoveBorders = NewCommand("ActionRemoveBorders", QStringLiteral("Remove Borders"));
  A.Page.ActionSplitPage = NewCommand("ActionSplitPage", QStringLiteral("Split Page"));
  A.Page.ActionExportSelection = NewCommand("ActionExportSelection", QStringLiteral("Export selected to new book"));
  A.Page.ActionRotateLeft = NewCommand("ActionRotateLeft", QStringLiteral("Rotate -90"));
  A.Page.ActionRotateRight = NewCommand("ActionRotateRight", QStringLiteral("Rotate 90"));
  A.Page.ActionHorizflip = NewCommand("ActionHorizflip", QStringLiteral("Horiz flip"));
  A.Page.ActionVertflip = NewCommand("ActionVertflip", QStringLiteral("Vert flip"));
  A.Page.ActionMoveUp = NewCommand("ActionMoveUp", QStringLiteral("Move up"));
  A.Page.ActionMoveToTop = NewCommand("ActionMoveToTop", QStringLiteral("Move to Top"));
  A.Page.ActionMoveDown = NewCommand("ActionMoveDown", QStringLiteral("Move down"));
  A.Page.ActionMoveToBottom = NewCommand("ActionMoveToBottom", QStringLiteral("Move To Bottom"));
  A.Page.ActionFirst = NewCommand("ActionFirst", QStringLiteral("First"));
  A.Page.ActionLast = NewCommand("ActionLast", QStringLiteral("Last"));
  A.Page.ActionSplitAllPages = NewCommand("ActionSplitAllPages", QStringLiteral("Split All Pages"));
  A.Book.ActionRewrite = NewCommand("ActionRewrite", QStringLiteral("Rewrite"));
  A.Book.ActionRename = NewCommand("ActionRename", QStringLiteral("Rename"));
  A.Book.ActionJoinFiles = NewCommand("ActionJoinFiles", QStringLiteral("Join Selected Files"));
  A.Book.ActionTest = NewCommand("ActionTest", QStringLiteral("Test"));
  A.Book.ActionFixFilenames = NewCommand("ActionFixFilenames", QStringLiteral("Clean Filenames"));
  A.Book.ActionHorizView = NewCommand("ActionHorizView", QStringLiteral("Horizontal View"));
  A.Book.ActionVerticalView = NewCommand("ActionVerticalView", QStringLiteral("Vertical View"));
  A.Book.ActionNormal = NewCommand("ActionNormal", QStringLiteral("Normal"));
  A.Book.ActionLibrary = NewAction("ActionLibrary", QStringLiteral("Library"));
  A.Book.ActionLibrary->setVisible(false);
  // Qt turns off a hidden action's shortcut, so the Escape set below acts only once ActionNormal
  // is made visible.
  A.Book.ActionNormal->setVisible(false);
  A.Book.ActionNormal->setShortcut(QKeySequence(Qt::Key_Escape));
  A.Book.ActionReader->setShortcut(QKeySequence(Qt::Key_F11));
  // Disabled until the first UpdateStates computes it from the viewer's position.
  A.Page.ActionFirst->setEnabled(false);
  // Created here so that it exists when BuildViewerMenus inserts it into Tools.
  A.Book.CleanCbz1 = NewAction("CleanCbz1", QStringLiteral("Clean Cbz"));
}

// ---------------------------------------------------------------------------
// Enabling rules.

void TActionsView::UpdateStates(const TActionFacts& F) {
  // The folder tree's.
  A.Window.ActionChooseFolder->setEnabled(!F.InFill);
  A.Window.ActionSetDefaultPath->setEnabled(F.HasPath);
  // Refresh needs a path and no fill in progress.
  A.Window.ActionRefresh->setEnabled(F.HasPath && !F.InFill);
  // Collapse and expand act only on a node that has children.
  A.Window.ActionCollapsenodes->setEnabled(F.CurrentHasChildren);
  A.Window.ActionExpandNodes->setEnabled(F.CurrentHasChildren);
  // Only a node without children can be deleted, so an empty folder node qualifies as well.
  A.Window.ActionDeleteFile->setEnabled(F.HasCurrentNode && !F.CurrentHasChildren);
  A.Window.ActionCreateFolder->setEnabled(F.HasCurrentNode && F.CurrentIsFolder);
  // The viewer's.
  if (!A.Page.ActionUndo) return;
  // With no book open, the counts are forced to 0, so stale values left by a closed book enable
  // nothing. Position is not cleared, but every rule below that uses p also requires open.
  const bool open = F.BookOpen;
  const int images = open ? F.Images : 0;
  const int selected = open ? F.SelectedPages : 0;
  const bool crop = F.CropSelection;
  const bool bitmap = F.Bitmap;
  const int p = F.Position;
  const bool canUndo = open && F.CanUndo;

  A.Page.ActionUndo->setEnabled(canUndo);
  A.Page.ActionUndoAll->setEnabled(canUndo);
  // Crop, crop-all and clip all need a crop selection in the page view.
  A.Page.ActionCrop->setEnabled(open && crop);
  A.Page.ActionCropAll->setEnabled(open && crop);
  A.Page.ActionClip->setEnabled(open && crop);
  A.Page.ActionFilters->setEnabled(open && bitmap);
  A.Page.ActionFit->setEnabled(open && bitmap);
  A.Page.ActionDelete->setEnabled(open);
  A.Page.ActionRemoveAllBorders->setEnabled(open);
  A.Book.ActionRewriteManga->setEnabled(open);
  A.Book.ActionReader->setEnabled(open);
  // Join takes exactly two selected pages; the five rules below take exactly one.
  A.Page.ActionJoin->setEnabled(open && selected == 2);
  A.Page.ActionExport->setEnabled(open && selected == 1);
  A.Page.ActionImportAbove->setEnabled(open && selected == 1);
  A.Page.ActionImportBelow->setEnabled(open && selected == 1);
  A.Page.ActionRemoveBorders->setEnabled(open && selected == 1);
  A.Page.ActionSplitPage->setEnabled(open && selected == 1);
  A.Page.ActionExportSelection->setEnabled(open && selected >= 1);
  // The rotate and flip buttons of the button bar share these actions, so they follow this rule
  // too.
  const bool pageEdits = open && images > 0 && selected >= 1;
  A.Page.ActionRotateLeft->setEnabled(pageEdits);
  A.Page.ActionRotateRight->setEnabled(pageEdits);
  A.Page.ActionHorizflip->setEnabled(pageEdits);
  A.Page.ActionVertflip->setEnabled(pageEdits);
  // With 5 images and p = 4, Move up and Move to Top are enabled while Move down and Move to
  // Bottom are not, since 4 < 4 fails.
  A.Page.ActionMoveUp->setEnabled(open && p > 0);
  A.Page.ActionMoveToTop->setEnabled(open && p > 0);
  A.Page.ActionMoveDown->setEnabled(open && p < images - 1);
  A.Page.ActionMoveToBottom->setEnabled(open && p < images - 1);
  A.Page.ActionFirst->setEnabled(open && images > 0 && p > 0);
  A.Page.ActionLast->setEnabled(open && images > 0 && p < images - 1);
  // Split All Pages and the two stamp-view orientations are always enabled, even without an open
  // book.
  A.Page.ActionSplitAllPages->setEnabled(true);
  // The tree rules follow the selection count, not the viewer. Rewrite takes exactly one node,
  // folder or book.
  A.Book.ActionRewrite->setEnabled(F.SelectedNodes == 1);
  A.Book.ActionRename->setEnabled(F.SingleSelectedIsFile);
  // Enabled for any multi-selection, but JoinFiles itself does nothing unless two of the selected
  // nodes are book files.
  A.Book.ActionJoinFiles->setEnabled(F.SelectedNodes > 1);
  A.Book.ActionTest->setEnabled(F.HasCurrentNode);
  A.Book.ActionFixFilenames->setEnabled(F.HasCurrentNode);
  A.Book.ActionHorizView->setEnabled(true);
  A.Book.ActionVerticalView->setEnabled(true);
  // CleanCbz1 edits the open book, so it needs one.
  A.Book.CleanCbz1->setEnabled(open);
}
