#pragma once

// The reader of PDF books: one item per page (rendered later by the page
// renderer). The page count comes from the PDF document component.

#include <cstdint>
#include <memory>

#include "engine/thread_extract.h"

// Loads the PDF file and returns its page count; throws (with the
// component's message) when the file cannot be loaded.
int32_t CountPdfPages(const QString& Filename);

class TThreadPdfExtract : public TThreadExtract {
 public:
  // Counts the pages (errors propagate).
  TThreadPdfExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                    TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                    TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile);
  ~TThreadPdfExtract() override;

 protected:
  void Execute() override;
  QString LogName() const override { return QStringLiteral("TThreadPdfConvert"); }
};
