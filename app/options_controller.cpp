// The "Options" menu's commands, the small dialogs they open, the engine's
// settings made from the options and the program's temporary folder.
#include "app/options_controller.h"

#include <stdexcept>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QWidget>

#include "app/actions_view.h"
#include "app/form_about.h"
#include "app/form_filename_cleaner_config.h"
#include "app/folder_watch.h"
#include "app/main_form_internal.h"
#include "app/queue_controller.h"
#include "app/tree_controller.h"
#include "app/user_prompts.h"
#include "app/viewer_controller.h"
#include "engine/book_swap.h"
#include "engine/clean_filename.h"
#include "engine/conversion_service.h"
#include "foundation/app_folders.h"
#include "foundation/config.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/ui_strings.h"

namespace {
const QString kMakerUrl = QStringLiteral("https://stripvault.example.org/");
const QString kMakerYears = QStringLiteral("Stripvault developers 2019-2026");
}  // namespace

// Removes every occurrence of "-mt" and "-quiet", then trims characters with codes up to 32 from
// both ends: " -q 80 -mt " becomes " -q 80  " and then "-q 80".
QString CleanCwebpParameters(QString Text) {
  if (Text.contains(QStringLiteral("-mt"))) Text.remove(QStringLiteral("-mt"));
  Text.remove(QStringLiteral("-quiet"));
  auto blank = [](QChar c) { return c.unicode() <= 32; };
  qsizetype b = 0, e = Text.size();
  while (b < e && blank(Text[b])) ++b;
  while (e > b && blank(Text[e - 1])) --e;
  return Text.mid(b, e - b);
}

QString CleanerRulesFile() { return TCleanFilename::UserRulesFile(); }

TOptionsController::TOptionsController(const TParts& Parts, QObject* Parent) : QObject(Parent), FParts(Parts) {}

void TOptionsController::SetConfig(TConfig* Config, std::shared_ptr<ILog> Log) {
  FConfig = Config;
  FLog = std::move(Log);
}

void TOptionsController::AddCommands(TCommandTable& c) {
  // FActions is read each time a command runs, not here, since SetActions may come after
  // AddCommands.
  const auto win = [this]() -> const TWindowActions& { return FActions->Actions().Window; };
  // The keys are the actions' object names; each toggle copies its item's checked state into the
  // config.
  c.insert(QStringLiteral("ActionCwebpParameters"), [this] { ActionCwebpParametersExecute(); });
  c.insert(QStringLiteral("ActionCleanFilenameConfig"), [this] { ActionCleanFilenameConfigExecute(); });
  c.insert(QStringLiteral("SetTempFolder1"), [this] { SetTempFolder1Click(); });
  c.insert(QStringLiteral("AutoConvertPdf1"),
           [this, win] { FConfig->AutoConvertPdf = win().AutoConvertPdf1->isChecked(); });
  c.insert(QStringLiteral("Moveoriginaltotrash1"),
           [this, win] { FConfig->Moveoriginaltotrash = win().Moveoriginaltotrash1->isChecked(); });
  c.insert(QStringLiteral("CleanFilenames1"), [this, win] {
    FConfig->CleanFilenames = win().CleanFilenames1->isChecked();
    SetEngineSwitches();
  });
  // Turning watching on starts the tree's watcher and turning it off stops it, so the flag and the
  // watcher stay in step.
  c.insert(QStringLiteral("WatchFileSystem1"), [this, win] {
    FConfig->WatchFS = win().WatchFileSystem1->isChecked();
    if (FConfig->WatchFS) FParts.Tree->StartWatch();
    else FParts.Tree->Watch().Stop();
  });
  c.insert(QStringLiteral("Logtofile1"), [this, win] {
    FConfig->LogToFile = win().Logtofile1->isChecked();
    FLog->SetActive(FConfig->LogToFile);
  });
  c.insert(QStringLiteral("ShowStats1"), [this] { ShowStats1Click(); });
  c.insert(QStringLiteral("Showconversionresults1"), [this] { Showconversionresults1Click(); });
  // Both performance items run the same handler, which reads only High1's check.
  c.insert(QStringLiteral("High1"), [this] { PerfChangeClick(); });
  c.insert(QStringLiteral("Normal1"), [this] { PerfChangeClick(); });
  c.insert(QStringLiteral("About1"), [this] { About1Click(); });
}

// ---------------------------------------------------------------------------
// Settings shown in the menu.

void TOptionsController::ApplyFromConfig() {
  const TWindowActions& a = FActions->Actions().Window;
  a.AutoConvertPdf1->setChecked(FConfig->AutoConvertPdf);
  a.Moveoriginaltotrash1->setChecked(FConfig->Moveoriginaltotrash);
  a.CleanFilenames1->setChecked(FConfig->CleanFilenames);
  a.WatchFileSystem1->setChecked(FConfig->WatchFS);
  a.Logtofile1->setChecked(FConfig->LogToFile);
  a.ShowStats1->setChecked(FConfig->ShowStats);
  a.Showconversionresults1->setChecked(FConfig->ShowConvResult);
  FParts.Report->setVisible(FConfig->ShowConvResult);
  a.High1->setChecked(FConfig->HighPerf);
  a.Normal1->setChecked(!FConfig->HighPerf);
  // QueueSize 1, 2 and 3 match the small, normal and big items; any other value leaves all three
  // unchecked.
  a.QueueSmall->setChecked(FConfig->QueueSize == 1);
  a.QueueNormal->setChecked(FConfig->QueueSize == 2);
  a.QueueBig->setChecked(FConfig->QueueSize == 3);
  // Pushes the settings just shown to the service and the viewer book.
  SetEngineSwitches();
}

void TOptionsController::ShowStats1Click() {
  FConfig->ShowStats = FActions->Actions().Window.ShowStats1->isChecked();
  FParts.Queue->ShowStatsPanel(FConfig->ShowStats);
}

void TOptionsController::Showconversionresults1Click() {
  FConfig->ShowConvResult = FActions->Actions().Window.Showconversionresults1->isChecked();
  FParts.Report->setVisible(FConfig->ShowConvResult);
}

void TOptionsController::PerfChangeClick() {
  FConfig->HighPerf = FActions->Actions().Window.High1->isChecked();
  // No service exists before StartQueue; the config still changes, and StartQueue reads HighPerf
  // from it.
  if (TConversionService* service = FParts.Queue->Service()) service->SetPerfs(FConfig->HighPerf);
  if (FParts.CaptionChanged) FParts.CaptionChanged();
}

void TOptionsController::ActionCleanFilenameConfigExecute() {
  TFormFilenameCleanerConfig dialog(FParts.Window, CleanerRulesFile(), FParts.Prompts,
                                    TCleanFilename::DefaultRulesFile());
  if (FParts.Prompts) FParts.Prompts->ExecDialog(&dialog);
}

void TOptionsController::ActionCwebpParametersExecute() {
  QString value = FConfig->CwebpParameters;
  // The prompt starts with the current parameters; with no prompts or a cancelled prompt the
  // setting stays as it was.
  if (!FParts.Prompts || !FParts.Prompts->InputQuery(FParts.Window, SCwebpCaption, SCwebpPrompt, value)) return;
  FConfig->CwebpParameters = CleanCwebpParameters(value);
  SetEngineSwitches();
}

void TOptionsController::About1Click() {
  TFormAbout about(FParts.Window, FilenameWithoutExt(QCoreApplication::applicationFilePath()), kMakerUrl,
                   kMakerYears, FParts.Prompts);
  if (FParts.Prompts) FParts.Prompts->ExecDialog(&about);
}

// ---------------------------------------------------------------------------
// The engine's settings and the queue.

TEngineSettings TOptionsController::EngineSettings() const {
  // Built fresh from the config on every call, so a changed option reaches the engine at the next
  // SetEngineSwitches or StartQueue.
  TEngineSettings settings;
  settings.CwebpParams = FConfig->CwebpParameters;
  settings.CleanFilenames = FConfig->CleanFilenames;
  // Notes of book replacements in progress, finished at the next start
  // when a run is killed.
  settings.BookSwap.NoteFolder = LogFolder() + QStringLiteral("/PendingBooks");
  settings.Texts = CurrentUiTexts();
  return settings;
}

void TOptionsController::SetEngineSwitches() {
  const TEngineSettings settings = EngineSettings();
  // Either receiver may be absent, and each is skipped then.
  if (TConversionService* service = FParts.Queue->Service()) service->SetEngineSettings(settings);
  if (FParts.Viewer) FParts.Viewer->SetEngineSettings(settings);
}

void TOptionsController::StartQueue() {
  TConversionSettings settings;
  // FTempPath is the folder PrepareTempFolder chose, so that runs first.
  settings.TempPath = FTempPath;
  settings.QueueSize = FConfig->QueueSize;
  settings.HighPerf = FConfig->HighPerf;
  settings.OperationsThread = true;
  settings.MainThreadContext = FParts.Window;
  settings.Engine = EngineSettings();
  FParts.Queue->Start(settings, FLog);
}

// ---------------------------------------------------------------------------
// The temporary folder.

void TOptionsController::PrepareTempFolder() {
  // The setting when it can be made, else the system's. The program keeps
  // a private folder below it.
  if (!FConfig->TempPath.isEmpty() && !QFileInfo(FConfig->TempPath).isDir()) {
    // A configured folder that cannot be made is cleared from the config itself, so the system's
    // folder is used now and saved later.
    if (!QDir().mkpath(FConfig->TempPath)) FConfig->TempPath.clear();
  }
  SetTempFolderBase(FConfig->TempPath);
  // Book replacements that a killed run left half done are finished or
  // undone before the tree decides anything about those books.
  RecoverBookSwaps(EngineSettings().BookSwap.NoteFolder, FLog);
  // Private folders of runs that were killed hold nothing anyone needs.
  for (const QString& stale : RemoveStaleTempFolders())
    FLog->Log(QStringLiteral("Stripvault stale temporary folder removed : ") + stale);
  try {
    // GetTempFolder may throw; the system's temporary folder, with a trailing slash, is then used
    // and the error is logged.
    FTempPath = GetTempFolder();
  } catch (const std::exception& e) {
    FLog->Log(QStringLiteral("Stripvault temporary folder : ") + QString::fromUtf8(e.what()));
    FTempPath = QDir::tempPath() + QLatin1Char('/');
  }
}

int64_t TOptionsController::FreeSpaceTemp() const {
  QStorageInfo info(FTempPath);
  // 0 when the path does not name a usable volume.
  return info.isValid() ? info.bytesAvailable() : 0;
}

void TOptionsController::SetTempFolder1Click() {
  QString folder = FConfig->TempPath;
  // Opens on the current base; with no prompts or a cancelled choice nothing changes.
  if (!FParts.Prompts || !FParts.Prompts->SelectFolder(FParts.Window, QStringLiteral("Choose Temporary folder"), folder))
    return;
  // The program works in a private folder below the chosen one; one that
  // cannot be made there leaves everything as it was (the error is shown).
  const QString previousBase = FConfig->TempPath;
  SetTempFolderBase(folder);
  QString privateFolder;
  try {
    privateFolder = GetTempFolder();
  } catch (...) {
    privateFolder.clear();
  }
  // A folder that refuses ours makes the helper fall back to the system's.
  if (!privateFolder.startsWith(QDir(folder).absolutePath() + QLatin1Char('/'))) {
    SetTempFolderBase(previousBase);
    throw std::runtime_error(("Cannot create a temporary folder in " + folder).toStdString());
  }
  // The config and FTempPath change only after the check passed.
  FConfig->TempPath = folder;
  FTempPath = privateFolder;
  // The viewer book works in the new folder at once; the conversion
  // machinery keeps the folder it was started with until the next start.
  FParts.Viewer->CloseView();
  FParts.Viewer->CreateBook(FLog, FTempPath, EngineSettings());
  if (FParts.CaptionChanged) FParts.CaptionChanged();
}
