// The main window's start-up, tree fill, per-file decision, watch, tree
// actions and shut-down, offscreen.
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "foundation/ui_strings.h"
#include "foundation/zip_file.h"
#include "gui_test_support.h"

namespace {

class MainFormGuiTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }

  std::unique_ptr<TMainForm> NewForm() {
    auto form = std::make_unique<TMainForm>(&prompts);
    form->resize(1100, 700);
    form->show();
    return form;
  }

  // Fills the library with one book of every kind the decision tells apart.
  void MakeMixedLibrary() {
    const QString lib = sandbox.Library();
    QDir(lib).mkpath(QStringLiteral("Series A"));
    WriteConvertedBook(lib + QStringLiteral("/Series A/Done 2.cbz"), 2);
    WriteConvertedBook(lib + QStringLiteral("/Series A/Done 10.cbz"), 12);
    ASSERT_FALSE(FixtureBook(QStringLiteral("test.cbr")).isEmpty()) << "fixture books missing";
    QFile::copy(FixtureBook(QStringLiteral("test.cbr")), lib + QStringLiteral("/Rar book.cbr"));
    // A 7z container under a book extension the search looks for.
    QFile::copy(FixtureBook(QStringLiteral("test.cb7")), lib + QStringLiteral("/Seven book.cbr"));
    WriteForeignBook(lib + QStringLiteral("/Foreign.zip"), 2);
    QFile bad(lib + QStringLiteral("/Not a book.cbz"));
    bad.open(QIODevice::WriteOnly);
    bad.write("just some text, not an archive");
  }

  QStringList TreeTexts(QTreeWidgetItem* node = nullptr, const QString& indent = QString()) {
    QStringList out;
    QTreeWidget* tree = form->TreeView1;
    const int n = node ? node->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
      QTreeWidgetItem* c = node ? node->child(i) : tree->topLevelItem(i);
      out << indent + c->text(0);
      out << TreeTexts(c, indent + QStringLiteral("  "));
    }
    return out;
  }

  TGuiSandbox sandbox;
  TFakePrompts prompts;
  std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormGuiTest, WithoutAFolderTheWindowAsksForOne) {
  sandbox.WriteIni({QStringLiteral("WatchFS=0")});
  form = NewForm();
  ASSERT_TRUE(PumpUntil([&] { return !prompts.FolderTitles.isEmpty(); }, 3000));
  EXPECT_EQ(prompts.FolderTitles.first(), QStringLiteral("Choose folder..."));
  EXPECT_EQ(form->FillCount(), 0);
  EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Stripvault (1.0.0.0) (Path : \"\"")))
      << form->windowTitle().toStdString();
  EXPECT_FALSE(form->ActionRefresh->isEnabled());
}

TEST_F(MainFormGuiTest, ChosenFolderIsFilledAndCanBecomeTheDefault) {
  sandbox.WriteIni({QStringLiteral("WatchFS=0")});
  WriteConvertedBook(sandbox.Library() + QStringLiteral("/One.cbz"), 3);
  prompts.FolderAnswer = sandbox.Library();
  form = NewForm();
  ASSERT_TRUE(PumpUntil([&] { return form->FillCount() == 1 && !form->InFill(); }));
  EXPECT_EQ(form->Path(), sandbox.Library());
  EXPECT_TRUE(TreeTexts().join(QLatin1Char('|')).contains(QStringLiteral("One.cbz")));
  form->ActionSetDefaultPath->trigger();
  form.reset();  // saves the settings
  QFile ini(sandbox.ConfigDir() + QStringLiteral("/Stripvault.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains(("DefaultPath=" + sandbox.Library()).toUtf8()));
}

TEST_F(MainFormGuiTest, FillShowsConvertedBooksQueuesOthersAndReportsTheRest) {
  MakeMixedLibrary();
  sandbox.WriteIni({QStringLiteral("DefaultPath=") + sandbox.Library(), QStringLiteral("WatchFS=0"),
                    QStringLiteral("ShowStats=1")});
  form = NewForm();
  ASSERT_TRUE(PumpUntil([&] { return form->FillCount() == 1 && !form->InFill(); }));

  // Books in natural order under their folder; nothing else has a node.
  const QStringList texts = TreeTexts();
  const int folder = int(texts.indexOf(QRegularExpression(QStringLiteral("^ *Series A$"))));
  ASSERT_GE(folder, 0) << texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(texts[folder + 1].trimmed() == QStringLiteral("Done 2.cbz"));
  EXPECT_TRUE(texts[folder + 2].trimmed() == QStringLiteral("Done 10.cbz"));
  for (const char* absent : {"Rar book.cbr", "Seven book.cbr", "Foreign.zip", "Not a book.cbz"})
    EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QLatin1String(absent))) << absent;

  QStringList queued = form->JobFilenames();
  queued.sort();
  const QString lib = sandbox.Library();
  EXPECT_EQ(queued, QStringList({lib + "/Foreign.zip", lib + "/Rar book.cbr", lib + "/Seven book.cbr"}));

  ASSERT_EQ(prompts.DialogTexts.size(), 1);
  EXPECT_EQ(prompts.DialogTexts.first(), lib + QStringLiteral("/Not a book.cbz"));

  form->TimerStatsTimer();
  EXPECT_EQ(form->lblFilesInQueue->text(), QStringLiteral("Files to process : Zip:1   Rar:1   Pdf:0"));
  EXPECT_EQ(form->lbQueue->count(), 3);

  const QString shot = QStringLiteral(SV_BINARY_DIR "/stripvault_tree_fill.png");
  ASSERT_TRUE(form->grab().save(shot));
  std::printf("screenshot: %s\n", qPrintable(shot));
}

TEST_F(MainFormGuiTest, ConvertedBookTestFollowsCommentAndFirstPageName) {
  const QString lib = sandbox.Library();
  struct Case {
    const char* name;
    QStringList entries;
    QString comment;
    bool converted;
  } cases[] = {
      {"twelve", {}, "Created using Stripvault version 9", true},
      {"short name", {}, "Created using Stripvault version 9", false},
      {"no comment", {"1.webp", "2.webp"}, "", false},
      {"other comment", {"1.webp", "2.webp"}, "Created using Stripvaul", false},
      {"jpeg first", {"1.jpg", "2.webp"}, "Created using Stripvault", false},
      {"empty", {}, "", true},
  };
  for (int i = 1; i <= 12; ++i) {
    cases[0].entries << QStringLiteral("%1.webp").arg(i, 2, 10, QLatin1Char('0'));
    cases[1].entries << QStringLiteral("%1.webp").arg(i);  // 1.webp among 12 entries
  }
  for (const Case& c : cases) {
    const QString path = lib + "/" + c.name + ".cbz";
    {
      TZipFile zip;
      zip.Open(path, zmWrite);
      for (const QString& e : c.entries) zip.Add(QByteArray("x"), e, TZipFile::kStored);
      zip.SetComment(c.comment);
      zip.Close();
    }
    TZipFile zip;
    zip.Open(path, zmRead);
    EXPECT_EQ(IsConvertedBook(zip), c.converted) << c.name;
  }
  EXPECT_EQ(ArcTypeOfFile(FixtureBook("test.cbr")), arcRar);
  EXPECT_EQ(ArcTypeOfFile(FixtureBook("test.cb7")), arc7Zip);
  EXPECT_EQ(ArcTypeOfFile(FixtureBook("test.pdf")), arcPdf);
  EXPECT_EQ(ArcTypeOfFile(lib + "/missing.cbz"), arcUnknown);
}

}  // namespace
