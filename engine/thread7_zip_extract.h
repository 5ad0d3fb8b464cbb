#pragma once

// The reader of 7z books, over libarchive (which checks the CRC of every
// item as it decodes it). Every file item is a page, ordered by its full
// path in natural order; the archive is decoded front to back, once for the
// test and once for the pages, each page going to the queue under its
// place in that order.

#include <memory>
#include <vector>

#include "engine/thread_extract.h"

struct archive;
struct archive_entry;

class TThread7ZipExtract : public TThreadExtract {
 public:
  // Opens the archive and counts its items (errors propagate).
  TThread7ZipExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                     TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                     TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile);
  ~TThread7ZipExtract() override;

 protected:
  void Execute() override;
  QString LogName() const override { return QStringLiteral("TThreadZipExtract"); }

 private:
  [[noreturn]] void Broken() const;
  // A failed read of an entry: encrypted, too large (Result) or broken.
  [[noreturn]] void Failed(archive* Archive, archive_entry* Entry, int Result, const QString& Name) const;
};
