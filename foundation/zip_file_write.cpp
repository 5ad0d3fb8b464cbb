// Writing side of TZipFile: adding entries, the central directory and the
// end record (PKWARE APPNOTE 4.3.7, 4.3.12, 4.3.16).

#include <algorithm>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <zlib.h>

#include "foundation/extra_ntfs_tag.h"
#include "foundation/file_reader.h"
#include "foundation/limits.h"
#include "foundation/z_compression_stream.h"
#include "foundation/zip_file.h"
#include "foundation/zip_file_internal.h"

using namespace zip_internal;

// Builds ZIP archives one entry at a time. Each Add first checks that the entry fits the 32-bit
// format, then writes a local header at FEndFileData and reads the data once, compressing it and
// computing its CRC in the same pass. It then seeks back to write the real CRC and sizes into that
// header and appends the central header to FFiles. FEndFileData always marks where the next entry
// or the central directory goes, while the offsets stored in headers are counted from
// FStartFileData. WriteCentralDirectory must follow the last Add: it writes one central record per
// FFiles entry plus the end record, and cuts off anything after them.
std::pair<TStreamConstructor, TStreamConstructor> LookUpCompressionHandler(uint16_t Compression, bool& Found);

// Packs the date into the high 16 bits (year minus 1980, month, day) and the time into the low 16
// bits (hour, minute, seconds halved). For example, 2024-03-05 10:20:31 gives date
// 44*512+3*32+5=22629 and time 10*2048+20*32+15=21135.
uint32_t zip_internal::DosDateTime(const QDateTime& Local) {
  QDate d = Local.date();
  QTime t = Local.time();
  // An invalid date or one before 1980 becomes 1980-01-01 00:00:00. A year after 2107 becomes the
  // last moment the format holds, because year minus 1980 must fit in 7 bits (at most 127).
  if (!d.isValid() || d.year() < 1980) {
    d = QDate(1980, 1, 1);
    t = QTime(0, 0, 0);
  } else if (d.year() > 2107) {
    d = QDate(2107, 12, 31);
    t = QTime(23, 59, 58);
  }
  const uint32_t time = uint32_t(t.hour() * 2048 + t.minute() * 32 + t.second() / 2);
  const uint32_t date = uint32_t((d.year() - 1980) * 512 + d.month() * 32 + d.day());
  return (date << 16) | time;
}

namespace {

// With withNames false, the signature, name and extra field are left out. That leaves exactly the
// 26 fixed bytes after the signature, which Add writes back once the CRC and sizes are known.
QByteArray LocalHeaderBytes(const TZipHeader& h, bool withNames) {
  QByteArray b;
  b.reserve(kLocalHeaderSize + h.FileName.size() + h.ExtraField.size());
  if (withNames) Put32(b, kLocalSignature);
  Put16(b, h.RequiredVersion);
  Put16(b, h.Flag);
  Put16(b, h.CompressionMethod);
  Put32(b, h.ModifiedDateTime);
  Put32(b, h.CRC32);
  Put32(b, h.CompressedSize);
  Put32(b, h.UncompressedSize);
  Put16(b, h.FileNameLength);
  Put16(b, h.ExtraFieldLength);
  if (withNames) {
    b.append(h.FileName);
    b.append(h.ExtraField);
  }
  return b;
}

// Upper bound of what a method may write for Size input bytes; deflate can
// expand incompressible data slightly (zlib's compressBound).
uint64_t CompressedBound(uint16_t method, uint64_t size) {
  if (method == TZipFile::kStored) return size;
  // For 1 MiB (1048576 bytes) this gives 1048576+256+64+0+13=1048909.
  return size + (size >> 12) + (size >> 14) + (size >> 25) + 13;
}

}  // namespace

// The entry's data runs from Data's current position to its end. Without CentralHeader,
// LocalHeader also serves as the central header stored in FFiles.
void TZipFile::Add(QIODevice* Data, TZipHeader& LocalHeader, PZipHeader CentralHeader) {
  // Everything that would not fit the 32-bit format is refused before a
  // byte is written.
  if (uint32_t(FFiles.size()) >= kMaxZipEntries) throw EZipException(kTooManyEntries);
  // These lengths are stored in 16-bit fields, so longer names or extra fields are refused.
  if (uint64_t(LocalHeader.FileName.size()) > kMaxZipFieldLength ||
      uint64_t(LocalHeader.ExtraField.size()) > kMaxZipFieldLength)
    throw EZipException(kInvalidArgument);
  const int64_t start = Data->pos();
  const int64_t dataSize = std::max<int64_t>(0, Data->size() - start);
  const int64_t offset = FEndFileData - FStartFileData;
  // Counts the largest output the method could produce, so an entry that might pass 4 GB is
  // refused before anything is written.
  const uint64_t worstEnd = uint64_t(offset) + kLocalHeaderSize + LocalHeader.FileName.size() +
                            LocalHeader.ExtraField.size() +
                            CompressedBound(LocalHeader.CompressionMethod, uint64_t(dataSize));
  if (uint64_t(dataSize) > kMaxZip32Size || worstEnd > kMaxZip32Size)
    throw EZipException(kTooLarge.arg(DecodeText(LocalHeader.FileName)));
  bool found = false;
  auto handler = LookUpCompressionHandler(LocalHeader.CompressionMethod, found);
  if (!found) throw EZipException(kItemNotFound);

  if (!FStream->seek(FEndFileData)) throw EZipException(kWriteError);
  LocalHeader.LocalHeaderOffset = uint32_t(offset);
  // Version fields are raised to at least kMinVersion (20) and never lowered.
  LocalHeader.MadeByVersion = std::max(LocalHeader.MadeByVersion, kMinVersion);
  LocalHeader.RequiredVersion = std::max(LocalHeader.RequiredVersion, kMinVersion);
  LocalHeader.FileNameLength = uint16_t(LocalHeader.FileName.size());
  LocalHeader.ExtraFieldLength = uint16_t(LocalHeader.ExtraField.size());
  // When no CentralHeader is given, central refers to LocalHeader itself, so the comment limit
  // below applies to it.
  TZipHeader& central = CentralHeader ? *CentralHeader : LocalHeader;
  if (CentralHeader) {
    central.FileNameLength = uint16_t(central.FileName.size());
    central.ExtraFieldLength = uint16_t(central.ExtraField.size());
    central.LocalHeaderOffset = uint32_t(offset);
    central.MadeByVersion = std::max(central.MadeByVersion, kMinVersion);
    central.RequiredVersion = std::max(central.RequiredVersion, kMinVersion);
  }
  central.FileComment = central.FileComment.left(kMaxZipFieldLength);
  central.FileCommentLength = uint16_t(central.FileComment.size());

  // This first write carries whatever CRC and sizes LocalHeader had on entry; they are rewritten
  // after the data.
  const QByteArray header = LocalHeaderBytes(LocalHeader, true);
  WriteExact(header.constData(), header.size());
  const int64_t dataStart = FStream->pos();

  // One pass over the data: compress and compute the CRC together, so a
  // sequential source works and a file is read only once.
  uLong crc = LocalHeader.CRC32;
  {
    // The inner scope destroys the compression stream before FStream->pos() is read, so all of its
    // output has reached FStream.
    std::unique_ptr<QIODevice> out = handler.first(FStream, this, LocalHeader);
    char* buffer = Buffer();
    int64_t left = dataSize;
    while (left > 0) {
      const qint64 n = Data->read(buffer, std::min<int64_t>(left, kZipCopyBlockSize));
      // A source that ends before its reported size fails here instead of producing an entry with
      // wrong sizes.
      if (n <= 0) throw EZipException(kStreamReadError);
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer), size_t(n));
      if (!WriteFully(out.get(), buffer, n)) throw EZipException(WriteErrorText(FStream));
      left -= n;
    }
    // A deflate stream must be finished to flush its last block. A failure is reported with the
    // device's own reason.
    if (auto* z = dynamic_cast<TZCompressionStream*>(out.get())) {
      if (!z->Finish()) throw EZipException(WriteErrorText(FStream));
    } else {
      out->close();
    }
  }
  const int64_t end = FStream->pos();
  LocalHeader.CRC32 = uint32_t(crc);
  // The compressed size is measured from stream positions, so it counts exactly what the handler
  // wrote.
  LocalHeader.CompressedSize = uint32_t(end - dataStart);
  LocalHeader.UncompressedSize = uint32_t(dataSize);
  if (CentralHeader) {
    central.CRC32 = LocalHeader.CRC32;
    central.CompressedSize = LocalHeader.CompressedSize;
    central.UncompressedSize = LocalHeader.UncompressedSize;
  }
  // FEndFileData moves past the data before the seek back, so the next Add or
  // WriteCentralDirectory starts after this entry.
  FEndFileData = end;

  const QByteArray fields = LocalHeaderBytes(LocalHeader, false);
  // The +4 skips the signature, matching the 26 bytes that LocalHeaderBytes returns without names.
  if (!FStream->seek(FStartFileData + offset + 4)) throw EZipException(kWriteError);
  WriteExact(fields.constData(), fields.size());
  // The entry is recorded only after every step has succeeded; an exception before this leaves
  // FFiles unchanged.
  FFiles.append(central);
}

void TZipFile::AddChecked(QIODevice* Data, const QString& ArchiveFileName, uint16_t Compression,
                          const QString& NameToCheck, uint32_t ModifiedDateTime, const QByteArray& ExtraField) {
  TZipHeader h;
  h.CompressionMethod = Compression;
  h.ModifiedDateTime = ModifiedDateTime;
  // The UTF-8 name flag is set only when FUTF8Support is on.
  h.Flag = FUTF8Support ? kUtf8Flag : 0;
  h.FileName = EncodeText(ArchiveFileName);
  h.ExtraField = ExtraField;
  Add(Data, h, nullptr);
}

namespace {

// The checks run in this order: empty name, write mode, then a registered handler for the method,
// whose name the message reports.
void CheckAddable(TZipMode mode, const QString& name, uint16_t compression) {
  if (name.isEmpty()) throw EZipException(kNameEmpty);
  if (mode != zmReadWrite && mode != zmWrite) throw EZipException(kMustBeOpenWrite);
  bool found = false;
  LookUpCompressionHandler(compression, found);
  if (!found) throw EZipException(kMethodNotSupported.arg(TZipFile::CompressionMethodName(compression)));
}

}  // namespace

void TZipFile::Add(const QString& FileName, const QString& ArchiveFileName, uint16_t Compression) {
  CheckAddable(FMode, FileName, Compression);
  QFile file(FileName);
  TReadRefusal refusal;
  if (!OpenForReading(file, QIODevice::ReadOnly, &refusal)) {
    throw std::runtime_error(
        QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2").arg(FileName, refusal.Reason).toStdString());
  }
  // Without an archive name, the entry takes the file's base name with no folders.
  const QString entryName = ArchiveFileName.isEmpty() ? QFileInfo(FileName).fileName() : ArchiveFileName;
  const QDateTime modified = QFileInfo(FileName).lastModified();
  // The entry's time is the file's last modification, and its extra field holds the file's NTFS
  // tag bytes.
  AddChecked(&file, entryName, Compression, FileName, DosDateTime(modified), TExtraNtfsTag::GetBytes(FileName));
}

void TZipFile::Add(QIODevice* Data, const QString& ArchiveFileName, uint16_t Compression) {
  CheckAddable(FMode, ArchiveFileName, Compression);
  // Entries taken from a device get the current time and no extra field.
  AddChecked(Data, ArchiveFileName, Compression, ArchiveFileName, DosDateTime(QDateTime::currentDateTime()),
             QByteArray());
}

void TZipFile::Add(const QByteArray& Data, const QString& ArchiveFileName, uint16_t Compression) {
  // The buffer is read from position 0, so the whole array becomes the entry.
  QBuffer buffer;
  buffer.setData(Data);
  buffer.open(QIODevice::ReadOnly);
  Add(&buffer, ArchiveFileName, Compression);
}

void TZipFile::WriteCentralDirectory() {
  if (!FStream->seek(FEndFileData)) throw EZipException(kWriteError);
  QByteArray cd;
  // Central headers follow the order of addition, and the name, extra and comment lengths are
  // taken from the stored bytes.
  for (const TZipHeader& h : FFiles) {
    Put32(cd, kCentralSignature);
    Put16(cd, h.MadeByVersion);
    Put16(cd, h.RequiredVersion);
    Put16(cd, h.Flag);
    Put16(cd, h.CompressionMethod);
    Put32(cd, h.ModifiedDateTime);
    Put32(cd, h.CRC32);
    Put32(cd, h.CompressedSize);
    Put32(cd, h.UncompressedSize);
    Put16(cd, uint16_t(h.FileName.size()));
    Put16(cd, uint16_t(h.ExtraField.size()));
    Put16(cd, uint16_t(h.FileComment.size()));
    Put16(cd, h.DiskNumberStart);
    Put16(cd, h.InternalAttributes);
    Put32(cd, h.ExternalAttributes);
    Put32(cd, h.LocalHeaderOffset);
    cd.append(h.FileName);
    cd.append(h.ExtraField);
    cd.append(h.FileComment);
  }
  const int64_t cdOffset = FEndFileData - FStartFileData;
  if (uint64_t(cdOffset) > kMaxZip32Size || uint64_t(cd.size()) > kMaxZip32Size)
    throw EZipException(kTooLarge.arg(QString()));
  const QByteArray comment = FComment.left(kMaxZipFieldLength);
  QByteArray end;
  Put32(end, kEndSignature);
  // Both disk numbers are 0 (one disk), and the entry count appears twice, for this disk and in
  // total.
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, uint16_t(FFiles.size()));
  Put16(end, uint16_t(FFiles.size()));
  Put32(end, uint32_t(cd.size()));
  Put32(end, uint32_t(cdOffset));
  Put16(end, uint16_t(comment.size()));
  end.append(comment);
  cd.append(end);
  WriteExact(cd.constData(), cd.size());
  // Nothing may follow the end record: appending over an old archive can
  // leave a tail of its former central directory.
  const int64_t finalSize = FStream->pos();
  // Only file devices and QBuffer can be shortened; any other stream is left as it is.
  if (auto* file = qobject_cast<QFileDevice*>(FStream)) {
    if (file->size() > finalSize && !file->resize(finalSize)) throw EZipException(kWriteError);
  } else if (auto* buffer = qobject_cast<QBuffer*>(FStream)) {
    if (buffer->size() > finalSize) buffer->buffer().resize(finalSize);
  }
}

// Sorting makes the entry order independent of the directory listing. Hidden files are included,
// folders get no entries of their own, and names are relative to Path with "/" separators.
void TZipFile::ZipDirectoryContents(const QString& ZipFileName, const QString& Path, uint16_t Compression) {
  QStringList files;
  QDirIterator it(Path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(it.next());
  files.sort();
  TZipFile zip;
  zip.Open(ZipFileName, zmWrite);
  const QString base = QDir(Path).absolutePath();
  for (const QString& f : files) {
    QString rel = QDir(base).relativeFilePath(QFileInfo(f).absoluteFilePath());
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    zip.Add(f, rel, Compression);
  }
  zip.Close();
}

// Opens the archive for reading, extracts every entry with its subfolders under Path, then closes
// it.
void TZipFile::ExtractZipFile(const QString& ZipFileName, const QString& Path) {
  TZipFile zip;
  zip.Open(ZipFileName, zmRead);
  zip.ExtractAll(Path);
  zip.Close();
}
