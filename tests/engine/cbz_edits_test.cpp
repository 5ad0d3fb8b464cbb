// Page edits and undo: naming, contents, undo steps, failures, and that
// every written book is a sound ZIP of decodable WebP pages.

#include "engine/cbz.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/image_codec.h"
#include "engine/undo_object.h"
#include "engine_test_support.h"

namespace {

// Each test builds its own book with Open, so the scratch folder, the shared log and the book last
// exactly one test.
class EditTest : public ::testing::Test {
 protected:
  TScratch FDir;
  std::shared_ptr<TMemoryLog> FLog = std::make_shared<TMemoryLog>();
  std::unique_ptr<TCbz> FBook;

  // Builds a book of `pages` pages plus the `extra` entries and opens it for reading, with its
  // temporary folder under the scratch folder so TempLeftovers can inspect it. It returns the path
  // so tests can check that the book keeps its name after rewrites.
  QString Open(int pages, const QStringList& extra = {}) {
    const QString file = FDir.Path(QStringLiteral("book.cbz"));
    MakeBook(file, pages, extra);
    // Replaces any book an earlier Open made. Tests open one book each, so nothing is left half
    // open.
    FBook = std::make_unique<TCbz>(FLog, FDir.Path(QStringLiteral("tmp")), -1, -1, nullptr);
    FBook->Open(file, zmRead);
    return file;
  }
  // Reads the raw bytes of one entry and returns the seed PageSeed finds in them. Page k of a
  // fresh book has seed k, which is why an untouched book compares equal to Range(0, n).
  int Seed(int index) {
    QByteArray data;
    FBook->Zip().Read(index, data);
    return PageSeed(data);
  }
  // One value per entry, in entry order. A non-WebP entry such as ComicInfo.xml gives -2, so
  // metadata shows up in the comparisons without being decoded.
  std::vector<int> Seeds() {
    std::vector<int> s;
    for (int i = 0; i < FBook->Zip().FileCount(); ++i) s.push_back(FBook->IsWebp(i) ? Seed(i) : -2);
    return s;
  }
  // Checks the book on disk with the outside tools (then reopens it).
  void CheckOnDisk() {
    // Without both outside tools the check is skipped quietly, so the test still runs its own
    // checks.
    if (!HaveTool(QStringLiteral("unzip")) || !HaveTool(QStringLiteral("dwebp"))) return;
    const QString file = FBook->ZipFilename();
    // The book is closed so the tools read the finished file, then reopened so the test can go on
    // using FBook.
    FBook->Close();
    EXPECT_EQ(CheckBookWithTools(file), QString());
    FBook->Open(file, zmRead);
  }
  // Files still in the book's temporary folder; after a finished or failed edit this is expected
  // to be empty.
  QStringList TempLeftovers() const { return QDir(FDir.Path(QStringLiteral("tmp"))).entryList(QDir::Files); }
};

// Half-open range: Range(0, 4) is {0, 1, 2, 3}, the seeds of an untouched four-page book.
std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST_F(EditTest, ReplacingAPageKeepsTheNumbering) {
  Open(10);
  FBook->Edits().SetImage(4, TestImage(16, 24, 40));
  QStringList expected;
  // Ten entries give two-digit names, so arg(i, 2, 10, '0') yields 01.webp to 10.webp.
  for (int i = 1; i <= 10; ++i) expected << QStringLiteral("%1.webp").arg(i, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(FBook->Zip().FileNames(), expected);
  std::vector<int> seeds = Range(0, 10);
  seeds[4] = 40;
  EXPECT_EQ(Seeds(), seeds);
  // Replacing one page makes exactly one undo step, of kind opReplace.
  ASSERT_EQ(FBook->Edits().UndoLog().Count(), 1);
  EXPECT_EQ(FBook->Edits().UndoLog().Head()->Operation(), opReplace);
  CheckOnDisk();
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 10));
  EXPECT_FALSE(FBook->Edits().CanUndo());
  // A null image is refused with invalid_argument.
  EXPECT_THROW(FBook->Edits().SetImage(1, QImage()), std::invalid_argument);
  EXPECT_EQ(TempLeftovers(), QStringList());
}

// 98 + 5 = 103 entries need three digits, so every page is renamed: the old first page becomes
// 006.webp and the last is 103.webp.
TEST_F(EditTest, InsertFiveBeforePageZeroOfA98PageBook) {
  Open(98);
  std::vector<QByteArray> images;
  for (int k = 0; k < 5; ++k) images.push_back(PngBytes(TestImage(16, 24, 100 + k)));
  FBook->Edits().Insert(std::move(images), 0, nullptr);
  ASSERT_EQ(FBook->Zip().FileCount(), 103);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(FBook->Zip().GetFileName(k), QStringLiteral("0%1.webp").arg(k + 1));
  EXPECT_EQ(FBook->Zip().GetFileName(5), QStringLiteral("006.webp"));
  EXPECT_EQ(FBook->Zip().GetFileName(102), QStringLiteral("103.webp"));
  EXPECT_EQ(Seed(0), 100);
  EXPECT_EQ(Seed(5), 0);
  ASSERT_EQ(FBook->Edits().UndoLog().Count(), 1);
  // The step records where the new pages sit, 0 to 4, which is what undo removes.
  EXPECT_EQ(FBook->Edits().UndoLog().Head()->Indexes(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(FBook->Zip().FileCount(), 98);
  EXPECT_EQ(Seeds(), Range(0, 98));
  EXPECT_FALSE(FBook->Edits().CanUndo());
  // Undo on an empty log is expected to change nothing and not throw.
  FBook->Edits().Undo(nullptr);  // nothing left: no change
  EXPECT_EQ(FBook->Zip().FileCount(), 98);
}

// Deleting two of ten pages leaves 8 entries, so the names drop to one digit.
TEST_F(EditTest, DeleteTwoPagesThenUndo) {
  Open(10);
  FBook->Edits().Delete(std::vector<int32_t>{2, 8}, nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 9}));
  EXPECT_EQ(FBook->Zip().GetFileName(0), QStringLiteral("1.webp"));  // 8 entries: one digit
  CheckOnDisk();
  FBook->Edits().Undo(nullptr);
  // In this expected order both saved pages come back together at index 2, so page 8 sits right
  // after page 2 rather than at index 8.
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 1, 2, 8, 3, 4, 5, 6, 7, 9}));
  // The pages put back are numbered like the others: 01.webp to 10.webp.
  EXPECT_EQ(FBook->Zip().GetFileName(2), QStringLiteral("03.webp"));
  EXPECT_EQ(FBook->Zip().GetFileName(9), QStringLiteral("10.webp"));
  EXPECT_FALSE(FBook->Edits().CanUndo());
  CheckOnDisk();
}

// Pages deleted from the end come back after the remaining pages, giving the original order.
TEST_F(EditTest, DeleteAtTheEndUndoesByAppending) {
  Open(5);
  FBook->Edits().Delete(std::vector<int32_t>{3, 4}, nullptr);
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 5));
  CheckOnDisk();
}

TEST_F(EditTest, UndoStepsAreKeptInStepWithTheirPages) {
  // A metadata entry among the given indexes saves no stream; undo still
  // gives every saved page back at its own index.
  Open(4, {QStringLiteral("ComicInfo.xml")});
  // Index 4 is the ComicInfo.xml entry of this book. It is removed but saves no stream, so after
  // undo only the four pages remain: Range(0, 4) holds no -2.
  FBook->Edits().Delete(std::vector<int32_t>{4, 1}, nullptr);
  ASSERT_EQ(FBook->Edits().UndoLog().Count(), 1);
  EXPECT_EQ(FBook->Edits().UndoLog().Head()->Indexes(), std::vector<int32_t>{1});
  EXPECT_EQ(FBook->Edits().UndoLog().Head()->Streams().size(), 1u);
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 4));
}

TEST_F(EditTest, MetadataEntriesKeepTheirNamesThroughEveryRewrite) {
  // Other comic readers look for ComicInfo.xml by name: pages are renamed
  // by number, every other entry keeps its name, deflated.
  Open(11, {QStringLiteral("ComicInfo.xml"), QStringLiteral("extra/notes.nfo")});
  // Builds the expected page names for a count and a digit width, e.g. (7, 1) gives 1.webp to
  // 7.webp.
  auto pageNames = [](int count, int digits) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QStringLiteral("%1.webp").arg(i, digits, 10, QLatin1Char('0'));
    return names;
  };
  const QStringList meta{QStringLiteral("ComicInfo.xml"), QStringLiteral("extra/notes.nfo")};
  FBook->Edits().HorizontalFlip({0}, nullptr);
  EXPECT_EQ(FBook->Zip().FileNames(), pageNames(11, 2) + meta);
  // Entry 11 is ComicInfo.xml; after the rewrite it is still deflated, not stored like the pages.
  EXPECT_EQ(FBook->Zip().GetFileInfo(11).CompressionMethod, TZipFile::kDeflate);
  // The digit count follows all entries, metadata included: 8 pages plus 2 metadata entries make
  // 10, still two digits.
  FBook->Edits().Delete(std::vector<int32_t>{3, 4, 5}, nullptr);  // 10 entries left: still two digits
  EXPECT_EQ(FBook->Zip().FileNames(), pageNames(8, 2) + meta);
  // 7 pages plus 2 metadata entries make 9 entries, so the names drop to one digit.
  FBook->Edits().Delete(std::vector<int32_t>{0}, nullptr);  // 9 entries: one digit
  EXPECT_EQ(FBook->Zip().FileNames(), pageNames(7, 1) + meta);
  // With 7 pages at indexes 0 to 6, index 7 appends after the last page. The metadata shifts, so
  // ComicInfo.xml moves from 7 to 8.
  FBook->Edits().Insert(std::vector<QByteArray>{PngBytes(TestImage(8, 8, 80))}, 7, nullptr);  // before the metadata
  EXPECT_EQ(FBook->Zip().FileCount(), 10);
  EXPECT_EQ(FBook->Zip().GetFileName(8), QStringLiteral("ComicInfo.xml"));
  // The four undos reverse, newest first, the insert, both deletes and the flip. The result is
  // eleven two-digit pages, and ComicInfo.xml keeps its contents.
  FBook->Edits().Undo(nullptr);
  FBook->Edits().Undo(nullptr);
  FBook->Edits().Undo(nullptr);
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(FBook->Zip().FileNames(), pageNames(11, 2) + meta);
  QByteArray info;
  FBook->Zip().Read(11, info);
  EXPECT_EQ(info, QByteArray("<ComicInfo/>"));
  CheckOnDisk();
}

TEST_F(EditTest, GroupedEditsAreOneUndoStepThatGivesTheBookBackExactly) {
  // A page split into two: the page replaced by its left half and the
  // right half inserted after it, as one step. Books of 8, 9, 98 and 99
  // pages (with their metadata entry) cross a digit count on the way.
  for (int pages : {4, 8, 9, 10, 98, 99}) {
    // Example: 8 pages plus ComicInfo.xml are 9 entries with one-digit names. The grouped insert
    // makes 10 entries with two digits, and undo must bring back the one-digit names found in
    // `before`.
    SCOPED_TRACE(pages);
    const QString file = Open(pages, {QStringLiteral("ComicInfo.xml")});
    const QStringList names = FBook->Zip().FileNames();
    // The two swaps cancel out, so the names are unchanged (checked below as before == names), but
    // they leave two separate undo steps under the group.
    FBook->Edits().Invert(0, 1, nullptr);  // an earlier step stays on its own
    FBook->Edits().Invert(0, 1, nullptr);
    ASSERT_EQ(FBook->Edits().UndoLog().Count(), 2);
    const QStringList before = FBook->Zip().FileNames();
    std::vector<QByteArray> contents;
    // A byte-for-byte snapshot of every entry, compared after the grouped undo.
    for (int i = 0; i < FBook->Zip().FileCount(); ++i) contents.push_back(FBook->GetStream(i));
    {
      // Edits made while the group is alive form one step once it goes out of scope. The nested
      // group adds no step of its own, so the log grows from 2 to 3, not 4.
      TUndoGroup group(FBook->Edits().UndoLog());
      FBook->Edits().SetImage(2, TestImage(8, 24, 90));
      {
        TUndoGroup inner(FBook->Edits().UndoLog());  // nested: still the one step
        FBook->Edits().Insert(std::vector<QByteArray>{PngBytes(TestImage(8, 24, 91))}, 3, nullptr);
      }
    }
    ASSERT_EQ(FBook->Edits().UndoLog().Count(), 3);
    EXPECT_TRUE(FBook->Edits().UndoLog().Head()->IsGroup());
    EXPECT_EQ(FBook->Edits().UndoLog().Head()->Steps().size(), 2u);
    // pages + 2 counts the pages, ComicInfo.xml and the inserted half.
    EXPECT_EQ(FBook->Zip().FileCount(), pages + 2);
    EXPECT_EQ(Seed(2), 90);
    EXPECT_EQ(Seed(3), 91);

    FBook->Edits().Undo(nullptr);
    EXPECT_EQ(FBook->Edits().UndoLog().Count(), 2);
    EXPECT_EQ(FBook->Zip().FileNames(), before);
    EXPECT_EQ(before, names);
    for (int i = 0; i < FBook->Zip().FileCount(); ++i) EXPECT_EQ(FBook->GetStream(i), contents[size_t(i)]) << i;
    // Rewrites and their undo keep the book at its original path.
    EXPECT_EQ(FBook->ZipFilename(), file);
  }
}

TEST_F(EditTest, AGroupWithOneEditStaysAPlainStepAndAFailedUndoGoesOnWhereItStopped) {
  Open(6);
  {
    TUndoGroup group(FBook->Edits().UndoLog());
    FBook->Edits().Delete(std::vector<int32_t>{1}, nullptr);
  }
  // A group holding a single edit is stored as a plain step, not as a group of one.
  ASSERT_EQ(FBook->Edits().UndoLog().Count(), 1);
  EXPECT_FALSE(FBook->Edits().UndoLog().Head()->IsGroup());
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 6));

  {
    TUndoGroup group(FBook->Edits().UndoLog());
    FBook->Edits().Delete(std::vector<int32_t>{1}, nullptr);
    FBook->Edits().Delete(std::vector<int32_t>{3}, nullptr);
    FBook->Edits().Rotate({0}, 90, nullptr);
  }
  ASSERT_EQ(FBook->Edits().UndoLog().Count(), 1);
  ASSERT_EQ(FBook->Edits().UndoLog().Head()->Steps().size(), 3u);
  // The first rewrite of the undo works, the second cannot put the book back.
  int replaced = 0;
  // The first call deletes the file and reports success. From the second call on, `++replaced < 2`
  // is false, so the hook reports failure without removing anything and that rewrite cannot
  // replace the book.
  SetRecycleBinHook([&](const QString& f) { return ++replaced < 2 && QFile::remove(f); });
  // Undo runs the steps newest first: undoing the rotation rewrites the book once and succeeds,
  // then undoing Delete({3}) hits the failing replacement and throws.
  EXPECT_THROW(FBook->Edits().Undo(nullptr), std::runtime_error);
  SetRecycleBinHook(nullptr);
  ASSERT_EQ(FBook->Edits().UndoLog().Count(), 1);
  // The finished part is dropped from the group, so the head still holds the two deletes and a
  // later Undo goes on from there.
  EXPECT_EQ(FBook->Edits().UndoLog().Head()->Steps().size(), 2u);  // the rotation is undone
  FBook->Edits().Undo(nullptr);
  EXPECT_FALSE(FBook->Edits().CanUndo());
  EXPECT_EQ(Seeds(), Range(0, 6));
}

TEST_F(EditTest, FlipsAndRotationsMoveTheMark) {
  Open(3);
  // The mark sits in the top-left corner of every page.
  auto markAt = [&](int index) {
    std::optional<QImage> page = FBook->GetImage(index);
    const QImage& p = *page;
    auto white = [&](int x, int y) { return qRed(p.pixel(x, y)) > 200 && qGreen(p.pixel(x, y)) > 200; };
    if (white(0, 0)) return 0;
    if (white(p.width() - 1, 0)) return 1;
    if (white(0, p.height() - 1)) return 2;
    if (white(p.width() - 1, p.height() - 1)) return 3;
    return -1;
  };
  FBook->Edits().HorizontalFlip({0}, nullptr);
  FBook->Edits().VerticalFlip({1}, nullptr);
  FBook->Edits().Rotate({2}, 90, nullptr);  // left: the top-left corner goes to the bottom-left
  EXPECT_EQ(markAt(0), 1);
  EXPECT_EQ(markAt(1), 2);
  EXPECT_EQ(markAt(2), 2);
  // The 16x24 page becomes 24x16 after a quarter turn.
  EXPECT_EQ(FBook->GetImage(2)->size(), QSize(24, 16));
  FBook->Edits().Rotate({2}, -90, nullptr);
  EXPECT_EQ(markAt(2), 0);
  // Four steps: both flips and both rotations.
  EXPECT_EQ(FBook->Edits().UndoLog().Count(), 4);
  CheckOnDisk();
  // The two undos reverse the two rotations of page 2, so its original size returns.
  FBook->Edits().Undo(nullptr);
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(FBook->GetImage(2)->size(), QSize(16, 24));
}

TEST_F(EditTest, SwapPages) {
  Open(4);
  FBook->Edits().Invert(1, 2, nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 2, 1, 3}));
  CheckOnDisk();
  // Swapping a page with itself leaves the order as it was.
  FBook->Edits().Invert(3, 3, nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 2, 1, 3}));
  FBook->Edits().Undo(nullptr);
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 4));
}

TEST_F(EditTest, InsertPastTheEndInsertsNothingAndRecordsNothing) {
  Open(3);
  // Index 7 is past the end of a three-page book: nothing is inserted and no undo step is made.
  FBook->Edits().Insert(std::vector<QByteArray>{PngBytes(TestImage(8, 8, 50))}, 7, nullptr);
  EXPECT_EQ(FBook->Zip().FileCount(), 3);
  EXPECT_FALSE(FBook->Edits().CanUndo());
  // Index 3 equals the page count, so the page is appended.
  FBook->Edits().Insert(std::vector<QByteArray>{PngBytes(TestImage(8, 8, 50))}, 3, nullptr);  // after the last
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 1, 2, 50}));
  CheckOnDisk();
}

TEST_F(EditTest, FailedInsertPushesNoStepAndUndoKeepsOriginalPages) {
  Open(4);
  // Nothing in here can be encoded: no page is added and no undo step
  // would delete original pages.
  FBook->Edits().Insert(std::vector<QByteArray>{QByteArray("junk"), QByteArray("more junk")}, 1, nullptr);
  EXPECT_EQ(FBook->Zip().FileCount(), 4);
  EXPECT_FALSE(FBook->Edits().CanUndo());
  // One of two encodes: the step covers exactly one page.
  FBook->Edits().Insert(std::vector<QByteArray>{QByteArray("junk"), PngBytes(TestImage(8, 8, 60))}, 1, nullptr);
  // The junk entry is skipped and the good page lands at index 1, so undo deletes only that one
  // page.
  EXPECT_EQ(FBook->Edits().UndoLog().Head()->Indexes(), std::vector<int32_t>{1});
  FBook->Edits().Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 4));
}

TEST_F(EditTest, EditThatCannotReplaceTheBookRecordsNothing) {
  const QString file = Open(4);
  // A hook that always fails makes replacing the book fail. The edit throws, pushes no step,
  // leaves the pages as they were and leaves no temporary file.
  SetRecycleBinHook([](const QString&) { return false; });
  EXPECT_THROW(FBook->Edits().Delete(std::vector<int32_t>{0}, nullptr), std::runtime_error);
  SetRecycleBinHook(nullptr);
  EXPECT_FALSE(FBook->Edits().CanUndo());
  EXPECT_EQ(FBook->ZipFilename(), file);
  EXPECT_EQ(Seeds(), Range(0, 4));
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(EditTest, MaskDeleteAsksForEachMatch) {
  const QString file = FDir.Path(QStringLiteral("book.cbz"));
  {
    TZipFile zip;
    zip.Open(file, zmWrite);
    zip.Add(WebpBytes(TestImage(8, 8, 0)), QStringLiteral("1.webp"), TZipFile::kStored);
    // A metadata entry in a subfolder; the callback below is asked with the bare name Thumbs.db.
    zip.Add(QByteArray("db"), QStringLiteral("sub/Thumbs.db"));
    zip.Add(WebpBytes(TestImage(8, 8, 1)), QStringLiteral("2.webp"), TZipFile::kStored);
    zip.Add(QByteArray("nfo"), QStringLiteral("info.NFO"));
  }
  FBook = std::make_unique<TCbz>(FLog, QString(), -1, -1, nullptr);
  FBook->Open(file, zmRead);
  const QStringList masks = {QStringLiteral("*.db"), QStringLiteral("*.xml"), QStringLiteral("*.nfo"),
                             QStringLiteral("*.txt"), QStringLiteral("*.xls"), QStringLiteral("*.xlsx")};
  QStringList asked;
  // The expected asks show masks matching case-insensitively ("*.nfo" matches info.NFO). A
  // callback that answers false keeps every entry, and an empty return value means nothing was
  // deleted.
  EXPECT_EQ(FBook->Edits().Delete(masks, true, nullptr, [&](const QString& n) { asked << n; return false; }), QString());
  EXPECT_EQ(asked, (QStringList{QStringLiteral("info.NFO"), QStringLiteral("Thumbs.db")}));
  EXPECT_EQ(FBook->Zip().FileCount(), 4);
  // When the callback agrees, the return value is the book's file name and only the two pages
  // remain.
  EXPECT_EQ(FBook->Edits().Delete(masks, true, nullptr, [](const QString&) { return true; }), FBook->ZipFilename());
  EXPECT_EQ(FBook->Zip().FileNames(), (QStringList{QStringLiteral("1.webp"), QStringLiteral("2.webp")}));
}

TEST_F(EditTest, InsertFromFiles) {
  Open(2);
  FDir.Write(QStringLiteral("a.jpg"), JpegBytes(TestImage(16, 24, 70)));
  // A JPEG file is read from disk and inserted at index 1, between the two pages.
  FBook->Edits().Insert(QStringList{FDir.Path(QStringLiteral("a.jpg"))}, 1, nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 70, 1}));
  // A file that does not exist makes Insert throw runtime_error.
  EXPECT_THROW(FBook->Edits().Insert(QStringList{FDir.Path(QStringLiteral("missing.jpg"))}, 0, nullptr), std::runtime_error);
  CheckOnDisk();
}

TEST_F(EditTest, ProgressOfARewrite) {
  Open(3);
  std::vector<std::pair<int, int>> reports;
  FBook->SetProgress([&](QObject* sender, int32_t, int32_t pos, int32_t max, const QString& msg) {
    EXPECT_EQ(sender, FBook.get());
    if (max) {
      EXPECT_TRUE(msg.startsWith(QStringLiteral("Rewriting file :")));
    }
    reports.emplace_back(pos, max);
  });
  FBook->Edits().Delete(std::vector<int32_t>{0}, nullptr);
  // Deleting one of three entries reports (1,3) and (2,3) while rewriting, then (0,0) to close.
  // Only reports with a nonzero maximum carry the "Rewriting file :" text.
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {0, 0}}));
}

}  // namespace
