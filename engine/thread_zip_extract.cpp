#include "engine/thread_zip_extract.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "engine/cbz.h"
#include "engine/pipeline_limits.h"
#include "engine/thread_data_item.h"
#include "foundation/files.h"
#include "foundation/ui_strings.h"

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
  TCbz& zip = *Cbz;
  const int count = zip.Zip().FileCount();

  // 0. What cannot be converted is told before any work: ZIP64 entries
  // (their sizes and offsets live in records this container does not read)
  // and pages or metadata entries larger than a page may be.
  for (int i = 0; i < count; ++i) {
    const TZipHeader info = zip.Zip().GetFileInfo(i);
    const QString name = zip.Zip().GetFileName(i);
    if (info.CompressedSize == 0xFFFFFFFFu || info.UncompressedSize == 0xFFFFFFFFu ||
        info.LocalHeaderOffset == 0xFFFFFFFFu)
      throw std::runtime_error((TimeText() + QStringLiteral(" Cannot process ") + FFilename +
                                QStringLiteral(": the entry ") + name +
                                QStringLiteral(" is stored as ZIP64, which is not supported."))
                                   .toStdString());
    const QString last = LastPart(name);
    if ((IsMetaFile(last) || AllowedFile(last)) && int64_t(info.UncompressedSize) > kMaxEntryBytes)
      throw std::runtime_error(TooLargeText(name, int64_t(info.UncompressedSize)).toStdString());
  }

  // 1. Every entry's CRC, pages or not: a damaged book is not converted.
  for (int i = 0; i < count; ++i) {
    ReportProgress(i, count - 1, STestingFile + BookName() + QStringLiteral(" (") + LastPart(zip.Zip().GetFileName(i)) +
                                     QStringLiteral(")"),
                   true);
    if (!zip.Zip().TestFile(i))
      throw std::runtime_error((TimeText() + QStringLiteral(" Cannot process ") + FFilename +
                                QStringLiteral(" because it has errors."))
                                   .toStdString());
    if (Terminated()) return Abandon();
  }

  // 2. Pages (natural order of the full names), metadata (archive order),
  // nested archives (extracted beside the book).
  std::vector<std::pair<QString, int>> pages, metas;
  const QString folder = QFileInfo(FFilename).absolutePath();
  QStringList extracted;
  for (int i = 0; i < count; ++i) {
    const QString name = zip.Zip().GetFileName(i);
    const QString last = LastPart(name);
    if (IsMetaFile(last)) {
      metas.emplace_back(name, i);
    } else if (AllowedFile(last)) {
      pages.emplace_back(name, i);
    } else if (IsNestedArchive(name)) {
      const QString target = QDir::cleanPath(folder + QLatin1Char('/') + QString(name).replace('\\', '/'));
      if (QFileInfo::exists(target)) {
        Log(QStringLiteral("TThreadZipExtract ") + name + QStringLiteral(" not extracted: ") + target +
            QStringLiteral(" exists."));
        continue;
      }
      // The container refuses names that would leave the folder.
      zip.Zip().Extract(i, folder, true);
      extracted << name;
    }
  }
  std::stable_sort(pages.begin(), pages.end(),
                   [](const auto& a, const auto& b) { return CompareLogical(a.first, b.first) < 0; });

  ReportProgress(0, std::max(NbFiles() - 1, 0), QStringLiteral("(") + SWritingFile + CleanName() + QStringLiteral(")"),
                 false);

  // 3. One item per page, then per metadata entry.
  auto add = [&](const std::pair<QString, int>& entry, TDataType type) {
    const TZipHeader info = zip.Zip().GetFileInfo(entry.second);
    if (int64_t(info.UncompressedSize) > kMaxEntryBytes)
      throw std::runtime_error(TooLargeText(entry.first, int64_t(info.UncompressedSize)).toStdString());
    WaitForRoom(int64_t(info.UncompressedSize));
    if (Terminated()) return;
    QByteArray bytes;
    zip.Zip().Read(entry.second, bytes);
    FPoolData->AddItem(std::move(bytes), {}, FOperations, type, -1, LastPart(entry.first));
    PaceAdd();
  };
  for (const auto& page : pages) {
    if (Terminated()) return Abandon();
    add(page, dtImage);
  }
  for (const auto& meta : metas) {
    if (Terminated()) return Abandon();
    add(meta, dtMeta);
  }
  zip.Close();

  // A book that held nothing but nested archives has given them up: it
  // goes to the trash. One that held nothing at all stays, and the worker
  // reports it empty.
  if (NbFiles() == 0 && !extracted.isEmpty()) {
    QString line = TimeText() + QLatin1Char(' ') + FFilename + QStringLiteral(" holds only other books (") +
                   extracted.join(QStringLiteral(", ")) + QStringLiteral("): they were extracted beside it");
    if (SendToRecycleBin(FFilename)) {
      line += QStringLiteral(" and it was moved to the trash.");
    } else {
      Log(QStringLiteral("TThreadZipExtract ") + FFilename + QStringLiteral(" could not be sent to the trash."));
      line += QStringLiteral("; it could not be moved to the trash.");
    }
    Log(QStringLiteral("TThreadZipExtract ") + line);
    if (FResults) RunOnMainThread([results = FResults, line] { results(line); });
  }
}
