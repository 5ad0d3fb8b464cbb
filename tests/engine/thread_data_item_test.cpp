#include "engine/thread_data_item.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/thread_data_pool.h"
#include "engine_test_support.h"

namespace {

std::optional<QByteArray> Bytes(const char* s) { return QByteArray(s); }

// The pending items, as both counts tell them.
int Pending(const TThreadDataItem& q) {
  int in = 0, out = 0;
  q.Stats(in, out);
  EXPECT_EQ(q.InCount(), in);
  return in;
}

TEST(ThreadDataItem, NewQueueRefusesItemsUntilCleared) {
  TThreadDataItem q;
  q.AddItem(Bytes("x"), {}, {opConvert}, dtMeta, -1, "a.xml");
  EXPECT_EQ(Pending(q), 0);
  q.ClearLists();
  q.AddItem(Bytes("x"), {}, {opConvert}, dtMeta, -1, "a.xml");
  EXPECT_EQ(Pending(q), 1);
  q.Disable();
  q.AddItem(Bytes("y"), {}, {opConvert}, dtMeta, -1, "b.xml");
  int32_t index = 7;
  EXPECT_EQ(q.GetIn(index).Generation, 0u);  // disabled: nothing handed out
  EXPECT_EQ(index, 7);
}

TEST(ThreadDataItem, LowestIndexFirstAndResultsByIndex) {
  TThreadDataItem q;
  q.ClearLists();
  for (int i : {2, 0, 1}) q.AddItem(Bytes("p"), i, {}, {opConvert}, dtMeta, -1, QString());
  EXPECT_THROW(q.AddItem(Bytes("p"), 1, {}, {opConvert}, dtMeta, -1, QString()), std::invalid_argument);
  EXPECT_EQ(Pending(q), 3);
  std::vector<TDataRec> taken;
  for (int expected : {0, 1, 2}) {
    int32_t index = -1;
    taken.push_back(q.GetIn(index));
    EXPECT_EQ(index, expected);
    EXPECT_EQ(taken.back().Index, expected);
  }
  int32_t untouched = 42;
  TDataRec empty = q.GetIn(untouched);
  EXPECT_EQ(untouched, 42);
  EXPECT_FALSE(empty.Stream.has_value());
  EXPECT_EQ(empty.DataType, dtImage);
  // Taken but not collected: not empty although both lists are.
  EXPECT_FALSE(q.Empty());
  EXPECT_EQ(q.Working(), 3);
  EXPECT_TRUE(q.HasItem(1));

  int puts = 0;
  EXPECT_FALSE(q.OnPutData());
  q.SetOnPutData([&](int32_t, const std::optional<QByteArray>&) { ++puts; });
  ASSERT_TRUE(q.OnPutData());
  q.OnPutData()(0, std::nullopt);  // the handler read back is the one set
  EXPECT_EQ(puts, 1);
  puts = 0;
  TDataRec out;
  EXPECT_FALSE(q.GetOut(0, out));
  q.Put(std::move(taken[2]));
  q.Put(std::move(taken[0]));
  EXPECT_EQ(puts, 2);
  EXPECT_TRUE(q.GetOut(0, out));
  EXPECT_EQ(out.Index, 0);
  EXPECT_FALSE(q.GetOut(1, out));
  q.Put(std::move(taken[1]));
  EXPECT_TRUE(q.GetOut(1, out));
  EXPECT_TRUE(q.GetOut(2, out));
  EXPECT_TRUE(q.Empty());
  EXPECT_FALSE(q.HasItem(1));
}

TEST(ThreadDataItem, ClearListsRestartsNumberingAndDropsLateResults) {
  TThreadDataItem q;
  q.ClearLists();
  q.AddItem(Bytes("old0"), {}, {opConvert}, dtMeta, -1, QString());
  q.AddItem(Bytes("old1"), {}, {opConvert}, dtMeta, -1, QString());
  int32_t index;
  TDataRec late = q.GetIn(index);
  ASSERT_TRUE(late.Abandoned);
  EXPECT_FALSE(late.Abandoned->load());
  q.ClearLists();  // the next book
  EXPECT_TRUE(late.Abandoned->load());
  EXPECT_EQ(q.Working(), 0);
  EXPECT_EQ(Pending(q), 0);
  q.AddItem(Bytes("new0"), {}, {opConvert}, dtMeta, -1, QString());
  // The old book's result for index 0 comes back late: dropped.
  q.Put(std::move(late));
  TDataRec out;
  EXPECT_FALSE(q.GetOut(0, out));
  TDataRec fresh = q.GetIn(index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(*fresh.Stream, "new0");
}

TEST(ThreadDataItem, ImageTypeToldWhenUnset) {
  TThreadDataItem q;
  q.ClearLists();
  q.AddItem(PngBytes(TestImage(8, 8, 1)), {}, {opConvert}, dtImage, -1, QString());
  q.AddItem(Bytes("<xml/>"), {}, {opConvert}, dtMeta, -1, "ComicInfo.xml");
  int32_t index;
  EXPECT_EQ(q.GetIn(index).ImgType, 13);  // PNG
  EXPECT_EQ(q.GetIn(index).ImgType, -1);
}

TEST(ThreadDataPool, ThreadCountFollowsProcessorsAndOption) {
  EXPECT_EQ(TThreadDataPool::WantedThreads(true, 8), 8);
  EXPECT_EQ(TThreadDataPool::WantedThreads(false, 8), 4);
  EXPECT_EQ(TThreadDataPool::WantedThreads(true, 1), 1);
  EXPECT_EQ(TThreadDataPool::WantedThreads(false, 1), 2);

  {
    TThreadDataPool pool(QString(), 2, nullptr, true, 8);
    EXPECT_EQ(pool.NbWorkers(), 8);
    pool.SetPerfs(false);
    EXPECT_EQ(pool.NbWorkers(), 4);
    EXPECT_EQ(pool.PoolSize(), 2);
    EXPECT_EQ(pool.AddPool(), 2);
    EXPECT_NE(pool.GetPool(2), nullptr);
    EXPECT_EQ(pool.GetPool(3), nullptr);
    EXPECT_FALSE(pool.GetPool(0)->Enabled());
  }
}


TEST(ThreadDataItem, HeldItemsOfAnAbandonedBookAreWaitedFor) {
  // An item a conversion thread still holds when the book is abandoned is
  // counted until it is handed back, even though its result is dropped.
  TThreadDataItem q;
  q.ClearLists();
  q.AddItem(Bytes("a"), {}, {opConvert}, dtMeta, -1, "a.xml");
  int32_t index = -1;
  TDataRec held = q.GetIn(index);
  q.ClearLists();
  EXPECT_EQ(q.Held(), 1);
  EXPECT_FALSE(q.WaitForHeldItems(std::chrono::milliseconds(1), nullptr));
  std::thread late([&] { q.Put(std::move(held)); });
  EXPECT_TRUE(q.WaitForHeldItems(std::chrono::seconds(20), nullptr));
  late.join();
  EXPECT_EQ(q.Held(), 0);
  EXPECT_TRUE(q.Empty());  // the late result did not land in the new book
}


TEST(ThreadDataItem, BytesInFlightAreBoundedPerBookAndInTotal) {
  // The queues of one pool share a byte count.
  auto counter = std::make_shared<std::atomic<int64_t>>(0);
  TThreadDataItem q;
  q.SetByteCounter(counter);
  q.ClearLists();
  const int64_t base = q.TotalBytes();
  q.AddItem(QByteArray(60, 'a'), {}, {opConvert}, dtImage, -1, QString());
  q.AddItem(QByteArray(30, 'b'), {}, {opConvert}, dtImage, -1, QString());
  EXPECT_EQ(q.Bytes(), 90);
  EXPECT_EQ(q.TotalBytes() - base, 90);
  // Taken by a conversion thread, the bytes still count; the result counts
  // with its own size until the worker collects it.
  int32_t index = -1;
  TDataRec rec = q.GetIn(index);
  EXPECT_EQ(q.Bytes(), 90);
  rec.Stream = QByteArray(10, 'w');
  q.Put(std::move(rec));
  EXPECT_EQ(q.Bytes(), 40);
  // Under both limits: no wait. Over the book's limit with work left to
  // convert: the reader waits until the worker has made room.
  q.WaitForRoom(50, 100, 1 << 30, {});
  std::atomic<int64_t> seen{-1};
  std::thread reader([&] {
    q.WaitForRoom(80, 100, 1 << 30, {});
    seen = q.Bytes();
  });
  TDataRec out;
  ASSERT_TRUE(q.GetOut(0, out));
  rec = q.GetIn(index);
  rec.Stream = QByteArray(5, 'w');
  q.Put(std::move(rec));
  ASSERT_TRUE(q.GetOut(1, out));
  reader.join();
  EXPECT_LE(seen.load() + 80, 100);
  // With nothing left to convert (a result waiting for an earlier page) a
  // book may always add one more item, so it never stalls.
  q.AddItem(QByteArray(70, 'c'), {}, {opConvert}, dtImage, -1, QString());
  rec = q.GetIn(index);
  q.Put(std::move(rec));
  q.WaitForRoom(80, 100, 1 << 30, {});
  // Every queue's bytes count against the total.
  TThreadDataItem other;
  other.SetByteCounter(counter);
  other.ClearLists();
  other.AddItem(QByteArray(50, 'd'), {}, {opConvert}, dtImage, -1, QString());
  seen = -1;
  std::thread second([&] {
    other.WaitForRoom(10, 1000, base + 100, {});
    seen = q.TotalBytes() - base;
  });
  ASSERT_TRUE(q.GetOut(2, out));
  second.join();
  EXPECT_LE(seen.load() + 10, 100);
  other.ClearLists();
  q.ClearLists();
  EXPECT_EQ(q.Bytes(), 0);
  EXPECT_EQ(q.TotalBytes(), base);
}

}  // namespace
