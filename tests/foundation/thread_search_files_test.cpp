/*
 * Drives StartSearchFiles over a scratch folder tree and checks the exact sequence of folder, file
 * and progress callbacks, then SkippedFolders, FatalMessage, Terminate, destruction while running
 * and the static MatchesMask. Recorder turns each callback into one text line, with the temporary
 * root replaced by <root>, so each expectation is a plain list. SearchTest makes sure a core
 * application exists, shortens the per-item sleep in the global timings and restores them
 * afterwards. Each test pumps events until the end callback sets Ended.
 */
#include "foundation/thread_search_files.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/dac_guard.h"
#include "foundation/qt_test_app.h"
#include "foundation/timings.h"

namespace {

// Masks are separated by semicolons; notes.txt in the first test matches none of them and so is
// never reported.
const QString kMasks = QStringLiteral("*.cbz;*.cbr;*.zip;*.rar;*.pdf");
const QString kScan = QStringLiteral("Scanning folder ...");

void Touch(const QString& path) {
  // Creates the parent folders first, so a nested path such as B/deep/y.CBR is made in one call;
  // the file is left empty.
  QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Records every call the search makes, in order, as readable lines.
struct Recorder {
  QString Root;
  QStringList Calls;
  bool Ended = false;
  std::function<void(const QString&)> OnFile;

  // Replaces every occurrence of the root path, including the paths embedded in progress messages,
  // so those messages compare as fixed text.
  QString Rel(const QString& p) const { return QString(p).replace(Root, QStringLiteral("<root>")); }

  std::unique_ptr<TThreadSearchFiles> Start(const QString& path, TSearchFileOptions options) {
    return StartSearchFiles(
        path, kMasks,
        [this](const QString& name, bool isFolder) {
          Calls << (isFolder ? QStringLiteral("folder ") : QStringLiteral("file ")) + Rel(name);
          if (!isFolder && OnFile) OnFile(name);
        },
        [this](QObject*) { Ended = true; },
        [this](QObject* sender, int32_t id, int32_t pos, int32_t max, const QString& msg) {
          // Every progress call is checked for a non-zero id.
          EXPECT_NE(0, id);
          Calls << QStringLiteral("progress %1/%2 %3").arg(pos).arg(max).arg(Rel(msg));
        },
        kScan, options);
  }
};

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApplication();
    FSaved = GlobalTimings();
    // One millisecond keeps the runs short while still leaving the destruction test a window in
    // which the thread is mid-run; the saved copy is put back in TearDown.
    GlobalTimings().SearchItemSleepMs = 1;
    FRec.Root = FDir.path();
  }
  void TearDown() override { GlobalTimings() = FSaved; }
  QString P(const char* rel) const { return FDir.filePath(QString::fromUtf8(rel)); }

  Timings FSaved;
  QTemporaryDir FDir;
  Recorder FRec;
};

TEST_F(SearchTest, ReportsFoldersThenSortedFilesSkippingWhatItCannotRead) {
  Touch(P("Z.CBZ"));
  Touch(P("book.pdf"));
  Touch(P("notes.txt"));
  Touch(P("B/x.cbz"));
  Touch(P("B/deep/y.CBR"));
  Touch(P("a/inside.zip"));
  Touch(P("a/locked/hidden.cbz"));
  // Four links: a link to folder a and a link inside B pointing back at B, which the expected
  // trace shows are neither reported nor entered; a link to a file, which is reported like a file;
  // and a dangling link, which is not reported.
  ASSERT_EQ(0, ::symlink("a", P("link-to-a").toLocal8Bit().constData()));
  ASSERT_EQ(0, ::symlink(".", P("B/loop").toLocal8Bit().constData()));
  ASSERT_EQ(0, ::symlink("Z.CBZ", P("filelink.cbz").toLocal8Bit().constData()));
  ASSERT_EQ(0, ::symlink("nowhere", P("dangling.cbz").toLocal8Bit().constData()));

  DacGuard guard;
  // Root can read the locked folder whatever its mode bits say, which would break the
  // SkippedFolders expectation, so the test is skipped when that privilege cannot be dropped.
  if (!guard.Active()) GTEST_SKIP() << "running as root without a way to drop CAP_DAC_OVERRIDE";
  ASSERT_TRUE(QFile::setPermissions(P("a/locked"), QFileDevice::Permissions()));

  auto search = FRec.Start(FDir.path(), {sfoRecurse, sfoFolders});
  ASSERT_TRUE(PumpUntil([&] { return FRec.Ended; }));
  search->WaitFor();
  // The owner bits are given back so QTemporaryDir can remove the folder afterwards.
  QFile::setPermissions(P("a/locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  // Only the two top-level folders are reported, B before a, each followed by a 0/1 progress.
  // Files of the top folder come next, sorted, then those under B, B/deep and a. The progress
  // maximum is the last index, not the count: six files give 0/5 through 5/5. The closing 0/0 with
  // empty text marks the end.
  const QStringList expected = {
      "progress 0/1 Scanning folder ...",
      "folder <root>/B",
      "progress 0/1 Scanning folder ... (<root>)",
      "folder <root>/a",
      "progress 0/1 Scanning folder ... (<root>)",
      "file <root>/Z.CBZ",
      "progress 0/5 Scanning folder ... (<root>/Z.CBZ)",
      "file <root>/book.pdf",
      "progress 1/5 Scanning folder ... (<root>/book.pdf)",
      "file <root>/filelink.cbz",
      "progress 2/5 Scanning folder ... (<root>/filelink.cbz)",
      "file <root>/B/x.cbz",
      "progress 3/5 Scanning folder ... (<root>/B/x.cbz)",
      "file <root>/B/deep/y.CBR",
      "progress 4/5 Scanning folder ... (<root>/B/deep/y.CBR)",
      "file <root>/a/inside.zip",
      "progress 5/5 Scanning folder ... (<root>/a/inside.zip)",
      "progress 0/0 ",
  };
  EXPECT_EQ(expected, FRec.Calls);
  EXPECT_EQ(QStringList{P("a/locked")}, search->SkippedFolders());
  EXPECT_EQ(QString(), search->FatalMessage());
}

TEST_F(SearchTest, NoMatchReportsOnlyStartAndEnd) {
  Touch(P("readme.txt"));
  auto search = FRec.Start(FDir.path(), {sfoRecurse});
  ASSERT_TRUE(PumpUntil([&] { return FRec.Ended; }));
  // With no matching file, the opening 0/1 and the closing 0/0 are the only calls.
  EXPECT_EQ((QStringList{"progress 0/1 Scanning folder ...", "progress 0/0 "}), FRec.Calls);
}

TEST_F(SearchTest, WithoutRecurseStaysInTheTopFolderAndNoFilesReportsFoldersOnly) {
  Touch(P("top.cbz"));
  Touch(P("sub/below.cbz"));
  // Empty options mean no recursion, so sub/below.cbz is never seen.
  auto flat = FRec.Start(FDir.path(), {});
  ASSERT_TRUE(PumpUntil([&] { return FRec.Ended; }));
  EXPECT_TRUE(FRec.Calls.contains("file <root>/top.cbz"));
  EXPECT_FALSE(FRec.Calls.contains("file <root>/sub/below.cbz"));

  FRec.Calls.clear();
  FRec.Ended = false;
  auto folders = FRec.Start(FDir.path(), {sfoRecurse, sfoNoFiles, sfoFolders});
  ASSERT_TRUE(PumpUntil([&] { return FRec.Ended; }));
  EXPECT_EQ((QStringList{"progress 0/1 Scanning folder ...", "folder <root>/sub",
                         "progress 0/1 Scanning folder ... (<root>)", "progress 0/0 "}),
            FRec.Calls);
}

TEST_F(SearchTest, MissingFolderReportsNothingButStillEnds) {
  auto search = FRec.Start(P("gone"), {sfoRecurse, sfoFolders});
  ASSERT_TRUE(PumpUntil([&] { return FRec.Ended; }));
  // A missing start folder yields only the opening progress and no closing 0/0; the failure text
  // is in FatalMessage, prefixed by the path and a colon.
  EXPECT_EQ(QStringList{"progress 0/1 Scanning folder ..."}, FRec.Calls);
  EXPECT_TRUE(search->FatalMessage().startsWith(P("gone") + ": ")) << search->FatalMessage().toStdString();
}

TEST_F(SearchTest, TerminateStopsBeforeTheNextFile) {
  for (const char* name : {"1.cbz", "2.cbz", "3.cbz", "4.cbz"}) Touch(P(name));
  std::unique_ptr<TThreadSearchFiles> search;
  FRec.OnFile = [&](const QString& name) {
    // Terminate is called from inside the file callback for 2.cbz; the expected list then has no
    // further progress, no 3.cbz and no closing 0/0.
    if (name.endsWith("2.cbz")) search->Terminate();
  };
  search = FRec.Start(FDir.path(), {sfoRecurse});
  ASSERT_TRUE(PumpUntil([&] { return FRec.Ended; }));
  // Four files give a maximum of 3, the last index.
  EXPECT_EQ((QStringList{"progress 0/1 Scanning folder ...", "file <root>/1.cbz",
                         "progress 0/3 Scanning folder ... (<root>/1.cbz)", "file <root>/2.cbz"}),
            FRec.Calls);
}

TEST_F(SearchTest, DestroyingARunningSearchJoinsItWithoutDeadlock) {
  for (int i = 0; i < 50; ++i) Touch(P(QString("f%1.cbz").arg(i).toUtf8().constData()));
  auto search = FRec.Start(FDir.path(), {sfoRecurse});
  // Five milliseconds of events let a few callbacks through before the owner is destroyed mid-run.
  PumpFor(5);
  search.reset();  // joins while the thread may be waiting for a main-thread call
  const int calls = FRec.Calls.size();
  PumpFor(20);
  EXPECT_EQ(calls, FRec.Calls.size());  // nothing runs after the owner let go
}

TEST(SearchMask, WildcardsAndCase) {
  struct Row {
    const char* name;
    const char* mask;
    bool match;
  };
  // Matching ignores case, accented letters included, and must cover the whole name: * may match
  // nothing and ? exactly one character, so ab.cbr fails ?.cbr and book.cbz.txt fails *.cbz.
  const Row rows[] = {
      {"BOOK.CBZ", "*.cbz", true},  {"book.cbz", "*.CBZ", true},   {"book.cbz.txt", "*.cbz", false},
      {"a.cbr", "?.cbr", true},     {"ab.cbr", "?.cbr", false},    {"x", "*", true},
      {"", "*", true},              {"abc", "a*c*", true},         {"abcbd", "a*b?", true},
      {"aaaa", "a*a*a*a*a", false}, {"Émile.pdf", "émile.PDF", true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(r.match, TThreadSearchFiles::MatchesMask(QString::fromUtf8(r.name), QString::fromUtf8(r.mask)))
        << r.name << " " << r.mask;
}

}  // namespace
