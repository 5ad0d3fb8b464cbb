#include "engine/stamp_thread.h"

#include <unistd.h>

#include <chrono>

#include <QMetaObject>
#include <QObject>

#include "engine/thumbnail_cache.h"
#include "foundation/timings.h"

namespace {

int32_t TickCount() {
  return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
}

}  // namespace

void TStampThread::LogError(const QString& Message) const {
  if (FLog) FLog->Log(QStringLiteral("TStampThread error : ") + Message);
}

TStampThread::TStampThread(TThumbnailCache* Cache, QObject* Context, std::shared_ptr<ILog> Log,
                           TStampReadyEvent aNotify)
    : FCache(Cache), FContext(Context), FLog(std::move(Log)), FNotify(std::move(aNotify)), FThread([this](std::stop_token Stop) { Execute(Stop); }) {}

TStampThread::~TStampThread() { StopThread(); }

void TStampThread::StopThread() {
  // The stop request wakes any pause.
  FThread.request_stop();
  if (FThread.joinable()) FThread.join();
}

bool TStampThread::Pause(int Ms, std::stop_token Stop) {
  std::unique_lock<std::mutex> lock(FWaitLock);
  if (Ms < 0) {
    FWake.wait(lock, Stop, [] { return false; });
  } else {
    FWake.wait_for(lock, Stop, std::chrono::milliseconds(Ms), [] { return false; });
  }
  return Stop.stop_requested();
}

void TStampThread::Report(int32_t ProgressID, int32_t Index) {
  if (!FNotify) return;
  // Queued to the book, which lives on the main thread; a book destroyed
  // first takes the pending call with it.
  QMetaObject::invokeMethod(
      FContext, [notify = FNotify, ProgressID, Index] { notify(ProgressID, Index); }, Qt::QueuedConnection);
}

void TStampThread::Execute(std::stop_token Stop) {
  FThreadId = uint64_t(gettid());
  const int32_t progressId = TickCount();
  try {
    const int n = FCache->PageCount();
    if (n == 0) {
      // Nothing to make: wait for the book to stop the thread.
      Pause(-1, Stop);
    } else {
      for (int i = 0; i < n && !Stop.stop_requested(); ++i) {
        for (int page : {i, n - 1 - i}) {
          if (Stop.stop_requested()) break;
          bool made = false;
          FCache->MakeIfMissing(page, made);
          if (made) {
            if (!Stop.stop_requested()) Report(progressId, page);
            // The pause comes after the book's lock is released, so the
            // viewer can read the cache meanwhile.
            Pause(GlobalTimings().StampMadeSleepMs, Stop);
          }
        }
        if (!Stop.stop_requested()) Pause(GlobalTimings().StampStepSleepMs, Stop);
      }
    }
    Report(progressId, -1);
  } catch (const std::exception& e) {
    // A thumbnail that cannot be scaled ends the pass; the pages stay
    // viewable.
    LogError(QString::fromUtf8(e.what()));
  } catch (...) {
    LogError(QStringLiteral("unknown exception"));
  }
  FFinished = true;
}
