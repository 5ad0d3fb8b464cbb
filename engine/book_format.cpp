/*
 * Tells which files are books and names the books this program writes. The extension tests build
 * on RawFileExt, GetArcType looks at a file's first four bytes, and IsConvertedBook matches a
 * ZIP's comment against the fixed prefix and its first entry name against the width DigitCount
 * gives for the entry count. MakeTempBookName and CleanFilename produce the temporary and final
 * ".cbz" names; CleanFilename falls back to a plain name whenever cleaning would leave an empty or
 * hidden one.
 */
#include "engine/book_format.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include "engine/book_error.h"
#include "engine/clean_filename.h"
#include "foundation/file_reader.h"
#include "foundation/files.h"
#include "foundation/software_version.h"
#include "foundation/zip_file.h"

namespace {

const QString kComment = QStringLiteral("Created using Stripvault");

const QStringList& AllowedImages() {
  static const QStringList exts = {QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                   QStringLiteral(".png"), QStringLiteral(".gif"), QStringLiteral(".webp")};
  return exts;
}

}  // namespace

// Counts by repeated division: 9 gives 1, 10 gives 2, 120 gives 3; any negative value gives 1.
int DigitCount(int64_t Value) {
  int n = 1;
  while (Value >= 10) {
    Value /= 10;
    ++n;
  }
  return n;
}

QString RawFileExt(const QString& Filename) {
  // Takes the later of the two separators; lastIndexOf gives -1 when one is missing, so "a.b/c"
  // yields an empty extension (dot 1 is before slash 3), while ".bashrc" yields the whole name.
  const qsizetype slash = std::max(Filename.lastIndexOf(QLatin1Char('/')), Filename.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = Filename.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? Filename.mid(dot) : QString();
}

QString FileExt(const QString& Filename) { return RawFileExt(Filename).toLower(); }

bool AllowedImg(const QString& Filename) { return AllowedImages().contains(FileExt(Filename)); }

bool IsMetaFile(const QString& Filename) { return FileExt(Filename) == QLatin1String(".xml"); }

bool AllowedFile(const QString& Filename) { return AllowedImg(Filename) || IsMetaFile(Filename); }

TArcType GetArcType(const QString& aFilename) {
  QFile f(aFilename);
  TReadRefusal refusal;
  if (!OpenForReading(f, QIODevice::ReadOnly, &refusal))
    throw EBookError(QStringLiteral("Cannot open \"%1\": %2").arg(aFilename, refusal.Reason));
  return GetArcType(f);
}

TArcType GetArcType(QIODevice& Stream) {
  char b[4];
  // A stream shorter than four bytes is unknown; the stream is left four bytes in. ZIP and 7z are
  // told by their first two bytes only.
  if (Stream.read(b, 4) != 4) return arcUnknown;
  if (std::memcmp(b, "Rar!", 4) == 0) return arcRar;
  if (std::memcmp(b, "PK", 2) == 0) return arcZip;
  if (std::memcmp(b, "7z", 2) == 0) return arc7Zip;
  if (std::memcmp(b, "%PDF", 4) == 0) return arcPdf;
  return arcUnknown;
}

bool IsArcFile(const QString& Filename) { return GetArcType(Filename) != arcUnknown; }

QString BookComment() {
  // The running program's own version ("/proc/self/exe" names its file).
  const auto version = TSoftwareVersion::FromFile(QStringLiteral("/proc/self/exe"));
  return kComment + QStringLiteral(" version ") + version->ToString();
}

bool IsConvertedBook(const TZipFile& Zip) {
  const int n = Zip.FileCount();
  if (n < 1) return false;
  QString comment = Zip.Comment();
  // BookComment appends " version ..." to kComment, which is 24 characters long; cutting the
  // comment to 24 characters drops that suffix, so a book of any version matches.
  if (comment.size() > 23) comment.truncate(24);
  if (comment != kComment) return false;
  const QString first = Zip.GetFileName(0);
  if (FileExt(first) != QLatin1String(".webp")) return false;
  // Example: 12 entries give width 2, so the first page must be "01.webp"; 9 entries need
  // "1.webp".
  return first == QStringLiteral("%1.webp").arg(1, DigitCount(n), 10, QLatin1Char('0'));
}

bool IsConvertedBook(const QString& ZipFileName) {
  try {
    TZipFile zip;
    zip.Open(ZipFileName, zmRead);
    return IsConvertedBook(zip);
  } catch (const std::exception&) {
    return false;
  }
}

QString MakeTempBookName(const QString& Folder) {
  QString folder = Folder.isEmpty() ? GetTempFolder() : Folder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  // The thread id and the millisecond clock, cut to 32 bits, make the name. The loop retries until
  // neither the ".tmp" name nor the ".tmp.cbz" name exists, so a taken name is retried until the
  // clock moves on.
  const QString tid = QString::number(uint32_t(gettid()));
  QString name;
  do {
    name = folder + QStringLiteral("Cbz") + tid + QString::number(uint32_t(QDateTime::currentMSecsSinceEpoch())) +
           QStringLiteral(".tmp");
  } while (QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral(".cbz")));
  return name + QStringLiteral(".cbz");
}

QString CleanFilename(const QString& aFilename, bool bClean) {
  const qsizetype slash = aFilename.lastIndexOf(QLatin1Char('/'));
  const QString folder = aFilename.left(slash + 1);
  const QString namePart = aFilename.mid(slash + 1);
  const qsizetype dot = namePart.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : namePart.mid(dot);
  const QString base = dot < 0 ? namePart : namePart.left(dot);

  // A name that would be empty, hidden or a folder reference keeps what the
  // original name had, so a book never becomes ".cbz" or leaves its folder.
  auto usable = [](const QString& n) {
    return !n.isEmpty() && !n.startsWith(QLatin1Char('.'));
  };
  auto fallback = [&]() {
    QString keep = TrimControls(base);
    while (keep.startsWith(QLatin1Char('.'))) keep.remove(0, 1);
    if (keep.isEmpty()) keep = TrimControls(QString(namePart).replace(QLatin1Char('.'), QLatin1Char(' ')));
    return keep.isEmpty() ? QStringLiteral("Book") : keep;
  };

  // "dir/.cbr" has an empty base, so the fallback builds the name from "cbr" (points become
  // spaces, then TrimControls), and "Book" is used when nothing is left.
  if (!bClean) return folder + (usable(base) ? base : fallback()) + QStringLiteral(".cbz");

  TCleanFilename rules;
  QString name = namePart;
  if (!ext.isEmpty()) name.remove(ext);
  // Points and underscores become spaces and '#' is dropped before the user's rules run; a result
  // that is empty or starts with '.' takes the fallback.
  name.replace(QLatin1Char('.'), QLatin1Char(' '));
  name.remove(QLatin1Char('#'));
  name.replace(QLatin1Char('_'), QLatin1Char(' '));
  QString cleaned = TrimControls(rules.CleanName(name));
  if (!usable(cleaned)) cleaned = fallback();
  return folder + cleaned + QStringLiteral(".cbz");
}
