// Putting a new book in the place of its source: a process killed at each
// step, then the start-up recovery; every book must end under a name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine_test_support.h"
#include "foundation/file_writer.h"
#include "tests/foundation/scoped_env.h"

namespace {

// "name=content" for every file of the folder, hidden ones too, by name.
QStringList Contents(const QString& folder) {
  QStringList out;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::ReadOnly);
    out << name + QLatin1Char('=') + QString::fromUtf8(f.readAll());
  }
  return out;
}

QString OnlyFile(const QString& folder, const QString& mask) {
  const QStringList found = QDir(folder).entryList({mask}, QDir::Files | QDir::Hidden);
  return found.size() == 1 ? QDir(folder).filePath(found.first()) : QString();
}

struct TKillCase {
  const char* Name;
  bool Kill;
  TBookSwapStep KillAt;
  bool Copy;           // the new book comes from another file system
  const char* Source;  // in the library folder, content "OLD"
  const char* Target;
  std::function<void(const QString& Library)> BeforeRestart;
  QStringList Expected;  // the library after recovery
  bool NewBook = false;  // no source: the new book is written into the folder (Source names it)
};

class BookSwapRecovery : public ::testing::TestWithParam<TKillCase> {
 protected:
  void SetUp() override {
    QDir().mkpath(Library());
    QDir().mkpath(Notes());
    QDir().mkpath(scratch.Path("tmp"));
  }
  QString Library() const { return scratch.Path("library"); }
  QString Notes() const { return scratch.Path("notes"); }

  // Runs one replacement in a child process, which the hook kills at the
  // chosen step; the source is set aside as ".old".
  void RunReplacement(const TKillCase& c) {
    const QString source = Library() + QLatin1Char('/') + QLatin1String(c.Source);
    const QString target = Library() + QLatin1Char('/') + QLatin1String(c.Target);
    const QString newBook = scratch.Path("tmp/new.cbz");
    if (!c.NewBook) scratch.Write("library/" + QLatin1String(c.Source), "OLD");
    scratch.Write("tmp/new.cbz", "NEW");
    const QString notes = Notes();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TBookSwapOptions hooks;
      hooks.NoteFolder = notes;
      hooks.ForceCopy = c.Copy;
      if (c.Kill)
        hooks.Step = [at = c.KillAt](TBookSwapStep step) {
          if (step == at) ::raise(SIGKILL);
        };
      try {
        TBookSwap swap(source, target, nullptr, hooks);
        if (c.NewBook) {
          QFile part(swap.CreatePart());
          if (!part.open(QIODevice::WriteOnly) || part.write("NEW") != 3) ::_exit(4);
          part.close();
          swap.PartWritten();
        } else {
          swap.Stage(newBook);
          MoveFileNoReplace(source, source + QStringLiteral(".old"));
          swap.SourceSetAside();
        }
        swap.Place();
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.Kill) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed at its step";
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }

  TScratch scratch;
};

TEST_P(BookSwapRecovery, EveryBookEndsUnderItsName) {
  const TKillCase& c = GetParam();
  RunReplacement(c);
  if (c.BeforeRestart) c.BeforeRestart(Library());
  RecoverBookSwaps(Notes(), nullptr);
  EXPECT_EQ(Contents(Library()), c.Expected);
  EXPECT_EQ(QDir(Notes()).entryList(QDir::Files | QDir::Hidden), QStringList());
  // A second start finds nothing left to do.
  EXPECT_EQ(RecoverBookSwaps(Notes(), nullptr), QStringList());
  EXPECT_EQ(Contents(Library()), c.Expected);
}

const QStringList kOriginal = {"book.cbz=OLD"};
const QStringList kReplaced = {"book.cbz=NEW", "book.cbz.old=OLD"};

INSTANTIATE_TEST_SUITE_P(
    States, BookSwapRecovery,
    ::testing::Values(
        TKillCase{"NotKilled", false, {}, false, "book.cbz", "book.cbz", nullptr, kReplaced},
        TKillCase{"NoteWritten", true, TBookSwapStep::NoteWritten, true, "book.cbz", "book.cbz", nullptr, kOriginal},
        TKillCase{"HalfCopied", true, TBookSwapStep::Copying, true, "book.cbz", "book.cbz", nullptr, kOriginal},
        TKillCase{"StagedByRename", true, TBookSwapStep::Staged, false, "book.cbz", "book.cbz", nullptr, kOriginal},
        TKillCase{"StagedByCopy", true, TBookSwapStep::Staged, true, "book.cbz", "book.cbz", nullptr, kOriginal},
        TKillCase{"SourceSetAside", true, TBookSwapStep::SetAside, true, "book.cbz", "book.cbz", nullptr, kReplaced},
        TKillCase{"OtherKindSetAside", true, TBookSwapStep::SetAside, false, "book.cbr", "book.cbz", nullptr,
                  {"book.cbr.old=OLD", "book.cbz=NEW"}},
        TKillCase{"NameTakenBeforeTheRestart", true, TBookSwapStep::SetAside, false, "book.cbz", "book.cbz",
                  [](const QString& lib) {
                    QFile f(lib + "/book.cbz");
                    f.open(QIODevice::WriteOnly);
                    f.write("OTHER");
                  },
                  {"book (1).cbz=NEW", "book.cbz=OTHER", "book.cbz.old=OLD"}},
        TKillCase{"NewBookLostAfterTheSetAside", true, TBookSwapStep::SetAside, false, "book.cbz", "book.cbz",
                  [](const QString& lib) { QFile::remove(OnlyFile(lib, ".stripvault-*.new")); }, kOriginal},
        TKillCase{"Placed", true, TBookSwapStep::Placed, false, "book.cbz", "book.cbz", nullptr, kReplaced},
        // A new book, written straight into the folder, replaces nothing: a
        // complete one takes its name (the next free one when a file took
        // it), an incomplete one goes, and a ".old" file of the same name
        // left by an earlier replacement is not brought back.
        TKillCase{"NewBookNotKilled", false, {}, false, "book.cbz", "book.cbz", nullptr, {"book.cbz=NEW"}, true},
        TKillCase{"NewBookPartCreated", true, TBookSwapStep::Copying, false, "book.cbz", "book.cbz", nullptr, {}, true},
        TKillCase{"NewBookStaged", true, TBookSwapStep::Staged, false, "book.cbz", "book.cbz", nullptr,
                  {"book.cbz=NEW"}, true},
        TKillCase{"NewBookNameTakenBeforeTheRestart", true, TBookSwapStep::Staged, false, "book.cbz", "book.cbz",
                  [](const QString& lib) {
                    QFile f(lib + "/book.cbz");
                    f.open(QIODevice::WriteOnly);
                    f.write("OTHER");
                  },
                  {"book (1).cbz=NEW", "book.cbz=OTHER"}, true},
        TKillCase{"NewBookBesideAnEarlierOld", true, TBookSwapStep::Copying, false, "book.cbz", "book.cbz",
                  [](const QString& lib) {
                    QFile f(lib + "/book.cbz.old");
                    f.open(QIODevice::WriteOnly);
                    f.write("EARLIER");
                  },
                  {"book.cbz.old=EARLIER"}, true}),
    [](const ::testing::TestParamInfo<TKillCase>& info) { return std::string(info.param.Name); });

TEST(BookSwap, ALiveReplacementIsLeftAloneAndCleansUpAfterItself) {
  TScratch scratch;
  QDir().mkpath(scratch.Path("library"));
  scratch.Write("library/book.cbz", "OLD");
  scratch.Write("new.cbz", "NEW");
  {
    TBookSwapOptions options;
    options.NoteFolder = scratch.Path("notes");
    TBookSwap swap(scratch.Path("library/book.cbz"), scratch.Path("library/book.cbz"), nullptr, options);
    swap.Stage(scratch.Path("new.cbz"));
    EXPECT_TRUE(QFileInfo::exists(swap.StagedPath()));
    // Another run starting now must not touch it.
    EXPECT_EQ(RecoverBookSwaps(scratch.Path("notes"), nullptr), QStringList());
    EXPECT_TRUE(QFileInfo::exists(swap.StagedPath()));
    EXPECT_EQ(QDir(scratch.Path("notes")).entryList(QDir::Files).size(), 1);
  }
  // Given up: the source stays, nothing else.
  EXPECT_EQ(Contents(scratch.Path("library")), QStringList({"book.cbz=OLD"}));
  EXPECT_EQ(QDir(scratch.Path("notes")).entryList(QDir::Files), QStringList());
}

TEST(BookSwap, BrokenNotesAndUnreachableBooks) {
  TScratch scratch;
  QDir().mkpath(scratch.Path("notes"));
  // A note cut short by the kill, one that is not a note at all, and one
  // whose book lies on a disk that is not there now.
  scratch.Write("notes/book-AAAAAA.swap", QByteArray("stripvault-book-swap-1\0/x/y", 28));
  scratch.Write("notes/book-BBBBBB.swap", QByteArray(70000, 'x'));
  const QByteArray away("stripvault-book-swap-1\0/gone/disk/a.cbz\0/gone/disk/a.cbz\0/gone/disk/.stripvault-CCCCCC.part\0"
                        "/gone/disk/.stripvault-CCCCCC.new\0" "1:2\0", 130);
  scratch.Write("notes/book-CCCCCC.swap", away);
  const QStringList lines = RecoverBookSwaps(scratch.Path("notes"), nullptr);
  EXPECT_EQ(lines.size(), 2);
  EXPECT_EQ(QDir(scratch.Path("notes")).entryList(QDir::Files), QStringList({"book-CCCCCC.swap"}));
}

// The copy into the book's folder fails part way (the disk is full): the
// source is untouched, nothing is left beside it, the new book stays where
// it was and the error says why.
TEST(BookSwap, AFailedCopyLeavesTheSourceAlone) {
  TScratch scratch;
  QDir().mkpath(scratch.Path("library"));
  scratch.Write("library/book.cbz", "OLD");
  scratch.Write("new.cbz", QByteArray(3 << 20, 'n'));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Writes past 1 MB fail (EFBIG) as on a full disk; the signal such a
    // write raises is ignored as the program ignores it from its start.
    TFileWriter::IgnoreFileSizeSignal();
    const struct rlimit limit = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TBookSwapOptions hooks;
    hooks.ForceCopy = true;
    hooks.NoteFolder = scratch.Path("notes");
    try {
      TBookSwap swap(scratch.Path("library/book.cbz"), scratch.Path("library/book.cbz"), nullptr, hooks);
      swap.Stage(scratch.Path("new.cbz"));
    } catch (const std::exception& e) {
      ::_exit(QString::fromUtf8(e.what()).startsWith("Cannot copy \"" + scratch.Path("new.cbz")) ? 0 : 4);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no error; 4: another error";
  EXPECT_EQ(Contents(scratch.Path("library")), QStringList({"book.cbz=OLD"}));
  EXPECT_EQ(QFileInfo(scratch.Path("new.cbz")).size(), 3 << 20);
  EXPECT_EQ(QDir(scratch.Path("notes")).entryList(QDir::Files), QStringList());
}

TEST(BookSwap, CounterNamesReplaceOnlyTheLastExtension) {
  EXPECT_EQ(NextCounterName("/a/X.cbz", 1), "/a/X (1).cbz");
  EXPECT_EQ(NextCounterName("/a/X (1).cbz", 2), "/a/X (1) (2).cbz");
  EXPECT_EQ(NextCounterName("/a.b/X", 1), "/a.b/X (1).cbz");
}

// The source goes to the trash of a fresh account (no ~/.local/share yet):
// the trash is made for it and nothing lands in the working folder. Where
// no trash can be made, the source stays and the error says why.
TEST(BookSwap, TheTrashIsMadeWhenMissingAndNeverTheWorkingFolder) {
  TScratch scratch;
  for (const char* folder : {"library", "home", "work"}) QDir().mkpath(scratch.Path(folder));
  ScopedEnv home("HOME", QFile::encodeName(scratch.Path("home")));
  ScopedEnv data("XDG_DATA_HOME", QByteArray());
  ScopedCurrentDir cwd(scratch.Path("work"));
  const QString book = scratch.Path("library/book.cbz");
  scratch.Write("library/book.cbz", "OLD");
  scratch.Write("new.cbz", "NEW");
  {
    TBookSwap swap(book, book, nullptr);
    swap.Stage(scratch.Path("new.cbz"));
    EXPECT_EQ(swap.SetSourceAside(TSetAside::Trash), scratch.Path("home/.local/share/Trash/files/book.cbz"));
    EXPECT_EQ(swap.Place(), book);
  }
  EXPECT_EQ(Contents(scratch.Path("library")), QStringList({"book.cbz=NEW"}));
  const auto everything = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
  EXPECT_EQ(QDir(scratch.Path("work")).entryList(everything), QStringList());

  scratch.Write("not a folder", "x");
  ScopedEnv blocked("HOME", QFile::encodeName(scratch.Path("not a folder")));
  scratch.Write("new.cbz", "NEWER");
  QString error;
  {
    TBookSwap swap(book, book, nullptr);
    swap.Stage(scratch.Path("new.cbz"));
    try {
      swap.SetSourceAside(TSetAside::Trash);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
  }
  const QString expected = book + QStringLiteral(" could not be sent to the trash: Cannot create the trash folder");
  EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
  EXPECT_EQ(Contents(scratch.Path("library")), QStringList({"book.cbz=NEW"}));
  EXPECT_EQ(QDir(scratch.Path("work")).entryList(everything), QStringList());
}

}  // namespace
