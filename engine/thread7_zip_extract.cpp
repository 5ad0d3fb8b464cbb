#include "engine/thread7_zip_extract.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <archive.h>
#include <archive_entry.h>

#include <QFileInfo>

#include "engine/archive_file.h"
#include "engine/book_error.h"
#include "engine/pipeline_limits.h"
#include "engine/thread_data_item.h"
#include "foundation/files.h"

namespace {

// The library's reason for the last failure; never empty.
QString ReasonOf(archive* a) {
  const char* text = a ? archive_error_string(a) : nullptr;
  if (text && *text) return QString::fromUtf8(text);
  return QStringLiteral("the archive is damaged or truncated");
}

// Whether the library's reason, or the entry, tells of a password.
bool IsEncrypted(archive* a, archive_entry* e) {
  if (e && archive_entry_is_encrypted(e)) return true;
  const QString reason = ReasonOf(a).toLower();
  return reason.contains(QLatin1String("encrypt")) || reason.contains(QLatin1String("passphrase")) ||
         reason.contains(QLatin1String("password"));
}

QString EncryptedText(const QString& Filename) {
  return Filename + QStringLiteral(" is encrypted (protected by a password) and cannot be converted.");
}

// Opens the file as a 7z archive; nullptr when it cannot be.
TArchivePtr Open7z(const QString& Filename, QString& Error) {
  TArchivePtr a(archive_read_new());
  if (!a) {
    Error = QStringLiteral("Not enough memory");
    return nullptr;
  }
  archive_read_support_format_7zip(a.get());
  if (OpenArchiveFile(a, Filename) != ARCHIVE_OK) {
    Error = IsEncrypted(a.get(), nullptr) ? EncryptedText(Filename) : Filename + QStringLiteral(": ") + ReasonOf(a.get());
    return nullptr;
  }
  return a;
}

QString EntryName(archive_entry* e) {
  if (const char* utf8 = archive_entry_pathname_utf8(e)) return QString::fromUtf8(utf8);
  if (const char* raw = archive_entry_pathname(e)) return QString::fromLocal8Bit(raw);
  return QString();
}

enum class TReadResult { Ok, Broken, TooLarge };

// Reads the current item whole (Keep) or only decodes it.
TReadResult ReadItem(archive* a, bool Keep, QByteArray& Data) {
  char buffer[64 * 1024];
  Data.clear();
  int64_t total = 0;
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n == 0) return TReadResult::Ok;
    if (n < 0) return TReadResult::Broken;
    total += n;
    if (total > kMaxEntryBytes) return TReadResult::TooLarge;
    if (Keep) Data.append(buffer, n);
  }
}

}  // namespace

TThread7ZipExtract::TThread7ZipExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                                       TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                                       TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile)
    : TThreadExtract(aOwner, Filename, Operations, PoolData, std::move(Log), std::move(Results), std::move(Progress),
                     ProgressID, std::move(OnBadFile)) {
  QString error;
  TArchivePtr a = Open7z(Filename, error);
  if (!a) throw EBookError(error);
  // The number of items: a walk over the headers (the data is not decoded).
  int32_t items = 0;
  archive_entry* entry = nullptr;
  int r;
  while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    if (++items > kMaxBookEntries) throw EBookError(Filename + QStringLiteral(": too many items"));
    if (IsEncrypted(nullptr, entry)) throw EBookError(EncryptedText(Filename));
  }
  if (r != ARCHIVE_EOF) {
    if (IsEncrypted(a.get(), nullptr)) throw EBookError(EncryptedText(Filename));
    throw EBookError(Filename + QStringLiteral(": ") + ReasonOf(a.get()));
  }
  SetNbFiles(items);
}

TThread7ZipExtract::~TThread7ZipExtract() { StopAndWait(); }

void TThread7ZipExtract::Broken() const {
  throw EBookError(TimeText() + QStringLiteral(" Cannot process ") + FFilename +
                   QStringLiteral(" because it has errors."));
}

void TThread7ZipExtract::Failed(archive* Archive, archive_entry* Entry, int Result, const QString& Name) const {
  if (IsEncrypted(Archive, Entry)) throw EBookError(EncryptedText(FFilename));
  if (Result == int(TReadResult::TooLarge)) throw EBookError(TooLargeEntryText(FFilename, Name, 0));
  Broken();
}

void TThread7ZipExtract::Execute() {
  QString error;
  // 1. Test: decode every file item (libarchive checks its CRC) and list
  // it with its position in the archive.
  std::vector<std::pair<QString, int>> names;
  {
    TArchivePtr a = Open7z(FFilename, error);
    if (!a) Broken();
    archive_entry* entry = nullptr;
    QByteArray none;
    for (int pos = 0;; ++pos) {
      if (Terminated()) return FPoolData->ClearLists();
      const int r = archive_read_next_header(a.get(), &entry);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) Broken();
      const QString name = EntryName(entry);
      if (archive_entry_filetype(entry) == AE_IFREG) {
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kMaxEntryBytes)
          throw EBookError(TooLargeEntryText(FFilename, name, archive_entry_size(entry)));
        const TReadResult read = ReadItem(a.get(), false, none);
        if (read != TReadResult::Ok) Failed(a.get(), entry, int(read), name);
        names.emplace_back(name, pos);
      }
      ReportTesting(pos, NbFiles() - 1, QFileInfo(name).fileName(), false);
    }
  }
  // 2. The pages in natural order of their full paths, so that pages of
  // two folders neither mix nor collide.
  SetNbFiles(int32_t(names.size()));
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& x, const auto& y) { return CompareLogical(x.first, y.first) < 0; });
  std::vector<int32_t> place;  // archive position -> place in the book, -1 for folders
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t pos = size_t(names[i].second);
    if (place.size() <= pos) place.resize(pos + 1, -1);
    place[pos] = int32_t(i);
  }

  // 3. Decode again front to back (the only cheap order for solid
  // archives); each page goes in under its place.
  TArchivePtr a = Open7z(FFilename, error);
  if (!a) Broken();
  archive_entry* entry = nullptr;
  for (size_t pos = 0;; ++pos) {
    if (Terminated()) return FPoolData->ClearLists();
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) Broken();
    if (pos >= place.size() || place[pos] < 0) continue;
    if (archive_entry_size_is_set(entry)) WaitForRoom(archive_entry_size(entry));
    if (Terminated()) return FPoolData->ClearLists();
    QByteArray data;
    const TReadResult read = ReadItem(a.get(), true, data);
    if (read != TReadResult::Ok) Failed(a.get(), entry, int(read), EntryName(entry));
    FPoolData->AddItem(std::move(data), place[pos], {}, FOperations, dtImage, -1, QString());
    PaceAdd();
  }
}
