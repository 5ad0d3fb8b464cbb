// The conversion queue's controller: the pipeline, its events, the
// statistics panel and the queue's commands.
#include "app/queue_controller.h"

#include <stdexcept>

#include <QAction>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include "app/main_form_internal.h"
#include "app/progress_view.h"
#include "app/queue_view.h"
#include "app/report_view.h"
#include "app/tree_controller.h"
#include "app/user_prompts.h"
#include "app/viewer_controller.h"
#include "engine/conversion_service.h"
#include "engine/job_pool.h"
#include "foundation/config.h"
#include "foundation/log.h"

// Only stores the borrowed parts; no pipeline exists until Start.
TQueueController::TQueueController(const TParts& Parts, TTreeController* Tree, IViewerHost* ViewerHost,
                                   IUserPrompts* Prompts, TCommandRunner Run, QObject* Parent)
    : QObject(Parent), FParts(Parts), FTree(Tree), FViewerHost(ViewerHost), FPrompts(Prompts), FRun(std::move(Run)) {}

// Shuts the service down before the members it calls back into are destroyed.
TQueueController::~TQueueController() { Stop(); }

void TQueueController::AddCommands(TCommandTable& Commands) {
  // Each size is written to the configuration and, when running, passed to the service.
  Commands.insert(QStringLiteral("QueueBig"), [this] { SetQueueSize(3); });
  Commands.insert(QStringLiteral("QueueNormal"), [this] { SetQueueSize(2); });
  Commands.insert(QStringLiteral("QueueSmall"), [this] { SetQueueSize(1); });
  Commands.insert(QStringLiteral("Removefromlist1"), [this] { RemoveFromList(); });
  Commands.insert(QStringLiteral("Addtoqueue1"), [this] { AddToQueue(); });
  Commands.insert(QStringLiteral("Stats1"), [this] { ShowStatsPanel(true); });
}

// ---------------------------------------------------------------------------
// The pipeline.

void TQueueController::Start(const TConversionSettings& Settings, std::shared_ptr<ILog> Log) {
  // Every event calls back into this controller, so the service must not outlive it; the
  // destructor's Stop guarantees that.
  TConversionEvents events;
  events.Progress = [this](QObject* Sender, int32_t Id, int32_t Pos, int32_t Max, const QString& Msg) {
    WorkerProgress(Sender, Id, Pos, Max, Msg);
  };
  events.BookDone = [this](const QString& Filename, bool IsNew) {
    // The lambda captures Filename and IsNew by reference, so FRun has to run it before returning.
    FRun([&] { FTree->BookDone(Filename, IsNew); });
  };
  events.Results = [this](const QString& Line) { FParts.Report->Add(Line); };
  // The Sender is not used: the results panel is simply shown.
  events.BadFile = [this](QObject* Sender) { ShowReportPanel(Sender); };
  events.OperationDone = [this](const QString& Filename, bool IsNew) {
    FRun([&] { FTree->AddFileToTree(Filename, IsNew); });
  };
  events.OperationError = [this](const QString& Filename, const QString& Message) {
    // The line reads as the file name, a spaced colon and the message, e.g. "a.cbz : cannot open".
    FParts.Report->Add(Filename + QStringLiteral(" : ") + Message);
    ShowReportPanel(nullptr);
  };
  FService = std::make_unique<TConversionService>(Settings, std::move(Log), std::move(events));
}

void TQueueController::Stop() {
  // A second Stop, or a Stop without Start, returns here.
  if (!FService) return;
  // The service is shut down before it is destroyed.
  FService->Shutdown();
  FService.reset();
}

void TQueueController::SetQueueSize(int Size) {
  // Either side may be missing: with no configuration only the running service changes, and with
  // no service only the setting.
  if (TConfig* config = FViewerHost->ViewerConfig()) config->QueueSize = Size;
  if (FService) FService->SetQueueSize(Size);
}

QStringList TQueueController::JobFilenames() const {
  return FService ? FService->Jobs().JobFilenames() : QStringList();
}

// ---------------------------------------------------------------------------
// Progress strips and results.

void TQueueController::WorkerProgress(QObject* Sender, int32_t ProgressID, int32_t Pos, int32_t Max,
                                      const QString& Msg) {
  FParts.Progress->Report(Sender, ProgressID, Pos, Max, Msg);
}

// Zero when no progress view was lent.
int TQueueController::ProgressCount() const { return FParts.Progress ? FParts.Progress->Count() : 0; }

std::function<void()> TQueueController::CancelHandlerFor(QObject* Sender) const {
  // Empty while stopped, so strips made then get no Cancel button.
  return FService ? FService->CancelHandlerFor(Sender) : std::function<void()>();
}

void TQueueController::ShowReportPanel(QObject*) { FParts.Report->setVisible(true); }

// ---------------------------------------------------------------------------
// Statistics and the queue's menu.

void TQueueController::ShowStatsPanel(bool Visible) {
  FParts.Stats->setVisible(Visible);
  // Refreshes at once so the panel is not empty until the timer's first tick; hiding stops the
  // timer.
  if (Visible) {
    TimerStatsTimer();
    FParts.TimerStats->start();
  } else {
    FParts.TimerStats->stop();
  }
}

void TQueueController::TimerStatsTimer() {
  // After Stop the panel keeps its last content.
  if (FService) FParts.Stats->Refresh(*FService);
}

void TQueueController::PopupMenuQueuePopup() {
  // -1 when no line is selected, which leaves Remove disabled.
  const int row = FParts.Stats->Queue()->currentRow();
  bool waiting = false;
  if (FService && row >= 0) {
    try {
      // The row is used as a job index because Refresh fills the list from the job list in order;
      // a job list that shrank since then throws out_of_range.
      waiting = FService->Jobs().GetJobStatus(row) == jsWaiting;
    } catch (const std::out_of_range&) {
      waiting = false;  // the list changed since the last refresh
    }
  }
  // The action is found by its object name; when it is absent nothing is enabled or disabled.
  if (QAction* remove = FParts.Window->findChild<QAction*>(QStringLiteral("Removefromlist1")))
    remove->setEnabled(waiting);
}

void TQueueController::RemoveFromList() {
  QListWidgetItem* item = FParts.Stats->Queue()->currentItem();
  if (!item) return;
  // The job is removed by the line's text, its file name, not by its row.
  if (FService) FService->Jobs().DeleteJob(item->text());
}

void TQueueController::AddToQueue() {
  if (!FPrompts) return;
  const QString file = FPrompts->OpenFileName(
      FParts.Window, QStringLiteral("Cbz files|*.cbz|Zip files|*.zip|Rar files|*.rar|Cbr files|*.cbr|Pdf files|*.pdf"));
  if (file.isEmpty()) return;
  const TArcType kind = ArcTypeOfFile(file);
  // A file of unknown kind is ignored; others are queued for conversion only.
  if (kind != arcUnknown && FService) FService->AddJob(file, kind, {opConvert});
}
