/*
 * Runs queued book operations (cropping borders, splitting pages, replacing the book) on a
 * background thread started by the constructor. TOperationList is a mutex-guarded FIFO shared with
 * the caller. Execute reads its first request without removing it, Process writes the new book
 * into a temporary CBZ page by page and removes the request, and PutInPlace swaps the new book in.
 * Progress, completion and errors are posted as queued calls to this object, so the handlers run
 * on its thread. Cancel and Terminate are checked between pages; a stopped run leaves the book
 * alone and deletes the temporary file.
 */
#include "engine/thread_do_operations.h"

#include <unistd.h>

#include <chrono>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "engine/book_error.h"
#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/eta_text.h"
#include "engine/image_codec.h"
#include "engine/image_ops.h"
#include "foundation/files.h"
#include "foundation/timings.h"

// ---------------------------------------------------------------- the list

void TOperationList::Add(const TOperationRec& Rec) {
  std::lock_guard<std::mutex> lock(FLock);
  FItems.push_back(Rec);
}

TOperationRec TOperationList::First() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FItems.empty() ? TOperationRec{} : FItems.front();
}

bool TOperationList::Contains(const QString& Filename) const {
  std::lock_guard<std::mutex> lock(FLock);
  for (const TOperationRec& rec : FItems)
    if (rec.Filename.compare(Filename, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void TOperationList::RemoveFirst() {
  std::lock_guard<std::mutex> lock(FLock);
  if (!FItems.empty()) FItems.pop_front();
}

void TOperationList::Clear() {
  std::lock_guard<std::mutex> lock(FLock);
  FItems.clear();
}

int TOperationList::Count() const {
  std::lock_guard<std::mutex> lock(FLock);
  return int(FItems.size());
}

// ---------------------------------------------------------------- the thread

TThreadDoOperations::TThreadDoOperations(TOperationList* OpList, const QString& TempFolder,
                                         TFoundFileCallback CallBack, std::shared_ptr<ILog> Log,
                                         TProgressEvent Progress,
                                         std::shared_ptr<const TSharedEngineSettings> Settings)
    : FOpList(OpList),
      FTempFolder(TempFolder),
      FLog(std::move(Log)),
      FProgress(std::move(Progress)),
      FCallBack(std::move(CallBack)),
      FSettings(std::move(Settings)),
      FThread([this](std::stop_token Stop) { Execute(Stop); }) {}

TThreadDoOperations::~TThreadDoOperations() {
  Terminate();
  if (FThread.joinable()) FThread.join();
}

void TThreadDoOperations::SetOnError(TOperationErrorEvent Event) {
  std::lock_guard<std::mutex> lock(FSync);
  FOnError = std::move(Event);
}

void TThreadDoOperations::Terminate() {
  // Wakes a pause at once (the wait follows the stop token).
  FThread.request_stop();
}

void TThreadDoOperations::Cancel() { SetCanceled(true); }

bool TThreadDoOperations::IsCanceled() {
  std::lock_guard<std::mutex> lock(FSync);
  return FCanceled;
}

void TThreadDoOperations::SetCanceled(bool Value) {
  std::lock_guard<std::mutex> lock(FSync);
  FCanceled = Value;
}

// True after a Terminate as well as after a Cancel.
bool TThreadDoOperations::Stopped() { return FStop.stop_requested() || IsCanceled(); }

void TThreadDoOperations::Pause(int Ms) {
  std::unique_lock<std::mutex> lock(FSync);
  // The predicate is always false, so only the timeout or a stop request ends the pause.
  FWake.wait_for(lock, FStop, std::chrono::milliseconds(Ms), [] { return false; });
}

void TThreadDoOperations::Post(std::function<void()> Fn) {
  // Queued to this object, which lives on the main thread; destroying it
  // drops what is still pending.
  QMetaObject::invokeMethod(this, std::move(Fn), Qt::QueuedConnection);
}

void TThreadDoOperations::Report(int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
  if (!FProgress) return;
  // The values are captured by copy because the call runs later, on another thread.
  Post([this, ID, Pos, Max, Msg] { FProgress(this, ID, Pos, Max, Msg); });
}

QString TThreadDoOperations::EtaText(const TEngineTexts& Texts, int64_t ElapsedMs, int i, int n) {
  // Example: after page i=4 of n=10, the estimate is made for 5 of 10 done.
  return ::EtaText(Texts.ETA, Texts.Calculating, int64_t(i) + 1, n, ElapsedMs);
}

void TThreadDoOperations::Execute(std::stop_token Stop) {
  FStop = Stop;
  while (!Stop.stop_requested()) {
    // The request is only read here. It stays at the head until Process or the error path removes
    // it, so Contains still finds it while it runs.
    const TOperationRec rec = FOpList->First();
    if (rec.Filename.isEmpty()) {
      Pause(GlobalTimings().OperationsIdleSleepMs);
      continue;
    }
    const int32_t progressId = int32_t(uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now().time_since_epoch())
                                                    .count()) +
                                       uint32_t(gettid()));
    // Set by Process once it has removed the request, so a failure after that (in PutInPlace) does
    // not remove the next request.
    bool removed = false;
    try {
      Process(rec, progressId, removed);
    } catch (const std::exception& e) {
      // One book fails alone: say so and go on with the next request.
      const QString message = QString::fromUtf8(e.what());
      if (FLog) FLog->Log(QStringLiteral("TThreadDoOperations Error :  ") + message);
      if (!removed) FOpList->RemoveFirst();
      Report(progressId, 0, 0, QString());
      // The handler is looked up on the main thread when the report arrives:
      // a request failing before SetOnError (the thread starts in the
      // constructor) is still reported to it.
      Post([this, file = rec.Filename, message] {
        TOperationErrorEvent onError;
        {
          std::lock_guard<std::mutex> lock(FSync);
          onError = FOnError;
        }
        if (onError) onError(file, message);
      });
    } catch (...) {
      if (FLog) FLog->Log(QStringLiteral("TThreadDoOperations Error :  unknown exception"));
      if (!removed) FOpList->RemoveFirst();
      Report(progressId, 0, 0, QString());
    }
    // A Cancel applies to one request only.
    SetCanceled(false);
  }
}

void TThreadDoOperations::Process(const TOperationRec& Rec, int32_t ProgressID, bool& Removed) {
  const bool split = Rec.Operations.Contains(opSplit);

  auto source = std::make_unique<TCbz>(FLog, QString(), -1, -1, nullptr);
  source->Open(Rec.Filename, zmRead);
  const int n = source->Zip().FileCount();
  const QString tempName = MakeTempBookName(FTempFolder);
  struct TempGuard {
    QString Name;
    bool Keep = false;
    ~TempGuard() {
      if (!Keep) QFile::remove(Name);
    }
  } temp{tempName};
  auto target = std::make_unique<TCbz>(FLog, FTempFolder, -1, -1, nullptr);
  if (FSettings) target->SetEngineSettings(FSettings->Get());
  // The digit count comes from twice the page count when splitting, since each page becomes two
  // entries.
  target->Open(tempName, zmWrite, nullptr, DigitCount(split ? 2 * int64_t(n) : n));

  WritePages(Rec, *source, *target, ProgressID);
  Report(ProgressID, 0, 0, QString());
  // Both flags are read once the pages are done and decide the outcome below.
  const bool stopped = Stopped();
  const bool canceled = IsCanceled();
  target.reset();  // closing writes the comment
  source.reset();
  // The request leaves the list before the swap, so a failure in PutInPlace cannot leave it at the
  // head.
  FOpList->RemoveFirst();
  Removed = true;

  QString finished = Rec.Filename;
  if (!stopped) {
    finished = PutInPlace(Rec, tempName);
    // Keep is set only after PutInPlace returns; if it throws, the guard removes TempName.
    temp.Keep = true;
  }
  // After a stop the callback gets the original name; ok is false only after a Cancel.
  if (FCallBack) Post([cb = FCallBack, file = finished, ok = !canceled] { cb(file, ok); });
}

void TThreadDoOperations::WritePages(const TOperationRec& Rec, TCbz& Source, TCbz& Target, int32_t ProgressID) {
  QElapsedTimer clock;
  clock.start();
  const bool split = Rec.Operations.Contains(opSplit);
  const bool crop = Rec.Operations.Contains(opCropBorders);
  const QString shortName = QFileInfo(Rec.Filename).fileName();
  const TEngineTexts texts = FSettings ? FSettings->Get().Texts : TEngineTexts{};
  const int n = Source.Zip().FileCount();
  for (int i = 0; i < n; ++i) {
    // Checked once per page, so a stop ends the book after the current page.
    if (Stopped()) break;
    if (crop) {
      std::optional<QImage> page = Source.GetImage(i);
      // A page that does not decode is left out of the new book.
      if (page && !page->isNull()) {
        CropBorders(*page);
        Pause(GlobalTimings().OperationsPageSleepMs);
        Target.AddFile(QImageToPng(*page));
      }
    }
    if (split) {
      std::optional<QImage> page = Source.GetImage(i);
      if (page && !page->isNull()) {
        // Each page becomes two PNG entries, the left part first.
        auto [left, right] = SplitImage(*page);
        Target.AddFile(QImageToPng(left));
        Target.AddFile(QImageToPng(right));
        Pause(GlobalTimings().OperationsPageSleepMs);
      }
    }
    Report(ProgressID, i + 1, n,
           texts.ProcessingFile + shortName + QStringLiteral(" (") + EtaText(texts, clock.elapsed(), i, n) +
               QLatin1Char(')'));
  }
}

// Puts the new book TempName in the place of the book; returns its name.
QString TThreadDoOperations::PutInPlace(const TOperationRec& Rec, const QString& TempName) {
  // The new book enters the book's folder, complete and synced, before
  // the source is set aside: a kill at any moment leaves one of them
  // under a name (see TBookSwap).
  TBookSwap swap(Rec.Filename, Rec.Filename, FLog, FSettings ? FSettings->Get().BookSwap : TBookSwapOptions{});
  swap.Stage(TempName);
  QString backup;
  if (Rec.Operations.Contains(opDeleteFile)) {
    QString error;
    // If the move to the trash fails, it throws with the source still in place.
    if (!SendToRecycleBin(Rec.Filename, &error))
      throw EBookError(
          QStringLiteral("Cannot move \"%1\" to the trash (%2); the book was not changed.").arg(Rec.Filename, error));
  } else {
    backup = CopyFilename(Rec.Filename);
    while (QFileInfo::exists(backup)) backup = CopyFilename(backup);
    MoveFileNoReplace(Rec.Filename, backup);
  }
  swap.SourceSetAside();
  try {
    return swap.Place();
  } catch (...) {
    // Put the source back under its name when it was only renamed; a
    // trashed source stays in the trash and the new book beside it (it
    // takes its name at the next start).
    if (!backup.isEmpty()) {
      // The renamed source goes back under its own name before the error is rethrown.
      MoveFileNoReplace(backup, Rec.Filename);
    } else {
      swap.Keep();
    }
    throw;
  }
}
