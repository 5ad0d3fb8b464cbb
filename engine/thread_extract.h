#pragma once

// Reader threads: one per book being converted. A reader opens its book in
// its constructor (on the book worker's thread; a book that cannot be
// opened makes it throw), then, on its own thread, tests the book and puts
// one item per page, then one per metadata entry, into the worker's
// encoding queue. It runs once. A failure is logged, reported to the main
// window (results line, bad-book handler) and cancels the worker's book.
//
// Made by Create, owned by the book worker, which asks it to terminate and
// waits for it before freeing it. Working, HasError, ErrorMsg and NbFiles
// may be read from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <QObject>
#include <QString>

#include "engine/engine_settings.h"
#include "engine/main_thread_call.h"
#include "foundation/log.h"
#include "foundation/types.h"

class TCbzWorkerThread;
class TThreadDataItem;

// The message refusing an entry of Book larger than a page may be (Bytes 0:
// size unknown).
QString TooLargeEntryText(const QString& Book, const QString& Entry, int64_t Bytes);
// "hh:mm:ss" of now, as the readers' result lines start.
QString TimeText();

class TThreadExtract : public QObject {
 public:
  // The reader of the book's kind, opened and started; nullptr for
  // arcUnknown. Opening errors propagate.
  static std::unique_ptr<TThreadExtract> Create(TArcType Kind, TCbzWorkerThread* aOwner, const QString& Filename,
                                                TImgOperations Operations, TThreadDataItem* PoolData,
                                                std::shared_ptr<ILog> Log, TResultsProc Results,
                                                TProgressEvent Progress, uint32_t ProgressID,
                                                TNotifyEvent OnBadFile);
  ~TThreadExtract() override;

  bool HasError() const;
  QString ErrorMsg() const;
  int32_t NbFiles() const;
  bool Working() const;

  // Asks the thread to end at its next check.
  void Terminate();
  void WaitFor();

 protected:
  // Through the owning worker's poster; at once without an owner.
  std::shared_ptr<TCallDone> RunOnMainThread(std::function<void()> Fn) const;
  TThreadExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                 TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results, TProgressEvent Progress,
                 uint32_t ProgressID, TNotifyEvent OnBadFile);

  // The thread body; runs once.
  virtual void Execute() = 0;
  // The class name that starts the error line of the log.
  virtual QString LogName() const = 0;
  // The results line for a failure.
  virtual QString ResultLine(const QString& Message) const { return Message; }

  // Starts the thread; called once the subclass is complete.
  void Start();
  // Every subclass destructor calls it first, so that the body never runs
  // on a half-destroyed object.
  void StopAndWait();
  bool Terminated() const { return FTerminated.load(); }
  std::stop_token StopToken() const { return FRunStop; }
  void SetNbFiles(int32_t Value);
  void Log(const QString& Line) const;
  // Reports progress on the main thread; with Pace, waits (bounded by the
  // reader's step interval) until the main thread has shown it.
  void ReportProgress(int32_t Pos, int32_t Max, const QString& Msg, bool Pace);
  // After an added item: waits (bounded) while the conversion threads have
  // enough pending work, so that a large book is not read into memory
  // far ahead of them.
  void PaceAdd();
  // Before reading an entry of Next bytes (0 when unknown): waits while the
  // queues hold as many bytes as they may (pipeline_limits.h).
  void WaitForRoom(int64_t Next);
  // Reports the test of Entry (its name without folder) of the book.
  void ReportTesting(int32_t Pos, int32_t Max, const QString& Entry, bool Pace);
  // Reports that the pages go to the new book, under the name it will bear.
  void ReportWriting();
  // The words of progress lines, from the owner's settings (none without
  // an owner).
  TEngineTexts Texts() const;

  TThreadDataItem* FPoolData;  // not owned
  std::shared_ptr<ILog> FLog;
  TResultsProc FResults;
  QString FFilename;
  TProgressEvent FProgress;
  uint32_t FProgressID;
  TNotifyEvent FOnBadFile;
  TImgOperations FOperations;
  TCbzWorkerThread* FOwner;  // not owned; may be null (tests)

 private:
  void Run(std::stop_token Stop);
  void Fail(const QString& Message);

  // What other threads read of the reader.
  struct TState {
    bool Working = true;
    bool HasError = false;
    QString ErrorMsg;
    int32_t NbFiles = 0;
  };
  mutable std::mutex FSync;  // guards FState
  TState FState;
  std::atomic<bool> FTerminated{false};
  std::stop_token FRunStop;  // the thread's own token, set when it starts
  std::jthread FThread;
};
