#include "engine/thread_convert.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "engine/book_error.h"
#include "engine/cbz.h"
#include "engine/execute_and_wait.h"
#include "engine/image_codec.h"
#include "engine/pipeline_limits.h"
#include "engine/storage_error.h"
#include "engine/thread_data_item.h"
#include "engine/thread_data_pool.h"
#include "engine/work_signal.h"
#include "foundation/file_reader.h"
#include "foundation/files.h"
#include "foundation/timings.h"

namespace {

// Sleeps Ms milliseconds, or less when the thread is stopped.
void PauseFor(int Ms, std::stop_token Stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, Stop, std::chrono::milliseconds(Ms), [] { return false; });
}

QString ProgramFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
}

uint32_t TickCount() { return uint32_t(QDateTime::currentMSecsSinceEpoch()); }

// Removes the work folder with everything in it: a few tries, as a file
// still held by an ending program may block the first one.
void RemoveWorkFolder(const QString& Folder, std::stop_token Stop) {
  for (int attempt = 0; attempt < kRemoveWorkFolderTries; ++attempt) {
    if (QDir(Folder).removeRecursively() || !QFileInfo::exists(Folder)) return;
    PauseFor(GlobalTimings().ConvertRemoveRetryMs, Stop);
  }
}

}  // namespace

TThreadConvert::TThreadConvert(const QString& TempPath, TThreadDataPool* DataPool, std::shared_ptr<ILog> Log)
    : FDataPool(DataPool), FLog(std::move(Log)), FTempPath(TempPath),
      FThread([this](std::stop_token st) { Execute(st); }) {}

TThreadConvert::~TThreadConvert() {
  Kill();
  WaitFor();
}

void TThreadConvert::Terminate() {
  FTerminated.store(true);
  FDataPool->WorkSignal()->Raise();
}

void TThreadConvert::Kill() {
  Terminate();
  FThread.request_stop();
}

void TThreadConvert::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

QString TThreadConvert::LeafpressPath(const TEngineSettings& Settings) {
  if (Settings.LeafpressPath) return QFileInfo::exists(*Settings.LeafpressPath) ? *Settings.LeafpressPath : QString();
  const QString beside = ProgramFolder() + QStringLiteral("/leafpress");
  if (QFileInfo(beside).isExecutable()) return beside;
  return QStandardPaths::findExecutable(QStringLiteral("leafpress"));
}

void TThreadConvert::Execute(std::stop_token Stop) {
  TWorkSignal& signal = *FDataPool->WorkSignal();
  while (!FTerminated.load() && !Stop.stop_requested()) {
    try {
      const uint64_t seen = signal.Generation();
      const int size = FDataPool->PoolSize();
      bool worked = false;
      // One item per queue and sweep, so that the books of all workers
      // move on together.
      for (int pos = 0; pos < size; ++pos) {
        if (FTerminated.load() || Stop.stop_requested()) return;
        std::shared_ptr<TThreadDataItem> queue = FDataPool->GetPoolShared(pos);
        if (!queue) continue;
        int32_t index = -1;
        TDataRec rec = queue->GetIn(index);
        if (rec.Generation == 0) continue;  // nothing pending
        worked = true;
        Work(*queue, rec, Stop);
      }
      // Nothing found: wait until an item is added anywhere, at most one
      // polling interval.
      if (!worked) signal.WaitSince(seen, std::chrono::milliseconds(GlobalTimings().ConvertVisitSleepMs), Stop);
    } catch (const std::exception& e) {
      // A queue error ends the sweep only; the next sweep starts afresh.
      if (FLog) FLog->Log(QStringLiteral("ThreadConvert sweep error : ") + QString::fromUtf8(e.what()));
    } catch (...) {
      if (FLog) FLog->Log(QStringLiteral("ThreadConvert sweep error : unknown exception"));
    }
  }
}

void TThreadConvert::Work(TThreadDataItem& Queue, TDataRec& Rec, std::stop_token Stop) {
  const int32_t index = Rec.Index;
  // Hard stop (program shut-down) or the book abandoned: a running outside
  // program is killed at once.
  std::shared_ptr<std::atomic<bool>> cancel =
      Rec.Abandoned ? Rec.Abandoned : std::make_shared<std::atomic<bool>>(false);
  std::stop_callback onStop(Stop, [cancel] { cancel->store(true); });
  TExecutionCancelScope scope(cancel.get());
  TConvertReport report;
  try {
    const bool selected =
        Rec.Indexes.empty() || std::find(Rec.Indexes.begin(), Rec.Indexes.end(), index) != Rec.Indexes.end();
    if (Rec.Operations.Contains(opConvert) && selected) {
      std::optional<QByteArray> result;
      if (cancel->load()) {
        // The book is gone: its result would be dropped anyway.
      } else if (Rec.DataType == dtMeta || (Rec.DataType == dtImage && Rec.ImgType == 35)) {
        result = Rec.Stream;  // copied byte for byte
      } else if (Rec.DataType == dtImage) {
        if (Rec.Stream)
          result = ConvertImageToStream(*Rec.Stream, FTempPath, FLog, &report, FDataPool->Settings()->Get());
      } else if (Rec.DataType == dtPdf) {
        result = ConvertPdfPage(index, Rec.Filename, *cancel, Stop, &report);
      }
      Rec.Stream = std::move(result);
    }
  } catch (const EStorageError& e) {
    Rec.Stream.reset();
    report.StorageError = QString::fromUtf8(e.what());
  } catch (const EBookError& e) {
    // Not the page's fault either (the page renderer is missing): the book
    // fails with this reason instead of losing the page.
    Rec.Stream.reset();
    report.StorageError = QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    Rec.Stream.reset();
    if (FLog) FLog->Log(QStringLiteral("ThreadConvert image error : ") + QString::fromUtf8(e.what()));
  } catch (...) {
    Rec.Stream.reset();
    if (FLog) FLog->Log(QStringLiteral("ThreadConvert image error : unknown exception"));
  }
  if (!Rec.Stream) Rec.Error = report.StorageError;
  Rec.Note = report.EncoderMessage;
  Rec.DrawnWithErrors = report.DrawnWithErrors && Rec.Stream.has_value();
  const bool failed = !Rec.Stream.has_value();
  try {
    Queue.Put(std::move(Rec));
  } catch (const std::exception& e) {
    // A result the queue refused is dropped; the worker finds it missing.
    if (FLog) FLog->Log(QStringLiteral("ThreadConvert result dropped : ") + QString::fromUtf8(e.what()));
  } catch (...) {
    if (FLog) FLog->Log(QStringLiteral("ThreadConvert result dropped : unknown exception"));
  }
  if (failed && FLog) FLog->Log(QStringLiteral("ThreadConvert skipped image (null stream) : ") + QString::number(index));
}

std::optional<QByteArray> TThreadConvert::ConvertPdfPage(int Index, const QString& Filename,
                                                         const std::atomic<bool>& Cancel, std::stop_token Stop,
                                                         TConvertReport* Report) {
  auto log = [this](const QString& line) {
    if (FLog) FLog->Log(line);
  };
  log(QStringLiteral("TThreadConvert.ConvertPdfPage : ") + QFileInfo(Filename).fileName() + QStringLiteral(" Page:") +
      QString::number(Index));
  if (!QFileInfo::exists(Filename)) {
    log(QStringLiteral("TThreadConvert.ConvertPdfPage File not found : ") + Filename);
    return std::nullopt;
  }
  QString temp = FTempPath.isEmpty() ? GetTempFolder() : FTempPath;
  if (!temp.endsWith(QLatin1Char('/'))) temp += QLatin1Char('/');
  // Several conversion threads pick names at once: the folder is claimed by
  // mkdir itself, which fails when the name is taken, so two threads never
  // share one (and one never removes the other's bitmap).
  if (!QDir().mkpath(temp))
    throw EStorageError(QStringLiteral("Cannot create the folder \"%1\"").arg(temp));
  const uint32_t tid = uint32_t(gettid());
  QString folder;
  for (uint32_t attempt = 0;; ++attempt) {
    folder = temp + QStringLiteral("Cbz") + QString::number(uint32_t(TickCount() + tid + attempt)) +
             QStringLiteral(".tmp");
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) break;
    const int error = errno;
    if (error != EEXIST)
      throw EStorageError(QStringLiteral("Cannot create the folder \"%1\": %2")
                              .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
    if (attempt >= kMaxWorkFolderAttempts) return std::nullopt;
  }
  // The folder goes in every case, also when starting the renderer fails.
  struct FolderGuard {
    QString Folder;
    std::stop_token Stop;
    ~FolderGuard() { RemoveWorkFolder(Folder, Stop); }
  } guard{folder, Stop};

  const QString page = QString::number(int64_t(Index) + 1);
  const QString bitmap = folder + QStringLiteral("/Page") + page + QStringLiteral(".bmp");
  const QString program = LeafpressPath(FDataPool->Settings()->Get());
  log(QStringLiteral("TThreadConvert.ConvertPdfPage Executing : ") + program + QStringLiteral(" \"") + Filename +
      QStringLiteral("\" ") + page + QStringLiteral(" \"") + folder + QStringLiteral("\""));
  if (program.isEmpty()) throw EBookError(QStringLiteral("The page renderer leafpress was not found"));
  QString output;
  ExecuteAndWait(program, {Filename, page, folder}, kRendererTimeLimitMs, &Cancel, nullptr, &output);
  // The renderer writes the bitmap of a page it drew with errors, and says so.
  if (Report && output.contains(QStringLiteral("Leafpress Error : "))) Report->DrawnWithErrors = true;

  if (!QFileInfo::exists(bitmap)) {
    // The renderer may have failed for want of room for the bitmap: then the
    // page is not at fault and the book must not lose it.
    struct statvfs fs {};
    if (!Cancel.load() && ::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 &&
        uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize) < kMinFreeRendererBytes)
      throw EStorageError(QStringLiteral("Cannot write \"%1\": %2")
                              .arg(bitmap, QString::fromLocal8Bit(std::strerror(ENOSPC))));
    return std::nullopt;
  }
  QFile file(bitmap);
  TReadRefusal refusal;
  if (!OpenForReading(file, QIODevice::ReadOnly, &refusal))
    throw EStorageError(QStringLiteral("Cannot read \"%1\": %2").arg(bitmap, refusal.Reason));
  if (file.size() > kMaxEntryBytes) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (bytes.size() != file.size())
    throw EStorageError(QStringLiteral("Cannot read \"%1\": %2").arg(bitmap, file.errorString()));
  file.close();
  std::optional<QByteArray> result =
      ConvertImageToStream(bytes, FTempPath, FLog, Report, FDataPool->Settings()->Get());
  PauseFor(GlobalTimings().ConvertPdfPageSleepMs, Stop);
  log(QStringLiteral("TThreadConvert.ConvertPdfPage done: "));
  return result;
}
