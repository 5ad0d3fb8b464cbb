#pragma once

// The conversion service: the one place that assembles and stops the
// conversion pipeline. It owns the job pool, the encoding pool (queues and
// conversion threads), the book workers (worker i uses queue i), the
// page-operations list and thread, and the order in which they stop.
//
// Create, use and destroy it on one thread (the main thread in the
// program). The events it is given are called the way the pipeline's
// threads call them: as queued calls on the main thread when a main-thread
// context is set, at once on the calling thread otherwise.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include "engine/cbz_worker_thread.h"
#include "engine/engine_settings.h"
#include "engine/job_pool.h"
#include "engine/main_thread_call.h"
#include "engine/thread_do_operations.h"
#include "foundation/log.h"
#include "foundation/types.h"

class QObject;
class TThreadDataPool;

// What the pipeline is built with.
struct TConversionSettings {
  QString TempPath;              // where temporary books and pages go
  int QueueSize = 2;             // book workers
  bool HighPerf = true;          // one conversion thread per logical processor
  int Processors = 0;            // the processor count that follows (0: the system's)
  bool OperationsThread = false; // also run the page-operations thread
  QObject* MainThreadContext = nullptr;  // where events run; nullptr: on the calling thread
  TEngineSettings Engine;        // encoder options, name cleaning
};

// Whom the pipeline reports to. Every member may be empty.
struct TConversionEvents {
  TProgressEvent Progress;                 // workers and the page-operations thread
  TAddFileProc BookDone;                   // a worker made a book
  TResultsProc Results;                    // a line for the results list
  TNotifyEvent BadFile;                    // a book could not be converted
  TFoundFileCallback OperationDone;        // the page-operations thread rewrote a book
  TOperationErrorEvent OperationError;     // a page operation failed
};

// What a scanned file asks for.
enum class TScanVerdict {
  Show,     // a converted (or empty, or unreadable-named) book: show it
  Queue,    // a book to convert: queued
  Ignore,   // not a book, or a book that cannot be opened
  Listed,   // already waiting in the queue or for the page operations
};

class TConversionService {
 public:
  TConversionService(const TConversionSettings& Settings, std::shared_ptr<ILog> Log, TConversionEvents Events);
  // Shutdown.
  ~TConversionService();
  TConversionService(const TConversionService&) = delete;
  TConversionService& operator=(const TConversionService&) = delete;

  // Stops everything now: the conversion threads are asked to end, the
  // page-operations thread is stopped and joined, the workers are
  // terminated and joined, then the pools are freed. Idempotent.
  void Shutdown();

  TJobPool& Jobs() { return *FJobpool; }
  const TJobPool& Jobs() const { return *FJobpool; }
  TThreadDataPool& DataPool() { return *FThreadDataPool; }
  TOperationList& Operations() { return *FOperationsList; }
  TThreadDoOperations* OperationThread() const { return FOperationThread.get(); }

  void AddJob(const QString& Filename, TArcType arcType, TImgOperations Operations);
  bool FileInQueue(const QString& Filename) const;
  // Books waiting for the page-operations thread.
  bool IsInOperations(const QString& Filename) const;

  int WorkerCount() const { return int(FWorkers.size()); }
  TCbzWorkerThread* Worker(int Index) const;
  int EncodingThreadCount() const;
  // Grows or shrinks the set of book workers. A worker that goes is
  // terminated and waited for; the book it was converting is queued again.
  void SetQueueSize(int Count);
  void SetPerfs(bool HighPerf);
  // The settings every thread of the pipeline uses from its next page or
  // book on.
  TEngineSettings EngineSettings() const;
  void SetEngineSettings(const TEngineSettings& Value);

  // The cancel action of a reporter (a worker or the page-operations
  // thread), safe to call after the reporter is gone; empty for others.
  std::function<void()> CancelHandlerFor(const QObject* Sender) const;

  // The per-file rule for a file found by a scan: a 7z, RAR or PDF book is
  // queued, a ZIP book that is not yet converted is queued (unless listed),
  // a converted or empty one is shown, anything else is ignored (unless
  // listed). Opens the file unless PrepareScannedFile looked at it first
  // and it has not changed since.
  TScanVerdict DecideScannedFile(const QString& Filename, bool MoveOriginalToTrash);
  // Reads what DecideScannedFile needs to know about a file (its kind,
  // whether a ZIP book is converted) and keeps it for that call. Any
  // thread: a scan calls it on its own thread.
  void PrepareScannedFile(const QString& Filename);

 private:
  // What a look at a file found.
  struct TBookLook {
    TArcType Kind = arcUnknown;
    bool Opened = false;      // a ZIP book could be opened
    bool Converted = true;    // a ZIP book needs no conversion
    QString Error;            // why it could not be opened or read
    qint64 Size = -1;         // the file as it was looked at
    QDateTime Modified;
  };
  static TBookLook LookAt(const QString& Filename);
  TBookLook TakeLook(const QString& Filename);

  void AddWorkers(int Count);
  void StopWorkers(int Count);

  std::shared_ptr<ILog> FLog;
  TConversionEvents FEvents;
  QString FTempPath;
  TMainThreadPoster FPoster;  // how the workers reach the main thread
  std::shared_ptr<TSharedEngineSettings> FSettings;  // shared with the encoding pool
  std::unique_ptr<TJobPool> FJobpool;
  std::unique_ptr<TThreadDataPool> FThreadDataPool;
  std::vector<std::unique_ptr<TCbzWorkerThread>> FWorkers;  // worker i uses queue i
  std::unique_ptr<TOperationList> FOperationsList;
  std::unique_ptr<TThreadDoOperations> FOperationThread;
  std::mutex FLookLock;                  // guards FLooks
  QHash<QString, TBookLook> FLooks;      // prepared looks not yet used
};
