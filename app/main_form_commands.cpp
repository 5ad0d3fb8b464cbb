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
#include "app/tree_commands.h"
#include "app/viewer_view.h"
#include "engine/cbz.h"

void TMainForm::BuildMenus() {
  // The command of every action, by the action's name.
  TCommandTable c;
  c.insert(QStringLiteral("Quit1"), [this] { close(); });
  // Flips the results panel: shown when hidden, hidden when shown; the ShowConvResult setting is
  // not touched here.
  c.insert(QStringLiteral("Viewconversionresults1"),
           [this] { FParts.pnlReport->setVisible(FParts.pnlReport->isHidden()); });
  // Every part adds its entries to the one table before the actions view is built from it, so each
  // action's command must be in the table by then.
  FViewerCtl->AddCommands(c);  // the viewer's page and view commands
  FBookCmds->AddCommands(c);   // the tree's book commands
  FTree->Commands().AddCommands(c);       // the tree's own commands
  FQueue->AddCommands(c);      // the queue's commands
  FOptions->AddCommands(c);    // the options' commands
  TActionsView::THosts hosts;
  hosts.Window = this;
  hosts.Tree = FParts.TreeView1;
  hosts.Grid = FParts.DrawGrid1;
  hosts.Page = FParts.ImageEnView1;
  hosts.Queue = FParts.pnlStats->Queue();
  hosts.ButtonBar = FParts.Panel2;
  // The actions view receives every command and runs them through RunAction, the same wrapper the
  // tree, queue and viewer are given.
  FActions = new TActionsView(
      hosts, c,
      [this](const std::function<void()>& Action) { RunAction(Action); }, this);
  // Enabling rules are refreshed on the view's request, from the facts UpdateActionStates gathers.
  connect(FActions, &TActionsView::StatesWanted, this, [this] { UpdateActionStates(); });
  connect(FActions, &TActionsView::QueueMenuWanted, this, [this] { FQueue->PopupMenuQueuePopup(); });
  FActions->Build();
  FOptions->SetActions(FActions);
  const TBookActions& book = FActions->Actions().Book;
  // The book actions exist only after Build, so the viewer is handed its four mode actions here
  // and not earlier.
  FViewerCtl->View()->SetModeActions(book.ActionHorizView, book.ActionVerticalView, book.ActionReader, book.ActionNormal);
}

// Before the menus: the command table holds the viewer's and the book commands.
void TMainForm::BuildViewer() {
  // The link is made first because the viewer, tree, queue and book commands all take it; its log
  // callback writes only when a log exists.
  FLink = std::make_unique<TTreeViewerLink>(TTreeViewerLink::TParts{
      this, FParts.TreeView1, [this] { UpdateCaption(); }, [this](const QString& Line) {
        if (FLog) FLog->Log(Line);
      }});
  // A new tree selection opens the selected book in the viewer, run through RunAction like any
  // other command.
  connect(FParts.TreeView1, &QTreeWidget::itemSelectionChanged, this,
          [this] { RunAction([this] { FLink->OpenSelected(); }); });
  TViewerView::TParts parts;
  parts.Grid = FParts.DrawGrid1;
  parts.Page = FParts.ImageEnView1;
  parts.PageName = FParts.pnlimgName;
  parts.Window = this;
  parts.HiddenInReader = {FParts.pnlTreeView, FParts.Panel2};
  FViewerCtl = new TViewerController(
      parts, FLink.get(), FPrompts, [this](const std::function<void()>& Action) { RunAction(Action); }, this);
  connect(FViewerCtl->View(), &TViewerView::StatesChanged, this, [this] { UpdateActionStates(); });
  connect(FViewerCtl->View(), &TViewerView::ReaderModeLeft, this, [this] { UpdateCaption(); });
  // Link and viewer refer to each other, so the link is told of the viewer only once the
  // controller exists.
  FLink->SetViewer(FViewerCtl);
  const auto run = [this](const std::function<void()>& Action) { RunAction(Action); };
  TViewerController* viewer = FViewerCtl;
  TTreeViewerLink* link = FLink.get();
  const TMainFormParts& p = FParts;
  // Each controller is made after those it takes: the queue needs the tree, the book commands the
  // tree and viewer, the options the tree, queue and viewer.
  FTree = new TTreeController(TTreeController::TParts{this, p.TreeView1, p.edtSearch, p.pnlReport}, link, link, viewer,
                              FPrompts, run, this);
  FQueue = new TQueueController(
      TQueueController::TParts{this, p.pnlStats, p.pnlReport, p.pnlProgress, p.TimerStats}, FTree, link, FPrompts,
      run, this);
  FBookCmds = new TBookCommands(TBookCommands::TParts{this, p.TreeView1, p.DrawGrid1}, FTree, link, viewer,
                                FPrompts, this);
  FOptions = new TOptionsController(
      TOptionsController::TParts{this, p.pnlReport, FPrompts, FTree, FQueue, viewer, [this] { UpdateCaption(); }},
      this);
}

void TMainForm::UpdateActionStates() {
  // Before BuildMenus has made the actions, for instance on an early viewer signal, nothing is
  // updated.
  if (!FActions) return;
  TActionFacts f;
  QTreeWidgetItem* node = FParts.TreeView1->currentItem();
  const QList<QTreeWidgetItem*> nodes = FParts.TreeView1->selectedItems();
  f.InFill = FTree->InFill();
  f.HasPath = !FTree->Path().isEmpty();
  f.HasCurrentNode = node != nullptr;
  f.CurrentHasChildren = node && node->childCount() > 0;
  // Whether the node is a folder is asked of the file system: its path must be an existing
  // directory.
  f.CurrentIsFolder = node && QFileInfo(TFolderTree::PathOf(node)).isDir();
  f.SelectedNodes = int(nodes.size());
  // One selected node without children counts as a file; two selected nodes, or one with children,
  // give false.
  f.SingleSelectedIsFile = nodes.size() == 1 && nodes.first()->childCount() == 0;
  // The viewer adds its own facts to the same record before the states are applied.
  if (FViewerCtl) FViewerCtl->FillFacts(f);
  FActions->UpdateStates(f);
}
