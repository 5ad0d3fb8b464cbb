/*
 * Implements the per-book encoding queue and its byte bookkeeping. An item moves from FInList
 * (AddItem) to FTaken (GetIn) to FOutList (Put) and leaves through GetOut. Each operation on the
 * lists holds the queue's re-entrant lock. At each step TQueueBytes moves the item's size between
 * its pending, taken and converted tallies and mirrors the net change into the counter shared by
 * the pool. ClearLists starts a new generation and a fresh abandonment flag, so Put drops late
 * results of the previous book. Changes notify FChanged so the Wait methods re-check their
 * conditions, and AddItem also raises the pool's work signal.
 */
#include "engine/thread_data_item.h"

#include <stdexcept>
#include <string>

#include "engine/cbz.h"
#include "engine/work_signal.h"

namespace {

// A missing stream (a PDF page or a failed conversion) counts as 0 bytes, so it moves no tally.
int64_t SizeOf(const std::optional<QByteArray>& Stream) { return Stream ? int64_t(Stream->size()) : 0; }

}  // namespace

void TQueueBytes::SetCounter(std::shared_ptr<std::atomic<int64_t>> Counter) { FPool = std::move(Counter); }

void TQueueBytes::Add(int64_t Bytes) {
  FIn += Bytes;
  FPool->fetch_add(Bytes);
}

// The pool counter is not touched: the bytes are still held, only now by a conversion thread.
void TQueueBytes::Take(int64_t Bytes) {
  FIn -= Bytes;
  FTaken += Bytes;
}

// The pool moves by the difference. Example: a 3000000-byte page returned as 800000 bytes lowers
// FTaken by 3000000, raises FOut by 800000 and lowers the pool by 2200000.
void TQueueBytes::PutResult(int64_t Taken, int64_t Result) {
  FTaken -= Taken;
  FOut += Result;
  FPool->fetch_add(Result - Taken);
}

void TQueueBytes::Collect(int64_t Bytes) {
  FOut -= Bytes;
  FPool->fetch_sub(Bytes);
}

// Only this queue's own share leaves the shared counter, so the other queues' bytes in the pool
// total stay right.
void TQueueBytes::Clear() {
  FPool->fetch_sub(Own());
  FIn = FTaken = FOut = 0;
}

// Reads the shared atomic without the queue lock, so the value may already have moved when it is
// used.
int64_t TThreadDataItem::TotalBytes() const { return FBytes.Pool(); }

void TThreadDataItem::SetByteCounter(std::shared_ptr<std::atomic<int64_t>> Counter) {
  std::lock_guard lock(FLock);
  FBytes.SetCounter(std::move(Counter));
}

TThreadDataItem::TThreadDataItem() : FAbandoned(std::make_shared<std::atomic<bool>>(false)) {}

// Marks the current book abandoned so a conversion still holding one of its items can stop, and
// withdraws this queue's bytes from the shared counter.
TThreadDataItem::~TThreadDataItem() {
  std::lock_guard lock(FLock);
  FAbandoned->store(true);
  FInList.clear();
  FOutList.clear();
  FTaken.clear();
  FBytes.Clear();
}

void TThreadDataItem::ClearLists() {
  {
    std::lock_guard lock(FLock);
    FInList.clear();
    FOutList.clear();
    FTaken.clear();
    FBytes.Clear();
    // FCount.Held is not reset: old-book items still at a conversion thread stay counted until
    // Put, which WaitForHeldItems relies on.
    FCount.Next = 0;
    FCount.Working = 0;
    // Put drops results carrying an older generation. The old flag is set so their conversions may
    // stop, and the new book's items get a fresh flag.
    ++FGeneration;
    FAbandoned->store(true);
    FAbandoned = std::make_shared<std::atomic<bool>>(false);
    FEnabled = true;
  }
  FChanged.notify_all();
}

void TThreadDataItem::AddItem(std::optional<QByteArray> Value, const std::vector<int32_t>& Indexes,
                              TImgOperations Operations, TDataType DataType, int32_t ImgType,
                              const QString& Filename) {
  std::lock_guard lock(FLock);
  if (!FEnabled) return;
  // The inner call re-enters the recursive lock. A duplicate index throws before FCount.Next is
  // incremented.
  AddItem(std::move(Value), FCount.Next, Indexes, Operations, DataType, ImgType, Filename);
  ++FCount.Next;
}

void TThreadDataItem::AddItem(std::optional<QByteArray> Value, int32_t Index, const std::vector<int32_t>& Indexes,
                              TImgOperations Operations, TDataType DataType, int32_t ImgType,
                              const QString& Filename) {
  // The format is told outside the lock: it only reads the item's bytes.
  if (ImgType == -1 && DataType == dtImage && Value) ImgType = DetectImageFormat(*Value);
  std::shared_ptr<TWorkSignal> signal;
  {
    std::lock_guard lock(FLock);
    if (!FEnabled) return;
    // An index is rejected while it is pending, at a conversion thread or waiting as a result.
    if (FInList.count(Index) || FTaken.count(Index) || FOutList.count(Index))
      throw std::invalid_argument("Duplicates not allowed (item " + std::to_string(Index) + ")");
    TDataRec rec;
    rec.Index = Index;
    rec.ImgType = ImgType;
    rec.Indexes = Indexes;
    rec.Operations = Operations;
    rec.Stream = std::move(Value);
    rec.DataType = DataType;
    rec.Filename = Filename;
    rec.Generation = FGeneration;
    // Each item shares the current book's flag, so ClearLists or Disable reaches a conversion
    // already in progress.
    rec.Abandoned = FAbandoned;
    const int64_t bytes = SizeOf(rec.Stream);
    FInList.emplace(Index, std::move(rec));
    FBytes.Add(bytes);
    signal = FWorkSignal;
  }
  // The signal is copied under the lock and raised after it is released.
  if (signal) signal->Raise();
}

TDataRec TThreadDataItem::GetIn(int32_t& Index) {
  TDataRec rec;
  {
    std::lock_guard lock(FLock);
    // The empty record has Generation 0. Items only enter after ClearLists has enabled the queue
    // and raised the generation to at least 1, so no real item has 0.
    if (!FEnabled || FInList.empty()) return rec;
    // The map is ordered by index: its first item is the lowest pending.
    auto it = FInList.begin();
    rec = std::move(it->second);
    FInList.erase(it);
    Index = rec.Index;
    const int64_t bytes = SizeOf(rec.Stream);
    FBytes.Take(bytes);
    // The size is kept per index so Put releases exactly what was counted for this item, whatever
    // the result's size.
    FTaken.emplace(rec.Index, bytes);
    ++FCount.Working;
    // Working stays raised until GetOut collects the result; Held only until Put.
    ++FCount.Held;
  }
  FChanged.notify_all();
  return rec;
}

void TThreadDataItem::Put(TDataRec Rec) {
  {
    std::lock_guard lock(FLock);
    // The taker is done with the item, whatever becomes of its result.
    if (FCount.Held > 0) --FCount.Held;
    // A disabled queue, or a result of a book abandoned since, drops it.
    if (!FEnabled || Rec.Generation != FGeneration) {
      FChanged.notify_all();
      return;
    }
    if (FOutList.count(Rec.Index))
      throw std::invalid_argument("Duplicates not allowed (result " + std::to_string(Rec.Index) + ")");
    // An index not found in FTaken is added with 0 taken bytes, so the pool counter grows by the
    // whole result.
    int64_t taken = 0;
    if (auto it = FTaken.find(Rec.Index); it != FTaken.end()) {
      taken = it->second;
      FTaken.erase(it);
    }
    const int32_t index = Rec.Index;
    FBytes.PutResult(taken, SizeOf(Rec.Stream));
    auto [it, inserted] = FOutList.emplace(index, std::move(Rec));
    // The handler runs under the lock; calls it makes back into this queue re-enter the recursive
    // lock.
    if (FOnPutData) FOnPutData(index, it->second.Stream);
  }
  FChanged.notify_all();
}

bool TThreadDataItem::GetOut(int32_t Index, TDataRec& Value) {
  std::lock_guard lock(FLock);
  auto it = FOutList.find(Index);
  if (it == FOutList.end()) {
    // A miss resets Value, so the caller never sees a stale record.
    Value = TDataRec{};
    return false;
  }
  Value = std::move(it->second);
  FOutList.erase(it);
  // Working is lowered only here, so it counts an item from GetIn until its result is collected.
  if (FCount.Working > 0) --FCount.Working;
  FBytes.Collect(SizeOf(Value.Stream));
  FChanged.notify_all();  // a reader may wait for room
  return true;
}

void TThreadDataItem::Stats(int& nbIn, int& nbOut) const {
  std::lock_guard lock(FLock);
  nbIn = int(FInList.size());
  nbOut = int(FOutList.size());
}

int TThreadDataItem::InCount() const {
  std::lock_guard lock(FLock);
  return int(FInList.size());
}

bool TThreadDataItem::Empty() const {
  std::lock_guard lock(FLock);
  // Working also covers items at conversion threads, which neither list holds.
  return FCount.Working == 0 && FInList.empty() && FOutList.empty();
}

void TThreadDataItem::Disable() {
  {
    std::lock_guard lock(FLock);
    FEnabled = false;
    // The flag is set but not replaced, so items added later share it until the next ClearLists.
    FAbandoned->store(true);
  }
  FChanged.notify_all();
}

int TThreadDataItem::Working() const {
  std::lock_guard lock(FLock);
  return FCount.Working;
}

bool TThreadDataItem::Enabled() const {
  std::lock_guard lock(FLock);
  return FEnabled;
}

TPutDataEvent TThreadDataItem::OnPutData() const {
  std::lock_guard lock(FLock);
  return FOnPutData;
}

void TThreadDataItem::SetOnPutData(TPutDataEvent Value) {
  std::lock_guard lock(FLock);
  FOnPutData = std::move(Value);
}

bool TThreadDataItem::HasItem(int32_t Index) const {
  std::lock_guard lock(FLock);
  return FInList.count(Index) || FTaken.count(Index) || FOutList.count(Index);
}

int64_t TThreadDataItem::Bytes() const {
  std::lock_guard lock(FLock);
  return FBytes.Own();
}

void TThreadDataItem::WaitForRoom(int64_t Next, int64_t PerBook, int64_t Total, std::stop_token Stop) {
  std::unique_lock lock(FLock);
  // The generation is remembered so that a ClearLists during the wait ends it.
  const uint64_t generation = FGeneration;
  // Other queues do not wake this one: their share is looked at again at
  // least every slice.
  const auto slice = std::chrono::milliseconds(50);
  while (!Stop.stop_requested() && FEnabled && FGeneration == generation) {
    const bool converting = !FInList.empty() || !FTaken.empty();
    const int64_t own = FBytes.Own();
    // Waiting results do not count as converting. Example: with PerBook 100 MB, 95 MB held and
    // Next 8 MB, this waits while items are pending or taken; once none are, it returns whatever
    // the size.
    if (!converting || (own + Next <= PerBook && TotalBytes() + Next <= Total)) return;
    FChanged.wait_for(lock, slice);
  }
}

bool TThreadDataItem::WaitForResult(int32_t Index, std::chrono::milliseconds Timeout,
                                    const std::function<bool()>& Pred) {
  std::unique_lock lock(FLock);
  // The predicate is checked before blocking too, so a result already present returns at once.
  return FChanged.wait_for(lock, Timeout, [&] { return FOutList.count(Index) > 0 || (Pred && Pred()); });
}

bool TThreadDataItem::WaitForHeldItems(std::chrono::milliseconds Timeout, const std::function<bool()>& Pred) {
  std::unique_lock lock(FLock);
  // The count is re-read after the wait, so a wait ended by Pred still returns false while items
  // are held.
  FChanged.wait_for(lock, Timeout, [&] { return FCount.Held == 0 || (Pred && Pred()); });
  return FCount.Held == 0;
}

int TThreadDataItem::Held() const {
  std::lock_guard lock(FLock);
  return FCount.Held;
}

void TThreadDataItem::WaitInCountBelow(int Count, std::chrono::milliseconds Timeout, std::stop_token Stop) {
  std::unique_lock lock(FLock);
  // The stop-token overload wakes the wait as soon as a stop is requested; disabling the queue
  // also ends it.
  FChanged.wait_for(lock, Stop, Timeout, [&] { return !FEnabled || int(FInList.size()) < Count; });
}

void TThreadDataItem::Wake() {
  { std::lock_guard lock(FLock); }
  FChanged.notify_all();
}

void TThreadDataItem::SetWorkSignal(std::shared_ptr<TWorkSignal> Signal) {
  std::lock_guard lock(FLock);
  FWorkSignal = std::move(Signal);
}
