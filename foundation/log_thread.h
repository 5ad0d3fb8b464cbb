#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <QDateTime>
#include <QString>

#include "foundation/log_clock.h"

class TLogList;

// The log's writer: a thread of lower priority that appends the waiting
// lines to the current log file every 6 seconds (at once past 51,200
// waiting bytes), starts a new file when the current one has grown past the
// size limit or the day has changed, and archives the finished file.
// It never calls the main thread.
//
// Created running; Terminate() and WaitFor() (or destruction) end it after
// a last flush. Dump() may be called from any thread.
class TLogThread {
 public:
  static constexpr int64_t kFlushBytes = 51'200;
  static constexpr int kFlushSeconds = 6;

  // `List` is borrowed and must outlive the thread.
  TLogThread(const QString& OriginalFilename, TLogList* List, int MaxLogSizeMb,
             std::shared_ptr<ILogClock> Clock);
  ~TLogThread();
  TLogThread(const TLogThread&) = delete;
  TLogThread& operator=(const TLogThread&) = delete;

  void Terminate();
  void WaitFor();
  // Writes the waiting lines into the current log file now.
  void Dump();
  // The current log file.
  QString FileName() const;

 private:
  void Execute(std::stop_token Stop);
  // One turn of the loop: rotate when due, then flush.
  void Cycle(const QDateTime& now);
  bool OpenForAppend(class QFile& file);
  void ReleaseHold();

  int FDayStarted = 0;                   // day of the month of FStartedDate
  int64_t FMaxLogSize = 0;               // bytes
  QString FOriginalFilename;             // the base name
  QString FFilename;                     // current log file; under FFileLock
  TLogList* FList;                       // borrowed from TLog
  QDateTime FStartedDate;
  QDateTime FLastFlush;                  // time of the last flush (or the start)
  std::shared_ptr<ILogClock> FClock;

  mutable std::mutex FFileLock;          // one flush or rotation at a time
  int FHold = -1;                        // lock held on the current file
  std::mutex FWakeLock;
  std::condition_variable_any FWake;     // the idle sleep; Terminate ends it
  std::jthread FThread;                  // last: starts once the rest is set
};
