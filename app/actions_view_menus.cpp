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

#include "app/actions_view.h"

namespace {
QMenu* MenuNamed(QMenuBar* Bar, const QString& Name) {
  for (QAction* a : Bar->actions())
    if (a->objectName() == Name && a->menu()) return a->menu();
  return nullptr;
}

QToolButton* BarButton(QWidget* Parent, QAction* Action, const char* IconName) {
  auto* b = new QToolButton(Parent);
  b->setDefaultAction(Action);
  const QIcon icon = QIcon::fromTheme(QLatin1String(IconName));
  if (!icon.isNull()) {
    Action->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else {
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  b->setAutoRaise(true);
  b->setToolTip(Action->text());
  return b;
}
}  // namespace

void TActionsView::BuildPopupMenus() {
  // Popup menus.
  A.Window.PopupMenuTreeView = new QMenu(H.Window);
  A.Window.PopupMenuTreeView->setObjectName(QStringLiteral("PopupMenuTreeView"));
  A.Window.PopupMenuTreeView->addAction(A.Window.ActionRefresh);
  A.Window.PopupMenuTreeView->addSeparator();
  A.Window.PopupMenuTreeView->addAction(A.Window.ActionCollapsenodes);
  A.Window.PopupMenuTreeView->addAction(A.Window.ActionExpandNodes);
  A.Window.PopupMenuTreeView->addSeparator();
  A.Window.PopupMenuTreeView->addAction(A.Window.ActionCreateFolder);
  A.Window.PopupMenuTreeView->addAction(A.Window.ActionDeleteFile);
  H.Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(H.Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit StatesWanted();
    A.Window.PopupMenuTreeView->popup(H.Tree->viewport()->mapToGlobal(pos));
  });

  A.Window.PopupMenuQueue = new QMenu(H.Window);
  A.Window.PopupMenuQueue->setObjectName(QStringLiteral("PopupMenuQueue"));
  A.Window.Removefromlist1 = NewAction("Removefromlist1", QStringLiteral("Remove from list"));
  A.Window.Addtoqueue1 = NewAction("Addtoqueue1", QStringLiteral("Add to queue"));
  A.Window.PopupMenuQueue->addAction(A.Window.Removefromlist1);
  A.Window.PopupMenuQueue->addAction(A.Window.Addtoqueue1);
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
  A.Book.ActionVerticalView->setChecked(true);

  // Shortcuts of the grid's menu act while the grid has the focus; the
  // Tools menu's Ctrl+J joins books.
  auto gridKey = [this](QAction* a, const QKeySequence& key) {
    a->setShortcut(key);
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
  A.Book.Tools1 = MenuNamed(bar, QStringLiteral("Tools1"));
  if (A.Book.Tools1) {
    QAction* first = A.Book.Tools1->actions().value(0);
    A.Book.Tools1->insertAction(first, A.Book.ActionRewrite);
    A.Book.Tools1->insertAction(first, A.Book.ActionRewriteManga);
    A.Book.Tools1->insertAction(first, A.Book.ActionJoinFiles);
    A.Book.Tools1->insertAction(first, A.Book.CleanCbz1);
    A.Book.Tools1->insertSeparator(first);
    connect(A.Book.Tools1, &QMenu::aboutToShow, this, [this] { emit StatesWanted(); });
  }
  // Actions that live in no visible menu still need the window to see their
  // shortcuts.
  H.Window->addAction(A.Book.ActionNormal);
  H.Window->addAction(A.Book.ActionReader);

  // The tree's popup menu.
  A.Window.PopupMenuTreeView->addSeparator();
  A.Window.PopupMenuTreeView->addAction(A.Book.ActionRewrite);
  A.Window.PopupMenuTreeView->addAction(A.Book.ActionRewriteManga);
  A.Window.PopupMenuTreeView->addAction(A.Book.ActionRename);
  A.Window.PopupMenuTreeView->addAction(A.Book.ActionJoinFiles);
  A.Window.PopupMenuTreeView->addAction(A.Book.ActionTest);
  A.Window.PopupMenuTreeView->addAction(A.Book.ActionFixFilenames);

  // The grid's popup menu.
  A.Book.PopupMenuGrid = new QMenu(H.Window);
  A.Book.PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
  A.Book.PopupMenuGrid->addAction(A.Page.ActionUndo);
  A.Book.PopupMenuGrid->addAction(A.Page.ActionUndoAll);
  A.Book.PopupMenuGrid->addSeparator();
  A.Book.PopupMenuGrid->addAction(A.Page.ActionFirst);
  A.Book.PopupMenuGrid->addAction(A.Page.ActionLast);
  A.Book.PopupMenuGrid->addSeparator();
  QMenu* move = A.Book.PopupMenuGrid->addMenu(QStringLiteral("Move"));
  move->addAction(A.Page.ActionMoveUp);
  move->addAction(A.Page.ActionMoveDown);
  move->addAction(A.Page.ActionMoveToTop);
  move->addAction(A.Page.ActionMoveToBottom);
  QMenu* rotation = A.Book.PopupMenuGrid->addMenu(QStringLiteral("Rotation"));
  rotation->addAction(A.Page.ActionRotateLeft);
  rotation->addAction(A.Page.ActionRotateRight);
  QMenu* flip = A.Book.PopupMenuGrid->addMenu(QStringLiteral("Flip"));
  flip->addAction(A.Page.ActionHorizflip);
  flip->addAction(A.Page.ActionVertflip);
  QMenu* split = A.Book.PopupMenuGrid->addMenu(QStringLiteral("Split"));
  split->addAction(A.Page.ActionSplitPage);
  split->addAction(A.Page.ActionSplitAllPages);
  QMenu* import = A.Book.PopupMenuGrid->addMenu(QStringLiteral("Import image"));
  import->addAction(A.Page.ActionImportAbove);
  import->addAction(A.Page.ActionImportBelow);
  A.Book.PopupMenuGrid->addAction(A.Page.ActionJoin);
  A.Book.PopupMenuGrid->addAction(A.Page.ActionRemoveAllBorders);
  A.Book.PopupMenuGrid->addSeparator();
  A.Book.PopupMenuGrid->addAction(A.Page.ActionExport);
  A.Book.PopupMenuGrid->addAction(A.Page.ActionExportSelection);
  A.Book.PopupMenuGrid->addSeparator();
  A.Book.PopupMenuGrid->addAction(A.Page.ActionDelete);
  connect(H.Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit StatesWanted();
    A.Book.PopupMenuGrid->popup(H.Grid->viewport()->mapToGlobal(pos));
  });

  // The page view's popup menu.
  A.Book.PopupMenuImage = new QMenu(H.Window);
  A.Book.PopupMenuImage->setObjectName(QStringLiteral("PopupMenuImage"));
  A.Book.PopupMenuImage->addAction(A.Page.ActionUndo);
  A.Book.PopupMenuImage->addAction(A.Page.ActionUndoAll);
  A.Book.PopupMenuImage->addSeparator();
  A.Book.PopupMenuImage->addAction(A.Page.ActionCrop);
  A.Book.PopupMenuImage->addAction(A.Page.ActionCropAll);
  A.Book.PopupMenuImage->addAction(A.Page.ActionClip);
  A.Book.PopupMenuImage->addAction(A.Page.ActionRemoveBorders);
  A.Book.PopupMenuImage->addAction(A.Page.ActionSplitPage);
  A.Book.PopupMenuImage->addAction(A.Page.ActionFilters);
  A.Book.PopupMenuImage->addSeparator();
  A.Book.PopupMenuImage->addAction(A.Page.ActionFit);
  A.Book.PopupMenuImage->addAction(A.Book.ActionReader);
  A.Book.PopupMenuImage->addAction(A.Book.ActionNormal);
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
