#pragma once

// The encoding pool: the list of encoding queues (one per book worker) and
// the conversion threads that serve all of them. Owns both.
//
// Locks: the pool lock guards the queue list only and may be taken before
// a queue's lock, never after. The thread array is used from the owner's
// thread only (SetPerfs, Stop, NbWorkers, destruction).

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>

#include "engine/engine_settings.h"
#include "foundation/log.h"

class TThreadConvert;
class TThreadDataItem;
class TWorkSignal;

class TThreadDataPool {
 public:
  // Processors: the processor count the number of threads follows (0: the
  // system's).
  TThreadDataPool(const QString& TempPath, int aPoolSize, std::shared_ptr<ILog> Log, bool bHighPerfs,
                  int Processors = 0);
  // Stops every conversion thread (killing the programs they run) and
  // waits for each, then frees the queues.
  ~TThreadDataPool();
  TThreadDataPool(const TThreadDataPool&) = delete;
  TThreadDataPool& operator=(const TThreadDataPool&) = delete;

  // Appends a (disabled) queue; its position.
  int AddPool();
  // Pool counts from 1.
  void RemovePool(int Pool);
  // One conversion thread per logical processor, or half as many when
  // bHighPerfs is false; 2 when that comes to 0.
  void SetPerfs(bool bHighPerfs);
  // Asks every conversion thread to end after its current item; no wait.
  void Stop();
  // The queue at Index, or nullptr. Queues stay alive while the pool does.
  TThreadDataItem* GetPool(int Index) const;
  std::shared_ptr<TThreadDataItem> GetPoolShared(int Index) const;
  int PoolSize() const;
  int NbWorkers() const { return int(Threads.size()); }
  const QString& TempPath() const { return FTempPath; }
  const std::shared_ptr<TWorkSignal>& WorkSignal() const { return FWorkSignal; }
  // The settings the conversion threads encode with.
  const std::shared_ptr<TSharedEngineSettings>& Settings() const { return FSettings; }

  // The thread count SetPerfs wants for a machine of Processors logical
  // processors.
  static int WantedThreads(bool bHighPerfs, int Processors);

 private:
  std::shared_ptr<ILog> FLog;
  mutable std::mutex FPoolSync;                           // guards FPool
  std::vector<std::shared_ptr<TThreadDataItem>> FPool;    // the queues, by position
  std::vector<std::unique_ptr<TThreadConvert>> Threads;   // creation order
  QString FTempPath;
  std::shared_ptr<TWorkSignal> FWorkSignal;               // raised by every item added
  std::shared_ptr<std::atomic<int64_t>> FBytesInQueues = std::make_shared<std::atomic<int64_t>>(0);
  std::shared_ptr<TSharedEngineSettings> FSettings = std::make_shared<TSharedEngineSettings>();
  int FProcessors;
};
