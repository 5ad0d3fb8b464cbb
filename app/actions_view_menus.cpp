// The window's menus: the viewer's menus, the popup menus of the tree, the
// queue, the stamp grid and the page view, and the button bar beside the
// page name.

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <initializer_list>

#include "app/actions_view.h"

namespace {
// Searches only the bar's top-level items, and only those that carry a menu; submenus are not
// searched. It returns null when nothing matches, and callers then skip that menu.
QMenu* MenuNamed(QMenuBar* Bar, const QString& Name) {
  for (QAction* a : Bar->actions())
    if (a->objectName() == Name && a->menu()) return a->menu();
  return nullptr;
}

// Appends the items in order; a null item is a separator.
void AddItems(QMenu* Menu, std::initializer_list<QAction*> Items) {
  for (QAction* a : Items) {
    if (a) Menu->addAction(a);
    else Menu->addSeparator();
  }
}

// The popup is a child of the window, which deletes it.
QMenu* NewPopup(QWidget* Parent, const char* Name) {
  auto* menu = new QMenu(Parent);
  menu->setObjectName(QLatin1String(Name));
  return menu;
}

// The button triggers Action and mirrors its enabled state. When the icon theme has no such icon,
// the button shows the action's text instead.
QToolButton* BarButton(QWidget* Parent, QAction* Action, const char* IconName) {
  auto* b = new QToolButton(Parent);
  b->setDefaultAction(Action);
  const QIcon icon = QIcon::fromTheme(QLatin1String(IconName));
  if (!icon.isNull()) {
    // The icon is set on the action itself, so every menu showing this action shows the icon too.
    Action->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  b->setAutoRaise(true);
  // The tooltip copies the text once, at creation.
  b->setToolTip(Action->text());
  return b;
}
}  // namespace

void TActionsView::BuildPopupMenus() {
  // Popup menus.
  A.Window.PopupMenuTreeView = NewPopup(H.Window, "PopupMenuTreeView");
  AddItems(A.Window.PopupMenuTreeView,
           {A.Window.ActionRefresh, nullptr, A.Window.ActionCollapsenodes, A.Window.ActionExpandNodes, nullptr,
            A.Window.ActionCreateFolder, A.Window.ActionDeleteFile});
  H.Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // The facts are pushed before the popup so its items are current. A scroll area reports the
  // position in viewport coordinates, hence the mapping from the viewport.
  connect(H.Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit StatesWanted();
    A.Window.PopupMenuTreeView->popup(H.Tree->viewport()->mapToGlobal(pos));
  });

  A.Window.PopupMenuQueue = NewPopup(H.Window, "PopupMenuQueue");
  A.Window.Removefromlist1 = NewAction("Removefromlist1", QStringLiteral("Remove from list"));
  A.Window.Addtoqueue1 = NewAction("Addtoqueue1", QStringLiteral("Add to queue"));
  AddItems(A.Window.PopupMenuQueue, {A.Window.Removefromlist1, A.Window.Addtoqueue1});
  // This popup emits QueueMenuWanted instead of StatesWanted: UpdateStates sets neither of its two
  // items.
  connect(H.Queue, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit QueueMenuWanted();
    A.Window.PopupMenuQueue->popup(H.Queue->viewport()->mapToGlobal(pos));
  });
}

void TActionsView::BuildViewerMenus() {
  A.Book.ActionHorizView->setCheckable(true);
  A.Book.ActionVerticalView->setCheckable(true);
  auto* viewGroup = new QActionGroup(H.Window);
  viewGroup->addAction(A.Book.ActionHorizView);
  viewGroup->addAction(A.Book.ActionVerticalView);
  // Vertical is the starting orientation; the group keeps exactly one of the two checked.
  A.Book.ActionVerticalView->setChecked(true);

  // Shortcuts of the grid's menu act while the grid has the focus; the
  // Tools menu's Ctrl+J joins books.
  auto gridKey = [this](QAction* a, const QKeySequence& key) {
    a->setShortcut(key);
    // These shortcuts are not window-context, so Build's final loop leaves them on the grid.
    // Ctrl+J can then mean join pages in the grid and join files in the tree, depending on which
    // has the focus.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    H.Grid->addAction(a);
  };
  gridKey(A.Page.ActionDelete, QKeySequence(Qt::ALT | Qt::Key_Delete));
  gridKey(A.Page.ActionJoin, QKeySequence(Qt::CTRL | Qt::Key_J));
  gridKey(A.Page.ActionFirst, QKeySequence(Qt::CTRL | Qt::Key_F));
  gridKey(A.Page.ActionLast, QKeySequence(Qt::CTRL | Qt::Key_L));
  A.Book.ActionJoinFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  A.Book.ActionJoinFiles->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  H.Tree->addAction(A.Book.ActionJoinFiles);

  // Main menu.
  QMenuBar* bar = H.Window->menuBar();
  // The Edit menu was hidden while empty in BuildMainMenus; once filled here it is shown.
  if (QMenu* edit = MenuNamed(bar, QStringLiteral("Edit1"))) {
    edit->addAction(A.Page.ActionUndo);
    edit->addAction(A.Page.ActionUndoAll);
    edit->addSeparator();
    edit->addAction(A.Page.ActionCrop);
    edit->addAction(A.Page.ActionCropAll);
    edit->addAction(A.Page.ActionFilters);
    edit->menuAction()->setVisible(true);
  }
  if (QMenu* view = MenuNamed(bar, QStringLiteral("View1"))) {
    view->addSeparator();
    QMenu* stamps = view->addMenu(QStringLiteral("Stamp view"));
    stamps->menuAction()->setObjectName(QStringLiteral("Stampview1"));
    stamps->addAction(A.Book.ActionHorizView);
    stamps->addAction(A.Book.ActionVerticalView);
    view->addAction(A.Book.ActionReader);
    view->addAction(A.Book.ActionNormal);
    view->addAction(A.Book.ActionLibrary);
  }
  // Kept in the book set so that other code can reach the Tools menu.
  A.Book.Tools1 = MenuNamed(bar, QStringLiteral("Tools1"));
  if (A.Book.Tools1) {
    // `first` is SetTempFolder1, so the book actions and a separator go above it. For an empty
    // menu value(0) is null, and insertAction with null appends.
    QAction* first = A.Book.Tools1->actions().value(0);
    A.Book.Tools1->insertAction(first, A.Book.ActionRewrite);
    A.Book.Tools1->insertAction(first, A.Book.ActionRewriteManga);
    A.Book.Tools1->insertAction(first, A.Book.ActionJoinFiles);
    A.Book.Tools1->insertAction(first, A.Book.CleanCbz1);
    A.Book.Tools1->insertSeparator(first);
    connect(A.Book.Tools1, &QMenu::aboutToShow, this, [this] { emit StatesWanted(); });
  }

  // The tree's popup menu.
  AddItems(A.Window.PopupMenuTreeView, {nullptr, A.Book.ActionRewrite, A.Book.ActionRewriteManga, A.Book.ActionRename,
                                        A.Book.ActionJoinFiles, A.Book.ActionTest, A.Book.ActionFixFilenames});

  // The tree popup's items are appended after the ones BuildPopupMenus put there, so that call
  // must come first.
  BuildViewerPopups();
}

// The grid's and the page view's popup menus, and the button bar.
void TActionsView::BuildViewerPopups() {
  // The grid's popup menu.
  QMenu* grid = A.Book.PopupMenuGrid = NewPopup(H.Window, "PopupMenuGrid");
  // The trailing null leaves a separator before the submenus that follow.
  AddItems(grid, {A.Page.ActionUndo, A.Page.ActionUndoAll, nullptr, A.Page.ActionFirst, A.Page.ActionLast, nullptr});
  AddItems(grid->addMenu(QStringLiteral("Move")),
           {A.Page.ActionMoveUp, A.Page.ActionMoveDown, A.Page.ActionMoveToTop, A.Page.ActionMoveToBottom});
  AddItems(grid->addMenu(QStringLiteral("Rotation")), {A.Page.ActionRotateLeft, A.Page.ActionRotateRight});
  AddItems(grid->addMenu(QStringLiteral("Flip")), {A.Page.ActionHorizflip, A.Page.ActionVertflip});
  AddItems(grid->addMenu(QStringLiteral("Split")), {A.Page.ActionSplitPage, A.Page.ActionSplitAllPages});
  AddItems(grid->addMenu(QStringLiteral("Import image")), {A.Page.ActionImportAbove, A.Page.ActionImportBelow});
  AddItems(grid, {A.Page.ActionJoin, A.Page.ActionRemoveAllBorders, nullptr, A.Page.ActionExport,
                  A.Page.ActionExportSelection, nullptr, A.Page.ActionDelete});
  connect(H.Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit StatesWanted();
    A.Book.PopupMenuGrid->popup(H.Grid->viewport()->mapToGlobal(pos));
  });

  // The page view's popup menu.
  A.Book.PopupMenuImage = NewPopup(H.Window, "PopupMenuImage");
  AddItems(A.Book.PopupMenuImage,
           {A.Page.ActionUndo, A.Page.ActionUndoAll, nullptr, A.Page.ActionCrop, A.Page.ActionCropAll,
            A.Page.ActionClip, A.Page.ActionRemoveBorders, A.Page.ActionSplitPage, A.Page.ActionFilters, nullptr,
            A.Page.ActionFit, A.Book.ActionReader, A.Book.ActionNormal});
  connect(H.Page, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit StatesWanted();
    A.Book.PopupMenuImage->popup(H.Page->viewport()->mapToGlobal(pos));
  });

  // The button bar beside the page name.
  if (auto* barLayout = qobject_cast<QHBoxLayout*>(H.ButtonBar->layout())) {
    barLayout->addSpacing(6);
    barLayout->addWidget(BarButton(H.ButtonBar, A.Page.ActionRotateLeft, "object-rotate-left"));
    barLayout->addWidget(BarButton(H.ButtonBar, A.Page.ActionRotateRight, "object-rotate-right"));
    barLayout->addWidget(BarButton(H.ButtonBar, A.Page.ActionHorizflip, "object-flip-horizontal"));
    barLayout->addWidget(BarButton(H.ButtonBar, A.Page.ActionVertflip, "object-flip-vertical"));
    barLayout->addSpacing(6);
    barLayout->addWidget(BarButton(H.ButtonBar, A.Page.ActionFirst, "go-first"));
    barLayout->addWidget(BarButton(H.ButtonBar, A.Page.ActionLast, "go-last"));
  }
}
