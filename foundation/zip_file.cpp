/*
 * Reads and writes ZIP archives over a QIODevice. Opening locates the end-of-central-directory
 * record, loads every central header into FFiles and records where new data would go. Reading an
 * entry seeks to its local header and returns a stream built by the compression handler registered
 * for that entry's method, positioned on the entry's data. Names and comments stay raw bytes and
 * are decoded per archive as UTF-8 or code page 437, chosen from the entries' flags. All offsets
 * are relative to FStartFileData, and Close always resets state through a scope guard after
 * writing the directory in the write modes.
 */
#include "foundation/zip_file.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include <QBuffer>
#include <QFile>

#include <zlib.h>

#include "foundation/file_reader.h"
#include "foundation/limits.h"
#include "foundation/z_compression_stream.h"
#include "foundation/zip_file_internal.h"

using namespace zip_internal;

EZipException::EZipException(const QString& message)
    : std::runtime_error(message.toStdString()), FMessage(message) {}

namespace {

// Code page 437, the ZIP default for names without the UTF-8 flag
// (APPNOTE, appendix D); the lower half is ASCII.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// One QChar per byte. Bytes below 0x80 map unchanged; the rest index the table at c - 0x80, so
// byte 0x85 reads kCp437High[5].
QString DecodeCp437(const QByteArray& bytes) {
  QString s;
  s.resize(bytes.size());
  QChar* out = s.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    out[i] = c < 0x80 ? QChar(c) : QChar(kCp437High[c - 0x80]);
  }
  return s;
}

// Each non-ASCII character costs a linear search of the 128 table entries. Any character absent
// from the table, including each half of a surrogate pair, becomes one '?'.
QByteArray EncodeCp437(const QString& text) {
  QByteArray b;
  b.reserve(text.size());
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      b.append(char(u));
      continue;
    }
    char out = '?';  // what the system puts for a character the page lacks
    for (int i = 0; i < 128; ++i) {
      if (kCp437High[i] == u) {
        out = char(0x80 + i);
        break;
      }
    }
    b.append(out);
  }
  return b;
}

// The process-wide registry of compression methods, filled with stored and
// deflate on first use.
struct Registry {
  // Lookups take a shared lock and can run in parallel; registration takes it exclusively.
  std::shared_mutex Lock;
  // Keyed by method number: first is the compressor constructor, second the decompressor.
  std::map<uint16_t, std::pair<TStreamConstructor, TStreamConstructor>> Handlers;

  Registry() {
    Handlers[TZipFile::kStored] = {
        [](QIODevice* in, TZipFile*, const TZipHeader&) -> std::unique_ptr<QIODevice> {
          // A compressor writes without bound, hence -1.
          return std::make_unique<TStoredStream>(in, -1);
        },
        // Reading never goes past the entry's data, also when the local
        // header leaves the sizes to a data descriptor.
        [](QIODevice* in, TZipFile*, const TZipHeader& item) -> std::unique_ptr<QIODevice> {
          return std::make_unique<TStoredStream>(in, int64_t(item.CompressedSize));
        }};
    Handlers[TZipFile::kDeflate] = {
        [](QIODevice* in, TZipFile*, const TZipHeader&) -> std::unique_ptr<QIODevice> {
          // The level is left at the stream's default.
          return std::make_unique<TZCompressionStream>(in);
        },
        [](QIODevice* in, TZipFile*, const TZipHeader& item) -> std::unique_ptr<QIODevice> {
          return std::make_unique<TZDecompressionStream>(in, int64_t(item.CompressedSize));
        }};
  }
};

Registry& TheRegistry() {
  // A function-local static is built on the first call, and C++ makes that first construction
  // thread-safe.
  static Registry registry;
  return registry;
}

}  // namespace

std::pair<TStreamConstructor, TStreamConstructor> LookUpCompressionHandler(uint16_t Compression, bool& Found) {
  Registry& r = TheRegistry();
  std::shared_lock lock(r.Lock);
  auto it = r.Handlers.find(Compression);
  Found = it != r.Handlers.end();
  // A copy of the pair is returned so the lock is released before the handler runs. Found false
  // gives an empty pair.
  return Found ? it->second : std::pair<TStreamConstructor, TStreamConstructor>{};
}

void TZipFile::RegisterCompressionHandler(uint16_t Compression, TStreamConstructor CompressStream,
                                          TStreamConstructor DecompressStream) {
  Registry& r = TheRegistry();
  std::unique_lock lock(r.Lock);
  // Registering an existing number replaces it, the built-in stored and deflate handlers included.
  r.Handlers[Compression] = {std::move(CompressStream), std::move(DecompressStream)};
}

// This depends only on the number, not on the registry, so a method with no handler still has a
// name.
QString TZipFile::CompressionMethodName(uint16_t Compression) {
  switch (Compression) {
    case 0: return QStringLiteral("Stored");
    case 1: return QStringLiteral("Shrunk");
    case 2: return QStringLiteral("Reduced1");
    case 3: return QStringLiteral("Reduced2");
    case 4: return QStringLiteral("Reduced3");
    case 5: return QStringLiteral("Reduced4");
    case 6: return QStringLiteral("Imploded");
    case 7: return QStringLiteral("Tokenized");
    case 8: return QStringLiteral("Deflated");
    case 9: return QStringLiteral("Deflated64");
    case 10: return QStringLiteral("Imploded(TERSE)");
    case 12: return QStringLiteral("BZIP2");
    case 14: return QStringLiteral("LZMA");
    case 18: return QStringLiteral("TERSE");
    case 19: return QStringLiteral("LZ77");
    case 97: return QStringLiteral("WavPack");
    case 98: return QStringLiteral("PPMd version I, Rev 1");
    default: return QStringLiteral("Unknown");
  }
}

TZipFile::TZipFile() = default;

TZipFile::~TZipFile() {
  try {
    // Close can throw while writing the directory; its scope guard has reset the object before the
    // exception arrives here.
    Close();
  } catch (...) {
    // A destructor cannot report; Close has already released everything.
  }
}

// ---------------------------------------------------------------- open, close

void TZipFile::Open(const QString& ZipFileName, TZipMode OpenMode) {
  // Any previous archive is completed and released first, even if this open then fails.
  Close();
  if (OpenMode == zmClosed) throw EZipException(kInvalidArgument);
  auto file = std::make_unique<QFile>(ZipFileName);
  bool opened = false;
  QString reason;
  if (OpenMode == zmWrite) {
    // Write mode truncates; read-write keeps the existing contents so entries can be appended.
    opened = file->open(QIODevice::Unbuffered | QIODevice::ReadWrite | QIODevice::Truncate);
    reason = file->errorString();
  } else {
    // An archive that is there is read only when it is a regular file: a
    // FIFO named like a book would hold the reader for ever.
    TReadRefusal refusal;
    opened = OpenForReading(
        *file, QIODevice::Unbuffered | (OpenMode == zmRead ? QIODevice::ReadOnly : QIODevice::ReadWrite), &refusal);
    reason = refusal.Reason;
  }
  if (!opened) {
    throw std::runtime_error(
        QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2").arg(ZipFileName, reason).toStdString());
  }
  // The file is handed over only after Open succeeds; if Open throws, the unique_ptr closes and
  // frees it.
  Open(file.get(), OpenMode);  // on failure the file is closed by unique_ptr
  FFileStream = std::move(file);
}

void TZipFile::Open(QIODevice* ZipFileStream, TZipMode OpenMode) {
  Close();
  if (OpenMode == zmClosed) throw EZipException(kInvalidArgument);
  // An empty stream is refused only for zmRead; zmReadWrite treats it as a new archive in
  // ReadCentralDirectory.
  if (OpenMode == zmRead && ZipFileStream->size() == 0) throw EZipException(kStreamReadError);
  FStream = ZipFileStream;
  // The archive may begin part-way into the stream; every stored offset is added to this position.
  FStartFileData = FStream->pos();
  // Each archive decides its own name encoding: a new one starts in UTF-8,
  // a read one from its entries' flags.
  FUTF8Support = true;
  if (OpenMode == zmRead || OpenMode == zmReadWrite) {
    try {
      ReadCentralDirectory();
    } catch (...) {
      // FMode is only set at the end, so after this reset the object is fully closed.
      FStream = nullptr;
      FFiles.clear();
      FComment.clear();
      throw;
    }
  } else {
    // A new archive's entries start at the stream's current position.
    FEndFileData = FStartFileData;
    FComment.clear();
  }
  FMode = OpenMode;
}

void TZipFile::Close() {
  struct Finally {
    TZipFile* Self;
    // Runs also when WriteCentralDirectory throws, so the object ends closed and any owned file is
    // released.
    ~Finally() {
      Self->FMode = zmClosed;
      Self->FFiles.clear();
      Self->FStream = nullptr;
      Self->FFileStream.reset();
    }
  } finally{this};
  if (FMode == zmReadWrite || FMode == zmWrite) WriteCentralDirectory();
}

void TZipFile::ReadExact(char* Data, int64_t Count) {
  // A count of 0 or less reads nothing; a short read throws.
  if (Count > 0 && FStream->read(Data, Count) != Count) throw EZipException(kReadError);
}

void TZipFile::WriteExact(const char* Data, int64_t Count) {
  if (!WriteFully(FStream, Data, Count)) throw EZipException(WriteErrorText(FStream));
}

char* TZipFile::Buffer() {
  // Allocated on first use, then reused for every later copy.
  if (FBuffer.empty()) FBuffer.resize(size_t(kZipCopyBlockSize));
  return FBuffer.data();
}

namespace {

// Finds the end-of-central-directory record (APPNOTE 4.3.16) in the tail of
// the stream; the record nearest the end whose comment fits in the stream
// wins. Returns its stream position, or -1.
int64_t FindEndRecord(QIODevice* stream, QByteArray& tail, int64_t& tailStart) {
  const int64_t size = stream->size();
  const int64_t span = std::min<int64_t>(size, kMaxZipEndRecordSearch);
  tailStart = size - span;
  tail.resize(span);
  if (!stream->seek(tailStart) || stream->read(tail.data(), span) != span) throw EZipException(kReadError);
  // The scan runs backwards from the last offset where a whole record fits, so the record nearest
  // the end is tried first.
  for (int64_t i = span - int64_t(kZipEndRecordSize); i >= 0; --i) {
    if (Get32(tail.constData() + i) != kEndSignature) continue;
    const uint16_t commentLength = Get16(tail.constData() + i + 20);
    // A signature whose claimed comment would run past the stream, for example bytes inside
    // another comment, is skipped.
    if (i + int64_t(kZipEndRecordSize) + commentLength <= span) return tailStart + i;
  }
  return -1;
}

// Sequential reader over at most Limit bytes of a stream, refilled in
// blocks; Take fails with the read error when the bytes are not there.
class WindowReader {
 public:
  WindowReader(QIODevice* stream, int64_t limit) : FStream(stream), FLeft(limit) {}

  // The returned pointer is valid only until the next Take, which may replace FData.
  const char* Take(int64_t n) {
    if (int64_t(FData.size()) - FPos < n) Refill(n);
    const char* p = FData.constData() + FPos;
    FPos += n;
    return p;
  }

 private:
  void Refill(int64_t n) {
    const int64_t have = int64_t(FData.size()) - FPos;
    // Unread bytes are kept, then at least one block is read, never past FLeft: with 10 unread
    // bytes and Take(46), at least 36 more are needed.
    const int64_t want = std::min<int64_t>(FLeft, std::max<int64_t>(n - have, kZipCopyBlockSize));
    // Throws when even every remaining allowed byte cannot cover n, so a header length reaching
    // past the directory fails here.
    if (have + want < n) throw EZipException(kReadError);
    QByteArray next(have + want, Qt::Uninitialized);
    std::copy_n(FData.constData() + FPos, have, next.data());
    if (FStream->read(next.data() + have, want) != want) throw EZipException(kReadError);
    FLeft -= want;
    FData = std::move(next);
    FPos = 0;
  }

  QIODevice* FStream;
  int64_t FLeft;      // bytes of the stream not yet taken into FData
  QByteArray FData;
  int64_t FPos = 0;   // always <= FData.size()
};

}  // namespace

bool TZipFile::IsValid(const QString& ZipFileName) {
  QFile file(ZipFileName);
  if (!OpenForReading(file, QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  try {
    QByteArray tail;
    int64_t tailStart = 0;
    // Only the end record is sought; the directory itself is not parsed.
    return FindEndRecord(&file, tail, tailStart) >= 0;
  } catch (const EZipException&) {
    return false;
  }
}

void TZipFile::ReadCentralDirectory() {
  FFiles.clear();
  FComment.clear();
  const int64_t size = FStream->size();
  // An empty stream is an empty archive whose data starts at FStartFileData.
  if (size == 0) {
    FEndFileData = FStartFileData;
    return;
  }
  QByteArray tail;
  int64_t tailStart = 0;
  const int64_t endPos = FindEndRecord(FStream, tail, tailStart);
  if (endPos < 0) throw EZipException(kReadError);
  const char* rec = tail.constData() + (endPos - tailStart);
  // Offset 10 holds the total entry count, 12 the directory size and 16 its offset.
  const uint16_t count = Get16(rec + 10);
  const uint32_t cdSize = Get32(rec + 12);
  const uint32_t cdOffset = Get32(rec + 16);
  const uint16_t commentLength = Get16(rec + 20);
  FComment = QByteArray(rec + 22, commentLength);

  // A Zip64 end locator right before the record means the real counts and
  // offsets live in Zip64 records, which this container does not read.
  if ((count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) && endPos >= 20) {
    char locator[4];
    if (FStream->seek(endPos - 20) && FStream->read(locator, 4) == 4 && Get32(locator) == kZip64LocatorSignature)
      throw EZipException(kZip64NotSupported);
  }

  // The directory lies between its offset and the end record. It is read
  // through a bounded window, so memory follows the entries actually
  // present, never a size field.
  const int64_t cdStart = FStartFileData + int64_t(cdOffset);
  // The directory must start at or before the end record.
  if (cdStart > endPos) throw EZipException(kReadError);
  // A cheap bound before reserving: 65,535 entries need 65,535 fixed headers between cdStart and
  // the record, or the archive is refused.
  if (int64_t(count) * kCentralHeaderSize > endPos - cdStart) throw EZipException(kReadError);
  if (!FStream->seek(cdStart)) throw EZipException(kReadError);
  WindowReader cd(FStream, endPos - cdStart);
  // Appended entries go where the old directory starts.
  FEndFileData = cdStart;  // new entries overwrite the old directory

  bool allUtf8 = true;
  FFiles.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Take throws a read error when the span ends inside an entry.
    const char* h = cd.Take(kCentralHeaderSize);
    if (Get32(h) != kCentralSignature) throw EZipException(kBadCentralSignature);
    TZipHeader z;
    z.MadeByVersion = Get16(h + 4);
    z.RequiredVersion = Get16(h + 6);
    z.Flag = Get16(h + 8);
    z.CompressionMethod = Get16(h + 10);
    z.ModifiedDateTime = Get32(h + 12);
    z.CRC32 = Get32(h + 16);
    z.CompressedSize = Get32(h + 20);
    z.UncompressedSize = Get32(h + 24);
    z.FileNameLength = Get16(h + 28);
    z.ExtraFieldLength = Get16(h + 30);
    z.FileCommentLength = Get16(h + 32);
    z.DiskNumberStart = Get16(h + 34);
    z.InternalAttributes = Get16(h + 36);
    z.ExternalAttributes = Get32(h + 38);
    z.LocalHeaderOffset = Get32(h + 42);
    // Name, extra field and comment follow the fixed header in that order, each read by its stored
    // length.
    z.FileName = QByteArray(cd.Take(z.FileNameLength), z.FileNameLength);
    z.ExtraField = QByteArray(cd.Take(z.ExtraFieldLength), z.ExtraFieldLength);
    z.FileComment = QByteArray(cd.Take(z.FileCommentLength), z.FileCommentLength);
    if (!(z.Flag & kUtf8Flag)) allUtf8 = false;
    FFiles.append(std::move(z));
  }
  // One entry without the UTF-8 flag makes the whole archive decode as
  // code page 437.
  FUTF8Support = allUtf8;
}

// ---------------------------------------------------------------- accessors

void TZipFile::CheckOpen() const {
  if (FMode == zmClosed) throw EZipException(kMustBeOpen);
}

void TZipFile::CheckIndex(int Index) const {
  // An unknown name reaches here as -1 from IndexOf and becomes kFileNotFound.
  if (Index < 0 || Index >= FFiles.size()) throw EZipException(kFileNotFound);
}

namespace {
[[noreturn]] void ListIndexError(int index) {
  // The accessors report a bad index as std::out_of_range, not EZipException, so handlers for
  // EZipException do not catch it.
  throw std::out_of_range(QStringLiteral("Index de liste hors limites (%1)").arg(index).toStdString());
}
}  // namespace

int TZipFile::FileCount() const {
  CheckOpen();
  return int(FFiles.size());
}

QStringList TZipFile::FileNames() const {
  CheckOpen();
  QStringList names;
  names.reserve(FFiles.size());
  for (const TZipHeader& h : FFiles) names.append(DecodeText(h.FileName));
  return names;
}

QList<TZipHeader> TZipFile::FileInfos() const {
  CheckOpen();
  // Returns a copy; edits to it never reach the archive.
  return FFiles;
}

QString TZipFile::GetFileName(int Index) const {
  CheckOpen();
  if (Index < 0 || Index >= FFiles.size()) ListIndexError(Index);
  return DecodeText(FFiles[Index].FileName);
}

TZipHeader TZipFile::GetFileInfo(int Index) const {
  CheckOpen();
  if (Index < 0 || Index >= FFiles.size()) ListIndexError(Index);
  return FFiles[Index];
}

QString TZipFile::GetFileComment(int Index) const {
  CheckOpen();
  if (Index < 0 || Index >= FFiles.size()) ListIndexError(Index);
  return DecodeText(FFiles[Index].FileComment);
}

void TZipFile::SetFileComment(int Index, const QString& Value) {
  if (FMode != zmReadWrite && FMode != zmWrite) throw EZipException(kMustBeOpenWrite);
  if (Index < 0 || Index >= FFiles.size()) ListIndexError(Index);
  TZipHeader& h = FFiles[Index];
  // The byte length is stored from the truncated bytes, so it always matches FileComment.
  h.FileComment = EncodeText(Value).left(kMaxZipFieldLength);
  h.FileCommentLength = uint16_t(h.FileComment.size());
}

QString TZipFile::Comment() const {
  CheckOpen();
  return DecodeText(FComment);
}

void TZipFile::SetComment(const QString& Value) {
  if (FMode != zmReadWrite && FMode != zmWrite) throw EZipException(kMustBeOpenWrite);
  FComment = EncodeText(Value).left(kMaxZipFieldLength);
}

void TZipFile::SetUTF8Support(bool Value) {
  // Setting the current value is allowed in any mode. A change needs a write mode and no entries,
  // because stored names were encoded under the old setting.
  if (Value == FUTF8Support) return;
  if (FMode != zmReadWrite && FMode != zmWrite) throw EZipException(kMustBeOpenWrite);
  if (!FFiles.isEmpty()) throw EZipException(kMustBeEmpty);
  FUTF8Support = Value;
}

QString TZipFile::DecodeText(const QByteArray& Bytes) const {
  return FUTF8Support ? QString::fromUtf8(Bytes) : DecodeCp437(Bytes);
}

QByteArray TZipFile::EncodeText(const QString& Text) const {
  return FUTF8Support ? Text.toUtf8() : EncodeCp437(Text);
}

int TZipFile::IndexOf(const QString& FileName) const {
  // Only A to Z are folded: "Page.JPG" matches "page.jpg", while accented letters must match
  // exactly.
  auto asciiLower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
  for (qsizetype i = 0; i < FFiles.size(); ++i) {
    const QString name = DecodeText(FFiles[i].FileName);
    // Lengths are compared on decoded UTF-16 names before any character is checked.
    if (name.size() != FileName.size()) continue;
    bool same = true;
    for (qsizetype k = 0; k < name.size() && same; ++k)
      same = asciiLower(name[k].unicode()) == asciiLower(FileName[k].unicode());
    if (same) return int(i);
  }
  return -1;
}

// ---------------------------------------------------------------- reading

void TZipFile::ReadLocalHeader(const TZipHeader& Central, TZipHeader& LocalHeader) {
  // The local header has no made-by version, so its fields sit 2 bytes earlier than the central
  // header's.
  if (!FStream->seek(FStartFileData + int64_t(Central.LocalHeaderOffset))) throw EZipException(kReadError);
  char h[kLocalHeaderSize];
  ReadExact(h, 4);
  if (Get32(h) != kLocalSignature) throw EZipException(kBadLocalSignature);
  ReadExact(h + 4, kLocalHeaderSize - 4);
  LocalHeader = TZipHeader{};
  LocalHeader.RequiredVersion = Get16(h + 4);
  LocalHeader.Flag = Get16(h + 6);
  LocalHeader.CompressionMethod = Get16(h + 8);
  LocalHeader.ModifiedDateTime = Get32(h + 10);
  LocalHeader.CRC32 = Get32(h + 14);
  LocalHeader.CompressedSize = Get32(h + 18);
  LocalHeader.UncompressedSize = Get32(h + 22);
  LocalHeader.FileNameLength = Get16(h + 26);
  LocalHeader.ExtraFieldLength = Get16(h + 28);
  // Both lengths are at most 65,535; a short read fails before more.
  LocalHeader.FileName.resize(LocalHeader.FileNameLength);
  ReadExact(LocalHeader.FileName.data(), LocalHeader.FileNameLength);
  LocalHeader.ExtraField.resize(LocalHeader.ExtraFieldLength);
  // The stream now stands on the entry's first data byte, where the handler's stream starts
  // reading.
  ReadExact(LocalHeader.ExtraField.data(), LocalHeader.ExtraFieldLength);
}

// Declared here because it is defined with the registry in the anonymous-namespace section above
// without a header declaration.
std::pair<TStreamConstructor, TStreamConstructor> LookUpCompressionHandler(uint16_t Compression, bool& Found);

std::unique_ptr<QIODevice> TZipFile::Read(int Index, TZipHeader& LocalHeader) {
  if (FMode != zmRead && FMode != zmReadWrite) throw EZipException(kMustBeOpenRead);
  CheckIndex(Index);
  const TZipHeader& central = FFiles[Index];
  ReadLocalHeader(central, LocalHeader);
  bool found = false;
  // The method comes from the central header, not the local one.
  auto handler = LookUpCompressionHandler(central.CompressionMethod, found);
  if (!found) throw EZipException(kItemNotFound);
  // The handler gets the central header, whose sizes hold even when the local header defers them
  // to a data descriptor.
  return handler.second(FStream, this, central);
}

std::unique_ptr<QIODevice> TZipFile::Read(const QString& FileName, TZipHeader& LocalHeader) {
  // A name not found gives -1, which CheckIndex turns into kFileNotFound.
  return Read(IndexOf(FileName), LocalHeader);
}

void TZipFile::Read(int Index, QByteArray& Bytes) {
  TZipHeader local;
  std::unique_ptr<QIODevice> stream = Read(Index, local);
  // The expected size comes from the central header.
  const int64_t expected = FFiles[Index].UncompressedSize;
  const bool descriptor = local.Flag & kDataDescriptorFlag;
  // The array grows as data arrives: the size field alone never decides
  // how much memory is taken.
  Bytes.clear();
  // The reserve is capped at kMaxZipUpfrontReserve; beyond that the array grows block by block.
  Bytes.reserve(std::min<int64_t>(expected, kMaxZipUpfrontReserve));
  int64_t total = 0;
  while (total < expected) {
    const int64_t chunk = std::min<int64_t>(expected - total, kZipCopyBlockSize);
    Bytes.resize(total + chunk);
    const qint64 n = stream->read(Bytes.data() + total, chunk);
    if (n < 0) throw EZipException(stream->errorString());
    // 0 means the stream ended early; Bytes is trimmed to what arrived.
    if (n == 0) break;
    total += n;
  }
  Bytes.resize(total);
  // A short entry is accepted only when its local header has the data-descriptor flag.
  if (total != expected && !descriptor) throw EZipException(kReadError);
}

void TZipFile::Read(const QString& FileName, QByteArray& Bytes) { Read(IndexOf(FileName), Bytes); }

// ---------------------------------------------------------------- tests

bool TZipFile::TestFile(int Index) {
  TZipHeader local;
  std::unique_ptr<QIODevice> stream = Read(Index, local);
  // The central directory holds the sizes and CRC also for entries whose
  // local header defers them to a data descriptor.
  const TZipHeader& central = FFiles[Index];
  const int64_t expected = central.UncompressedSize;
  char* buffer = Buffer();
  // crc32 with a null buffer returns the initial CRC value.
  uLong crc = crc32(0L, Z_NULL, 0);
  int64_t total = 0;
  for (;;) {
    // Ask for one byte more than expected so that extra data shows.
    const int64_t want = std::min<int64_t>(kZipCopyBlockSize, expected + 1 - total);
    // Only reached after a read went past expected, which already fails the size check.
    if (want <= 0) break;
    const qint64 n = stream->read(buffer, want);
    if (n < 0) throw EZipException(stream->errorString());
    if (n == 0) break;
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer), size_t(n));
    total += n;
  }
  return total == expected && uint32_t(crc) == central.CRC32;
}

bool TZipFile::Test(QStringList& Results) {
  if (FMode != zmRead && FMode != zmReadWrite) throw EZipException(kMustBeOpenRead);
  for (int i = 0; i < FFiles.size(); ++i) {
    bool ok = false;
    try {
      ok = TestFile(i);
    } catch (const EZipException&) {
      ok = false;  // unreadable or undecodable data is damage of this entry
    }
    // Each failing entry adds one line: its decoded name followed by kFailsCrcCheck.
    if (!ok) Results.append(DecodeText(FFiles[i].FileName) + kFailsCrcCheck);
  }
  // Lines already in Results before the call also make this false.
  return Results.isEmpty();
}
