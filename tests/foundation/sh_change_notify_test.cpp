/*
 * Tests TSHChangeNotify on Linux by making real changes in a temporary folder and recording each
 * handler call as one text line: handler name, flags in hex, and paths with the root shown as
 * <root>. Start sets every handler and the root, then calls Execute. Calls arrive through the Qt
 * event loop, so WaitCalls pumps it until enough lines have come and a little longer to catch
 * extra ones. Expected lists are compared whole, so both order and count matter.
 */
#include "foundation/sh_change_notify.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/qt_test_app.h"
#include "foundation/timings.h"

namespace {

void WriteFile(const QString& path, const QByteArray& data, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile f(path);
  ASSERT_TRUE(f.open(mode)) << path.toStdString();
  f.write(data);
}

class WatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApplication();
    FSaved = GlobalTimings();
    GlobalTimings().WatchMovePairMs = 1;
    // Canonical path, because reported paths are matched against this prefix and a temporary
    // folder can be reached through a symbolic link.
    FRoot = QDir(FDir.path()).canonicalPath();
  }
  void TearDown() override { GlobalTimings() = FSaved; }

  QString P(const QString& rel) const { return FRoot + QLatin1Char('/') + rel; }
  // Replaces the root wherever it appears, so a path outside the tree keeps its own text.
  QString Rel(QString p) const { return p.replace(FRoot, QStringLiteral("<root>")); }

  // Sets every handler the Linux watch can call.
  void Hook(TSHChangeNotify& w) {
    const auto one = [this](const char* what) {
      return [this, what](QObject* sender, uint32_t flags, const QString& p) {
        // Each single-path handler must be called with the watcher under test as sender.
        EXPECT_EQ(&FWatch, sender);
        FCalls << QStringLiteral("%1 %2 %3").arg(what).arg(flags, 0, 16).arg(Rel(p));
      };
    };
    const auto two = [this](const char* what) {
      return [this, what](QObject*, uint32_t flags, const QString& a, const QString& b) {
        FCalls << QStringLiteral("%1 %2 %3 -> %4").arg(what).arg(flags, 0, 16).arg(Rel(a), Rel(b));
      };
    };
    w.OnCreate = one("create");
    w.OnDelete = one("delete");
    w.OnMkDir = one("mkdir");
    w.OnRmDir = one("rmdir");
    w.OnUpdateItem = one("updateitem");
    w.OnUpdateDir = one("updatedir");
    w.OnRenameItem = two("renameitem");
    w.OnRenameFolder = two("renamefolder");
  }

  void Start() {
    Hook(FWatch);
    FWatch.SetRootPath(FRoot);
    FWatch.Execute();
  }

  // Waits until `count` calls have come, then a little more to catch extra
  // ones.
  bool WaitCalls(int count) {
    // Gives up after 3 s; PumpFor(15) then lets extra calls arrive, so the list comparison catches
    // duplicates.
    const bool ok = PumpUntil([&] { return FCalls.size() >= count; }, 3000);
    PumpFor(15);
    return ok;
  }

  Timings FSaved;
  QTemporaryDir FDir;
  QString FRoot;
  TSHChangeNotify FWatch;
  QStringList FCalls;
};

TEST_F(WatchTest, EveryKindOfChangeCallsItsHandlerOnce) {
  Start();
  WriteFile(P("a.cbz"), "first");  // reported when closed, not when it appears
  ASSERT_TRUE(WaitCalls(1));
  WriteFile(P("a.cbz"), "more", QIODevice::Append);
  ASSERT_TRUE(WaitCalls(2));
  ASSERT_TRUE(QFile::rename(P("a.cbz"), P("b.cbz")));
  ASSERT_TRUE(WaitCalls(3));
  ASSERT_TRUE(QDir().mkdir(P("sub")));
  ASSERT_TRUE(WaitCalls(4));
  // A folder made after Start is watched at once, so a file written in it is reported.
  WriteFile(P("sub/c.cbz"), "in a folder made after the start");
  ASSERT_TRUE(WaitCalls(5));
  ASSERT_TRUE(QDir().rename(P("sub"), P("sub2")));
  ASSERT_TRUE(WaitCalls(6));
  // After the folder's rename, files in it are reported under the new name.
  WriteFile(P("sub2/d.cbz"), "after the folder's rename");
  ASSERT_TRUE(WaitCalls(7));
  ASSERT_TRUE(QFile::remove(P("sub2/c.cbz")));
  ASSERT_TRUE(QFile::remove(P("sub2/d.cbz")));
  ASSERT_TRUE(QDir().rmdir(P("sub2")));
  ASSERT_TRUE(QFile::remove(P("b.cbz")));
  // Four removals give four calls: three deletes and one rmdir.
  ASSERT_TRUE(WaitCalls(11));

  const QStringList expected = {
      "create 2 <root>/a.cbz",
      "updateitem 2000 <root>/a.cbz",
      "renameitem 1 <root>/a.cbz -> <root>/b.cbz",
      "mkdir 8 <root>/sub",
      "create 2 <root>/sub/c.cbz",
      "renamefolder 20000 <root>/sub -> <root>/sub2",
      "create 2 <root>/sub2/d.cbz",
      "delete 4 <root>/sub2/c.cbz",
      "delete 4 <root>/sub2/d.cbz",
      "rmdir 10 <root>/sub2",
      "delete 4 <root>/b.cbz",
  };
  EXPECT_EQ(expected, FCalls);
}

TEST_F(WatchTest, FolderFilledBeforeItsWatchIsReportedWhole) {
  Start();
  // Made faster than the watch can follow: the contents are found by
  // listing the new folder.
  ASSERT_TRUE(QDir().mkpath(P("new/x/y")));
  WriteFile(P("new/x/y/f.cbz"), "deep");
  WriteFile(P("new/top.cbz"), "top");
  ASSERT_TRUE(WaitCalls(5));
  // Expected order: each folder first, then its files, then its subfolders in turn.
  EXPECT_EQ((QStringList{"mkdir 8 <root>/new", "create 2 <root>/new/top.cbz", "mkdir 8 <root>/new/x",
                         "mkdir 8 <root>/new/x/y", "create 2 <root>/new/x/y/f.cbz"}),
            FCalls);
  FCalls.clear();
  // Folders found by listing are watched as well, so a later file in the deepest one is reported.
  WriteFile(P("new/x/y/g.cbz"), "watched now");
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(QStringList{"create 2 <root>/new/x/y/g.cbz"}, FCalls);
}

TEST_F(WatchTest, MovesAcrossTheTreeEdgeAreCreationsAndDeletions) {
  QTemporaryDir outside;
  ASSERT_TRUE(QDir().mkpath(outside.filePath("folder/inner")));
  WriteFile(outside.filePath("book.cbz"), "x");
  WriteFile(P("leaving.cbz"), "y");
  ASSERT_TRUE(QDir().mkdir(P("leavingdir")));
  Start();

  // A plain ::rename, so each change is a single move into the tree.
  ASSERT_EQ(0, ::rename(QFile::encodeName(outside.filePath("book.cbz")), QFile::encodeName(P("book.cbz"))));
  ASSERT_EQ(0, ::rename(QFile::encodeName(outside.filePath("folder")), QFile::encodeName(P("folder"))));
  // Three calls: the file, the folder, and the inner folder found by listing it.
  ASSERT_TRUE(WaitCalls(3));
  ASSERT_EQ(0, ::rename(QFile::encodeName(P("leaving.cbz")), QFile::encodeName(outside.filePath("gone.cbz"))));
  ASSERT_EQ(0, ::rename(QFile::encodeName(P("leavingdir")), QFile::encodeName(outside.filePath("gonedir"))));
  ASSERT_TRUE(WaitCalls(5));
  // No rename is reported, because the other end of each move lies outside the root.
  EXPECT_EQ((QStringList{"create 2 <root>/book.cbz", "mkdir 8 <root>/folder", "mkdir 8 <root>/folder/inner",
                         "delete 4 <root>/leaving.cbz", "rmdir 10 <root>/leavingdir"}),
            FCalls);
  // The folder that left is no longer watched.
  FCalls.clear();
  WriteFile(outside.filePath("gonedir/out.cbz"), "z");
  PumpFor(50);
  EXPECT_TRUE(FCalls.isEmpty()) << FCalls.join(", ").toStdString();
}

TEST_F(WatchTest, PathsKeepTheirCaseAndTheirFullLength) {
  Start();
  WriteFile(P("X.cbz"), "1");
  ASSERT_TRUE(WaitCalls(1));
  WriteFile(P("x.cbz"), "2");  // another file, not a repetition
  ASSERT_TRUE(WaitCalls(2));
  QString deep = FRoot;
  QString rel;
  // Six levels of 60 letters each, a to f, add 366 characters to the root.
  for (int i = 0; i < 6; ++i) rel += QStringLiteral("/") + QString(60, QChar('a' + i));
  ASSERT_TRUE(QDir().mkpath(FRoot + rel));
  // Waits for the two earlier files and six mkdir calls, then clears them.
  PumpUntil([&] { return FCalls.size() >= 8; });
  FCalls.clear();
  const QString longName = FRoot + rel + QStringLiteral("/Book Name With Capitals.cbz");
  ASSERT_GT(longName.size(), 300);
  WriteFile(longName, "3");
  ASSERT_TRUE(WaitCalls(1));
  // Reported with the name's capitals and its full length.
  EXPECT_EQ(QStringList{"create 2 " + Rel(longName)}, FCalls);
}

TEST_F(WatchTest, RepeatedNotificationsAreReportedOnce) {
  Start();
  WriteFile(P("r.cbz"), "1");
  ASSERT_TRUE(WaitCalls(1));
  WriteFile(P("r.cbz"), "2", QIODevice::Append);
  WriteFile(P("r.cbz"), "3", QIODevice::Append);
  // Two appends in quick succession yield one updateitem.
  ASSERT_TRUE(WaitCalls(2));
  ASSERT_TRUE(QFile::remove(P("r.cbz")));
  WriteFile(P("r.cbz"), "4");
  // Removing and then writing anew gives a delete followed by a create, not one update.
  ASSERT_TRUE(WaitCalls(4));
  EXPECT_EQ((QStringList{"create 2 <root>/r.cbz", "updateitem 2000 <root>/r.cbz", "delete 4 <root>/r.cbz",
                         "create 2 <root>/r.cbz"}),
            FCalls);
}

TEST_F(WatchTest, QueueOverflowAsksForARefillOfTheRoot) {
  Hook(FWatch);
  // Trailing slashes on the root are dropped; the overflow below reports plain <root>.
  FWatch.SetRootPath(FRoot + QStringLiteral("//"));
  FWatch.Execute();
  inotify_event ev{};
  // inotify reports a lost queue as IN_Q_OVERFLOW with wd -1, and the watcher answers with one
  // updatedir for the root.
  ev.wd = -1;
  ev.mask = IN_Q_OVERFLOW;
  FWatch.ProcessEventBuffer(QByteArray(reinterpret_cast<const char*>(&ev), sizeof ev));
  EXPECT_EQ(QStringList{"updatedir 1000 <root>"}, FCalls);
  // A truncated event is ignored, not read past its end.
  ev.mask = IN_CREATE;
  ev.wd = 1;
  // len claims 4000 name bytes, but only three follow.
  ev.len = 4000;
  FWatch.ProcessEventBuffer(QByteArray(reinterpret_cast<const char*>(&ev), sizeof ev) + "abc");
  EXPECT_EQ(1, FCalls.size());
}

TEST_F(WatchTest, RemovingTheRootItselfIsReported) {
  Start();
  // The root is empty, so removing it brings one rmdir for the root and no other call.
  ASSERT_TRUE(QDir(FRoot).removeRecursively());
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(QStringList{"rmdir 10 <root>"}, FCalls);
}

TEST_F(WatchTest, OnlyHandledEventsAreWatchedAndTheRulesOfSetUpHold) {
  TSHChangeNotify w;
  // MessageNo defaults to 1024 and may not go below it.
  EXPECT_EQ(1024, w.MessageNo());
  try {
    w.SetMessageNo(1023);
    FAIL() << "no exception";
  } catch (const ESHChangeNotify& e) {
    EXPECT_STREQ("MessageNo must be greater than or equal to 1024", e.what());
  }
  w.SetMessageNo(2048);
  EXPECT_EQ(2048, w.MessageNo());

  w.SetRootPath(FRoot);
  w.Execute();  // no handler: nothing is watched
  EXPECT_EQ(0, w.NotifyCount());

  QStringList calls;
  w.OnCreate = [&](QObject*, uint32_t, const QString& p) { calls << p; };
  // NotifyCount goes from 0 to 1 once a handler is set.
  w.Execute();
  EXPECT_EQ(1, w.NotifyCount());
  WriteFile(P("k.cbz"), "1");
  ASSERT_TRUE(PumpUntil([&] { return calls.size() == 1; }));
  ASSERT_TRUE(QFile::remove(P("k.cbz")));
  // No OnDelete is set, so the removal brings no call.
  PumpFor(30);
  EXPECT_EQ(QStringList{P("k.cbz")}, calls);

  // After Stop, NotifyCount is back to 0 and later changes bring no call.
  w.Stop();
  EXPECT_EQ(0, w.NotifyCount());
  WriteFile(P("after.cbz"), "1");
  PumpFor(30);
  EXPECT_EQ(1, calls.size());

  // A root that does not exist makes Execute throw.
  w.SetRootPath(P("missing"));
  try {
    w.Execute();
    FAIL() << "no exception";
  } catch (const ESHChangeNotify& e) {
    EXPECT_STREQ("Could not register SHChangeNotify", e.what());
  }
}

}  // namespace

namespace {

TEST_F(WatchTest, LinkIsReportedAsSoonAsItIsMade) {
  Start();
  // A symbolic link is reported as soon as it is made, without the close that written files wait
  // for.
  ASSERT_EQ(0, ::symlink("elsewhere.cbz", QFile::encodeName(P("link.cbz")).constData()));
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(QStringList{"create 2 <root>/link.cbz"}, FCalls);
}

}  // namespace
