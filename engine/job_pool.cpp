/*
 * Holds the job list in a vector guarded by one recursive mutex that every public method takes, so
 * AddJob and DeleteJob can call IndexOfJob while already holding it. Workers claim jobs through
 * GetNextJob, which marks them processing, and report back through SetJobStatus. AddJob and Wake
 * notify the condition variable that WaitForJob sleeps on.
 */
#include "engine/job_pool.h"

#include <stdexcept>

TJobPool::TJobPool(std::shared_ptr<ILog> Log) : FLog(std::move(Log)) {}

void TJobPool::CheckIndex(int Index) const {
  if (Index < 0 || size_t(Index) >= FJobs.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

int TJobPool::Count() const {
  std::lock_guard lock(FLock);
  return int(FJobs.size());
}

QStringList TJobPool::JobFilenames() const {
  std::lock_guard lock(FLock);
  QStringList names;
  for (const TJobPoolRec& job : FJobs) names << job.Filename;
  return names;
}

void TJobPool::AddJob(const QString& Filename, TArcType arcType, TImgOperations Operations) {
  {
    std::lock_guard lock(FLock);
    if (FileInQueue(Filename)) return;
    if (FLog) FLog->Log("TJobPool Job added : " + Filename);
    FJobs.push_back(TJobPoolRec{Filename, arcType, jsWaiting, Operations});
  }
  // The notification comes after the lock is released, so woken workers can take it at once.
  FJobAdded.notify_all();
}

int TJobPool::IndexOfJob(const QString& Filename) const {
  std::lock_guard lock(FLock);
  // Names match regardless of case, so A.cbz and a.cbz are one job and AddJob refuses the second.
  const QString key = Filename.toLower();
  for (size_t i = 0; i < FJobs.size(); ++i)
    if (FJobs[i].Filename.toLower() == key) return int(i);
  return -1;
}

bool TJobPool::FileInQueue(const QString& Filename) const { return IndexOfJob(Filename) != -1; }

void TJobPool::DeleteJob(const QString& Filename) {
  std::lock_guard lock(FLock);
  const int i = IndexOfJob(Filename);
  // A job being processed stays listed.
  if (i < 0 || FJobs[size_t(i)].Status == jsProcessing) return;
  FJobs.erase(FJobs.begin() + i);
}

int TJobPool::WaitingCount() const {
  std::lock_guard lock(FLock);
  int n = 0;
  for (const TJobPoolRec& job : FJobs)
    if (job.Status == jsWaiting) ++n;
  return n;
}

TJobPoolRec TJobPool::GetNextJob() {
  std::lock_guard lock(FLock);
  for (TJobPoolRec& job : FJobs) {
    if (job.Status != jsWaiting) continue;
    job.Status = jsProcessing;
    return job;
  }
  // An empty Filename tells the caller that no job was waiting.
  return TJobPoolRec{};
}

TJobPoolRec TJobPool::SetJobStatus(int Index, TJobStatus Status) {
  std::lock_guard lock(FLock);
  CheckIndex(Index);
  FJobs[size_t(Index)].Status = Status;
  return FJobs[size_t(Index)];
}

void TJobPool::SetJobStatus(const QString& Filename, TJobStatus Status) {
  std::lock_guard lock(FLock);
  const int i = IndexOfJob(Filename);
  if (i >= 0) FJobs[size_t(i)].Status = Status;
}

TJobStatus TJobPool::GetJobStatus(int Index) const {
  std::lock_guard lock(FLock);
  CheckIndex(Index);
  return FJobs[size_t(Index)].Status;
}

QString TJobPool::GetjobFilename(int Index) const {
  std::lock_guard lock(FLock);
  CheckIndex(Index);
  return FJobs[size_t(Index)].Filename;
}

void TJobPool::Stats(int& nbZip, int& nbRar, int& nbPdf) const {
  std::lock_guard lock(FLock);
  nbZip = nbRar = nbPdf = 0;
  for (const TJobPoolRec& job : FJobs) {
    // Other archive types are not counted.
    if (job.arcType == arcZip) ++nbZip;
    else if (job.arcType == arcRar) ++nbRar;
    else if (job.arcType == arcPdf) ++nbPdf;
  }
}

void TJobPool::Wake() {
  { std::lock_guard lock(FLock); }
  FJobAdded.notify_all();
}
