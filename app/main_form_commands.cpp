// The window's side of its menus and of the viewer: the commands its
// actions run, the facts their enabling rules follow, and the creation of
// both views.

#include <QFileInfo>
#include <QListWidget>
#include <QTreeWidget>

#include "app/actions_view.h"
#include "app/draw_grid.h"
#include "app/main_form.h"
#include "app/queue_controller.h"
#include "app/queue_view.h"
#include "app/report_view.h"
#include "app/viewer_view.h"
#include "engine/cbz.h"

void TMainForm::BuildMenus() {
  TActionsView::THosts hosts;
  hosts.Window = this;
  hosts.Tree = TreeView1;
  hosts.Grid = DrawGrid1;
  hosts.Page = ImageEnView1;
  hosts.Queue = pnlStats->Queue();
  hosts.ButtonBar = Panel2;
  FActions = new TActionsView(
      hosts, Commands(),
      [this](const std::function<void()>& Action) { RunAction(Action); }, this);
  connect(FActions, &TActionsView::StatesWanted, this, [this] { UpdateActionStates(); });
  connect(FActions, &TActionsView::QueueMenuWanted, this, [this] { FQueue->PopupMenuQueuePopup(); });
  FActions->Build();
  const TBookActions& book = FActions->Actions().Book;
  FViewerCtl->View()->SetModeActions(book.ActionHorizView, book.ActionVerticalView, book.ActionReader, book.ActionNormal);
}

// Before the menus: the command table holds the viewer's and the book commands.
void TMainForm::BuildViewer() {
  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] { RunAction([this] { TreeView1Change(); }); });
  TViewerView::TParts parts;
  parts.Grid = DrawGrid1;
  parts.Page = ImageEnView1;
  parts.PageName = pnlimgName;
  parts.Window = this;
  parts.HiddenInReader = {pnlTreeView, Panel2};
  FViewerCtl = new TViewerController(
      parts, this, FPrompts, [this](const std::function<void()>& Action) { RunAction(Action); }, this);
  connect(FViewerCtl->View(), &TViewerView::StatesChanged, this, [this] { UpdateActionStates(); });
  connect(FViewerCtl->View(), &TViewerView::ReaderModeLeft, this, [this] { UpdateCaption(); });
  const auto run = [this](const std::function<void()>& Action) { RunAction(Action); };
  FTree = new TTreeController(TTreeController::TParts{this, TreeView1, edtSearch, pnlReport}, this, this, FViewerCtl,
                              FPrompts, run, this);
  FQueue = new TQueueController(TQueueController::TParts{this, pnlStats, pnlReport, pnlProgress, TimerStats}, FTree,
                                this, FPrompts, run, this);
  FBookCmds = new TBookCommands(TBookCommands::TParts{this, TreeView1, DrawGrid1}, FTree, this, FViewerCtl, FPrompts,
                                this);
}

// The command of every action, by the action's name.
QHash<QString, std::function<void()>> TMainForm::Commands() {
  QHash<QString, std::function<void()>> c;
  c.insert(QStringLiteral("ActionCwebpParameters"), [this] { ActionCwebpParametersExecute(); });
  c.insert(QStringLiteral("ActionCleanFilenameConfig"), [this] { ActionCleanFilenameConfigExecute(); });
  c.insert(QStringLiteral("Quit1"), [this] { close(); });
  c.insert(QStringLiteral("Viewconversionresults1"), [this] { pnlReport->setVisible(pnlReport->isHidden()); });
  c.insert(QStringLiteral("SetTempFolder1"), [this] { SetTempFolder1Click(); });
  c.insert(QStringLiteral("AutoConvertPdf1"), [this] { AutoConvertPdf1Click(); });
  c.insert(QStringLiteral("Moveoriginaltotrash1"), [this] { Moveoriginaltotrash1Click(); });
  c.insert(QStringLiteral("CleanFilenames1"), [this] { CleanFilenames1Click(); });
  c.insert(QStringLiteral("WatchFileSystem1"), [this] { WatchFileSystem1Click(); });
  c.insert(QStringLiteral("Logtofile1"), [this] { Logtofile1Click(); });
  c.insert(QStringLiteral("ShowStats1"), [this] { ShowStats1Click(); });
  c.insert(QStringLiteral("Showconversionresults1"), [this] { Showconversionresults1Click(); });
  c.insert(QStringLiteral("High1"), [this] { PerfChangeClick(); });
  c.insert(QStringLiteral("Normal1"), [this] { PerfChangeClick(); });
  c.insert(QStringLiteral("About1"), [this] { About1Click(); });
  FViewerCtl->AddCommands(c);  // the viewer's page and view commands
  FBookCmds->AddCommands(c);   // the tree's book commands
  FTree->AddCommands(c);       // the tree's own commands
  FQueue->AddCommands(c);      // the queue's commands
  return c;
}

void TMainForm::UpdateActionStates() {
  if (!FActions) return;
  TActionFacts f;
  QTreeWidgetItem* node = TreeView1->currentItem();
  const QList<QTreeWidgetItem*> nodes = TreeView1->selectedItems();
  f.InFill = FTree->InFill();
  f.HasPath = !FTree->Path().isEmpty();
  f.HasCurrentNode = node != nullptr;
  f.CurrentHasChildren = node && node->childCount() > 0;
  f.CurrentIsFolder = node && QFileInfo(TFolderTree::PathOf(node)).isDir();
  f.SelectedNodes = int(nodes.size());
  f.SingleSelectedIsFile = nodes.size() == 1 && nodes.first()->childCount() == 0;
  if (FViewerCtl) FViewerCtl->FillFacts(f);
  FActions->UpdateStates(f);
}
