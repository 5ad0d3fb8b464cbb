#include "engine/thread_pdf_extract.h"

#include <filesystem>
#include <string>
#include <stdexcept>

#include <QFileInfo>

#include "engine/book_error.h"
#include "engine/pipeline_limits.h"
#include "engine/thread_data_item.h"
#include "pdf/component/vn_pdf_doc.h"

int32_t CountPdfPages(const QString& Filename) {
  // One component per call: the toolkit takes no lock, and each book
  // worker counts on its own thread. A file that needs a password raises
  // (no one is asked on a worker thread).
  TvnPDFDocument document;
  document.LoadFromFile(std::filesystem::path(Filename.toStdString()), std::string());
  return document.GetPageCount();
}

TThreadPdfExtract::TThreadPdfExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                                     TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                                     TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile)
    : TThreadExtract(aOwner, Filename, Operations, PoolData, std::move(Log), std::move(Results), std::move(Progress),
                     ProgressID, std::move(OnBadFile)) {
  if (!QFileInfo::exists(Filename)) throw EBookError("File not found: " + Filename);
  int32_t pages = 0;
  try {
    pages = CountPdfPages(Filename);
  } catch (const std::exception& e) {
    // The component's messages ("Catalog not found") do not name the book.
    throw EBookError(FFilename + QStringLiteral(": ") + QString::fromStdString(e.what()));
  }
  if (pages < 0 || pages > kMaxBookEntries)
    throw EBookError(FFilename + QStringLiteral(": page count out of range"));
  SetNbFiles(pages);
}

TThreadPdfExtract::~TThreadPdfExtract() { StopAndWait(); }

void TThreadPdfExtract::Execute() {
  ReportWriting();
  for (int32_t n = 1; n <= NbFiles(); ++n) {
    if (Terminated()) return FPoolData->ClearLists();
    Log(QStringLiteral("TThreadPdfConvert Generate Pdf block : ") + QString::number(n));
    FPoolData->AddItem(std::nullopt, {}, TImgOperations{opConvert}, dtPdf, -1, FFilename);
    PaceAdd();
  }
}
