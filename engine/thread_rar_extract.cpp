/*
 * Opens the RAR book in the constructor through TUnrar, whose two callbacks feed the shared pool.
 * onTest reports each entry as it is tested, and onExtract queues each extracted entry as a page
 * or a metadata item. Execute runs the test pass, then extracts unless stopped, and empties the
 * pool's lists if the reader was stopped.
 */
#include "engine/thread_rar_extract.h"

#include <QFileInfo>

#include "engine/cbz.h"
#include "engine/thread_data_item.h"
#include "engine/unrar.h"

TThreadRarExtract::TThreadRarExtract(TCbzWorkerThread* aOwner, const QString& Filename, TImgOperations Operations,
                                     TThreadDataItem* PoolData, std::shared_ptr<ILog> Log, TResultsProc Results,
                                     TProgressEvent Progress, uint32_t ProgressID, TNotifyEvent OnBadFile)
    : TThreadExtract(aOwner, Filename, Operations, PoolData, std::move(Log), std::move(Results), std::move(Progress),
                     ProgressID, std::move(OnBadFile)) {
  // Metadata entries keep their name and the request's operations; pages get only opConvert. Once
  // the reader is terminated, the callback returns false.
  auto onExtract = [this](TUnrar*, int32_t Index, QByteArray Data) {
    const QString name = QFileInfo(FRar->GetFilename(Index)).fileName();
    if (IsMetaFile(name))
      FPoolData->AddItem(std::move(Data), Index, {}, FOperations, dtMeta, -1, name);
    else
      FPoolData->AddItem(std::move(Data), Index, {}, TImgOperations{opConvert}, dtImage, -1, QString());
    PaceAdd();
    return !Terminated();
  };
  auto onTest = [this](TUnrar* Sender, const QString& Name, const int32_t Cur, const int32_t) {
    // The test position is shown against the entry count minus 1, with Pace, so testing runs no
    // faster than the main thread shows it.
    ReportTesting(Cur, Sender->FileCount() - 1, QFileInfo(Name).fileName(), true);
    return !Terminated();
  };
  FRar = std::make_unique<TUnrar>(onExtract, onTest);
  FRar->Open(Filename);
  SetNbFiles(FRar->FileCount());
}

TThreadRarExtract::~TThreadRarExtract() { StopAndWait(); }

QString TThreadRarExtract::ResultLine(const QString& Message) const {
  return QStringLiteral("RarExtract ") + Texts().Error + QStringLiteral(" : ") + FFilename + QLatin1Char(' ') + Message;
}

void TThreadRarExtract::Execute() {
  FRar->Test();
  ReportWriting();
  if (!Terminated()) FRar->Extract();
  // Checked again after Extract, so that items already queued for a book stopped during extraction
  // are cleared.
  if (Terminated()) FPoolData->ClearLists();
}
