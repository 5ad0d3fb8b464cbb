// The conversion of one book by a book worker: the reader of the book's
// kind fills the encoding queue; the converted items are collected in page
// order into a TBookAssembly; a TBookSwap puts the finished book in the
// place of the source; the results line tells the user.

#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QTime>

#include "engine/book_assembly.h"
#include "engine/book_error.h"
#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/cbz_worker_thread.h"
#include "engine/eta_text.h"
#include "engine/storage_error.h"
#include "engine/thread_data_item.h"
#include "engine/thread_extract.h"
#include "foundation/timings.h"

namespace {

QString Two(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString ElapsedText(qint64 Ms) {
  const qint64 secs = (Ms / 1000) % 65536;  // held in 16 bits
  if (secs >= 3600) return Two(secs / 3600) + QLatin1Char(':') + Two(secs / 60 % 60) + QLatin1Char(':') + Two(secs % 60);
  return Two(secs / 60) + QLatin1Char(':') + Two(secs % 60);
}

// False when the source is gone (nothing to write); throws EBookError when
// the book has no page to write.
bool HasPages(const QString& aFilename, int Pages, int Failed, ILog* Log) {
  if (Log) Log->Log(QStringLiteral("TCbzWorkerThread Done."));
  if (Pages > 0) return true;
  // A book without pages is no book: the source stays. A book that held
  // only other books has been emptied by its reader, which told the user;
  // pages that all failed are not an empty book.
  if (!QFileInfo::exists(aFilename) && !QFileInfo(aFilename).isSymLink()) {
    if (Log) Log->Log(QStringLiteral("TCbzWorkerThread ") + aFilename + QStringLiteral(" is gone: nothing to write."));
    return false;
  }
  if (Failed > 0)
    Fail(QStringLiteral("No page of ") + aFilename + QStringLiteral(" could be decoded; the book is left as it is."));
  Fail(QStringLiteral("File ") + aFilename + QStringLiteral(" is empty."));
}

}  // namespace

QString TCbzWorkerThread::Convert(const QString& aFilename, TArcType arcType, TImgOperations Operations) {
  const TEngineSettings settings = EngineSettings();
  QElapsedTimer started;
  started.start();
  Progress(0, 1, QStringLiteral("(") + EngineSettings().Texts.ConvertingFile + QStringLiteral(" : ") + QFileInfo(aFilename).fileName(), 0);
  FBook.Filename = aFilename;
  FPoolData->ClearLists();

  QString result;
  std::unique_ptr<TThreadExtract> reader;
  try {
    reader = StartReader(aFilename, arcType, Operations);
    if (reader) {
      const QString target = CleanFilename(aFilename, settings.CleanFilenames);
      FBook.Items = reader->NbFiles();
      TBookAssembly book(aFilename, FTempPath, FLog, FBook.Items);
      FBook.Writing.start();
      const TPageTally tally = CollectPages(*reader, book, target);
      if (!tally.Abandoned && HasPages(aFilename, book.PageCount(), tally.Failed, FLog.get())) {
        // The new book enters the source's folder, complete and synced,
        // before the source is set aside: a kill at any moment leaves the
        // source or the new book under a name (see TBookSwap).
        TBookSwap swap(aFilename, target, FLog, settings.BookSwap);
        swap.Stage(book.Finish());
        swap.SetSourceAside(Operations.Contains(opDeleteFile) ? TSetAside::Trash : TSetAside::OldName);
        result = swap.PlaceOrRestore();
        ReportConverted(aFilename, result, tally, started.elapsed());
      }
    }
  } catch (const std::exception& e) {
    result.clear();
    ReportFailure(QString::fromUtf8(e.what()));
  }
  StopReader(std::move(reader));
  return result;
}

std::unique_ptr<TThreadExtract> TCbzWorkerThread::StartReader(const QString& aFilename, TArcType arcType,
                                                              TImgOperations Operations) {
  // The conversion threads write their page files in the temporary folder
  // as soon as the reader hands them pages, before the temporary book is
  // opened: the folder must exist first (it may also have been removed
  // since the last book).
  const QString tempFolder = FTempPath.isEmpty() ? GetTempFolder() : FTempPath;
  if (!QDir().mkpath(tempFolder))
    throw EStorageError(aFilename + QStringLiteral(" was not converted: cannot create the folder \"") + tempFolder +
                        QStringLiteral("\""));
  return TThreadExtract::Create(arcType, this, aFilename, Operations, FPoolData, FLog, FResults, FProgress,
                                uint32_t(FProgressID.load()), FOnBadFile);
}

TCbzWorkerThread::TPageTally TCbzWorkerThread::CollectPages(TThreadExtract& Reader, TBookAssembly& Book,
                                                            const QString& Target) {
  // Collect result n, then n + 1, ...: pages in page order whatever order
  // the conversion threads finish in.
  TPageTally tally;
  int32_t n = 0;
  QString lastPage;
  bool encoderNoted = false;  // cwebp's failure is told once per book
  const TEngineTexts texts = EngineSettings().Texts;
  for (;;) {
    TDataRec rec;
    const TNextResult next = WaitForResult(Reader, n, rec);
    if (next == TNextResult::Abandoned) tally.Abandoned = true;
    if (next != TNextResult::Ready) break;
    if (!rec.Note.isEmpty() && !encoderNoted) {
      encoderNoted = true;
      Log(QStringLiteral("TCbzWorkerThread cwebp failed on ") + FBook.Filename + QStringLiteral(" (") + rec.Note +
          QStringLiteral("); the fallback encoder converts its pages."));
    }
    if (!rec.Stream && !rec.Error.isEmpty()) {
      // Not the page's fault: the temporary files could not be written
      // or read, or the page renderer is missing. A book is never written
      // with pages missing for that.
      Fail(FBook.Filename + QStringLiteral(" was not converted: ") + rec.Error);
    }
    if (!rec.Stream) {
      Log(QStringLiteral("TCbzWorkerThread ConvertImage ") + QString::number(n) + QStringLiteral(" failed."));
      ++tally.Failed;
      ++n;
      continue;
    }
    if (Terminated() || FCanceled.load()) {
      tally.Abandoned = true;
      break;
    }
    if (rec.DataType != dtMeta) {
      lastPage = Book.AddPage(*rec.Stream);
      if (rec.DrawnWithErrors) ++tally.Flawed;
    } else if (!Book.AddMeta(rec.Filename, std::move(*rec.Stream)))
      Log(QStringLiteral("TCbzWorkerThread ") + rec.Filename + QStringLiteral(" already added, copy skipped."));
    ++n;
    Progress(n, FBook.Items - 1,
             QStringLiteral("(") + texts.WritingFile + QFileInfo(Target).fileName() + QStringLiteral(") ") + texts.Adding +
                 lastPage + QStringLiteral(" (") +
                 EtaText(texts.ETA, texts.Calculating, int64_t(n) + 1, FBook.Items, FBook.Writing.elapsed()) +
                 QStringLiteral(")"),
             GlobalTimings().WorkerPageSleepMs);
  }
  return tally;
}

TCbzWorkerThread::TNextResult TCbzWorkerThread::WaitForResult(TThreadExtract& Reader, int32_t n, TDataRec& Rec) {
  const auto waitMs = std::chrono::milliseconds(GlobalTimings().WorkerResultSleepMs);
  for (;;) {
    // The reader's state first: once it has ended, every item is in.
    const bool readerWorking = Reader.Working();
    if (!readerWorking && FPoolData->Empty()) {
      // A failed reader has reported the book itself. A cancel that comes
      // once every result is in no longer stops the book.
      return Reader.HasError() ? TNextResult::Abandoned : TNextResult::AllIn;
    }
    if (FPoolData->GetOut(n, Rec)) return TNextResult::Ready;
    if (Terminated() || FCanceled.load() || Reader.HasError()) return TNextResult::Abandoned;
    if (!readerWorking && !FPoolData->HasItem(n)) {
      // The reader is done and item n is nowhere: it will never come.
      if (FPoolData->Empty()) return TNextResult::AllIn;
      Fail(QStringLiteral("Item ") + QString::number(n) + QStringLiteral(" of ") + FBook.Filename +
           QStringLiteral(" was lost."));
    }
    // Wakes on a result, a cancel, or the reader ending (then item n may
    // be known to be lost).
    FPoolData->WaitForResult(n, waitMs, [&] {
      return Terminated() || FCanceled.load() || (readerWorking && !Reader.Working());
    });
  }
}

void TCbzWorkerThread::ReportConverted(const QString& aFilename, const QString& Target, const TPageTally& Tally,
                                       qint64 ElapsedMs) {
  const int32_t failed = Tally.Failed;
  if (failed > 0)
    Log(QStringLiteral("TCbzWorkerThread ") + QString::number(failed) + QStringLiteral(" page(s) not converted in ") +
        aFilename);
  QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + EngineSettings().Texts.SuccessfullyConverted + aFilename +
                 QStringLiteral(" to ") + Target + QStringLiteral(" in : ") + ElapsedText(ElapsedMs);
  if (failed > 0) line += QStringLiteral(" (") + QString::number(failed) + QStringLiteral(" page(s) not converted)");
  if (Tally.Flawed > 0)
    line += QStringLiteral(" (") + QString::number(Tally.Flawed) + QStringLiteral(" page(s) drawn with errors)");
  if (FResults) RunOnMainThread([results = FResults, line] { results(line); });
}

void TCbzWorkerThread::ReportFailure(const QString& Message) {
  FPoolData->ClearLists();
  Log(QStringLiteral("TCbzWorkerThread Error :  ") + Message);
  RunOnMainThread([results = FResults, bad = FOnBadFile, Message, self = static_cast<QObject*>(this)] {
    if (results) results(Message);
    if (bad) bad(self);
  });
}

void TCbzWorkerThread::StopReader(std::unique_ptr<TThreadExtract> Reader) {
  if (Reader) {
    Reader->Terminate();
    Reader->WaitFor();
    Reader.reset();
  }
  FPoolData->ClearLists();
  // Items of this book still held by conversion threads (an abandoned book)
  // are stopped by the clearing; wait until each is handed back, so that
  // its temporary files are gone before the next book starts. A shut-down
  // does not wait: the pool joins its threads, which remove them.
  const auto heldWait = std::chrono::milliseconds(GlobalTimings().WorkerResultSleepMs);
  while (!FPoolData->WaitForHeldItems(heldWait, [&] { return Terminated(); }) && !Terminated()) {
  }
}
