// The options menu, the settings it writes, the UI language and the
// language file of the main window.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/folder_watch.h"
#include "app/form_filename_cleaner_config.h"
#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "engine/cbz.h"
#include "engine/clean_filename.h"
#include "engine/conversion_service.h"
#include "engine/thread_data_pool.h"
#include "foundation/app_folders.h"
#include "foundation/ui_strings.h"
#include "foundation/zip_file.h"
#include "gui_test_support.h"
#include "tests/foundation/scoped_env.h"

namespace {

class OptionsGuiTest : public ::testing::Test {
 protected:
  // Widgets can only be built once a GUI application object exists, so each test makes sure one is
  // there before anything else.
  void SetUp() override { EnsureGuiApplication(); }
  // The form goes first, so it writes its settings and drops its widgets while the sandbox still
  // exists. Resetting the UI strings to the "C" locale keeps the French texts of one test from
  // reaching the next.
  void TearDown() override {
    form.reset();
    InitUiStringsFor(QStringLiteral("C"));
  }
  // The settings file is written before the form is built, because the form reads it while it is
  // constructed. Every test here then checks the state straight after this call.
  void StartForm(const QStringList& Ini) {
    sandbox.WriteIni(Ini);
    form = std::make_unique<TMainForm>(&prompts);
    form->show();
    PumpFor(20);
  }
  // Tests call this only after form.reset(), since the form writes the file as it is destroyed.
  // The open result is not checked: a missing file gives empty text, and the contains() checks
  // then fail.
  QByteArray IniText() {
    QFile f(sandbox.ConfigDir() + QStringLiteral("/Stripvault.ini"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  TGuiSandbox sandbox;
  // Declared before the form, so it is destroyed after it; the form keeps a pointer to these
  // prompts for its whole life.
  TFakePrompts prompts;
  // A unique_ptr, so a test can destroy the window partway through and read the settings it wrote.
  std::unique_ptr<TMainForm> form;
};

TEST_F(OptionsGuiTest, CwebpParametersLoseTheOptionsTheProgramAddsItself) {
  // Each typed line is paired with what must be stored. The program's own options are removed
  // wherever the text appears, then the result is trimmed. For example, "-mtx -q 1" loses "-mt"
  // and keeps "x -q 1", and "-quiet" alone leaves "".
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"-q 80 -mt -quiet", "-q 80"},
      {"  -m 6\t", "-m 6"},
      {"-quiet", ""},
      {"-Quiet -q 90", "-Quiet -q 90"},  // exact case only
      {"-mtx -q 1", "x -q 1"},            // every occurrence of the text goes
  };
  // The typed text is streamed into the failure message, so a failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(CleanCwebpParameters(QLatin1String(c.typed)), QLatin1String(c.stored)) << c.typed;

  // With no CwebpParam key in the settings, the engine starts from "-q 75".
  StartForm({QStringLiteral("WatchFS=0")});
  EXPECT_EQ(form->Service()->EngineSettings().CwebpParams, QStringLiteral("-q 75"));
  // The queued answer is returned by the input prompt that the action opens.
  prompts.InputAnswers = {QStringLiteral("-q 80 -mt -quiet")};
  Part<QAction>(form, "ActionCwebpParameters")->trigger();
  // The cleaned value must reach all three holders: the configuration, the conversion service and
  // the viewer book. Changing only one would leave conversions and viewer edits using different
  // parameters.
  EXPECT_EQ(form->Config()->CwebpParameters, QStringLiteral("-q 80"));
  EXPECT_EQ(form->Service()->EngineSettings().CwebpParams, QStringLiteral("-q 80"));
  EXPECT_EQ(form->ViewerBook()->EngineSettings().CwebpParams, QStringLiteral("-q 80"));
  Part<QAction>(form, "ActionCwebpParameters")->trigger();  // cancelled: nothing changes
  EXPECT_EQ(form->Config()->CwebpParameters, QStringLiteral("-q 80"));
  form.reset();
  // The setting is saved under the key CwebpParam, not CwebpParameters.
  EXPECT_TRUE(IniText().contains("CwebpParam=-q 80"));
}

// A fresh configuration holds no rules file of its own: the dialog shows the
// shipped rules the cleaner uses, and OK without a change keeps them.
TEST_F(OptionsGuiTest, CleanerRulesDialogShowsTheShippedRulesAndOkKeepsThem) {
  // Both preconditions together make the dialog fall back to the shipped rules. A leftover user
  // file would make the test measure something else.
  ASSERT_TRUE(QFile::exists(TCleanFilename::DefaultRulesFile())) << TCleanFilename::DefaultRulesFile().toStdString();
  ASSERT_FALSE(QFile::exists(TCleanFilename::UserRulesFile()));
  const QString name = QStringLiteral("Blake and Mortimer 01 scan c2c");
  const QString cleaned = TCleanFilename().CleanName(name);
  // The name must change when cleaned; otherwise the comparison at the end would pass even if the
  // saved rules were empty.
  ASSERT_NE(cleaned, name);
  StartForm({QStringLiteral("WatchFS=0")});
  QStringList words;
  int ticked = 0;
  // Any other dialog is rejected. For the cleaner dialog, its keyword list and ticked boxes are
  // read before OK, and its own result is handed back to the form.
  prompts.OnDialog = [&](QDialog* d) {
    auto* dialog = dynamic_cast<TFormFilenameCleanerConfig*>(d);
    if (!dialog) return int(QDialog::Rejected);
    for (int i = 0; i < dialog->lbKeywords->count(); ++i) words << dialog->lbKeywords->item(i)->text();
    for (QCheckBox* box : {dialog->cbRmDots, dialog->cbRmDashes, dialog->cbRmUnderscores, dialog->cbRmParenthesis})
      ticked += box->isChecked() ? 1 : 0;
    dialog->btnOk->click();
    return dialog->result();
  };
  Part<QAction>(form, "ActionCleanFilenameConfig")->trigger();
  EXPECT_EQ(words, (QStringList{QStringLiteral("scan"), QStringLiteral("c2c"), QStringLiteral("webrip")}));
  EXPECT_EQ(ticked, 4);
  // OK writes the user rules file even when nothing was changed.
  EXPECT_TRUE(QFile::exists(TCleanFilename::UserRulesFile()));
  // A new cleaner is built after the save, so it reads the user file. The same cleaned name shows
  // the saved rules match the shipped ones.
  EXPECT_EQ(TCleanFilename().CleanName(name), cleaned);
}

// A fresh account: no settings folder yet. The rules and the dialog's
// strings are written at once (the folder is made for them), and the
// settings at close beside them.
TEST_F(OptionsGuiTest, CleanerRulesAreSavedFromAnEmptyHome) {
  QTemporaryDir home;
  // HOME points at an empty folder. Both other variables are emptied, so the settings folder is
  // derived from HOME alone, as the next assert confirms.
  ScopedEnv homeVar("HOME", QFile::encodeName(home.path()));
  ScopedEnv configVar("XDG_CONFIG_HOME", QByteArray());
  ScopedEnv overrideVar("STRIPVAULT_CONFIG_DIR", QByteArray());
  const QString folder = home.path() + QStringLiteral("/.config/stripvault");
  ASSERT_EQ(ConfigFolder(), folder);
  ASSERT_FALSE(QFileInfo::exists(folder));

  prompts.FolderAnswer = sandbox.Library();  // the first start's question
  // StartForm is not used because it would write a settings file into the sandbox. This test needs
  // a start with no settings at all.
  form = std::make_unique<TMainForm>(&prompts);
  form->show();
  PumpFor(20);
  QString error;
  prompts.OnDialog = [&](QDialog* d) {
    auto* dialog = dynamic_cast<TFormFilenameCleanerConfig*>(d);
    if (!dialog) return int(QDialog::Rejected);
    // An exception thrown from a button click is caught inside the hook and kept as text. The
    // check below then reports its message instead of failing inside the dialog.
    try {
      dialog->btnSaveStrings->click();
      dialog->btnOk->click();
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    return dialog->result();
  };
  Part<QAction>(form, "ActionCleanFilenameConfig")->trigger();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/FilenameCleaningConfig.xml")).isFile());
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/TFormFilenameCleanerConfig.ENU.xml")).isFile());
  form.reset();
  // The settings file appears only once the form is destroyed, in the folder the rules save
  // created.
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Stripvault.ini")).isFile());
}

TEST_F(OptionsGuiTest, MenuItemsMirrorAndChangeTheSettings) {
  StartForm({QStringLiteral("WatchFS=0"), QStringLiteral("ShowStats=0"), QStringLiteral("CleanFilenames=1"),
             QStringLiteral("HighPerf=1"), QStringLiteral("Moveoriginaltotrash=1")});
  // Each menu item's check mark is set from the settings file at start-up.
  EXPECT_TRUE(Part<QAction>(form, "CleanFilenames1")->isChecked());
  EXPECT_TRUE(form->Service()->EngineSettings().CleanFilenames);
  EXPECT_TRUE(Part<QAction>(form, "Moveoriginaltotrash1")->isChecked());
  EXPECT_TRUE(Part<QAction>(form, "High1")->isChecked());
  EXPECT_FALSE(Part<QWidget>(form, "pnlStats")->isVisible());
  EXPECT_FALSE(Part<QTimer>(form, "TimerStats")->isActive());

  // Showing the statistics both reveals the panel and starts its timer. Hiding the panel alone
  // would leave the timer running.
  Part<QAction>(form, "ShowStats1")->trigger();
  EXPECT_TRUE(Part<QWidget>(form, "pnlStats")->isVisible());
  EXPECT_TRUE(Part<QTimer>(form, "TimerStats")->isActive());
  // Turning the option off must reach both the conversion service and the viewer book.
  Part<QAction>(form, "CleanFilenames1")->trigger();
  EXPECT_FALSE(form->Service()->EngineSettings().CleanFilenames);
  EXPECT_FALSE(form->ViewerBook()->EngineSettings().CleanFilenames);
  // The "show" item changes the setting and the panel. The "view" item that follows only hides the
  // panel, so ShowConvResult stays true.
  Part<QAction>(form, "Showconversionresults1")->trigger();
  EXPECT_TRUE(Part<QWidget>(form, "pnlReport")->isVisible());
  Part<QAction>(form, "Viewconversionresults1")->trigger();  // the view item leaves the setting alone
  EXPECT_FALSE(Part<QWidget>(form, "pnlReport")->isVisible());
  EXPECT_TRUE(form->Config()->ShowConvResult);

  // The expected counts come from the same WantedThreads function, so the test holds on any
  // machine. If hardware_concurrency reports 0, both sides are computed from 0.
  const int processors = int(std::thread::hardware_concurrency());
  EXPECT_EQ(form->Service()->EncodingThreadCount(), TThreadDataPool::WantedThreads(true, processors));
  Part<QAction>(form, "Normal1")->trigger();
  EXPECT_FALSE(form->Config()->HighPerf);
  EXPECT_EQ(form->Service()->EncodingThreadCount(), TThreadDataPool::WantedThreads(false, processors));
  // The window title is rebuilt with the new thread count.
  EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("%1 Encoding threads").arg(form->Service()->EncodingThreadCount())));

  form.reset();
  const QByteArray ini = IniText();
  EXPECT_TRUE(ini.contains("ShowStats=1"));
  EXPECT_TRUE(ini.contains("CleanFilenames=0"));
  EXPECT_TRUE(ini.contains("HighPerf=0"));
}

TEST_F(OptionsGuiTest, WatchOptionStartsAndStopsTheWatch) {
  // DefaultPath gives the tree a root to watch. With WatchFS=0 the watch starts stopped, and each
  // trigger toggles it.
  StartForm({QStringLiteral("DefaultPath=") + sandbox.Library(), QStringLiteral("WatchFS=0")});
  EXPECT_FALSE(form->Tree()->Watch().Running());
  Part<QAction>(form, "WatchFileSystem1")->trigger();
  EXPECT_TRUE(form->Tree()->Watch().Running());
  Part<QAction>(form, "WatchFileSystem1")->trigger();
  EXPECT_FALSE(form->Tree()->Watch().Running());
}

TEST_F(OptionsGuiTest, TemporaryFolderThatCannotBeMadeIsDropped) {
  // No folder can be made under /proc. The stored path is therefore cleared at load, and the form
  // falls back to a temporary folder elsewhere.
  StartForm({QStringLiteral("WatchFS=0"), QStringLiteral("TempPath=/proc/stripvault-cannot-exist")});
  EXPECT_TRUE(form->Config()->TempPath.isEmpty());
  EXPECT_FALSE(form->TempPath().startsWith(QStringLiteral("/proc")));

  QTemporaryDir chosen;
  prompts.FolderAnswer = chosen.path();
  Part<QAction>(form, "SetTempFolder1")->trigger();
  EXPECT_EQ(prompts.FolderTitles.last(), QStringLiteral("Choose Temporary folder"));
  ASSERT_NE(form->ViewerBook(), nullptr);
  // The form works in a "stripvault" subfolder of the chosen folder, and the viewer book is given
  // that same path.
  EXPECT_TRUE(form->TempPath().startsWith(chosen.path() + QStringLiteral("/stripvault")));
  EXPECT_EQ(form->ViewerBook()->TempFolder(), form->TempPath());
  EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("Temp : \"") + form->TempPath() + QStringLiteral("\"")))
      << form->windowTitle().toStdString();
  const QString kept = form->TempPath();
  prompts.FolderAnswer = QStringLiteral("/proc");  // no folder can be made there
  // This attempt fails, so an information box is shown and everything from the earlier choice is
  // kept.
  Part<QAction>(form, "SetTempFolder1")->trigger();
  EXPECT_EQ(prompts.Infos.size(), 1);
  EXPECT_EQ(form->TempPath(), kept);
  // The configuration stores the folder the user chose, not the subfolder made inside it.
  EXPECT_EQ(form->Config()->TempPath, chosen.path());
  form.reset();
  EXPECT_TRUE(IniText().contains(("TempPath=" + chosen.path()).toUtf8()));
}

TEST_F(OptionsGuiTest, FrenchTextsAndALanguageFileRetitleTheWindow) {
  // The locale selects the French strings and the abbreviation "FRA", which names the language
  // file below.
  InitUiStringsFor(QStringLiteral("fr_FR.UTF-8"));
  ASSERT_EQ(SLanguageAbbrev, QStringLiteral("FRA"));
  QFile lng(sandbox.ConfigDir() + QStringLiteral("/TMainForm.FRA.xml"));
  ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
  // Elements are matched by object name. The file includes a panel entry, an unknown name, and an
  // element with no Value attribute, so the form must cope with each of these without failing.
  lng.write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XmlDoc>\n"
      "  <btnSearch Value=\"Chercher\"/>\n"
      "  <pnlTreeView Value=\"ignored panel\"/>\n"
      "  <ActionRefresh Value=\"Actualiser\"/>\n"
      "  <Label1 Value=\"Fichiers en attente :\"/>\n"
      "  <NoSuchThing Value=\"x\"/>\n"
      "  <ShowStats1/>\n"
      "</XmlDoc>\n");
  lng.close();
  // The language file is written before the form exists, because the form applies it as it is
  // built.
  StartForm({QStringLiteral("WatchFS=0"), QStringLiteral("ShowStats=1")});

  // The title and the queue label come from the French strings, not from the file.
  EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("(Dossier : \"\" - Temporaire : \"")))
      << form->windowTitle().toStdString();
  EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("Threads d'encodage)")));
  EXPECT_EQ(Part<QLabel>(form, "lblFilesInQueue")->text(), QStringLiteral("Fichiers à traiter : Zip:0   Rar:0   Pdf:0"));
  EXPECT_EQ(Part<QPushButton>(form, "btnSearch")->text(), QStringLiteral("Chercher"));
  // The button is resized to its translated caption: the text's advance plus 16.
  EXPECT_EQ(Part<QPushButton>(form, "btnSearch")->width(), QFontMetrics(Part<QPushButton>(form, "btnSearch")->font()).horizontalAdvance("Chercher") + 16);
  EXPECT_EQ(Part<QAction>(form, "ActionRefresh")->text(), QStringLiteral("Actualiser"));
  EXPECT_EQ(Part<QLabel>(form, "Label1")->text(), QStringLiteral("Fichiers en attente :"));
  EXPECT_EQ(Part<QAction>(form, "ShowStats1")->text(), QString());  // no attribute: empty caption

  // The screenshot goes to the build folder, and its path is printed so it can be inspected after
  // the run.
  const QString shot = QStringLiteral(SV_BINARY_DIR "/stripvault_french.png");
  ASSERT_TRUE(form->grab().save(shot));
  std::printf("screenshot: %s\n", qPrintable(shot));
}

// With the "C" strings restored by TearDown and no language file present, the designed captions
// stay as they are.
TEST_F(OptionsGuiTest, EnglishWithoutALanguageFileKeepsTheDesignedCaptions) {
  StartForm({QStringLiteral("WatchFS=0")});
  EXPECT_EQ(Part<QPushButton>(form, "btnSearch")->text(), QStringLiteral("Search"));
  EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("(Path : \"\" - Temp : \"")));
}

TEST_F(OptionsGuiTest, ExceptionsOfActionsEndInTheInformationBox) {
  StartForm({QStringLiteral("WatchFS=0")});
  // RunAction catches the exception and shows it in the information box. The expected text below
  // is matched exactly, including its spelling and the "\r\n" before the message.
  form->RunAction([] { throw std::runtime_error("disk on fire"); });
  ASSERT_EQ(prompts.Infos.size(), 1);
  EXPECT_EQ(prompts.Infos.first(), QStringLiteral("An error has occured : \r\ndisk on fire"));
}

TEST_F(OptionsGuiTest, TheLogRecordsStartAndStop) {
  // Logging to a file is turned on from the settings.
  StartForm({QStringLiteral("WatchFS=0"), QStringLiteral("LogToFile=1")});
  EXPECT_TRUE(Part<QAction>(form, "Logtofile1")->isChecked());
  const QString folder = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) + QStringLiteral("/stripvault");
  form.reset();  // the log's last holder archives its files
  QByteArray all;
  // Every file under the log folder is searched, including subfolders. Zip archives are read entry
  // by entry and plain files whole, so a line is found whether it was archived or not.
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    if (f.endsWith(QStringLiteral(".zip"))) {
      TZipFile zip;
      zip.Open(f, zmRead);
      for (int i = 0; i < zip.FileCount(); ++i) {
        QByteArray bytes;
        zip.Read(i, bytes);
        all += bytes;
      }
    } else {
      QFile file(f);
      file.open(QIODevice::ReadOnly);
      all += file.readAll();
    }
  }
  // Each line must appear somewhere in the combined text, in any file and in any order.
  for (const char* line : {"Stripvault Started.", "Stripvault Form created.", "TMainForm Creating WorkerThread 1",
                           "TCbzWorkerThread Stopping WorkerThread 2", "Stripvault Form Destroyed..",
                           "Stripvault Stopped.."})
    EXPECT_TRUE(all.contains(line)) << line;
}

}  // namespace
