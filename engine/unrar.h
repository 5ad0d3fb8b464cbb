#pragma once

// Reads RAR books (RAR 4.x and RAR 5.0) through libarchive: lists the pages
// and metadata entries in natural order, tests them, and hands each one to
// a handler as bytes in memory; nothing is written to disk. Every walk
// opens the archive and closes it again.
//
// libarchive does not check the CRC of stored entries, so the test pass
// checks every entry's CRC32 against the one its file header records.
// Encrypted and multi-volume books are refused with a clear error.
//
// Errors: EBookError with the texts below. One instance belongs to
// one reader; not thread-safe.

#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

class TUnrar;

// One entry's bytes, with its position in the natural order; false stops.
using TUnrarExtract = std::function<bool(TUnrar* Sender, int32_t Indeex, QByteArray Data)>;
// One entry passed the test; false stops.
using TUnrarTest = std::function<bool(TUnrar* Sender, const QString& Filename, const int32_t Cur, const int32_t Max)>;

class TUnrar {
 public:
  // Both handlers are required ("Wrong constructor." otherwise).
  TUnrar(TUnrarExtract OnExtract, TUnrarTest OnTest);
  TUnrar(const TUnrar&) = delete;
  TUnrar& operator=(const TUnrar&) = delete;

  // Lists the book.
  void Open(const QString& Filename);
  // Tests every listed entry (the CRC of each).
  void Test();
  // Delivers every listed entry, or only the one named Path.
  void Extract(const QString& Path = QString());
  QString GetFilename(int Index) const;

  bool Opened() const { return FOpened; }
  int32_t FileCount() const { return FFileCount; }
  const QString& Filename() const { return FFilename; }

 private:
  enum class TWalkMode { List, Test, Extract };
  void Walk(TWalkMode Mode, const QString& Path);
  int32_t IndexOfEntry(const QString& Name, std::vector<bool>& Delivered) const;

  bool FOpened = false;
  QString FFilename;
  int32_t FFileCount = 0;
  QStringList FFilenames;  // full names inside the archive, natural order after Open
  TUnrarExtract FOnExtract;
  TUnrarTest FOnTest;
};
