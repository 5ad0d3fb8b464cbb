// Extraction side of TZipFile. Entry names come from outside: they are
// checked so that nothing is ever written outside the target folder.

#include <optional>

#include <QDir>
#include <QFileInfo>

#include "foundation/extra_ntfs_tag.h"
#include "foundation/file_writer.h"
#include "foundation/limits.h"
#include "foundation/zip_file.h"
#include "foundation/zip_file_internal.h"

using namespace zip_internal;

namespace {

struct RelativeTarget {
  QStringList Parts;  // folder components and, unless a folder entry, the file name
  bool IsFolder = false;
};

// Splits an entry name on "/" and "\" (archives made on Windows use both)
// and refuses any name that could reach outside the target folder:
// absolute names, drive prefixes and ".." components.
RelativeTarget SafeRelativeTarget(const QString& name) {
  for (QChar c : name) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == u'"' || u == u'<' || u == u'>' || u == u'|') throw EZipException(kInvalidPathChars);
  }
  const bool absolute = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'));
  const bool drive = name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].unicode() < 0x80 && name[0].isLetter();
  if (absolute || drive) throw EZipException(kUnsafeEntryName.arg(name));
  RelativeTarget target;
  target.IsFolder = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
  QString normalized = name;
  normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
  for (const QString& part : normalized.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String("..")) throw EZipException(kUnsafeEntryName.arg(name));
    if (part == QLatin1String(".")) continue;
    target.Parts.append(part);
  }
  if (target.Parts.isEmpty()) target.IsFolder = true;
  return target;
}

QString Join(const QString& base, const QStringList& parts) {
  QString path = base;
  for (const QString& p : parts) {
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += p;
  }
  return path;
}

}  // namespace

void TZipFile::Extract(int Index, const QString& Path, bool CreateSubdirs) {
  if (FMode != zmRead && FMode != zmReadWrite) throw EZipException(kMustBeOpenRead);
  CheckIndex(Index);
  const TZipHeader central = FFiles[Index];
  const RelativeTarget rel = SafeRelativeTarget(DecodeText(central.FileName));

  QStringList parts = rel.Parts;
  if (!CreateSubdirs) {
    // Only the last component, and nothing at all for a folder entry.
    if (rel.IsFolder) return;
    parts = QStringList{rel.Parts.last()};
  }
  const QString folder = Join(Path, rel.IsFolder ? parts : parts.mid(0, parts.size() - 1));
  if (CreateSubdirs && !folder.isEmpty() && !QDir().mkpath(folder)) {
    throw std::runtime_error(QStringLiteral("Impossible de créer le dossier \"%1\"").arg(folder).toStdString());
  }
  if (rel.IsFolder) return;
  const QString target = Join(Path, parts);

  TZipHeader local;
  std::unique_ptr<QIODevice> stream = Read(Index, local);
  // Written beside the target and renamed over it, as every file is
  // (TFileWriter), so a file that another reader has open is never
  // overwritten in place and a failed entry leaves nothing behind.
  std::optional<TFileWriter> out;
  try {
    out.emplace(TFileWriter::Replacing(target));
  } catch (const EFileWriterError& e) {
    throw std::runtime_error(
        QStringLiteral("Impossible de créer le fichier \"%1\". %2").arg(target, e.Reason()).toStdString());
  }
  char* buffer = Buffer();
  int64_t left = central.UncompressedSize;
  while (left > 0) {
    const qint64 n = stream->read(buffer, std::min<int64_t>(left, kZipCopyBlockSize));
    if (n < 0) throw EZipException(stream->errorString());
    if (n == 0) throw EZipException(kReadError);
    try {
      out->Write(QByteArrayView(buffer, n));
    } catch (const EFileWriterError& e) {
      throw EZipException(kWriteError + QStringLiteral(" : ") + e.Reason());
    }
    left -= n;
  }
  try {
    out->Commit();
  } catch (const EFileWriterError& e) {
    throw std::runtime_error(
        QStringLiteral("Impossible d'écrire le fichier \"%1\". %2").arg(target, e.Reason()).toStdString());
  }
  stream.reset();
  if (!local.ExtraField.isEmpty()) TExtraNtfsTag::ProcessFields(local.ExtraField, target);
}

void TZipFile::Extract(const QString& FileName, const QString& Path, bool CreateSubdirs) {
  Extract(IndexOf(FileName), Path, CreateSubdirs);
}

void TZipFile::ExtractAll(const QString& Path) {
  if (FMode != zmRead && FMode != zmReadWrite) throw EZipException(kMustBeOpenRead);
  for (int i = 0; i < FFiles.size(); ++i) Extract(i, Path, true);
}
