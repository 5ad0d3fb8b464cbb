// The page-operations thread: split and crop over several books, the
// " copy" backups, cancel, failing requests, the remaining-time text, and
// the image operations it uses.

#include "engine/thread_do_operations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QThread>

#include "engine/cbz.h"
#include "engine/image_ops.h"
#include "engine_test_support.h"
#include "foundation/timings.h"
#include "foundation/ui_strings.h"

namespace {

// What the thread reported: each finished book with its success flag, each error with its message,
// and each progress position, maximum and text.
struct Found {
  std::vector<std::pair<QString, bool>> Files;
  std::vector<std::pair<QString, QString>> Errors;
  std::vector<std::tuple<int, int, QString>> Progress;
};

// A page: white margins around a coloured block.
QImage FramedPage(int w, int h, int seed) {
  // The coloured block is w-10 by h-7 and placed at (4,3), so the margins are 4 left, 6 right, 3
  // top and 4 bottom. A 30x30 page has a 20x23 block, and that is the size cropping must give.
  QImage page(w, h, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  p.drawImage(4, 3, TestImage(w - 10, h - 7, seed));
  return page;
}

// Pages are stored under the names 1.webp to n.webp and followed by one metadata entry, so a book
// of n pages has n+1 entries; 5 pages give the 6 entries checked for "A copy.cbz".
void MakeImageBook(const QString& file, int pages, int w, int h) {
  TZipFile zip;
  zip.Open(file, zmWrite);
  for (int i = 0; i < pages; ++i)
    zip.Add(WebpBytes(FramedPage(w, h, i)), QStringLiteral("%1.webp").arg(i + 1), TZipFile::kStored);
  zip.Add(QByteArray("<ComicInfo/>"), QStringLiteral("ComicInfo.xml"));
  zip.SetComment(BookComment());
}

// The settings the window gives the thread: its progress words.
std::shared_ptr<const TSharedEngineSettings> TextSettings() {
  auto settings = std::make_shared<TSharedEngineSettings>();
  TEngineSettings value;
  value.Texts = CurrentUiTexts();
  settings->Set(value);
  return settings;
}

class OperationsTest : public ::testing::Test {
 protected:
  TScratch FDir;
  TOperationList FList;
  Found FFound;
  std::unique_ptr<TThreadDoOperations> FThread;

  // The thread starts work as soon as it is constructed, so FList must already hold its requests.
  // The progress handler keeps only the position, maximum and text.
  void Start() {
    EnsureCoreApplication();
    FThread = std::make_unique<TThreadDoOperations>(
        &FList, FDir.Path(QStringLiteral("tmp")),
        [this](const QString& f, bool ok) { FFound.Files.emplace_back(f, ok); },
        std::make_shared<TMemoryLog>(),
        [this](QObject*, int32_t, int32_t pos, int32_t max, const QString& msg) {
          FFound.Progress.emplace_back(pos, max, msg);
        },
        TextSettings());
    FThread->SetOnError([this](const QString& f, const QString& m) { FFound.Errors.emplace_back(f, m); });
  }
  // Counts successes, failures and errors together, because a failed request can be reported as an
  // error instead of a file.
  bool WaitFor(size_t done) {
    return PumpUntil([&] { return FFound.Files.size() + FFound.Errors.size() >= done; }, 20000);
  }
  // The thread holds FList and writes into FFound, so it is destroyed first.
  void TearDown() override { FThread.reset(); }
};

TEST_F(OperationsTest, SplitAndCropTwoBooksKeepCopies) {
  QDir().mkpath(FDir.Path(QStringLiteral("tmp")));
  MakeImageBook(FDir.Path(QStringLiteral("A.cbz")), 5, 41, 20);
  MakeImageBook(FDir.Path(QStringLiteral("B.cbz")), 3, 30, 30);
  // Since "B copy.cbz" already exists, B's backup goes to "B copy copy.cbz" and the older file is
  // left alone.
  MakeBook(FDir.Path(QStringLiteral("B copy.cbz")), 1);  // an older backup is in the way
  FList.Add({FDir.Path(QStringLiteral("A.cbz")), {opSplit}});
  FList.Add({FDir.Path(QStringLiteral("B.cbz")), {opCropBorders}});
  Start();
  ASSERT_TRUE(WaitFor(2));
  EXPECT_TRUE(FFound.Errors.empty());
  ASSERT_EQ(FFound.Files.size(), 2u);
  EXPECT_EQ(FFound.Files[0], std::make_pair(FDir.Path(QStringLiteral("A.cbz")), true));
  EXPECT_EQ(FList.Count(), 0);
  EXPECT_EQ(FDir.Files(), (QStringList{QStringLiteral("A copy.cbz"), QStringLiteral("A.cbz"),
                                       QStringLiteral("B copy copy.cbz"), QStringLiteral("B copy.cbz"),
                                       QStringLiteral("B.cbz")}));
  EXPECT_EQ(EntryNames(FDir.Path(QStringLiteral("A copy.cbz"))).size(), 6);
  // Split: 5 pages -> 10 pages of 20 columns (the odd 41st column dropped),
  // named with the digits of twice the page count; metadata gives no page.
  TCbz a(std::make_shared<TMemoryLog>(), QString(), -1, -1, nullptr);
  a.Open(FDir.Path(QStringLiteral("A.cbz")), zmRead);
  ASSERT_EQ(a.Zip().FileCount(), 10);
  EXPECT_EQ(a.Zip().GetFileName(0), QStringLiteral("01.webp"));
  // The 41 columns give two halves of 20 columns each.
  EXPECT_EQ(a.GetImage(0)->size(), QSize(20, 20));
  EXPECT_EQ(a.GetImage(1)->size(), QSize(20, 20));
  // The left half keeps the white margin on its left, the right half on its right.
  EXPECT_GT(qRed(a.GetImage(0)->pixel(0, 10)), 230);
  EXPECT_GT(qRed(a.GetImage(1)->pixel(19, 10)), 230);
  a.Close();
  // Crop: the white frame is gone.
  TCbz b(std::make_shared<TMemoryLog>(), QString(), -1, -1, nullptr);
  b.Open(FDir.Path(QStringLiteral("B.cbz")), zmRead);
  ASSERT_EQ(b.Zip().FileCount(), 3);
  EXPECT_EQ(b.GetImage(0)->size(), QSize(20, 23));
  b.Close();
  if (HaveTool(QStringLiteral("unzip")) && HaveTool(QStringLiteral("dwebp"))) {
    EXPECT_EQ(CheckBookWithTools(FDir.Path(QStringLiteral("A.cbz"))), QString());
    EXPECT_EQ(CheckBookWithTools(FDir.Path(QStringLiteral("B.cbz"))), QString());
  }
  // Work files in the temporary folder are removed once the books are written.
  EXPECT_TRUE(QDir(FDir.Path(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());
  const QString& msg = std::get<2>(FFound.Progress.front());
  // The first progress text names the book and already carries the remaining-time label.
  EXPECT_TRUE(msg.startsWith(SProcessingFile + QStringLiteral("A.cbz (") + SETA)) << msg.toStdString();
}

TEST_F(OperationsTest, FailingRequestIsReportedAndTheNextOneRuns) {
  MakeImageBook(FDir.Path(QStringLiteral("ok.cbz")), 2, 20, 20);
  FDir.Write(QStringLiteral("bad.cbz"), "not a zip");
  // Three requests: a missing file, a file that is not a ZIP, and a good book. The first two fail
  // without stopping the third.
  FList.Add({FDir.Path(QStringLiteral("missing.cbz")), {opSplit}});
  FList.Add({FDir.Path(QStringLiteral("bad.cbz")), {opCropBorders}});
  FList.Add({FDir.Path(QStringLiteral("ok.cbz")), {opSplit, opDeleteFile}});
  Start();
  ASSERT_TRUE(WaitFor(3));
  EXPECT_EQ(FFound.Errors.size(), 2u);
  ASSERT_EQ(FFound.Files.size(), 1u);
  EXPECT_TRUE(FFound.Files[0].second);
  // opDeleteFile: no copy kept, the source went to the trash.
  EXPECT_EQ(FDir.Files(), (QStringList{QStringLiteral("bad.cbz"), QStringLiteral("ok.cbz")}));
  // The two source pages are split into four entries.
  EXPECT_EQ(EntryNames(FDir.Path(QStringLiteral("ok.cbz"))).size(), 4);
}

// The thread starts in the constructor and may fail a request before the
// creator sets the error handler; the report must still reach the handler.
TEST_F(OperationsTest, FailureBeforeTheHandlerIsSetIsStillReported) {
  EnsureCoreApplication();
  FList.Add({FDir.Path(QStringLiteral("missing.cbz")), {opSplit}});
  FThread = std::make_unique<TThreadDoOperations>(
      &FList, FDir.Path(QStringLiteral("tmp")),
      [this](const QString& f, bool ok) { FFound.Files.emplace_back(f, ok); }, std::make_shared<TMemoryLog>(),
      nullptr);
  // Wait without running events until the thread has dropped the request.
  QElapsedTimer timer;
  timer.start();
  while (FList.Count() > 0 && timer.elapsed() < 20000) QThread::msleep(1);
  ASSERT_EQ(FList.Count(), 0);
  FThread->SetOnError([this](const QString& f, const QString& m) { FFound.Errors.emplace_back(f, m); });
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(FFound.Errors[0].first, FDir.Path(QStringLiteral("missing.cbz")));
}

TEST_F(OperationsTest, FailureAfterTheBookIsWrittenKeepsTheNextRequest) {
  MakeImageBook(FDir.Path(QStringLiteral("D.cbz")), 2, 20, 20);
  MakeImageBook(FDir.Path(QStringLiteral("E.cbz")), 2, 20, 20);
  // The trash refuses D: D stays as it was, E is still processed.
  SetRecycleBinHook([](const QString& f) { return !f.endsWith(QStringLiteral("D.cbz")); });
  FList.Add({FDir.Path(QStringLiteral("D.cbz")), {opSplit, opDeleteFile}});
  FList.Add({FDir.Path(QStringLiteral("E.cbz")), {opSplit}});
  Start();
  ASSERT_TRUE(WaitFor(2));
  SetRecycleBinHook(nullptr);
  ASSERT_EQ(FFound.Errors.size(), 1u);
  EXPECT_EQ(FFound.Errors[0].first, FDir.Path(QStringLiteral("D.cbz")));
  ASSERT_EQ(FFound.Files.size(), 1u);
  EXPECT_EQ(FFound.Files[0].first, FDir.Path(QStringLiteral("E.cbz")));
  // D.cbz still has its 2 pages and metadata, so its split result was not put in its place.
  EXPECT_EQ(EntryNames(FDir.Path(QStringLiteral("D.cbz"))).size(), 3);
  EXPECT_EQ(EntryNames(FDir.Path(QStringLiteral("E.cbz"))).size(), 4);
}

TEST_F(OperationsTest, CancelLeavesTheSourceUntouched) {
  QDir().mkpath(FDir.Path(QStringLiteral("tmp")));
  MakeImageBook(FDir.Path(QStringLiteral("C.cbz")), 30, 20, 20);
  QFile f(FDir.Path(QStringLiteral("C.cbz")));
  f.open(QIODevice::ReadOnly);
  const QByteArray before = f.readAll();
  f.close();
  const int saved = GlobalTimings().OperationsPageSleepMs;
  // A 30 ms pause on each page makes the 30-page book take long enough for Cancel to arrive
  // mid-book, after 3 progress reports.
  GlobalTimings().OperationsPageSleepMs = 30;
  FList.Add({FDir.Path(QStringLiteral("C.cbz")), {opCropBorders}});
  Start();
  ASSERT_TRUE(PumpUntil([&] { return FFound.Progress.size() >= 3; }));
  FThread->Cancel();
  ASSERT_TRUE(WaitFor(1));
  GlobalTimings().OperationsPageSleepMs = saved;
  // A cancelled book is reported as not done, no backup copy is left, and the source bytes are
  // unchanged.
  EXPECT_FALSE(FFound.Files[0].second);
  EXPECT_EQ(FDir.Files(), QStringList{QStringLiteral("C.cbz")});
  f.open(QIODevice::ReadOnly);
  EXPECT_EQ(f.readAll(), before);
  EXPECT_TRUE(QDir(FDir.Path(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());
}

TEST(EtaText, Shapes) {
  InitUiStringsFor(QStringLiteral("C"));
  struct Case {
    int64_t elapsed;
    int i, n;
    QString text;
  };
  // The expected texts fit the time per finished item multiplied by the items still left. For
  // example, 4000 ms after item 1 of 30 is 2000 ms per item times 28, which gives 56 sec. 25000 ms
  // at item 4 of 25 is 5000 times 20, or 100 s, which gives 01:40. With item 0 after one second
  // the text is only the calculating word, but item 0 after an hour still gives an estimate.
  const Case cases[] = {
      {1000, 0, 30, SETA + SCalculating},
      {4000, 1, 30, SETA + QStringLiteral(" 56 sec")},
      {10000, 4, 25, SETA + QStringLiteral(" 40 sec")},
      {25000, 4, 25, SETA + QStringLiteral(" 01:40")},
      {3600000, 0, 10, SETA + QStringLiteral(" 09:00:00")},
      {5, 9, 10, SETA + QStringLiteral(" 00 sec")},
      // Milliseconds times items left past 32 bits: no wrap to a negative or
      // a small estimate.
      {200000000, 0, 20, SETA + QStringLiteral(" 1055:33:20")},
  };
  const TEngineTexts texts = CurrentUiTexts();
  for (const Case& c : cases) EXPECT_EQ(TThreadDoOperations::EtaText(texts, c.elapsed, c.i, c.n), c.text) << c.i;
}

TEST(ImageOps, EmptyImagesAreRefused) {
  QImage empty;
  EXPECT_THROW(CropBorders(empty), std::invalid_argument);
  EXPECT_THROW(SplitImage(empty), std::invalid_argument);
  EXPECT_THROW(FlipBitmap(empty, 0), std::invalid_argument);
  EXPECT_THROW(RotateBitmap(empty, 90), std::invalid_argument);
  QImage thin(1, 5, QImage::Format_RGB32);
  // An image one column wide has no two halves to split into.
  EXPECT_THROW(SplitImage(thin), std::invalid_argument);
}

TEST(ImageOps, SplitOddWidthAndCropTolerance) {
  QImage page(1001, 4, QImage::Format_RGB32);
  page.fill(Qt::red);
  // Column 1000 of the 1001 is blue; it is the odd column that gets dropped.
  page.setPixel(1000, 0, qRgb(0, 0, 255));
  auto [left, right] = SplitImage(page);
  EXPECT_EQ(left.size(), QSize(500, 4));
  EXPECT_EQ(right.size(), QSize(500, 4));
  EXPECT_EQ(right.pixel(499, 0), qRgb(255, 0, 0));  // the last column is not copied

  QImage framed(20, 10, QImage::Format_RGB32);
  // Each channel here is within 10 of 255. The pixel at (5,2) has red 244, which is 11 away, so it
  // counts as content.
  framed.fill(qRgb(246, 250, 255));  // within 10 of white: background
  framed.setPixel(5, 2, qRgb(244, 255, 255));
  framed.setPixel(12, 7, qRgb(0, 0, 0));
  CropBorders(framed);
  // The content pixels (5,2) and (12,7) bound a box 8 columns wide (5 to 12) and 6 rows high (2 to
  // 7).
  EXPECT_EQ(framed.size(), QSize(8, 6));
  QImage white(7, 7, QImage::Format_RGB32);
  white.fill(Qt::white);
  CropBorders(white);
  // An image with no content at all keeps its size.
  EXPECT_EQ(white.size(), QSize(7, 7));
}

}  // namespace

// The tree asks whether a book waits in the list anywhere, not only first.
TEST(OperationListTest, ContainsLooksAtEveryRequestWithCaseFolded) {
  TOperationList list;
  EXPECT_FALSE(list.Contains("/books/a.cbz"));
  list.Add(TOperationRec{"/books/a.cbz", TImgOperations{opSplit}});
  list.Add(TOperationRec{"/books/B.cbz", TImgOperations{opCropBorders}});
  EXPECT_TRUE(list.Contains("/books/a.cbz"));
  // The path was added as "/books/B.cbz"; the lower-case query still finds it.
  EXPECT_TRUE(list.Contains("/books/b.cbz"));
  EXPECT_FALSE(list.Contains("/books/c.cbz"));
  list.RemoveFirst();
  // Once the first request is removed, its book is no longer found.
  EXPECT_FALSE(list.Contains("/books/a.cbz"));
}
