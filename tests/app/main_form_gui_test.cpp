// The main window's start-up, tree fill, per-file decision, watch, tree
// actions and shut-down, offscreen.
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "engine/cbz.h"
#include "foundation/ui_strings.h"
#include "foundation/zip_file.h"
#include "gui_test_support.h"

namespace {

// form is declared last, so it is destroyed before the prompts it points to and before the sandbox
// whose environment variables it reads.
class MainFormGuiTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }

  // The form is sized and shown so that layout and screen grabs work on real geometry.
  std::unique_ptr<TMainForm> NewForm() {
    auto form = std::make_unique<TMainForm>(&prompts);
    form->resize(1100, 700);
    form->show();
    return form;
  }

  // Fills the library with one book of every kind the decision tells apart.
  void MakeMixedLibrary() {
    const QString lib = sandbox.Library();
    QDir(lib).mkpath(QStringLiteral("Series A"));
    WriteConvertedBook(lib + QStringLiteral("/Series A/Done 2.cbz"), 2);
    // "Done 10" gets twelve pages. Its name checks that the tree sorts numbers naturally.
    WriteConvertedBook(lib + QStringLiteral("/Series A/Done 10.cbz"), 12);
    ASSERT_FALSE(FixtureBook(QStringLiteral("test.cbr")).isEmpty()) << "fixture books missing";
    QFile::copy(FixtureBook(QStringLiteral("test.cbr")), lib + QStringLiteral("/Rar book.cbr"));
    // A 7z container under a book extension the search looks for.
    QFile::copy(FixtureBook(QStringLiteral("test.cb7")), lib + QStringLiteral("/Seven book.cbr"));
    WriteForeignBook(lib + QStringLiteral("/Foreign.zip"), 2);
    // A text file under a book extension, which the decision reports instead of queueing.
    QFile bad(lib + QStringLiteral("/Not a book.cbz"));
    bad.open(QIODevice::WriteOnly);
    bad.write("just some text, not an archive");
  }

  // Lists the tree depth first. Each level adds two spaces of indent, so a child's text follows
  // its parent's.
  QStringList TreeTexts(QTreeWidgetItem* node = nullptr, const QString& indent = QString()) {
    QStringList out;
    QTreeWidget* tree = Part<TFolderTree>(form, "TreeView1");
    const int n = node ? node->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
      QTreeWidgetItem* c = node ? node->child(i) : tree->topLevelItem(i);
      out << indent + c->text(0);
      out << TreeTexts(c, indent + QStringLiteral("  "));
    }
    return out;
  }

  TGuiSandbox sandbox;
  TFakePrompts prompts;
  std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormGuiTest, WithoutAFolderTheWindowAsksForOne) {
  // The settings turn watching off and give no default folder.
  sandbox.WriteIni({QStringLiteral("WatchFS=0")});
  form = NewForm();
  // The folder prompt comes after start-up, so the loop is pumped until it appears. With no
  // FolderAnswer it is cancelled, and nothing is filled.
  ASSERT_TRUE(PumpUntil([&] { return !prompts.FolderTitles.isEmpty(); }, 3000));
  EXPECT_EQ(prompts.FolderTitles.first(), QStringLiteral("Choose folder..."));
  EXPECT_EQ(form->Tree()->FillCount(), 0);
  EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Stripvault (1.0.0.0) (Path : \"\"")))
      << form->windowTitle().toStdString();
  EXPECT_FALSE(Part<QAction>(form, "ActionRefresh")->isEnabled());
}

TEST_F(MainFormGuiTest, ChosenFolderIsFilledAndCanBecomeTheDefault) {
  sandbox.WriteIni({QStringLiteral("WatchFS=0")});
  WriteConvertedBook(sandbox.Library() + QStringLiteral("/One.cbz"), 3);
  prompts.FolderAnswer = sandbox.Library();
  form = NewForm();
  // FillCount alone can reach 1 while the fill is still running, so the test also waits for InFill
  // to clear.
  ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() == 1 && !form->Tree()->InFill(); }));
  EXPECT_EQ(form->Tree()->Path(), sandbox.Library());
  EXPECT_TRUE(TreeTexts().join(QLatin1Char('|')).contains(QStringLiteral("One.cbz")));
  Part<QAction>(form, "ActionSetDefaultPath")->trigger();
  form.reset();  // saves the settings
  QFile ini(sandbox.ConfigDir() + QStringLiteral("/Stripvault.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  // Destroying the form saved the settings, and the chosen folder now appears as DefaultPath.
  EXPECT_TRUE(ini.readAll().contains(("DefaultPath=" + sandbox.Library()).toUtf8()));
}

// The folder chosen at the first start's prompt is the default path: the
// second start fills it without asking.
TEST_F(MainFormGuiTest, TheFolderChosenAtTheFirstStartIsAskedForOnce) {
  sandbox.WriteIni({QStringLiteral("WatchFS=0")});
  WriteConvertedBook(sandbox.Library() + QStringLiteral("/One.cbz"), 3);
  prompts.FolderAnswer = sandbox.Library();
  form = NewForm();
  ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() == 1 && !form->Tree()->InFill(); }));
  EXPECT_EQ(form->Config()->DefaultPath, sandbox.Library());
  form.reset();

  // With the answer cleared, a second prompt would cancel. The count of titles staying at 1 shows
  // the prompt was not asked again.
  prompts.FolderAnswer.clear();
  form = NewForm();
  ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() == 1 && !form->Tree()->InFill(); }));
  EXPECT_EQ(prompts.FolderTitles.size(), 1);
  EXPECT_EQ(form->Tree()->Path(), sandbox.Library());
  EXPECT_TRUE(TreeTexts().join(QLatin1Char('|')).contains(QStringLiteral("One.cbz")));
}

TEST_F(MainFormGuiTest, FillShowsConvertedBooksQueuesOthersAndReportsTheRest) {
  MakeMixedLibrary();
  sandbox.WriteIni({QStringLiteral("DefaultPath=") + sandbox.Library(), QStringLiteral("WatchFS=0"),
                    QStringLiteral("ShowStats=1")});
  form = NewForm();
  ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() == 1 && !form->Tree()->InFill(); }));

  // Books in natural order under their folder; nothing else has a node.
  const QStringList texts = TreeTexts();
  // The pattern allows any indent, so the folder is found at whatever depth it sits.
  const int folder = int(texts.indexOf(QRegularExpression(QStringLiteral("^ *Series A$"))));
  ASSERT_GE(folder, 0) << texts.join(QLatin1Char('\n')).toStdString();
  // Natural order puts "Done 2" before "Done 10", where plain text order would put them the other
  // way round.
  EXPECT_TRUE(texts[folder + 1].trimmed() == QStringLiteral("Done 2.cbz"));
  EXPECT_TRUE(texts[folder + 2].trimmed() == QStringLiteral("Done 10.cbz"));
  for (const char* absent : {"Rar book.cbr", "Seven book.cbr", "Foreign.zip", "Not a book.cbz"})
    EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QLatin1String(absent))) << absent;

  const QString lib = sandbox.Library();
  // Only the file that is not an archive is reported. The report's memo text reaches the list
  // through ExecDialog.
  ASSERT_EQ(prompts.DialogTexts.size(), 1);
  EXPECT_EQ(prompts.DialogTexts.first(), lib + QStringLiteral("/Not a book.cbz"));

  // The three foreign books go through the workers and come back as books
  // of the tree, shown as new; the strips come and go.
  int mostStrips = 0;
  QStringList statTexts;
  const QString running = QStringLiteral(SV_BINARY_DIR "/stripvault_converting.png");
  auto converted = [&] {
    // A screenshot is saved each time the number of progress strips reaches a new high.
    if (form->Queue()->ProgressCount() > mostStrips) form->grab().save(running);  // the strips while they run
    mostStrips = qMax(mostStrips, form->Queue()->ProgressCount());
    const QString stats = Part<QLabel>(form, "lblFilesInQueue")->text();
    // Only changes are recorded, so statTexts holds each distinct text the stats label showed.
    if (statTexts.isEmpty() || statTexts.last() != stats) statTexts << stats;
    const QString all = TreeTexts().join(QLatin1Char('|'));
    // The wait ends when the job list is empty and all three converted names appear in the tree.
    return form->Queue()->JobFilenames().isEmpty() && all.contains(QStringLiteral("Rar book.cbz")) &&
           all.contains(QStringLiteral("Seven book.cbz")) && all.contains(QStringLiteral("Foreign.cbz"));
  };
  ASSERT_TRUE(PumpUntil(converted, 25000)) << TreeTexts().join(QLatin1Char('\n')).toStdString() << "\n"
                                           << Part<QPlainTextEdit>(form, "MemoReport")->toPlainText().toStdString();
  EXPECT_TRUE(PumpUntil([&] { return form->Queue()->ProgressCount() == 0; }, 5000));
  EXPECT_GE(mostStrips, 1);
  // The stats handler is called directly so the label shows the final counts without waiting for
  // its timer.
  form->Queue()->TimerStatsTimer();
  statTexts << Part<QLabel>(form, "lblFilesInQueue")->text();
  EXPECT_EQ(statTexts.last(), QStringLiteral("Files to process : Zip:0   Rar:0   Pdf:0"));
  // At least two distinct texts show that the label changed while the workers ran.
  EXPECT_GE(statTexts.size(), 2) << statTexts.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Part<QListWidget>(form, "lbQueue")->count(), 0);
  // Each output file is opened and checked to be in the program's own converted form.
  for (const char* name : {"Rar book.cbz", "Seven book.cbz", "Foreign.cbz"}) {
    TZipFile zip;
    zip.Open(lib + QLatin1Char('/') + QLatin1String(name), zmRead);
    EXPECT_TRUE(IsConvertedBook(zip)) << name;
  }
  // Sources are kept aside under ".old".
  EXPECT_TRUE(QFileInfo::exists(lib + QStringLiteral("/Rar book.cbr.old")));

  // The final tree is saved as a screenshot in the build folder, and its path is printed.
  const QString shot = QStringLiteral(SV_BINARY_DIR "/stripvault_tree_fill.png");
  ASSERT_TRUE(form->grab().save(shot));
  std::printf("screenshot: %s\n", qPrintable(shot));
}

TEST_F(MainFormGuiTest, TheTreeTakesTheKeysWhenTheMouseEntersIt) {
  sandbox.WriteIni({QStringLiteral("WatchFS=0")});
  form = NewForm();
  // The window's focus widget is the one that gets the keys once the
  // window is active (the offscreen platform may not activate it).
  QWidget* tree = Part<TFolderTree>(form, "TreeView1");
  tree->clearFocus();
  ASSERT_NE(form->focusWidget(), tree);
  // The event's local, scene and global positions all refer to the same point near the tree's
  // corner.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), tree->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(tree, &enter);
  EXPECT_EQ(form->focusWidget(), tree);
}

// The kind comes from the file's content, not its extension: "Seven book.cbr" in the mixed library
// depends on this. A missing file gives arcUnknown.
TEST_F(MainFormGuiTest, KindIsToldByTheFirstBytes) {
  EXPECT_EQ(ArcTypeOfFile(FixtureBook("test.cbr")), arcRar);
  EXPECT_EQ(ArcTypeOfFile(FixtureBook("test.cb7")), arc7Zip);
  EXPECT_EQ(ArcTypeOfFile(FixtureBook("test.pdf")), arcPdf);
  EXPECT_EQ(ArcTypeOfFile(FixtureBook("test.cbz")), arcZip);
  EXPECT_EQ(ArcTypeOfFile(sandbox.Library() + "/missing.cbz"), arcUnknown);
}

}  // namespace
