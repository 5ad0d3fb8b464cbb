/*
 * Implements the book's life cycle and its page access over the ZIP archive it holds. Open stops
 * the thumbnail thread, opens the archive, fixes the page-name width and restarts the thumbnails.
 * Close stops and clears them, writes the book's comment when the archive was writable, and closes
 * it. Pages added from images are re-encoded to WebP and stored. Reads go through GetStream, which
 * checks the entry's size and takes the lock the book shares with its thumbnail thread.
 */
#include "engine/cbz.h"

#include <algorithm>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>

#include "engine/image_codec.h"
#include "engine/limits.h"
#include "foundation/thread_search_files.h"

namespace {

// The file masks that AddFile(QString) accepts as images; the list is built once, on first use.
const QStringList& PageMasks() {
  static const QStringList masks = {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                    QStringLiteral("*.png"), QStringLiteral("*.gif"), QStringLiteral("*.webp")};
  return masks;
}

QString FileNameOnly(const QString& Path) {
  // Takes the text after the last '/' or '\\': "a/b\\c.png" gives "c.png". With neither separator
  // both searches give -1 and the whole path comes back.
  const qsizetype slash = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
  return Path.mid(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

TCbz::TCbz(std::shared_ptr<ILog> Log, const QString& TempFolder, int32_t aStampWidth, int32_t aStampHeight,
           TStampReadyEvent aNotify)
    : FTempFolder(TempFolder),
      FLog(std::move(Log)),
      FEdits(std::make_unique<TPageEdits>(*this)),
      FThumbnails(std::make_unique<TThumbnailCache>(*this, FLock, aStampWidth, aStampHeight, std::move(aNotify))) {
  LogLine(QStringLiteral("TCbz Created."));
  if (!FTempFolder.isEmpty() && !QFileInfo(FTempFolder).isDir()) {
    LogLine(QStringLiteral("TCbz Temp folder : \"%1\" Created.").arg(FTempFolder));
    // A folder that cannot be made is dropped, so the book falls back to the process's private
    // temporary folder.
    if (!QDir().mkpath(FTempFolder)) FTempFolder.clear();
  }
}

TCbz::~TCbz() {
  // A destructor must not throw, so any failure of Close here is swallowed.
  try {
    if (FZip.Mode() != zmClosed) Close();
  } catch (...) {
    // A book that cannot be completed while being destroyed is lost; the
    // caller that wanted it closed it explicitly.
  }
  // The thread is stopped before the members go, whether or not Close ran.
  FThumbnails->Stop();
  LogLine(QStringLiteral("TCbz Destroyed."));
}

void TCbz::LogLine(const QString& Line) const {
  if (FLog) FLog->Log(Line);
}

void TCbz::ReportProgress(const TProgressEvent& Event, int32_t ID, int32_t Pos, int32_t Max, const QString& Msg) {
  if (Event) Event(this, ID, Pos, Max, Msg);
}

void TCbz::Open(const QString& ZipFileName, TZipMode OpenMode, TStampCache* StampCache, int NbCharFileName) {
  LogLine(QStringLiteral("TCbz Open \"%1\"").arg(ZipFileName));
  FThumbnails->Stop();
  FZip.Open(ZipFileName, OpenMode);
  // A writing width below 0 becomes 0, which pads nothing.
  FNbChar = (OpenMode == zmRead) ? DigitCount(FZip.FileCount()) : std::max(0, NbCharFileName);
  // Reopening the same name, as happens after a rewrite, keeps the undo steps.
  if (ZipFileName != FFilename) FEdits->UndoLog().Clear();
  FFilename = ZipFileName;
  FThumbnails->Restart(StampCache);
}

void TCbz::Close() {
  LogLine(QStringLiteral("TCbz Close. %1").arg(FFilename));
  FThumbnails->Stop();
  FThumbnails->Clear();
  // The comment is set only on a writable archive, and before Close writes the archive out.
  if (FZip.Mode() == zmReadWrite || FZip.Mode() == zmWrite) FZip.SetComment(BookComment());
  FZip.Close();
}

// ---------------------------------------------------------------- pages

QString TCbz::PageNumberText(int64_t Number) const {
  // The width is a minimum: with FNbChar 3, 7 gives "007" and 1234 stays "1234".
  return QStringLiteral("%1").arg(Number, FNbChar, 10, QLatin1Char('0'));
}

// This relies on pages being appended: with 9 entries and width 2 it gives "10.webp".
QString TCbz::GetNextFilename() const { return PageNumberText(int64_t(FZip.FileCount()) + 1) + QStringLiteral(".webp"); }

QString TCbz::AddFile(const QByteArray& aSrc) {
  std::optional<QByteArray> webp = ConvertImageToStream(aSrc, FTempFolder, FLog, FEngineSettings);
  if (!webp) return QString();
  const QString name = GetNextFilename();
  LogLine(QStringLiteral("TCbz.AddFile : ") + name);
  FZip.Add(*webp, name, TZipFile::kStored);
  return name;
}

QString TCbz::AddFile(const QString& Filename) {
  const QString name = FileNameOnly(Filename);
  const bool matches = std::any_of(PageMasks().begin(), PageMasks().end(), [&](const QString& m) {
    return TThreadSearchFiles::MatchesMask(name, m);
  });
  if (!matches) return QString();
  const QString ext = RawFileExt(Filename);
  if (ext.toUpper() != QLatin1String(".WEBP")) {
    std::optional<QByteArray> webp = ConvertImageToStream(Filename, FTempFolder, FLog, FEngineSettings);
    if (!webp) return QString();
    // The name is the unpadded count plus one: with 12 entries, "13.webp".
    const QString entry = QString::number(FZip.FileCount() + 1) + QStringLiteral(".webp");
    LogLine(QStringLiteral("TCbz.AddFile : ") + entry);
    FZip.Add(*webp, entry, TZipFile::kStored);
    return entry;
  }
  // A WebP file goes in unchanged, named by the count plus one and its own extension.
  FZip.Add(Filename, QString::number(FZip.FileCount() + 1) + ext, TZipFile::kStored);
  return QString();
}

bool TCbz::IsWebp(int Index) const { return FileExt(FZip.GetFileName(Index)) == QLatin1String(".webp"); }

QByteArray TCbz::GetStream(int Index) {
  LogLine(QStringLiteral("TCbz GetStream. %1").arg(Index));
  // The size is checked from the entry's header before the lock is taken, so an oversized entry is
  // never read into memory.
  if (FZip.GetFileInfo(Index).UncompressedSize > kMaxPageBytes)
    throw EZipException(QStringLiteral("Entry %1 is too large").arg(Index));
  // The book's lock: the thumbnail thread may be reading the archive.
  std::lock_guard<std::recursive_mutex> lock(FLock);
  QByteArray bytes;
  FZip.Read(Index, bytes);
  return bytes;
}

std::optional<QImage> TCbz::GetImage(int Index) {
  if (Index < 0 || Index >= FZip.FileCount()) {
    const QString error = QStringLiteral("TCbz DoGetImage Error : Invalid Image number : %1").arg(Index);
    LogLine(QStringLiteral("TCbz GetImage Error : %1").arg(error));
    throw std::out_of_range(error.toStdString());
  }
  LogLine(QStringLiteral("TCbz GetImage : %1").arg(Index));
  // The lock is recursive: GetStream takes it again on this thread, and the decode stays under it.
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // Read errors, including the size check, are logged and become nullopt.
  try {
    std::optional<QImage> image = DecodeImage(GetStream(Index));
    if (!image) LogLine(QStringLiteral("TCbz DoGetImage Error : page %1 cannot be decoded").arg(Index));
    return image;
  } catch (const std::exception& e) {
    LogLine(QStringLiteral("TCbz DoGetImage Error : %1").arg(QString::fromUtf8(e.what())));
    return std::nullopt;
  }
}

bool TCbz::TestPage(int Index) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FZip.TestFile(Index);
}

int TCbz::ImageCount() const {
  int n = 0;
  // Only .webp entries count; other images do not.
  for (const QString& name : FZip.FileNames())
    if (FileExt(name) == QLatin1String(".webp")) ++n;
  return n;
}

int TCbz::AllowedFileCount() const {
  int n = 0;
  for (const QString& name : FZip.FileNames())
    if (AllowedFile(name)) ++n;
  return n;
}

bool TCbz::HasMetaData() const {
  const int n = FZip.FileCount();
  // Metadata counts only when it is the last entry; an empty book has none.
  return n > 0 && IsMetaFile(FZip.GetFileName(n - 1).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

