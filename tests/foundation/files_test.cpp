/*
 * Tests of the file helpers: a logical name comparison in which digit runs compare by value, a
 * sorted string list built on it, name and size helpers, a private temporary folder per run
 * together with the sweep that removes those of ended runs, and moving files to the freedesktop
 * trash. The temp-folder tests set their own base with SetTempFolderBase and call it with an empty
 * QString at the end, so later tests do not start from their base. The trash tests point HOME,
 * XDG_DATA_HOME and the working folder at temporary folders.
 */
#include "foundation/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/natural_sort_string_list.h"
#include "tests/foundation/scoped_env.h"

namespace {

// Reduces a comparison to -1, 0 or 1, so a case states only the order and not the size of the
// difference.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareLogical, DigitRunsByValueLettersWithoutCaseTiesOrdinal) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // "page2.jpg" against "page10.jpg": the letters match without case, then 2 < 10 by value gives
  // -1. The 23 nines against 1 followed by 23 zeros shows that runs longer than 64 bits still
  // compare by value.
  const Case cases[] = {
      {"page2.jpg", "page10.jpg", -1},
      {"Page2.jpg", "page10.jpg", -1},
      {"PAGE10.jpg", "page2.jpg", 1},
      {"a", "B", -1},
      {"abc", "abcd", -1},
      {"x99999999999999999999999", "x100000000000000000000000", -1},  // beyond 64 bits
      {"v1.10", "v1.9", 1},
      {"01.jpg", "1.jpg", -1},   // equal by value: code units decide
      {"1.jpg", "01.jpg", 1},
      {"A.jpg", "a.jpg", -1},
      {"a.jpg", "a.jpg", 0},
      {"", "", 0},
      {"", "a", -1},
      {"2", "a", -1},
      {"ÉTÉ 2", "été 10", -1},
  };
  // Each pair is also checked the other way round, so the comparison must give the opposite sign
  // when its arguments swap. fromUtf8 makes "ÉTÉ" and "été" letters that match without case,
  // leaving 2 < 10 to decide.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Sign(CompareLogical(QString::fromUtf8(c.a), QString::fromUtf8(c.b)))) << c.a << " vs " << c.b;
    EXPECT_EQ(-c.expected, Sign(CompareLogical(QString::fromUtf8(c.b), QString::fromUtf8(c.a)))) << c.b << " vs " << c.a;
  }
}

TEST(NaturalSortStringList, SortsPagesAsAPersonExpects) {
  TNaturalSortStringList list;
  list.AddStrings({"p10.jpg", "P2.jpg", "p1.jpg", "1.jpg", "01.jpg", "a.jpg", "A.jpg", "p2.jpg"});
  list.Sort();
  // Ties between names equal by value and without case fall to code units: "01" before "1", "A"
  // before "a", "P2" before "p2".
  EXPECT_EQ((QStringList{"01.jpg", "1.jpg", "A.jpg", "a.jpg", "p1.jpg", "P2.jpg", "p2.jpg", "p10.jpg"}), list.Items());

  // A sorted list keeps names that differ only in zeros or case, and drops
  // true duplicates.
  TNaturalSortStringList sorted;
  // With sorting on, Add places each string in order; the second "b2" is dropped, while "B2" and
  // "b02" stay because their code units differ, leaving five items.
  sorted.SetSorted(true);
  for (const char* s : {"b10", "b2", "B2", "b02", "b2", "a"}) sorted.Add(QString::fromLatin1(s));
  EXPECT_EQ((QStringList{"a", "B2", "b02", "b2", "b10"}), sorted.Items());
  int index = -1;
  // Find gives the index of a match, or on a miss the place the string would go: "b3" falls after
  // "b2" (3) and before "b10", so 4.
  EXPECT_TRUE(sorted.Find("b2", index));
  EXPECT_EQ(3, index);
  EXPECT_FALSE(sorted.Find("b3", index));
  EXPECT_EQ(4, index);
  // IndexOf matches exactly: "B2" is found at 1, not at the index of "b2".
  EXPECT_EQ(1, sorted.IndexOf("B2"));
  EXPECT_EQ(-1, sorted.IndexOf("b3"));
  // A sorted list refuses an insert at a chosen place, which could break its order.
  EXPECT_THROW(sorted.Insert(0, "x"), std::logic_error);
  // Under dupError a duplicate raises; under dupAccept it is stored, taking the count from 5 to 6.
  sorted.SetDuplicates(dupError);
  EXPECT_THROW(sorted.Add("a"), std::invalid_argument);
  sorted.SetDuplicates(dupAccept);
  sorted.Add("a");
  EXPECT_EQ(6, sorted.Count());
  // With the first "a" deleted the accepted duplicate comes first, so it was really stored.
  sorted.Delete(0);
  EXPECT_EQ("a", sorted[0]);
}

TEST(FileHelpers, NamesAndSizes) {
  // " copy" goes before the last extension of the name only: a dot in a folder name is not one,
  // and of "x.tar.gz" only ".gz" is.
  EXPECT_EQ("/books/cover copy.png", CopyFilename("/books/cover.png"));
  EXPECT_EQ("Page copy.jpg", CopyFilename("Page.jpg"));
  EXPECT_EQ("/a.b/README copy", CopyFilename("/a.b/README"));
  EXPECT_EQ("x.tar copy.gz", CopyFilename("x.tar.gz"));

  EXPECT_EQ("a.b", FilenameWithoutExt("/dir/a.b.c"));
  EXPECT_EQ("name", FilenameWithoutExt("/my.books/v1.2/name"));
  // A name that starts with its only dot has nothing left once the extension is taken away.
  EXPECT_EQ("", FilenameWithoutExt("/home/user/.hidden"));
  EXPECT_EQ("stripvault", FilenameWithoutExt("stripvault"));

  QTemporaryDir dir;
  QFile f(dir.filePath("five"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("12345");
  f.close();
  EXPECT_EQ(5, FileSizeOf(f.fileName()));
  // A missing file and a folder both give size 0.
  EXPECT_EQ(0, FileSizeOf(dir.filePath("missing")));
  EXPECT_EQ(0, FileSizeOf(dir.path()));
}

TEST(FileHelpers, PrivateTempFolderUnderTheChosenBase) {
  QTemporaryDir base;
  SetTempFolderBase(base.path());
  const QString folder = GetTempFolder();
  // The folder lies under the chosen base with the "stripvault-" prefix, ends in a slash and is
  // the same on a second call.
  EXPECT_TRUE(folder.startsWith(base.path() + "/stripvault-"));
  EXPECT_TRUE(folder.endsWith('/'));
  EXPECT_EQ(folder, GetTempFolder());
  struct stat st {};
  ASSERT_EQ(0, stat(QFile::encodeName(folder).constData(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);

  // An unusable base falls back to $TMPDIR or /tmp.
  SetTempFolderBase(base.filePath("missing/deeper"));
  const QString fallback = GetTempFolder();
  EXPECT_FALSE(fallback.startsWith(base.path()));
  EXPECT_TRUE(QDir(fallback).exists());
  // The empty QString is passed here so that later tests do not find this base still set.
  SetTempFolderBase(QString());
}

// Private folders of runs that ended are removed at the next start; those
// of running processes (their lock held), foreign names, links and fresh
// folders without a lock file stay.
TEST(FileHelpers, StaleTempFoldersOfEndedRunsAreRemoved) {
  QTemporaryDir base;
  SetTempFolderBase(base.path());
  const QString mine = GetTempFolder();
  // mine ends in a slash, so this is the lock file inside the run's own folder.
  ASSERT_TRUE(QFileInfo::exists(mine + ".lock"));

  // Each folder holds a left-over file, and a .lock file when withLock is set.
  auto makeFolder = [&](const QString& name, bool withLock) {
    const QString folder = base.filePath(name);
    EXPECT_TRUE(QDir().mkpath(folder));
    QFile page(folder + "/Cbz1.tmp.cbz");
    EXPECT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("left over");
    if (withLock) {
      QFile lock(folder + "/.lock");
      EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
    }
    return folder;
  };
  auto age = [](const QString& folder, time_t seconds) {
    // Access and modification times are set back by seconds; utimensat with flag 0 follows links.
    const struct timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    EXPECT_EQ(0, utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0));
  };

  // killed has a lock nobody holds and goes; oldUnlocked, two hours old with no lock, goes;
  // freshUnlocked is new and stays; "toolong1" has a longer suffix than the six-character names
  // and stays; elsewhere is reached only through the link, which stays a link.
  const QString killed = makeFolder("stripvault-Ab12Cd", true);
  const QString held = makeFolder("stripvault-Held01", true);
  const QString oldUnlocked = makeFolder("stripvault-Old001", false);
  age(oldUnlocked, 2 * 3600);
  const QString freshUnlocked = makeFolder("stripvault-New001", false);
  const QString otherName = makeFolder("stripvault-toolong1", true);
  const QString target = makeFolder("elsewhere", true);
  ASSERT_EQ(0, symlink(QFile::encodeName(target).constData(),
                       QFile::encodeName(base.filePath("stripvault-Link01")).constData()));

  // The lock of a live process: another open file description holds it.
  const int fd = open(QFile::encodeName(held + "/.lock").constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // flock locks belong to the open file description, so this one conflicts with the sweep's own
  // attempt as another process's lock would.
  ASSERT_EQ(0, flock(fd, LOCK_EX | LOCK_NB));

  // The sweep answers canonical paths in no set order, hence the sort.
  QStringList removed = RemoveStaleTempFolders({base.path()});
  removed.sort();
  EXPECT_EQ(removed, QStringList({QDir(base.path()).canonicalPath() + "/stripvault-Ab12Cd",
                                  QDir(base.path()).canonicalPath() + "/stripvault-Old001"}));
  EXPECT_FALSE(QFileInfo::exists(killed));
  EXPECT_FALSE(QFileInfo::exists(oldUnlocked));
  // Kept folders still hold their left-over file; the run's own folder is checked through its lock
  // file.
  for (const QString& kept : {held, freshUnlocked, otherName, target, mine})
    EXPECT_TRUE(QFileInfo::exists(kept + "/Cbz1.tmp.cbz") || QFileInfo::exists(kept + ".lock")) << kept.toStdString();
  EXPECT_TRUE(QFileInfo(base.filePath("stripvault-Link01")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(mine));

  // Once its process is gone the folder goes too.
  close(fd);
  // Once fd is closed its lock is released, so the second sweep removes only Held01 and still
  // spares the running folder.
  EXPECT_EQ(RemoveStaleTempFolders({base.path()}), QStringList({QDir(base.path()).canonicalPath() + "/stripvault-Held01"}));
  EXPECT_TRUE(QFileInfo::exists(mine));
  SetTempFolderBase(QString());
}

// Everything in a folder, hidden entries too.
QStringList EverythingIn(const QString& Folder) {
  return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Answers the path on success and an empty string on failure, which the callers test with isEmpty.
QString WriteFile(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::WriteOnly) || f.write("book") != 4) return QString();
  return Path;
}

// A fresh account, as in a container: no ~/.local/share yet. The trash is
// made the freedesktop way (folders of mode 0700) and nothing ever lands in
// the working folder.
TEST(Trash, AFreshAccountGetsItsTrashNeverTheWorkingFolder) {
  QTemporaryDir home, work, library;
  ScopedEnv h("HOME", QFile::encodeName(home.path()));
  // HOME is a fresh folder with no .local, and XDG_DATA_HOME is given an empty value; the trash is
  // expected under HOME/.local/share. The working folder is a separate empty folder, so anything
  // written to a relative path would show up there.
  ScopedEnv x("XDG_DATA_HOME", QByteArray());
  ScopedCurrentDir cwd(work.path());
  const QString book = WriteFile(library.filePath(QStringLiteral("a.cbz")));
  ASSERT_FALSE(book.isEmpty());

  QString error;
  ASSERT_TRUE(SendToRecycleBin(book, &error)) << error.toStdString();
  EXPECT_EQ(EverythingIn(work.path()), QStringList());
  EXPECT_FALSE(QFileInfo::exists(book));
  const QString trash = home.filePath(QStringLiteral(".local/share/Trash"));
  EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/files/a.cbz")));
  EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/a.cbz.trashinfo")));
  // Every folder the trash call made has mode 0700, .local included.
  for (const QString& made : {home.filePath(QStringLiteral(".local")), trash, trash + QStringLiteral("/files")}) {
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(made).constData(), &st), 0) << made.toStdString();
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made.toStdString();
  }

  // The trash as it now stands takes the next one; the caller learns where.
  const QString second = WriteFile(library.filePath(QStringLiteral("b.cbz")));
  QString trashedAs;
  ASSERT_TRUE(MoveToTrash(second, &trashedAs, &error)) << error.toStdString();
  EXPECT_EQ(trashedAs, trash + QStringLiteral("/files/b.cbz"));
  EXPECT_EQ(EverythingIn(work.path()), QStringList());
}

// A home in which no trash can be made: the file stays where it was, the
// caller gets the system's reason and the working folder stays empty.
TEST(Trash, NoTrashLeavesTheFileAndSaysWhy) {
  // HOME names a regular file, so no folder can be made beneath it.
  QTemporaryDir scratch, work, library;
  const QString notAFolder = WriteFile(scratch.filePath(QStringLiteral("home")));
  ScopedEnv h("HOME", QFile::encodeName(notAFolder));
  ScopedEnv x("XDG_DATA_HOME", QByteArray());
  ScopedCurrentDir cwd(work.path());
  const QString book = WriteFile(library.filePath(QStringLiteral("a.cbz")));
  QString error;
  EXPECT_FALSE(SendToRecycleBin(book, &error));
  EXPECT_TRUE(error.contains(notAFolder)) << error.toStdString();
  EXPECT_TRUE(QFileInfo::exists(book));
  EXPECT_EQ(EverythingIn(work.path()), QStringList());
  // A file that does not exist cannot be trashed either.
  EXPECT_FALSE(SendToRecycleBin(library.filePath(QStringLiteral("missing.cbz")), &error));
}

}  // namespace
