// The folder tree's controller: the fill through the folder search, the
// decision taken for every file and the watch handlers.
#include "app/tree_controller.h"

#include <stdexcept>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QStyle>

#include "app/folder_tree.h"
#include "app/folder_watch.h"
#include "app/frm_report.h"
#include "app/main_form_internal.h"
#include "app/report_view.h"
#include "app/tree_commands.h"
#include "app/tree_index.h"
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
  TreeAction(FParts.Window, "ActionChooseFolder")->setEnabled(false);
  FIndex->Clear();
  FLastUpdate.start();
  FParts.Report->Clear();
  FParts.Tree->setEnabled(false);
  FParts.Tree->setSortingEnabled(false);
  FParts.Tree->setUpdatesEnabled(false);
  FIgnores.emplace();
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
  // The fill's ignored files; from here on a file is told as it comes.
  const QStringList ignored = std::exchange(FIgnores, std::nullopt).value_or(QStringList());
  if (!FViewerHost->ViewerClosing()) {
    TreeAction(FParts.Window, "ActionChooseFolder")->setEnabled(true);
    if (QTreeWidgetItem* first = FParts.Tree->topLevelItem(0)) {
      FParts.Tree->expandRecursively(FParts.Tree->indexFromItem(first));
      FParts.Tree->setCurrentItem(first);
      FParts.Tree->scrollToItem(first);
    }
    FParts.Tree->sortItems(0, Qt::AscendingOrder);
    FParts.Tree->setUpdatesEnabled(true);
    FParts.Tree->setEnabled(true);
    FParts.Tree->viewport()->update();
    if (!ignored.isEmpty()) {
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
    return info.isDir() ? FIndex->FindFolderNode(Filename) : nullptr;
  }
  if (QTreeWidgetItem* node = FIndex->FindFileNode(Filename)) return node;

  if (!FHost->Service()) return nullptr;
  switch (FHost->Service()->DecideScannedFile(Filename, FViewerHost->ViewerConfig()->Moveoriginaltotrash)) {
    case TScanVerdict::Ignore:
      TellIgnored(Filename);
      return nullptr;
    case TScanVerdict::Queue:
    case TScanVerdict::Listed:
      return nullptr;
    case TScanVerdict::Show:
      break;
  }

  QTreeWidgetItem* folder = FIndex->FindFolderNode(Filename);
  if (!folder) return nullptr;
  QTreeWidgetItem* node = FIndex->FindFileNode(Filename);
  if (!node) {
    node = new TTreeNode(folder, {info.fileName()});
    node->setIcon(0, BookIcon());
    SetNewFlag(node, IsNew);
    if (IsNew) FParts.Tree->sortItems(0, Qt::AscendingOrder);
  }
  FIndex->ExpandToNode(node->parent());
  return node;
}

void TTreeController::TellIgnored(const QString& Filename) {
  // A fill lists the files it ignored in one report at its end. A file that
  // lands between fills (copied or renamed in while the watch runs), or
  // while that report is up, is told at once, as a failed book is: a line
  // in the results list, which opens.
  if (FIgnores) {
    if (!FIgnores->contains(Filename)) FIgnores->append(Filename);
    return;
  }
  FParts.Report->Add(Filename + QStringLiteral(" : ignored, probably because it is of invalid format or corrupted."));
  FParts.Report->setVisible(true);
}

TArcType ArcTypeOfFile(const QString& Filename) {
  try {
    return GetArcType(Filename);
  } catch (const std::exception&) {
    return arcUnknown;  // unreadable: nothing to convert
  }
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
  if (QTreeWidgetItem* node = FIndex->FindFileNode(Path))
    if (!QFileInfo::exists(Path)) delete node;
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
      FIndex(std::make_unique<TTreeIndex>(Parts.Tree)),
      FWatch(new TFolderWatch(
          TFolderWatch::TEvents{[this] { FillTree(FPath); },
                                [this](const QString& Path) { FRun([this, Path] { OnWatchFileCreated(Path); }); },
                                [this](const QString& Path) { OnWatchFileDeleted(Path); },
                                [this](const QString& Line) { FHost->TreeLog(Line); }},
          this)),
      FCommands(std::make_unique<TTreeCommands>(*this, Parts, Host, ViewerHost, Viewer, Prompts)) {}

TTreeController::~TTreeController() {
  StopFill();
  ReleaseSearchThread();
  FWatch->Stop();
}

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
  FIndex->Clear();
  if (FIgnores) FIgnores->clear();
}

void TTreeController::BookDone(const QString& Filename, bool IsNew) {
  AddFileToTree(Filename, IsNew);
  if (!FLastUpdate.isValid() || FLastUpdate.elapsed() > kFileDonePumpMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FLastUpdate.start();
  }
}
