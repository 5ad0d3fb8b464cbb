#pragma once

// The thumbnail thread of a book: one pass that makes the missing
// thumbnails, working inwards from both ends (0, n-1, 1, n-2, ...), and
// reports each new one, then -1, to the book's event on the main thread.
//
// The book's thumbnail cache owns the thread and stops it (waiting for it)
// before the book touches its archive. Reports are queued to the book and
// carry copied values; the thread never waits for the main thread, so
// stopping never deadlocks.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <QString>

#include "foundation/log.h"
#include "foundation/types.h"

class QObject;
class TThumbnailCache;

class TStampThread {
 public:
  // Starts at once. Context: the object on the main thread that reports
  // are queued to (the book).
  TStampThread(TThumbnailCache* Cache, QObject* Context, std::shared_ptr<ILog> Log, TStampReadyEvent aNotify);
  ~TStampThread();  // stops and joins
  TStampThread(const TStampThread&) = delete;
  TStampThread& operator=(const TStampThread&) = delete;

  // Asks the thread to end (it wakes from any pause) and waits for it.
  void StopThread();
  uint64_t ThreadId() const { return FThreadId.load(); }
  bool Finished() const { return FFinished.load(); }

 private:
  void LogError(const QString& Message) const;
  void Execute(std::stop_token Stop);
  void Report(int32_t ProgressID, int32_t Index);
  // Waits up to Ms (for ever when negative) or until stopped; true when
  // asked to end.
  bool Pause(int Ms, std::stop_token Stop);

  TThumbnailCache* FCache;  // the owner; outlives the thread
  QObject* FContext;        // the book; outlives the thread
  std::shared_ptr<ILog> FLog;
  TStampReadyEvent FNotify;
  std::atomic<bool> FFinished{false};
  std::atomic<uint64_t> FThreadId{0};
  std::mutex FWaitLock;
  std::condition_variable_any FWake;
  std::jthread FThread;  // last: starts once the rest is set
};
