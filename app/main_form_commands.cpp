// The window's side of its menus and of the viewer: the commands its
// actions run, the facts their enabling rules follow, and the creation of
// both views.

#include <QFileInfo>
#include <QListWidget>
#include <QTreeWidget>

#include "app/actions_view.h"
#include "app/draw_grid.h"
#include "app/main_form.h"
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
      TActionSet{*this, *this, *this}, hosts, Commands(),
      [this](const std::function<void()>& Action) { RunAction(Action); }, this);
  connect(FActions, &TActionsView::StatesWanted, this, [this] { UpdateActionStates(); });
  connect(FActions, &TActionsView::QueueMenuWanted, this, [this] { PopupMenuQueuePopup(); });
  FActions->Build();
}

void TMainForm::BuildViewer() {
  connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] { RunAction([this] { TreeView1Change(); }); });
  TViewerView::TParts parts;
  parts.Grid = DrawGrid1;
  parts.Page = ImageEnView1;
  parts.PageName = pnlimgName;
  parts.HorizView = ActionHorizView;
  parts.VerticalView = ActionVerticalView;
  parts.Reader = ActionReader;
  parts.Normal = ActionNormal;
  parts.Window = this;
  parts.HiddenInReader = {pnlTreeView, Panel2};
  FViewer = new TViewerView(
      parts, [this] { return zf.get(); }, [this](const std::function<void()>& Action) { RunAction(Action); }, this);
  connect(FViewer, &TViewerView::StatesChanged, this, [this] { UpdateActionStates(); });
  connect(FViewer, &TViewerView::ReaderModeLeft, this, [this] { UpdateCaption(); });
}

// The command of every action, by the action's name.
QHash<QString, std::function<void()>> TMainForm::Commands() {
  QHash<QString, std::function<void()>> c;
  c.insert(QStringLiteral("ActionChooseFolder"), [this] { ActionChooseFolderExecute(); });
  c.insert(QStringLiteral("ActionSetDefaultPath"), [this] { ActionSetDefaultPathExecute(); });
  c.insert(QStringLiteral("ActionRefresh"), [this] { ActionRefreshExecute(); });
  c.insert(QStringLiteral("ActionCollapsenodes"), [this] { ActionCollapsenodesExecute(); });
  c.insert(QStringLiteral("ActionExpandNodes"), [this] { ActionExpandNodesExecute(); });
  c.insert(QStringLiteral("ActionCreateFolder"), [this] { ActionCreateFolderExecute(); });
  c.insert(QStringLiteral("ActionDeleteFile"), [this] { ActionDeleteFileExecute(); });
  c.insert(QStringLiteral("ActionCwebpParameters"), [this] { ActionCwebpParametersExecute(); });
  c.insert(QStringLiteral("ActionCleanFilenameConfig"), [this] { ActionCleanFilenameConfigExecute(); });
  c.insert(QStringLiteral("Quit1"), [this] { close(); });
  c.insert(QStringLiteral("Stats1"), [this] { ShowStatsPanel(true); });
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
  c.insert(QStringLiteral("QueueBig"), [this] { QueueBigClick(); });
  c.insert(QStringLiteral("QueueNormal"), [this] { QueueNormalClick(); });
  c.insert(QStringLiteral("QueueSmall"), [this] { QueueSmallClick(); });
  c.insert(QStringLiteral("About1"), [this] { About1Click(); });
  c.insert(QStringLiteral("Removefromlist1"), [this] { Removefromlist1Click(); });
  c.insert(QStringLiteral("Addtoqueue1"), [this] { Addtoqueue1Click(); });
  c.insert(QStringLiteral("CleanCbz1"), [this] { CleanCbz1Click(); });
  c.insert(QStringLiteral("ActionUndo"), [this] { ActionUndoExecute(); });
  c.insert(QStringLiteral("ActionUndoAll"), [this] { ActionUndoAllExecute(); });
  c.insert(QStringLiteral("ActionCrop"), [this] { ActionCropExecute(); });
  c.insert(QStringLiteral("ActionCropAll"), [this] { ActionCropAllExecute(); });
  c.insert(QStringLiteral("ActionClip"), [this] { ActionClipExecute(); });
  c.insert(QStringLiteral("ActionFilters"), [this] { ActionFiltersExecute(); });
  c.insert(QStringLiteral("ActionFit"), [this] { ActionFitExecute(); });
  c.insert(QStringLiteral("ActionDelete"), [this] { ActionDeleteExecute(); });
  c.insert(QStringLiteral("ActionRemoveAllBorders"), [this] { ActionRemoveBordersAllExecute(); });
  c.insert(QStringLiteral("ActionRewriteManga"), [this] { ActionRewriteMangaExecute(); });
  c.insert(QStringLiteral("ActionReader"), [this] { ActionReaderExecute(); });
  c.insert(QStringLiteral("ActionJoin"), [this] { ActionJoinExecute(); });
  c.insert(QStringLiteral("ActionExport"), [this] { ActionExportExecute(); });
  c.insert(QStringLiteral("ActionImportAbove"), [this] { ActionImportAboveExecute(); });
  c.insert(QStringLiteral("ActionImportBelow"), [this] { ActionImportBelowExecute(); });
  c.insert(QStringLiteral("ActionRemoveBorders"), [this] { ActionRemoveBordersExecute(); });
  c.insert(QStringLiteral("ActionSplitPage"), [this] { ActionSplitPageExecute(); });
  c.insert(QStringLiteral("ActionExportSelection"), [this] { ActionExportSelectionExecute(); });
  c.insert(QStringLiteral("ActionRotateLeft"), [this] { ActionRotateLeftExecute(); });
  c.insert(QStringLiteral("ActionRotateRight"), [this] { ActionRotateRightExecute(); });
  c.insert(QStringLiteral("ActionHorizflip"), [this] { ActionHorizflipExecute(); });
  c.insert(QStringLiteral("ActionVertflip"), [this] { ActionVertflipExecute(); });
  c.insert(QStringLiteral("ActionMoveUp"), [this] { ActionMoveUpExecute(); });
  c.insert(QStringLiteral("ActionMoveToTop"), [this] { ActionMoveToTopExecute(); });
  c.insert(QStringLiteral("ActionMoveDown"), [this] { ActionMoveDownExecute(); });
  c.insert(QStringLiteral("ActionMoveToBottom"), [this] { ActionMoveToBottomExecute(); });
  c.insert(QStringLiteral("ActionFirst"), [this] { ActionFirstExecute(); });
  c.insert(QStringLiteral("ActionLast"), [this] { ActionLastExecute(); });
  c.insert(QStringLiteral("ActionSplitAllPages"), [this] { ActionSplitAllPagesExecute(); });
  c.insert(QStringLiteral("ActionRewrite"), [this] { ActionRewriteExecute(); });
  c.insert(QStringLiteral("ActionRename"), [this] { ActionRenameExecute(); });
  c.insert(QStringLiteral("ActionJoinFiles"), [this] { ActionJoinFilesExecute(); });
  c.insert(QStringLiteral("ActionTest"), [this] { ActionTestExecute(); });
  c.insert(QStringLiteral("ActionFixFilenames"), [this] { ActionFixFilenamesExecute(); });
  c.insert(QStringLiteral("ActionHorizView"), [this] { ActionHorizViewExecute(); });
  c.insert(QStringLiteral("ActionVerticalView"), [this] { ActionVerticalViewExecute(); });
  c.insert(QStringLiteral("ActionNormal"), [this] { ActionNormalExecute(); });
  return c;
}

void TMainForm::UpdateActionStates() {
  if (!FActions) return;
  TActionFacts f;
  QTreeWidgetItem* node = TreeView1->currentItem();
  const QList<QTreeWidgetItem*> nodes = TreeView1->selectedItems();
  f.InFill = FInFill;
  f.HasPath = !FPath.isEmpty();
  f.HasCurrentNode = node != nullptr;
  f.CurrentHasChildren = node && node->childCount() > 0;
  f.CurrentIsFolder = node && QFileInfo(NodePath(node)).isDir();
  f.SelectedNodes = int(nodes.size());
  f.SingleSelectedIsFile = nodes.size() == 1 && nodes.first()->childCount() == 0;
  f.BookOpen = zf && zf->Zip().Mode() != zmClosed;
  f.CanUndo = f.BookOpen && zf->Edits().CanUndo();
  f.CropSelection = ImageEnView1->HasCropSelection();
  f.Bitmap = ImageEnView1->HasBitmap();
  f.Images = f.BookOpen ? zf->ImageCount() : 0;
  f.SelectedPages = f.BookOpen && FViewer ? int(FViewer->SelectedIndexes().size()) : 0;
  f.Position = DrawGrid1->Position();
  FActions->UpdateStates(f);
}
