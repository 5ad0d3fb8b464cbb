/*
 * Builds the reader for a book's archive kind and runs its Execute body on a jthread that starts
 * only once the subclass is fully built. Run catches any exception from Execute and hands it to
 * Fail, which records the error under FSync, logs it, posts the results line and the bad-book call
 * to the main thread, and cancels the owning worker's book. The getters read that shared state
 * under the same lock. Terminate sets the flag, requests stop and wakes the pool, so a reader
 * blocked in PaceAdd or WaitForRoom gets to check them. WaitFor joins unless it is called from the
 * reader's own thread.
 */
#include "engine/thread_extract.h"

#include <algorithm>
#include <thread>

#include <QDateTime>
#include <QFileInfo>

#include "engine/cbz.h"
#include "engine/cbz_worker_thread.h"
#include "engine/pipeline_limits.h"
#include "engine/thread7_zip_extract.h"
#include "engine/thread_data_item.h"
#include "engine/thread_pdf_extract.h"
#include "engine/thread_rar_extract.h"
#include "engine/thread_zip_extract.h"
#include "foundation/timings.h"

// Each branch passes the same arguments. The subclass constructor opens the book, so an unreadable
// book throws here, before any thread exists. Start runs only after make_unique has returned, so
// Run never sees a partly built reader.
std::unique_ptr<TThreadExtract> TThreadExtract::Create(TArcType Kind, TCbzWorkerThread* aOwner,
                                                       const QString& Filename, TImgOperations Operations,
                                                       TThreadDataItem* PoolData, std::shared_ptr<ILog> Log,
                                                       TResultsProc Results, TProgressEvent Progress,
                                                       uint32_t ProgressID, TNotifyEvent OnBadFile) {
  std::unique_ptr<TThreadExtract> reader;
  switch (Kind) {
    case arcZip:
      reader = std::make_unique<TThreadZipExtract>(aOwner, Filename, Operations, PoolData, std::move(Log),
                                                   std::move(Results), std::move(Progress), ProgressID,
                                                   std::move(OnBadFile));
      break;
    case arc7Zip:
      reader = std::make_unique<TThread7ZipExtract>(aOwner, Filename, Operations, PoolData, std::move(Log),
                                                    std::move(Results), std::move(Progress), ProgressID,
                                                    std::move(OnBadFile));
      break;
    case arcRar:
      reader = std::make_unique<TThreadRarExtract>(aOwner, Filename, Operations, PoolData, std::move(Log),
                                                   std::move(Results), std::move(Progress), ProgressID,
                                                   std::move(OnBadFile));
      break;
    case arcPdf:
      reader = std::make_unique<TThreadPdfExtract>(aOwner, Filename, Operations, PoolData, std::move(Log),
                                                   std::move(Results), std::move(Progress), ProgressID,
                                                   std::move(OnBadFile));
      break;
    default:
      return nullptr;
  }
  reader->Start();
  return reader;
}

TThreadExtract::TThreadExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                               TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                               TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile)
    : FPoolData(PoolData),
      FLog(std::move(Log)),
      FResults(std::move(Results)),
      FFilename(Filename),
      FProgress(std::move(Progress)),
      FProgressID(ProgressID),
      FOnBadFile(std::move(OnBadFile)),
      FOperations(Operations),
      FOwner(aOwner) {}

// Subclass destructors have already called StopAndWait, so the thread is joined by now; joinable()
// is then false and this second call returns without joining.
TThreadExtract::~TThreadExtract() { StopAndWait(); }

void TThreadExtract::Start() {
  FThread = std::jthread([this](std::stop_token st) { Run(st); });
}

void TThreadExtract::StopAndWait() {
  Terminate();
  WaitFor();
}

// The flag is set and the stop requested before Wake, so a reader woken from a pool wait already
// sees both when it checks.
void TThreadExtract::Terminate() {
  FTerminated.store(true);
  FThread.request_stop();
  if (FPoolData) FPoolData->Wake();
}

void TThreadExtract::WaitFor() {
  // Joining from the reader's own thread would throw std::system_error
  // (resource_deadlock_would_occur), so that case skips the join.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

bool TThreadExtract::HasError() const {
  std::lock_guard lock(FSync);
  return FState.HasError;
}

QString TThreadExtract::ErrorMsg() const {
  std::lock_guard lock(FSync);
  return FState.ErrorMsg;
}

int32_t TThreadExtract::NbFiles() const {
  std::lock_guard lock(FSync);
  return FState.NbFiles;
}

bool TThreadExtract::Working() const {
  std::lock_guard lock(FSync);
  return FState.Working;
}

void TThreadExtract::SetNbFiles(int32_t Value) {
  std::lock_guard lock(FSync);
  FState.NbFiles = Value;
}

void TThreadExtract::Log(const QString& Line) const {
  if (FLog) FLog->Log(Line);
}

void TThreadExtract::Run(std::stop_token Stop) {
  // Set before Execute, so ReportProgress, PaceAdd and WaitForRoom can pass the thread's token to
  // their waits.
  FRunStop = Stop;
  try {
    Execute();
  } catch (const std::exception& e) {
    Fail(QString::fromUtf8(e.what()));
  } catch (...) {
    Fail(QStringLiteral("Unknown error"));
  }
  FTerminated.store(true);
  {
    // Working is cleared only after Fail has stored HasError and ErrorMsg, so a caller that sees
    // Working false also sees the final error state.
    std::lock_guard lock(FSync);
    FState.Working = false;
  }
  // The worker may be waiting for the reader to end.
  if (FPoolData) FPoolData->Wake();
}

void TThreadExtract::Fail(const QString& Message) {
  // Setting the flag first lets the loops in Execute stop at their next Terminated() check.
  FTerminated.store(true);
  {
    std::lock_guard lock(FSync);
    FState.HasError = true;
    FState.ErrorMsg = Message;
  }
  Log(LogName() + QStringLiteral(" Error :  ") + Message);
  const QString line = ResultLine(Message);
  // The lambda captures copies of the handlers and of the line, and runs them on the main thread.
  RunOnMainThread([results = FResults, bad = FOnBadFile, line, self = static_cast<QObject*>(this)] {
    if (results) results(line);
    if (bad) bad(self);
  });
  if (FOwner) FOwner->Cancel();
}

void TThreadExtract::ReportProgress(int32_t Pos, int32_t Max, const QString& Msg, bool Pace) {
  if (!FProgress) return;
  auto done = RunOnMainThread(
      [progress = FProgress, self = static_cast<QObject*>(this), id = int32_t(FProgressID), Pos, Max, Msg] {
        progress(self, id, Pos, Max, Msg);
      });
  // Without Pace the call is only posted. With Pace the reader waits up to ReaderStepSleepMs for
  // the main thread to run it, and the reader's stop token goes to that wait.
  if (Pace) done->WaitFor(std::chrono::milliseconds(GlobalTimings().ReaderStepSleepMs), FRunStop);
}

void TThreadExtract::PaceAdd() {
  if (!FPoolData) return;
  // Enough to keep every conversion thread busy, twice over.
  const int limit = std::max(4, 2 * int(std::thread::hardware_concurrency()));
  FPoolData->WaitInCountBelow(limit, std::chrono::milliseconds(GlobalTimings().ReaderStepSleepMs),
                              FRunStop);
  // Called with 0 because no entry size is known here; only the byte limits already reached are
  // waited on.
  WaitForRoom(0);
}

void TThreadExtract::WaitForRoom(int64_t Next) {
  if (FPoolData) FPoolData->WaitForRoom(Next, kMaxBookBytesInFlight, kMaxBytesInFlight, FRunStop);
}

QString TooLargeEntryText(const QString& Book, const QString& Entry, int64_t Bytes) {
  // Rounds up to whole megabytes: 1 byte gives 1, 1048576 gives 1, 1048577 gives 2. A Bytes of 0
  // or less leaves out the size part.
  const auto mb = [](int64_t b) { return QString::number((b + (1 << 20) - 1) >> 20); };
  return Book + QStringLiteral(": the entry ") + Entry + QStringLiteral(" is too large (") +
         (Bytes > 0 ? mb(Bytes) + QStringLiteral(" MB; ") : QString()) + QStringLiteral("a page may have up to ") +
         mb(kMaxEntryBytes) + QStringLiteral(" MB).");
}

void TThreadExtract::ReportTesting(int32_t Pos, int32_t Max, const QString& Entry, bool Pace) {
  ReportProgress(Pos, Max,
                 Texts().TestingFile + QFileInfo(FFilename).fileName() + QStringLiteral(" (") + Entry +
                     QStringLiteral(")"),
                 Pace);
}

std::shared_ptr<TCallDone> TThreadExtract::RunOnMainThread(std::function<void()> Fn) const {
  return FOwner ? FOwner->Poster().Run(std::move(Fn)) : TMainThreadPoster().Run(std::move(Fn));
}

TEngineTexts TThreadExtract::Texts() const { return FOwner ? FOwner->EngineSettings().Texts : TEngineTexts{}; }

void TThreadExtract::ReportWriting() {
  // The name shown is the one the new book will get, cleaned only when the owner's settings ask
  // for it.
  const bool clean = FOwner && FOwner->EngineSettings().CleanFilenames;
  const QString name = QFileInfo(CleanFilename(FFilename, clean)).fileName();
  // The maximum is NbFiles minus 1, clamped at 0, so 10 entries report 0 of 9 and an empty book
  // reports 0 of 0 instead of a negative range.
  ReportProgress(0, std::max(NbFiles() - 1, 0), QStringLiteral("(") + Texts().WritingFile + name + QStringLiteral(")"),
                 false);
}

QString TimeText() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }
