#include "app/actions_view.h"
#include "app/folder_watch.h"
#include "app/language_files.h"
#include "app/main_form.h"
#include "app/queue_controller.h"
#include "app/report_view.h"
#include "app/tree_commands.h"
#include "app/queue_view.h"
#include "app/progress_view.h"

#include <exception>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/draw_grid.h"
#include "app/form_wait.h"
#include "app/main_form_internal.h"
#include "app/ui_format.h"
#include "app/user_prompts.h"
#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "engine/cbz_worker_thread.h"
#include "engine/job_pool.h"
#include "engine/conversion_service.h"
#include "engine/thread_data_pool.h"
#include "engine/thread_do_operations.h"
#include "foundation/app_folders.h"
#include "foundation/files.h"
#include "foundation/ini_file.h"
#include "foundation/log.h"
#include "foundation/sh_change_notify.h"
#include "foundation/software_version.h"
#include "foundation/thread_search_files.h"
#include "foundation/ui_strings.h"

namespace {
constexpr int kLogRotationMb = 10;
const QString kConfigSection = QStringLiteral("Config");
}  // namespace

// ---------------------------------------------------------------------------
// Creation: the layout, the controllers and the menus, then the settings,
// the log, the temporary folder and the pipeline.

TMainForm::TMainForm(IUserPrompts* Prompts, QWidget* Parent) : QMainWindow(Parent), FPrompts(Prompts) {
  setObjectName(QStringLiteral("MainForm"));
  BuildLayout();
  BuildViewer();
  BuildMenus();

  // Only these two settings are needed before the log and the watch exist.
  const QString ini = IniFilePath();
  TIniFile iniFile(ini);
  const bool logToFile = iniFile.ReadBool(kConfigSection, QStringLiteral("LogToFile"), false);
  FWatchFS = iniFile.ReadBool(kConfigSection, QStringLiteral("WatchFS"), true);
  FUpdate = new TUpdateCheck(this, FPrompts,
                             iniFile.ReadString(kConfigSection, QStringLiteral("UpdateURL"), QString()).trimmed(),
                             iniFile.ReadString(kConfigSection, QStringLiteral("DownloadURL"), QString()).trimmed());

  FLog = CreateLog(LogFilePath(), logToFile, kLogRotationMb);
  FClosing = false;
  FLog->Log(QStringLiteral("Stripvault Started."));

  FLog->Log(QStringLiteral("Stripvault Form created."));
  ApplyLanguageFile(this, LanguageFileName(QStringLiteral("TMainForm"), SLanguageAbbrev));
  // The update check goes first: its call is queued before the tree fill's.
  QMetaObject::invokeMethod(this, [this] { FUpdate->Check(); }, Qt::QueuedConnection);

  FParts.pnlProgress->Start();

  FConfig = TConfig::Load(IniFilePath(), &FPlacement);
  FOptions->SetConfig(FConfig.get(), FLog);
  // The splitters and the statistics panel as the user left them.
  FSizes.Read(this->width());

  FTree->SetPath(FConfig->DefaultPath);
  if (!FTree->Path().isEmpty()) {
    QMetaObject::invokeMethod(this, [this] { FTree->FillFromRoot(); }, Qt::QueuedConnection);
  } else {
    // Nothing to show yet: ask for a root folder once the window is up; the
    // folder chosen becomes the default path, so the next start asks nothing.
    QMetaObject::invokeMethod(
        this,
        [this] {
          RunAction([this] {
            FTree->Commands().ChooseFolder();
            if (FConfig && FConfig->DefaultPath.isEmpty()) FConfig->DefaultPath = FTree->Path();
          });
        },
        Qt::QueuedConnection);
  }

  FOptions->ApplyFromConfig();
  FViewerCtl->ApplyStampView();

  FOptions->PrepareTempFolder();
  FOptions->StartQueue();
  // The watch follows the root folder; it starts once a root is known.
  if (FWatchFS) FTree->StartWatch();

  FParts.TimerCaption->start();
  FViewerCtl->CreateBook(FLog, FOptions->TempPath(), FOptions->EngineSettings());
  UpdateCaption();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!FShown) {
    FShown = true;
    // The setting alone decides (View, Stats opens the panel for this run).
    FQueue->ShowStatsPanel(FConfig->ShowStats);
    UpdateActionStates();
    // The window has its size once the events of the showing are handled.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!FClosing) FSizes.Restore();
        },
        Qt::QueuedConnection);
  }
}

// ---------------------------------------------------------------------------
// Shut-down.

void TMainForm::closeEvent(QCloseEvent* event) {
  if (Busy()) {
    event->ignore();
    return;
  }
  if (!FClosing) FormClose();
  event->accept();
}

void TMainForm::FormClose() {
  if (FViewerCtl->View()->InReaderMode()) FViewerCtl->View()->LeaveReaderMode();
  FClosing = true;
  FLink->SetClosing(true);
  FUpdate->Stop();
  FFormWait = new TFormWait(nullptr);
  FFormWait->setAttribute(Qt::WA_QuitOnClose, false);
  FFormWait->CentreOn(this);
  FFormWait->show();
  FFormWait->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  // The search reports through calls that wait for this thread: joining it
  // here is safe (its wait ends on Terminate) and nothing of it outlives
  // the window.
  FTree->StopFill();
  FQueue->Stop();
  FParts.TimerStats->stop();
  FParts.TimerCaption->stop();
  // Everything has stopped: the box must not keep the application alive
  // once the window is gone.
  FFormWait->hide();
}

TMainForm::~TMainForm() {
  // A window destroyed without being closed still stops everything first.
  if (!FClosing) FormClose();
  FTree->ReleaseSearchThread();
  if (FParts.pnlProgress) FParts.pnlProgress->Stop();
  FTree->Clear();
  if (FViewerCtl) FViewerCtl->DropBook();
  if (FConfig) {
    try {
      FConfig->Save(IniFilePath(), &FPlacement);
      FSizes.Write();
    } catch (const std::exception& e) {
      FLog->Log(QStringLiteral("Stripvault.OnException : ") + QString::fromUtf8(e.what()));
    }
  }
  FOptions->SetConfig(nullptr, FLog);
  FConfig.reset();
  FTree->Clear();
  FLog->Log(QStringLiteral("Stripvault Form Destroyed.."));
  FLog->Log(QStringLiteral("Stripvault Stopped.."));
  FLog.reset();
  delete FFormWait.data();
  FTree->Watch().Stop();
  // The controllers reach the window through the link: they go first, in
  // the order they were made, and the tree's selection no longer reaches them.
  disconnect(FParts.TreeView1, nullptr, this, nullptr);
  // The focus moves while the widgets go: the enabling rules, which read
  // the controllers, stop first.
  delete FActions;
  FActions = nullptr;
  for (QObject* controller : std::initializer_list<QObject*>{FViewerCtl, FTree, FQueue, FBookCmds, FOptions})
    delete controller;
}

// ---------------------------------------------------------------------------
// Caption, errors.

void TMainForm::UpdateCaption() {
  const QString version = SoftwareVersionFromFile(QCoreApplication::applicationFilePath())->ToString();
  const QString name = QStringLiteral("Stripvault (") + version + QLatin1Char(')');
  const qlonglong freeMb = qlonglong(FOptions->FreeSpaceTemp() / 1048576);
  setWindowTitle(UiFormat(SCaptionFormat, {name, FTree->Path(), FOptions->TempPath(), freeMb,
                                           Service() ? Service()->EncodingThreadCount() : 0}));
}

void TMainForm::AppException(const QString& Message) {
  try {
    if (FLog) FLog->Log(QStringLiteral("Stripvault.OnException : ") + Message);
    if (FPrompts) FPrompts->ShowInfo(this, SErrorOccurred + QStringLiteral("\r\n") + Message);
  } catch (...) {
    // The handler of last resort never throws.
  }
}

void TMainForm::RunAction(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const std::exception& e) {
    AppException(QString::fromUtf8(e.what()));
  } catch (...) {
    AppException(QStringLiteral("Unknown error"));
  }
}
