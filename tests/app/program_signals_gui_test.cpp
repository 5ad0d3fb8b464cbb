// The program stopped by a signal (logout, `kill`, Ctrl+C) goes through its
// normal shut-down: settings saved, log written out to its last line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "foundation/zip_file.h"

namespace {

QString ProgramPath() { return QStringLiteral(SV_BINARY_DIR "/bin/stripvault"); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QThread::msleep(20);
  }
  return true;
}

// True once the process has a handler for the signal (its "SigCgt" mask in
// /proc), that is once the program is far enough to stop cleanly.
bool CatchesSignal(qint64 Pid, int Signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(Pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    return ok && (mask >> (Signal - 1)) & 1u;
  }
  return false;
}

// Every line of every log file archived under State (the program archives
// its log files when it stops), in archive order.
QStringList ArchivedLogLines(const QString& LogFolder) {
  QStringList lines;
  const QDir archives(LogFolder + QStringLiteral("/Archives"));
  for (const QString& name : archives.entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name)) {
    TZipFile zip;
    zip.Open(archives.filePath(name), zmRead);
    for (int i = 0; i < zip.FileCount(); ++i) {
      QByteArray bytes;
      zip.Read(i, bytes);
      for (const QByteArray& line : bytes.split('\n'))
        if (!line.trimmed().isEmpty()) lines << QString::fromUtf8(line.trimmed());
    }
    zip.Close();
  }
  return lines;
}

struct TSignalCase {
  const char* Name;
  int Signal;
  bool AskForFolder;  // no default folder: the program opens its folder dialog
};

// Names the case in test listings instead of dumping its bytes (which hold a
// pointer and so change from run to run).
void PrintTo(const TSignalCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class ProgramSignalTest : public ::testing::TestWithParam<TSignalCase> {};

// A home of the program's own: its folders, a settings file that turns
// the log on (and names the library unless AAskForFolder) and the
// environment that points the program there.
struct TProgramHome {
  explicit TProgramHome(bool AAskForFolder) {
    config = home.filePath(QStringLiteral("config"));
    state = home.filePath(QStringLiteral("state"));
    library = home.filePath(QStringLiteral("library"));
    tmp = home.filePath(QStringLiteral("tmp"));
    for (const QString& d : {config, state, library, tmp, home.filePath(QStringLiteral("data"))}) QDir().mkpath(d);
    ini = config + QStringLiteral("/Stripvault.ini");
    QFile f(ini);
    if (f.open(QIODevice::WriteOnly)) {
      f.write("[Config]\r\nLogToFile=1\r\n");
      if (!AAskForFolder) f.write("DefaultPath=" + QFile::encodeName(library) + "\r\n");
    }
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("STRIPVAULT_CONFIG_DIR"), config);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("xdgconfig")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  }
  QTemporaryDir home;
  QString config, state, library, tmp, ini;
  QProcessEnvironment env;
};

TEST_P(ProgramSignalTest, StopsThroughTheNormalShutDown) {
  if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built: " << ProgramPath().toStdString();
  const int signal = GetParam().Signal;
  TProgramHome h(GetParam().AskForFolder);
  ASSERT_TRUE(h.home.isValid());
  const QString& ini = h.ini;
  const QString& state = h.state;
  const QString& tmp = h.tmp;
  QProcess program;
  program.setProcessEnvironment(h.env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.start(ProgramPath(), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  const qint64 pid = program.processId();
  ASSERT_TRUE(WaitFor([&] { return CatchesSignal(pid, signal); }, 20000)) << "the program never set up its handlers";

  ASSERT_EQ(::kill(pid_t(pid), signal), 0);
  ASSERT_TRUE(program.waitForFinished(25000)) << "the program did not stop";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);

  // The settings were saved: the window's placement section is written at
  // shut-down only.
  QFile saved(ini);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("-Positions]")) << "settings not saved";

  // The log was written out to its end.
  const QStringList lines = ArchivedLogLines(state + QStringLiteral("/stripvault"));
  ASSERT_FALSE(lines.isEmpty()) << "no log written";
  EXPECT_TRUE(lines.filter(QStringLiteral("Stripvault Stopped..")).size() == 1);
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Logger ended."))) << lines.last().toStdString();
  // Nothing of the run is left in the temporary folder.
  EXPECT_EQ(QDir(tmp).entryList({QStringLiteral("stripvault-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignalTest,
                         ::testing::Values(TSignalCase{"Term", SIGTERM, false}, TSignalCase{"Int", SIGINT, false},
                                           TSignalCase{"TermWithTheFolderDialog", SIGTERM, true}),
                         [](const ::testing::TestParamInfo<TSignalCase>& info) { return std::string(info.param.Name); });

// Under a shell's file size limit (SIGXFSZ at its default action, as a
// shell leaves it) the program's writes fail with their reason: the log
// and the settings file cannot grow, and the program still runs and stops
// through its normal shut-down instead of being ended by the signal.
TEST(ProgramFileSizeLimit, WritesFailInsteadOfEndingTheProgram) {
  if (!QFileInfo(ProgramPath()).isExecutable()) GTEST_SKIP() << "the program is not built: " << ProgramPath().toStdString();
  TProgramHome h(false);
  ASSERT_TRUE(h.home.isValid());
  QFile settings(h.ini);
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  const QByteArray before = settings.readAll();
  settings.close();
  QProcess program;
  program.setProcessEnvironment(h.env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setChildProcessModifier([] {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
  });
  program.start(ProgramPath(), {});
  ASSERT_TRUE(program.waitForStarted(10000));
  const qint64 pid = program.processId();
  ASSERT_TRUE(WaitFor([&] { return CatchesSignal(pid, SIGTERM); }, 20000)) << "the program never set up its handlers";
  ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
  ASSERT_TRUE(program.waitForFinished(25000)) << "the program did not stop";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal";
  EXPECT_EQ(program.exitCode(), 0);
  // The settings could not be saved: the file is as it was, and nothing
  // of the attempt is left beside it.
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_EQ(settings.readAll(), before);
  EXPECT_EQ(QDir(h.config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("Stripvault.ini")}));
}

}  // namespace
