#include "engine/cbz_book_ops.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "engine/book_error.h"
#include "engine/book_format.h"
#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/limits.h"
#include "foundation/zip_file.h"

namespace {

int32_t TickCount() {
  return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
}

void LogLine(const TCbz& Book, const QString& Line) {
  if (Book.Log()) Book.Log()->Log(Line);
}

// Writes Data to a new file in the book's temporary folder named after a
// temporary book and the entry's extension, adds it with AddFile (which
// re-encodes it) and deletes the file again.
void AddThroughTempFile(TCbz& Target, const QByteArray& Data, const QString& Ext) {
  const QString file = MakeTempBookName(Target.TempFolder()) + Ext;
  struct Remover {
    QString f;
    ~Remover() { QFile::remove(f); }
  } remover{file};
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(Data) != Data.size())
    throw EBookError(QStringLiteral("Cannot write \"%1\": %2").arg(file, out.errorString()));
  out.close();
  Target.AddFile(file);
}

}  // namespace

void AddPage(TCbz& Target, const QByteArray& Data, const QString& Name) {
  const QString ext = FileExt(Name);
  if (ext != QLatin1String(".webp")) {
    AddThroughTempFile(Target, Data, ext);
    return;
  }
  // Numbered under the target's page pattern, so a book opened with the
  // digit count of its final size reads as one this program wrote.
  const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
  Target.Zip().Add(Data, Target.PageNumberText(int64_t(Target.Zip().FileCount()) + 1) + Name.mid(dot),
                   TZipFile::kStored);
}

QString TestBook(TCbz& Book, QStringList& Results, TProgressEvent CallBack, int32_t ProgressID) {
  LogLine(Book, QStringLiteral("TCbz Testing"));
  const int32_t id = ProgressID != 0 ? ProgressID : TickCount();
  const int n = Book.Zip().FileCount();
  for (int i = 0; i < n; ++i) {
    Book.ReportProgress(CallBack, id, i, n - 1, QStringLiteral("Testing file : ") + Book.ZipFilename());
    if (!Book.TestPage(i)) {
      LogLine(Book, QStringLiteral("TCbz Testing Failed."));
      Results.append(Book.ZipFilename() + QStringLiteral(" Has errors."));
      break;
    }
  }
  if (ProgressID == 0) Book.ReportProgress(CallBack, id, 0, 0, QString());
  return Book.ZipFilename();
}

void CopyPages(TCbz& Target, TCbz& Source, TProgressEvent CallBack, const std::vector<int32_t>& Selection) {
  LogLine(Target, QStringLiteral("TCbz CopyFrom."));
  const int32_t id = TickCount();
  const int n = Source.Zip().FileCount();
  for (int p = 0; p < n; ++p) {
    Target.ReportProgress(CallBack, id, p, n - 1, QStringLiteral("Joining file :") + Source.ZipFilename());
    const QString name = Source.Zip().GetFileName(p);
    if (!AllowedFile(name)) continue;
    if (!Selection.empty() && std::find(Selection.begin(), Selection.end(), p) == Selection.end()) continue;
    const TZipHeader info = Source.Zip().GetFileInfo(p);
    if (info.CompressedSize == 0 && info.UncompressedSize == 0) continue;
    AddPage(Target, Source.GetStream(p), name);
  }
  Target.ReportProgress(CallBack, id, 0, 0, QString());
}

void ImportFromPath(TCbz& Book, const QString& Path, const QString& MsgPrefix, int32_t ProgressID,
                    TProgressEvent CallBack) {
  LogLine(Book, QStringLiteral("TCbz Import from path. %1").arg(Path));
  // Regular files only; symbolic links are not followed, so the import
  // never reads outside the folder it was given.
  QStringList files;
  QDirIterator it(Path, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext() && files.size() < kMaxImportFiles) files.append(it.next());
  const int n = int(files.size());
  for (int i = 0; i < n; ++i) {
    Book.AddFile(files[i]);
    Book.ReportProgress(CallBack, ProgressID, i, n - 1,
                        MsgPrefix + QStringLiteral("Adding : ") + QFileInfo(files[i]).fileName());
  }
  Book.ReportProgress(CallBack, ProgressID, 0, 0, QString());
}

QString WriteNewBook(const QString& Target, int Digits, const std::shared_ptr<ILog>& Log,
                     const TEngineSettings& Settings, const std::function<void(TCbz& Book)>& Write) {
  // The swap of a book that replaces nothing: its staged files and note go
  // when it ends unplaced.
  TBookSwap swap(Target, Target, Log, Settings.BookSwap);
  TCbz book(Log, QString(), -1, -1, nullptr);
  book.SetEngineSettings(Settings);
  book.Open(swap.CreatePart(), zmWrite, nullptr, Digits);
  try {
    Write(book);
    book.Close();  // writes the comment and the central directory
  } catch (...) {
    // The book is dropped whole: an error of this close would only repeat
    // the one that ends the write.
    try {
      book.Close();
    } catch (const std::exception& e) {
      if (Log) Log->Log(QStringLiteral("TCbz Close. ") + QString::fromUtf8(e.what()));
    }
    throw;
  }
  swap.PartWritten();
  return swap.Place();
}
