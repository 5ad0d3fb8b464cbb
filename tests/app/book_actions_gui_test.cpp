// The book actions of the main window, offscreen: rename, join books, test,
// clean file names, rewrite, manga order and Clean Cbz.
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/draw_grid.h"
#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "app/progress_view.h"
#include "app/queue_controller.h"
#include "engine/cbz.h"
#include "engine/job_pool.h"
#include "foundation/ui_strings.h"
#include "foundation/zip_file.h"
#include "gui_test_support.h"
#include "typed_keys.h"
#include "viewer_gui_support.h"

namespace {

// Fixture for the book actions: each test writes books into the sandbox library, calls Start to
// build the main window over them, scripts the answers in prompts before it triggers an action,
// and then checks the files, the tree and what prompts recorded. The file names that reach the
// recycle bin are gathered in trashed.
class BookActionsGuiTest : public ::testing::Test {
 protected:
  // Deletions of the window go through the hook: the bare file name (no folder) is added to
  // trashed, and the file is then removed for real, so a test can check both the disk and the
  // order of the deletions.
  void SetUp() override {
    EnsureGuiApplication();
    SetRecycleBinHook([this](const QString& f) {
      trashed << QFileInfo(f).fileName();
      return QFile::remove(f);
    });
  }
  // The form goes first, while the hook that holds this fixture is still set; the hook is cleared
  // only after that.
  void TearDown() override {
    form.reset();
    SetRecycleBinHook(nullptr);
  }

  // Absolute path of a library entry: Lib("Series/Good.cbz") is the sandbox library, a slash, then
  // "Series/Good.cbz". Subfolders must be made with mkpath before books are written into them.
  QString Lib(const QString& name) const { return sandbox.Library() + QLatin1Char('/') + name; }

  // Must come after the books are written, since the tree takes in what the library holds when the
  // window opens. WatchFS=0 keeps the file system from being watched, so a file changed later (as
  // in the folder tests) is seen only when an action reads it.
  void Start() {
    sandbox.WriteIni({QStringLiteral("WatchFS=0"), QStringLiteral("DefaultPath=") + sandbox.Library()});
    form = std::make_unique<TMainForm>(&prompts);
    form->resize(1000, 700);
    form->show();
    // Waits until at least one fill has run and none is running, then lets pending events settle,
    // so that the nodes NodeOf looks for are in place.
    ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() > 0 && !form->Tree()->InFill(); }));
    PumpFor(20);
  }

  // Replaces the tree's selection with the given books. The first path also becomes the current
  // item, and a path with no node fails at once with that path in the message.
  void SelectNodes(const QStringList& paths) {
    Part<TFolderTree>(form, "TreeView1")->clearSelection();
    bool first = true;
    for (const QString& p : paths) {
      QTreeWidgetItem* n = NodeOf(form.get(), p);
      ASSERT_NE(n, nullptr) << p.toStdString();
      if (first) Part<TFolderTree>(form, "TreeView1")->setCurrentItem(n);
      n->setSelected(true);
      first = false;
    }
    PumpFor(20);
  }

  // prompts answers the window's questions from scripted lists and records captions, texts and
  // dialogs; form is null until Start.
  TGuiSandbox sandbox;
  TFakePrompts prompts;
  std::unique_ptr<TMainForm> form;
  QStringList trashed;
};

TEST_F(BookActionsGuiTest, RenameMovesTheBookKeepsItsStampsAndRefusesAnExistingName) {
  WriteWebpBook(Lib(QStringLiteral("Old name.cbz")), 4);
  WriteWebpBook(Lib(QStringLiteral("Other.cbz")), 2);
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Old name.cbz"))));
  ASSERT_TRUE(PumpUntil([&] { return form->ViewerBook()->Thumbnails().Count() == 4; }));

  // The unchanged name and another book's name are refused; cancel ends it.
  prompts.InputAnswers = {QStringLiteral("Old name.cbz"), QStringLiteral("Other.cbz")};
  // Three input prompts are expected: one for each scripted answer, plus a third that finds the
  // list empty and so cancels.
  Part<QAction>(form, "ActionRename")->trigger();
  EXPECT_EQ(prompts.Infos, (QStringList{SCannotOverwrite, SCannotOverwrite}));
  EXPECT_EQ(prompts.InputCaptions.size(), 3);
  EXPECT_EQ(prompts.InputCaptions.first(), SRenameBook);
  EXPECT_TRUE(QFile::exists(Lib(QStringLiteral("Old name.cbz"))));
  EXPECT_EQ(EntryNames(Lib(QStringLiteral("Other.cbz"))).size(), 2);

  prompts.Infos.clear();
  prompts.InputAnswers = {QStringLiteral("New name.cbz")};
  Part<QAction>(form, "ActionRename")->trigger();
  EXPECT_TRUE(prompts.Infos.isEmpty());
  EXPECT_FALSE(QFile::exists(Lib(QStringLiteral("Old name.cbz"))));
  EXPECT_EQ(EntryNames(Lib(QStringLiteral("New name.cbz"))).size(), 4);
  EXPECT_EQ(Part<TFolderTree>(form, "TreeView1")->currentItem()->text(0), QStringLiteral("New name.cbz"));
  EXPECT_EQ(form->ViewerBook()->ZipFilename(), Lib(QStringLiteral("New name.cbz")));
  EXPECT_EQ(form->ViewerBook()->Thumbnails().Count(), 4);  // taken over, not made again
}

// A name typed without a book extension gets the book's own (.cbz); a name that already has one,
// in any case, is used as typed.
TEST_F(BookActionsGuiTest, RenameWithoutAnExtensionKeepsTheBooksOwn) {
  WriteWebpBook(Lib(QStringLiteral("Old name.cbz")), 3);
  WriteWebpBook(Lib(QStringLiteral("Taken.cbz")), 2);
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Old name.cbz"))));

  // "Taken" is Taken.cbz, which exists: refused, asked again.
  prompts.InputAnswers = {QStringLiteral("Taken"), QStringLiteral("Vol. 2")};
  Part<QAction>(form, "ActionRename")->trigger();
  EXPECT_EQ(prompts.Infos, QStringList{SCannotOverwrite});
  const QString renamed = Lib(QStringLiteral("Vol. 2.cbz"));
  EXPECT_TRUE(QFile::exists(renamed));
  EXPECT_FALSE(QFile::exists(Lib(QStringLiteral("Vol. 2"))));
  EXPECT_EQ(Part<TFolderTree>(form, "TreeView1")->currentItem()->text(0), QStringLiteral("Vol. 2.cbz"));
  EXPECT_EQ(form->ViewerBook()->ZipFilename(), renamed);

  // A name with a book extension of another case is taken as typed.
  prompts.InputAnswers = {QStringLiteral("Final.CBZ")};
  Part<QAction>(form, "ActionRename")->trigger();
  EXPECT_TRUE(QFile::exists(Lib(QStringLiteral("Final.CBZ"))));

  // The book is still in the tree after a refresh.
  Part<QAction>(form, "ActionRefresh")->trigger();
  ASSERT_TRUE(PumpUntil([&] { return !form->Tree()->InFill(); }));
  EXPECT_NE(NodeOf(form.get(), Lib(QStringLiteral("Final.CBZ"))), nullptr);
  EXPECT_TRUE(prompts.DialogTexts.isEmpty());  // nothing ignored
  // WithBookExtension keeps a known book extension (.pdf here) and appends the given one to any
  // other name: "Book.zip.txt" plus ".cbr" gives "Book.zip.txt.cbr".
  EXPECT_EQ(WithBookExtension(QStringLiteral("Book.pdf"), QStringLiteral(".cbz")), QStringLiteral("Book.pdf"));
  EXPECT_EQ(WithBookExtension(QStringLiteral("Book.zip.txt"), QStringLiteral(".cbr")),
            QStringLiteral("Book.zip.txt.cbr"));
}

// Books cut to half their size are left out of the tree and the queue, and listed in one report
// dialog. The folder test lists them again; DialogTexts grows by one for each report, to 3 in the
// end.
TEST_F(BookActionsGuiTest, ABookThatCannotBeOpenedIsReportedByTheFillAndByTheFolderTest) {
  QDir(sandbox.Library()).mkpath(QStringLiteral("Series/Extras"));
  WriteWebpBook(Lib(QStringLiteral("Series/Good.cbz")), 3);
  WriteWebpBook(Lib(QStringLiteral("Series/Also good.cbz")), 2);
  // A download cut off half way, and one in a folder that has no other book.
  const QString broken = Lib(QStringLiteral("Series/Broken Download.cbz"));
  const QString deeper = Lib(QStringLiteral("Series/Extras/Cut.cbz"));
  // Each book is written whole and then cut in half in place, so it looks like a download that
  // stopped half way.
  for (const QString& path : {broken, deeper}) {
    WriteWebpBook(path, 6);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 2));
  }
  bool labelShown = false;
  QString labelText;
  // Dialogs are rejected here; the hook records whether Label1 was visible and its text, which the
  // ignored-files report is checked for.
  prompts.OnDialog = [&](QDialog* d) {
    if (auto* label = d->findChild<QLabel*>(QStringLiteral("Label1"))) {
      labelShown = !label->isHidden();
      labelText = label->text();
    }
    return int(QDialog::Rejected);
  };
  Start();
  // Neither shown nor queued, but named in the ignored-files report.
  EXPECT_EQ(NodeOf(form.get(), broken), nullptr);
  EXPECT_TRUE(form->Queue()->JobFilenames().isEmpty());
  ASSERT_EQ(prompts.DialogTexts.size(), 1);
  // Sorted so the check does not depend on the order in which the fill met the two books.
  QStringList ignored = prompts.DialogTexts.first().split(QLatin1Char('\n'));
  ignored.sort();
  EXPECT_EQ(ignored, (QStringList{broken, deeper}));
  EXPECT_TRUE(labelShown);
  EXPECT_TRUE(labelText.contains(QStringLiteral("invalid format or corrupted"))) << labelText.toStdString();

  // The folder's test names both and is not "All files ok.".
  prompts.OnDialog = nullptr;
  QTreeWidgetItem* folder = NodeOf(form.get(), Lib(QStringLiteral("Series")));
  ASSERT_NE(folder, nullptr);
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(folder);
  Part<QAction>(form, "ActionTest")->trigger();
  EXPECT_FALSE(prompts.Infos.contains(QStringLiteral("All files ok.")));
  ASSERT_EQ(prompts.DialogTexts.size(), 2);
  // One line per broken book, "path: reason"; the good books add no line.
  const QStringList lines = prompts.DialogTexts.last().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << prompts.DialogTexts.last().toStdString();
  EXPECT_TRUE(lines[0].startsWith(broken + QStringLiteral(": "))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(deeper + QStringLiteral(": "))) << lines[1].toStdString();

  // From the top of the tree: the same two, and nothing outside the library.
  QTemporaryDir outside;
  // A broken book outside the library, cut to 30 bytes; a test started from the top of the tree
  // must not reach it.
  WriteWebpBook(outside.path() + QStringLiteral("/Elsewhere.cbz"), 2);
  {
    QFile f(outside.path() + QStringLiteral("/Elsewhere.cbz"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(30));
  }
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(Part<TFolderTree>(form, "TreeView1")->topLevelItem(0));
  Part<QAction>(form, "ActionTest")->trigger();
  ASSERT_EQ(prompts.DialogTexts.size(), 3);
  EXPECT_EQ(prompts.DialogTexts.last().split(QLatin1Char('\n')).size(), 2) << prompts.DialogTexts.last().toStdString();
  EXPECT_FALSE(prompts.DialogTexts.last().contains(QStringLiteral("Elsewhere")));

  // Once the broken books are gone, the folder is fine again.
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(folder);
  QFile::remove(broken);
  QFile::remove(deeper);
  Part<QAction>(form, "ActionTest")->trigger();
  EXPECT_EQ(prompts.Infos.last(), QStringLiteral("All files ok."));
  EXPECT_EQ(prompts.DialogTexts.size(), 3);
}

// The parts are joined in sorted name order: A's 60 pages, then B's 45, make 105 entries numbered
// 001 to 105. A's ComicInfo.xml does not count among them. Both parts go to the recycle bin in
// that order, and the joined book becomes the current node.
TEST_F(BookActionsGuiTest, JoinWritesOneBookWithThreeDigitNamesAndRefusesAnExistingName) {
  WriteWebpBook(Lib(QStringLiteral("B part.cbz")), 45);
  WriteWebpBook(Lib(QStringLiteral("A part.cbz")), 60, 40, 60, {{QStringLiteral("ComicInfo.xml"), QByteArray("<x/>")}});
  Start();
  SelectNodes({Lib(QStringLiteral("B part.cbz")), Lib(QStringLiteral("A part.cbz"))});
  ASSERT_TRUE(Part<QAction>(form, "ActionJoinFiles")->isEnabled());

  // The proposal (the first book in sorted order) exists: refused.
  prompts.InputAnswers = {Lib(QStringLiteral("A part.cbz")), QStringLiteral("Whole.cbz")};
  Part<QAction>(form, "ActionJoinFiles")->trigger();
  EXPECT_EQ(prompts.InputCaptions.first(), SJoinComics);
  EXPECT_EQ(prompts.Infos, QStringList{SCannotOverwrite});
  const QString whole = Lib(QStringLiteral("Whole.cbz"));
  const QStringList names = EntryNames(whole);
  ASSERT_EQ(names.size(), 105);
  EXPECT_EQ(names.first(), QStringLiteral("001.webp"));
  EXPECT_EQ(names.last(), QStringLiteral("105.webp"));
  EXPECT_TRUE(IsConvertedBook(whole));
  EXPECT_FALSE(QFile::exists(Lib(QStringLiteral("A part.cbz"))));
  EXPECT_FALSE(QFile::exists(Lib(QStringLiteral("B part.cbz"))));
  EXPECT_EQ(trashed, (QStringList{QStringLiteral("A part.cbz"), QStringLiteral("B part.cbz")}));
  EXPECT_EQ(NodeOf(form.get(), Lib(QStringLiteral("A part.cbz"))), nullptr);
  ASSERT_NE(NodeOf(form.get(), whole), nullptr);
  EXPECT_EQ(Part<TFolderTree>(form, "TreeView1")->currentItem(), NodeOf(form.get(), whole));
}

// A shortcut works before its menu was ever opened: Ctrl+J right after
// two books were Ctrl-clicked in the tree joins them.
TEST_F(BookActionsGuiTest, CtrlJJoinsTheSelectedBooksBeforeAnyMenuWasOpened) {
  WriteWebpBook(Lib(QStringLiteral("B part.cbz")), 2);
  WriteWebpBook(Lib(QStringLiteral("A part.cbz")), 3);
  Start();
  // The window is made active and the tree given focus, so the shortcut typed into the tree
  // reaches the window's action.
  QApplication::setActiveWindow(form.get());
  auto* tree = Part<TFolderTree>(form, "TreeView1");
  tree->setFocus();
  ClickNode(NodeOf(form.get(), Lib(QStringLiteral("B part.cbz"))));
  ClickNode(NodeOf(form.get(), Lib(QStringLiteral("A part.cbz"))), Qt::ControlModifier);
  ASSERT_EQ(tree->selectedItems().size(), 2);
  prompts.InputAnswers = {QStringLiteral("Whole.cbz")};
  TypeShortcut(tree, Qt::Key_J, Qt::ControlModifier);
  ASSERT_EQ(prompts.InputCaptions, QStringList{SJoinComics});
  // 2 + 3 pages give 5 entries.
  EXPECT_EQ(EntryNames(Lib(QStringLiteral("Whole.cbz"))).size(), 5);
}

// The folder test reports the one bad book on a single line and goes on with the other two. With a
// book open in the viewer, the test checks that book alone.
TEST_F(BookActionsGuiTest, TestOfAFolderListsTheBadBookAndGoesOn) {
  QDir(sandbox.Library()).mkpath(QStringLiteral("Series"));
  WriteWebpBook(Lib(QStringLiteral("Series/Good.cbz")), 3);
  WriteWebpBook(Lib(QStringLiteral("Series/Bad.cbz")), 3);
  WriteWebpBook(Lib(QStringLiteral("Series/Also good.cbz")), 2);
  Start();
  // Spoil the bad book after the tree took it in.
  {
    QFile f(Lib(QStringLiteral("Series/Bad.cbz")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(40);
  }
  QTreeWidgetItem* folder = NodeOf(form.get(), Lib(QStringLiteral("Series")));
  ASSERT_NE(folder, nullptr);
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(folder);
  Part<QAction>(form, "ActionTest")->trigger();
  ASSERT_EQ(prompts.DialogTexts.size(), 1);
  EXPECT_TRUE(prompts.DialogTexts.first().startsWith(Lib(QStringLiteral("Series/Bad.cbz")) + QStringLiteral(": ")))
      << prompts.DialogTexts.first().toStdString();
  EXPECT_EQ(prompts.DialogTexts.first().count(QLatin1Char('\n')), 0);

  // One good book: "All files ok.".
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Series/Good.cbz"))));
  Part<QAction>(form, "ActionTest")->trigger();
  EXPECT_EQ(prompts.Infos.last(), QStringLiteral("All files ok."));
}

// With a clean name, nothing is renamed, no report window opens, and the window is no longer busy
// when the action returns.
TEST_F(BookActionsGuiTest, CleanFilenamesRenamesReportsAndLeavesCleanNamesAlone) {
  WriteWebpBook(Lib(QStringLiteral("Clean.cbz")), 2);
  Start();
  // A name that is clean already: no report window.
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Clean.cbz"))));
  Part<QAction>(form, "ActionFixFilenames")->trigger();
  EXPECT_TRUE(prompts.DialogTexts.isEmpty());
  EXPECT_FALSE(form->Busy());
  EXPECT_TRUE(QFile::exists(Lib(QStringLiteral("Clean.cbz"))));
}

// Rewrite takes both books of the folder off the tree while they wait in the queue. The empty
// subfolder, if it has a node at all, keeps the very same item.
TEST_F(BookActionsGuiTest, RewriteOfAFolderQueuesItsBooksAndKeepsEmptySubfolders) {
  QDir(sandbox.Library()).mkpath(QStringLiteral("Series/Empty"));
  WriteWebpBook(Lib(QStringLiteral("Series/One.cbz")), 2);
  WriteWebpBook(Lib(QStringLiteral("Series/Two.cbz")), 2);
  Start();
  QTreeWidgetItem* folder = NodeOf(form.get(), Lib(QStringLiteral("Series")));
  ASSERT_NE(folder, nullptr);
  QTreeWidgetItem* empty = NodeOf(form.get(), Lib(QStringLiteral("Series/Empty")));
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(folder);
  Part<QAction>(form, "ActionRewrite")->trigger();
  EXPECT_EQ(NodeOf(form.get(), Lib(QStringLiteral("Series/One.cbz"))), nullptr);
  EXPECT_EQ(NodeOf(form.get(), Lib(QStringLiteral("Series/Two.cbz"))), nullptr);
  if (empty) {
    EXPECT_EQ(NodeOf(form.get(), Lib(QStringLiteral("Series/Empty"))), empty);
  }
  // The workers rewrite both and the tree shows them again.
  EXPECT_TRUE(PumpUntil(
      [&] {
        return NodeOf(form.get(), Lib(QStringLiteral("Series/One.cbz"))) &&
               NodeOf(form.get(), Lib(QStringLiteral("Series/Two.cbz")));
      },
      20000));
}

// A Ctrl-click on a selected book unselects it but leaves it the current
// node (the one with the focus frame): Rewrite takes the one book that is
// selected, the one the viewer shows.
TEST_F(BookActionsGuiTest, RewriteTakesTheSelectedBookNotTheOneWithTheFocusFrame) {
  WriteWebpBook(Lib(QStringLiteral("A.cbz")), 2);
  WriteWebpBook(Lib(QStringLiteral("B.cbz")), 2);
  Start();
  auto* tree = Part<TFolderTree>(form, "TreeView1");
  QTreeWidgetItem* a = NodeOf(form.get(), Lib(QStringLiteral("A.cbz")));
  QTreeWidgetItem* b = NodeOf(form.get(), Lib(QStringLiteral("B.cbz")));
  // A is selected, then B is added and taken off again with Ctrl-clicks: A stays the only selected
  // item, while B keeps the focus frame.
  ClickNode(a);
  ClickNode(b, Qt::ControlModifier);
  ClickNode(b, Qt::ControlModifier);
  ASSERT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{a});
  ASSERT_EQ(tree->currentItem(), b);
  ASSERT_TRUE(Part<QAction>(form, "ActionRewrite")->isEnabled());
  Part<QAction>(form, "ActionRewrite")->trigger();
  EXPECT_EQ(NodeOf(form.get(), Lib(QStringLiteral("A.cbz"))), nullptr);  // queued: it comes back rewritten
  EXPECT_NE(NodeOf(form.get(), Lib(QStringLiteral("B.cbz"))), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return NodeOf(form.get(), Lib(QStringLiteral("A.cbz"))) != nullptr; }, 20000));
}

// Twelve pages in reverse order: the last page's bytes become the first entry and the first page's
// the last, and the first entry is renamed "01.webp".
TEST_F(BookActionsGuiTest, MangaOrderReversesThePages) {
  WriteWebpBook(Lib(QStringLiteral("Manga.cbz")), 12);
  const std::vector<QByteArray> before = EntryContents(Lib(QStringLiteral("Manga.cbz")));
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Manga.cbz"))));
  Part<QAction>(form, "ActionRewriteManga")->trigger();
  const std::vector<QByteArray> after = EntryContents(Lib(QStringLiteral("Manga.cbz")));
  ASSERT_EQ(after.size(), 12u);
  EXPECT_EQ(after[0], before[11]);
  EXPECT_EQ(after[11], before[0]);
  EXPECT_EQ(EntryNames(Lib(QStringLiteral("Manga.cbz"))).first(), QStringLiteral("01.webp"));
}

TEST_F(BookActionsGuiTest, CleanCbzAsksForEachNonPageEntry) {
  WriteWebpBook(Lib(QStringLiteral("Meta.cbz")), 3, 40, 60,
                {{QStringLiteral("Thumbs.db"), QByteArray("x")}, {QStringLiteral("ComicInfo.xml"), QByteArray("<x/>")}});
  Start();
  ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("Meta.cbz"))));
  ASSERT_TRUE(Part<QAction>(form, "CleanCbz1")->isEnabled());
  prompts.YesAnswer = true;
  // Entries that are no pages keep their names through each rewrite.
  Part<QAction>(form, "CleanCbz1")->trigger();
  // The two entries that are no pages are asked about in name order, not the order they were
  // written in. Both answers are yes, so only the 3 pages stay.
  EXPECT_EQ(prompts.Questions,
            (QStringList{QStringLiteral("Delete ComicInfo.xml ?"), QStringLiteral("Delete Thumbs.db ?")}));
  EXPECT_EQ(EntryNames(Lib(QStringLiteral("Meta.cbz"))).size(), 3);
}

// In one folder, Dirty_name.cbz is renamed to "Dirty name.cbz". Taken_one.cbz stays as it is,
// because "Taken one.cbz" already exists, and the report says so. The existing book keeps its 3
// pages.
TEST_F(BookActionsGuiTest, CleanFilenamesOfAFolderReportsRenamesAndTakenNamesAndBlocksClosing) {
  QDir(sandbox.Library()).mkpath(QStringLiteral("Series"));
  WriteWebpBook(Lib(QStringLiteral("Series/Dirty_name.cbz")), 2);
  WriteWebpBook(Lib(QStringLiteral("Series/Taken_one.cbz")), 2);
  WriteWebpBook(Lib(QStringLiteral("Series/Taken one.cbz")), 3);
  Start();
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(NodeOf(form.get(), Lib(QStringLiteral("Series"))));
  // Starts as true, so the check below also fails if the report dialog never opens and the hook
  // never runs.
  bool closedWhileBusy = true;
  prompts.OnDialog = [&](QDialog*) {
    // The report shows while the action still runs: closing is refused.
    EXPECT_TRUE(form->Busy());
    closedWhileBusy = form->close();
    return int(QDialog::Accepted);
  };
  Part<QAction>(form, "ActionFixFilenames")->trigger();
  EXPECT_FALSE(closedWhileBusy);
  EXPECT_FALSE(form->Busy());
  ASSERT_EQ(prompts.DialogTexts.size(), 1);
  const QStringList lines = prompts.DialogTexts.first().split(QLatin1Char('\n'));
  EXPECT_TRUE(lines.contains(Lib(QStringLiteral("Series/Dirty_name.cbz")) + QStringLiteral(" -> ") +
                             Lib(QStringLiteral("Series/Dirty name.cbz"))))
      << prompts.DialogTexts.first().toStdString();
  EXPECT_TRUE(lines.contains(Lib(QStringLiteral("Series/Taken one.cbz")) + QStringLiteral(" already exits.")));
  EXPECT_TRUE(QFile::exists(Lib(QStringLiteral("Series/Dirty name.cbz"))));
  EXPECT_TRUE(QFile::exists(Lib(QStringLiteral("Series/Taken_one.cbz"))));
  EXPECT_EQ(EntryNames(Lib(QStringLiteral("Series/Taken one.cbz"))).size(), 3);
  EXPECT_NE(NodeOf(form.get(), Lib(QStringLiteral("Series/Dirty name.cbz"))), nullptr);
}

// Another program that creates a file under a name at the moment the
// window's first progress strip appears (a book is being written then).
class TNameTakenMidWrite : public QObject {
 public:
  explicit TNameTakenMidWrite(const QString& Path) : FPath(Path) {}
  bool Tried = false;
  bool Created = false;  // the name was free while the book was written

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::ChildAdded && !Tried) {
      Tried = true;
      QFile f(FPath);
      // NewOnly fails if the file already exists, so Created is true only if the name was still
      // free at that moment and all 5 bytes were written.
      Created = f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write("OTHER") == 5;
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QString FPath;
};

// The actions that write a new book: it stands under no book's name until
// it is complete, and a file that takes the name meanwhile is left alone
// (the book takes the next free name).
struct TNewBookAction {
  const char* Name;
  const char* Action;
  bool Join;  // joins both books; else exports pages 0 and 2 of the first
  int Pages;
};

class NewBookGuiTest : public BookActionsGuiTest, public ::testing::WithParamInterface<TNewBookAction> {};

// Each case writes a new book called "New.cbz" while another file takes that name. The other file
// must keep its bytes, the book must land complete as "New (1).cbz" with a node in the tree, and
// no file whose name begins with a dot may remain in the library.
TEST_P(NewBookGuiTest, IsNamedOnlyWhenCompleteAndNeverWritesOverAFileThatTookTheName) {
  const TNewBookAction& c = GetParam();
  WriteWebpBook(Lib(QStringLiteral("A part.cbz")), 3);
  WriteWebpBook(Lib(QStringLiteral("B part.cbz")), 2);
  Start();
  if (c.Join) {
    // Joining A (3 pages) and B (2) gives 5 entries.
    SelectNodes({Lib(QStringLiteral("A part.cbz")), Lib(QStringLiteral("B part.cbz"))});
  } else {
    ASSERT_TRUE(OpenInViewer(form.get(), Lib(QStringLiteral("A part.cbz"))));
    // Clicking stamp 0 and then Ctrl-clicking stamp 2 selects two pages of A, so the export holds
    // 2 entries.
    ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 0);
    ClickStamp(Part<TDrawGrid>(form, "DrawGrid1"), 2, Qt::ControlModifier);
  }
  // No strip but the write's may appear from here on.
  ASSERT_TRUE(PumpUntil([&] { return form->Queue()->ProgressCount() == 0; }));
  prompts.InputAnswers = {QStringLiteral("New.cbz")};
  TNameTakenMidWrite other(Lib(QStringLiteral("New.cbz")));
  auto* strips = Part<TProgressView>(form, "pnlProgress");
  strips->installEventFilter(&other);
  Part<QAction>(form, c.Action)->trigger();
  // The filter is removed right after the trigger returns; the action has run by then.
  strips->removeEventFilter(&other);

  ASSERT_TRUE(other.Tried) << "no progress strip while the book was written";
  EXPECT_TRUE(other.Created) << "a file stood under the name while the book was written";
  QFile taken(Lib(QStringLiteral("New.cbz")));
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_EQ(taken.readAll(), QByteArray("OTHER"));
  const QString placed = Lib(QStringLiteral("New (1).cbz"));
  EXPECT_EQ(EntryNames(placed).size(), c.Pages);
  EXPECT_TRUE(IsConvertedBook(placed));
  EXPECT_NE(NodeOf(form.get(), placed), nullptr);
  // Lists files with names beginning with a dot, hidden ones included; the list must be empty.
  EXPECT_EQ(QDir(sandbox.Library()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

// Each case is named after its Name field, so the test names read JoinBooks and ExportSelection.
INSTANTIATE_TEST_SUITE_P(Actions, NewBookGuiTest,
                         ::testing::Values(TNewBookAction{"JoinBooks", "ActionJoinFiles", true, 5},
                                           TNewBookAction{"ExportSelection", "ActionExportSelection", false, 2}),
                         [](const ::testing::TestParamInfo<TNewBookAction>& info) { return std::string(info.param.Name); });

}  // namespace
