#include "engine/conversion_service.h"

#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include "engine/cbz.h"
#include "engine/thread_data_item.h"
#include "engine/thread_data_pool.h"
#include "foundation/zip_file.h"

TConversionService::TConversionService(const TConversionSettings& Settings, std::shared_ptr<ILog> Log,
                                       TConversionEvents Events)
    : FLog(std::move(Log)),
      FEvents(std::move(Events)),
      FTempPath(Settings.TempPath),
      // The pipeline's threads post their calls to this context.
      FPoster(Settings.MainThreadContext) {
  FJobpool = std::make_unique<TJobPool>(FLog);
  FThreadDataPool = std::make_unique<TThreadDataPool>(FTempPath, Settings.QueueSize, FLog, Settings.HighPerf,
                                                      Settings.Processors);
  // One settings value for the whole pipeline: the conversion threads read
  // the pool's, the workers and the page operations the same.
  FSettings = FThreadDataPool->Settings();
  FSettings->Set(Settings.Engine);
  AddWorkers(Settings.QueueSize);
  FOperationsList = std::make_unique<TOperationList>();
  if (Settings.OperationsThread) {
    FOperationThread = std::make_unique<TThreadDoOperations>(FOperationsList.get(), FTempPath,
                                                             FEvents.OperationDone, FLog, FEvents.Progress, FSettings);
    if (FEvents.OperationError) FOperationThread->SetOnError(FEvents.OperationError);
  }
}

TConversionService::~TConversionService() { Shutdown(); }

void TConversionService::Shutdown() {
  if (FThreadDataPool) FThreadDataPool->Stop();
  if (FOperationsList) FOperationsList->Clear();
  if (FOperationThread) {
    FOperationThread->Terminate();
    FOperationThread.reset();  // joins; the thread never waits for its owner
  }
  for (size_t i = 0; i < FWorkers.size(); ++i) {
    if (FLog) FLog->Log(QStringLiteral("TCbzWorkerThread Stopping WorkerThread ") + QString::number(i + 1));
    FWorkers[i]->Terminate();
  }
  // The workers post their calls without waiting for them, so waiting for
  // them here cannot deadlock; calls they left queued find no receiver
  // once the context is gone.
  for (auto& worker : FWorkers) worker->WaitFor();
  FWorkers.clear();
  FThreadDataPool.reset();  // stops the conversion threads, kills their programs
  // The job pool and the operations list stay (empty of workers) so that
  // late questions about the queue still have an answer.
}

void TConversionService::AddJob(const QString& Filename, TArcType arcType, TImgOperations Operations) {
  FJobpool->AddJob(Filename, arcType, Operations);
}

bool TConversionService::FileInQueue(const QString& Filename) const { return FJobpool->FileInQueue(Filename); }

bool TConversionService::IsInOperations(const QString& Filename) const {
  return FOperationsList->Contains(Filename);
}

TCbzWorkerThread* TConversionService::Worker(int Index) const {
  return Index >= 0 && Index < WorkerCount() ? FWorkers[size_t(Index)].get() : nullptr;
}

int TConversionService::EncodingThreadCount() const { return FThreadDataPool ? FThreadDataPool->NbWorkers() : 0; }

void TConversionService::AddWorkers(int Count) {
  if (!FThreadDataPool) return;
  while (WorkerCount() < Count) {
    const int n = WorkerCount() + 1;
    if (FLog) FLog->Log(QStringLiteral("TMainForm Creating WorkerThread ") + QString::number(n));
    while (FThreadDataPool->PoolSize() < n) FThreadDataPool->AddPool();
    FWorkers.push_back(std::make_unique<TCbzWorkerThread>(FJobpool.get(), FThreadDataPool->GetPool(n - 1),
                                                          FTempPath, FEvents.Progress, FEvents.BookDone, FLog,
                                                          FEvents.Results, FEvents.BadFile, FSettings, FPoster));
  }
}

void TConversionService::StopWorkers(int Count) {
  while (WorkerCount() > Count) {
    const int index = WorkerCount() - 1;
    TCbzWorkerThread* worker = FWorkers.back().get();
    const TJobPoolRec job = worker->CurJob();
    const bool requeue = job.Status == jsProcessing && !job.Filename.isEmpty();
    if (FLog) FLog->Log(QStringLiteral("TCbzWorkerThread Stopping WorkerThread ") + QString::number(index + 1));
    worker->Terminate();
    worker->WaitFor();
    FWorkers.pop_back();
    if (TThreadDataItem* queue = FThreadDataPool->GetPool(index)) queue->Disable();
    // The interrupted book starts again with another worker (a move to the
    // trash it asked for is not carried over).
    if (requeue) FJobpool->AddJob(job.Filename, job.arcType, {opConvert});
  }
}

void TConversionService::SetQueueSize(int Count) {
  if (!FThreadDataPool || Count < 1) return;
  if (Count > WorkerCount()) {
    while (FThreadDataPool->PoolSize() < Count) FThreadDataPool->AddPool();
    AddWorkers(Count);
  } else if (Count < WorkerCount()) {
    StopWorkers(Count);
  }
}

TEngineSettings TConversionService::EngineSettings() const { return FSettings->Get(); }

void TConversionService::SetEngineSettings(const TEngineSettings& Value) {
  FSettings->Set(Value);
}

void TConversionService::SetPerfs(bool HighPerf) {
  if (FThreadDataPool) FThreadDataPool->SetPerfs(HighPerf);
}

std::function<void()> TConversionService::CancelHandlerFor(const QObject* Sender) const {
  if (!Sender) return {};
  if (FOperationThread && Sender == FOperationThread.get()) {
    QPointer<TThreadDoOperations> alive(FOperationThread.get());
    return [alive] {
      if (alive) alive->Cancel();
    };
  }
  for (const auto& worker : FWorkers) {
    if (worker.get() != Sender) continue;
    // The caller may keep the handler longer than the worker lives (a
    // queue-size change): never call a worker that is gone.
    QPointer<TCbzWorkerThread> alive(worker.get());
    return [alive] {
      if (alive) alive->Cancel();
    };
  }
  return {};
}

namespace {
TArcType KindOf(const QString& Filename) {
  try {
    return GetArcType(Filename);
  } catch (const std::exception&) {
    return arcUnknown;  // unreadable: nothing to convert
  }
}
}  // namespace

TConversionService::TBookLook TConversionService::LookAt(const QString& Filename) {
  TBookLook look;
  const QFileInfo info(Filename);
  look.Size = info.size();
  look.Modified = info.lastModified();
  look.Kind = KindOf(Filename);
  if (look.Kind != arcZip) return look;
  TZipFile zip;
  try {
    zip.Open(Filename, zmRead);
  } catch (const std::exception& e) {
    look.Error = QString::fromUtf8(e.what());
    return look;
  }
  look.Opened = true;
  try {
    // A book without entries is shown as it is.
    look.Converted = zip.FileCount() == 0 || IsConvertedBook(zip);
  } catch (const std::exception& e) {
    // A book whose comment or names cannot be read is shown as it is.
    look.Error = QString::fromUtf8(e.what());
    look.Converted = true;
  } catch (...) {
    look.Converted = true;
  }
  zip.Close();
  return look;
}

void TConversionService::PrepareScannedFile(const QString& Filename) {
  TBookLook look = LookAt(Filename);
  std::lock_guard lock(FLookLock);
  // Looks of a scan that was stopped are never taken: keep the table small.
  if (FLooks.size() >= 4096) FLooks.clear();
  FLooks.insert(Filename, std::move(look));
}

TConversionService::TBookLook TConversionService::TakeLook(const QString& Filename) {
  {
    std::lock_guard lock(FLookLock);
    auto it = FLooks.find(Filename);
    if (it != FLooks.end()) {
      TBookLook look = std::move(it.value());
      FLooks.erase(it);
      const QFileInfo info(Filename);
      if (info.size() == look.Size && info.lastModified() == look.Modified) return look;
    }
  }
  return LookAt(Filename);
}

TScanVerdict TConversionService::DecideScannedFile(const QString& Filename, bool MoveOriginalToTrash) {
  const TImgOperations operations =
      MoveOriginalToTrash ? TImgOperations{opConvert, opDeleteFile} : TImgOperations{opConvert};
  const TBookLook look = TakeLook(Filename);
  const bool listed = FileInQueue(Filename) || IsInOperations(Filename);
  switch (look.Kind) {
    case arc7Zip:
    case arcRar:
    case arcPdf:
      AddJob(Filename, look.Kind, operations);
      return TScanVerdict::Queue;
    case arcUnknown:
      return listed ? TScanVerdict::Listed : TScanVerdict::Ignore;
    case arcZip:
      break;
  }
  if (listed) return TScanVerdict::Listed;
  if (!look.Error.isEmpty() && FLog) FLog->Log(QStringLiteral("Error reading file :") + look.Error);
  // A book that cannot be opened (a broken download, a truncated copy) is
  // neither shown nor queued: the ignored-files report names it.
  if (!look.Opened) return TScanVerdict::Ignore;
  if (look.Converted) return TScanVerdict::Show;
  AddJob(Filename, arcZip, operations);
  return TScanVerdict::Queue;
}
