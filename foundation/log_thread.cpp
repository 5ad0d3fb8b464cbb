#include "foundation/log_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/log_archive.h"
#include "foundation/log_list.h"
#include "foundation/timings.h"

namespace {

constexpr int kOpenTries = 5;
const QByteArray kUtf8Signature = "\xEF\xBB\xBF";

}  // namespace

TLogThread::TLogThread(const QString& OriginalFilename, TLogList* List, int MaxLogSizeMb,
                       std::shared_ptr<ILogClock> Clock)
    : FMaxLogSize(int64_t(MaxLogSizeMb) * 1'048'576),
      FOriginalFilename(OriginalFilename),
      FList(List),
      FClock(std::move(Clock)) {
  // The first file's name is known before the thread runs, so FileName()
  // answers at once.
  FStartedDate = FClock->Now();
  FDayStarted = FStartedDate.date().day();
  FFilename = LogFiles::LogFileName(FOriginalFilename, FStartedDate);
  FThread = std::jthread([this](std::stop_token Stop) { Execute(Stop); });
}

TLogThread::~TLogThread() {
  Terminate();
  WaitFor();
}

void TLogThread::Terminate() {
  // Ends the idle sleep at once (it follows the stop token).
  FThread.request_stop();
}

void TLogThread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

QString TLogThread::FileName() const {
  std::lock_guard<std::mutex> lock(FFileLock);
  return FFilename;
}

void TLogThread::Execute(std::stop_token Stop) {
  // One step below normal priority: writing the log must not slow the
  // program's own work.
  const pid_t tid = ::gettid();
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0) ::setpriority(PRIO_PROCESS, tid, std::min(nice + 1, 19));

  FList->Add(FormatLogLine(FClock->Now(), tid, QStringLiteral("Logger started.")), FClock->Now());
  // The first flush comes after the first 6 seconds too (or earlier, past
  // 51,200 waiting bytes or on Dump).
  FLastFlush = FStartedDate;

  while (!Stop.stop_requested()) {
    const QDateTime now = FClock->Now();
    const bool due = FList->Size() > kFlushBytes ||
                     FLastFlush.secsTo(now) >= kFlushSeconds || now < FLastFlush;
    if (!due) {
      std::unique_lock<std::mutex> lock(FWakeLock);
      FWake.wait_for(lock, Stop, std::chrono::milliseconds(GlobalTimings().LogIdleSleepMs), [] { return false; });
      continue;
    }
    Cycle(now);
    // Also after an empty flush, so the size and day test runs at least
    // every 6 to 7 seconds.
    FLastFlush = now;
  }

  FList->Add(FormatLogLine(FClock->Now(), tid, QStringLiteral("Logger ended.")), FClock->Now());
  Dump();
  {
    std::lock_guard<std::mutex> lock(FFileLock);
    ReleaseHold();
  }
  LogFiles::PruneArchives(FOriginalFilename);
}

void TLogThread::Cycle(const QDateTime& now) {
  {
    std::lock_guard<std::mutex> lock(FFileLock);
    // The size is taken before the waiting lines go in, so a file ends past
    // the limit by at most one flush.
    const QFileInfo current(FFilename);
    const int64_t size = current.exists() ? current.size() : 0;
    if (size > FMaxLogSize || now.date() != FStartedDate.date()) {
      ReleaseHold();
      // Archived under the day of archiving; a file that cannot be added
      // stays beside the others and goes with the next archiving of all.
      LogFiles::ArchiveLogFiles(FOriginalFilename, {FFilename}, now.date());
      FStartedDate = now;
      FDayStarted = now.date().day();
      FFilename = LogFiles::LogFileName(FOriginalFilename, FStartedDate);
      LogFiles::PruneArchives(FOriginalFilename);
    }
  }
  Dump();
}

bool TLogThread::OpenForAppend(QFile& file) {
  for (int i = 0; i < kOpenTries; ++i) {
    if (file.exists()) {
      if (file.open(QIODevice::ReadWrite)) return true;
    } else if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
      // A new file starts with the UTF-8 signature.
      if (file.write(kUtf8Signature) == kUtf8Signature.size() && file.flush()) return true;
      file.close();
      file.remove();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(GlobalTimings().LogRetryPauseMs));
  }
  return false;
}

void TLogThread::Dump() {
  if (FList->Size() == 0) return;
  std::lock_guard<std::mutex> lock(FFileLock);
  QDir().mkpath(QFileInfo(FFilename).absolutePath());
  QFile file(FFilename);
  // When every try fails the lines wait for the next flush.
  if (!OpenForAppend(file)) return;
  // Mark the file as ours while we write it, so that no other instance
  // archives it under our feet.
  if (FHold < 0) FHold = LogFiles::HoldLogFile(FFilename);
  FList->Flush(file);
  file.close();
}

void TLogThread::ReleaseHold() { LogFiles::ReleaseLogFile(FHold); }
