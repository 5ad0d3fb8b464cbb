// The folder tree's book actions: rename, rewrite, manga order, test,
// clean file names, join books and clean the open book of its non-image
// entries.

#include <algorithm>
#include <stdexcept>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/frm_report.h"
#include "app/book_commands.h"
#include "app/folder_tree.h"
#include "app/main_form_internal.h"
#include "app/user_prompts.h"
#include "app/viewer_controller.h"
#include "app/viewer_view.h"
#include "app/wait_cursor.h"
#include "engine/cbz.h"
#include "engine/cbz_book_ops.h"
#include "engine/conversion_service.h"
#include "foundation/config.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

namespace {
// At most this many book files of a folder are looked at by its test.
constexpr qsizetype kMaxUnlistedBooks = 100000;

// Adapts the viewer host into a progress callback; it holds the raw pointer, so the host must
// outlive each use.
TProgressEvent ProgressOf(IViewerHost* Host) {
  return [Host](QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
    Host->ViewerProgress(Sender, ID, Pos, Max, Msg);
  };
}

// Recursive. It collects the paths of every descendant of Node, but not Node's own path.
void CollectNodePaths(const QTreeWidgetItem* Node, QSet<QString>& Paths) {
  for (int i = 0; i < Node->childCount(); ++i) {
    Paths.insert(TFolderTree::PathOf(Node->child(i)));
    CollectNodePaths(Node->child(i), Paths);
  }
}

// Whether Path is Folder or lies below it.
bool IsInside(const QString& Path, const QString& Folder) {
  // Folder "/a/b" is compared as prefix "/a/b/", so "/a/bc" is outside it and "/a/b/c.cbz" is
  // inside. A folder that already ends in '/', such as "/", is used as it is.
  return Path == Folder || Path.startsWith(Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/'));
}

// Any leaf counts, including an empty folder node, so callers that need a file also check isFile.
bool IsBookNode(const QTreeWidgetItem* Node) { return Node && Node->childCount() == 0; }

// Asks for a book name in Folder until the user gives one that names no
// existing file (an existing file is never written over) or cancels. A
// name without a book extension gets Ext. Returns the target path, empty
// on cancel.
QString AskNewBookName(QWidget* Parent, IUserPrompts* Prompts, const QString& Caption, const QString& Folder,
                       QString Answer, const QString& Ext) {
  // Without prompts this behaves as a cancel.
  if (!Prompts) return QString();
  for (;;) {
    // Answer is passed in and out, so a repeated question shows what the user last typed.
    if (!Prompts->InputQuery(Parent, Caption, SEnterBookName, Answer)) return QString();
    const QString name = WithBookExtension(Answer.trimmed(), Ext);
    // A full path is taken as it stands; a plain name goes into Folder.
    const QString target =
        QFileInfo(name).isAbsolute() ? name : SafeChildPath(Folder, name);
    if (!QFileInfo::exists(target)) return target;
    Prompts->ShowInfo(Parent, SCannotOverwrite);
  }
}
}  // namespace

// Built once; each mask minus its '*' is an extension that WithBookExtension checks.
const QStringList& BookFileMasks() {
  static const QStringList masks{QStringLiteral("*.cbz"), QStringLiteral("*.cbr"), QStringLiteral("*.zip"),
                                 QStringLiteral("*.rar"), QStringLiteral("*.pdf")};
  return masks;
}

QString WithBookExtension(const QString& Name, const QString& Ext) {
  const QString lower = Name.toLower();
  for (const QString& mask : BookFileMasks()) {
    const QString e = mask.mid(1);  // ".cbz"
    // "Book.CBZ" is kept as it is. "story" becomes "story" + Ext. A bare ".cbz" is not longer than
    // the extension, so it gets Ext appended.
    if (lower.endsWith(e) && lower.size() > e.size()) return Name;
  }
  return Name + Ext;
}

TBookCommands::TBookCommands(const TParts& Parts, IBookCommandsHost* Host, IViewerHost* ViewerHost,
                             TViewerController* Viewer, IUserPrompts* Prompts, QObject* Parent)
    : QObject(Parent), FParts(Parts), FHost(Host), FViewerHost(ViewerHost), FViewer(Viewer), FPrompts(Prompts) {}

// The keys equal the object names TActionsView gives its actions, which is how each action finds
// its command.
void TBookCommands::AddCommands(TCommandTable& Commands) {
  Commands.insert(QStringLiteral("CleanCbz1"), [this] { CleanBook(); });
  Commands.insert(QStringLiteral("ActionRewriteManga"), [this] { RewriteManga(); });
  Commands.insert(QStringLiteral("ActionRewrite"), [this] { Rewrite(); });
  Commands.insert(QStringLiteral("ActionRename"), [this] { Rename(); });
  Commands.insert(QStringLiteral("ActionJoinFiles"), [this] { JoinFiles(); });
  Commands.insert(QStringLiteral("ActionTest"), [this] { Test(); });
  Commands.insert(QStringLiteral("ActionFixFilenames"), [this] { FixFilenames(); });
}

bool TBookCommands::ViewerBookOpen() const { return FViewer->BookOpen(); }

// Without prompts, no report is shown.
void TBookCommands::ShowReport(const QStringList& Lines) {
  TfrmReport report(FParts.Window, Lines);
  if (FPrompts) FPrompts->ExecDialog(&report);
}

// ---------------------------------------------------------------------------
// Rename.

void TBookCommands::MoveBook(const QString& Path, const QString& Target) {
  // A book open in the viewer is closed first, keeping its thumbnails. If the move throws, the
  // book is reopened at its old path and the error is rethrown. On success it is reopened at
  // Target with the same thumbnails.
  TCbz* book = FViewer->Book();
  const bool wasOpen = ViewerBookOpen() && book->ZipFilename() == Path;
  TStampCache stamps;
  if (wasOpen) {
    stamps = book->Thumbnails().Take();
    book->Close();
  }
  try {
    MoveFileNoReplace(Path, Target);
  } catch (...) {
    if (wasOpen) book->Open(Path, zmRead, &stamps, 0);
    throw;
  }
  if (wasOpen) book->Open(Target, zmRead, &stamps, 0);
}

void TBookCommands::Rename() {
  const QList<QTreeWidgetItem*> nodes = FParts.Tree->selectedItems();
  // Only a single selected leaf is renamed.
  if (nodes.size() != 1 || !IsBookNode(nodes.first())) return;
  QTreeWidgetItem* node = nodes.first();
  const QString path = TFolderTree::PathOf(node);
  const QString folder = QFileInfo(path).absolutePath();
  const TConfig* config = FViewerHost->ViewerConfig();
  // The proposed name is cleaned only when the configuration's CleanFilenames is set.
  const QString proposal = QFileInfo(CleanFilename(path, config && config->CleanFilenames)).fileName();
  // A name typed without extension keeps the book's own.
  const QString ext = QFileInfo(path).suffix().isEmpty() ? QStringLiteral(".cbz")
                                                         : QLatin1Char('.') + QFileInfo(path).suffix();
  const QString target = AskNewBookName(FParts.Window, FPrompts, SRenameBook, folder, proposal, ext);
  if (target.isEmpty()) return;
  TOwnWrites scope(*FViewerHost);
  MoveBook(path, target);
  // Only the node's text changes; the tree is not re-sorted.
  node->setText(0, QFileInfo(target).fileName());
}

// ---------------------------------------------------------------------------
// Rewrite and manga order.

void TBookCommands::ForEachBookFile(QTreeWidgetItem* Node,
                                    const std::function<void(QTreeWidgetItem*, const QString&)>& Fn) {
  // Depth first: nodes with children are descended into, and only leaves that are existing files
  // reach Fn. Fn must not delete nodes, since the walk indexes children as it goes.
  for (int i = 0; Node && i < Node->childCount(); ++i) {
    QTreeWidgetItem* child = Node->child(i);
    if (child->childCount() > 0) {
      ForEachBookFile(child, Fn);
      continue;
    }
    const QString path = TFolderTree::PathOf(child);
    if (QFileInfo(path).isFile()) Fn(child, path);  // an empty folder is no book
  }
}

void TBookCommands::QueueBook(const QString& Path, TImgOperations Operations) {
  // A file of unknown type is queued as a zip.
  const TArcType kind = ArcTypeOfFile(Path);
  if (TConversionService* service = FHost->Service())
    service->AddJob(Path, kind == arcUnknown ? arcZip : kind, Operations);
}

void TBookCommands::QueueFolderNode(QTreeWidgetItem* Node, TImgOperations Operations) {
  QList<QTreeWidgetItem*> books;
  ForEachBookFile(Node, [&](QTreeWidgetItem* Book, const QString& Path) {
    QueueBook(Path, Operations);
    books << Book;
  });
  // Deleted only after the walk, because deleting during it would shift the child indices.
  qDeleteAll(books);  // the queued books leave the tree
}

void TBookCommands::Rewrite() {
  // The one selected node: the current node (the one with the focus frame)
  // need not be selected, after a Ctrl-click that unselected it.
  const QList<QTreeWidgetItem*> nodes = FParts.Tree->selectedItems();
  if (nodes.size() != 1) return;
  QTreeWidgetItem* node = nodes.first();
  if (node->childCount() > 0) {
    QueueFolderNode(node, TImgOperations{opConvert});
    return;
  }
  QueueBook(TFolderTree::PathOf(node), TImgOperations{opConvert});
  // The parent becomes current before the node is deleted. A top-level book closes the viewer
  // instead.
  if (node->parent()) FParts.Tree->setCurrentItem(node->parent());
  else FViewer->CloseView();
  delete node;
}

void TBookCommands::RewriteManga() {
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  // Needs a leaf as the current node and a book open in the viewer.
  if (!IsBookNode(node) || !ViewerBookOpen()) return;
  TOwnWrites scope(*FViewerHost);
  // A non-empty result is the book's new file name.
  const QString name = FViewer->Book()->Edits().RewriteManga(ProgressOf(FViewerHost));
  if (!name.isEmpty()) node->setText(0, QFileInfo(name).fileName());
  FParts.Grid->viewport()->update();
  // After the rewrite, the grid is repainted and the page at the grid's position is shown again.
  FViewer->View()->ShowPage(FParts.Grid->Position());
}

// ---------------------------------------------------------------------------
// Test.

QString TBookCommands::TestOneBook(const QString& Path, QStringList& Results) {
  // Tests a separate TCbz, given the viewer book's engine settings when there is one. Any
  // std::exception becomes a line "path: message" and an empty result, and the book's scope
  // destroys it.
  try {
    TCbz book(FViewer->Log(), QString(), -1, -1, nullptr);
    if (const TCbz* viewer = FViewer->Book()) book.SetEngineSettings(viewer->EngineSettings());
    book.Open(Path, zmRead, nullptr, 0);
    const QString name = TestBook(book, Results, ProgressOf(FViewerHost), 0);
    book.Close();
    return name;
  } catch (const std::exception& e) {
    Results << Path + QStringLiteral(": ") + QString::fromUtf8(e.what());
    return QString();
  }
}

void TBookCommands::TestFolderNode(QTreeWidgetItem* Node, QStringList& Results) {
  ForEachBookFile(Node, [&](QTreeWidgetItem* Book, const QString& Path) {
    const QString name = TestOneBook(Path, Results);
    if (!name.isEmpty()) Book->setText(0, QFileInfo(name).fileName());
    // Repaints and timers keep running during a long folder test, while user input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
}

void TBookCommands::TestUnlistedBooks(QTreeWidgetItem* Node, QStringList& Results) {
  const QString root = FHost->LibraryPath();
  if (!Node || root.isEmpty()) return;
  // Only the library is looked at: a node above the root folder (the
  // top-level "/") stands for the root folder, not for the whole disk.
  QString folder = TFolderTree::PathOf(Node);
  // With root "/lib", a node "/" is replaced by "/lib", and a node "/other" stops here.
  if (!IsInside(folder, root)) {
    if (!IsInside(root, folder)) return;
    folder = root;
  }
  QSet<QString> shown;
  CollectNodePaths(Node, shown);
  QStringList files;
  // Recursive and includes hidden files; the cap limits the list to kMaxUnlistedBooks paths.
  QDirIterator it(folder, BookFileMasks(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext() && files.size() < kMaxUnlistedBooks) files << it.next();
  // Sorted so the report lists the books in a stable order.
  files.sort();
  TConversionService* service = FHost->Service();
  for (const QString& path : files) {
    // Skips books already shown in the tree, waiting in the queue or being converted.
    if (shown.contains(path) || (service && (service->FileInQueue(path) || service->IsInOperations(path)))) continue;
    // RAR, 7z and PDF books are the converter's: it reports their failures.
    const TArcType kind = ArcTypeOfFile(path);
    if (kind != arcZip && kind != arcUnknown) continue;
    TestOneBook(path, Results);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void TBookCommands::Test() {
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  if (!node) return;
  QStringList results;
  if (node->childCount() > 0) {
    TestFolderNode(node, results);
    // Books the tree left out because they could not be opened are part of
    // the folder too: a folder holding one is not "All files ok.".
    TestUnlistedBooks(node, results);
  } else if (ViewerBookOpen()) {
    // An open book is tested as the viewer holds it, and its node takes the name the test returns.
    const QString name = TestBook(*FViewer->Book(), results, ProgressOf(FViewerHost), 0);
    node->setText(0, QFileInfo(name).fileName());
  } else {
    // The viewer could not open the selected book: the test says why.
    TestOneBook(TFolderTree::PathOf(node), results);
  }
  // An empty result list means no book reported anything.
  if (results.isEmpty()) {
    if (FPrompts) FPrompts->ShowInfo(FParts.Window, QStringLiteral("All files ok."));
  } else {
    ShowReport(results);
  }
}

// ---------------------------------------------------------------------------
// Clean file names.

void TBookCommands::CleanBookName(QTreeWidgetItem* Node, const QString& Path, QStringList& Results) {
  // Cleaning is forced here, whatever the configuration says.
  const QString cleaned = CleanFilename(Path, true);
  if (cleaned == Path) return;
  // An existing target is reported and left alone, so no file is ever written over.
  if (QFileInfo::exists(cleaned)) {
    Results << cleaned + QStringLiteral(" already exits.");
    return;
  }
  Results << Path + QStringLiteral(" -> ") + cleaned;
  // A failing move throws out of FixFilenames; TEnd still runs.
  MoveBook(Path, cleaned);
  Node->setText(0, QFileInfo(cleaned).fileName());
}

void TBookCommands::FixFilenames() {
  // FBusy stops a second run from starting while one is in progress.
  if (FBusy) return;
  QTreeWidgetItem* node = FParts.Tree->currentItem();
  if (!node) return;
  TOwnWrites scope(*FViewerHost);
  QStringList list;
  FBusy = true;
  // The destructor runs on normal exit and when a move throws, so the tree is always re-sorted and
  // FBusy always cleared.
  struct TEnd {
    TBookCommands* Commands;
    ~TEnd() {
      Commands->FParts.Tree->sortItems(0, Qt::AscendingOrder);
      Commands->FBusy = false;
    }
  } end{this};

  if (node->childCount() > 0) {
    ForEachBookFile(node, [&](QTreeWidgetItem* Book, const QString& Path) { CleanBookName(Book, Path, list); });
  } else {
    const QString path = TFolderTree::PathOf(node);
    if (QFileInfo(path).isFile()) CleanBookName(node, path, list);
  }
  if (!list.isEmpty()) ShowReport(list);
}

// ---------------------------------------------------------------------------
// Join books.

namespace {
// Writes the pages of Books, in order, into a new book named Target (see
// WriteNewBook: nothing is left when anything fails); returns the name the
// book took.
QString WriteJoinedBook(const std::shared_ptr<ILog>& Log, const TEngineSettings& Settings, const QStringList& Books,
                        const QString& Target, const TProgressEvent& Progress) {
  // The first pass adds up FileCount over all books, for example 40 + 40 + 40 = 120, and hands
  // that total to DigitCount for WriteNewBook. Each book is therefore opened twice.
  int64_t total = 0;
  for (const QString& path : Books) {
    TCbz book(Log, QString(), -1, -1, nullptr);
    book.Open(path, zmRead, nullptr, 0);
    total += book.Zip().FileCount();
    book.Close();
  }
  return WriteNewBook(Target, DigitCount(total), Log, Settings, [&](TCbz& out) {
    for (const QString& path : Books) {
      TCbz book(Log, QString(), -1, -1, nullptr);
      book.Open(path, zmRead, nullptr, 0);
      CopyPages(out, book, Progress, {});
      book.Close();
    }
  });
}
}  // namespace

void TBookCommands::JoinFiles() {
  const QList<QTreeWidgetItem*> nodes = FParts.Tree->selectedItems();
  // Needs at least two selected nodes, and below at least two that are book files.
  if (nodes.size() <= 1) return;
  QList<std::pair<QString, QTreeWidgetItem*>> books;
  for (QTreeWidgetItem* n : nodes)
    if (IsBookNode(n) && QFileInfo(TFolderTree::PathOf(n)).isFile()) books.append({TFolderTree::PathOf(n), n});
  if (books.size() < 2) return;
  // Sorted by path ignoring case, so "A.cbz" comes before "b.cbz". The first path is proposed as
  // the name. It is absolute and exists, so the user must change it.
  std::stable_sort(books.begin(), books.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  const QString folder = QFileInfo(books.first().first).absolutePath();
  const QString target =
      AskNewBookName(FParts.Window, FPrompts, SJoinComics, folder, books.first().first, QStringLiteral(".cbz"));
  if (target.isEmpty()) return;

  TOwnWrites scope(*FViewerHost);
  QStringList paths;
  for (const auto& b : books) paths << b.first;
  QString joined;
  try {
    // Whatever book the viewer has open is closed before writing.
    if (ViewerBookOpen()) FViewer->CloseView();
    const TEngineSettings settings = FViewer->Book() ? FViewer->Book()->EngineSettings() : TEngineSettings{};
    joined = WriteJoinedBook(FViewer->Log(), settings, paths, target, ProgressOf(FViewerHost));
  } catch (const std::exception& e) {
    if (FPrompts) FPrompts->ShowInfo(FParts.Window, QString::fromUtf8(e.what()));
    return;
  }

  // The first top-level node becomes current, so no node about to be deleted stays current.
  if (QTreeWidgetItem* first = FParts.Tree->topLevelItem(0)) FParts.Tree->setCurrentItem(first);
  QStringList notTrashed;
  QStringList reasons;  // "path (the system's reason)"
  for (const auto& b : books) {
    QString error;
    // The originals go to the trash only after the join succeeded. Every node is removed, and any
    // book that could not be trashed is added back below.
    if (!SendToRecycleBin(b.first, &error)) {
      notTrashed << b.first;
      reasons << b.first + QStringLiteral(" (") + error + QLatin1Char(')');
    }
    delete b.second;
  }
  if (QTreeWidgetItem* added = FHost->AddFileToTree(joined, false)) FParts.Tree->setCurrentItem(added);
  for (const QString& path : notTrashed) FHost->AddFileToTree(path, false);
  // Thrown only after the tree is back in order, naming each book left in place with its reason.
  if (!notTrashed.isEmpty())
    throw std::runtime_error(("Cannot move to the trash: " + reasons.join(QStringLiteral(", "))).toStdString());
}

// ---------------------------------------------------------------------------
// Clean the open book of entries that are not pages.

void TBookCommands::CleanBook() {
  if (!ViewerBookOpen()) return;
  TOwnWrites scope(*FViewerHost);
  static const QStringList masks{QStringLiteral("*.db"),  QStringLiteral("*.xml"), QStringLiteral("*.nfo"),
                                 QStringLiteral("*.txt"), QStringLiteral("*.xls"), QStringLiteral("*.xlsx")};
  // Without prompts every answer is no, so no entry is deleted.
  const auto ask = [this](const QString& Entry) {
    return FPrompts && FPrompts->AskYesNo(FParts.Window, QStringLiteral("Delete %1 ?").arg(Entry));
  };
  // A non-empty result is the book's new file name, shown on the current node.
  const QString name = FViewer->Book()->Edits().Delete(masks, true, ProgressOf(FViewerHost), ask);
  if (!name.isEmpty())
    if (QTreeWidgetItem* node = FParts.Tree->currentItem()) node->setText(0, QFileInfo(name).fileName());
  FViewerHost->ViewerStatesChanged();
}
