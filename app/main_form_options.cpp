// The "Options" menu of the main window, its commands and the small dialogs
// it opens.
#include <stdexcept>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>

#include "app/form_about.h"
#include "app/form_filename_cleaner_config.h"
#include "app/actions_view.h"
#include "app/folder_watch.h"
#include "app/main_form.h"
#include "app/queue_controller.h"
#include "app/report_view.h"
#include "app/main_form_internal.h"
#include "app/user_prompts.h"
#include "foundation/app_folders.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/ui_strings.h"

namespace {
const QString kMakerUrl = QStringLiteral("https://stripvault.example.org/");
const QString kMakerYears = QStringLiteral("Stripvault developers 2019-2026");
}  // namespace

// Example: "  -q 80 -mt -quiet " loses "-mt", then "-quiet", then the blanks at both ends, giving
// "-q 80".
QString CleanCwebpParameters(QString Text) {
  if (Text.contains(QStringLiteral("-mt"))) Text.remove(QStringLiteral("-mt"));
  Text.remove(QStringLiteral("-quiet"));
  // Any code point up to 32 counts as blank, so spaces, tabs and line breaks are trimmed, but only
  // at the two ends.
  auto blank = [](QChar c) { return c.unicode() <= 32; };
  qsizetype b = 0, e = Text.size();
  while (b < e && blank(Text[b])) ++b;
  while (e > b && blank(Text[e - 1])) --e;
  return Text.mid(b, e - b);
}

// ---------------------------------------------------------------------------
// Settings shown in the menu.

void TMainForm::ApplyOptionsFromConfig() {
  const TWindowActions& a = FActions->Actions().Window;
  a.AutoConvertPdf1->setChecked(FConfig->AutoConvertPdf);
  a.Moveoriginaltotrash1->setChecked(FConfig->Moveoriginaltotrash);
  a.CleanFilenames1->setChecked(FConfig->CleanFilenames);
  a.WatchFileSystem1->setChecked(FConfig->WatchFS);
  a.Logtofile1->setChecked(FConfig->LogToFile);
  a.ShowStats1->setChecked(FConfig->ShowStats);
  a.Showconversionresults1->setChecked(FConfig->ShowConvResult);
  // The panel follows the setting at once, not only its menu check.
  pnlReport->setVisible(FConfig->ShowConvResult);
  a.High1->setChecked(FConfig->HighPerf);
  a.Normal1->setChecked(!FConfig->HighPerf);
  // QueueSize 1, 2 and 3 check small, normal and big; any other value leaves all three unchecked.
  a.QueueSmall->setChecked(FConfig->QueueSize == 1);
  a.QueueNormal->setChecked(FConfig->QueueSize == 2);
  a.QueueBig->setChecked(FConfig->QueueSize == 3);
  // The same call follows later changes to filename cleaning and to the encoder parameters.
  SetEngineSwitches();
}

void TMainForm::AutoConvertPdf1Click() {
  FConfig->AutoConvertPdf = FActions->Actions().Window.AutoConvertPdf1->isChecked();
}

void TMainForm::Moveoriginaltotrash1Click() {
  FConfig->Moveoriginaltotrash = FActions->Actions().Window.Moveoriginaltotrash1->isChecked();
}

void TMainForm::CleanFilenames1Click() {
  FConfig->CleanFilenames = FActions->Actions().Window.CleanFilenames1->isChecked();
  SetEngineSwitches();
}

void TMainForm::WatchFileSystem1Click() {
  FConfig->WatchFS = FActions->Actions().Window.WatchFileSystem1->isChecked();
  // Turning watching on starts it through the tree controller; turning it off stops the tree's
  // watch.
  if (FConfig->WatchFS) FTree->StartWatch();
  else FTree->Watch().Stop();
}

void TMainForm::Logtofile1Click() {
  FConfig->LogToFile = FActions->Actions().Window.Logtofile1->isChecked();
  FLog->SetActive(FConfig->LogToFile);
}

void TMainForm::ShowStats1Click() {
  FConfig->ShowStats = FActions->Actions().Window.ShowStats1->isChecked();
  FQueue->ShowStatsPanel(FConfig->ShowStats);
}

void TMainForm::Showconversionresults1Click() {
  FConfig->ShowConvResult = FActions->Actions().Window.Showconversionresults1->isChecked();
  pnlReport->setVisible(FConfig->ShowConvResult);
}

void TMainForm::PerfChangeClick() {
  // High1 alone decides: checked means high performance, unchecked means normal.
  FConfig->HighPerf = FActions->Actions().Window.High1->isChecked();
  SetPerfs(FConfig->HighPerf);
  UpdateCaption();
}

void TMainForm::ActionCleanFilenameConfigExecute() {
  TFormFilenameCleanerConfig dialog(this, CleanerRulesFile(), FPrompts);
  if (FPrompts) FPrompts->ExecDialog(&dialog);
}

void TMainForm::ActionCwebpParametersExecute() {
  QString value = FConfig->CwebpParameters;
  // Cancelling, or having no prompts object, leaves the parameters as they were.
  if (!FPrompts || !FPrompts->InputQuery(this, SCwebpCaption, SCwebpPrompt, value)) return;
  FConfig->CwebpParameters = CleanCwebpParameters(value);
  SetEngineSwitches();
}

void TMainForm::SetTempFolder1Click() {
  QString folder = FConfig->TempPath;
  if (!FPrompts || !FPrompts->SelectFolder(this, QStringLiteral("Choose Temporary folder"), folder)) return;
  // The program works in a private folder below the chosen one; one that
  // cannot be made there leaves everything as it was (the error is shown).
  const QString previousBase = FConfig->TempPath;
  // The new base is set first because GetTempFolder builds the private folder from it.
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
  FConfig->TempPath = folder;
  FTempPath = privateFolder;
  // The viewer book works in the new folder at once; the conversion
  // machinery keeps the folder it was started with until the next start.
  FViewerCtl->CloseView();
  FViewerCtl->CreateBook(FLog, FTempPath, EngineSettings());
  UpdateCaption();
}

void TMainForm::About1Click() {
  TFormAbout about(this, FilenameWithoutExt(QCoreApplication::applicationFilePath()), kMakerUrl, kMakerYears,
                   FPrompts);
  if (FPrompts) FPrompts->ExecDialog(&about);
}
