// The folder tree of the main window: the fill through the folder search,
// the decision taken for every file, the watch handlers, the search box,
// drag and drop of books onto folders and the tree's own actions.
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "app/frm_report.h"
#include "app/actions_view.h"
#include "app/main_form.h"
#include "app/report_view.h"
#include "app/main_form_internal.h"
#include "app/user_prompts.h"
#include "engine/cbz.h"
#include "engine/conversion_service.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/sh_change_notify.h"
#include "foundation/thread_search_files.h"
#include "foundation/ui_strings.h"
#include "foundation/zip_file.h"

namespace {

// Semicolon-separated masks, used for the folder search and for files reported by the watch.
const QString kBookMasks = QStringLiteral("*.cbz;*.cbr;*.zip;*.rar;*.pdf");
// The comment that the program writes into its books starts with this.
constexpr int kNewFlagRole = Qt::UserRole;

// Only the file name is tested, against each mask in turn.
bool MatchesBookMask(const QString& Path) {
  const QString name = QFileInfo(Path).fileName();
  for (const QString& mask : kBookMasks.split(QLatin1Char(';')))
    if (TThreadSearchFiles::MatchesMask(name, mask)) return true;
  return false;
}

// The theme's comic-book icon when the theme has one, otherwise the style's file icon.
QIcon BookIcon() {
  return QIcon::fromTheme(QStringLiteral("application-vnd.comicbook+zip"),
                          QApplication::style()->standardIcon(QStyle::SP_FileIcon));
}

// The flag is both stored on the node and shown as bold text.
void SetNewFlag(QTreeWidgetItem* Node, bool IsNew) {
  Node->setData(0, kNewFlagRole, IsNew);
  QFont f = Node->font(0);
  f.setBold(IsNew);
  Node->setFont(0, f);
}

}  // namespace

// A lone "/" is kept so the root stays a path: "/a/b//" becomes "/a/b", and "/" stays "/".
QString StripTrailingSlashes(QString Path) {
  while (Path.size() > 1 && Path.endsWith(QLatin1Char('/'))) Path.chop(1);
  return Path;
}

QIcon FolderIcon() { return QApplication::style()->standardIcon(QStyle::SP_DirIcon); }

// ---------------------------------------------------------------------------
// Fill.

void TMainForm::FillTree(const QString& Path) {
  // A fill that starts while another runs is dropped, not queued.
  if (FInFill) return;
  FInFill = true;
  ++FFillCount;
  // Folder choice stays off until FillTreeDone turns it back on.
  FActions->Actions().Window.ActionChooseFolder->setEnabled(false);
  // The path map is emptied together with the tree, and both are rebuilt as files arrive.
  FTreeViewPaths.clear();
  FLastUPdate.start();
  pnlReport->Clear();
  TreeView1->setEnabled(false);
  TreeView1->setSortingEnabled(false);
  // Sorting and painting stay off during the fill and come back on together in FillTreeDone.
  TreeView1->setUpdatesEnabled(false);
  FIgnores.clear();
  TreeView1->clear();
  FViewerCtl->CloseView();
  // Each file found is added as not new, the end goes to FillTreeDone, and progress goes to the
  // worker's progress display.
  FThreadSearchFiles = StartSearchFiles(
      Path, kBookMasks, [this](const QString& Filename, bool) { AddFileToTree(Filename, false); },
      [this](QObject*) { FillTreeDone(); },
      [this](QObject* Sender, int32_t Id, int32_t Pos, int32_t Max, const QString& Msg) {
        WorkerProgress(Sender, Id, Pos, Max, Msg);
      },
      SScanningFolder, {sfoRecurse, sfoFolders},
      // The books are opened on the search thread; the tree decides on this one.
      [service = FService.get()](const QString& Filename) {
        if (service) service->PrepareScannedFile(Filename);
      });
}

void TMainForm::FillTreeDone() {
  // While the window is closing the tree is left alone, but the flag is still reset and the search
  // still released.
  if (!FClosing) {
    FActions->Actions().Window.ActionChooseFolder->setEnabled(true);
    if (QTreeWidgetItem* first = TreeView1->topLevelItem(0)) {
      TreeView1->expandRecursively(TreeView1->indexFromItem(first));
      TreeView1->setCurrentItem(first);
      TreeView1->scrollToItem(first);
    }
    // One sort at the end, since sorting was off while nodes were added.
    TreeView1->sortItems(0, Qt::AscendingOrder);
    TreeView1->setUpdatesEnabled(true);
    TreeView1->setEnabled(true);
    TreeView1->viewport()->update();
    if (!FIgnores.isEmpty()) {
      // The list is copied and emptied before the modal report runs.
      const QStringList ignored = FIgnores;
      FIgnores.clear();
      TfrmReport report(this, ignored);
      report.Label1->setVisible(true);
      if (FPrompts) FPrompts->ExecDialog(&report);
    }
    UpdateActionStates();
  }
  FInFill = false;
  // The search object may not be destroyed inside its own callback.
  FFinishedSearch = std::move(FThreadSearchFiles);
  // Queued, so the release runs only after this callback has returned.
  QMetaObject::invokeMethod(this, [this] { ReleaseSearchThread(); }, Qt::QueuedConnection);
}

void TMainForm::ReleaseSearchThread() {
  // Waits for the finished search thread before destroying it; a search that is still current is
  // dropped only once it has finished.
  if (FFinishedSearch) {
    FFinishedSearch->WaitFor();
    FFinishedSearch.reset();
  }
  if (FThreadSearchFiles && FThreadSearchFiles->Finished()) FThreadSearchFiles.reset();
}

// ---------------------------------------------------------------------------
// The decision for one file.

QTreeWidgetItem* TMainForm::AddFileToTree(const QString& Filename, bool IsNew) {
  const QFileInfo info(Filename);
  if (!info.isFile()) {
    // A folder gets its nodes; a path that is neither (gone meanwhile)
    // gets none.
    return info.isDir() ? FindFolderNode(Filename) : nullptr;
  }
  // A file that already has a node is returned without asking the service again.
  if (QTreeWidgetItem* node = FindFileNode(Filename)) return node;

  if (!FService) return nullptr;
  // Ignore records the file once for the end-of-fill report; Queue and Listed give no node; only
  // Show goes on to build one.
  switch (FService->DecideScannedFile(Filename, FConfig->Moveoriginaltotrash)) {
    case TScanVerdict::Ignore:
      if (!FIgnores.contains(Filename)) FIgnores.append(Filename);
      return nullptr;
    case TScanVerdict::Queue:
    case TScanVerdict::Listed:
      return nullptr;
    case TScanVerdict::Show:
      break;
  }

  QTreeWidgetItem* folder = FindFolderNode(Filename);
  if (!folder) return nullptr;
  QTreeWidgetItem* node = FindFileNode(Filename);
  if (!node) {
    node = new TTreeNode(folder, {info.fileName()});
    node->setIcon(0, BookIcon());
    SetNewFlag(node, IsNew);
    // Nodes added after a fill are placed by sorting again, since the fill's final sort has
    // already run.
    if (IsNew) TreeView1->sortItems(0, Qt::AscendingOrder);
  }
  // The parents are expanded so the node is visible.
  ExpandToNode(node->parent());
  return node;
}

TArcType ArcTypeOfFile(const QString& Filename) {
  // Any standard exception from reading the file gives arcUnknown.
  try {
    return GetArcType(Filename);
  } catch (const std::exception&) {
    return arcUnknown;  // unreadable: nothing to convert
  }
}

// ---------------------------------------------------------------------------
// Nodes and paths.

QString TMainForm::NodePath(const QTreeWidgetItem* Node) const { return TFolderTree::PathOf(Node); }

QTreeWidgetItem* TMainForm::FindFolderNode(const QString& Path) {
  // For a file its parent folder, for a folder itself; "/books/a/x.cbz" gives "/books/a", the form
  // the map's keys take.
  QString folder = QFileInfo(Path).isDir() ? Path : QFileInfo(Path).path();
  folder = StripTrailingSlashes(folder);
  if (QTreeWidgetItem* node = FTreeViewPaths.value(folder)) return node;
  // A failure while the folder nodes are built gives nullptr, not an exception.
  try {
    QTreeWidgetItem* node = AddFolderPath(folder);
    ExpandToNode(node);
    return node;
  } catch (...) {
    return nullptr;
  }
}

// Walks the path one level at a time: "/books/a" visits the keys "/", "/books", "/books/a" and
// creates and records a node only for keys not yet in the map.
QTreeWidgetItem* TMainForm::AddFolderPath(const QString& Path) {
  QTreeWidgetItem* node = nullptr;
  QString key;
  const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  auto step = [&](const QString& text) {
    if (key.isEmpty()) key = text;
    else if (key == QLatin1String("/")) key += text;
    else key += QLatin1Char('/') + text;
    QTreeWidgetItem* next = FTreeViewPaths.value(key);
    if (!next) {
      next = node ? new TTreeNode(node, {text}) : new TTreeNode(TreeView1, {text});
      next->setIcon(0, FolderIcon());
      FTreeViewPaths.insert(key, next);
    }
    node = next;
  };
  // An absolute path gets a root node "/" at the top level first; a relative path starts from its
  // first part.
  if (Path.startsWith(QLatin1Char('/'))) step(QStringLiteral("/"));
  for (const QString& part : parts) step(part);
  return node;
}

// Expands the node and each ancestor that is not expanded yet.
void TMainForm::ExpandToNode(QTreeWidgetItem* Node) {
  for (QTreeWidgetItem* n = Node; n; n = n->parent())
    if (!n->isExpanded()) TreeView1->expandRecursively(TreeView1->indexFromItem(n));
}

QTreeWidgetItem* TMainForm::FindFileNode(const QString& Path) {
  // FindFolderNode creates the folder chain if it is missing, so this lookup can add folder nodes.
  QTreeWidgetItem* folder = FindFolderNode(Path);
  if (!folder) return nullptr;
  // Compares each child's full path with the path, one by one.
  for (int i = 0; i < folder->childCount(); ++i)
    if (NodePath(folder->child(i)) == Path) return folder->child(i);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Watch.

void TMainForm::StartWatch() {
  // Any running watch is stopped first, so at most one notifier is kept.
  StopWatch();
  // Without a root folder no watch is started.
  if (FPath.isEmpty()) return;
  try {
    auto notifier = std::make_unique<TSHChangeNotify>(this);
    notifier->SetRootPath(FPath);
    notifier->OnUpdateDir = [this](QObject*, uint32_t, const QString& p) { OnWatchFolderChanged(p); };
    notifier->OnMkDir = [this](QObject*, uint32_t, const QString& p) { OnWatchFolderChanged(p); };
    notifier->OnRmDir = [this](QObject*, uint32_t, const QString& p) { OnWatchFolderChanged(p); };
    notifier->OnCreate = [this](QObject*, uint32_t, const QString& p) {
      // Creations are run through RunAction; the other events are handled directly.
      RunAction([this, p] { OnWatchFileCreated(p); });
    };
    notifier->OnDelete = [this](QObject*, uint32_t, const QString& p) { OnWatchFileDeleted(p); };
    notifier->Execute();
    // Kept only once Execute has returned; an exception leaves no notifier and is logged.
    FNotifier = std::move(notifier);
  } catch (const std::exception& e) {
    FLog->Log(QStringLiteral("TMainForm.Create : ") + QString::fromUtf8(e.what()));
  }
}

void TMainForm::StopWatch() {
  if (!FNotifier) return;
  FNotifier->Stop();
  // A handler may be running further up the stack: release it later.
  FNotifier.release()->deleteLater();
}

QString TMainForm::WatchedFolder(const QString& Path) const {
  // Returns an empty string while notifications are ignored or no root is set.
  if (FIgnoreNotifications || FPath.isEmpty()) return QString();
  QString folder;
  const QFileInfo info(Path);
  if (info.isDir()) folder = Path;
  else if (QFileInfo(info.path()).isDir()) folder = info.path() + QLatin1Char('/');
  else return QString();
  // A plain string prefix test against the root folder.
  return folder.startsWith(FPath) ? folder : QString();
}

void TMainForm::OnWatchFolderChanged(const QString& Path) {
  // Any folder change inside the root fills the whole tree again.
  if (!WatchedFolder(Path).isEmpty()) FillTree(FPath);
}

void TMainForm::OnWatchFileCreated(const QString& Path) {
  // Only names the fill would look at: a document or an archive of another
  // kind dropped into the tree is neither queued nor reported.
  if (!WatchedFolder(Path).isEmpty() && QFileInfo(Path).isFile() && MatchesBookMask(Path))
    AddFileToTree(Path, false);
}

void TMainForm::OnWatchFileDeleted(const QString& Path) {
  // Deletions reported during a fill are skipped; the fill rebuilds the tree anyway.
  if (WatchedFolder(Path).isEmpty() || FInFill) return;
  if (QTreeWidgetItem* node = FindFileNode(Path))
    if (!QFileInfo::exists(Path)) delete node;
}
