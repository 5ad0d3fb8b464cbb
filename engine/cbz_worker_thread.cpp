/*
 * Runs a book worker's thread. The constructor starts Execute on a jthread, which takes jobs from
 * the job pool one at a time, converts each with Convert, removes the job and hands any new book
 * to the main thread. Terminate requests a stop and wakes the job pool and the encoding queue so
 * that their waits return early; the destructor terminates and joins. Progress updates and
 * finished books reach the main thread through the poster, and other threads read FCurJob under
 * FCurJobLock.
 */
#include "engine/cbz_worker_thread.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTime>

#include "engine/cbz.h"
#include "engine/thread_data_item.h"
#include "engine/thread_extract.h"
#include "foundation/files.h"
#include "foundation/timings.h"

TCbzWorkerThread::TCbzWorkerThread(TJobPool* Jobpool, TThreadDataItem* PoolData, const QString& TempPath,
                                   TProgressEvent Progress, TAddFileProc AddFile, std::shared_ptr<ILog> Log,
                                   TResultsProc Results, TNotifyEvent OnBadFile,
                                   std::shared_ptr<const TSharedEngineSettings> Settings, TMainThreadPoster Poster)
    : FProgress(std::move(Progress)),
      FAddFile(std::move(AddFile)),
      FTempPath(TempPath),
      FLog(std::move(Log)),
      FJobpool(Jobpool),
      FPoolData(PoolData),
      FResults(std::move(Results)),
      FOnBadFile(std::move(OnBadFile)),
      FSettings(std::move(Settings)),
      FPoster(std::move(Poster)) {
  FPoolData->ClearLists();
  FThread = std::jthread([this](std::stop_token st) { Execute(st); });
  // The identifier is known once the thread runs; wait for it briefly so
  // that the creation line carries it.
  for (int i = 0; i < 100 && FThreadID.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
  // The wait lasts at most 100 × 100 µs, which is 10 ms; a thread not yet running by then shows as
  // ID 0.
  this->Log(QStringLiteral("TCbzWorkerThread Worker thread ID : ") + QString::number(FThreadID.load()) +
      QStringLiteral(" created."));
}

TCbzWorkerThread::~TCbzWorkerThread() {
  Log(QStringLiteral("TCbzWorkerThread Worker thread ID : ") + QString::number(FThreadID.load()) +
      QStringLiteral(" destroyed."));
  // Joined before the members are destroyed, since Execute uses them until it ends.
  Terminate();
  WaitFor();
}

void TCbzWorkerThread::Terminate() {
  FThread.request_stop();
  FJobpool->Wake();
  FPoolData->Wake();
}

void TCbzWorkerThread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

void TCbzWorkerThread::Cancel() {
  {
    // Set under the pool's lock, then the queue is woken so that a waiting result loop sees the
    // cancel.
    std::lock_guard lock(FJobpool->Lock());
    FCanceled.store(true);
  }
  FPoolData->Wake();
}

TJobPoolRec TCbzWorkerThread::CurJob() const {
  std::lock_guard lock(FCurJobLock);
  return FCurJob;
}

void TCbzWorkerThread::Log(const QString& Line) const {
  if (FLog) FLog->Log(Line);
}

void TCbzWorkerThread::Progress(int32_t Pos, int32_t Max, const QString& Msg, int PaceMs) {
  if (!FProgress) return;
  auto done = RunOnMainThread([progress = FProgress, self = static_cast<QObject*>(this), id = FProgressID.load(),
                               Pos, Max, Msg] { progress(self, id, Pos, Max, Msg); });
  // With PaceMs above 0, the worker waits up to that long for the main thread to run the call, or
  // until it is stopped, which paces its updates.
  if (PaceMs > 0) done->WaitFor(std::chrono::milliseconds(PaceMs), FStop);
}

void TCbzWorkerThread::ClearProgress() {
  // -1 marks progress as cleared, so an idle worker sends one empty update rather than one per
  // wait.
  if (FProgressID.load() > 0) {
    Progress(0, 0, QString(), 0);
    FProgressID.store(-1);
  }
}

void TCbzWorkerThread::Execute(std::stop_token Stop) {
  FStop = Stop;
  FThreadID.store(uint32_t(gettid()));
  while (!Stop.stop_requested()) {
    if (FJobpool->WaitingCount() == 0) {
      ClearProgress();
      FJobpool->WaitForJob(std::chrono::milliseconds(GlobalTimings().WorkerIdleSleepMs),
                           [&] { return Stop.stop_requested(); });
      continue;
    }
    // After an idle spell, the progress ID is taken again from the thread ID.
    if (FProgressID.load() < 0) FProgressID.store(int32_t(FThreadID.load()));
    const TJobPoolRec job = FJobpool->GetNextJob();
    {
      std::lock_guard lock(FCurJobLock);
      FCurJob = job;
    }
    if (job.Filename.isEmpty() || !QFileInfo::exists(job.Filename)) {
      // Vanished before its turn, or taken by another worker first.
      if (!job.Filename.isEmpty()) {
        FJobpool->SetJobStatus(job.Filename, jsDone);
        FJobpool->DeleteJob(job.Filename);
      }
      std::lock_guard lock(FCurJobLock);
      FCurJob = TJobPoolRec{};
      continue;
    }
    // Reset for each job so that an earlier book's cancel does not stop this one.
    FCanceled.store(false);
    Log(QStringLiteral("TCbzWorkerThread Job started : ") + job.Filename);
    const QString made = Convert(job.Filename, job.arcType, job.Operations);
    FJobpool->SetJobStatus(job.Filename, jsDone);
    FJobpool->DeleteJob(job.Filename);
    {
      std::lock_guard lock(FCurJobLock);
      FCurJob = TJobPoolRec{};
    }
    // A canceled or stopped book, or one whose file is gone, is not added.
    if (!Stop.stop_requested() && !made.isEmpty() && QFileInfo::exists(made) && !FCanceled.load()) {
      Log(QStringLiteral("TCbzWorkerThread Job finished : ") + job.Filename);
      if (FAddFile) {
        auto done = RunOnMainThread([add = FAddFile, made] { add(made, true); });
        done->WaitFor(std::chrono::milliseconds(GlobalTimings().WorkerDoneSleepMs), Stop);
      }
    }
  }
  ClearProgress();
}
