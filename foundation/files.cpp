#include "foundation/files.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Compares two digit runs by numeric value, of any length: leading zeros
// are skipped, then the longer run is the larger number, then digits.
int CompareDigitRuns(const QChar* a, qsizetype na, const QChar* b, qsizetype nb) {
  while (na > 1 && a->unicode() == u'0') ++a, --na;
  while (nb > 1 && b->unicode() == u'0') ++b, --nb;
  if (na != nb) return na < nb ? -1 : 1;
  for (qsizetype i = 0; i < na; ++i)
    if (a[i] != b[i]) return a[i].unicode() < b[i].unicode() ? -1 : 1;
  return 0;
}

struct TempFolders {
  std::mutex Lock;
  QString Base;
  QString Current;      // with trailing "/", empty until made
  QStringList Created;  // removed at exit

  ~TempFolders() {
    for (const QString& f : Created) QDir(f).removeRecursively();
  }
};

TempFolders& Temps() {
  static TempFolders temps;
  return temps;
}

QString MakePrivateFolder(const QString& base) {
  QByteArray pattern = QFile::encodeName(QDir(base).absoluteFilePath(QStringLiteral("stripvault-XXXXXX")));
  if (mkdtemp(pattern.data()) == nullptr) return QString();  // mkdtemp makes it 0700
  return QFile::decodeName(pattern) + QLatin1Char('/');
}

}  // namespace

int32_t CompareLogical(const QString& S1, const QString& S2) {
  const QChar* a = S1.constData();
  const QChar* b = S2.constData();
  const qsizetype na = S1.size(), nb = S2.size();
  qsizetype i = 0, j = 0;
  while (i < na && j < nb) {
    if (IsDigit(a[i].unicode()) && IsDigit(b[j].unicode())) {
      qsizetype ei = i, ej = j;
      while (ei < na && IsDigit(a[ei].unicode())) ++ei;
      while (ej < nb && IsDigit(b[ej].unicode())) ++ej;
      if (const int c = CompareDigitRuns(a + i, ei - i, b + j, ej - j)) return c;
      i = ei;
      j = ej;
      continue;
    }
    const char16_t ca = a[i].toCaseFolded().unicode();
    const char16_t cb = b[j].toCaseFolded().unicode();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < na) return 1;
  if (j < nb) return -1;
  // Equal in logical order ("01" and "1", "A" and "a"): the code units
  // decide, so sorting is stable and no two names are taken as one.
  const int ordinal = QString::compare(S1, S2, Qt::CaseSensitive);
  return ordinal < 0 ? -1 : (ordinal > 0 ? 1 : 0);
}

QString CopyFilename(const QString& FileName) {
  const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
  if (dot <= slash) return FileName + QStringLiteral(" copy");
  return FileName.left(dot) + QStringLiteral(" copy") + FileName.mid(dot);
}

void SetTempFolderBase(const QString& Base) {
  TempFolders& t = Temps();
  std::lock_guard lock(t.Lock);
  if (Base != t.Base) {
    t.Base = Base;
    t.Current.clear();
  }
}

QString GetTempFolder() {
  TempFolders& t = Temps();
  std::lock_guard lock(t.Lock);
  if (!t.Current.isEmpty() && QDir(t.Current).exists()) return t.Current;
  QStringList bases;
  if (!t.Base.isEmpty()) bases << t.Base;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) bases << QFile::decodeName(tmpdir);
  bases << QStringLiteral("/tmp");
  for (const QString& base : bases) {
    const QString folder = MakePrivateFolder(base);
    if (folder.isEmpty()) continue;
    t.Current = folder;
    t.Created << folder;
    return folder;
  }
  throw std::runtime_error("Cannot create a temporary folder");
}

int64_t FileSizeOf(const QString& FileName) {
  struct stat st {};
  if (stat(QFile::encodeName(FileName).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return int64_t(st.st_size);
}

QString FilenameWithoutExt(const QString& Path) {
  const QString name = Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}
