/*
 * Tests the rotating file log TLog and its LogFiles helpers: line format, file and archive names,
 * rotation by size and by day, switching on and off, archiving at destruction, failed and locked
 * archive updates, and the capped buffer. A FakeClock shared with the log fixes every timestamp,
 * so file names and line prefixes are known in advance. Tests move the clock forward to make the
 * log rotate. The writer thread writes the lines, so tests call Dump or poll with WaitFor instead
 * of reading at once. Archives are read back through TZipFile and compared by entry name and
 * content.
 */
#include "foundation/log.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/log_archive.h"
#include "foundation/log_list.h"
#include "foundation/timings.h"
#include "foundation/zip_file.h"
#include "tests/foundation/file_size_limit.h"

namespace {

// The log reads this clock from its writer thread while the test moves it with Set; the mutex
// keeps each read and each write of the time whole.
class FakeClock : public ILogClock {
 public:
  explicit FakeClock(const QDateTime& t) : FNow(t) {}
  QDateTime Now() const override {
    std::lock_guard<std::mutex> lock(FLock);
    return FNow;
  }
  void Set(const QDateTime& t) {
    std::lock_guard<std::mutex> lock(FLock);
    FNow = t;
  }

 private:
  mutable std::mutex FLock;
  QDateTime FNow;
};

// Parses a time with milliseconds; text of any other shape gives an invalid QDateTime, so every
// call here uses exactly this shape.
QDateTime At(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// Gives an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With QIODevice::Append it adds to an existing file, which the size tests use to push a log file
// past its limit.
void WriteAll(const QString& path, const QByteArray& data, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile f(path);
  ASSERT_TRUE(f.open(mode)) << path.toStdString();
  f.write(data);
}

// Polls done once per millisecond for up to ms rounds, then asks one last time, so a condition met
// during the final sleep still counts; with the default 5000 a failing wait lasts at least about
// five seconds.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  for (int i = 0; i < ms; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// Entry names and texts of a ZIP archive.
QMap<QString, QByteArray> ArchiveEntries(const QString& path) {
  QMap<QString, QByteArray> out;
  TZipFile zip;
  zip.Open(path, zmRead);
  // QMap keeps entries sorted by name, so tests compare keys() with a sorted list; each entry must
  // also have been stored with deflate.
  for (int i = 0; i < zip.FileCount(); ++i) {
    QByteArray data;
    zip.Read(i, data);
    out.insert(zip.GetFileName(i), data);
    EXPECT_EQ(TZipFile::kDeflate, zip.GetFileInfo(i).CompressionMethod);
  }
  return out;
}

// Sorted by name, folders included, hidden entries left out.
QStringList Names(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Waits until the writer has started and every waiting line is in `file`.
bool WaitStarted(TLog& log, const QString& file) {
  return WaitFor([&] {
    // Dump pushes waiting lines to the file from this thread, so the check does not depend on the
    // writer's own timing; both starting lines and an empty buffer must be seen in the same round.
    log.Dump();
    const QByteArray t = ReadAll(file);
    return t.contains(" : Logger started.\r\n") && t.contains(" : Logger created.\r\n") && log.BufferSize() == 0;
  });
}

class LogTest : public ::testing::Test {
 protected:
  // An idle sleep and retry pause of 1 ms make the writer react within a few polls; the saved
  // timings are restored in TearDown because GlobalTimings is shared by every test.
  void SetUp() override {
    FSaved = GlobalTimings();
    GlobalTimings().LogIdleSleepMs = 1;
    GlobalTimings().LogRetryPauseMs = 1;
    // Base path inside the temporary folder; log files and the Archives folder are named from it.
    FBase = FDir.filePath(QStringLiteral("Stripvault.log"));
  }
  void TearDown() override { GlobalTimings() = FSaved; }
  QString F(const QString& name) const { return FDir.filePath(name); }
  QString Archives() const { return FDir.filePath(QStringLiteral("Archives")); }

  Timings FSaved;
  QTemporaryDir FDir;
  QString FBase;
};

TEST(LogLine, FormatAndThreadIdDigits) {
  const QDateTime t = At("2019-03-05 14:07:09.045");
  // Thread IDs are zero-padded to six digits (4512 becomes 004512); longer IDs such as 1234567 are
  // kept whole.
  EXPECT_EQ(QStringLiteral("2019-03-05 14:07:09.045 Thread ID : 004512 : hello"), FormatLogLine(t, 4512, "hello"));
  EXPECT_EQ(QStringLiteral("2019-03-05 14:07:09.045 Thread ID : 1234567 : x"), FormatLogLine(t, 1234567, "x"));
}

TEST(LogNames, FileAndArchiveNamesAndPatterns) {
  const QString base = QStringLiteral("/var/x/Stripvault.log");
  // Milliseconds are dropped and the time's colons become dashes: 14:07:09.999 names the file
  // 14-07-09, not rounded up.
  EXPECT_EQ(QStringLiteral("/var/x/2019-03-05 14-07-09 - Stripvault.log"),
            LogFiles::LogFileName(base, At("2019-03-05 14:07:09.999")));
  // Archives sit in an Archives subfolder beside the base file, one ZIP per date.
  EXPECT_EQ(QStringLiteral("/var/x/Archives/2019-03-06 - Stripvault.zip"),
            LogFiles::ArchiveName(base, QDate(2019, 3, 6)));
  struct Row {
    const char* name;
    bool log, archive;
  };
  // Only the exact date-time prefix followed by this base's own name counts; the bare base name,
  // another base, a leading character and a .tmp suffix are all rejected.
  const Row rows[] = {
      {"2019-03-05 14-07-09 - Stripvault.log", true, false},
      {"Stripvault.log", false, false},
      {"notes.log", false, false},
      {"2019-03-05 14-07-09 - Other.log", false, false},
      {"x2019-03-05 14-07-09 - Stripvault.log", false, false},
      {"2019-03-05 - Stripvault.zip", false, true},
      {"backup - Stripvault.zip", false, false},
      {"2019-03-05 - Stripvault.zip.tmp", false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.log, LogFiles::IsLogFileName(base, QString::fromUtf8(r.name))) << r.name;
    EXPECT_EQ(r.archive, LogFiles::IsArchiveName(base, QString::fromUtf8(r.name))) << r.name;
  }
}

TEST_F(LogTest, NewFileHasSignatureCrLfLinesAndTheStartTimeInItsName) {
  auto clock = std::make_shared<FakeClock>(At("2019-03-05 14:07:09.123"));
  {
    // The third argument is the size limit (the 1 MB tests below use 1); the file is named from
    // the clock at construction, before any line is written.
    TLog log(FBase, true, 10, clock);
    const QString file = F(QStringLiteral("2019-03-05 14-07-09 - Stripvault.log"));
    EXPECT_EQ(file, log.CurrentFileName());
    ASSERT_TRUE(WaitStarted(log, file));
    log.Log(QStringLiteral("Ünïcode line"));
    log.Dump();
    const QByteArray data = ReadAll(file);
    // One UTF-8 byte order mark at the very start; mid(3) below skips it before the lines are
    // split.
    ASSERT_TRUE(data.startsWith("\xEF\xBB\xBF")) << data.left(20).toHex().toStdString();
    ASSERT_TRUE(data.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(data.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Exactly three lines: the two the log writes by itself at start and the one logged here.
    ASSERT_EQ(3, lines.size()) << data.toStdString();
    // Every line carries the fake clock's time, since the clock never moves in this test.
    const QRegularExpression shape(QStringLiteral(R"(^2019-03-05 14:07:09\.123 Thread ID : \d{6,} : (.*)$)"));
    QStringList messages;
    for (const QString& line : lines) {
      const auto m = shape.match(line);
      ASSERT_TRUE(m.hasMatch()) << line.toStdString();
      messages << m.captured(1);
    }
    // The writer's first line may come anywhere before its first flush.
    messages.sort();
    EXPECT_EQ((QStringList{"Logger created.", "Logger started.", "Ünïcode line"}), messages);
    EXPECT_EQ(1, data.count("\xEF\xBB\xBF"));
    EXPECT_EQ(0, data.count("\n") - data.count("\r\n"));  // no bare LF
  }
  // Destruction wrote the last lines, then archived the file into the day's
  // archive.
  const QString archive = Archives() + QStringLiteral("/2019-03-05 - Stripvault.zip");
  const auto entries = ArchiveEntries(archive);
  ASSERT_EQ(QStringList{"2019-03-05 14-07-09 - Stripvault.log"}, entries.keys());
  const QByteArray text = entries.first();
  EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(text.contains(" : Logger destroying.\r\n"));
  EXPECT_TRUE(text.endsWith(" : Logger ended.\r\n"));
  // The log file itself is gone from the folder; only Archives remains.
  EXPECT_EQ(QStringList{"Archives"}, Names(FDir.path()));
}

TEST_F(LogTest, LogThatIsOffWritesNothing) {
  auto clock = std::make_shared<FakeClock>(At("2019-03-05 14:07:09.000"));
  {
    // Constructed inactive: Log drops lines instead of buffering them, and no file name is chosen.
    TLog log(FBase, false, 10, clock);
    log.Log(QStringLiteral("dropped"));
    log.Dump();
    EXPECT_EQ(0, log.BufferSize());
    EXPECT_EQ(QString(), log.CurrentFileName());
  }
  // Destruction creates nothing either, so no Archives folder appears when nothing is there to
  // archive.
  EXPECT_TRUE(Names(FDir.path()).isEmpty()) << Names(FDir.path()).join(", ").toStdString();
}

TEST_F(LogTest, FileGrownPastTheLimitIsArchivedAndANewFileStarts) {
  auto clock = std::make_shared<FakeClock>(At("2019-03-05 14:07:09.000"));
  // Limit of 1, so the one MB and one byte appended by hand put the file past it.
  TLog log(FBase, true, 1, clock);
  const QString first = F(QStringLiteral("2019-03-05 14-07-09 - Stripvault.log"));
  ASSERT_TRUE(WaitStarted(log, first));
  // Past 1 MB, as if much had been logged.
  WriteAll(first, QByteArray(1024 * 1024 + 1, 'x'), QIODevice::Append);

  clock->Set(At("2019-03-05 14:07:16.000"));  // the next flush is due
  const QString second = F(QStringLiteral("2019-03-05 14-07-16 - Stripvault.log"));
  // The new file takes its name from the clock time at rotation.
  ASSERT_TRUE(WaitFor([&] { return log.CurrentFileName() == second; }));
  log.Log(QStringLiteral("into the new file"));
  log.Dump();
  EXPECT_TRUE(ReadAll(second).contains("into the new file"));
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_TRUE(ReadAll(second).startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(second, log.CurrentFileName());
  const auto entries = ArchiveEntries(Archives() + QStringLiteral("/2019-03-05 - Stripvault.zip"));
  ASSERT_EQ(QStringList{"2019-03-05 14-07-09 - Stripvault.log"}, entries.keys());
  EXPECT_TRUE(entries.first().startsWith("\xEF\xBB\xBF"));
  // The archived copy ends with the bytes appended by hand, so nothing was written to the old file
  // after them.
  EXPECT_TRUE(entries.first().endsWith(QByteArray(1024 * 1024 + 1, 'x')));
}

TEST_F(LogTest, FileUnderTheLimitIsNotRotated) {
  auto clock = std::make_shared<FakeClock>(At("2019-03-05 14:07:09.000"));
  TLog log(FBase, true, 1, clock);
  const QString first = F(QStringLiteral("2019-03-05 14-07-09 - Stripvault.log"));
  ASSERT_TRUE(WaitStarted(log, first));
  // 200 bytes under 1 MB, plus the few lines already there, stays under the limit.
  WriteAll(first, QByteArray(1024 * 1024 - 200, 'x'), QIODevice::Append);
  log.Log(QStringLiteral("same file"));
  clock->Set(At("2019-03-05 14:07:16.000"));
  ASSERT_TRUE(WaitFor([&] { return ReadAll(first).contains("same file"); }));
  EXPECT_EQ(first, log.CurrentFileName());
  // Without a rotation no Archives folder is ever made.
  EXPECT_FALSE(QDir(Archives()).exists());
}

TEST_F(LogTest, NewDayRotatesIntoTheArchiveOfTheNewDate) {
  auto clock = std::make_shared<FakeClock>(At("2019-03-05 23:59:58.000"));
  TLog log(FBase, true, 10, clock);
  const QString first = F(QStringLiteral("2019-03-05 23-59-58 - Stripvault.log"));
  ASSERT_TRUE(WaitStarted(log, first));
  // Only seven seconds later, but on the next date.
  clock->Set(At("2019-03-06 00:00:05.000"));
  const QString second = F(QStringLiteral("2019-03-06 00-00-05 - Stripvault.log"));
  ASSERT_TRUE(WaitFor([&] { return log.CurrentFileName() == second; }));
  log.Log(QStringLiteral("after midnight"));
  log.Dump();
  EXPECT_TRUE(ReadAll(second).startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(ReadAll(second).contains("after midnight"));
  EXPECT_FALSE(QFile::exists(first));
  // The finished file goes into the archive named after the date at rotation (03-06), not the day
  // it was written, and no 03-05 archive is made.
  const auto entries = ArchiveEntries(Archives() + QStringLiteral("/2019-03-06 - Stripvault.zip"));
  ASSERT_EQ(QStringList{"2019-03-05 23-59-58 - Stripvault.log"}, entries.keys());
  EXPECT_TRUE(entries.first().contains(" : Logger started.\r\n"));
  EXPECT_FALSE(QFile::exists(Archives() + QStringLiteral("/2019-03-05 - Stripvault.zip")));
}

TEST_F(LogTest, SwitchingOffAndOnStartsASecondFile) {
  auto clock = std::make_shared<FakeClock>(At("2019-03-05 10:00:00.000"));
  TLog log(FBase, true, 10, clock);
  // Setting the current state again writes no line and starts no file.
  log.SetActive(true);  // no change: nothing happens
  // Deactivation writes its lines and the closing line before returning; the file is read at once
  // below without waiting.
  log.SetActive(false);
  const QString first = F(QStringLiteral("2019-03-05 10-00-00 - Stripvault.log"));
  const QByteArray firstText = ReadAll(first);
  EXPECT_TRUE(firstText.contains(" : Logger deactivated.\r\n"));
  EXPECT_TRUE(firstText.endsWith(" : Logger ended.\r\n"));
  // Dropped as in an inactive log; the next file must not contain it.
  log.Log(QStringLiteral("while off"));

  clock->Set(At("2019-03-05 10:05:00.000"));
  // Reactivation starts a new file named from the clock's new time.
  log.SetActive(true);
  const QString second = F(QStringLiteral("2019-03-05 10-05-00 - Stripvault.log"));
  ASSERT_TRUE(WaitFor([&] {
    log.Dump();
    const QByteArray t = ReadAll(second);
    return t.contains(" : Logger activated.\r\n") && t.contains(" : Logger started.\r\n");
  }));
  EXPECT_FALSE(ReadAll(second).contains("while off"));
  // The first file stays in place, untouched and not archived while the log lives.
  EXPECT_EQ(firstText, ReadAll(first));
}

TEST_F(LogTest, DestructionArchivesOnlyItsOwnFinishedFilesAndKeeps31Archives) {
  ASSERT_TRUE(QDir().mkpath(Archives()));
  // 32 archives of this log, and others that are not its own.
  for (int day = 1; day <= 32; ++day)
    WriteAll(Archives() + QStringLiteral("/2019-01-%1 - Stripvault.zip").arg(day, 2, 10, QLatin1Char('0'))
                              .replace("2019-01-32", "2019-02-01"),
             "z");
  // An archive of another base and one without a date must both survive the trimming.
  WriteAll(Archives() + QStringLiteral("/2018-01-01 - Other.zip"), "z");
  WriteAll(Archives() + QStringLiteral("/aaa - Stripvault.zip"), "z");
  // Log files: two finished ones of ours, one another instance still
  // writes, and files that are not ours.
  WriteAll(F(QStringLiteral("2019-03-01 08-00-00 - Stripvault.log")), "\xEF\xBB\xBFone\r\n");
  WriteAll(F(QStringLiteral("2019-03-02 08-00-00 - Stripvault.log")), "\xEF\xBB\xBFtwo\r\n");
  const QString busy = F(QStringLiteral("2019-03-03 08-00-00 - Stripvault.log"));
  WriteAll(busy, "\xEF\xBB\xBF" "busy\r\n");
  WriteAll(F(QStringLiteral("notes.log")), "mine, not the log's");
  WriteAll(F(QStringLiteral("Stripvault.log")), "base name itself");
  // Holds the busy file the way another running instance would, so the log must skip it.
  const int holder = LogFiles::HoldLogFile(busy);
  ASSERT_GE(holder, 0);

  auto clock = std::make_shared<FakeClock>(At("2019-03-04 12:00:00.000"));
  { TLog log(FBase, false, 10, clock); }
  int held = holder;
  LogFiles::ReleaseLogFile(held);

  // What stays: the held file, the Archives folder and the two files whose names the log does not
  // own.
  EXPECT_EQ((QStringList{"2019-03-03 08-00-00 - Stripvault.log", "Archives", "Stripvault.log", "notes.log"}),
            Names(FDir.path()));
  const QStringList archives = Names(Archives());
  EXPECT_TRUE(archives.contains("2018-01-01 - Other.zip"));
  EXPECT_TRUE(archives.contains("aaa - Stripvault.zip"));
  // 33 of ours (32 old and today's): the two oldest went.
  EXPECT_FALSE(archives.contains("2019-01-01 - Stripvault.zip"));
  EXPECT_FALSE(archives.contains("2019-01-02 - Stripvault.zip"));
  EXPECT_TRUE(archives.contains("2019-01-03 - Stripvault.zip"));
  // Counts only names matching this base's archive pattern, so the two foreign archives are not
  // among the 31.
  int own = 0;
  for (const QString& a : archives) own += LogFiles::IsArchiveName(FBase, a);
  EXPECT_EQ(31, own);
  // Today's archive is named after the clock's date, 2019-03-04, and holds just the two finished
  // files.
  const auto entries = ArchiveEntries(Archives() + QStringLiteral("/2019-03-04 - Stripvault.zip"));
  EXPECT_EQ((QStringList{"2019-03-01 08-00-00 - Stripvault.log", "2019-03-02 08-00-00 - Stripvault.log"}),
            entries.keys());
  // Content is stored byte for byte, byte order mark included.
  EXPECT_EQ(QByteArray("\xEF\xBB\xBFtwo\r\n"), entries.value("2019-03-02 08-00-00 - Stripvault.log"));
}

TEST_F(LogTest, FilesAreAddedToAnExistingArchiveOfTheDay) {
  WriteAll(F(QStringLiteral("2019-03-01 08-00-00 - Stripvault.log")), "a");
  // ArchiveLogFiles returns how many files it moved; the given date picks the archive, whatever
  // the files' own dates.
  EXPECT_EQ(1, LogFiles::ArchiveLogFiles(FBase, LogFiles::ListLogFiles(FBase), QDate(2019, 3, 4)));
  WriteAll(F(QStringLiteral("2019-03-02 08-00-00 - Stripvault.log")), "b");
  // The second call finds the day's archive and adds to it instead of replacing it.
  EXPECT_EQ(1, LogFiles::ArchiveLogFiles(FBase, LogFiles::ListLogFiles(FBase), QDate(2019, 3, 4)));
  const auto entries = ArchiveEntries(Archives() + QStringLiteral("/2019-03-04 - Stripvault.zip"));
  EXPECT_EQ((QStringList{"2019-03-01 08-00-00 - Stripvault.log", "2019-03-02 08-00-00 - Stripvault.log"}),
            entries.keys());
  // The earlier entry keeps its content after the update.
  EXPECT_EQ(QByteArray("a"), entries.first());
}

// An update of the day's archive that fails part way (here at the file
// size limit, set to the old archive's size: the new entry fits over the
// old central directory, the new directory does not) leaves the old
// archive whole and every log file where it was, with nothing beside the
// archive; the next archiving takes the files.
TEST_F(LogTest, AFailedArchiveUpdateKeepsTheOldArchiveAndTheLogFiles) {
  const QDate day(2019, 3, 4);
  WriteAll(F(QStringLiteral("2019-03-01 08-00-00 - Stripvault.log")), "first\r\n");
  WriteAll(F(QStringLiteral("2019-03-02 08-00-00 - Stripvault.log")), "second\r\n");
  // Builds a two-entry archive whose exact bytes are kept to compare after the failed update.
  ASSERT_EQ(2, LogFiles::ArchiveLogFiles(FBase, LogFiles::ListLogFiles(FBase), day));
  const QString archive = Archives() + QStringLiteral("/2019-03-04 - Stripvault.zip");
  const QByteArray old = ReadAll(archive);
  ASSERT_FALSE(old.isEmpty());
  const QString file = F(QStringLiteral("2019-03-03 08-00-00 - Stripvault.log"));
  WriteAll(file, "third\r\n");
  {
    // The limit applies only while this scope lasts, so the retry below runs without it.
    const TFileSizeLimit limit(rlim_t(old.size()));
    // A count of 0 reports the failure; nothing is thrown.
    EXPECT_EQ(0, LogFiles::ArchiveLogFiles(FBase, {file}, day));
  }
  EXPECT_EQ(ReadAll(archive), old);
  EXPECT_EQ(ReadAll(file), "third\r\n");
  // Hidden entries are listed too, so any leftover temporary file beside the archive would show up
  // here.
  const QStringList everything = QDir(Archives()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(everything, QStringList({QStringLiteral("2019-03-04 - Stripvault.zip")}));

  // With the limit lifted, the same file goes in after the two earlier entries.
  EXPECT_EQ(1, LogFiles::ArchiveLogFiles(FBase, {file}, day));
  EXPECT_FALSE(QFile::exists(file));
  const auto entries = ArchiveEntries(archive);
  EXPECT_EQ((QStringList{"2019-03-01 08-00-00 - Stripvault.log", "2019-03-02 08-00-00 - Stripvault.log",
                         "2019-03-03 08-00-00 - Stripvault.log"}),
            entries.keys());
  EXPECT_EQ(QByteArray("first\r\n"), entries.first());
}

TEST_F(LogTest, BufferIsCappedWhileTheFileCannotBeWritten) {
  auto clock = std::make_shared<FakeClock>(At("2019-03-05 14:07:09.000"));
  const QString file = F(QStringLiteral("2019-03-05 14-07-09 - Stripvault.log"));
  // A folder where the file should be: every open fails.
  ASSERT_TRUE(QDir().mkdir(file));
  TLog log(FBase, true, 10, clock);
  // The buffer cap in bytes; the check below allows up to 200 bytes over it.
  log.SetMaxBufferSize(4096);
  // Both first lines wait in the buffer.
  ASSERT_TRUE(WaitFor([&] { return log.BufferSize() > 100; }));
  for (int i = 0; i < 500; ++i) log.Log(QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0')));
  // The buffer stays near the cap while 500 lines come in, so older lines must be dropped.
  EXPECT_LE(log.BufferSize(), 4096 + 200);
  // Dumping while the folder is still there fails to write, and the folder stays a folder.
  log.Dump();
  EXPECT_TRUE(QFileInfo(file).isDir());

  ASSERT_TRUE(QDir().rmdir(file));
  // Once the path is free, the buffered lines land in a new file there.
  log.Dump();
  const QString text = QString::fromUtf8(ReadAll(file).mid(3));
  const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  const QRegularExpression notice(QStringLiteral(R"( : Log buffer full: (\d+) older lines dropped\.$)"));
  // The drop notice comes first, before any kept line.
  const auto m = notice.match(lines.first());
  ASSERT_TRUE(m.hasMatch()) << lines.first().toStdString();
  const QStringList numbered = lines.filter(QRegularExpression(QStringLiteral(" : line \\d{4}$")));
  ASSERT_FALSE(numbered.isEmpty());
  // The newest line is kept; dropping removes the oldest.
  EXPECT_TRUE(numbered.last().endsWith(QStringLiteral(" : line 0499")));
  // Every line is either kept whole or counted as dropped.
  const int kept = int(lines.filter(QRegularExpression(QStringLiteral(" : (line \\d{4}|Logger \\w+\\.)$"))).size());
  // Only the notice is neither a numbered line nor a logger line.
  EXPECT_EQ(lines.size() - 1, kept);
  EXPECT_EQ(502, kept + m.captured(1).toInt());  // 500 lines, "created", "started"
  // The notice is written once, however many lines were dropped.
  EXPECT_EQ(1, text.count(QStringLiteral("Log buffer full")));
}

}  // namespace

namespace {

TEST_F(LogTest, ArchiveFolderBusyWithAnotherInstanceLeavesTheFilesForLater) {
  const QString file = F(QStringLiteral("2019-03-01 08-00-00 - Stripvault.log"));
  WriteAll(file, "a");
  ASSERT_TRUE(QDir().mkpath(Archives()));
  // Another descriptor takes an exclusive flock on the Archives folder, as a second instance
  // archiving at the same moment would hold it.
  const int other = ::open(QFile::encodeName(Archives()).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(0, ::flock(other, LOCK_EX));
  // While the lock is held, archiving moves nothing and leaves the log file where it is.
  EXPECT_EQ(0, LogFiles::ArchiveLogFiles(FBase, {file}, QDate(2019, 3, 4)));
  EXPECT_TRUE(QFile::exists(file));
  ::close(other);
  // Closing the descriptor released the lock, so the same call now takes the file.
  EXPECT_EQ(1, LogFiles::ArchiveLogFiles(FBase, {file}, QDate(2019, 3, 4)));
  EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
