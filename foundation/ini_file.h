#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QList>
#include <QString>

// Failure to write an ini file; the message is "Unable to write to ", the
// file name and, when the system gave one, ": " and its reason.
class EIniFileException : public std::runtime_error {
 public:
  explicit EIniFileException(const QString& message)
      : std::runtime_error(message.toStdString()) {}
};

// An ini file with the semantics of the Windows profile functions:
// - section and key names compare without regard to case;
// - reading a missing file, section or key gives the default;
// - writing a key replaces its value in place (the rest of the file, its
//   comments, blank lines and line ends stay as they are); a new key goes
//   after the last entry of its section, a new section at the end of the
//   file after a blank line;
// - every write reaches the disk at once (no buffered update);
// - Booleans are integers: written as 1 or 0, read as "not 0".
// Text is UTF-8; a file without line ends of its own gets CR LF. Lines are
// kept as bytes, so a line this class does not change is written back
// untouched.
//
// Not thread-safe; one instance per caller. Reads and writes go to the file
// each time, so two instances over one file see each other's writes.
class TIniFile {
 public:
  explicit TIniFile(QString filename);

  const QString& FileName() const { return FFilename; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // A value that is not a whole number (decimal, or hexadecimal after "0x"
  // or "$") gives the default.
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;

  // Throw EIniFileException when the file cannot be written.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);

 private:
  struct Lines {
    QList<QByteArray> Items;  // without their line ends
    QByteArray Eol = "\r\n";
    bool Bom = false;
    bool Readable = true;     // false when the file exists but is refused
  };
  Lines Load() const;
  // Index of the section header line, or -1.
  static qsizetype FindSection(const Lines& lines, const QString& section);
  // Index of the key's line inside the section starting at `header`, or -1.
  static qsizetype FindKey(const Lines& lines, qsizetype header, const QString& key);

  QString FFilename;
};
