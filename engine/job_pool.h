#pragma once

// The list of books waiting for conversion or being converted, shared by the
// main window and every book worker. One lock (re-entrant) guards the list;
// book workers wait on it for new jobs instead of polling.
//
// Thread-safe. Index arguments outside the list raise std::out_of_range.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>

#include "foundation/log.h"
#include "foundation/types.h"

enum TJobStatus : uint8_t {
  jsWaiting = 0,
  jsProcessing = 1,
  jsDone = 2,
};

// One job; Filename is its key.
struct TJobPoolRec {
  QString Filename;
  TArcType arcType = arcZip;
  TJobStatus Status = jsWaiting;
  TImgOperations Operations;
};

class TJobPool {
 public:
  explicit TJobPool(std::shared_ptr<ILog> Log);
  TJobPool(const TJobPool&) = delete;
  TJobPool& operator=(const TJobPool&) = delete;

  int Count() const;
  // A new list of the file names of every job, in list order.
  QStringList JobFilenames() const;

  // Does nothing when the file is already listed (whatever its status).
  void AddJob(const QString& Filename, TArcType arcType, TImgOperations Operations);
  int IndexOfJob(const QString& Filename) const;
  bool FileInQueue(const QString& Filename) const;
  // Removes the job unless it is being processed.
  void DeleteJob(const QString& Filename);
  int WaitingCount() const;
  // The first waiting job, now marked processing; an empty record when none.
  TJobPoolRec GetNextJob();
  TJobPoolRec SetJobStatus(int Index, TJobStatus Status);
  void SetJobStatus(const QString& Filename, TJobStatus Status);
  TJobStatus GetJobStatus(int Index) const;
  QString GetjobFilename(int Index) const;
  void Stats(int& nbZip, int& nbRar, int& nbPdf) const;

  // The pool's lock; book workers set their cancel flag under it.
  std::recursive_mutex& Lock() const { return FLock; }

  // Waits until a job is waiting, Pred() turns true (checked under the lock
  // after every wake-up) or the time runs out. Wake() ends every such wait
  // so that the waiters look at their predicates again.
  template <typename Pred>
  void WaitForJob(std::chrono::milliseconds Timeout, Pred pred) {
    std::unique_lock lock(FLock);
    FJobAdded.wait_for(lock, Timeout, [&] { return WaitingCount() > 0 || pred(); });
  }
  void Wake();

 private:
  void CheckIndex(int Index) const;

  std::shared_ptr<ILog> FLog;
  mutable std::recursive_mutex FLock;    // guards FJobs
  std::condition_variable_any FJobAdded; // raised by AddJob and Wake
  std::vector<TJobPoolRec> FJobs;        // in the order the jobs were added
};
