// The folder tree's controller: the fill through the folder search, the
// decision taken for every file, the watch handlers, the search box, drag
// and drop of books onto folders and the tree's own actions.
#include "app/tree_controller.h"

#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>

#include "app/folder_tree.h"
#include "app/folder_watch.h"
#include "app/frm_report.h"
#include "app/main_form_internal.h"
#include "app/report_view.h"
#include "app/user_prompts.h"
#include "app/viewer_controller.h"
#include "engine/book_format.h"
#include "engine/conversion_service.h"
#include "foundation/config.h"
#include "foundation/files.h"
#include "foundation/thread_search_files.h"
#include "foundation/ui_strings.h"

namespace {

// The tree marks a book it has just received as new (bold).
constexpr int kNewFlagRole = Qt::UserRole;

bool MatchesBookMask(const QString& Path) {
  const QString name = QFileInfo(Path).fileName();
  for (const QString& mask : BookFileMasks())
    if (TThreadSearchFiles::MatchesMask(name, mask)) return true;
  return false;
}

QIcon BookIcon() {
  return QIcon::fromTheme(QStringLiteral("application-vnd.comicbook+zip"),
                          QApplication::style()->standardIcon(QStyle::SP_FileIcon));
}

void SetNewFlag(QTreeWidgetItem* Node, bool IsNew) {
  Node->setData(0, kNewFlagRole, IsNew);
  QFont f = Node->font(0);
  f.setBold(IsNew);
  Node->setFont(0, f);
}

}  // namespace

QString StripTrailingSlashes(QString Path) {
  while (Path.size() > 1 && Path.endsWith(QLatin1Char('/'))) Path.chop(1);
  return Path;
}

QIcon FolderIcon() { return QApplication::style()->standardIcon(QStyle::SP_DirIcon); }

// ---------------------------------------------------------------------------
// Fill.

void TTreeController::FillTree(const QString& Path) {
  if (FInFill) return;
  FInFill = true;
  ++FFillCount;
  Action("ActionChooseFolder")->setEnabled(false);
  FTreeViewPaths.clear();
  FLastUpdate.start();
  FParts.Report->Clear();
  FParts.Tree->setEnabled(false);
  FParts.Tree->setSortingEnabled(false);
  FParts.Tree->setUpdatesEnabled(false);
  FIgnores.clear();
  FParts.Tree->clear();
  FViewer->CloseView();
  FThreadSearchFiles = StartSearchFiles(
      Path, BookFileMasks().join(QLatin1Char(';')), [this](const QString& Filename, bool) { AddFileToTree(Filename, false); },
      [this](QObject*) { FillTreeDone(); },
      [this](QObject* Sender, int32_t Id, int32_t Pos, int32_t Max, const QString& Msg) {
        FViewerHost->ViewerProgress(Sender, Id, Pos, Max, Msg);
      },
      SScanningFolder, {sfoRecurse, sfoFolders},
      // The books are opened on the search thread; the tree decides on this one.
      [service = FHost->Service()](const QString& Filename) {
        if (service) service->PrepareScannedFile(Filename);
      });
}

void TTreeController::FillTreeDone() {
  if (!FViewerHost->ViewerClosing()) {
    Action("ActionChooseFolder")->setEnabled(true);
    if (QTreeWidgetItem* first = FParts.Tree->topLevelItem(0)) {
      FParts.Tree->expandRecursively(FParts.Tree->indexFromItem(first));
      FParts.Tree->setCurrentItem(first);
      FParts.Tree->scrollToItem(first);
    }
    FParts.Tree->sortItems(0, Qt::AscendingOrder);
    FParts.Tree->setUpdatesEnabled(true);
    FParts.Tree->setEnabled(true);
    FParts.Tree->viewport()->update();
    if (!FIgnores.isEmpty()) {
      const QStringList ignored = FIgnores;
      FIgnores.clear();
      TfrmReport report(FParts.Window, ignored);
      report.Label1->setVisible(true);
      if (FPrompts) FPrompts->ExecDialog(&report);
    }
    FViewerHost->ViewerStatesChanged();
  }
  FInFill = false;
  // The search object may not be destroyed inside its own callback.
  FFinishedSearch = std::move(FThreadSearchFiles);
  QMetaObject::invokeMethod(this, [this] { ReleaseSearchThread(); }, Qt::QueuedConnection);
}

void TTreeController::ReleaseSearchThread() {
  if (FFinishedSearch) {
    FFinishedSearch->WaitFor();
    FFinishedSearch.reset();
  }
  if (FThreadSearchFiles && FThreadSearchFiles->Finished()) FThreadSearchFiles.reset();
}

// ---------------------------------------------------------------------------
// The decision for one file.

QTreeWidgetItem* TTreeController::AddFileToTree(const QString& Filename, bool IsNew) {
  const QFileInfo info(Filename);
  if (!info.isFile()) {
    // A folder gets its nodes; a path that is neither (gone meanwhile)
    // gets none.
    return info.isDir() ? FindFolderNode(Filename) : nullptr;
  }
  if (QTreeWidgetItem* node = FindFileNode(Filename)) return node;

  if (!FHost->Service()) return nullptr;
  switch (FHost->Service()->DecideScannedFile(Filename, Config()->Moveoriginaltotrash)) {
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
    if (IsNew) FParts.Tree->sortItems(0, Qt::AscendingOrder);
  }
  ExpandToNode(node->parent());
  return node;
}

TArcType ArcTypeOfFile(const QString& Filename) {
  try {
    return GetArcType(Filename);
  } catch (const std::exception&) {
    return arcUnknown;  // unreadable: nothing to convert
  }
}

// ---------------------------------------------------------------------------
// Nodes and paths.

QTreeWidgetItem* TTreeController::FindFolderNode(const QString& Path) {
  QString folder = QFileInfo(Path).isDir() ? Path : QFileInfo(Path).path();
  folder = StripTrailingSlashes(folder);
  if (QTreeWidgetItem* node = FTreeViewPaths.value(folder)) return node;
  try {
    QTreeWidgetItem* node = AddFolderPath(folder);
    ExpandToNode(node);
    return node;
  } catch (...) {
    return nullptr;
  }
}

QTreeWidgetItem* TTreeController::AddFolderPath(const QString& Path) {
  QTreeWidgetItem* node = nullptr;
  QString key;
  const QStringList parts = Path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  auto step = [&](const QString& text) {
    if (key.isEmpty()) key = text;
    else if (key == QLatin1String("/")) key += text;
    else key += QLatin1Char('/') + text;
    QTreeWidgetItem* next = FTreeViewPaths.value(key);
    if (!next) {
      next = node ? new TTreeNode(node, {text}) : new TTreeNode(FParts.Tree, {text});
      next->setIcon(0, FolderIcon());
      FTreeViewPaths.insert(key, next);
    }
    node = next;
  };
  if (Path.startsWith(QLatin1Char('/'))) step(QStringLiteral("/"));
  for (const QString& part : parts) step(part);
  return node;
}

void TTreeController::ExpandToNode(QTreeWidgetItem* Node) {
  for (QTreeWidgetItem* n = Node; n; n = n->parent())
    if (!n->isExpanded()) FParts.Tree->expandRecursively(FParts.Tree->indexFromItem(n));
}

QTreeWidgetItem* TTreeController::FindFileNode(const QString& Path) {
  QTreeWidgetItem* folder = FindFolderNode(Path);
  if (!folder) return nullptr;
  for (int i = 0; i < folder->childCount(); ++i)
    if (TFolderTree::PathOf(folder->child(i)) == Path) return folder->child(i);
  return nullptr;
}

// ---------------------------------------------------------------------------
// What the watch reports.

void TTreeController::StartWatch() { FWatch->Start(FPath); }

void TTreeController::OnWatchFileCreated(const QString& Path) {
  // Only names the fill would look at: a document or an archive of another
  // kind dropped into the tree is neither queued nor reported.
  if (QFileInfo(Path).isFile() && MatchesBookMask(Path))
    AddFileToTree(Path, false);
}

void TTreeController::OnWatchFileDeleted(const QString& Path) {
  if (FInFill) return;
  if (QTreeWidgetItem* node = FindFileNode(Path))
    if (!QFileInfo::exists(Path)) delete node;
}

namespace {
QString AsciiUpper(const QString& Text) {
  QString out = Text;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// Search box, drag and drop.

void TTreeController::Search() {
  const QString wanted = AsciiUpper(FParts.Search->text());
  for (auto it = FTreeViewPaths.cbegin(); it != FTreeViewPaths.cend(); ++it) {
    if (QLocale().toUpper(it.key()).contains(wanted)) {
      FParts.Tree->clearSelection();
      FParts.Tree->setCurrentItem(it.value());
      FParts.Tree->scrollToItem(it.value());
      return;
    }
  }
}

bool TTreeController::DragOver(QTreeWidgetItem* Target) const {
  QTreeWidgetItem* selected = FParts.Tree->currentItem();
  if (!selected || !selected->parent() || selected->childCount() > 0) return false;
  if (!Target || Target == selected || Target == selected->parent()) return false;
  // An empty folder has no children either: only books are moved.
  if (!QFileInfo(TFolderTree::PathOf(selected)).isFile()) return false;
  return QFileInfo(TFolderTree::PathOf(Target)).isDir();
}

void TTreeController::DragDrop(QTreeWidgetItem* Target) {
  QTreeWidgetItem* selected = FParts.Tree->currentItem();
  if (!selected || !Target) return;
  TOwnWrites scope(*FViewerHost);
  FViewer->CloseView();
  const QString source = TFolderTree::PathOf(selected);
  const QString target = TFolderTree::PathOf(Target) + QLatin1Char('/') + QFileInfo(source).fileName();
  MoveFileNoReplace(source, target);
  delete selected;
  if (QTreeWidgetItem* node = AddFileToTree(target, false)) FParts.Tree->setCurrentItem(node);
}

// ---------------------------------------------------------------------------
// Tree actions.

void TTreeController::ChooseFolder() {
  QString folder = FPath;
  if (!FPrompts || !FPrompts->SelectFolder(FParts.Window, QStringLiteral("Choose folder..."), folder)) return;
  SetPath(folder);
  if (FParts.Tree->selectedItems().size() == 1) FViewer->CloseView();
  if (Config()->WatchFS) StartWatch();
  FillTree(FPath);
  Action("ActionSetDefaultPath")->setEnabled(true);
  FHost->TreeRootChanged();
}

void TTreeController::CollapseNodes() {
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  if (!node) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FParts.Tree->collapseItem(node);
  std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* n) {
    for (int i = 0; i < n->childCount(); ++i) {
      n->child(i)->setExpanded(false);
      collapse(n->child(i));
    }
  };
  collapse(node);
  node->setExpanded(true);
  QApplication::restoreOverrideCursor();
}

void TTreeController::ExpandNodes() {
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  if (!node) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FParts.Tree->expandRecursively(FParts.Tree->indexFromItem(node));
  QApplication::restoreOverrideCursor();
}

void TTreeController::CreateFolder() {
  QTreeWidgetItem* parent = FParts.Tree->currentItem();
  if (!parent || !FPrompts) return;
  const QString base = TFolderTree::PathOf(parent);
  QString answer = FLastFolderAnswer;
  QString path;
  for (;;) {
    if (!FPrompts->InputQuery(FParts.Window, SCreateFolder, SEnterFolderName, answer)) return;
    FLastFolderAnswer = answer;
    const QString name = answer.trimmed();
    // One new folder inside the selected one: no separators, no way up.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
      continue;
    path = base + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path)) break;
  }
  TOwnWrites scope(*FViewerHost);
  if (!QDir().mkpath(path)) throw std::runtime_error(("Cannot create the folder " + path).toStdString());
  auto* node = new TTreeNode(parent, {QFileInfo(path).fileName()});
  node->setIcon(0, FolderIcon());
  FTreeViewPaths.insert(StripTrailingSlashes(path), node);
  parent->setExpanded(true);
}

void TTreeController::DeleteFile() {
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  if (!node || node->childCount() > 0 || !FPrompts) return;
  const QString path = TFolderTree::PathOf(node);
  if (!QFileInfo(path).isFile()) return;
  if (!FPrompts->AskYesNo(FParts.Window, QStringLiteral("Delete \"") + QFileInfo(path).fileName() + QStringLiteral("\" ?")))
    return;
  TOwnWrites scope(*FViewerHost);
  if (node->parent()) FParts.Tree->setCurrentItem(node->parent());
  FViewer->CloseView();
  if (!SendToRecycleBin(path)) throw std::runtime_error(("Cannot move " + path + " to the trash").toStdString());
  delete node;
  // Folders left empty go too, up to the first one that still holds nodes.
  for (QTreeWidgetItem* current = FParts.Tree->currentItem(); current && current->childCount() == 0;
       current = FParts.Tree->currentItem()) {
    QTreeWidgetItem* up = current->parent();
    FTreeViewPaths.remove(FTreeViewPaths.key(current));
    delete current;
    if (up) FParts.Tree->setCurrentItem(up);
    else break;
  }
}

// ---------------------------------------------------------------------------
// Creation, commands, root folder.

namespace {
// A finished book pumps the event loop at most this often.
constexpr qint64 kFileDonePumpMs = 3000;
}  // namespace

TTreeController::TTreeController(const TParts& Parts, ITreeHost* Host, IViewerHost* ViewerHost,
                                 TViewerController* Viewer, IUserPrompts* Prompts, TCommandRunner Run, QObject* Parent)
    : QObject(Parent),
      FParts(Parts),
      FHost(Host),
      FViewerHost(ViewerHost),
      FViewer(Viewer),
      FPrompts(Prompts),
      FRun(std::move(Run)),
      FWatch(new TFolderWatch(
          TFolderWatch::TEvents{[this] { FillTree(FPath); },
                                [this](const QString& Path) { FRun([this, Path] { OnWatchFileCreated(Path); }); },
                                [this](const QString& Path) { OnWatchFileDeleted(Path); },
                                [this](const QString& Line) { FHost->TreeLog(Line); }},
          this)) {}

TTreeController::~TTreeController() {
  StopFill();
  ReleaseSearchThread();
  FWatch->Stop();
}

void TTreeController::AddCommands(TCommandTable& Commands) {
  Commands.insert(QStringLiteral("ActionChooseFolder"), [this] { ChooseFolder(); });
  Commands.insert(QStringLiteral("ActionSetDefaultPath"), [this] {
    if (TConfig* config = Config()) config->DefaultPath = FPath;
  });
  Commands.insert(QStringLiteral("ActionRefresh"), [this] { FillTree(FPath); });
  Commands.insert(QStringLiteral("ActionCollapsenodes"), [this] { CollapseNodes(); });
  Commands.insert(QStringLiteral("ActionExpandNodes"), [this] { ExpandNodes(); });
  Commands.insert(QStringLiteral("ActionCreateFolder"), [this] { CreateFolder(); });
  Commands.insert(QStringLiteral("ActionDeleteFile"), [this] { DeleteFile(); });
}

QAction* TTreeController::Action(const char* Name) const {
  QAction* action = FParts.Window->findChild<QAction*>(QLatin1String(Name));
  if (!action) throw std::logic_error(std::string("no action ") + Name);
  return action;
}

TConfig* TTreeController::Config() const { return FViewerHost->ViewerConfig(); }

TConversionService* TTreeController::Service() const { return FHost->Service(); }

void TTreeController::SetPath(const QString& Path) { FPath = StripTrailingSlashes(Path); }

void TTreeController::FillFromRoot() {
  if (!FPath.isEmpty() && QFileInfo(FPath).isDir()) FillTree(FPath);
}

void TTreeController::StopFill() {
  if (!FThreadSearchFiles) return;
  FThreadSearchFiles->Terminate();
  FThreadSearchFiles->WaitFor();
}

void TTreeController::Clear() {
  FTreeViewPaths.clear();
  FIgnores.clear();
}

void TTreeController::BookDone(const QString& Filename, bool IsNew) {
  AddFileToTree(Filename, IsNew);
  if (!FLastUpdate.isValid() || FLastUpdate.elapsed() > kFileDonePumpMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FLastUpdate.start();
  }
}
