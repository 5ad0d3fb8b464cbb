// Workers and queues as the queue size changes, closing while books are
// converted or the folder is still searched, and the watch marking of the
// window's own file writes.
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/find_open_form.h"
#include "app/folder_tree.h"
#include "app/folder_watch.h"
#include "app/form_wait.h"
#include "app/main_form.h"
#include "app/progress_view.h"
#include "app/report_view.h"
#include "app/tree_commands.h"
#include "app/tree_index.h"
#include "engine/cbz.h"
#include "engine/cbz_worker_thread.h"
#include "engine/conversion_service.h"
#include "engine/thread_do_operations.h"
#include "foundation/zip_file.h"
#include "gui_test_support.h"

namespace {

// Hashes the whole file content, so a test can prove a book on disk is byte for byte unchanged
// after the window has handled it.
QByteArray Md5(const QString& Path) {
  QFile f(Path);
  f.open(QIODevice::ReadOnly);
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
}

// A foreign book whose pages take the encoder a while: noisy JPEG pages.
void WriteHeavyBook(const QString& Path, int Pages) {
  TZipFile zip;
  zip.Open(Path, zmWrite);
  // A fixed seed makes every run write the same pixel noise, so the book's size and the time its
  // conversion takes repeat from run to run.
  QRandomGenerator rng(42);
  for (int p = 0; p < Pages; ++p) {
    QImage img(900, 1300, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      // Each pixel is random; OR-ing with 0xFF000000 sets the alpha byte of the QRgb, so every
      // pixel is fully opaque in the RGB32 image.
      for (int x = 0; x < img.width(); ++x) line[x] = rng.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Random pixels barely compress, and quality 95 keeps each JPEG large, which is what makes
    // re-encoding these pages slow enough for the tests to catch a worker mid-book.
    img.save(&buf, "JPG", 95);
    // Entry names are zero-padded to three digits, so page 7 becomes "007.jpg" and the names sort
    // in page order; kStored stores the JPEG bytes without deflating them again.
    zip.Add(bytes, QStringLiteral("%1.jpg").arg(p, 3, 10, QLatin1Char('0')), TZipFile::kStored);
  }
  zip.Close();
}

// Lists every file below Dir, hidden and system ones included, recursing into subfolders, so that
// nothing the window leaves behind escapes the checks.
QStringList FilesUnder(const QString& Dir) {
  QStringList out;
  QDirIterator it(Dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    // The lock file that marks a private temporary folder as in use.
    if (QFileInfo(file).fileName() != QLatin1String(".lock")) out << file;
  }
  // Sorted so that whole lists can be compared with a plain QStringList equality, whatever order
  // the iterator walked the folders in.
  out.sort();
  return out;
}

class LifecycleGuiTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }
  // The window is destroyed first, so its threads stop before the recycle-bin hook is replaced by
  // an empty one; clearing the hook keeps a test's fake bin from reaching the next test.
  void TearDown() override {
    form.reset();
    SetRecycleBinHook({});
  }

  // The ini is written before the window is built because the constructor reads its settings from
  // it; nothing here waits for the tree to fill.
  void StartForm(const QStringList& Ini) {
    sandbox.WriteIni(Ini);
    form = std::make_unique<TMainForm>(&prompts);
    form->show();
  }
  // Adds the library as DefaultPath and waits until the first tree fill has run and finished, so
  // the nodes can be searched right away.
  void StartOnLibrary(const QStringList& Extra = {}) {
    StartForm(QStringList{QStringLiteral("DefaultPath=") + sandbox.Library()} + Extra);
    ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() >= 1 && !form->Tree()->InFill(); }));
  }
  // The lines of the results list under the page view.
  QString ResultsText() const { return Part<QPlainTextEdit>(form, "MemoReport")->toPlainText(); }
  // Walks the tree depth-first, parents before children, and joins every node's path with '|'; a
  // contains() on the result therefore also matches deeper paths that start with the asked one.
  QString TreeText() {
    QStringList out;
    // A std::function is needed so the lambda can call itself for the children.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
      out << TFolderTree::PathOf(n);
      for (int i = 0; i < n->childCount(); ++i) walk(n->child(i));
    };
    for (int i = 0; i < Part<TFolderTree>(form, "TreeView1")->topLevelItemCount(); ++i) walk(Part<TFolderTree>(form, "TreeView1")->topLevelItem(i));
    return out.join(QLatin1Char('|'));
  }

  TGuiSandbox sandbox;
  TFakePrompts prompts;
  std::unique_ptr<TMainForm> form;
};

TEST_F(LifecycleGuiTest, QueueSizeChangesAddAndStopWorkers) {
  StartForm({QStringLiteral("WatchFS=0"), QStringLiteral("QueueSize=2")});
  // QueueSize=2 gives two workers and ticks the Normal item; Big stands for three and Small for
  // one, as the following checks show.
  EXPECT_EQ(form->Service()->WorkerCount(), 2);
  EXPECT_TRUE(Part<QAction>(form, "QueueNormal")->isChecked());
  TCbzWorkerThread* first = form->Service()->Worker(0);

  Part<QAction>(form, "QueueBig")->trigger();
  EXPECT_EQ(form->Service()->WorkerCount(), 3);
  EXPECT_EQ(form->Config()->QueueSize, 3);
  Part<QAction>(form, "QueueSmall")->trigger();
  EXPECT_EQ(form->Service()->WorkerCount(), 1);
  // The kept worker is compared by pointer, so shrinking must stop and remove workers from the end
  // rather than rebuild the pool.
  EXPECT_EQ(form->Service()->Worker(0), first);  // the surplus ones go, last first
  Part<QAction>(form, "QueueNormal")->trigger();
  EXPECT_EQ(form->Service()->WorkerCount(), 2);
  Part<QAction>(form, "QueueBig")->trigger();
  Part<QAction>(form, "QueueNormal")->trigger();
  // Big followed by Normal ends at two again, so growing and shrinking can be repeated without
  // workers piling up.
  EXPECT_EQ(form->Service()->WorkerCount(), 2);

  // The caption names the conversion threads of the pool.
  EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("%1 Encoding threads").arg(form->Service()->EncodingThreadCount())));
  // Destroying the window saves the ini; the last choice was Normal, so the file must hold
  // QueueSize=2.
  form.reset();
  QFile ini(sandbox.ConfigDir() + QStringLiteral("/Stripvault.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("QueueSize=2"));
}

TEST_F(LifecycleGuiTest, StoppingABusyWorkerQueuesItsBookAgain) {
  const QString lib = sandbox.Library();
  WriteHeavyBook(lib + QStringLiteral("/Heavy A.zip"), 6);
  WriteHeavyBook(lib + QStringLiteral("/Heavy B.zip"), 6);
  StartOnLibrary({QStringLiteral("WatchFS=0"), QStringLiteral("QueueSize=2")});
  // Both workers busy, then the queue shrinks to one.
  ASSERT_TRUE(PumpUntil([&] {
    // Waits until the second worker has a book in progress, so the shrink below has to stop a busy
    // worker.
    return form->Service()->Worker(1) && form->Service()->Worker(1)->CurJob().Status == jsProcessing;
  }, 10000));
  Part<QAction>(form, "QueueSmall")->trigger();
  EXPECT_EQ(form->Service()->WorkerCount(), 1);
  ASSERT_TRUE(PumpUntil([&] {
    return QFileInfo::exists(lib + "/Heavy A.cbz") && QFileInfo::exists(lib + "/Heavy B.cbz") &&
           form->Queue()->JobFilenames().isEmpty();
  }, 25000)) << form->Queue()->JobFilenames().join(QLatin1Char(',')).toStdString();
  TZipFile zip;
  zip.Open(lib + "/Heavy B.cbz", zmRead);
  // The test expects one entry per source page, so the stopped book was converted again in full
  // and not left half-written.
  EXPECT_EQ(zip.FileCount(), 6);
}

TEST_F(LifecycleGuiTest, ClosingDuringAConversionKeepsTheSourceAndNoTemporaryFile) {
  const QString lib = sandbox.Library();
  const QString book = lib + QStringLiteral("/Heavy.zip");
  // Twelve pages keep the single worker busy long enough for the window to be closed in the middle
  // of the book.
  WriteHeavyBook(book, 12);
  // The hash is taken before the window starts, so any change the conversion makes to the source
  // would show below.
  const QByteArray before = Md5(book);
  StartOnLibrary({QStringLiteral("WatchFS=0"), QStringLiteral("QueueSize=1")});
  ASSERT_TRUE(PumpUntil([&] { return form->Service()->Worker(0)->CurJob().Status == jsProcessing; }, 10000));
  PumpFor(100);  // well into the book: pages in the encoder, a temporary book open
  // Read while the window still exists, since the temporary folder is checked after it is
  // destroyed.
  const QString temp = form->TempPath();
  std::printf("temporary files while converting: %d\n", int(FilesUnder(temp).size()));

  QElapsedTimer clock;
  clock.start();
  // Closing must stop the worker; the loop then fails for any top-level widget still visible that
  // would keep the application running.
  form->close();
  // The wait box was shown and is gone again: nothing keeps the program
  // alive once the window is closed.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && w->testAttribute(Qt::WA_QuitOnClose)) << w->objectName().toStdString();
  form.reset();
  // The close and the destruction together must finish within ten seconds.
  EXPECT_LT(clock.elapsed(), 10000);

  // Only the source remains in the library: no partly written book is left next to it.
  EXPECT_EQ(FilesUnder(lib), QStringList{book});
  EXPECT_EQ(Md5(book), before);
  // The temporary folder must be empty apart from its .lock files, which FilesUnder leaves out.
  EXPECT_EQ(FilesUnder(temp), QStringList());
}

TEST_F(LifecycleGuiTest, ClosingDuringTheFolderSearchJoinsIt) {
  const QString lib = sandbox.Library();
  // Four hundred files spread over twenty folders (file n27 lands in d7, as i % 20 is 7) make the
  // search long enough to close the window while it runs.
  for (int i = 0; i < 400; ++i) {
    QDir(lib).mkpath(QStringLiteral("d%1").arg(i % 20));
    QFile f(lib + QStringLiteral("/d%1/n%2.cbz").arg(i % 20).arg(i));
    f.open(QIODevice::WriteOnly);
    f.write("not a book");
  }
  StartForm({QStringLiteral("DefaultPath=") + lib, QStringLiteral("WatchFS=0")});
  ASSERT_TRUE(PumpUntil([&] { return form->Tree()->InFill(); }, 20000));
  PumpFor(20);
  // Still filling after 20 ms, so the close below surely lands during the search.
  ASSERT_TRUE(form->Tree()->InFill());
  form->close();
  form.reset();
  // Nothing of the search may reach the destroyed window.
  PumpFor(100);
  // No dialog was raised by a search result arriving after the window was destroyed.
  EXPECT_TRUE(prompts.DialogTexts.isEmpty());
}

// The box shown while the threads stop stands in the middle of the window.
TEST_F(LifecycleGuiTest, TheWaitFormStandsInTheMiddleOfTheWindow) {
  StartForm({QStringLiteral("WatchFS=0")});
  // A fixed geometry gives a known middle to measure the wait box against.
  form->setGeometry(140, 90, 900, 620);
  PumpFor(20);
  // No wait box exists before the close, so the one found after it was made by the close.
  EXPECT_EQ(FindOpenForm<TFormWait>(), nullptr);
  form->close();
  auto* wait = FindOpenForm<TFormWait>();
  ASSERT_NE(wait, nullptr);
  const QPoint middle = form->frameGeometry().center();
  // The centres may differ by at most two pixels in total, which allows for rounding of odd sizes.
  EXPECT_LE((wait->frameGeometry().center() - middle).manhattanLength(), 2)
      << wait->frameGeometry().x() << "," << wait->frameGeometry().y() << " for " << middle.x() << "," << middle.y();
  form.reset();
  // Destroying the window also takes the wait box away.
  EXPECT_EQ(FindOpenForm<TFormWait>(), nullptr);
}

TEST_F(LifecycleGuiTest, OwnWritesAreNotTakenForOutsideChanges) {
  const QString lib = sandbox.Library();
  QDir(lib).mkpath(QStringLiteral("Shelf"));
  WriteConvertedBook(lib + QStringLiteral("/Shelf/Book.cbz"), 2);
  WriteConvertedBook(lib + QStringLiteral("/Other.cbz"), 2);
  StartOnLibrary({QStringLiteral("WatchFS=1")});
  // The watch must be running, or the refill counts below would prove nothing.
  ASSERT_TRUE(form->Tree()->Watch().Running());
  const int fills = form->Tree()->FillCount();

  // A folder made by the window: no refill.
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(form->Tree()->Nodes().FindFolderNode(lib + QStringLiteral("/Shelf")));
  // Answers the name prompt that the create-folder action shows.
  prompts.InputAnswers = {QStringLiteral("New")};
  Part<QAction>(form, "ActionCreateFolder")->trigger();
  ASSERT_TRUE(QFileInfo(lib + QStringLiteral("/Shelf/New")).isDir());
  // Gives the watch time to report the new folder before the fill count is compared.
  PumpFor(300);
  EXPECT_EQ(form->Tree()->FillCount(), fills);
  // The flag that hides the window's own writes from the watch is cleared again once the write is
  // done.
  EXPECT_FALSE(form->Tree()->Watch().Ignoring());
  EXPECT_TRUE(TreeText().contains(lib + QStringLiteral("/Shelf/New")));

  // A move that fails (the name is taken) is reported and restores both
  // the flag and the cursor.
  WriteConvertedBook(lib + QStringLiteral("/Shelf/Other.cbz"), 3);
  PumpFor(200);
  // Taken after the outside write above has settled, so only refills caused by the failed move
  // would change it.
  const int fillsBefore = form->Tree()->FillCount();
  QTreeWidgetItem* other = form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Other.cbz"));
  ASSERT_NE(other, nullptr) << TreeText().toStdString();
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(other);
  QTreeWidgetItem* shelf = form->Tree()->Nodes().FindFolderNode(lib + QStringLiteral("/Shelf"));
  // The drop target accepts the book, so the failure comes from the name clash and not from the
  // drag check.
  ASSERT_TRUE(form->Tree()->Commands().DragOver(shelf));
  form->RunAction([&] { form->Tree()->Commands().DragDrop(shelf); });
  // Exactly one message tells the user about the failure.
  EXPECT_EQ(prompts.Infos.size(), 1);
  EXPECT_FALSE(form->Tree()->Watch().Ignoring());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The failed move leaves the book where it was.
  EXPECT_TRUE(QFileInfo::exists(lib + QStringLiteral("/Other.cbz")));

  // The same kind of change made by someone else does refill the tree.
  QDir(lib).mkpath(QStringLiteral("Shelf/Outside"));
  // An outside folder creation must refill the tree within three seconds, in contrast to the
  // window's own.
  EXPECT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() > fillsBefore; }, 3000));
}

TEST_F(LifecycleGuiTest, DroppedBookMovesAndDeletedBookTakesItsEmptyFolders) {
  const QString lib = sandbox.Library();
  QDir(lib).mkpath(QStringLiteral("A/B"));
  QDir(lib).mkpath(QStringLiteral("Target"));
  WriteConvertedBook(lib + QStringLiteral("/A/B/Only.cbz"), 2);
  WriteConvertedBook(lib + QStringLiteral("/A/Keep.cbz"), 2);
  WriteConvertedBook(lib + QStringLiteral("/Mover.cbz"), 2);
  WriteConvertedBook(lib + QStringLiteral("/Target/Stay.cbz"), 2);
  StartOnLibrary({QStringLiteral("WatchFS=1")});

  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Mover.cbz")));
  QTreeWidgetItem* target = form->Tree()->Nodes().FindFolderNode(lib + QStringLiteral("/Target"));
  ASSERT_TRUE(form->Tree()->Commands().DragOver(target));
  // The folder that already holds the dragged book is refused as a target.
  EXPECT_FALSE(form->Tree()->Commands().DragOver(form->Tree()->Nodes().FindFolderNode(lib)));  // its own folder
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(form->Tree()->Nodes().FindFolderNode(lib));
  prompts.InputAnswers = {QStringLiteral("Empty")};
  Part<QAction>(form, "ActionCreateFolder")->trigger();
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(form->Tree()->Nodes().FindFolderNode(lib + QStringLiteral("/Empty")));
  ASSERT_EQ(Part<TFolderTree>(form, "TreeView1")->currentItem()->childCount(), 0);
  // With an empty folder selected, nothing can be dragged onto the target.
  EXPECT_FALSE(form->Tree()->Commands().DragOver(target));  // an empty folder is no book
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Mover.cbz")));
  form->Tree()->Commands().DragDrop(target);
  EXPECT_TRUE(QFileInfo::exists(lib + QStringLiteral("/Target/Mover.cbz")));
  // The selection follows the moved book to its new place.
  EXPECT_EQ(TFolderTree::PathOf(Part<TFolderTree>(form, "TreeView1")->currentItem()), lib + QStringLiteral("/Target/Mover.cbz"));

  QStringList trashed;
  // The hook records each file sent to the bin and simply deletes it, so no real recycle bin is
  // touched.
  SetRecycleBinHook([&](const QString& f) {
    trashed << f;
    return QFile::remove(f);
  });
  Part<TFolderTree>(form, "TreeView1")->setCurrentItem(form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/A/B/Only.cbz")));
  prompts.YesAnswer = true;
  Part<QAction>(form, "ActionDeleteFile")->trigger();
  // The question names only the file, not its path.
  EXPECT_EQ(prompts.Questions.last(), QStringLiteral("Delete \"Only.cbz\" ?"));
  EXPECT_EQ(trashed, QStringList{lib + QStringLiteral("/A/B/Only.cbz")});
  const QString tree = TreeText();
  // A/B became empty and went with the book; since TreeText matches by prefix, no node below it is
  // left either.
  EXPECT_FALSE(tree.contains(lib + QStringLiteral("/A/B"))) << tree.toStdString();
  EXPECT_TRUE(tree.contains(lib + QStringLiteral("/A/Keep.cbz")));
  // A still holds Keep.cbz, so it stays and becomes the selection.
  EXPECT_EQ(TFolderTree::PathOf(Part<TFolderTree>(form, "TreeView1")->currentItem()), lib + QStringLiteral("/A"));
  PumpFor(200);
  // All the changes above were the window's own, so even with the watch on, the tree was filled
  // only once.
  EXPECT_EQ(form->Tree()->FillCount(), 1);
}

TEST_F(LifecycleGuiTest, WatchAddsNewBooksAndQueuesForeignOnes) {
  const QString lib = sandbox.Library();
  WriteConvertedBook(lib + QStringLiteral("/First.cbz"), 2);
  StartOnLibrary({QStringLiteral("WatchFS=1")});

  WriteConvertedBook(lib + QStringLiteral("/Arrived.cbz"), 2);
  // A converted book written by someone else gets its node without a full search by the user.
  EXPECT_TRUE(PumpUntil([&] { return form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Arrived.cbz")) != nullptr; }, 3000));
  {
    QFile f(lib + QStringLiteral("/readme.txt"));
    f.open(QIODevice::WriteOnly);
    f.write("PK not a book at all");  // ZIP magic, but not a book name
  }
  {
    QFile f(lib + QStringLiteral("/broken.cbz"));
    f.open(QIODevice::WriteOnly);
    f.write("garbage");
  }
  // A foreign book is queued; the check waits for its converted .cbz node, which takes longer than
  // a plain arrival.
  WriteForeignBook(lib + QStringLiteral("/Foreign.zip"), 2);
  EXPECT_TRUE(PumpUntil([&] { return form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Foreign.cbz")) != nullptr; }, 10000));
  // A broken .cbz is reported in the results list as its path followed by " : ".
  EXPECT_TRUE(PumpUntil([&] { return ResultsText().contains(lib + QStringLiteral("/broken.cbz : ")); }));
  // The text file is neither reported nor touched, despite its ZIP-like first bytes.
  EXPECT_FALSE(ResultsText().contains(QStringLiteral("readme.txt")));
  EXPECT_TRUE(QFileInfo::exists(lib + QStringLiteral("/readme.txt")));

  QFile::remove(lib + QStringLiteral("/Arrived.cbz"));
  // A book deleted from outside loses its node.
  EXPECT_TRUE(PumpUntil([&] { return form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Arrived.cbz")) == nullptr; }, 3000));
}

// Files that are no book the program can read, landing in the library while
// it runs: each is told in the results list, which opens, as a failed
// book is; none gets a node, and no report window interrupts the user.
TEST_F(LifecycleGuiTest, WatchTellsArrivalsThatCannotBeReadInTheResultsList) {
  const QString lib = sandbox.Library();
  QDir(lib).mkpath(QStringLiteral("Sub"));
  // A book cut short: a ZIP's first bytes without its directory.
  WriteConvertedBook(lib + QStringLiteral("/whole.cbz"), 3);
  QFile whole(lib + QStringLiteral("/whole.cbz"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray truncated = whole.read(60);
  whole.close();
  // The whole book is removed before the window starts, so only the arrivals below are new to it.
  ASSERT_TRUE(QFile::remove(lib + QStringLiteral("/whole.cbz")));
  StartOnLibrary({QStringLiteral("WatchFS=1")});
  // The results panel starts hidden, so its showing later is caused by the failed arrivals.
  ASSERT_TRUE(Part<TReportView>(form, "pnlReport")->isHidden());
  struct TArrival {
    const char* Name;
    QByteArray Bytes;
    bool Renamed;  // written under a hidden name, then renamed into place
  };
  // Four arrivals cover both kinds of content, copied and renamed arrival, the root and a
  // subfolder, and the .cbz, .cbr and .zip names.
  const TArrival arrivals[] = {
      {"Sub/Copied garbage.cbz", "garbage", false},
      {"Renamed garbage.cbr", "garbage", true},
      {"Copied cut short.cbz", truncated, false},
      {"Sub/Renamed cut short.zip", truncated, true},
  };
  for (const TArrival& a : arrivals) {
    const QString path = lib + QLatin1Char('/') + QLatin1String(a.Name);
    // Renamed arrivals are first written under a hidden .part name in the same folder, so the
    // rename stays inside that folder.
    const QString written = a.Renamed ? QFileInfo(path).path() + QStringLiteral("/.arriving.part") : path;
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(a.Bytes);
    f.close();
    if (a.Renamed) {
      ASSERT_TRUE(QFile::rename(written, path));
    }
  }
  for (const TArrival& a : arrivals) {
    const QString line = lib + QLatin1Char('/') + QLatin1String(a.Name) + QStringLiteral(" : ");
    // Each arrival must get its own "path : " line within twenty seconds, and no tree node.
    EXPECT_TRUE(PumpUntil([&] { return ResultsText().contains(line); }, 20000)) << a.Name;
    EXPECT_EQ(form->Tree()->Nodes().FindFileNode(lib + QLatin1Char('/') + QLatin1String(a.Name)), nullptr) << a.Name;
  }
  // The failure text appears exactly four times: each arrival is reported once, not again for its
  // rename.
  EXPECT_EQ(ResultsText().count(QStringLiteral("probably because it is of invalid format or corrupted")), 4);
  EXPECT_FALSE(Part<TReportView>(form, "pnlReport")->isHidden());
  // No dialog interrupts the user; the failures are told only in the list.
  EXPECT_EQ(prompts.DialogTexts, QStringList());
  // No arrival is left in the tree's ignore list after being reported.
  EXPECT_EQ(form->Tree()->Ignores(), QStringList());
}

// Books that tools write under a temporary name and rename into place (zip,
// rsync, downloaders) arrive by a rename inside the watched tree.
TEST_F(LifecycleGuiTest, WatchTakesBooksThatLandByRename) {
  const QString lib = sandbox.Library();
  QDir(lib).mkpath(QStringLiteral("Sub"));
  WriteConvertedBook(lib + QStringLiteral("/Sub/Inside.cbz"), 2);
  StartOnLibrary({QStringLiteral("WatchFS=1")});
  const int fills = form->Tree()->FillCount();

  // Written first under a name without a book extension, as such tools do, and only then renamed
  // to R1.cbz.
  WriteConvertedBook(lib + QStringLiteral("/zi4Xk2Qa"), 2);
  ASSERT_TRUE(QFile::rename(lib + QStringLiteral("/zi4Xk2Qa"), lib + QStringLiteral("/R1.cbz")));
  EXPECT_TRUE(PumpUntil([&] { return form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/R1.cbz")) != nullptr; }, 20000));

  // A foreign book renamed into place is queued and converted.
  WriteForeignBook(lib + QStringLiteral("/.Foreign.zip.part"), 2);
  ASSERT_TRUE(QFile::rename(lib + QStringLiteral("/.Foreign.zip.part"), lib + QStringLiteral("/Foreign.zip")));
  EXPECT_TRUE(PumpUntil([&] { return form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Foreign.cbz")) != nullptr; }, 30000));

  // A book renamed within the tree leaves its old node for a new one.
  ASSERT_TRUE(QFile::rename(lib + QStringLiteral("/R1.cbz"), lib + QStringLiteral("/R2.cbz")));
  EXPECT_TRUE(PumpUntil([&] {
    return form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/R2.cbz")) != nullptr &&
           form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/R1.cbz")) == nullptr;
  }, 20000));

  // A folder renamed below the root fills the tree again.
  ASSERT_TRUE(QDir(lib).rename(QStringLiteral("Sub"), QStringLiteral("Renamed")));
  EXPECT_TRUE(PumpUntil([&] {
    return form->Tree()->FillCount() > fills && !form->Tree()->InFill() &&
           form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Renamed/Inside.cbz")) != nullptr;
  }, 30000));
  EXPECT_EQ(form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Sub/Inside.cbz")), nullptr);
}

TEST_F(LifecycleGuiTest, ProgressStripsFollowTheirReports) {
  StartForm({QStringLiteral("WatchFS=0"), QStringLiteral("QueueSize=1")});
  // A report with a total of 0 for an unknown id creates no strip.
  form->Queue()->WorkerProgress(form.get(), 77, 0, 0, QString());
  EXPECT_EQ(form->Queue()->ProgressCount(), 0);
  // A total of 5 creates a strip whose bar runs from 0 to 5.
  form->Queue()->WorkerProgress(form.get(), 77, 0, 5, QStringLiteral("Scanning"));
  ASSERT_EQ(form->Queue()->ProgressCount(), 1);
  const TProgressRec& plain = Part<TProgressView>(form, "pnlProgress")->Strips()[77];
  EXPECT_EQ(plain.FProgressBar->value(), 0);
  EXPECT_EQ(plain.FProgressBar->maximum(), 5);
  // Reports sent by the window itself get no Cancel button.
  EXPECT_EQ(plain.FButton, nullptr);

  TCbzWorkerThread* worker = form->Service()->Worker(0);
  // A report from a worker gets a strip with a Cancel button.
  form->Queue()->WorkerProgress(worker, 78, 0, 1, QStringLiteral("Book"));
  ASSERT_EQ(form->Queue()->ProgressCount(), 2);
  QPushButton* cancel = Part<TProgressView>(form, "pnlProgress")->Strips()[78].FButton;
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  cancel->click();
  // The click disables the button once it is handled, which needs the event loop.
  EXPECT_TRUE(PumpUntil([&] { return !cancel->isEnabled(); }, 2000));
  form->Queue()->WorkerProgress(worker, 78, 3, 10, QStringLiteral("Book"));
  // Further progress on the same book keeps the button disabled.
  EXPECT_FALSE(cancel->isEnabled());
  form->Queue()->WorkerProgress(worker, 78, 0, 1, QStringLiteral("Next book"));
  // After a report at position 0 with a different text, the button is enabled again.
  EXPECT_TRUE(cancel->isEnabled());

  form->Queue()->WorkerProgress(form.get(), 77, 0, 0, QString());
  form->Queue()->WorkerProgress(worker, 78, 0, 0, QString());
  // A total of 0 removes each strip again.
  EXPECT_EQ(form->Queue()->ProgressCount(), 0);
}

TEST_F(LifecycleGuiTest, QueueMenuRemovesOnlyWaitingJobsAndAddsChosenBooks) {
  const QString lib = sandbox.Library();
  WriteHeavyBook(lib + QStringLiteral("/Busy.zip"), 8);
  WriteHeavyBook(lib + QStringLiteral("/Waiting.zip"), 2);
  // One worker takes Busy while Waiting stays queued, and ShowStats=1 turns the statistics panel
  // on at start.
  StartOnLibrary({QStringLiteral("WatchFS=0"), QStringLiteral("QueueSize=1"), QStringLiteral("ShowStats=1")});
  ASSERT_TRUE(PumpUntil([&] { return form->Service()->Worker(0)->CurJob().Status == jsProcessing; }, 10000));
  const QString busy = form->Service()->Worker(0)->CurJob().Filename;
  // Called directly instead of waiting for the timer, so the queue list is filled at once.
  form->Queue()->TimerStatsTimer();
  ASSERT_EQ(Part<QListWidget>(form, "lbQueue")->count(), 2);
  // The list order is not fixed, so the busy book's row is looked up by its name.
  const int busyRow = Part<QListWidget>(form, "lbQueue")->item(0)->text() == busy ? 0 : 1;

  Part<QListWidget>(form, "lbQueue")->setCurrentRow(busyRow);
  form->Queue()->PopupMenuQueuePopup();
  // Remove is disabled for the book a worker is converting.
  EXPECT_FALSE(Part<QAction>(form, "Removefromlist1")->isEnabled());
  Part<QListWidget>(form, "lbQueue")->setCurrentRow(1 - busyRow);
  form->Queue()->PopupMenuQueuePopup();
  EXPECT_TRUE(Part<QAction>(form, "Removefromlist1")->isEnabled());
  Part<QAction>(form, "Removefromlist1")->trigger();
  // Only the waiting book was removed; the busy one stays queued.
  EXPECT_EQ(form->Queue()->JobFilenames(), QStringList{busy});

  // "Add to queue" takes the kind from the first bytes, whatever the name.
  const QString rar = lib + QStringLiteral("/sub/named.cbz");
  QDir(lib).mkpath(QStringLiteral("sub"));
  // A RAR fixture copied under a .cbz name, so the check below shows the kind comes from the
  // content.
  QFile::copy(FixtureBook(QStringLiteral("test.cbr")), rar);
  prompts.FileAnswer = rar;
  Part<QAction>(form, "Addtoqueue1")->trigger();
  EXPECT_TRUE(form->Queue()->JobFilenames().contains(rar));
  form->Queue()->TimerStatsTimer();
  // The statistics count the added file as RAR, not as the ZIP its name suggests.
  EXPECT_TRUE(Part<QLabel>(form, "lblFilesInQueue")->text().contains(QStringLiteral("Rar:1")));
  const QString junk = lib + QStringLiteral("/sub/junk.cbr");
  QFile j(junk);
  j.open(QIODevice::WriteOnly);
  j.write("nothing known");
  j.close();
  prompts.FileAnswer = junk;
  Part<QAction>(form, "Addtoqueue1")->trigger();
  // A file whose first bytes match no known kind is not queued.
  EXPECT_FALSE(form->Queue()->JobFilenames().contains(junk));
}

TEST_F(LifecycleGuiTest, PageOperationsThreadReportsItsBooksToTheTree) {
  const QString lib = sandbox.Library();
  WriteConvertedBook(lib + QStringLiteral("/Pages.cbz"), 2);
  StartOnLibrary({QStringLiteral("WatchFS=0")});
  ASSERT_NE(form->Service()->OperationThread(), nullptr);
  // The page-operations thread also gets a Cancel button, as a worker does.
  form->Queue()->WorkerProgress(form->Service()->OperationThread(), 91, 0, 1, QStringLiteral("ops"));
  EXPECT_NE(Part<TProgressView>(form, "pnlProgress")->Strips()[91].FButton, nullptr);
  // The strip is removed again before the real operation starts, so the wait below can expect zero
  // strips.
  form->Queue()->WorkerProgress(form->Service()->OperationThread(), 91, 0, 0, QString());

  form->Service()->Operations().Add({lib + QStringLiteral("/Pages.cbz"), {opSplit}});
  // The book counts as in operation from the moment it is added.
  EXPECT_TRUE(form->Service()->IsInOperations(lib + QStringLiteral("/Pages.cbz")));
  // The source is set aside before the new book takes its name: wait for both.
  ASSERT_TRUE(PumpUntil([&] { return QFileInfo::exists(lib + QStringLiteral("/Pages copy.cbz")) &&
                                     QFileInfo::exists(lib + QStringLiteral("/Pages.cbz")) &&
                                     form->Service()->Operations().Count() == 0 && form->Queue()->ProgressCount() == 0; },
                        10000));
  // The tree holds a node for the new book under the original name.
  QTreeWidgetItem* node = form->Tree()->Nodes().FindFileNode(lib + QStringLiteral("/Pages.cbz"));
  ASSERT_NE(node, nullptr);
  TZipFile zip;
  zip.Open(lib + QStringLiteral("/Pages.cbz"), zmRead);
  EXPECT_EQ(zip.FileCount(), 4);  // every page split in two
}

TEST_F(LifecycleGuiTest, SearchBoxSelectsTheFirstMatchingFolder) {
  const QString lib = sandbox.Library();
  QDir(lib).mkpath(QStringLiteral("Manga/Akira"));
  WriteConvertedBook(lib + QStringLiteral("/Manga/Akira/Vol 1.cbz"), 2);
  StartOnLibrary({QStringLiteral("WatchFS=0")});
  // The search button stays disabled while the search text is empty.
  EXPECT_FALSE(Part<QPushButton>(form, "btnSearch")->isEnabled());
  Part<QLineEdit>(form, "edtSearch")->setText(QStringLiteral("akira"));
  EXPECT_TRUE(Part<QPushButton>(form, "btnSearch")->isEnabled());
  Part<QPushButton>(form, "btnSearch")->click();
  // The lower-case text finds the "Akira" folder, so the search ignores case and selects the
  // folder, not the book inside it.
  EXPECT_EQ(TFolderTree::PathOf(Part<TFolderTree>(form, "TreeView1")->currentItem()), lib + QStringLiteral("/Manga/Akira"));
}

}  // namespace
