#pragma once

// ZIP archives (PKWARE APPNOTE): reading, writing, appending, extraction and
// CRC tests. Every CBZ book is one. No Zip64, no encryption, no multi-disk;
// archives past the 32-bit limits are refused.
//
// Ownership: Read(...) hands the caller a new decompressing stream that
// reads straight from the archive stream, so one entry is read at a time
// and the stream must be dropped before the archive is closed.
// Errors: EZipException with the messages below; file-system failures
// raise std::runtime_error with the system's text.
// Threads: one archive object per thread; the compression registry may be
// read from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/forward.h"

class QIODevice;
class QFile;

// Raised for every failure of the ZIP container; the message is kept as
// UTF-8 in what() and as a QString in Message().
class EZipException : public std::runtime_error {
 public:
  explicit EZipException(const QString& message);
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

enum TZipMode : uint8_t {
  zmClosed = 0,     // nothing open
  zmRead = 1,       // open for reading
  zmReadWrite = 2,  // open for reading and for adding entries
  zmWrite = 3,      // a new archive being written
};

// One entry's header; serves as local header and as central-directory
// header (the central-only fields are 0 in a local header).
struct TZipHeader {
  uint16_t MadeByVersion = 0;
  uint16_t RequiredVersion = 0;
  uint16_t Flag = 0;  // bit 11: UTF-8 names; bit 3: sizes follow the data
  uint16_t CompressionMethod = 0;
  uint32_t ModifiedDateTime = 0;  // MS-DOS date (high 16) and time (low 16)
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0;
  QByteArray FileName;  // as stored, "/" separates folders
  QByteArray ExtraField;
  QByteArray FileComment;
};
using PZipHeader = TZipHeader*;  // may be empty

// Makes a compressing or decompressing stream over the archive stream for
// one entry. The stream returned is owned by the caller.
using TStreamConstructor =
    std::function<std::unique_ptr<QIODevice>(QIODevice* InStream, TZipFile* ZipFile, const TZipHeader& Item)>;

class TZipFile {
 public:
  static constexpr uint16_t kStored = 0;
  static constexpr uint16_t kDeflate = 8;

  TZipFile();
  ~TZipFile();  // closes, and so completes an archive being written
  TZipFile(const TZipFile&) = delete;
  TZipFile& operator=(const TZipFile&) = delete;

  // Registry of compression methods, shared by every archive object.
  static void RegisterCompressionHandler(uint16_t Compression, TStreamConstructor CompressStream,
                                         TStreamConstructor DecompressStream);
  // The method's name as used in messages ("Stored", "Deflated", ...).
  static QString CompressionMethodName(uint16_t Compression);

  // Whether the file holds an end-of-central-directory record; false when
  // the file cannot be opened or read.
  static bool IsValid(const QString& ZipFileName);
  static void ExtractZipFile(const QString& ZipFileName, const QString& Path);
  static void ZipDirectoryContents(const QString& ZipFileName, const QString& Path, uint16_t Compression = kDeflate);

  void Open(const QString& ZipFileName, TZipMode OpenMode);
  // The stream is borrowed and must outlive the archive's Close.
  void Open(QIODevice* ZipFileStream, TZipMode OpenMode);
  void Close();
  TZipMode Mode() const { return FMode; }

  int FileCount() const;
  QStringList FileNames() const;
  QList<TZipHeader> FileInfos() const;
  QString GetFileName(int Index) const;
  TZipHeader GetFileInfo(int Index) const;
  QString GetFileComment(int Index) const;
  void SetFileComment(int Index, const QString& Value);
  QString Comment() const;
  void SetComment(const QString& Value);
  bool UTF8Support() const { return FUTF8Support; }
  void SetUTF8Support(bool Value);

  QString DecodeText(const QByteArray& Bytes) const;
  QByteArray EncodeText(const QString& Text) const;

  // First entry whose name equals FileName with ASCII letters compared
  // without regard to case; -1 when none.
  int IndexOf(const QString& FileName) const;

  std::unique_ptr<QIODevice> Read(int Index, TZipHeader& LocalHeader);
  std::unique_ptr<QIODevice> Read(const QString& FileName, TZipHeader& LocalHeader);
  void Read(int Index, QByteArray& Bytes);
  void Read(const QString& FileName, QByteArray& Bytes);

  // Entry names that would leave Path (".." components, absolute names,
  // drive prefixes) are refused before anything is written.
  void Extract(int Index, const QString& Path, bool CreateSubdirs = true);
  void Extract(const QString& FileName, const QString& Path, bool CreateSubdirs = true);
  void ExtractAll(const QString& Path);

  // An empty ArchiveFileName means the file's own name without its folder.
  void Add(const QString& FileName, const QString& ArchiveFileName = QString(), uint16_t Compression = kDeflate);
  void Add(const QByteArray& Data, const QString& ArchiveFileName, uint16_t Compression = kDeflate);
  // Adds from the stream's current position to its end.
  void Add(QIODevice* Data, const QString& ArchiveFileName, uint16_t Compression = kDeflate);
  void Add(QIODevice* Data, TZipHeader& LocalHeader, PZipHeader CentralHeader = nullptr);

  // CRC and size check of one entry against its central-directory header.
  // Throws when the entry's data cannot be decompressed.
  bool TestFile(int Index);
  // Appends "<name> fails CRC check." per damaged entry; true when Results
  // holds no line afterwards.
  bool Test(QStringList& Results);

 private:
  void CheckOpen() const;
  void CheckIndex(int Index) const;
  void ReadCentralDirectory();
  void WriteCentralDirectory();
  void ReadLocalHeader(const TZipHeader& Central, TZipHeader& LocalHeader);
  void ReadExact(char* Data, int64_t Count);
  void WriteExact(const char* Data, int64_t Count);
  void AddChecked(QIODevice* Data, const QString& ArchiveFileName, uint16_t Compression, const QString& NameToCheck,
                  uint32_t ModifiedDateTime, const QByteArray& ExtraField);
  char* Buffer();

  TZipMode FMode = zmClosed;
  QIODevice* FStream = nullptr;           // borrowed, or FFileStream
  std::unique_ptr<QFile> FFileStream;     // owned when Open was given a name
  int64_t FStartFileData = 0;             // stream position where the archive starts
  int64_t FEndFileData = 0;               // where the next entry or the central directory goes
  QList<TZipHeader> FFiles;               // central-directory headers, archive order
  QByteArray FComment;                    // as stored
  bool FUTF8Support = true;
  std::vector<char> FBuffer;              // copy buffer, kZipCopyBlockSize once used
};
