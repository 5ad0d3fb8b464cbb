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
  A.PopupMenuTreeView = new QMenu(H.Window);
  A.PopupMenuTreeView->setObjectName(QStringLiteral("PopupMenuTreeView"));
  A.PopupMenuTreeView->addAction(A.ActionRefresh);
  A.PopupMenuTreeView->addSeparator();
  A.PopupMenuTreeView->addAction(A.ActionCollapsenodes);
  A.PopupMenuTreeView->addAction(A.ActionExpandNodes);
  A.PopupMenuTreeView->addSeparator();
  A.PopupMenuTreeView->addAction(A.ActionCreateFolder);
  A.PopupMenuTreeView->addAction(A.ActionDeleteFile);
  H.Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(H.Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit StatesWanted();
    A.PopupMenuTreeView->popup(H.Tree->viewport()->mapToGlobal(pos));
  });

  A.PopupMenuQueue = new QMenu(H.Window);
  A.PopupMenuQueue->setObjectName(QStringLiteral("PopupMenuQueue"));
  A.Removefromlist1 = NewAction("Removefromlist1", QStringLiteral("Remove from list"));
  A.Addtoqueue1 = NewAction("Addtoqueue1", QStringLiteral("Add to queue"));
  A.PopupMenuQueue->addAction(A.Removefromlist1);
  A.PopupMenuQueue->addAction(A.Addtoqueue1);
  connect(H.Queue, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit QueueMenuWanted();
    A.PopupMenuQueue->popup(H.Queue->viewport()->mapToGlobal(pos));
  });
}

void TActionsView::BuildViewerMenus() {
  A.ActionHorizView->setCheckable(true);
  A.ActionVerticalView->setCheckable(true);
  auto* viewGroup = new QActionGroup(H.Window);
  viewGroup->addAction(A.ActionHorizView);
  viewGroup->addAction(A.ActionVerticalView);
  A.ActionVerticalView->setChecked(true);

  // Shortcuts of the grid's menu act while the grid has the focus; the
  // Tools menu's Ctrl+J joins books.
  auto gridKey = [this](QAction* a, const QKeySequence& key) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    H.Grid->addAction(a);
  };
  gridKey(A.ActionDelete, QKeySequence(Qt::ALT | Qt::Key_Delete));
  gridKey(A.ActionJoin, QKeySequence(Qt::CTRL | Qt::Key_J));
  gridKey(A.ActionFirst, QKeySequence(Qt::CTRL | Qt::Key_F));
  gridKey(A.ActionLast, QKeySequence(Qt::CTRL | Qt::Key_L));
  A.ActionJoinFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  A.ActionJoinFiles->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  H.Tree->addAction(A.ActionJoinFiles);

  // Main menu.
  QMenuBar* bar = H.Window->menuBar();
  if (QMenu* edit = MenuNamed(bar, QStringLiteral("Edit1"))) {
    edit->addAction(A.ActionUndo);
    edit->addAction(A.ActionUndoAll);
    edit->addSeparator();
    edit->addAction(A.ActionCrop);
    edit->addAction(A.ActionCropAll);
    edit->addAction(A.ActionFilters);
    edit->menuAction()->setVisible(true);
  }
  if (QMenu* view = MenuNamed(bar, QStringLiteral("View1"))) {
    view->addSeparator();
    QMenu* stamps = view->addMenu(QStringLiteral("Stamp view"));
    stamps->menuAction()->setObjectName(QStringLiteral("Stampview1"));
    stamps->addAction(A.ActionHorizView);
    stamps->addAction(A.ActionVerticalView);
    view->addAction(A.ActionReader);
    view->addAction(A.ActionNormal);
    view->addAction(A.ActionLibrary);
  }
  A.Tools1 = MenuNamed(bar, QStringLiteral("Tools1"));
  if (A.Tools1) {
    QAction* first = A.Tools1->actions().value(0);
    A.Tools1->insertAction(first, A.ActionRewrite);
    A.Tools1->insertAction(first, A.ActionRewriteManga);
    A.Tools1->insertAction(first, A.ActionJoinFiles);
    A.Tools1->insertAction(first, A.CleanCbz1);
    A.Tools1->insertSeparator(first);
    connect(A.Tools1, &QMenu::aboutToShow, this, [this] { emit StatesWanted(); });
  }
  // Actions that live in no visible menu still need the window to see their
  // shortcuts.
  H.Window->addAction(A.ActionNormal);
  H.Window->addAction(A.ActionReader);

  // The tree's popup menu.
  A.PopupMenuTreeView->addSeparator();
  A.PopupMenuTreeView->addAction(A.ActionRewrite);
  A.PopupMenuTreeView->addAction(A.ActionRewriteManga);
  A.PopupMenuTreeView->addAction(A.ActionRename);
  A.PopupMenuTreeView->addAction(A.ActionJoinFiles);
  A.PopupMenuTreeView->addAction(A.ActionTest);
  A.PopupMenuTreeView->addAction(A.ActionFixFilenames);

  // The grid's popup menu.
  A.PopupMenuGrid = new QMenu(H.Window);
  A.PopupMenuGrid->setObjectName(QStringLiteral("PopupMenuGrid"));
  A.PopupMenuGrid->addAction(A.ActionUndo);
  A.PopupMenuGrid->addAction(A.ActionUndoAll);
  A.PopupMenuGrid->addSeparator();
  A.PopupMenuGrid->addAction(A.ActionFirst);
  A.PopupMenuGrid->addAction(A.ActionLast);
  A.PopupMenuGrid->addSeparator();
  QMenu* move = A.PopupMenuGrid->addMenu(QStringLiteral("Move"));
  move->addAction(A.ActionMoveUp);
  move->addAction(A.ActionMoveDown);
  move->addAction(A.ActionMoveToTop);
  move->addAction(A.ActionMoveToBottom);
  QMenu* rotation = A.PopupMenuGrid->addMenu(QStringLiteral("Rotation"));
  rotation->addAction(A.ActionRotateLeft);
  rotation->addAction(A.ActionRotateRight);
  QMenu* flip = A.PopupMenuGrid->addMenu(QStringLiteral("Flip"));
  flip->addAction(A.ActionHorizflip);
  flip->addAction(A.ActionVertflip);
  QMenu* split = A.PopupMenuGrid->addMenu(QStringLiteral("Split"));
  split->addAction(A.ActionSplitPage);
  split->addAction(A.ActionSplitAllPages);
  QMenu* import = A.PopupMenuGrid->addMenu(QStringLiteral("Import image"));
  import->addAction(A.ActionImportAbove);
  import->addAction(A.ActionImportBelow);
  A.PopupMenuGrid->addAction(A.ActionJoin);
  A.PopupMenuGrid->addAction(A.ActionRemoveAllBorders);
  A.PopupMenuGrid->addSeparator();
  A.PopupMenuGrid->addAction(A.ActionExport);
  A.PopupMenuGrid->addAction(A.ActionExportSelection);
  A.PopupMenuGrid->addSeparator();
  A.PopupMenuGrid->addAction(A.ActionDelete);
  connect(H.Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit StatesWanted();
    A.PopupMenuGrid->popup(H.Grid->viewport()->mapToGlobal(pos));
  });

  // The page view's popup menu.
  A.PopupMenuImage = new QMenu(H.Window);
  A.PopupMenuImage->setObjectName(QStringLiteral("PopupMenuImage"));
  A.PopupMenuImage->addAction(A.ActionUndo);
  A.PopupMenuImage->addAction(A.ActionUndoAll);
  A.PopupMenuImage->addSeparator();
  A.PopupMenuImage->addAction(A.ActionCrop);
  A.PopupMenuImage->addAction(A.ActionCropAll);
  A.PopupMenuImage->addAction(A.ActionClip);
  A.PopupMenuImage->addAction(A.ActionRemoveBorders);
  A.PopupMenuImage->addAction(A.ActionSplitPage);
  A.PopupMenuImage->addAction(A.ActionFilters);
  A.PopupMenuImage->addSeparator();
  A.PopupMenuImage->addAction(A.ActionFit);
  A.PopupMenuImage->addAction(A.ActionReader);
  A.PopupMenuImage->addAction(A.ActionNormal);
  connect(H.Page, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    emit StatesWanted();
    A.PopupMenuImage->popup(H.Page->viewport()->mapToGlobal(pos));
  });

  // The button bar beside the page name.
  if (auto* barLayout = qobject_cast<QHBoxLayout*>(H.ButtonBar->layout())) {
    barLayout->addSpacing(6);
    barLayout->addWidget(BarButton(H.ButtonBar, A.ActionRotateLeft, "object-rotate-left"));
    barLayout->addWidget(BarButton(H.ButtonBar, A.ActionRotateRight, "object-rotate-right"));
    barLayout->addWidget(BarButton(H.ButtonBar, A.ActionHorizflip, "object-flip-horizontal"));
    barLayout->addWidget(BarButton(H.ButtonBar, A.ActionVertflip, "object-flip-vertical"));
    barLayout->addSpacing(6);
    barLayout->addWidget(BarButton(H.ButtonBar, A.ActionFirst, "go-first"));
    barLayout->addWidget(BarButton(H.ButtonBar, A.ActionLast, "go-last"));
  }
}
