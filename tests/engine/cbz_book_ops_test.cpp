// Whole-book operations: CRC test, joining, manga reversal, folder import,
// the trash, and the naming of a rewritten book.

#include "engine/cbz.h"
#include "engine/cbz_book_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <QDir>
#include <QFile>

#include "engine_test_support.h"

namespace {

std::shared_ptr<TMemoryLog> NewLog() { return std::make_shared<TMemoryLog>(); }

// Records every progress callback as a (position, maximum, message) triple in call order, so tests
// can count the reports and check what each one said.
struct ProgressLog {
  std::vector<std::tuple<int, int, QString>> Reports;
  TProgressEvent Event() {
    // The lambda captures this, so the ProgressLog must outlive every call of the returned event;
    // the sender and the second integer are ignored.
    return [this](QObject*, int32_t, int32_t Pos, int32_t Max, const QString& Msg) {
      Reports.emplace_back(Pos, Max, Msg);
    };
  }
};

TEST(CbzBookOps, TestStopsAtTheFirstBadCrc) {
  TScratch dir;
  const QString file = dir.Path(QStringLiteral("b.cbz"));
  // Five stored pages make entries 0 to 4, so the last entry index is 4.
  MakeBook(file, 5);
  {
    // Flip one byte of the third page's data (stored, so it is in place).
    TZipFile zip;
    zip.Open(file, zmRead);
    const TZipHeader h = zip.GetFileInfo(2);
    zip.Close();
    QFile f(file);
    f.open(QIODevice::ReadWrite);
    // 30 is the fixed size of a ZIP local file header, and the name and extra field follow it
    // before the stored data, so this position lands 20 bytes into the third page's bytes.
    const qint64 at = h.LocalHeaderOffset + 30 + h.FileNameLength + h.ExtraFieldLength + 20;
    f.seek(at);
    char c = 0;
    f.getChar(&c);
    f.seek(at);
    // XOR with 0x55 always changes the byte, so the stored CRC no longer matches the data.
    f.putChar(char(c ^ 0x55));
  }
  TCbz book(NewLog(), QString(), -1, -1, nullptr);
  book.Open(file, zmRead);
  QStringList results;
  ProgressLog progress;
  // TestBook adds a single line for the whole book to results and reports progress through the
  // event.
  TestBook(book, results, progress.Event(), 0);
  ASSERT_EQ(results.size(), 1);
  EXPECT_TRUE(results[0].endsWith(QStringLiteral(" Has errors.")));
  ASSERT_EQ(progress.Reports.size(), 4u);  // entries 0..2, then the end
  // Position 2 of maximum 4: the maximum is the last entry index of the five-page book, and the
  // third entry is the last one tested before the bad CRC stops the run.
  EXPECT_EQ(std::get<0>(progress.Reports[2]), 2);
  EXPECT_EQ(std::get<1>(progress.Reports[2]), 4);
  EXPECT_EQ(std::get<2>(progress.Reports[0]), QStringLiteral("Testing file : ") + file);
  // The closing report carries a maximum of 0.
  EXPECT_EQ(std::get<1>(progress.Reports[3]), 0);
}

TEST(CbzBookOps, JoinTwoBooksAndSelection) {
  TScratch dir;
  // Book a carries a ComicInfo.xml beside its nine pages; b's page seeds start at 20, so page i of
  // b has seed 20 + i.
  MakeBook(dir.Path(QStringLiteral("a.cbz")), 9, {QStringLiteral("ComicInfo.xml")}, QStringLiteral("<default>"), 0);
  MakeBook(dir.Path(QStringLiteral("b.cbz")), 9, {}, QStringLiteral("<default>"), 20);
  auto log = NewLog();
  TCbz a(log, QString(), -1, -1, nullptr), b(log, QString(), -1, -1, nullptr);
  a.Open(dir.Path(QStringLiteral("a.cbz")), zmRead);
  b.Open(dir.Path(QStringLiteral("b.cbz")), zmRead);
  {
    TCbz joined(log, QString(), -1, -1, nullptr);
    joined.Open(dir.Path(QStringLiteral("j.cbz")), zmWrite, nullptr, 0);
    // An empty selection copies every page, and the second call continues the numbering from the
    // first, giving 1.webp to 18.webp.
    CopyPages(joined, a, nullptr, {});
    CopyPages(joined, b, nullptr, {});
    joined.Close();
  }
  QStringList expected;
  for (int i = 1; i <= 18; ++i) expected << QStringLiteral("%1.webp").arg(i);
  EXPECT_EQ(EntryNames(dir.Path(QStringLiteral("j.cbz"))), expected);  // metadata dropped
  {
    TCbz part(log, QString(), -1, -1, nullptr);
    part.Open(dir.Path(QStringLiteral("p.cbz")), zmWrite, nullptr, 0);
    // Only pages 0 and 2 of b are copied, so the second written entry must hold seed 20 + 2 = 22.
    CopyPages(part, b, nullptr, {0, 2});
    part.Close();
  }
  TCbz check(log, QString(), -1, -1, nullptr);
  check.Open(dir.Path(QStringLiteral("p.cbz")), zmRead);
  ASSERT_EQ(check.Zip().FileCount(), 2);
  QByteArray page;
  check.Zip().Read(1, page);
  EXPECT_EQ(PageSeed(page), 22);
}

// A new book under a name: what happens while it is written decides where
// it ends; no partial book ever stands under a book's name, and a file that
// takes the name meanwhile is never written over.
struct TNewBookCase {
  const char* Name;
  std::function<void(const QString& Target)> WhileWriting;  // after the first page
  QStringList Library;  // the folder afterwards, hidden files included
  const char* Placed;   // the name the book took; empty: the write failed
};

class NewBook : public ::testing::TestWithParam<TNewBookCase> {};

// Every case writes the same three pages and runs the case's action after page one; the test then
// checks the library folder, the empty notes folder and whatever file now stands under the target
// name.
TEST_P(NewBook, IsWrittenBesideItsNameAndNamedOnlyWhenComplete) {
  const TNewBookCase& c = GetParam();
  TScratch dir;
  QDir().mkpath(dir.Path(QStringLiteral("library")));
  MakeBook(dir.Path(QStringLiteral("source.cbz")), 3);
  auto log = NewLog();
  TCbz source(log, QString(), -1, -1, nullptr);
  source.Open(dir.Path(QStringLiteral("source.cbz")), zmRead);
  TEngineSettings settings;
  // The note folder is set so the test can check that nothing is left in it afterwards.
  settings.BookSwap.NoteFolder = dir.Path(QStringLiteral("notes"));
  const QString target = dir.Path(QStringLiteral("library/new.cbz"));
  QString placed;
  QString error;
  try {
    // WriteNewBook returns the path the finished book was given, or lets the callback's exception
    // through.
    placed = WriteNewBook(target, 1, log, settings, [&](TCbz& book) {
      CopyPages(book, source, nullptr, {0});
      // Partway through the write, nothing may yet exist under the final name.
      EXPECT_FALSE(QFile::exists(target));
      c.WhileWriting(target);
      CopyPages(book, source, nullptr, {1, 2});
    });
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  EXPECT_EQ(QDir(dir.Path(QStringLiteral("library"))).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.Library);
  EXPECT_EQ(QDir(dir.Path(QStringLiteral("notes"))).entryList(QDir::Files | QDir::Hidden), QStringList());
  // When the book ended up elsewhere but the target exists, that file must be the one WriteOther
  // made, left untouched.
  if (placed != target && QFile::exists(target)) {
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("OTHER"));
  }
  // An empty Placed marks a case where the callback threw; the library listing above has already
  // shown that no partial book remains.
  if (*c.Placed == 0) {
    EXPECT_EQ(error, QStringLiteral("the disk is full"));
    return;
  }
  ASSERT_EQ(error, QString());
  EXPECT_EQ(placed, dir.Path(QStringLiteral("library/")) + QLatin1String(c.Placed));
  EXPECT_EQ(EntryNames(placed), (QStringList{QStringLiteral("1.webp"), QStringLiteral("2.webp"), QStringLiteral("3.webp")}));
}

void WriteOther(const QString& Target) {
  QFile f(Target);
  // NewOnly makes this open fail if anything already stands under the name.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
  f.write("OTHER");
}

// The four cases are a plain write, a name taken mid-write that sends the book to new (1).cbz, a
// failure that leaves the library empty, and a failure after the name was taken that leaves only
// the other file.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewBook,
    ::testing::Values(TNewBookCase{"Written", [](const QString&) {}, {"new.cbz"}, "new.cbz"},
                      TNewBookCase{"NameTakenMeanwhile", WriteOther, {"new (1).cbz", "new.cbz"}, "new (1).cbz"},
                      TNewBookCase{"WriteFails", [](const QString&) { throw std::runtime_error("the disk is full"); },
                                   {}, ""},
                      TNewBookCase{"WriteFailsAfterTheNameWasTaken",
                                   [](const QString& t) {
                                     WriteOther(t);
                                     throw std::runtime_error("the disk is full");
                                   },
                                   {"new.cbz"}, ""}),
    [](const ::testing::TestParamInfo<TNewBookCase>& info) { return std::string(info.param.Name); });

TEST(CbzBookOps, CopyFromReencodesOtherImages) {
  TScratch dir;
  {
    TZipFile zip;
    zip.Open(dir.Path(QStringLiteral("src.cbz")), zmWrite);
    // The entries have nested folder names, an upper-case extension and a non-image file; only the
    // two images survive, renamed 1.webp and 2.webp.
    zip.Add(JpegBytes(TestImage(20, 20, 3)), QStringLiteral("a/001.jpg"));
    zip.Add(PngBytes(TestImage(20, 20, 4)), QStringLiteral("a/002.PNG"));
    zip.Add(QByteArray("x"), QStringLiteral("Thumbs.db"));
  }
  auto log = NewLog();
  TCbz src(log, QString(), -1, -1, nullptr);
  src.Open(dir.Path(QStringLiteral("src.cbz")), zmRead);
  TCbz out(log, QString(), -1, -1, nullptr);
  out.Open(dir.Path(QStringLiteral("out.cbz")), zmWrite, nullptr, 0);
  CopyPages(out, src, nullptr, {});
  out.Close();
  EXPECT_EQ(EntryNames(dir.Path(QStringLiteral("out.cbz"))), (QStringList{QStringLiteral("1.webp"), QStringLiteral("2.webp")}));
}

TEST(CbzBookOps, RewriteMangaReversesPages) {
  TScratch dir;
  const QString file = dir.Path(QStringLiteral("m.cbz"));
  // Twelve pages seeded 0 to 11, plus metadata.
  MakeBook(file, 12, {QStringLiteral("ComicInfo.xml")});
  TCbz book(NewLog(), QString(), -1, -1, nullptr);
  book.Open(file, zmRead);
  ProgressLog progress;
  // Here the rewritten book keeps the file's own name, and that path is returned.
  EXPECT_EQ(book.Edits().RewriteManga(progress.Event()), file);
  ASSERT_EQ(book.Zip().FileCount(), 12);  // metadata not carried over
  // RewriteManga pads page names to two digits for this twelve-page book, unlike the unpadded
  // names CopyPages gave above.
  EXPECT_EQ(book.Zip().GetFileName(0), QStringLiteral("01.webp"));
  EXPECT_EQ(book.Zip().GetFileName(11), QStringLiteral("12.webp"));
  QByteArray first, last;
  book.Zip().Read(0, first);
  book.Zip().Read(11, last);
  // The order is reversed: the first entry holds the last source page (seed 11), and the last
  // entry holds seed 0.
  EXPECT_EQ(PageSeed(first), 11);
  EXPECT_EQ(PageSeed(last), 0);
  EXPECT_EQ(std::get<2>(progress.Reports.front()), QStringLiteral("Rewriting Manga file :") + file);
  book.Close();
  // The outside tools must accept the closed book; an empty string means no complaint.
  EXPECT_EQ(CheckBookWithTools(file), QString());
  // The old book went to the trash.
  const QString trash = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash/files");
  EXPECT_FALSE(QDir(trash).entryList({QStringLiteral("m*.cbz")}).isEmpty());
}

TEST(CbzBookOps, RewrittenBookTakesAFreeName) {
  TScratch dir;
  MakeBook(dir.Path(QStringLiteral("X.cbr")), 3);  // a ZIP under another extension
  MakeBook(dir.Path(QStringLiteral("X.cbz")), 1);
  MakeBook(dir.Path(QStringLiteral("X (1).cbz")), 1);
  TCbz book(NewLog(), QString(), -1, -1, nullptr);
  book.Open(dir.Path(QStringLiteral("X.cbr")), zmRead);
  // X.cbz and X (1).cbz are already taken, so the .cbz result of rewriting X.cbr is expected under
  // exactly X (1) (2).cbz.
  EXPECT_EQ(book.Edits().RewriteManga(nullptr), dir.Path(QStringLiteral("X (1) (2).cbz")));
  // X.cbr has left the folder, and the two existing books are untouched.
  EXPECT_EQ(dir.Files(), (QStringList{QStringLiteral("X (1) (2).cbz"), QStringLiteral("X (1).cbz"), QStringLiteral("X.cbz")}));
  // The open book now reads the rewritten file.
  EXPECT_EQ(book.Zip().FileCount(), 3);
}

TEST(CbzBookOps, RewriteFailsCleanlyWhenTheBookCannotBeSetAside) {
  TScratch dir;
  const QString file = dir.Path(QStringLiteral("ro/b.cbz"));
  QDir().mkpath(dir.Path(QStringLiteral("ro")));
  MakeBook(file, 3);
  // The exact bytes are kept so the file can be compared byte for byte after the failed rewrite.
  const QByteArray before = [&] {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // A hook that always refuses makes setting the old book aside fail; it is reset below so that
  // later tests use the real trash.
  SetRecycleBinHook([](const QString&) { return false; });
  // A temp folder is given so the test can check afterwards that no rewritten copy remains in it.
  TCbz book(NewLog(), dir.Path(QStringLiteral("tmp")), -1, -1, nullptr);
  book.Open(file, zmRead);
  EXPECT_THROW(book.Edits().RewriteManga(nullptr), std::runtime_error);
  SetRecycleBinHook(nullptr);
  // The book is unchanged, still open, and no rewritten copy is left behind.
  EXPECT_EQ(book.Zip().Mode(), zmRead);
  EXPECT_EQ(book.ZipFilename(), file);
  QFile f(file);
  f.open(QIODevice::ReadOnly);
  EXPECT_EQ(f.readAll(), before);
  EXPECT_TRUE(QDir(dir.Path(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());
}

TEST(CbzBookOps, ImportFromPath) {
  TScratch dir;
  QDir().mkpath(dir.Path(QStringLiteral("in/sub")));
  dir.Write(QStringLiteral("in/a.png"), PngBytes(TestImage(10, 10, 1)));
  dir.Write(QStringLiteral("in/sub/b.webp"), WebpBytes(TestImage(10, 10, 2)));
  dir.Write(QStringLiteral("in/info.xml"), "<x/>");
  // The link points outside the folder and must be neither added nor reported.
  QFile::link(QStringLiteral("/etc/passwd"), dir.Path(QStringLiteral("in/link.png")));
  TCbz book(NewLog(), QString(), -1, -1, nullptr);
  book.Open(dir.Path(QStringLiteral("b.cbz")), zmWrite, nullptr, 0);
  ProgressLog progress;
  ImportFromPath(book, dir.Path(QStringLiteral("in")), QStringLiteral("P: "), 7, progress.Event());
  // Only a.png and sub/b.webp are added; info.xml is reported but not added, and the link gets no
  // report at all.
  EXPECT_EQ(book.Zip().FileCount(), 2);
  EXPECT_EQ(progress.Reports.size(), 4u);  // three files and the end
  EXPECT_TRUE(std::get<2>(progress.Reports[0]).startsWith(QStringLiteral("P: Adding : ")));
  book.Close();
}

TEST(SendToRecycleBin, MissingAndRelativeNames) {
  TScratch dir;
  // A missing file yields false, not an exception.
  EXPECT_FALSE(SendToRecycleBin(dir.Path(QStringLiteral("missing.cbz"))));
  dir.Write(QStringLiteral("rel.cbz"), "x");
  const QString old = QDir::currentPath();
  // The relative name is resolved against the current directory, so the directory is switched to
  // the scratch root and restored afterwards.
  QDir::setCurrent(dir.Root());
  EXPECT_TRUE(SendToRecycleBin(QStringLiteral("rel.cbz")));
  QDir::setCurrent(old);
  EXPECT_FALSE(QFileInfo::exists(dir.Path(QStringLiteral("rel.cbz"))));
}

TEST(MoveFileNoReplace, NeverOverwrites) {
  TScratch dir;
  dir.Write(QStringLiteral("a"), "A");
  dir.Write(QStringLiteral("b"), "B");
  // Moving onto an existing name throws and leaves both files where they were.
  EXPECT_THROW(MoveFileNoReplace(dir.Path(QStringLiteral("a")), dir.Path(QStringLiteral("b"))), std::runtime_error);
  EXPECT_TRUE(QFileInfo::exists(dir.Path(QStringLiteral("a"))));
  MoveFileNoReplace(dir.Path(QStringLiteral("a")), dir.Path(QStringLiteral("c")));
  EXPECT_EQ(dir.Files(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(SafeChildPath, NamesStayInTheirFolder) {
  EXPECT_EQ(SafeChildPath(QStringLiteral("/a"), QStringLiteral("b.cbz")), QStringLiteral("/a/b.cbz"));
  // A name that merely starts with two dots is accepted, and a trailing slash on the folder is not
  // doubled.
  EXPECT_EQ(SafeChildPath(QStringLiteral("/a/"), QStringLiteral("..b.cbz")), QStringLiteral("/a/..b.cbz"));
  // Empty and dot names, parent steps, inner slashes and absolute paths all throw; the offending
  // name is streamed so a failure shows which one it was.
  for (const char* bad : {"", ".", "..", "../x.cbz", "x/y.cbz", "/etc/passwd"})
    EXPECT_THROW(SafeChildPath(QStringLiteral("/a"), QString::fromLatin1(bad)), std::invalid_argument) << bad;
  // A name with an embedded NUL is rejected as well.
  EXPECT_THROW(SafeChildPath(QStringLiteral("/a"), QStringLiteral("x") + QChar(0)), std::invalid_argument);
}

}  // namespace
