// The conversion side of the main window: the job list, the book workers
// and their queues, the statistics panel, the progress strips and the
// conversion results.
#include <stdexcept>

#include <QPointer>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/actions_view.h"
#include "app/main_form.h"
#include "app/queue_view.h"
#include "app/report_view.h"
#include "app/progress_view.h"
#include "app/main_form_internal.h"
#include "app/ui_format.h"
#include "app/user_prompts.h"
#include "engine/cbz.h"
#include "engine/clean_filename.h"
#include "engine/cbz_worker_thread.h"
#include "engine/conversion_service.h"
#include "foundation/app_folders.h"
#include "engine/job_pool.h"
#include "engine/thread_data_item.h"
#include "engine/thread_data_pool.h"
#include "engine/thread_do_operations.h"
#include "foundation/log.h"
#include "foundation/ui_strings.h"

// ---------------------------------------------------------------------------
// Job list.

void TMainForm::AddJob(const QString& Filename, TArcType arcType, TImgOperations Operations) {
  if (FService) FService->AddJob(Filename, arcType, Operations);
}

bool TMainForm::FileInQueue(const QString& Filename) const { return FService && FService->FileInQueue(Filename); }

QStringList TMainForm::JobFilenames() const { return FService ? FService->Jobs().JobFilenames() : QStringList(); }

TJobPool* TMainForm::Jobpool() const { return FService ? &FService->Jobs() : nullptr; }

TOperationList* TMainForm::OperationsList() const { return FService ? &FService->Operations() : nullptr; }

TThreadDoOperations* TMainForm::OperationThread() const { return FService ? FService->OperationThread() : nullptr; }

// ---------------------------------------------------------------------------
// The pipeline.

void TMainForm::CreatePools() {
  TConversionSettings settings;
  settings.TempPath = FTempPath;
  settings.QueueSize = FConfig->QueueSize;
  settings.HighPerf = FConfig->HighPerf;
  settings.OperationsThread = true;
  settings.MainThreadContext = this;
  settings.Engine = EngineSettings();
  TConversionEvents events;
  events.Progress = [this](QObject* Sender, int32_t Id, int32_t Pos, int32_t Max, const QString& Msg) {
    WorkerProgress(Sender, Id, Pos, Max, Msg);
  };
  events.BookDone = [this](const QString& Filename, bool IsNew) {
    RunAction([&] { FTree->BookDone(Filename, IsNew); });
  };
  events.Results = [this](const QString& Line) { pnlReport->Add(Line); };
  events.BadFile = [this](QObject* Sender) { ShowReportPanel(Sender); };
  events.OperationDone = [this](const QString& Filename, bool IsNew) {
    RunAction([&] { FTree->AddFileToTree(Filename, IsNew); });
  };
  events.OperationError = [this](const QString& Filename, const QString& Message) {
    pnlReport->Add(Filename + QStringLiteral(" : ") + Message);
    ShowReportPanel(nullptr);
  };
  FService = std::make_unique<TConversionService>(settings, FLog, std::move(events));
}

void TMainForm::FreePools() {
  if (!FService) return;
  FService->Shutdown();
  FService.reset();
}

int TMainForm::WorkerCount() const { return FService ? FService->WorkerCount() : 0; }

TCbzWorkerThread* TMainForm::WorkerThread(int Index) const { return FService ? FService->Worker(Index) : nullptr; }

int TMainForm::EncodingThreadCount() const { return FService ? FService->EncodingThreadCount() : 0; }

void TMainForm::QueueBigClick() {
  FConfig->QueueSize = 3;
  if (FService) FService->SetQueueSize(3);
}

void TMainForm::QueueNormalClick() {
  FConfig->QueueSize = 2;
  if (FService) FService->SetQueueSize(2);
}

void TMainForm::QueueSmallClick() {
  FConfig->QueueSize = 1;
  if (FService) FService->SetQueueSize(1);
}

// ---------------------------------------------------------------------------
// Progress strips.

void TMainForm::WorkerProgress(QObject* Sender, int32_t ProgressID, int32_t Pos, int32_t Max, const QString& Msg) {
  pnlProgress->Report(Sender, ProgressID, Pos, Max, Msg);
}

int TMainForm::ProgressCount() const { return pnlProgress ? pnlProgress->Count() : 0; }

std::function<void()> TMainForm::CancelHandlerFor(QObject* Sender) const {
  return FService ? FService->CancelHandlerFor(Sender) : std::function<void()>();
}

// ---------------------------------------------------------------------------
// Finished books, results, statistics.

void TMainForm::ShowReportPanel(QObject*) { pnlReport->setVisible(true); }

void TMainForm::ShowStatsPanel(bool Visible) {
  pnlStats->setVisible(Visible);
  if (Visible) {
    TimerStatsTimer();
    TimerStats->start();
  } else {
    TimerStats->stop();
  }
}

void TMainForm::TimerStatsTimer() {
  if (FService) pnlStats->Refresh(*FService);
}

void TMainForm::PopupMenuQueuePopup() {
  const int row = pnlStats->Queue()->currentRow();
  bool waiting = false;
  if (FService && row >= 0) {
    try {
      waiting = FService->Jobs().GetJobStatus(row) == jsWaiting;
    } catch (const std::out_of_range&) {
      waiting = false;  // the list changed since the last refresh
    }
  }
  FActions->Actions().Window.Removefromlist1->setEnabled(waiting);
}

void TMainForm::Removefromlist1Click() {
  QListWidgetItem* item = pnlStats->Queue()->currentItem();
  if (!item) return;
  if (FService) FService->Jobs().DeleteJob(item->text());
}

void TMainForm::Addtoqueue1Click() {
  if (!FPrompts) return;
  const QString file = FPrompts->OpenFileName(
      this, QStringLiteral("Cbz files|*.cbz|Zip files|*.zip|Rar files|*.rar|Cbr files|*.cbr|Pdf files|*.pdf"));
  if (file.isEmpty()) return;
  const TArcType kind = ArcTypeOfFile(file);
  if (kind != arcUnknown) AddJob(file, kind, {opConvert});
}

// ---------------------------------------------------------------------------
// Settings the book engine reads.

TEngineSettings TMainForm::EngineSettings() const {
  TEngineSettings settings;
  settings.CwebpParams = FConfig->CwebpParameters;
  settings.CleanFilenames = FConfig->CleanFilenames;
  // Notes of book replacements in progress, finished at the next start
  // when a run is killed.
  settings.BookSwap.NoteFolder = LogFolder() + QStringLiteral("/PendingBooks");
  settings.Texts = CurrentUiTexts();
  return settings;
}

void TMainForm::SetEngineSwitches() {
  const TEngineSettings settings = EngineSettings();
  if (FService) FService->SetEngineSettings(settings);
  if (FViewerCtl) FViewerCtl->SetEngineSettings(settings);
}

void TMainForm::SetPerfs(bool HighPerf) {
  if (FService) FService->SetPerfs(HighPerf);
}

QString CleanerRulesFile() { return TCleanFilename::UserRulesFile(); }
