// Operations on a book as a whole: the CRC test, copying pages from another
// book, the reversal for right-to-left reading and the import of a folder.

#include <algorithm>
#include <chrono>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "engine/cbz.h"
#include "engine/limits.h"

namespace {

int32_t TickCount() {
  return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count());
}

// Writes Data to a new file in the temporary folder named after the book's
// temporary name and the entry's extension, adds it with AddFile (which
// re-encodes it) and deletes the file again.
void AddThroughTempFile(TCbz& Target, const TCbz& Namer, const QByteArray& Data, const QString& Ext) {
  const QString file = Namer.cbzGetTempFileName(Namer.cbzGetTempPath()) + Ext;
  struct Remover {
    QString f;
    ~Remover() { QFile::remove(f); }
  } remover{file};
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(Data) != Data.size())
    throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(file, out.errorString()).toStdString());
  out.close();
  Target.AddFile(file);
}

}  // namespace

QString TCbz::Test(QStringList& Results, TProgressEvent CallBack, int32_t ProgressID) {
  LogLine(QStringLiteral("TCbz Testing"));
  const int32_t id = ProgressID != 0 ? ProgressID : TickCount();
  const int n = FileCount();
  for (int i = 0; i < n; ++i) {
    ReportProgress(CallBack, id, i, n - 1, QStringLiteral("Testing file : ") + FFilename);
    bool sound = false;
    {
      std::lock_guard<std::recursive_mutex> lock(FStampSync);
      sound = TestFile(i);
    }
    if (!sound) {
      LogLine(QStringLiteral("TCbz Testing Failed."));
      Results.append(FFilename + QStringLiteral(" Has errors."));
      break;
    }
  }
  if (ProgressID == 0) ReportProgress(CallBack, id, 0, 0, QString());
  return FFilename;
}

void TCbz::CopyFrom(TCbz& incbz, TProgressEvent CallBack, const std::vector<int32_t>& Selection) {
  LogLine(QStringLiteral("TCbz CopyFrom."));
  const int32_t id = TickCount();
  const int n = incbz.FileCount();
  for (int p = 0; p < n; ++p) {
    ReportProgress(CallBack, id, p, n - 1, QStringLiteral("Joining file :") + incbz.ZipFilename());
    const QString name = incbz.GetFileName(p);
    if (!AllowedFile(name)) continue;
    if (!Selection.empty() && std::find(Selection.begin(), Selection.end(), p) == Selection.end()) continue;
    const TZipHeader info = incbz.GetFileInfo(p);
    if (info.CompressedSize == 0 && info.UncompressedSize == 0) continue;
    const QByteArray data = incbz.GetStream(p);
    const QString ext = FileExt(name);
    if (ext == QLatin1String(".webp")) {
      const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
      // Numbered under this book's page pattern, so a book opened with the
      // digit count of its final size reads as one this program wrote.
      Add(data, PageNumberText(int64_t(FileCount()) + 1) + name.mid(dot), kStored);
    } else {
      AddThroughTempFile(*this, *this, data, ext);
    }
  }
  ReportProgress(CallBack, id, 0, 0, QString());
}

QString TCbz::RewriteManga(TProgressEvent CallBack) {
  LogLine(QStringLiteral("TCbz Rewrite."));
  StopStampThread();
  ClearStamps();
  const int32_t id = TickCount();
  TCbz target(FLog, FTempFolder, -1, -1, nullptr);
  target.SetEngineSettings(FEngineSettings);
  const QString tempName = cbzGetTempFileName(cbzGetTempPath());
  target.Open(tempName, zmWrite, nullptr, 0);
  try {
    const int n = FileCount();
    for (int i = n - 1; i >= 0; --i) {
      const QString name = GetFileName(i);
      if (AllowedFile(name)) {
        const QByteArray data = GetStream(i);
        const QString ext = FileExt(name);
        if (ext == QLatin1String(".webp")) {
          const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
          target.Add(data, PageNumberText(int64_t(target.FileCount()) + 1) + name.mid(dot), kStored);
        } else {
          AddThroughTempFile(target, *this, data, ext);
        }
      }
      ReportProgress(CallBack, id, target.FileCount(), n, QStringLiteral("Rewriting Manga file :") + FFilename);
    }
    ReportProgress(CallBack, id, 0, 0, QString());
  } catch (...) {
    target.Close();
    QFile::remove(tempName);
    StartStampThread();
    throw;
  }
  FinishRewrite(target, tempName, nullptr);
  return FFilename;
}

void TCbz::ImportFromPath(const QString& Path, const QString& MsgPrefix, int32_t ProgressID,
                          TProgressEvent CallBack) {
  LogLine(QStringLiteral("TCbz Import from path. %1").arg(Path));
  // Regular files only; symbolic links are not followed, so the import
  // never reads outside the folder it was given.
  QStringList files;
  QDirIterator it(Path, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext() && files.size() < kMaxImportFiles) files.append(it.next());
  const int n = int(files.size());
  for (int i = 0; i < n; ++i) {
    AddFile(files[i]);
    ReportProgress(CallBack, ProgressID, i, n - 1, MsgPrefix + QStringLiteral("Adding : ") + QFileInfo(files[i]).fileName());
  }
  ReportProgress(CallBack, ProgressID, 0, 0, QString());
}
