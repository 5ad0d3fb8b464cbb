#pragma once

// The NTFS extra field of a ZIP entry (PKWARE APPNOTE 4.5.5, header ID
// 0x000A): a file's last write, last access and creation times as Windows
// file times (100 ns since 1601-01-01 UTC). Stateless; thread-safe.

#include <QByteArray>
#include <QString>

class TExtraNtfsTag {
 public:
  static constexpr int kSize = 36;

  // The 36-byte field for a file. Creation time is the birth time where the
  // file system reports one, else the last write time; all zero when the
  // file cannot be queried.
  static QByteArray GetBytes(const QString& Filename);

  // Applies a field to a file when it is exactly one 36-byte NTFS block;
  // anything else is ignored. Sets last access and last write time (Linux
  // keeps creation time for itself). Throws std::system_error when the
  // times cannot be set.
  static void ProcessFields(const QByteArray& Fields, const QString& Filename);
};
