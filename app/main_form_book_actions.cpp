// The main window's book actions: rename, rewrite, manga order, test,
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
#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "app/user_prompts.h"
#include "app/wait_cursor.h"
#include "engine/cbz.h"
#include "engine/cbz_book_ops.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

namespace {
// At most this many book files of a folder are looked at by its test.
constexpr qsizetype kMaxUnlistedBooks = 100000;

// Wraps the window's WorkerProgress as a TProgressEvent so engine operations report their progress
// to the window. The lambda holds Form as a raw pointer, so it must not outlive the window.
TProgressEvent ProgressOf(TMainForm* Form) {
  return [Form](QObject* Sender, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
    Form->WorkerProgress(Sender, ID, Pos, Max, Msg);
  };
}

// A leaf item counts as a book and null does not. An empty folder is also a leaf, which is why the
// walkers below still check that the path is a file.
bool IsBookNode(const QTreeWidgetItem* Node) { return Node && Node->childCount() == 0; }

// Asks for a book name in Folder until the user gives one that names no
// existing file (an existing file is never written over) or cancels. A
// name without a book extension gets Ext. Returns the target path, empty
// on cancel.
QString AskNewBookName(QWidget* Parent, IUserPrompts* Prompts, const QString& Caption, const QString& Folder,
                       QString Answer, const QString& Ext) {
  // With no prompts nothing can be asked, so this is treated as a cancel.
  if (!Prompts) return QString();
  for (;;) {
    // Answer is updated in place, so after a refused name the dialog offers the user's last text
    // again.
    if (!Prompts->InputQuery(Parent, Caption, SEnterBookName, Answer)) return QString();
    const QString name = WithBookExtension(Answer.trimmed(), Ext);
    // A full path is taken as it stands; a plain name goes into Folder.
    const QString target =
        QFileInfo(name).isAbsolute() ? name : SafeChildPath(Folder, name);
    // A name that already exists is refused with a message and the loop asks again. Only a free
    // name or a cancel ends the loop.
    if (!QFileInfo::exists(target)) return target;
    Prompts->ShowInfo(Parent, SCannotOverwrite);
  }
}
}  // namespace

// The check ignores case, and the name must be longer than the extension. For example, "Vol 1.CBR"
// is kept as it is, "Vol 1" becomes "Vol 1.cbz" with Ext ".cbz", and a bare ".cbz" becomes
// ".cbz.cbz".
QString WithBookExtension(const QString& Name, const QString& Ext) {
  static const QStringList bookExts{QStringLiteral(".cbz"), QStringLiteral(".cbr"), QStringLiteral(".zip"),
                                    QStringLiteral(".rar"), QStringLiteral(".pdf")};
  const QString lower = Name.toLower();
  for (const QString& e : bookExts)
    if (lower.endsWith(e) && lower.size() > e.size()) return Name;
  return Name + Ext;
}

// ---------------------------------------------------------------------------
// Rename.

void TMainForm::ActionRenameExecute() {
  const QList<QTreeWidgetItem*> nodes = TreeView1->selectedItems();
  // Acts only on exactly one selected book leaf.
  if (nodes.size() != 1 || !IsBookNode(nodes.first())) return;
  QTreeWidgetItem* node = nodes.first();
  const QString path = NodePath(node);
  const QString folder = QFileInfo(path).absolutePath();
  // The proposed name is the book's name cleaned by the configured rules.
  const QString proposal = QFileInfo(CleanFilename(path, FConfig->CleanFilenames)).fileName();
  // A name typed without extension keeps the book's own.
  const QString ext = QFileInfo(path).suffix().isEmpty() ? QStringLiteral(".cbz")
                                                         : QLatin1Char('.') + QFileInfo(path).suffix();
  const QString target = AskNewBookName(this, FPrompts, SRenameBook, folder, proposal, ext);
  if (target.isEmpty()) return;
  TOwnWrites scope(*this);
  // True only when the viewer has this very file open.
  const bool wasOpen = ViewerBook() && ViewerBook()->Zip().Mode() != zmClosed && ViewerBook()->ZipFilename() == path;
  TStampCache stamps;
  if (wasOpen) {
    // The thumbnails are taken before closing and handed to the reopened book. The file has to be
    // closed before it can be moved.
    stamps = ViewerBook()->Thumbnails().Take();
    ViewerBook()->Close();
  }
  try {
    // If the move fails, the book is reopened at its old path and the error is passed on to the
    // caller.
    MoveFileNoReplace(path, target);
  } catch (...) {
    if (wasOpen) ViewerBook()->Open(path, zmRead, &stamps, 0);
    throw;
  }
  // The tree item is renamed only after the move succeeded.
  node->setText(0, QFileInfo(target).fileName());
  if (wasOpen) ViewerBook()->Open(target, zmRead, &stamps, 0);
}

// ---------------------------------------------------------------------------
// Rewrite and manga order.

void TMainForm::ForEachBookFile(QTreeWidgetItem* Node,
                                const std::function<void(QTreeWidgetItem*, const QString&)>& Fn) {
  // Recursive walk: items with children are folders and are descended into, while leaves are
  // passed to Fn only if they exist as files on disk.
  for (int i = 0; Node && i < Node->childCount(); ++i) {
    QTreeWidgetItem* child = Node->child(i);
    if (child->childCount() > 0) {
      ForEachBookFile(child, Fn);
      continue;
    }
    const QString path = NodePath(child);
    if (QFileInfo(path).isFile()) Fn(child, path);  // an empty folder is no book
  }
}

// Queues every book below Node, treating an unknown archive type as zip.
void TMainForm::QueueFolderNode(QTreeWidgetItem* Node, TImgOperations Operations) {
  QList<QTreeWidgetItem*> books;
  ForEachBookFile(Node, [&](QTreeWidgetItem* Book, const QString& Path) {
    const TArcType kind = ArcTypeOfFile(Path);
    AddJob(Path, kind == arcUnknown ? arcZip : kind, Operations);
    books << Book;
  });
  // The items are deleted only after the walk, because deleting them during it would shift the
  // child indexes that ForEachBookFile is counting through.
  qDeleteAll(books);  // the queued books leave the tree
}

void TMainForm::ActionRewriteExecute() {
  const QList<QTreeWidgetItem*> nodes = TreeView1->selectedItems();
  QTreeWidgetItem* node = TreeView1->currentItem();
  // Needs exactly one selected item and a current item.
  if (nodes.size() != 1 || !node) return;
  if (node->childCount() > 0) {
    QueueFolderNode(node, TImgOperations{opConvert});
    return;
  }
  const QString path = NodePath(node);
  const TArcType kind = ArcTypeOfFile(path);
  AddJob(path, kind == arcUnknown ? arcZip : kind, TImgOperations{opConvert});
  // Before the node is deleted, the current item moves to its parent. A top-level book has no
  // parent, so the viewer is closed instead.
  if (node->parent()) TreeView1->setCurrentItem(node->parent());
  else FViewerCtl->CloseView();
  delete node;
}

void TMainForm::ActionRewriteMangaExecute() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  // Needs a book leaf as the current item and a book open in the viewer.
  if (!IsBookNode(node) || !ViewerBook() || ViewerBook()->Zip().Mode() == zmClosed) return;
  TOwnWrites scope(*this);
  // RewriteManga returns the book's new name, or empty when the name did not change.
  const QString name = ViewerBook()->Edits().RewriteManga(ProgressOf(this));
  if (!name.isEmpty()) node->setText(0, QFileInfo(name).fileName());
  // The book's pages changed, so the grid is repainted and the current page is shown again.
  DrawGrid1->viewport()->update();
  ShowPage(DrawGrid1->Position());
}

// ---------------------------------------------------------------------------
// Test.

namespace {
// Tests one book in a book object of its own; an open or read failure
// becomes a line of Results. The book's name afterwards, or empty.
QString TestOneBook(TMainForm* Form, const std::shared_ptr<ILog>& Log, const QString& Path, QStringList& Results) {
  // The book gets a TCbz of its own so the viewer's book is left alone. When the viewer has a
  // book, its engine settings are copied.
  try {
    TCbz book(Log, QString(), -1, -1, nullptr);
    if (const TCbz* viewer = Form->ViewerBook()) book.SetEngineSettings(viewer->EngineSettings());
    book.Open(Path, zmRead, nullptr, 0);
    const QString name = TestBook(book, Results, ProgressOf(Form), 0);
    book.Close();
    return name;
  } catch (const std::exception& e) {
    Results << Path + QStringLiteral(": ") + QString::fromUtf8(e.what());
    return QString();
  }
}
}  // namespace

void TMainForm::TestFolderNode(QTreeWidgetItem* Node, QStringList& Results) {
  ForEachBookFile(Node, [&](QTreeWidgetItem* Book, const QString& Path) {
    const QString name = TestOneBook(this, FLog, Path, Results);
    if (!name.isEmpty()) Book->setText(0, QFileInfo(name).fileName());
    // Keeps the window painting during a long test while ignoring user input, so no other command
    // can start in the middle.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
}

namespace {
// Gathers the paths of every item below Node, both folders and books.
void CollectNodePaths(const TMainForm* Form, const QTreeWidgetItem* Node, QSet<QString>& Paths) {
  for (int i = 0; i < Node->childCount(); ++i) {
    Paths.insert(Form->NodePath(Node->child(i)));
    CollectNodePaths(Form, Node->child(i), Paths);
  }
}
}  // namespace

void TMainForm::TestUnlistedBooks(QTreeWidgetItem* Node, QStringList& Results) {
  if (!Node) return;
  QSet<QString> shown;
  CollectNodePaths(this, Node, shown);
  static const QStringList masks{QStringLiteral("*.cbz"), QStringLiteral("*.cbr"), QStringLiteral("*.zip"),
                                 QStringLiteral("*.rar"), QStringLiteral("*.pdf")};
  // Only the library is looked at: a node above the root folder (the
  // top-level "/") stands for the root folder, not for the whole disk.
  auto inside = [](const QString& Path, const QString& Folder) {
    // A folder contains itself and any path under it with a slash after it. For example, "/lib"
    // contains "/lib" and "/lib/a.cbz" but not "/library".
    return Path == Folder || Path.startsWith(Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/'));
  };
  QString folder = NodePath(Node);
  // With no root folder known, there is nothing to compare against.
  if (FPath.isEmpty()) return;
  // A node inside the root is used as it is, a node above the root is narrowed to the root, and a
  // node unrelated to the root is skipped.
  if (!inside(folder, FPath)) {
    if (!inside(FPath, folder)) return;
    folder = FPath;
  }
  QStringList files;
  QDirIterator it(folder, masks, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext() && files.size() < kMaxUnlistedBooks) files << it.next();
  // Sorting makes the order of the report lines follow the path order.
  files.sort();
  for (const QString& path : files) {
    // Skips files the tree already shows, files waiting in the queue, and files an operation is
    // working on.
    if (shown.contains(path) || FileInQueue(path) || IsInOperations(path)) continue;
    // RAR, 7z and PDF books are the converter's: it reports their failures.
    const TArcType kind = ArcTypeOfFile(path);
    if (kind != arcZip && kind != arcUnknown) continue;
    TestOneBook(this, FLog, path, Results);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void TMainForm::ActionTestExecute() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (!node) return;
  QStringList results;
  if (node->childCount() > 0) {
    TestFolderNode(node, results);
    // Books the tree left out because they could not be opened are part of
    // the folder too: a folder holding one is not "All files ok.".
    TestUnlistedBooks(node, results);
  } else if (ViewerBook() && ViewerBook()->Zip().Mode() != zmClosed) {
    // The open book is tested in place, and its node takes the name that TestBook returns.
    const QString name = TestBook(*ViewerBook(), results, ProgressOf(this), 0);
    node->setText(0, QFileInfo(name).fileName());
  } else {
    // The viewer could not open the selected book: the test says why.
    TestOneBook(this, FLog, NodePath(node), results);
  }
  // An empty result list means every book passed.
  if (results.isEmpty()) {
    if (FPrompts) FPrompts->ShowInfo(this, QStringLiteral("All files ok."));
  } else {
    TfrmReport report(this, results);
    if (FPrompts) FPrompts->ExecDialog(&report);
  }
}

// ---------------------------------------------------------------------------
// Clean file names.

void TMainForm::CleanFolderNames(QTreeWidgetItem* Node, QStringList& Results) {
  ForEachBookFile(Node, [&](QTreeWidgetItem* Book, const QString& Path) {
    // Always cleans by the full rules, whatever the configured setting.
    const QString cleaned = CleanFilename(Path, true);
    if (cleaned == Path) return;
    // An existing target is reported and left alone, since the move never replaces a file.
    if (QFileInfo::exists(cleaned)) {
      Results << cleaned + QStringLiteral(" already exits.");
      return;
    }
    Results << Path + QStringLiteral(" -> ") + cleaned;
    // A failing move throws out of the walk and stops it. The line for this file has already been
    // added to Results.
    MoveFileNoReplace(Path, cleaned);
    Book->setText(0, QFileInfo(cleaned).fileName());
  });
}

void TMainForm::ActionFixFilenamesExecute() {
  // Returns at once while a clean is already running.
  if (FBusy) return;
  QTreeWidgetItem* node = TreeView1->currentItem();
  if (!node) return;
  TOwnWrites scope(*this);
  QStringList list;
  FBusy = true;
  // On every exit, including a throw from the move, the tree is sorted again, since renamed items
  // may be out of order, and FBusy is cleared.
  struct TEnd {
    TMainForm* Form;
    ~TEnd() {
      Form->TreeView1->sortItems(0, Qt::AscendingOrder);
      Form->FBusy = false;
    }
  } end{this};

  if (node->childCount() > 0) {
    CleanFolderNames(node, list);
  } else {
    const QString path = NodePath(node);
    if (QFileInfo(path).isFile()) {
      const QString cleaned = CleanFilename(path, true);
      if (cleaned != path) {
        if (QFileInfo::exists(cleaned)) {
          list << cleaned + QStringLiteral(" already exits.");
        } else {
          // If the viewer holds this file, it is closed for the move and reopened at the new path,
          // or at the old path if the move failed.
          const bool wasOpen = ViewerBook() && ViewerBook()->Zip().Mode() != zmClosed && ViewerBook()->ZipFilename() == path;
          if (wasOpen) ViewerBook()->Close();
          list << path + QStringLiteral(" -> ") + cleaned;
          try {
            MoveFileNoReplace(path, cleaned);
          } catch (...) {
            if (wasOpen) ViewerBook()->Open(path, zmRead, nullptr, 0);
            throw;
          }
          node->setText(0, QFileInfo(cleaned).fileName());
          if (wasOpen) ViewerBook()->Open(cleaned, zmRead, nullptr, 0);
        }
      }
    }
  }
  // A report is shown only when something was renamed or refused. When nothing needed cleaning,
  // the command stays silent.
  if (!list.isEmpty()) {
    TfrmReport report(this, list);
    if (FPrompts) FPrompts->ExecDialog(&report);
  }
}

// ---------------------------------------------------------------------------
// Join books.

void TMainForm::ActionJoinFilesExecute() {
  const QList<QTreeWidgetItem*> nodes = TreeView1->selectedItems();
  // Joining needs at least two selected items, and at least two of them must be existing book
  // files.
  if (nodes.size() <= 1) return;
  QList<std::pair<QString, QTreeWidgetItem*>> books;
  for (QTreeWidgetItem* n : nodes)
    if (IsBookNode(n) && QFileInfo(NodePath(n)).isFile()) books.append({NodePath(n), n});
  if (books.size() < 2) return;
  // The books are joined in path order, ignoring case, and ties keep their selection order. For
  // example, "b.cbz" and "A.cbz" are joined as A then b.
  std::stable_sort(books.begin(), books.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  const QString folder = QFileInfo(books.first().first).absolutePath();
  // The proposal is the first book's full path. Because it is absolute it is used unchanged, so
  // accepting it as offered hits the existing-file check and the dialog asks again.
  const QString target =
      AskNewBookName(this, FPrompts, SJoinComics, folder, books.first().first, QStringLiteral(".cbz"));
  if (target.isEmpty()) return;

  TOwnWrites scope(*this);
  try {
    // The viewer is closed so that none of the books is held open while they are read.
    if (ViewerBook() && ViewerBook()->Zip().Mode() != zmClosed) FViewerCtl->CloseView();
    // The first pass only counts entries: the total sets the digit count that the output book is
    // opened with.
    int64_t total = 0;
    for (const auto& b : books) {
      TCbz book(FLog, QString(), -1, -1, nullptr);
      book.Open(b.first, zmRead, nullptr, 0);
      total += book.Zip().FileCount();
      book.Close();
    }
    TCbz out(FLog, QString(), -1, -1, nullptr);
    out.Open(target, zmWrite, nullptr, DigitCount(total));
    try {
      for (const auto& b : books) {
        TCbz book(FLog, QString(), -1, -1, nullptr);
        book.Open(b.first, zmRead, nullptr, 0);
        CopyPages(out, book, ProgressOf(this), {});
        book.Close();
      }
      out.Close();
    } catch (...) {
      // The output is closed before the error goes on, so the partly written target can be removed
      // below.
      out.Close();
      throw;
    }
  } catch (const std::exception& e) {
    QFile::remove(target);
    if (FPrompts) FPrompts->ShowInfo(this, QString::fromUtf8(e.what()));
    return;
  }

  // The current item moves to the first top-level item before the joined books' items are deleted.
  if (QTreeWidgetItem* first = TreeView1->topLevelItem(0)) TreeView1->setCurrentItem(first);
  QStringList notTrashed;
  for (const auto& b : books) {
    // Each source book goes to the recycle bin. Any book that could not be moved there is put back
    // in the tree and named in the exception thrown at the end.
    if (!SendToRecycleBin(b.first)) notTrashed << b.first;
    delete b.second;
  }
  if (QTreeWidgetItem* added = AddFileToTree(target, false)) TreeView1->setCurrentItem(added);
  for (const QString& path : notTrashed) AddFileToTree(path, false);
  if (!notTrashed.isEmpty())
    throw std::runtime_error(("Cannot move to the trash: " + notTrashed.join(QStringLiteral(", "))).toStdString());
}

// ---------------------------------------------------------------------------
// Clean the open book of entries that are not pages.

void TMainForm::CleanCbz1Click() {
  if (!ViewerBook() || ViewerBook()->Zip().Mode() == zmClosed) return;
  TOwnWrites scope(*this);
  // The non-page entries, matched by extension. Each one is deleted only if the user agrees, so
  // with no prompts nothing is deleted.
  static const QStringList masks{QStringLiteral("*.db"),  QStringLiteral("*.xml"), QStringLiteral("*.nfo"),
                                 QStringLiteral("*.txt"), QStringLiteral("*.xls"), QStringLiteral("*.xlsx")};
  const QString name = ViewerBook()->Edits().Delete(masks, true, ProgressOf(this), [this](const QString& Entry) {
    return FPrompts && FPrompts->AskYesNo(this, QStringLiteral("Delete %1 ?").arg(Entry));
  });
  // The tree item is renamed when Delete returns a new book name.
  if (!name.isEmpty())
    if (QTreeWidgetItem* node = TreeView1->currentItem()) node->setText(0, QFileInfo(name).fileName());
  UpdateActionStates();
}
