/*
 * Creates the queues and conversion threads and ties them together. Each queue gets the pool's
 * shared work signal and byte counter, and each conversion thread receives the pool pointer to
 * visit the queues. Queues are kept in FPool under FPoolSync and handed out as shared pointers, so
 * a removed queue stays valid for those still holding it.
 */
#include "engine/thread_data_pool.h"

#include <atomic>
#include <thread>

#include "engine/thread_convert.h"
#include "engine/thread_data_item.h"
#include "engine/work_signal.h"

TThreadDataPool::TThreadDataPool(const QString& TempPath, int aPoolSize, std::shared_ptr<ILog> Log,
                                 bool bHighPerfs, int Processors)
    : FLog(std::move(Log)),
      FTempPath(TempPath),
      FWorkSignal(std::make_shared<TWorkSignal>()),
      FProcessors(Processors > 0 ? Processors : int(std::thread::hardware_concurrency())) {
  for (int i = 0; i < aPoolSize; ++i) AddPool();
  SetPerfs(bHighPerfs);
}

TThreadDataPool::~TThreadDataPool() {
  Stop();
  // Ending the threads kills the programs they run; each is waited for in
  // creation order.
  for (auto& thread : Threads) thread->Kill();
  // Every thread is told to stop first so they wind down together; each is then joined.
  for (auto& thread : Threads) thread->WaitFor();
  Threads.clear();
  std::lock_guard lock(FPoolSync);
  FPool.clear();
}

int TThreadDataPool::AddPool() {
  auto queue = std::make_shared<TThreadDataItem>();
  queue->SetWorkSignal(FWorkSignal);
  queue->SetByteCounter(FBytesInQueues);
  std::lock_guard lock(FPoolSync);
  FPool.push_back(std::move(queue));
  return int(FPool.size()) - 1;
}

void TThreadDataPool::RemovePool(int Pool) {
  std::lock_guard lock(FPoolSync);
  // Positions here count from 1, unlike GetPool's Index; values out of range are ignored.
  if (Pool < 1 || size_t(Pool) > FPool.size()) return;
  std::shared_ptr<TThreadDataItem> queue = FPool[size_t(Pool - 1)];
  {
    // No other thread is inside the queue while it leaves the list.
    std::lock_guard queueLock(queue->Lock());
    FPool.erase(FPool.begin() + (Pool - 1));
  }
  // Disabled after removal, so waiters wake and the current book's items see the abandonment.
  queue->Disable();
}

int TThreadDataPool::WantedThreads(bool bHighPerfs, int Processors) {
  int wanted = bHighPerfs ? Processors : Processors / 2;
  // Example: 6 processors give 6 or 3 threads; 1 processor gives 1 with bHighPerfs and 2 without,
  // since 1/2 is 0.
  if (wanted <= 0) wanted = 2;
  return wanted;
}

void TThreadDataPool::SetPerfs(bool bHighPerfs) {
  const size_t wanted = size_t(WantedThreads(bHighPerfs, FProcessors));
  while (Threads.size() > wanted) {
    // Surplus threads finish their current item and are dropped newest first.
    Threads.back()->Terminate();
    Threads.back()->WaitFor();
    Threads.pop_back();
  }
  while (Threads.size() < wanted) Threads.push_back(std::make_unique<TThreadConvert>(FTempPath, this, FLog));
}

void TThreadDataPool::Stop() {
  for (auto& thread : Threads)
    if (!thread->IsTerminated()) thread->Terminate();
}

TThreadDataItem* TThreadDataPool::GetPool(int Index) const { return GetPoolShared(Index).get(); }

std::shared_ptr<TThreadDataItem> TThreadDataPool::GetPoolShared(int Index) const {
  std::lock_guard lock(FPoolSync);
  if (Index < 0 || size_t(Index) >= FPool.size()) return nullptr;
  return FPool[size_t(Index)];
}

int TThreadDataPool::PoolSize() const {
  std::lock_guard lock(FPoolSync);
  return int(FPool.size());
}
