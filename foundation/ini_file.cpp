#include "foundation/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/file_reader.h"
#include "foundation/file_writer.h"

namespace {

// A settings file is a few hundred bytes; anything past this is not ours.
constexpr qint64 kMaxIniFileSize = 4 * 1024 * 1024;

bool IsSectionLine(const QByteArray& line) { return line.trimmed().startsWith('['); }

bool IsCommentLine(const QByteArray& trimmed) {
  return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The section name of a header line "[Name]" (blanks around it removed).
QString SectionName(const QByteArray& line) {
  QByteArray t = line.trimmed().mid(1);
  const qsizetype close = t.indexOf(']');
  if (close >= 0) t.truncate(close);
  return QString::fromUtf8(t.trimmed());
}

// Splits "key=value" (blanks around both removed); false for other lines.
bool SplitEntry(const QByteArray& line, QString* key, QByteArray* value) {
  const QByteArray t = line.trimmed();
  if (t.isEmpty() || IsCommentLine(t) || t.startsWith('[')) return false;
  const qsizetype eq = t.indexOf('=');
  if (eq <= 0) return false;
  *key = QString::fromUtf8(t.left(eq).trimmed());
  *value = t.mid(eq + 1).trimmed();
  return true;
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

TIniFile::TIniFile(QString filename) : FFilename(std::move(filename)) {}

TIniFile::Lines TIniFile::Load() const {
  Lines lines;
  QFile file(FFilename);
  // Only a regular file is read (opening a FIFO would wait for a writer
  // for ever); anything else there reads as no file, and the writer
  // refuses it, naming it.
  TReadRefusal refusal;
  if (!OpenForReading(file, QIODevice::ReadOnly, &refusal)) {
    lines.Readable = refusal.NoFile;
    return lines;
  }
  if (file.size() > kMaxIniFileSize) {
    lines.Readable = false;
    return lines;
  }
  QByteArray data = file.read(kMaxIniFileSize + 1);
  if (data.size() > kMaxIniFileSize) {
    lines.Readable = false;
    return lines;
  }
  if (data.startsWith("\xEF\xBB\xBF")) {
    lines.Bom = true;
    data.remove(0, 3);
  }
  const qsizetype firstLf = data.indexOf('\n');
  if (firstLf >= 0) lines.Eol = (firstLf > 0 && data[firstLf - 1] == '\r') ? "\r\n" : "\n";
  if (data.endsWith('\n')) data.chop(1);
  if (data.isEmpty()) return lines;
  for (QByteArray& line : data.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    lines.Items.append(std::move(line));
  }
  return lines;
}

qsizetype TIniFile::FindSection(const Lines& lines, const QString& section) {
  for (qsizetype i = 0; i < lines.Items.size(); ++i)
    if (IsSectionLine(lines.Items[i]) && SameName(SectionName(lines.Items[i]), section)) return i;
  return -1;
}

qsizetype TIniFile::FindKey(const Lines& lines, qsizetype header, const QString& key) {
  for (qsizetype i = header + 1; i < lines.Items.size(); ++i) {
    if (IsSectionLine(lines.Items[i])) break;
    QString name;
    QByteArray value;
    if (SplitEntry(lines.Items[i], &name, &value) && SameName(name, key)) return i;
  }
  return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const Lines lines = Load();
  const qsizetype header = FindSection(lines, section);
  if (header < 0) return def;
  const qsizetype at = FindKey(lines, header, key);
  if (at < 0) return def;
  QString name;
  QByteArray value;
  SplitEntry(lines.Items[at], &name, &value);
  // As the profile functions do, one pair of matching quotes around the
  // whole value is taken off.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return QString::fromUtf8(value);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  QString text = ReadString(section, key, QString());
  if (text.isEmpty()) return def;
  bool ok = false;
  int value = 0;
  if (text.startsWith(QLatin1Char('$')))
    value = text.mid(1).toInt(&ok, 16);
  else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    value = text.mid(2).toInt(&ok, 16);
  else
    value = text.toInt(&ok, 10);
  return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const {
  return FindSection(Load(), section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  const Lines lines = Load();
  const qsizetype header = FindSection(lines, section);
  return header >= 0 && FindKey(lines, header, key) >= 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString failure = QStringLiteral("Unable to write to ") + FFilename;
  Lines lines = Load();
  if (!lines.Readable) throw EIniFileException(failure);
  // A value is one line: line breaks inside it would make new entries.
  QByteArray text = value.toUtf8();
  text.replace('\r', ' ').replace('\n', ' ');
  const qsizetype header = FindSection(lines, section);
  if (header < 0) {
    if (!lines.Items.isEmpty() && !lines.Items.back().trimmed().isEmpty()) lines.Items.append(QByteArray());
    lines.Items.append('[' + section.toUtf8() + ']');
    lines.Items.append(key.toUtf8() + '=' + text);
  } else {
    const qsizetype at = FindKey(lines, header, key);
    if (at >= 0) {
      // Keep the spelling of the key already in the file.
      const QByteArray& old = lines.Items[at];
      lines.Items[at] = old.left(old.indexOf('=')).trimmed() + '=' + text;
    } else {
      qsizetype insertAt = header + 1;
      for (qsizetype i = header + 1; i < lines.Items.size() && !IsSectionLine(lines.Items[i]); ++i)
        if (!lines.Items[i].trimmed().isEmpty()) insertAt = i + 1;
      lines.Items.insert(insertAt, key.toUtf8() + '=' + text);
    }
  }

  QByteArray data;
  if (lines.Bom) data += "\xEF\xBB\xBF";
  for (const QByteArray& line : lines.Items) data += line + lines.Eol;

  QDir().mkpath(QFileInfo(FFilename).absolutePath());
  // Written whole into a temporary file, then renamed over the old one, so a
  // failure never leaves half a settings file.
  try {
    TFileWriter::Replace(FFilename, data);
  } catch (const EFileWriterError& e) {
    throw EIniFileException(failure + QStringLiteral(": ") + e.Reason());
  }
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
