// Thumbnails: sizes, the order of the pass, the cache across edits, empty
// books, pages that cannot be decoded, and stopping.

#include "engine/stamp_thread.h"

#include <gtest/gtest.h>

#include "engine/cbz.h"
#include "engine_test_support.h"
#include "foundation/timings.h"

#include <QElapsedTimer>

namespace {

// Each expected size matches scaling both sides by the smaller of boxW/w and boxH/h. For example,
// 1000x2000 in 100x150 scales by 0.075 to 75x150, and 3000x10 in 115x155 scales by about 0.038, so
// a height of 0.38 rounds to 0.
TEST(StampSize, FitsTheBoxWithTiesToEven) {
  struct Case {
    int w, h, boxW, boxH, outW, outH;
  };
  const Case cases[] = {
      {1000, 2000, 100, 150, 75, 150}, {2000, 1000, 100, 150, 100, 50}, {500, 500, 100, 50, 50, 50},
      {1, 4, 100, 10, 2, 10},          // 2.5 rounds to 2
      {3, 4, 100, 10, 8, 10},          // 7.5 rounds to 8
      {1240, 1754, 115, 155, 110, 155}, {1754, 1240, 115, 155, 115, 81},
      {10, 3000, 115, 155, 1, 155},     {3000, 10, 115, 155, 115, 0},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    StampSize(c.w, c.h, c.boxW, c.boxH, w, h);
    EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
  }
}

// Collects the reports in the order they arrive. An index of -1 marks the end of a pass, so Ended
// holds only once the latest report is that marker.
struct Reports {
  std::vector<int32_t> Indexes;
  std::vector<int32_t> Ids;
  TStampReadyEvent Event() {
    return [this](int32_t id, int32_t index) {
      Ids.push_back(id);
      Indexes.push_back(index);
    };
  }
  bool Ended() const { return !Indexes.empty() && Indexes.back() == -1; }
};

TEST(StampThread, PassRunsInwardsFromBothEnds) {
  EnsureCoreApplication();
  TScratch dir;
  MakeBook(dir.Path(QStringLiteral("b.cbz")), 5);
  Reports r;
  TCbz book(std::make_shared<TMemoryLog>(), QString(), 10, 20, r.Event());
  book.Open(dir.Path(QStringLiteral("b.cbz")), zmRead);
  ASSERT_TRUE(PumpUntil([&] { return r.Ended(); }));
  EXPECT_EQ(r.Indexes, (std::vector<int32_t>{0, 4, 1, 3, 2, -1}));
  // Every report of one pass carries the same id as the first.
  EXPECT_TRUE(std::all_of(r.Ids.begin(), r.Ids.end(), [&](int32_t id) { return id == r.Ids[0]; }));
  EXPECT_EQ(book.Thumbnails().Count(), 5);
  EXPECT_EQ(book.Thumbnails().Get(0).size(), QSize(10, 15));  // 16 x 24 pages in a 10 x 20 box
  book.Close();
  EXPECT_EQ(book.Thumbnails().Count(), 0);
}

TEST(StampThread, EditsKeepAndRenumberStamps) {
  EnsureCoreApplication();
  TScratch dir;
  MakeBook(dir.Path(QStringLiteral("b.cbz")), 10);
  Reports r;
  TCbz book(std::make_shared<TMemoryLog>(), QString(), 10, 20, r.Event());
  book.Open(dir.Path(QStringLiteral("b.cbz")), zmRead);
  ASSERT_TRUE(PumpUntil([&] { return r.Ended(); }));
  std::vector<QImage> before;
  for (int i = 0; i < 10; ++i) before.push_back(book.Thumbnails().Get(i));
  r.Indexes.clear();
  // Deleting pages 2 and 8 of 10 leaves 8 pages. Old page 3 becomes page 2 and old page 9 becomes
  // page 7, as the from table lists.
  book.Edits().Delete(std::vector<int32_t>{2, 8}, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return r.Ended(); }));
  // Every kept stamp followed its page; nothing had to be made again.
  EXPECT_EQ(r.Indexes, std::vector<int32_t>{-1});
  const int from[] = {0, 1, 3, 4, 5, 6, 7, 9};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(book.Thumbnails().Get(k), before[from[k]]) << k;
  // A replacement drops only the changed page's stamp.
  r.Indexes.clear();
  // A 30x10 page in the 10x20 box scales by a third to 10x3.33, and that is kept as 10x3.
  book.Edits().SetImage(3, TestImage(30, 10, 77));
  ASSERT_TRUE(PumpUntil([&] { return r.Ended(); }));
  EXPECT_EQ(r.Indexes, (std::vector<int32_t>{3, -1}));
  EXPECT_EQ(book.Thumbnails().Get(3).size(), QSize(10, 3));
}

TEST(StampThread, EmptyBookReportsTheEndOnlyWhenClosed) {
  EnsureCoreApplication();
  TScratch dir;
  MakeBook(dir.Path(QStringLiteral("e.cbz")), 0);
  Reports r;
  TCbz book(std::make_shared<TMemoryLog>(), QString(), 10, 20, r.Event());
  book.Open(dir.Path(QStringLiteral("e.cbz")), zmRead);
  // A predicate that never holds just runs events for 50 ms, which gives the thread time to report
  // if it were going to.
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(r.Indexes.empty());
  book.Close();
  ASSERT_TRUE(PumpUntil([&] { return r.Ended(); }));
}

TEST(StampThread, UndecodablePageGetsAnEmptyStamp) {
  EnsureCoreApplication();
  TScratch dir;
  {
    TZipFile zip;
    zip.Open(dir.Path(QStringLiteral("b.cbz")), zmWrite);
    zip.Add(WebpBytes(TestImage(16, 24, 1)), QStringLiteral("1.webp"), TZipFile::kStored);
    // The data only starts like a WebP file and cannot be decoded. The page still gets a slot and
    // a report; only its stamp is a null image.
    zip.Add(QByteArray("RIFF\x10\0\0\0WEBPVP8 broken", 23), QStringLiteral("2.webp"), TZipFile::kStored);
  }
  Reports r;
  TCbz book(std::make_shared<TMemoryLog>(), QString(), 10, 20, r.Event());
  book.Open(dir.Path(QStringLiteral("b.cbz")), zmRead);
  ASSERT_TRUE(PumpUntil([&] { return r.Ended(); }));
  EXPECT_EQ(r.Indexes, (std::vector<int32_t>{0, 1, -1}));
  EXPECT_EQ(book.Thumbnails().Count(), 2);
  EXPECT_TRUE(book.Thumbnails().Get(1).isNull());
}

TEST(StampThread, StopInTheMiddleStillReportsTheEnd) {
  EnsureCoreApplication();
  TScratch dir;
  MakeBook(dir.Path(QStringLiteral("b.cbz")), 40);
  Reports r;
  TCbz book(std::make_shared<TMemoryLog>(), QString(), 10, 20, r.Event());
  book.Open(dir.Path(QStringLiteral("b.cbz")), zmRead);
  // Closing straight after Open cuts the pass short. The bound allows at most one report for each
  // of the 40 pages plus the end marker.
  book.Close();
  ASSERT_TRUE(PumpUntil([&] { return r.Ended(); }));
  EXPECT_LT(r.Indexes.size(), 42u);
}

TEST(StampThread, PauseAfterAStampDoesNotHoldTheLock) {
  EnsureCoreApplication();
  TScratch dir;
  MakeBook(dir.Path(QStringLiteral("b.cbz")), 3);
  Reports r;
  // GlobalTimings is shared by every test in the process, so the old pause is saved here and put
  // back at the end.
  const int saved = GlobalTimings().StampMadeSleepMs;
  // A pause far longer than the bound below; Close ends it early.
  GlobalTimings().StampMadeSleepMs = 20000;
  TCbz book(std::make_shared<TMemoryLog>(), QString(), 10, 20, r.Event());
  book.Open(dir.Path(QStringLiteral("b.cbz")), zmRead);
  ASSERT_TRUE(PumpUntil([&] { return !r.Indexes.empty(); }));
  // The thread is in its pause now; the viewer reads the cache at once.
  QElapsedTimer t;
  t.start();
  // If the pause held the cache's lock, these reads would wait up to 20 s; the 5 s bound tells the
  // two cases apart.
  EXPECT_GE(book.Thumbnails().Count(), 1);
  EXPECT_FALSE(book.Thumbnails().Get(0).isNull());
  EXPECT_LT(t.elapsed(), 5000);
  book.Close();  // wakes the thread from its pause
  GlobalTimings().StampMadeSleepMs = saved;
}

TEST(StampThread, NoThumbnailsWithoutABox) {
  TScratch dir;
  MakeBook(dir.Path(QStringLiteral("b.cbz")), 3);
  // A -1 box and no report handler mean no stamps are made, so the cache stays empty and Get(0)
  // gives a null image.
  TCbz book(std::make_shared<TMemoryLog>(), QString(), -1, -1, nullptr);
  book.Open(dir.Path(QStringLiteral("b.cbz")), zmRead);
  EXPECT_TRUE(book.Thumbnails().Get(0).isNull());
  EXPECT_EQ(book.Thumbnails().Count(), 0);
}

}  // namespace
