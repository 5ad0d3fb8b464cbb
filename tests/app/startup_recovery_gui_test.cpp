// What a killed run left behind is put right at the next start, before the
// tree decides anything: a book replacement left half done, and the
// private temporary folder of the killed run.
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/main_form.h"
#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "foundation/app_folders.h"
#include "gui_test_support.h"

namespace {

QStringList TreeTexts(QTreeWidget* Tree) {
  QStringList out;
  for (QTreeWidgetItemIterator it(Tree); *it; ++it) out << (*it)->text(0);
  return out;
}

TEST(StartUpRecovery, AKilledReplacementIsFinishedBeforeTheFill) {
  EnsureGuiApplication();
  TGuiSandbox sandbox;
  TFakePrompts prompts;
  const QString lib = sandbox.Library();
  const QString tempBase = sandbox.ConfigDir() + QStringLiteral("/temp");
  QDir().mkpath(tempBase);

  // A run killed after the source was set aside: the complete new book
  // waits beside "book.cbz.old" under its temporary name.
  WriteForeignBook(lib + QStringLiteral("/book.cbz"), 2);
  WriteConvertedBook(sandbox.ConfigDir() + QStringLiteral("/new.cbz"), 2);
  {
    TBookSwapOptions options;
    options.NoteFolder = LogFolder() + QStringLiteral("/PendingBooks");
    TBookSwap swap(lib + QStringLiteral("/book.cbz"), lib + QStringLiteral("/book.cbz"), nullptr, options);
    swap.Stage(sandbox.ConfigDir() + QStringLiteral("/new.cbz"));
    ASSERT_TRUE(QFile::rename(lib + QStringLiteral("/book.cbz"), lib + QStringLiteral("/book.cbz.old")));
    swap.Keep();  // the process ends here
  }
  // The killed run's private temporary folder, its lock free.
  const QString stale = tempBase + QStringLiteral("/stripvault-Kil1ed");
  QDir().mkpath(stale);
  for (const char* name : {"/.lock", "/Cbz1.tmp.cbz"}) {
    QFile f(stale + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  sandbox.WriteIni({QStringLiteral("DefaultPath=") + lib, QStringLiteral("WatchFS=0"),
                    QStringLiteral("TempPath=") + tempBase});
  auto form = std::make_unique<TMainForm>(&prompts);
  form->show();
  ASSERT_TRUE(PumpUntil([&] { return form->Tree()->FillCount() == 1 && !form->Tree()->InFill(); }));

  // The book has its name and is shown as converted; nothing is queued.
  EXPECT_TRUE(IsConvertedBook(lib + QStringLiteral("/book.cbz")));
  EXPECT_TRUE(TreeTexts(Part<TFolderTree>(form, "TreeView1")).contains(QStringLiteral("book.cbz")));
  EXPECT_EQ(form->Queue()->JobFilenames(), QStringList());
  EXPECT_EQ(QDir(lib).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({QStringLiteral("book.cbz"), QStringLiteral("book.cbz.old")}));
  EXPECT_EQ(QDir(LogFolder() + QStringLiteral("/PendingBooks")).entryList(QDir::Files), QStringList());
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_TRUE(form->TempPath().startsWith(tempBase + QStringLiteral("/stripvault-")));
  form.reset();
}

}  // namespace
