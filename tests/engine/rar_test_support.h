#pragma once

// Hand-built RAR archives with stored (uncompressed) entries, written from
// the published layouts of RAR 4.x and RAR 5.0 headers, for the RAR reader
// tests (no RAR writer exists on Debian main).

#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

struct TRarTestEntry {
  QString Name;
  QByteArray Data;
  bool Dir = false;
};

struct TRarTestOptions {
  bool MultiVolume = false;     // main header's volume flag
  bool EncryptedFile = false;   // the file headers say "encrypted"
  int CorruptEntry = -1;        // this entry's data gets one byte flipped (its CRC stays)
};

QByteArray MakeRar4(const std::vector<TRarTestEntry>& Entries, const TRarTestOptions& Options = {});
QByteArray MakeRar5(const std::vector<TRarTestEntry>& Entries, const TRarTestOptions& Options = {});
