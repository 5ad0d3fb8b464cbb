#pragma once

// A wake-up shared by the encoding queues and the conversion threads: every
// item added to any queue raises it, and an idle conversion thread waits on
// it (bounded by its polling interval) instead of sleeping blindly.
// Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

class TWorkSignal {
 public:
  // The number of raises so far; a waiter passes the value it saw before it
  // looked for work, so work added meanwhile is never slept through.
  uint64_t Generation() const {
    std::lock_guard lock(FLock);
    return FGeneration;
  }
  void Raise() {
    {
      std::lock_guard lock(FLock);
      ++FGeneration;
    }
    FCond.notify_all();
  }
  // True when raised since Seen; false on time-out or stop.
  bool WaitSince(uint64_t Seen, std::chrono::milliseconds Timeout, std::stop_token Stop) {
    std::unique_lock lock(FLock);
    return FCond.wait_for(lock, Stop, Timeout, [&] { return FGeneration != Seen; });
  }

 private:
  mutable std::mutex FLock;
  std::condition_variable_any FCond;
  uint64_t FGeneration = 0;  // guarded by FLock
};
