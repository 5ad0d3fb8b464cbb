// The viewer's actions, menus, popup menus and buttons, and the wiring of
// the viewer and the tree's selection to the window.

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/main_form.h"
#include "app/viewer_view.h"

namespace {
// Looks only at the bar's top-level actions and matches the object name of the menu's action;
// nullptr when none matches, and the callers then skip adding to that menu.
QMenu* MenuNamed(QMenuBar* Bar, const QString& Name) {
  for (QAction* a : Bar->actions())
    if (a->objectName() == Name && a->menu()) return a->menu();
  return nullptr;
}

QToolButton* BarButton(QWidget* Parent, QAction* Action, const char* IconName) {
  auto* b = new QToolButton(Parent);
  b->setDefaultAction(Action);
  // A theme without the icon gives a text-only button; the icon is set on the action itself, so
  // the menus sharing the action show it too.
  const QIcon icon = QIcon::fromTheme(QLatin1String(IconName));
  if (!icon.isNull()) {
    Action->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  b->setAutoRaise(true);
  // The tooltip is copied from the action's text when the button is made.
  b->setToolTip(Action->text());
  return b;
}
}  // namespace

void TMainForm::BuildViewer() {
  // The tree's selection changes run through RunAction like the menu commands.
  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] { RunAction([this] { TreeView1Change(); }); });
  // Must come before the parts are filled: the view and mode actions placed in the parts are
  // created there.
  BuildViewerMenus();
  TViewerView::TParts parts;
  parts.Grid = DrawGrid1;
  parts.Page = ImageEnView1;
  parts.PageName = pnlimgName;
  parts.HorizView = ActionHorizView;
  parts.VerticalView = ActionVerticalView;
  parts.Reader = ActionReader;
  parts.Normal = ActionNormal;
  parts.Window = this;
  // The tree's panel and the button bar's panel are the widgets the view hides in reader mode.
  parts.HiddenInReader = {pnlTreeView, Panel2};
  FViewer = new TViewerView(
      parts, [this] { return zf.get(); }, [this](const std::function<void()>& Action) { RunAction(Action); }, this);
  // The view reports state changes so the window can recompute which actions are enabled.
  connect(FViewer, &TViewerView::StatesChanged, this, [this] { UpdateActionStates(); });
  connect(FViewer, &TViewerView::ReaderModeLeft, this, [this] { UpdateCaption(); });
}

void TMainForm::BuildViewerMenus() {
  // Stores the new action in the given field, then binds the member handler; the handler runs
  // first and the enabled states are refreshed right after it.
  auto act = [this](QAction*& Field, const char* Name, const QString& Caption, void (TMainForm::*Handler)()) {
    // The states follow every command at once, so that shortcuts see them.
    Field = NewAction(Name, Caption, [this, Handler] {
      (this->*Handler)();
      UpdateActionStates();
    });
  };
  act(ActionUndo, "ActionUndo", QStringLiteral("Undo"), &TMainForm::ActionUndoExecute);
  ActionUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  act(ActionUndoAll, "ActionUndoAll", QStringLiteral("Undo all"), &TMainForm::ActionUndoAllExecute);
  ActionUndoAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  act(ActionCrop, "ActionCrop", QStringLiteral("Crop"), &TMainForm::ActionCropExecute);
  act(ActionCropAll, "ActionCropAll", QStringLiteral("Crop all images"), &TMainForm::ActionCropAllExecute);
  act(ActionClip, "ActionClip", QStringLiteral("Clip (suppr selected zone)"), &TMainForm::ActionClipExecute);
  act(ActionFilters, "ActionFilters", QStringLiteral("Filters"), &TMainForm::ActionFiltersExecute);
  act(ActionFit, "ActionFit", QStringLiteral("Fit to view"), &TMainForm::ActionFitExecute);
  act(ActionDelete, "ActionDelete", QStringLiteral("Delete"), &TMainForm::ActionDeleteExecute);
  act(ActionRemoveAllBorders, "ActionRemoveAllBorders", QStringLiteral("Remove Borders to all"),
      &TMainForm::ActionRemoveBordersAllExecute);
  act(ActionRewriteManga, "ActionRewriteManga", QStringLiteral("Rewrite Manga (re order pages)"),
      &TMainForm::ActionRewriteMangaExecute);
  act(ActionReader, "ActionReader", QStringLiteral("Full screen"), &TMainForm::ActionReaderExecute);
  act(ActionJoin, "ActionJoin", QStringLiteral("Join images"), &TMainForm::ActionJoinExecute);
  act(ActionExport, "ActionExport", QStringLiteral("Export image"), &TMainForm::ActionExportExecute);
  act(ActionImportAbove, "ActionImportAbove", QStringLiteral("Import image Above"), &TMainForm::ActionImportAboveExecute);
  act(ActionImportBelow, "ActionImportBelow", QStringLiteral("Import image Below"), &TMainForm::ActionImportBelowExecute);
  act(ActionRemoveBorders, "ActionRemoveBorders", QStringLiteral("Remove Borders"),
      &TMainForm::ActionRemoveBordersExecute);
  act(ActionSplitPage, "ActionSplitPage", QStringLiteral("Split Page"), &TMainForm::ActionSplitPageExecute);
  act(ActionExportSelection, "ActionExportSelection", QStringLiteral("Export selected to new book"),
      &TMainForm::ActionExportSelectionExecute);
  act(ActionRotateLeft, "ActionRotateLeft", QStringLiteral("Rotate -90"), &TMainForm::ActionRotateLeftExecute);
  act(ActionRotateRight, "ActionRotateRight", QStringLiteral("Rotate 90"), &TMainForm::ActionRotateRightExecute);
  act(ActionHorizflip, "ActionHorizflip", QStringLiteral("Horiz flip"), &TMainForm::ActionHorizflipExecute);
  act(ActionVertflip, "ActionVertflip", QStringLiteral("Vert flip"), &TMainForm::ActionVertflipExecute);
  act(ActionMoveUp, "ActionMoveUp", QStringLiteral("Move up"), &TMainForm::ActionMoveUpExecute);
  act(ActionMoveToTop, "ActionMoveToTop", QStringLiteral("Move to Top"), &TMainForm::ActionMoveToTopExecute);
  act(ActionMoveDown, "ActionMoveDown", QStringLiteral("Move down"), &TMainForm::ActionMoveDownExecute);
  act(ActionMoveToBottom, "ActionMoveToBottom", QStringLiteral("Move To Bottom"),
      &TMainForm::ActionMoveToBottomExecute);
  act(ActionFirst, "ActionFirst", QStringLiteral("First"), &TMainForm::ActionFirstExecute);
  act(ActionLast, "ActionLast", QStringLiteral("Last"), &TMainForm::ActionLastExecute);
  act(ActionSplitAllPages, "ActionSplitAllPages", QStringLiteral("Split All Pages"),
      &TMainForm::ActionSplitAllPagesExecute);
  act(ActionRewrite, "ActionRewrite", QStringLiteral("Rewrite"), &TMainForm::ActionRewriteExecute);
  act(ActionRename, "ActionRename", QStringLiteral("Rename"), &TMainForm::ActionRenameExecute);
  act(ActionJoinFiles, "ActionJoinFiles", QStringLiteral("Join Selected Files"), &TMainForm::ActionJoinFilesExecute);
  act(ActionTest, "ActionTest", QStringLiteral("Test"), &TMainForm::ActionTestExecute);
  act(ActionFixFilenames, "ActionFixFilenames", QStringLiteral("Clean Filenames"),
      &TMainForm::ActionFixFilenamesExecute);
  act(ActionHorizView, "ActionHorizView", QStringLiteral("Horizontal View"), &TMainForm::ActionHorizViewExecute);
  act(ActionVerticalView, "ActionVerticalView", QStringLiteral("Vertical View"),
      &TMainForm::ActionVerticalViewExecute);
  act(ActionNormal, "ActionNormal", QStringLiteral("Normal"), &TMainForm::ActionNormalExecute);
  // ActionLibrary has no handler and stays hidden.
  ActionLibrary = NewAction("ActionLibrary", QStringLiteral("Library"), nullptr);
  ActionLibrary->setVisible(false);
  ActionNormal->setVisible(false);
  ActionNormal->setShortcut(QKeySequence(Qt::Key_Escape));
  ActionReader->setShortcut(QKeySequence(Qt::Key_F11));
  // ActionFirst starts disabled; UpdateActionStates, run after each command and before the popups
  // and Tools menu open, changes the enabled states.
  ActionFirst->setEnabled(false);
  CleanCbz1 = NewAction("CleanCbz1", QStringLiteral("Clean Cbz"), [this] { CleanCbz1Click(); });
  ActionHorizView->setCheckable(true);
  ActionVerticalView->setCheckable(true);
  // A QActionGroup is exclusive by default, so checking one stamp layout unchecks the other;
  // vertical is the starting choice.
  auto* viewGroup = new QActionGroup(this);
  viewGroup->addAction(ActionHorizView);
  viewGroup->addAction(ActionVerticalView);
  ActionVerticalView->setChecked(true);

  // Shortcuts of the grid's menu act while the grid has the focus; the
  // Tools menu's Ctrl+J joins books.
  auto gridKey = [this](QAction* a, const QKeySequence& key) {
    a->setShortcut(key);
    // WidgetWithChildrenShortcut with the action added to DrawGrid1 makes the key act only while
    // the focus is inside the grid.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DrawGrid1->addAction(a);
  };
  gridKey(ActionDelete, QKeySequence(Qt::ALT | Qt::Key_Delete));
  gridKey(ActionJoin, QKeySequence(Qt::CTRL | Qt::Key_J));
  gridKey(ActionFirst, QKeySequence(Qt::CTRL | Qt::Key_F));
  gridKey(ActionLast, QKeySequence(Qt::CTRL | Qt::Key_L));
  // Ctrl+J is also ActionJoin's key in the grid; the tree-bound context keeps the two from being
  // active at the same time, since focus is in only one of the two widgets.
  ActionJoinFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  ActionJoinFiles->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  TreeView1->addAction(ActionJoinFiles);

  // Main menu.
  QMenuBar* bar = menuBar();
  if (QMenu* edit = MenuNamed(bar, QStringLiteral("Edit1"))) {
    edit->addAction(ActionUndo);
    edit->addAction(ActionUndoAll);
    edit->addSeparator();
    edit->addAction(ActionCrop);
    edit->addAction(ActionCropAll);
    edit->addAction(ActionFilters);
    // The Edit menu's action is made visible once it has entries.
    edit->menuAction()->setVisible(true);
  }
  if (QMenu* view = MenuNamed(bar, QStringLiteral("View1"))) {
    view->addSeparator();
    QMenu* stamps = view->addMenu(QStringLiteral("Stamp view"));
    // The submenu's action gets an object name so it can be looked up by name like the bar's own
    // menus.
    stamps->menuAction()->setObjectName(QStringLiteral("Stampview1"));
    stamps->addAction(ActionHorizView);
    stamps->addAction(ActionVerticalView);
    view->addAction(ActionReader);
    view->addAction(ActionNormal);
    view->addAction(ActionLibrary);
  }
  Tools1 = MenuNamed(bar, QStringLiteral("Tools1"));
  if (Tools1) {
    // value(0) is nullptr on an empty menu, and inserting before nullptr appends; otherwise the
    // new entries and separator go above the existing first entry.
    QAction* first = Tools1->actions().value(0);
    Tools1->insertAction(first, ActionRewrite);
    Tools1->insertAction(first, ActionRewriteManga);
    Tools1->insertAction(first, ActionJoinFiles);
    Tools1->insertAction(first, CleanCbz1);
    Tools1->insertSeparator(first);
    // Refreshing on aboutToShow makes the enabled states current when the menu opens.
    connect(Tools1, &QMenu::aboutToShow, this, [this] { UpdateActionStates(); });
  }
  // Actions that live in no visible menu still need the window to see their
  // shortcuts.
  addAction(ActionNormal);
  addAction(ActionReader);

  // The tree's popup menu.
  PopupMenuTreeView->addSeparator();
  PopupMenuTreeView->addAction(ActionRewrite);
  PopupMenuTreeView->addAction(ActionRewriteManga);
  PopupMenuTreeView->addAction(ActionRename);
  PopupMenuTreeView->addAction(ActionJoinFiles);
  PopupMenuTreeView->addAction(ActionTest);
  PopupMenuTreeView->addAction(ActionFixFilenames);

  // The grid's popup menu.
  PopupMenuGrid = new QMenu(this);
  PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
  PopupMenuGrid->addAction(ActionUndo);
  PopupMenuGrid->addAction(ActionUndoAll);
  PopupMenuGrid->addSeparator();
  PopupMenuGrid->addAction(ActionFirst);
  PopupMenuGrid->addAction(ActionLast);
  PopupMenuGrid->addSeparator();
  QMenu* move = PopupMenuGrid->addMenu(QStringLiteral("Move"));
  move->addAction(ActionMoveUp);
  move->addAction(ActionMoveDown);
  move->addAction(ActionMoveToTop);
  move->addAction(ActionMoveToBottom);
  QMenu* rotation = PopupMenuGrid->addMenu(QStringLiteral("Rotation"));
  rotation->addAction(ActionRotateLeft);
  rotation->addAction(ActionRotateRight);
  QMenu* flip = PopupMenuGrid->addMenu(QStringLiteral("Flip"));
  flip->addAction(ActionHorizflip);
  flip->addAction(ActionVertflip);
  QMenu* split = PopupMenuGrid->addMenu(QStringLiteral("Split"));
  split->addAction(ActionSplitPage);
  split->addAction(ActionSplitAllPages);
  QMenu* import = PopupMenuGrid->addMenu(QStringLiteral("Import image"));
  import->addAction(ActionImportAbove);
  import->addAction(ActionImportBelow);
  PopupMenuGrid->addAction(ActionJoin);
  PopupMenuGrid->addAction(ActionRemoveAllBorders);
  PopupMenuGrid->addSeparator();
  PopupMenuGrid->addAction(ActionExport);
  PopupMenuGrid->addAction(ActionExportSelection);
  PopupMenuGrid->addSeparator();
  PopupMenuGrid->addAction(ActionDelete);
  connect(DrawGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateActionStates();
    // For a scroll area the signal's position is in viewport coordinates, hence the mapping
    // through viewport(); the states are refreshed first so entries match the current selection.
    PopupMenuGrid->popup(DrawGrid1->viewport()->mapToGlobal(pos));
  });

  // The page view's popup menu.
  PopupMenuImage = new QMenu(this);
  PopupMenuImage->setObjectName(QStringLiteral("PopupMenuImage"));
  PopupMenuImage->addAction(ActionUndo);
  PopupMenuImage->addAction(ActionUndoAll);
  PopupMenuImage->addSeparator();
  PopupMenuImage->addAction(ActionCrop);
  PopupMenuImage->addAction(ActionCropAll);
  PopupMenuImage->addAction(ActionClip);
  PopupMenuImage->addAction(ActionRemoveBorders);
  PopupMenuImage->addAction(ActionSplitPage);
  PopupMenuImage->addAction(ActionFilters);
  PopupMenuImage->addSeparator();
  PopupMenuImage->addAction(ActionFit);
  PopupMenuImage->addAction(ActionReader);
  PopupMenuImage->addAction(ActionNormal);
  connect(ImageEnView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateActionStates();
    PopupMenuImage->popup(ImageEnView1->viewport()->mapToGlobal(pos));
  });

  // The button bar beside the page name.
  if (auto* barLayout = qobject_cast<QHBoxLayout*>(Panel2->layout())) {
    barLayout->addSpacing(6);
    // The buttons share the menu actions, so enabling or disabling an action updates its button as
    // well.
    barLayout->addWidget(BarButton(Panel2, ActionRotateLeft, "object-rotate-left"));
    barLayout->addWidget(BarButton(Panel2, ActionRotateRight, "object-rotate-right"));
    barLayout->addWidget(BarButton(Panel2, ActionHorizflip, "object-flip-horizontal"));
    barLayout->addWidget(BarButton(Panel2, ActionVertflip, "object-flip-vertical"));
    barLayout->addSpacing(6);
    barLayout->addWidget(BarButton(Panel2, ActionFirst, "go-first"));
    barLayout->addWidget(BarButton(Panel2, ActionLast, "go-last"));
  }
}
