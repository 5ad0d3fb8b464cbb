/*
 * Walks a RAR book with libarchive in one loop with three modes. Listing collects the allowed
 * regular entries into FFilenames and sorts them naturally; testing unpacks each entry and
 * compares its CRC32 with the one from the header list that ReadRarHeaders reads; extracting
 * unpacks into memory and hands the bytes to the handler with the entry's sorted position. Every
 * walk checks the headers again and reopens the archive, and Open must run first, since Test and
 * Extract rely on the count and names it sets. Failures go through Fail with the texts the caller
 * sees.
 */
#include "engine/unrar.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include "engine/archive_file.h"
#include "engine/book_error.h"
#include "engine/cbz.h"
#include "engine/pipeline_limits.h"
#include "engine/rar_headers.h"
#include "foundation/files.h"

namespace {

// Prefers the UTF-8 name, then the wide one, then the raw bytes in the local encoding; empty when
// libarchive gives none.
QString EntryName(archive_entry* e) {
  if (const char* utf8 = archive_entry_pathname_utf8(e)) return QString::fromUtf8(utf8);
  if (const wchar_t* w = archive_entry_pathname_w(e)) return QString::fromWCharArray(w);
  if (const char* raw = archive_entry_pathname(e)) return QString::fromLocal8Bit(raw);
  return QString();
}

QString NameWithoutFolder(const QString& Name) {
  QString n = Name;
  // Either separator counts; with none, lastIndexOf gives -1 and the whole name is kept. Example:
  // "vol1\p01.jpg" gives "p01.jpg".
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

// The text of a failed data read: CRC and checksum failures are the
// archive's damage, everything else a read error or an unsupported method.
QString DataError(archive* a) {
  const QString text = QString::fromUtf8(archive_error_string(a) ? archive_error_string(a) : "");
  // Lowercased so "CRC" and "Checksum" also match.
  const QString lower = text.toLower();
  if (lower.contains(QLatin1String("crc")) || lower.contains(QLatin1String("checksum"))) return QStringLiteral("CRC error");
  if (lower.contains(QLatin1String("unsupported")) || lower.contains(QLatin1String("not supported")))
    return QStringLiteral("Unknown archive format");
  return QStringLiteral("Read error");
}

// The headers first: they tell encrypted and multi-volume books, and give
// each entry's CRC32 for the test pass.
TRarArchiveInfo ReadCheckedHeaders(const QString& File) {
  TRarArchiveInfo info;
  try {
    // Any exception from the header reader becomes the broken-header text.
    info = ReadRarHeaders(File);
  } catch (const std::exception&) {
    Fail(File + QStringLiteral(": archive header broken"));
  }
  if (info.CannotOpen) Fail(QStringLiteral("Cannot open ") + File);
  if (info.Version == 0) Fail(File + QStringLiteral(" is not RAR archive"));
  if (info.EncryptedHeaders) Fail(File + QStringLiteral(": encrypted archives are not supported"));
  if (info.MultiVolume) Fail(File + QStringLiteral(": multi-volume archives are not supported"));
  // Encryption and splitting are checked on each entry as well as on the archive.
  for (const TRarFileHeader& h : info.Files) {
    if (h.Encrypted) Fail(File + QStringLiteral(": encrypted archives are not supported"));
    if (h.Split) Fail(File + QStringLiteral(": multi-volume archives are not supported"));
  }
  return info;
}

TArchivePtr OpenRar(const QString& File) {
  TArchivePtr a(archive_read_new());
  if (!a) Fail(QStringLiteral("Not enough memory"));
  // Only the RAR 4 and RAR 5 readers are enabled.
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  if (OpenArchiveFile(a, File) != ARCHIVE_OK)
    Fail(QStringLiteral("Cannot open ") + File);
  return a;
}

// Unpacks the current entry into memory (into Data only when Keep) and
// returns the CRC32 of what came out.
uint32_t Unpack(archive* a, std::vector<char>& Buffer, const QString& Name, bool Keep, QByteArray& Data) {
  // crc32 with a null buffer returns the start value.
  uLong crc = crc32(0L, Z_NULL, 0);
  for (;;) {
    const la_ssize_t n = archive_read_data(a, Buffer.data(), Buffer.size());
    if (n == 0) break;
    if (n < 0) Fail(DataError(a));
    if (Data.size() + n > kMaxEntryBytes) Fail(Name + QStringLiteral(" is too large"));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(Buffer.data()), uInt(n));
    if (Keep) Data.append(Buffer.data(), n);
  }
  return uint32_t(crc);
}

}  // namespace

TUnrar::TUnrar(TUnrarExtract OnExtract, TUnrarTest OnTest)
    : FOnExtract(std::move(OnExtract)), FOnTest(std::move(OnTest)) {
  // Both handlers are required; std::logic_error otherwise.
  if (!FOnExtract || !FOnTest) throw std::logic_error("Wrong constructor.");
}

void TUnrar::Open(const QString& Filename) {
  FFilename = Filename;
  // Kept false during listing, so a listing that fails leaves the book not opened.
  FOpened = false;
  Walk(TWalkMode::List, QString());
  FOpened = true;
}

void TUnrar::Test() { Walk(TWalkMode::Test, QString()); }

void TUnrar::Extract(const QString& Path) { Walk(TWalkMode::Extract, Path); }

QString TUnrar::GetFilename(int Index) const {
  if (Index < 0 || Index >= FFilenames.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  return FFilenames[Index];
}

// Example: with names {"a.jpg", "a.jpg"}, the first call gives 0, the second 1, and any later call
// 0 again.
int32_t TUnrar::IndexOfEntry(const QString& Name, std::vector<bool>& Delivered) const {
  // The first position of that name not delivered yet, so that an archive
  // holding one name twice gives each copy its own place.
  int32_t first = -1;
  for (int i = 0; i < FFilenames.size(); ++i) {
    if (FFilenames[i] != Name) continue;
    if (first < 0) first = i;
    if (!Delivered[size_t(i)]) {
      Delivered[size_t(i)] = true;
      return i;
    }
  }
  return first;
}

void TUnrar::Walk(TWalkMode Mode, const QString& Path) {
  const TRarArchiveInfo info = ReadCheckedHeaders(FFilename);
  TArchivePtr a = OpenRar(FFilename);

  if (Mode == TWalkMode::List) {
    FFilenames.clear();
    FFileCount = 0;
  }
  // Delivered marks are fresh for each walk and sized to the listed names.
  std::vector<bool> delivered(size_t(FFilenames.size()), false);
  int32_t counter = 0;
  size_t headerNo = 0;
  bool first = true;
  std::vector<char> buffer(64 * 1024);
  // Listing reads to the end; testing and extracting stop once FFileCount allowed entries have
  // been handled.
  while (Mode == TWalkMode::List || counter < FFileCount) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // Warnings are accepted; a failure on the first header is reported as a broken archive, later
    // ones as a broken file header.
    if (r < ARCHIVE_WARN) {
      if (first) Fail(FFilename + QStringLiteral(": archive header broken"));
      Fail(QStringLiteral("File header broken"));
    }
    first = false;
    // The header list is matched by position, so entries skipped below still advance headerNo.
    const TRarFileHeader* header = headerNo < info.Files.size() ? &info.Files[headerNo] : nullptr;
    ++headerNo;
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const QString name = EntryName(entry);
    // The filter sees the name without folders; entries it refuses are neither listed, tested nor
    // delivered.
    if (!AllowedFile(NameWithoutFolder(name))) continue;
    if (Mode == TWalkMode::List) {
      // kMaxBookEntries bounds the listing.
      if (FFilenames.size() >= kMaxBookEntries) Fail(FFilename + QStringLiteral(": too many entries"));
      FFilenames << name;
      ++FFileCount;
      continue;
    }
    // With Path set, only the entry whose full name equals it is handled.
    if (!Path.isEmpty() && name != Path) continue;

    QByteArray data;
    // Data is filled only when extracting; testing only needs the CRC.
    const uint32_t crc = Unpack(a.get(), buffer, name, Mode == TWalkMode::Extract, data);
    // The file header's CRC is trusted only when the header matches the
    // entry libarchive read (same size), so that a header list out of step
    // never condemns a good book.
    if (Mode == TWalkMode::Test && header && header->HasCrc && !header->IsDir &&
        (!archive_entry_size_is_set(entry) || uint64_t(archive_entry_size(entry)) == header->UnpackedSize) &&
        crc != header->Crc)
      Fail(QStringLiteral("CRC error"));

    if (Mode == TWalkMode::Test) {
      // A handler returning false ends the walk without error.
      if (!FOnTest(this, name, counter, FFileCount)) return;
    } else {
      // The index is the entry's place in the sorted list, not its archive position.
      const int32_t index = IndexOfEntry(name, delivered);
      if (!FOnExtract(this, index, std::move(data))) return;
    }
    ++counter;
    // Single-entry extraction returns after the first match, so a name held twice delivers only
    // its first copy.
    if (!Path.isEmpty()) return;
  }
  if (Mode == TWalkMode::List) {
    // The stable sort keeps archive order among names CompareLogical finds equal; this order sets
    // the indexes that extraction later reports.
    std::stable_sort(FFilenames.begin(), FFilenames.end(),
                     [](const QString& x, const QString& y) { return CompareLogical(x, y) < 0; });
  }
}
