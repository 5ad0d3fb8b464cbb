// A conversion killed (SIGKILL) at any moment, then the start-up recovery:
// every book is present under its name, converted completely or original.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "engine/book_swap.h"
#include "engine/cbz.h"
#include "foundation/zip_file.h"
#include "pipeline_test_support.h"

namespace {

// The driver program built beside the tests; SV_BINARY_DIR comes from the build.
QString Driver() { return QStringLiteral(SV_BINARY_DIR "/bin/convert_book"); }

// A library book, with its original bytes kept to tell after recovery whether it was converted or
// left as it was.
struct TBook {
  QString Name;
  int Pages;
  QByteArray Original;
};

class ConversionKill : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo(Driver()).isExecutable()) GTEST_SKIP() << "the test driver is not built: " << Driver().toStdString();
  }

  // A fresh library of two foreign books.
  void MakeLibrary() {
    // All three folders are emptied and remade so each case starts clean.
    for (const QString& d : {QStringLiteral("library"), QStringLiteral("tmp"), QStringLiteral("notes")}) {
      QDir(scratch.Path(d)).removeRecursively();
      QDir().mkpath(scratch.Path(d));
    }
    books.clear();
    // Two books of PNG pages, 3 and 2 pages long, with seeds starting at 1.
    for (const auto& [name, pages] : {std::pair{QStringLiteral("first.cbz"), 3}, std::pair{QStringLiteral("second.cbz"), 2}}) {
      std::vector<std::pair<QString, QByteArray>> entries;
      for (int p = 0; p < pages; ++p)
        entries.emplace_back(QString::number(p) + QStringLiteral(".png"), PngBytes(TestImage(24, 32, p + 1)));
      MakeZip(Library(name), entries);
      books.push_back({name, pages, ReadAll(Library(name))});
    }
  }
  QString Library(const QString& name = QString()) const {
    return name.isEmpty() ? scratch.Path("library") : scratch.Path("library/" + name);
  }

  // Starts the driver; with a step the driver kills itself there.
  void Start(QProcess& p, const QString& step, const QStringList& options) {
    // Arguments in order: temporary folder, notes folder, the step at which to die, the options,
    // then every library book.
    QStringList args = {scratch.Path("tmp"), scratch.Path("notes"), step};
    args << options;
    for (const TBook& b : books) args << Library(b.Name);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(Driver(), args);
    ASSERT_TRUE(p.waitForStarted(10000));
  }

  // What a restart does first, then the checks. Returns how many books
  // ended converted.
  int RecoverAndCheck(bool trash, const std::string& when) {
    // Recovery runs on the notes folder and must consume every note there.
    RecoverBookSwaps(scratch.Path("notes"), nullptr);
    EXPECT_EQ(QDir(scratch.Path("notes")).entryList(QDir::Files), QStringList()) << when;
    int converted = 0;
    for (const TBook& b : books) {
      const QString path = Library(b.Name);
      EXPECT_TRUE(QFileInfo::exists(path)) << when << ": " << b.Name.toStdString() << " has lost its name";
      if (!QFileInfo::exists(path)) continue;
      // A book left unchanged must also have no .old file beside it.
      if (ReadAll(path) == b.Original) {
        EXPECT_FALSE(QFileInfo::exists(path + ".old")) << when;
        continue;
      }
      ++converted;
      TZipFile zip;
      zip.Open(path, zmRead);
      // A converted book must pass IsConvertedBook, have one entry per original page, and read
      // every entry without a CRC error.
      EXPECT_TRUE(IsConvertedBook(zip)) << when << ": " << b.Name.toStdString();
      EXPECT_EQ(zip.FileCount(), b.Pages) << when << ": " << b.Name.toStdString();
      for (int i = 0; i < zip.FileCount(); ++i) {
        QByteArray page;
        EXPECT_NO_THROW(zip.Read(i, page)) << when;  // every CRC holds
      }
      zip.Close();
      // With --trash the original is not expected as .old beside the book; without it, the .old
      // file must equal the original bytes.
      if (!trash) {
        EXPECT_EQ(ReadAll(path + ".old"), b.Original) << when;
      }
    }
    // Nothing of the replacement is left beside the books.
    EXPECT_EQ(QDir(Library()).entryList({QStringLiteral(".stripvault-*")}, QDir::Files | QDir::Hidden), QStringList())
        << when;
    return converted;
  }

  TScratch scratch;
  std::vector<TBook> books;
};

TEST_F(ConversionKill, AtEachStepOfPuttingTheBookInPlace) {
  struct TCase {
    const char* Step;
    QStringList Options;
    // Killed at note, copying or staged, no book ends converted. At aside or placed, one book
    // does, so that book has already passed the point recovery completes.
    int Converted;  // books converted after the recovery
  };
  const TCase cases[] = {
      {"note", {}, 0},
      {"staged", {}, 0},
      {"aside", {}, 1},
      {"placed", {}, 1},
      {"note", {"--copy"}, 0},
      {"copying", {"--copy"}, 0},
      {"staged", {"--copy"}, 0},
      {"aside", {"--copy"}, 1},
      {"placed", {"--copy"}, 1},
      {"staged", {"--copy", "--trash"}, 0},
      {"aside", {"--copy", "--trash"}, 1},
  };
  for (const TCase& c : cases) {
    const std::string when = std::string("killed at ") + c.Step + " " + c.Options.join(' ').toStdString();
    MakeLibrary();
    QProcess p;
    Start(p, QString::fromLatin1(c.Step), c.Options);
    ASSERT_TRUE(p.waitForFinished(60000)) << when;
    // The driver kills itself at the step, so a normal exit means it never reached that step.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << when << ": the driver did not reach its step";
    EXPECT_EQ(RecoverAndCheck(c.Options.contains("--trash"), when), c.Converted) << when;
  }
}

TEST_F(ConversionKill, AtAnyMoment) {
  // Kills spread over the whole run; whatever the moment, the checks hold.
  int converted = 0;
  for (int delayMs : {0, 10, 20, 30, 45, 60, 80, 100, 130, 170, 220, 300}) {
    const std::string when = "killed after " + std::to_string(delayMs) + " ms";
    MakeLibrary();
    QProcess p;
    Start(p, QStringLiteral("none"), {"--copy"});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < delayMs && p.state() == QProcess::Running) p.waitForFinished(2);
    if (p.state() == QProcess::Running) {
      ::kill(pid_t(p.processId()), SIGKILL);
      ASSERT_TRUE(p.waitForFinished(60000)) << when;
    }
    converted += RecoverAndCheck(false, when);
  }
  // And a run left alone converts both books.
  MakeLibrary();
  QProcess p;
  Start(p, QStringLiteral("none"), {"--copy"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(RecoverAndCheck(false, "not killed"), 2);
  // The count depends on timing, so it is printed rather than asserted.
  std::printf("books converted before the kills: %d\n", converted);
}

}  // namespace
