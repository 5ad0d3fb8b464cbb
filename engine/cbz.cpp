#include "engine/cbz.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/book_swap.h"
#include "engine/image_codec.h"
#include "engine/limits.h"
#include "engine/stamp_thread.h"
#include "engine/undo_object.h"
#include "foundation/files.h"
#include "foundation/software_version.h"
#include "foundation/thread_search_files.h"

namespace {


const QStringList& PageMasks() {
  static const QStringList masks = {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                    QStringLiteral("*.png"), QStringLiteral("*.gif"), QStringLiteral("*.webp")};
  return masks;
}
const QStringList& AllowedImages() {
  static const QStringList exts = {QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                   QStringLiteral(".png"), QStringLiteral(".gif"), QStringLiteral(".webp")};
  return exts;
}

const QString kComment = QStringLiteral("Created using Stripvault");

uint32_t TickCount() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

QString FileNameOnly(const QString& Path) {
  const qsizetype slash = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
  return Path.mid(slash + 1);
}

// The extension as written (".WEBP" stays upper case).
QString RawExt(const QString& Filename) {
  const QString name = FileNameOnly(Filename);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot);
}

}  // namespace

// ---------------------------------------------------------------- unit state


int DigitCount(int64_t Value) {
  int n = 1;
  while (Value >= 10) {
    Value /= 10;
    ++n;
  }
  return n;
}

TUserData InitUserData(std::vector<int32_t> Indexes, bool SaveStamps, TSaveStampOp SaveStampsOp,
                       std::vector<TUserDataItem> Data, TProgressEvent Progress) {
  TUserData u;
  u.Indexes = std::move(Indexes);
  u.SaveStamps = SaveStamps;
  u.SaveStampsOp = SaveStampsOp;
  u.Data = std::move(Data);
  u.Progress = std::move(Progress);
  return u;
}

// ---------------------------------------------------------------- life cycle

TCbz::TCbz(std::shared_ptr<ILog> Log, const QString& TempFolder, int32_t aStampWidth, int32_t aStampHeight,
           TStampReadyEvent aNotify)
    : FTempFolder(TempFolder),
      FStampWidth(aStampWidth),
      FStampHeight(aStampHeight),
      FNotify(std::move(aNotify)),
      FLog(std::move(Log)) {
  LogLine(QStringLiteral("TCbz Created."));
  if (!FTempFolder.isEmpty() && !QFileInfo(FTempFolder).isDir()) {
    LogLine(QStringLiteral("TCbz Temp folder : \"%1\" Created.").arg(FTempFolder));
    if (!QDir().mkpath(FTempFolder)) FTempFolder.clear();
  }
}

TCbz::~TCbz() {
  try {
    if (Mode() != zmClosed) Close();
  } catch (...) {
    // A book that cannot be completed while being destroyed is lost; the
    // caller that wanted it closed it explicitly.
  }
  StopStampThread();
  FUndoList.clear();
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
  StopStampThread();
  TZipFile::Open(ZipFileName, OpenMode);
  FNbChar = (OpenMode == zmRead) ? DigitCount(FileCount()) : std::max(0, NbCharFileName);
  FFileNameFormat = QStringLiteral("%.%1d").arg(FNbChar);
  if (ZipFileName != FFilename) {
    FUndoList.clear();
    FUndoGroupBase = 0;  // an open group starts afresh on the new book
  }
  FFilename = ZipFileName;
  {
    std::lock_guard<std::recursive_mutex> lock(FStampSync);
    FCache.clear();
    if (StampCache) {
      for (auto& [key, image] : *StampCache) FCache.emplace(key, std::move(image));
      StampCache->clear();
    }
  }
  StartStampThread();
}

void TCbz::Close() {
  LogLine(QStringLiteral("TCbz Close. %1").arg(FFilename));
  StopStampThread();
  ClearStamps();
  if (Mode() == zmReadWrite || Mode() == zmWrite) SetComment(BookComment());
  TZipFile::Close();
}

// ---------------------------------------------------------------- pages

QString TCbz::PageNumberText(int64_t Number) const {
  return QStringLiteral("%1").arg(Number, FNbChar, 10, QLatin1Char('0'));
}

QString TCbz::GetNextFilename() const { return PageNumberText(int64_t(FileCount()) + 1) + QStringLiteral(".webp"); }

QString TCbz::AddFile(const QByteArray& aSrc) {
  std::optional<QByteArray> webp = ConvertImageToStream(aSrc, FTempFolder, FLog, FEngineSettings);
  if (!webp) return QString();
  const QString name = GetNextFilename();
  LogLine(QStringLiteral("TCbz.AddFile : ") + name);
  Add(*webp, name, kStored);
  return name;
}

QString TCbz::AddFile(const QString& Filename) {
  const QString name = FileNameOnly(Filename);
  const bool matches = std::any_of(PageMasks().begin(), PageMasks().end(), [&](const QString& m) {
    return TThreadSearchFiles::MatchesMask(name, m);
  });
  if (!matches) return QString();
  const QString ext = RawExt(Filename);
  if (ext.toUpper() != QLatin1String(".WEBP")) {
    std::optional<QByteArray> webp = ConvertImageToStream(Filename, FTempFolder, FLog, FEngineSettings);
    if (!webp) return QString();
    const QString entry = QString::number(FileCount() + 1) + QStringLiteral(".webp");
    LogLine(QStringLiteral("TCbz.AddFile : ") + entry);
    Add(*webp, entry, kStored);
    return entry;
  }
  Add(Filename, QString::number(FileCount() + 1) + ext, kStored);
  return QString();
}

bool TCbz::IsWebp(int Index) const { return FileExt(GetFileName(Index)) == QLatin1String(".webp"); }

QByteArray TCbz::GetStream(int Index) {
  LogLine(QStringLiteral("TCbz GetStream. %1").arg(Index));
  if (GetFileInfo(Index).UncompressedSize > kMaxPageBytes)
    throw EZipException(QStringLiteral("Entry %1 is too large").arg(Index));
  // The book's lock: the thumbnail thread may be reading the archive.
  std::lock_guard<std::recursive_mutex> lock(FStampSync);
  QByteArray bytes;
  Read(Index, bytes);
  return bytes;
}

std::optional<QImage> TCbz::DoGetImage(int Index) {
  if (Index < 0 || Index >= FileCount())
    throw std::out_of_range(QStringLiteral("TCbz DoGetImage Error : Invalid Image number : %1").arg(Index).toStdString());
  LogLine(QStringLiteral("TCbz GetImage : %1").arg(Index));
  std::lock_guard<std::recursive_mutex> lock(FStampSync);
  try {
    std::optional<QImage> image = DecodeImage(GetStream(Index));
    if (!image) LogLine(QStringLiteral("TCbz DoGetImage Error : page %1 cannot be decoded").arg(Index));
    return image;
  } catch (const std::exception& e) {
    LogLine(QStringLiteral("TCbz DoGetImage Error : %1").arg(QString::fromUtf8(e.what())));
    return std::nullopt;
  }
}

std::optional<QImage> TCbz::GetImage(int Index) {
  try {
    return DoGetImage(Index);
  } catch (const std::exception& e) {
    LogLine(QStringLiteral("TCbz GetImage Error : %1").arg(QString::fromUtf8(e.what())));
    throw;
  }
}

int TCbz::ImageCount() const {
  int n = 0;
  for (const QString& name : FileNames())
    if (FileExt(name) == QLatin1String(".webp")) ++n;
  return n;
}

int TCbz::AllowedFileCount() const {
  int n = 0;
  for (const QString& name : FileNames())
    if (AllowedFile(name)) ++n;
  return n;
}

bool TCbz::HasMetaData() const {
  const int n = FileCount();
  return n > 0 && IsMetaFile(GetFileName(n - 1).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

// ---------------------------------------------------------------- class operations

QString TCbz::FileExt(const QString& Filename) { return RawExt(Filename).toLower(); }

bool TCbz::AllowedImg(const QString& Filename) { return AllowedImages().contains(FileExt(Filename)); }

bool TCbz::AllowedFile(const QString& Filename) { return AllowedImg(Filename) || IsMetaFile(Filename); }

bool TCbz::IsMetaFile(const QString& Filename) { return FileExt(Filename) == QLatin1String(".xml"); }

int32_t TCbz::GetImageType(const QByteArray& aSrc) { return DetectImageFormat(aSrc); }

TArcType TCbz::GetArcType(const QString& aFilename) {
  QFile f(aFilename);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("Cannot open \"%1\": %2").arg(aFilename, f.errorString()).toStdString());
  return GetArcType(f);
}

TArcType TCbz::GetArcType(QIODevice& Stream) {
  char b[4];
  if (Stream.read(b, 4) != 4) return arcUnknown;
  if (std::memcmp(b, "Rar!", 4) == 0) return arcRar;
  if (std::memcmp(b, "PK", 2) == 0) return arcZip;
  if (std::memcmp(b, "7z", 2) == 0) return arc7Zip;
  if (std::memcmp(b, "%PDF", 4) == 0) return arcPdf;
  return arcUnknown;
}

bool TCbz::IsArcFile(const QString& Filename) {
  try {
    return GetArcType(Filename) != arcUnknown;
  } catch (const std::exception&) {
    return false;
  }
}

QString TCbz::BookComment() {
  return kComment + QStringLiteral(" version ") + TSoftwareVersion::FromFile(QString())->ToString();
}

bool TCbz::IsConvertedBook(const TZipFile& Zip) {
  const int n = Zip.FileCount();
  if (n < 1) return false;
  QString comment = Zip.Comment();
  if (comment.size() > 23) comment.truncate(24);
  if (comment != kComment) return false;
  const QString first = Zip.GetFileName(0);
  if (FileExt(first) != QLatin1String(".webp")) return false;
  return first == QStringLiteral("%1.webp").arg(1, DigitCount(n), 10, QLatin1Char('0'));
}

bool TCbz::IsConvertedBook() const { return IsConvertedBook(static_cast<const TZipFile&>(*this)); }

bool TCbz::IsConvertedBook(const QString& ZipFileName) {
  try {
    TZipFile zip;
    zip.Open(ZipFileName, zmRead);
    return IsConvertedBook(zip);
  } catch (const std::exception&) {
    return false;
  }
}

// ---------------------------------------------------------------- temporary names

QString TCbz::cbzGetTempPath() const {
  QString path = FTempFolder.isEmpty() ? GetTempFolder() : FTempFolder;
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

QString TCbz::cbzGetTempFileName(const QString& Path) const {
  QString folder = Path.isEmpty() ? cbzGetTempPath() : Path;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const uint32_t tid = uint32_t(gettid());
  QString name;
  do {
    name = folder + QStringLiteral("Cbz%1.tmp.cbz").arg(uint32_t(tid + TickCount()));
  } while (QFileInfo::exists(name));
  return name;
}

// ---------------------------------------------------------------- replacing the book file

namespace {
// The book could not be put in place; Kept names the rewritten book when it
// was kept (empty: the book is unchanged and the rewritten one dropped).
struct EReplaceBook : std::runtime_error {
  EReplaceBook(const QString& Message, const QString& KeptAs)
      : std::runtime_error(Message.toStdString()), Kept(KeptAs) {}
  QString Kept;
};
}  // namespace

bool TCbz::ReplaceBookFile(const QString& TempName) {
  const QString target = CleanFilename(FFilename, FEngineSettings.CleanFilenames);
  // The rewritten book enters the book's folder, complete and synced,
  // before the old book goes to the trash: a kill at any moment leaves one
  // of them under a name (see TBookSwap).
  TBookSwap swap(FFilename, target, FLog, FEngineSettings.BookSwap);
  try {
    swap.Stage(TempName);
  } catch (const std::exception& e) {
    throw EReplaceBook(QString::fromUtf8(e.what()) + QStringLiteral("; the book was not changed."), QString());
  }
  if (QFileInfo::exists(FFilename) && !SendToRecycleBin(FFilename)) {
    LogLine(QStringLiteral("TCbz ReplaceBookFile : cannot move \"%1\" to the trash").arg(FFilename));
    return false;
  }
  if (QFileInfo::exists(FFilename)) return false;
  swap.SourceSetAside();
  try {
    FFilename = swap.Place();
  } catch (const std::exception& e) {
    // The old book is in the trash: the rewritten one stays beside where it
    // was (and takes its name at the next start).
    const QString kept = swap.Keep();
    if (!QFileInfo::exists(kept))
      throw EReplaceBook(QString::fromUtf8(e.what()) + QStringLiteral(" The book is in the trash; the rewritten book is lost."),
                         QString());
    throw EReplaceBook(QStringLiteral("%1 The rewritten book is kept as \"%2\".").arg(QString::fromUtf8(e.what()), kept),
                       kept);
  }
  return true;
}

void TCbz::FinishRewrite(TCbz& Target, const QString& TempName, TStampCache* Stamps) {
  Target.Close();
  const QString name = FFilename;
  Close();
  bool replaced = false;
  QString error;
  try {
    replaced = ReplaceBookFile(TempName);
    if (!replaced) error = QStringLiteral("Cannot move \"%1\" to the trash; the book was not changed.").arg(name);
  } catch (const EReplaceBook& e) {
    error = QString::fromUtf8(e.what());
    if (!e.Kept.isEmpty()) {
      Open(e.Kept, zmRead, Stamps);
      throw std::runtime_error(error.toStdString());
    }
  } catch (const std::exception& e) {
    // Before the old book was set aside: it stays the book.
    error = QString::fromUtf8(e.what()) + QStringLiteral("; the book was not changed.");
  }
  if (!replaced) {
    // The book is unchanged: the kept thumbnails were renumbered for the
    // edit, so they are dropped and made again.
    QFile::remove(TempName);
    if (QFileInfo::exists(FFilename)) Open(FFilename, zmRead, nullptr);
    throw std::runtime_error(error.toStdString());
  }
  Open(FFilename, zmRead, Stamps);
}
