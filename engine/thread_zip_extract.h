#pragma once

// The reader of ZIP books (CBZ and ZIP): CRC test of every entry, then the
// pages in natural order of their full names, then the metadata entries in
// archive order. Nested archives are extracted beside the book, never over
// an existing file and never outside the book's folder; a book that holds
// nothing but nested archives goes to the trash once they are out.

#include <memory>

#include <utility>
#include <vector>

#include "engine/thread_extract.h"

class TCbz;

class TThreadZipExtract : public TThreadExtract {
 public:
  // Opens the book for reading (errors propagate).
  TThreadZipExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                    TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                    TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile);
  ~TThreadZipExtract() override;

 protected:
  void Execute() override;
  QString LogName() const override { return QStringLiteral("TThreadZipExtract"); }

 private:
  struct TEntries {
    std::vector<std::pair<QString, int>> Pages;  // (full name, index), in natural order
    std::vector<std::pair<QString, int>> Metas;  // in archive order
  };
  void Abandon();
  void RefuseUnsupported();
  bool TestCrcs();
  TEntries Sort(QStringList& Extracted);
  void Queue(const std::pair<QString, int>& Entry, TDataType Type);
  void TrashEmptiedBook(const QStringList& Extracted);
  std::unique_ptr<TCbz> Cbz;
};
