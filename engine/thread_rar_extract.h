#pragma once

// The reader of RAR books, over TUnrar: the test pass, then every page and
// metadata entry with its place in the natural order of the book.

#include <memory>

#include "engine/thread_extract.h"

class TUnrar;

class TThreadRarExtract : public TThreadExtract {
 public:
  // Lists the book (errors propagate).
  TThreadRarExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                    TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                    TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile);
  ~TThreadRarExtract() override;

 protected:
  void Execute() override;
  QString LogName() const override { return QStringLiteral("TThreadRarExtract"); }
  QString ResultLine(const QString& Message) const override;

 private:
  std::unique_ptr<TUnrar> FRar;
};
