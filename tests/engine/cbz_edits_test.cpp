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

class EditTest : public ::testing::Test {
 protected:
  TScratch FDir;
  std::shared_ptr<TMemoryLog> FLog = std::make_shared<TMemoryLog>();
  std::unique_ptr<TCbz> FBook;

  QString Open(int pages, const QStringList& extra = {}) {
    const QString file = FDir.Path(QStringLiteral("book.cbz"));
    MakeBook(file, pages, extra);
    FBook = std::make_unique<TCbz>(FLog, FDir.Path(QStringLiteral("tmp")), -1, -1, nullptr);
    FBook->Open(file, zmRead);
    return file;
  }
  int Seed(int index) {
    QByteArray data;
    FBook->Read(index, data);
    return PageSeed(data);
  }
  std::vector<int> Seeds() {
    std::vector<int> s;
    for (int i = 0; i < FBook->FileCount(); ++i) s.push_back(FBook->IsWebp(i) ? Seed(i) : -2);
    return s;
  }
  // Checks the book on disk with the outside tools (then reopens it).
  void CheckOnDisk() {
    if (!HaveTool(QStringLiteral("unzip")) || !HaveTool(QStringLiteral("dwebp"))) return;
    const QString file = FBook->ZipFilename();
    FBook->Close();
    EXPECT_EQ(CheckBookWithTools(file), QString());
    FBook->Open(file, zmRead);
  }
  QStringList TempLeftovers() const { return QDir(FDir.Path(QStringLiteral("tmp"))).entryList(QDir::Files); }
};

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST_F(EditTest, ReplacingAPageKeepsTheNumbering) {
  Open(10);
  FBook->SetImage(4, TestImage(16, 24, 40));
  QStringList expected;
  for (int i = 1; i <= 10; ++i) expected << QStringLiteral("%1.webp").arg(i, 2, 10, QLatin1Char('0'));
  EXPECT_EQ(FBook->FileNames(), expected);
  std::vector<int> seeds = Range(0, 10);
  seeds[4] = 40;
  EXPECT_EQ(Seeds(), seeds);
  ASSERT_EQ(FBook->UndoCount(), 1);
  EXPECT_EQ(FBook->UndoHead()->Operation(), opReplace);
  CheckOnDisk();
  FBook->Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 10));
  EXPECT_FALSE(FBook->CanUndo());
  EXPECT_THROW(FBook->SetImage(1, QImage()), std::invalid_argument);
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(EditTest, InsertFiveBeforePageZeroOfA98PageBook) {
  Open(98);
  std::vector<QByteArray> images;
  for (int k = 0; k < 5; ++k) images.push_back(PngBytes(TestImage(16, 24, 100 + k)));
  FBook->Insert(std::move(images), 0, nullptr);
  ASSERT_EQ(FBook->FileCount(), 103);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(FBook->GetFileName(k), QStringLiteral("0%1.webp").arg(k + 1));
  EXPECT_EQ(FBook->GetFileName(5), QStringLiteral("006.webp"));
  EXPECT_EQ(FBook->GetFileName(102), QStringLiteral("103.webp"));
  EXPECT_EQ(Seed(0), 100);
  EXPECT_EQ(Seed(5), 0);
  ASSERT_EQ(FBook->UndoCount(), 1);
  EXPECT_EQ(FBook->UndoHead()->Indexes(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  FBook->Undo(nullptr);
  EXPECT_EQ(FBook->FileCount(), 98);
  EXPECT_EQ(Seeds(), Range(0, 98));
  EXPECT_FALSE(FBook->CanUndo());
  FBook->Undo(nullptr);  // nothing left: no change
  EXPECT_EQ(FBook->FileCount(), 98);
}

TEST_F(EditTest, DeleteTwoPagesThenUndo) {
  Open(10);
  FBook->Delete(std::vector<int32_t>{2, 8}, nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 9}));
  EXPECT_EQ(FBook->GetFileName(0), QStringLiteral("1.webp"));  // 8 entries: one digit
  CheckOnDisk();
  FBook->Undo(nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 1, 2, 8, 3, 4, 5, 6, 7, 9}));
  // The pages put back are numbered like the others: 01.webp to 10.webp.
  EXPECT_EQ(FBook->GetFileName(2), QStringLiteral("03.webp"));
  EXPECT_EQ(FBook->GetFileName(9), QStringLiteral("10.webp"));
  EXPECT_FALSE(FBook->CanUndo());
  CheckOnDisk();
}

TEST_F(EditTest, DeleteAtTheEndUndoesByAppending) {
  Open(5);
  FBook->Delete(std::vector<int32_t>{3, 4}, nullptr);
  FBook->Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 5));
  CheckOnDisk();
}

TEST_F(EditTest, UndoStepsAreKeptInStepWithTheirPages) {
  // A metadata entry among the given indexes saves no stream; undo still
  // gives every saved page back at its own index.
  Open(4, {QStringLiteral("ComicInfo.xml")});
  FBook->Delete(std::vector<int32_t>{4, 1}, nullptr);
  ASSERT_EQ(FBook->UndoCount(), 1);
  EXPECT_EQ(FBook->UndoHead()->Indexes(), std::vector<int32_t>{1});
  EXPECT_EQ(FBook->UndoHead()->Streams().size(), 1u);
  FBook->Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 4));
}

TEST_F(EditTest, MetadataEntriesKeepTheirNamesThroughEveryRewrite) {
  // Other comic readers look for ComicInfo.xml by name: pages are renamed
  // by number, every other entry keeps its name, deflated.
  Open(11, {QStringLiteral("ComicInfo.xml"), QStringLiteral("extra/notes.nfo")});
  auto pageNames = [](int count, int digits) {
    QStringList names;
    for (int i = 1; i <= count; ++i) names << QStringLiteral("%1.webp").arg(i, digits, 10, QLatin1Char('0'));
    return names;
  };
  const QStringList meta{QStringLiteral("ComicInfo.xml"), QStringLiteral("extra/notes.nfo")};
  FBook->HorizontalFlip({0}, nullptr);
  EXPECT_EQ(FBook->FileNames(), pageNames(11, 2) + meta);
  EXPECT_EQ(FBook->GetFileInfo(11).CompressionMethod, TZipFile::kDeflate);
  FBook->Delete(std::vector<int32_t>{3, 4, 5}, nullptr);  // 10 entries left: still two digits
  EXPECT_EQ(FBook->FileNames(), pageNames(8, 2) + meta);
  FBook->Delete(std::vector<int32_t>{0}, nullptr);  // 9 entries: one digit
  EXPECT_EQ(FBook->FileNames(), pageNames(7, 1) + meta);
  FBook->Insert(std::vector<QByteArray>{PngBytes(TestImage(8, 8, 80))}, 7, nullptr);  // before the metadata
  EXPECT_EQ(FBook->FileCount(), 10);
  EXPECT_EQ(FBook->GetFileName(8), QStringLiteral("ComicInfo.xml"));
  FBook->Undo(nullptr);
  FBook->Undo(nullptr);
  FBook->Undo(nullptr);
  FBook->Undo(nullptr);
  EXPECT_EQ(FBook->FileNames(), pageNames(11, 2) + meta);
  QByteArray info;
  FBook->Read(11, info);
  EXPECT_EQ(info, QByteArray("<ComicInfo/>"));
  CheckOnDisk();
}

TEST_F(EditTest, GroupedEditsAreOneUndoStepThatGivesTheBookBackExactly) {
  // A page split into two: the page replaced by its left half and the
  // right half inserted after it, as one step. Books of 8, 9, 98 and 99
  // pages (with their metadata entry) cross a digit count on the way.
  for (int pages : {4, 8, 9, 10, 98, 99}) {
    SCOPED_TRACE(pages);
    const QString file = Open(pages, {QStringLiteral("ComicInfo.xml")});
    const QStringList names = FBook->FileNames();
    FBook->Invert(0, 1, nullptr);  // an earlier step stays on its own
    FBook->Invert(0, 1, nullptr);
    ASSERT_EQ(FBook->UndoCount(), 2);
    const QStringList before = FBook->FileNames();
    std::vector<QByteArray> contents;
    for (int i = 0; i < FBook->FileCount(); ++i) contents.push_back(FBook->GetStream(i));
    {
      TUndoGroup group(*FBook);
      FBook->SetImage(2, TestImage(8, 24, 90));
      {
        TUndoGroup inner(*FBook);  // nested: still the one step
        FBook->Insert(std::vector<QByteArray>{PngBytes(TestImage(8, 24, 91))}, 3, nullptr);
      }
    }
    ASSERT_EQ(FBook->UndoCount(), 3);
    EXPECT_TRUE(FBook->UndoHead()->IsGroup());
    EXPECT_EQ(FBook->UndoHead()->Steps().size(), 2u);
    EXPECT_EQ(FBook->FileCount(), pages + 2);
    EXPECT_EQ(Seed(2), 90);
    EXPECT_EQ(Seed(3), 91);

    FBook->Undo(nullptr);
    EXPECT_EQ(FBook->UndoCount(), 2);
    EXPECT_EQ(FBook->FileNames(), before);
    EXPECT_EQ(before, names);
    for (int i = 0; i < FBook->FileCount(); ++i) EXPECT_EQ(FBook->GetStream(i), contents[size_t(i)]) << i;
    EXPECT_EQ(FBook->ZipFilename(), file);
  }
}

TEST_F(EditTest, AGroupWithOneEditStaysAPlainStepAndAFailedUndoGoesOnWhereItStopped) {
  Open(6);
  {
    TUndoGroup group(*FBook);
    FBook->Delete(std::vector<int32_t>{1}, nullptr);
  }
  ASSERT_EQ(FBook->UndoCount(), 1);
  EXPECT_FALSE(FBook->UndoHead()->IsGroup());
  FBook->Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 6));

  {
    TUndoGroup group(*FBook);
    FBook->Delete(std::vector<int32_t>{1}, nullptr);
    FBook->Delete(std::vector<int32_t>{3}, nullptr);
    FBook->Rotate({0}, 90, nullptr);
  }
  ASSERT_EQ(FBook->UndoCount(), 1);
  ASSERT_EQ(FBook->UndoHead()->Steps().size(), 3u);
  // The first rewrite of the undo works, the second cannot put the book back.
  int replaced = 0;
  SetRecycleBinHook([&](const QString& f) { return ++replaced < 2 && QFile::remove(f); });
  EXPECT_THROW(FBook->Undo(nullptr), std::runtime_error);
  SetRecycleBinHook(nullptr);
  ASSERT_EQ(FBook->UndoCount(), 1);
  EXPECT_EQ(FBook->UndoHead()->Steps().size(), 2u);  // the rotation is undone
  FBook->Undo(nullptr);
  EXPECT_FALSE(FBook->CanUndo());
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
  FBook->HorizontalFlip({0}, nullptr);
  FBook->VerticalFlip({1}, nullptr);
  FBook->Rotate({2}, 90, nullptr);  // left: the top-left corner goes to the bottom-left
  EXPECT_EQ(markAt(0), 1);
  EXPECT_EQ(markAt(1), 2);
  EXPECT_EQ(markAt(2), 2);
  EXPECT_EQ(FBook->GetImage(2)->size(), QSize(24, 16));
  FBook->Rotate({2}, -90, nullptr);
  EXPECT_EQ(markAt(2), 0);
  EXPECT_EQ(FBook->UndoCount(), 4);
  CheckOnDisk();
  FBook->Undo(nullptr);
  FBook->Undo(nullptr);
  EXPECT_EQ(FBook->GetImage(2)->size(), QSize(16, 24));
}

TEST_F(EditTest, SwapPages) {
  Open(4);
  FBook->Invert(1, 2, nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 2, 1, 3}));
  CheckOnDisk();
  FBook->Invert(3, 3, nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 2, 1, 3}));
  FBook->Undo(nullptr);
  FBook->Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 4));
}

TEST_F(EditTest, InsertPastTheEndInsertsNothingAndRecordsNothing) {
  Open(3);
  FBook->Insert(std::vector<QByteArray>{PngBytes(TestImage(8, 8, 50))}, 7, nullptr);
  EXPECT_EQ(FBook->FileCount(), 3);
  EXPECT_FALSE(FBook->CanUndo());
  FBook->Insert(std::vector<QByteArray>{PngBytes(TestImage(8, 8, 50))}, 3, nullptr);  // after the last
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 1, 2, 50}));
  CheckOnDisk();
}

TEST_F(EditTest, FailedInsertPushesNoStepAndUndoKeepsOriginalPages) {
  Open(4);
  // Nothing in here can be encoded: no page is added and no undo step
  // would delete original pages.
  FBook->Insert(std::vector<QByteArray>{QByteArray("junk"), QByteArray("more junk")}, 1, nullptr);
  EXPECT_EQ(FBook->FileCount(), 4);
  EXPECT_FALSE(FBook->CanUndo());
  // One of two encodes: the step covers exactly one page.
  FBook->Insert(std::vector<QByteArray>{QByteArray("junk"), PngBytes(TestImage(8, 8, 60))}, 1, nullptr);
  EXPECT_EQ(FBook->UndoHead()->Indexes(), std::vector<int32_t>{1});
  FBook->Undo(nullptr);
  EXPECT_EQ(Seeds(), Range(0, 4));
}

TEST_F(EditTest, EditThatCannotReplaceTheBookRecordsNothing) {
  const QString file = Open(4);
  SetRecycleBinHook([](const QString&) { return false; });
  EXPECT_THROW(FBook->Delete(std::vector<int32_t>{0}, nullptr), std::runtime_error);
  SetRecycleBinHook(nullptr);
  EXPECT_FALSE(FBook->CanUndo());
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
    zip.Add(QByteArray("db"), QStringLiteral("sub/Thumbs.db"));
    zip.Add(WebpBytes(TestImage(8, 8, 1)), QStringLiteral("2.webp"), TZipFile::kStored);
    zip.Add(QByteArray("nfo"), QStringLiteral("info.NFO"));
  }
  FBook = std::make_unique<TCbz>(FLog, QString(), -1, -1, nullptr);
  FBook->Open(file, zmRead);
  const QStringList masks = {QStringLiteral("*.db"), QStringLiteral("*.xml"), QStringLiteral("*.nfo"),
                             QStringLiteral("*.txt"), QStringLiteral("*.xls"), QStringLiteral("*.xlsx")};
  QStringList asked;
  EXPECT_EQ(FBook->Delete(masks, true, nullptr, [&](const QString& n) { asked << n; return false; }), QString());
  EXPECT_EQ(asked, (QStringList{QStringLiteral("info.NFO"), QStringLiteral("Thumbs.db")}));
  EXPECT_EQ(FBook->FileCount(), 4);
  EXPECT_EQ(FBook->Delete(masks, true, nullptr, [](const QString&) { return true; }), FBook->ZipFilename());
  EXPECT_EQ(FBook->FileNames(), (QStringList{QStringLiteral("1.webp"), QStringLiteral("2.webp")}));
}

TEST_F(EditTest, InsertFromFiles) {
  Open(2);
  FDir.Write(QStringLiteral("a.jpg"), JpegBytes(TestImage(16, 24, 70)));
  FBook->Insert(QStringList{FDir.Path(QStringLiteral("a.jpg"))}, 1, nullptr);
  EXPECT_EQ(Seeds(), (std::vector<int>{0, 70, 1}));
  EXPECT_THROW(FBook->Insert(QStringList{FDir.Path(QStringLiteral("missing.jpg"))}, 0, nullptr), std::runtime_error);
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
  FBook->Delete(std::vector<int32_t>{0}, nullptr);
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {0, 0}}));
}

}  // namespace
