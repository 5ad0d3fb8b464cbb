#pragma once

// The page-operations thread: takes whole-book requests (remove the white
// borders of every page, split every page into halves) one at a time from a
// shared list, writes each changed book into a temporary book, keeps the
// source as "X copy.cbz" (or sends it to the trash) and puts the new book
// under the source's name.
//
// The creator owns the thread object and the list; the object must live on
// the main thread, which runs an event loop: progress, the found-file call
// and error reports reach it as queued calls carrying copied values. The
// thread never waits for the main thread, so destroying the object (which
// stops and joins the thread) never deadlocks. A failing request is logged,
// reported through OnError and removed; the next one follows.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include <QObject>
#include <QString>

#include "engine/engine_settings.h"
#include "foundation/log.h"
#include "foundation/thread_search_files.h"
#include "foundation/types.h"

class TCbz;

// One request: a book and what to do to it ({opCropBorders} or {opSplit},
// with opDeleteFile to send the source to the trash instead of keeping it).
struct TOperationRec {
  QString Filename;
  TImgOperations Operations;
};

// The shared list of requests; every access takes its lock.
class TOperationList {
 public:
  void Add(const TOperationRec& Rec);
  // A copy of the first request; an empty request when the list is empty.
  TOperationRec First() const;
  // Whether some request names this book (letter case folded, as the job
  // pool compares names); scans under the list's lock.
  bool Contains(const QString& Filename) const;
  void RemoveFirst();
  void Clear();
  int Count() const;

 private:
  mutable std::mutex FLock;
  std::deque<TOperationRec> FItems;
};

// A failed request: the book and the error. Runs on the main thread.
using TOperationErrorEvent = std::function<void(const QString& Filename, const QString& Message)>;

class TThreadDoOperations : public QObject {
 public:
  // Starts at once. OpList is borrowed and must outlive this object.
  TThreadDoOperations(TOperationList* OpList, const QString& TempFolder, TFoundFileCallback CallBack,
                      std::shared_ptr<ILog> Log, TProgressEvent Progress,
                      std::shared_ptr<const TSharedEngineSettings> Settings = nullptr);
  ~TThreadDoOperations() override;  // stops and joins
  TThreadDoOperations(const TThreadDoOperations&) = delete;
  TThreadDoOperations& operator=(const TThreadDoOperations&) = delete;

  // Reports still on their way when it is set reach the new handler.
  void SetOnError(TOperationErrorEvent Event);
  // Abandons the current book at its next page.
  void Cancel();
  // Asks the thread to end and wakes it; the destructor joins it.
  void Terminate();

  // The remaining-time text after page index i of n pages, ElapsedMs after
  // the book's start.
  static QString EtaText(const TEngineTexts& Texts, int64_t ElapsedMs, int i, int n);

 private:
  void Execute(std::stop_token Stop);
  // Removed: set once the request has left the list.
  void Process(const TOperationRec& Rec, int32_t ProgressID, bool& Removed);
  void WritePages(const TOperationRec& Rec, TCbz& Source, TCbz& Target, int32_t ProgressID);
  QString PutInPlace(const TOperationRec& Rec, const QString& TempName);
  bool IsCanceled();
  void SetCanceled(bool Value);
  bool Stopped();  // terminated or canceled
  void Pause(int Ms);
  void Post(std::function<void()> Fn);
  void Report(int32_t ID, int32_t Pos, int32_t Max, const QString& Msg);

  TOperationList* FOpList;
  QString FTempFolder;
  bool FCanceled = false;  // guarded by FSync
  std::shared_ptr<ILog> FLog;
  TProgressEvent FProgress;
  std::mutex FSync;
  TFoundFileCallback FCallBack;
  TOperationErrorEvent FOnError;
  std::shared_ptr<const TSharedEngineSettings> FSettings;  // may be null: the defaults
  std::condition_variable_any FWake;
  std::stop_token FStop;  // the thread's own; set and read on it
  std::jthread FThread;   // last: starts once the rest is set
};
