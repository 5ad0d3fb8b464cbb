#include "engine/thread_zip_extract.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "engine/book_error.h"
#include "engine/cbz.h"
#include "engine/pipeline_limits.h"
#include "engine/thread_data_item.h"
#include "foundation/files.h"

namespace {

QString LastPart(const QString& Name) {
  QString n = Name;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsNestedArchive(const QString& Name) {
  const QString lower = Name.toLower();
  for (const char* ext : {"zip", "rar", "cbz", "cbr"})
    if (lower.endsWith(QLatin1String(ext))) return true;
  return false;
}

}  // namespace

TThreadZipExtract::TThreadZipExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                                     TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                                     TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile)
    : TThreadExtract(aOwner, Filename, Operations, PoolData, Log, std::move(Results), std::move(Progress),
                     ProgressID, std::move(OnBadFile)) {
  Cbz = std::make_unique<TCbz>(Log, QString(), -1, -1, nullptr);
  Cbz->Open(Filename, zmRead);
  SetNbFiles(Cbz->AllowedFileCount());
}

TThreadZipExtract::~TThreadZipExtract() { StopAndWait(); }

void TThreadZipExtract::Abandon() {
  FPoolData->ClearLists();
  Cbz->Close();
}

void TThreadZipExtract::Execute() {
  RefuseUnsupported();
  if (!TestCrcs()) return Abandon();
  QStringList extracted;
  const TEntries entries = Sort(extracted);
  ReportWriting();
  // One item per page, then per metadata entry.
  for (const auto& page : entries.Pages) {
    if (Terminated()) return Abandon();
    Queue(page, dtImage);
  }
  for (const auto& meta : entries.Metas) {
    if (Terminated()) return Abandon();
    Queue(meta, dtMeta);
  }
  Cbz->Close();
  if (NbFiles() == 0 && !extracted.isEmpty()) TrashEmptiedBook(extracted);
}

// What cannot be converted is told before any work: ZIP64 entries (their
// sizes and offsets live in records this container does not read) and pages
// or metadata entries larger than a page may be.
void TThreadZipExtract::RefuseUnsupported() {
  const TZipFile& zip = Cbz->Zip();
  for (int i = 0; i < zip.FileCount(); ++i) {
    const TZipHeader info = zip.GetFileInfo(i);
    const QString name = zip.GetFileName(i);
    if (info.CompressedSize == 0xFFFFFFFFu || info.UncompressedSize == 0xFFFFFFFFu ||
        info.LocalHeaderOffset == 0xFFFFFFFFu)
      throw EBookError(TimeText() + QStringLiteral(" Cannot process ") + FFilename + QStringLiteral(": the entry ") +
                       name + QStringLiteral(" is stored as ZIP64, which is not supported."));
    const QString last = LastPart(name);
    if ((IsMetaFile(last) || AllowedFile(last)) && int64_t(info.UncompressedSize) > kMaxEntryBytes)
      throw EBookError(TooLargeEntryText(FFilename, name, int64_t(info.UncompressedSize)));
  }
}

// Every entry's CRC, pages or not: a damaged book is not converted. False
// when the reader was stopped.
bool TThreadZipExtract::TestCrcs() {
  const TZipFile& zip = Cbz->Zip();
  const int count = zip.FileCount();
  for (int i = 0; i < count; ++i) {
    ReportTesting(i, count - 1, LastPart(zip.GetFileName(i)), true);
    if (!Cbz->TestPage(i))
      throw EBookError(TimeText() + QStringLiteral(" Cannot process ") + FFilename +
                       QStringLiteral(" because it has errors."));
    if (Terminated()) return false;
  }
  return true;
}

// Pages (natural order of the full names), metadata (archive order); nested
// archives are extracted beside the book and listed in Extracted.
TThreadZipExtract::TEntries TThreadZipExtract::Sort(QStringList& Extracted) {
  TZipFile& zip = Cbz->Zip();
  TEntries entries;
  const QString folder = QFileInfo(FFilename).absolutePath();
  for (int i = 0; i < zip.FileCount(); ++i) {
    const QString name = zip.GetFileName(i);
    const QString last = LastPart(name);
    if (IsMetaFile(last)) {
      entries.Metas.emplace_back(name, i);
    } else if (AllowedFile(last)) {
      entries.Pages.emplace_back(name, i);
    } else if (IsNestedArchive(name)) {
      const QString target = QDir::cleanPath(folder + QLatin1Char('/') + QString(name).replace('\\', '/'));
      if (QFileInfo::exists(target)) {
        Log(QStringLiteral("TThreadZipExtract ") + name + QStringLiteral(" not extracted: ") + target +
            QStringLiteral(" exists."));
        continue;
      }
      // The container refuses names that would leave the folder.
      zip.Extract(i, folder, true);
      Extracted << name;
    }
  }
  std::stable_sort(entries.Pages.begin(), entries.Pages.end(),
                   [](const auto& a, const auto& b) { return CompareLogical(a.first, b.first) < 0; });
  return entries;
}

void TThreadZipExtract::Queue(const std::pair<QString, int>& Entry, TDataType Type) {
  const TZipHeader info = Cbz->Zip().GetFileInfo(Entry.second);
  if (int64_t(info.UncompressedSize) > kMaxEntryBytes)
    throw EBookError(TooLargeEntryText(FFilename, Entry.first, int64_t(info.UncompressedSize)));
  WaitForRoom(int64_t(info.UncompressedSize));
  if (Terminated()) return;
  QByteArray bytes;
  Cbz->Zip().Read(Entry.second, bytes);
  FPoolData->AddItem(std::move(bytes), {}, FOperations, Type, -1, LastPart(Entry.first));
  PaceAdd();
}

// A book that held nothing but nested archives has given them up: it goes
// to the trash. One that held nothing at all stays, and the worker reports
// it empty.
void TThreadZipExtract::TrashEmptiedBook(const QStringList& Extracted) {
  QString line = TimeText() + QLatin1Char(' ') + FFilename + QStringLiteral(" holds only other books (") +
                 Extracted.join(QStringLiteral(", ")) + QStringLiteral("): they were extracted beside it");
  QString error;
  if (SendToRecycleBin(FFilename, &error)) {
    line += QStringLiteral(" and it was moved to the trash.");
  } else {
    Log(QStringLiteral("TThreadZipExtract ") + FFilename + QStringLiteral(" could not be sent to the trash: ") + error);
    line += QStringLiteral("; it could not be moved to the trash: ") + error + QLatin1Char('.');
  }
  Log(QStringLiteral("TThreadZipExtract ") + line);
  if (FResults) RunOnMainThread([results = FResults, line] { results(line); });
}
