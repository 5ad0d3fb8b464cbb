#pragma once

// A book worker: takes conversion jobs from the job pool one after another
// and turns each book into a CBZ book of WebP pages. Per book it starts the
// reader of the book's kind, which fills the worker's encoding queue; the
// conversion threads convert the items; the worker writes the results
// strictly in page order into a temporary book, metadata after the pages,
// then sets the source aside (".old", or the trash) and moves the new book
// to its name, reporting to the main window through queued calls.
//
// Owned by the conversion service, which terminates it and waits for it before
// freeing it. Cancel and Terminate may be called from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "engine/engine_settings.h"
#include "engine/job_pool.h"
#include "engine/main_thread_call.h"
#include "foundation/log.h"
#include "foundation/types.h"

class TBookAssembly;
class TThreadDataItem;
class TThreadExtract;
struct TDataRec;

// Called on the main thread with a finished book.
using TAddFileProc = std::function<void(const QString& aFileName, bool IsNew)>;

class TCbzWorkerThread : public QObject {
 public:
  // Enables the queue (ClearLists) and starts the thread at once.
  TCbzWorkerThread(TJobPool* Jobpool, TThreadDataItem* PoolData, const QString& TempPath, TProgressEvent Progress,
                   TAddFileProc AddFile, std::shared_ptr<ILog> Log, TResultsProc Results, TNotifyEvent OnBadFile,
                   std::shared_ptr<const TSharedEngineSettings> Settings = nullptr,
                   TMainThreadPoster Poster = {});
  ~TCbzWorkerThread() override;  // Terminate and wait
  TCbzWorkerThread(const TCbzWorkerThread&) = delete;
  TCbzWorkerThread& operator=(const TCbzWorkerThread&) = delete;

  void Terminate();
  void WaitFor();
  // Abandons the current book.
  void Cancel();
  // Converts one book; the new book's path, or empty when none was made.
  QString Convert(const QString& aFilename, TArcType arcType, TImgOperations Operations);

  TJobPoolRec CurJob() const;
  // The settings of the moment (the defaults when none were given).
  TEngineSettings EngineSettings() const { return FSettings ? FSettings->Get() : TEngineSettings{}; }
  // How this worker and its readers reach the main thread.
  const TMainThreadPoster& Poster() const { return FPoster; }

 private:
  void Execute(std::stop_token Stop);
  std::shared_ptr<TCallDone> RunOnMainThread(std::function<void()> Fn) const { return FPoster.Run(std::move(Fn)); }
  void ClearProgress();
  bool Terminated() const { return FStop.stop_requested(); }
  void Log(const QString& Line) const;
  void Progress(int32_t Pos, int32_t Max, const QString& Msg, int PaceMs);

  // ---- one book (cbz_worker_convert.cpp) ----
  // What became of a book's items.
  struct TPageTally {
    int32_t Failed = 0;      // pages that could not be converted
    int32_t Flawed = 0;      // pages converted from a PDF page drawn with errors
    bool Abandoned = false;  // stopped, canceled, or its reader failed (and reported it)
  };
  enum class TNextResult : uint8_t { Ready, AllIn, Abandoned };
  std::unique_ptr<TThreadExtract> StartReader(const QString& aFilename, TArcType arcType, TImgOperations Operations);
  TPageTally CollectPages(TThreadExtract& Reader, TBookAssembly& Book, const QString& Target);
  // Waits for result n of the encoding queue.
  TNextResult WaitForResult(TThreadExtract& Reader, int32_t n, TDataRec& Rec);
  void ReportConverted(const QString& aFilename, const QString& Target, const TPageTally& Tally, qint64 ElapsedMs);
  void ReportFailure(const QString& Message);
  void StopReader(std::unique_ptr<TThreadExtract> Reader);

  std::atomic<bool> FCanceled{false};  // written under the job pool's lock
  TProgressEvent FProgress;
  TAddFileProc FAddFile;
  std::atomic<int32_t> FProgressID{-1};
  QString FTempPath;
  std::shared_ptr<ILog> FLog;
  TJobPool* FJobpool;           // not owned
  TThreadDataItem* FPoolData;   // not owned
  TResultsProc FResults;
  TNotifyEvent FOnBadFile;
  std::shared_ptr<const TSharedEngineSettings> FSettings;
  TMainThreadPoster FPoster;
  mutable std::mutex FCurJobLock;
  TJobPoolRec FCurJob;          // guarded by FCurJobLock
  // The book being converted.
  struct TBookAtWork {
    QString Filename;
    int32_t Items = 0;       // the reader's count of items
    QElapsedTimer Writing;   // since the writing of the new book began
  } FBook;
  std::atomic<uint32_t> FThreadID{0};
  std::stop_token FStop;        // the thread's own token, set when it starts
  std::jthread FThread;
};
