// The conversion side of the main window: the pipeline's settings, made
// from the options.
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
#include "app/queue_controller.h"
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
// The pipeline.

void TMainForm::CreatePools() {
  // Builds the pipeline's settings from the configuration and starts the queue with them and the
  // log.
  TConversionSettings settings;
  settings.TempPath = FTempPath;
  settings.QueueSize = FConfig->QueueSize;
  settings.HighPerf = FConfig->HighPerf;
  settings.OperationsThread = true;
  // The window is the context the pipeline uses for work on the main thread.
  settings.MainThreadContext = this;
  // The same engine settings that SetEngineSwitches later pushes, so the queue and later updates
  // agree.
  settings.Engine = EngineSettings();
  FQueue->Start(settings, FLog);
}

// ---------------------------------------------------------------------------
// Settings the book engine reads.

TEngineSettings TMainForm::EngineSettings() const {
  // Built again on each call from the current configuration, so a change in the options shows up
  // at the next call.
  TEngineSettings settings;
  settings.CwebpParams = FConfig->CwebpParameters;
  settings.CleanFilenames = FConfig->CleanFilenames;
  // Notes of book replacements in progress, finished at the next start
  // when a run is killed.
  settings.BookSwap.NoteFolder = LogFolder() + QStringLiteral("/PendingBooks");
  settings.Texts = CurrentUiTexts();
  return settings;
}

// Pushes one set of settings to both the service and the viewer controller; either one may be
// missing and is then skipped.
void TMainForm::SetEngineSwitches() {
  const TEngineSettings settings = EngineSettings();
  if (Service()) Service()->SetEngineSettings(settings);
  if (FViewerCtl) FViewerCtl->SetEngineSettings(settings);
}

void TMainForm::SetPerfs(bool HighPerf) {
  // Only the service gets the change; without it the call does nothing.
  if (Service()) Service()->SetPerfs(HighPerf);
}

QString CleanerRulesFile() { return TCleanFilename::UserRulesFile(); }
