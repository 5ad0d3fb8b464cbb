// The conversion of one book by a book worker: collecting the converted
// items in page order into a temporary book, then putting the source aside
// and the new book in its place.

#include <stdexcept>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/cbz_worker_thread.h"
#include "engine/storage_error.h"
#include "engine/thread_data_item.h"
#include "engine/thread_extract.h"
#include "foundation/files.h"
#include "foundation/timings.h"
#include "foundation/ui_strings.h"
#include "foundation/zip_file.h"

namespace {

[[noreturn]] void Fail(const QString& Message) { throw std::runtime_error(Message.toStdString()); }

QString WithCounter(const QString& Target, int k) {
  // "x.cbz" -> "x (k).cbz": only the final extension is replaced, so the
  // names run x.cbz, x (1).cbz, x (1) (2).cbz.
  const int dot = Target.lastIndexOf(QLatin1Char('.'));
  const int slash = Target.lastIndexOf(QLatin1Char('/'));
  const QString stem = dot > slash ? Target.left(dot) : Target;
  return stem + QStringLiteral(" (") + QString::number(k) + QStringLiteral(").cbz");
}

// Runs a step that writes the temporary book: any failure there is the
// disk's (full, quota, I/O error), and the whole book fails with it.
template <class Step>
void WriteStep(const QString& Book, const QString& Temp, Step&& Do) {
  try {
    Do();
  } catch (const std::exception& e) {
    Fail(Book + QStringLiteral(" was not converted: cannot write ") + Temp + QStringLiteral(": ") +
         QString::fromUtf8(e.what()));
  }
}

bool TryMove(const QString& From, const QString& To, QString* Error = nullptr) {
  try {
    MoveFileNoReplace(From, To);
    return true;
  } catch (const std::exception& e) {
    if (Error) *Error = QString::fromUtf8(e.what());
    return false;
  }
}

// A book taken back out of the trash leaves its description there.
void RemoveTrashInfo(const QString& PathInTrash) {
  const QFileInfo file(PathInTrash);
  QFile::remove(file.absolutePath() + QStringLiteral("/../info/") + file.fileName() + QStringLiteral(".trashinfo"));
}

// Copies the pages of a finished temporary book into a new one whose page
// names have the width that its final entry count asks for, so that the
// book is recognised as converted.
void RenumberPages(const QString& From, TCbz& To) {
  TZipFile source;
  source.Open(From, zmRead);
  for (int i = 0; i < source.FileCount(); ++i) {
    QByteArray bytes;
    source.Read(i, bytes);
    To.Add(bytes, To.GetNextFilename(), TZipFile::kStored);
  }
  source.Close();
}

}  // namespace

QString TCbzWorkerThread::Convert(const QString& aFilename, TArcType arcType, TImgOperations Operations) {
  const TEngineSettings settings = EngineSettings();
  const bool cleanNames = settings.CleanFilenames;
  QElapsedTimer started;
  started.start();
  Progress(0, 1, QStringLiteral("(") + SConvertingFile + QStringLiteral(" : ") + QFileInfo(aFilename).fileName(), 0);
  FFilename = aFilename;
  FPoolData->ClearLists();

  QString result;
  QString tempName;
  bool abandoned = false;
  std::unique_ptr<TThreadExtract> reader;
  std::unique_ptr<TCbz> cbz;
  std::vector<std::pair<QString, QByteArray>> metas;  // index order; one per name
  try {
    // The conversion threads write their page files in the temporary folder
    // as soon as the reader hands them pages, before the temporary book is
    // opened: the folder must exist first (it may also have been removed
    // since the last book).
    const QString tempFolder = FTempPath.isEmpty() ? GetTempFolder() : FTempPath;
    if (!QDir().mkpath(tempFolder))
      throw EStorageError(aFilename + QStringLiteral(" was not converted: cannot create the folder \"") + tempFolder +
                          QStringLiteral("\""));
    const int32_t progressID = FProgressID.load();
    reader = TThreadExtract::Create(arcType, this, aFilename, Operations, FPoolData, FLog, FResults, FProgress,
                                    uint32_t(progressID), FOnBadFile);
    if (reader) {
      QString target = TCbz::CleanFilename(aFilename, cleanNames);
      tempName = MakeTempName();
      FFilesToProcess = reader->NbFiles();
      const int width = DigitCount(FFilesToProcess);
      cbz = std::make_unique<TCbz>(FLog, FTempPath, -1, -1, nullptr);
      WriteStep(aFilename, tempName, [&] { cbz->Open(tempName, zmWrite, nullptr, width); });
      FStartDate.start();

      // Collect result n, then n + 1, ...: pages in page order whatever
      // order the conversion threads finish in.
      int32_t n = 0;
      int32_t pages = 0;
      int32_t failed = 0;
      int32_t flawed = 0;  // pages converted from a PDF page drawn with errors
      QString lastPage;
      bool encoderNoted = false;  // cwebp's failure is told once per book
      const auto waitMs = std::chrono::milliseconds(GlobalTimings().WorkerResultSleepMs);
      for (;;) {
        // The reader's state first: once it has ended, every item is in.
        const bool readerWorking = reader->Working();
        if (!readerWorking && FPoolData->Empty()) {
          // A failed reader has reported the book itself. A cancel that
          // comes once every result is in no longer stops the book.
          abandoned = reader->HasError();
          break;
        }
        TDataRec rec;
        if (!FPoolData->GetOut(n, rec)) {
          if (Terminated() || FCanceled.load() || reader->HasError()) {
            abandoned = true;
            break;
          }
          if (!readerWorking && !FPoolData->HasItem(n)) {
            // The reader is done and item n is nowhere: it will never come.
            if (FPoolData->Empty()) break;
            Fail(QStringLiteral("Item ") + QString::number(n) + QStringLiteral(" of ") + aFilename +
                 QStringLiteral(" was lost."));
          }
          // Wakes on a result, a cancel, or the reader ending (then item n
          // may be known to be lost).
          FPoolData->WaitForResult(n, waitMs, [&] {
            return Terminated() || FCanceled.load() || (readerWorking && !reader->Working());
          });
          continue;
        }
        if (!rec.Note.isEmpty() && !encoderNoted) {
          encoderNoted = true;
          Log(QStringLiteral("TCbzWorkerThread cwebp failed on ") + aFilename + QStringLiteral(" (") + rec.Note +
              QStringLiteral("); the fallback encoder converts its pages."));
        }
        if (!rec.Stream && !rec.Error.isEmpty()) {
          // Not the page's fault: the temporary files could not be written
          // or read. A book is never written with pages missing for that.
          Fail(aFilename + QStringLiteral(" was not converted: ") + rec.Error);
        }
        if (rec.Stream) {
          if (Terminated() || FCanceled.load()) {
            abandoned = true;
            break;
          }
          if (rec.DataType == dtMeta) {
            bool known = false;
            for (const auto& m : metas) known = known || m.first == rec.Filename;
            if (known)
              Log(QStringLiteral("TCbzWorkerThread ") + rec.Filename + QStringLiteral(" already added, copy skipped."));
            else
              metas.emplace_back(rec.Filename, std::move(*rec.Stream));
          } else {
            lastPage = cbz->GetNextFilename();
            WriteStep(aFilename, tempName, [&] { cbz->Add(*rec.Stream, lastPage, TZipFile::kStored); });
            ++pages;
            if (rec.DrawnWithErrors) ++flawed;
          }
          ++n;
          Progress(n, FFilesToProcess - 1,
                   QStringLiteral("(") + SWritingFile + QFileInfo(target).fileName() + QStringLiteral(") ") + SAdding +
                       lastPage + QStringLiteral(" (") + RemainingText(n, FFilesToProcess) + QStringLiteral(")"),
                   GlobalTimings().WorkerPageSleepMs);
        } else {
          Log(QStringLiteral("TCbzWorkerThread ConvertImage ") + QString::number(n) + QStringLiteral(" failed."));
          ++failed;
          ++n;
        }
      }

      if (!abandoned) {
        Log(QStringLiteral("TCbzWorkerThread Done."));
        // A book without pages is no book: the source stays. A book that
        // held only other books has been emptied by its reader, which told
        // the user; pages that all failed are not an empty book.
        if (pages == 0 && !QFileInfo::exists(aFilename) && !QFileInfo(aFilename).isSymLink()) {
          Log(QStringLiteral("TCbzWorkerThread ") + aFilename + QStringLiteral(" is gone: nothing to write."));
          abandoned = true;
        } else if (pages == 0 && failed > 0) {
          Fail(QStringLiteral("No page of ") + aFilename + QStringLiteral(" could be decoded; the book is left as it is."));
        } else if (pages == 0) {
          Fail(QStringLiteral("File ") + aFilename + QStringLiteral(" is empty."));
        }
      }
      if (!abandoned) {
        // Skipped pages change the entry count; page names must still have
        // the width the count asks for, or the book is not recognised as
        // converted and would be converted again.
        const int total = pages + int(metas.size());
        if (DigitCount(total) != width) {
          WriteStep(aFilename, tempName, [&] { cbz->Close(); });
          const QString renamed = MakeTempName();
          auto again = std::make_unique<TCbz>(FLog, FTempPath, -1, -1, nullptr);
          try {
            WriteStep(aFilename, renamed, [&] {
              again->Open(renamed, zmWrite, nullptr, DigitCount(total));
              RenumberPages(tempName, *again);
            });
          } catch (...) {
            again.reset();
            QFile::remove(renamed);
            throw;
          }
          cbz.reset();
          QFile::remove(tempName);
          tempName = renamed;
          cbz = std::move(again);
        }
        WriteStep(aFilename, tempName, [&] {
          for (auto& meta : metas) cbz->Add(meta.second, meta.first, TZipFile::kDeflate);
          cbz->Close();
        });
        metas.clear();
        cbz.reset();

        // The new book enters the source's folder, complete and synced,
        // before the source is set aside: a kill at any moment leaves the
        // source or the new book under a name (see TBookSwap).
        target = TCbz::CleanFilename(aFilename, cleanNames);
        TBookSwap swap(aFilename, target, FLog, settings.BookSwap);
        swap.Stage(tempName);

        // Set the source aside.
        Log(QStringLiteral("TCbzWorkerThread Delete ") + aFilename);
        QString setAside;  // where the source went (".old" or the trash)
        if (Operations.Contains(opDeleteFile)) {
          if (!QFile::moveToTrash(aFilename, &setAside))
            Fail(aFilename + QStringLiteral(" could not be sent to the trash."));
        } else {
          setAside = aFilename + QStringLiteral(".old");
          while (QFileInfo::exists(setAside) || QFileInfo(setAside).isSymLink()) setAside += QStringLiteral(".old");
          MoveFileNoReplace(aFilename, setAside);
        }
        swap.SourceSetAside();

        // The new book's name, free of any existing file.
        for (int k = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++k) target = WithCounter(target, k);
        Log(QStringLiteral("TCbzWorkerThread Rename ") + tempName + QStringLiteral(" -> ") + target);
        try {
          target = swap.Place();
        } catch (const std::exception& e) {
          // Nothing may be lost: the source goes back under its name and the
          // new book is dropped; when the source cannot go back, the new book
          // stays beside it (and is put in place at the next start).
          QString message = QString::fromUtf8(e.what()) + QLatin1Char('.');
          if (!setAside.isEmpty() && TryMove(setAside, aFilename)) {
            if (Operations.Contains(opDeleteFile)) RemoveTrashInfo(setAside);
            message += QStringLiteral(" ") + aFilename + QStringLiteral(" was not changed.");
          } else {
            const QString kept = swap.Keep();
            message += QFileInfo::exists(kept)
                           ? QStringLiteral(" The converted book is kept as ") + kept + QStringLiteral(".")
                           : QStringLiteral(" The converted book is lost.");
            if (!setAside.isEmpty()) message += QStringLiteral(" The source book is at ") + setAside + QStringLiteral(".");
          }
          Fail(message);
        }
        result = target;
        if (failed > 0)
          Log(QStringLiteral("TCbzWorkerThread ") + QString::number(failed) +
              QStringLiteral(" page(s) not converted in ") + aFilename);
        QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + SSuccessfullyConverted +
                       aFilename + QStringLiteral(" to ") + target + QStringLiteral(" in : ") +
                       ElapsedText(started.elapsed());
        if (failed > 0) line += QStringLiteral(" (") + QString::number(failed) + QStringLiteral(" page(s) not converted)");
        if (flawed > 0) line += QStringLiteral(" (") + QString::number(flawed) + QStringLiteral(" page(s) drawn with errors)");
        if (FResults) RunOnMainThread([results = FResults, line] { results(line); });
      }
    }
  } catch (const std::exception& e) {
    result.clear();
    FPoolData->ClearLists();
    const QString message = QString::fromUtf8(e.what());
    Log(QStringLiteral("TCbzWorkerThread Error :  ") + message);
    RunOnMainThread([results = FResults, bad = FOnBadFile, message, self = static_cast<QObject*>(this)] {
      if (results) results(message);
      if (bad) bad(self);
    });
    cbz.reset();
    if (!tempName.isEmpty() && QFileInfo::exists(tempName)) {
      Log(QStringLiteral("TCbzWorkerThread Delete :  ") + tempName);
      QFile::remove(tempName);
    }
  }

  // Every path: the temporary book of an abandoned conversion goes, the
  // reader is stopped and freed, the queue emptied.
  metas.clear();
  cbz.reset();
  if (abandoned) {
    result.clear();
    if (!tempName.isEmpty()) QFile::remove(tempName);
  }
  if (reader) {
    reader->Terminate();
    reader->WaitFor();
    reader.reset();
  }
  FPoolData->ClearLists();
  // Items of this book still held by conversion threads (an abandoned book)
  // are stopped by the clearing; wait until each is handed back, so that
  // its temporary files are gone before the next book starts. A shut-down
  // does not wait: the pool joins its threads, which remove them.
  const auto heldWait = std::chrono::milliseconds(GlobalTimings().WorkerResultSleepMs);
  while (!FPoolData->WaitForHeldItems(heldWait, [&] { return Terminated(); }) && !Terminated()) {
  }
  return result;
}
