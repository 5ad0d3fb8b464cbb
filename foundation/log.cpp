/*
 * Gathers log lines in a TLogList, each stamped with the clock's time and the calling thread's id,
 * all under FStateLock. A TLogThread writer is given the list and runs only while the log is
 * active; a line logged while inactive is dropped. On destruction the writer is stopped first,
 * then the list is freed, then finished log files are archived under today's date and old archives
 * pruned.
 */
#include "foundation/log.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "foundation/log_archive.h"
#include "foundation/log_list.h"
#include "foundation/log_thread.h"

namespace {

class TSystemLogClock : public ILogClock {
 public:
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

}  // namespace

std::shared_ptr<ILogClock> SystemLogClock() {
  // One clock, made once, shared by every log created without a clock of its own.
  static const std::shared_ptr<ILogClock> clock = std::make_shared<TSystemLogClock>();
  return clock;
}

TLog::TLog(const QString& Filename, bool Activate, int MaxLogSizeMb, std::shared_ptr<ILogClock> Clock)
    : FFilename(QFileInfo(Filename).absoluteFilePath()),
      FList(std::make_unique<TLogList>()),
      FMaxLogSizeMb(MaxLogSizeMb),
      FClock(Clock ? std::move(Clock) : SystemLogClock()) {
  // With Activate false, FActive stays false, so "Logger created." below is dropped.
  if (Activate) {
    std::lock_guard<std::mutex> lock(FStateLock);
    FActive = true;
    StartWriter();
  }
  Log(QStringLiteral("Logger created."));
}

TLog::~TLog() {
  // Logged before the writer stops, so its last flush still writes this line.
  Log(QStringLiteral("Logger destroying."));
  {
    std::lock_guard<std::mutex> lock(FStateLock);
    StopWriter();
    FActive = false;
  }
  // Freed only after the writer is gone, since the thread holds a raw pointer to the list.
  FList.reset();
  // Every finished log file of this log goes into today's archive; files
  // another running instance still writes are left to it.
  LogFiles::ArchiveLogFiles(FFilename, LogFiles::ListLogFiles(FFilename), FClock->Now().date());
  LogFiles::PruneArchives(FFilename);
}

void TLog::Log(const QString& msg) {
  std::lock_guard<std::mutex> lock(FStateLock);
  if (!FActive) return;
  const QDateTime now = FClock->Now();
  FList->Add(FormatLogLine(now, ::gettid(), msg), now);
}

void TLog::SetActive(bool bState) {
  // Log takes FStateLock itself and the mutex is not recursive, so each Log call here runs outside
  // the lock.
  if (bState == Active()) return;
  if (!bState) {
    Log(QStringLiteral("Logger deactivated."));
    std::lock_guard<std::mutex> lock(FStateLock);
    StopWriter();
    FActive = false;
  } else {
    {
      std::lock_guard<std::mutex> lock(FStateLock);
      FActive = true;
      StartWriter();
    }
    Log(QStringLiteral("Logger activated."));
  }
}

void TLog::Dump() {
  std::lock_guard<std::mutex> lock(FStateLock);
  if (FLogThread) FLogThread->Dump();
}

bool TLog::Active() const {
  std::lock_guard<std::mutex> lock(FStateLock);
  return FActive;
}

QString TLog::CurrentFileName() const {
  std::lock_guard<std::mutex> lock(FStateLock);
  return FLogThread ? FLogThread->FileName() : QString();
}

int64_t TLog::BufferSize() const { return FList ? FList->Size() : 0; }

void TLog::SetMaxBufferSize(int64_t bytes) { FList->SetMaxSize(bytes); }

void TLog::StartWriter() {
  // Called with FStateLock held; a second start is ignored.
  if (FLogThread) return;
  QDir().mkpath(QFileInfo(FFilename).absolutePath());
  FLogThread = std::make_unique<TLogThread>(FFilename, FList.get(), FMaxLogSizeMb, FClock);
}

void TLog::StopWriter() {
  if (!FLogThread) return;
  FLogThread->Terminate();
  FLogThread->WaitFor();  // its last flush writes what is waiting
  FLogThread.reset();
}

std::shared_ptr<ILog> CreateLog(const QString& Filename, bool Activate, int MaxLogSizeMb,
                                std::shared_ptr<ILogClock> Clock) {
  return std::make_shared<TLog>(Filename, Activate, MaxLogSizeMb, std::move(Clock));
}
