// The update check against a local HTTP server: a newer "x64" version is
// offered through the prompt, anything else asks nothing, and the window
// never waits for the server.
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "app/main_form.h"
#include "app/main_form_internal.h"
#include "gui_test_support.h"

namespace {

// "python3 -m http.server" on a free port of 127.0.0.1, serving a folder.
class TLocalHttpServer {
 public:
  // Port 0 lets the system pick a free port. -u unbuffers the server's output, so the line
  // carrying "port N" arrives while the loop below is reading.
  explicit TLocalHttpServer(const QString& Root) {
    FProcess.setProgram(QStringLiteral("python3"));
    FProcess.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                           QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("0")});
    FProcess.setWorkingDirectory(Root);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start();
    // If the server fails to start, the port stays 0, which the test asserts against.
    if (!FProcess.waitForStarted(20000)) return;
    QByteArray out;
    const QRegularExpression re(QStringLiteral("port (\\d+)"));
    QElapsedTimer clock;
    clock.start();
    // Reads the merged output for up to 20 seconds until the port number appears.
    while (clock.elapsed() < 20000 && FPort == 0) {
      FProcess.waitForReadyRead(100);
      out += FProcess.readAll();
      const auto m = re.match(QString::fromUtf8(out));
      if (m.hasMatch()) FPort = m.captured(1).toInt();
    }
  }
  ~TLocalHttpServer() {
    // Killing and then waiting keeps the server from outliving the test.
    FProcess.kill();
    FProcess.waitForFinished(3000);
  }
  int Port() const { return FPort; }

 private:
  QProcess FProcess;
  int FPort = 0;
};

int ClosedPort() {
  // Port 0 gets a port from the system. Once the server closes, nothing listens there, so
  // connections are refused.
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  const int port = s.serverPort();
  s.close();
  return port;
}

class UpdateCheckGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    // Skipping in SetUp also skips the test body.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) GTEST_SKIP() << "python3 is missing";
  }
  void TearDown() override { form.reset(); }

  void WriteVersionFile(const QByteArray& Content) {
    QFile f(served.path() + QStringLiteral("/version.txt"));
    // Truncate makes shorter content replace longer content completely.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(Content);
  }
  void StartForm(const QString& Url) {
    // The ini names no DefaultPath. StartForm waits for both the start-up check to end and a
    // folder request to reach the prompts.
    sandbox.WriteIni({QStringLiteral("WatchFS=0"), QStringLiteral("UpdateURL=") + Url,
                      QStringLiteral("DownloadURL=http://downloads.invalid/stripvault")});
    form = std::make_unique<TMainForm>(&prompts);
    form->show();
    // The check queued at start runs once the loop turns.
    ASSERT_TRUE(PumpUntil([&] { return !form->UpdateCheck()->Running() && !prompts.FolderTitles.isEmpty(); }, 30000));
  }

  TGuiSandbox sandbox;
  QTemporaryDir served;
  TFakePrompts prompts;
  std::unique_ptr<TMainForm> form;
};

TEST_F(UpdateCheckGuiTest, OnlyANewerVersionAsksTheQuestion) {
  TLocalHttpServer server(served.path());
  ASSERT_GT(server.Port(), 0) << "the local HTTP server did not start";
  const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
  // A private temporary folder for the checks: it must stay empty.
  QTemporaryDir tmp;
  // TMPDIR is saved here and restored at the end of the test.
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(tmp.path()));

  WriteVersionFile("x86=9.0.0.0\r\nx64=1.0.0.1\r\n");
  // Answering yes makes the form open the DownloadURL, which is checked next.
  prompts.YesAnswer = true;
  StartForm(url);
  ASSERT_EQ(prompts.Questions.size(), 1);
  EXPECT_EQ(prompts.Questions.first(), QStringLiteral("An update (1.0.0.1) is available, do you want to download it ?"));
  ASSERT_EQ(prompts.OpenedUrls.size(), 1);
  EXPECT_EQ(prompts.OpenedUrls.first(), QUrl(QStringLiteral("http://downloads.invalid/stripvault")));

  // No answer is remembered: the next check asks again; other values ask
  // nothing.
  const struct {
    QByteArray content;
    int questions;
  } cases[] = {
      {"x64=1.0.0.1\n", 1},
      {"x64=1.0.0.0\n", 0},   // the program's own version
      {"x64=0.9.9.9\n", 0},
      {"x86=2.0.0.0\n", 0},   // no x64 line
      {"<html>not found</html>", 0},
      {"x64=\n", 0},
  };
  // Each case rewrites the file, clears the recorded questions and runs one fresh check to its
  // end.
  for (const auto& c : cases) {
    WriteVersionFile(c.content);
    prompts.Questions.clear();
    form->UpdateCheck()->Check();
    ASSERT_TRUE(PumpUntil([&] { return !form->UpdateCheck()->Running(); }, 30000));
    EXPECT_EQ(prompts.Questions.size(), c.questions) << c.content.toStdString();
  }
  // With the file removed, the server answers 404. That must produce neither a question nor a
  // message.
  QFile::remove(served.path() + QStringLiteral("/version.txt"));  // 404
  prompts.Questions.clear();
  form->UpdateCheck()->Check();
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateCheck()->Running(); }, 30000));
  EXPECT_TRUE(prompts.Questions.isEmpty());
  EXPECT_TRUE(prompts.Infos.isEmpty());
  // Only the program's own private folder (made at start) may be there.
  QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  // Entries that are the form's own temporary folder, matched as a prefix of its path, are allowed
  // to remain.
  left.removeIf([&](const QString& n) { return form->TempPath().startsWith(tmp.path() + "/" + n); });
  EXPECT_EQ(left.join(QLatin1Char(',')), QString());
  // The form's own temporary folder must also be empty after the checks.
  EXPECT_EQ(QDir(form->TempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(',')),
            QString());
  if (oldTmp.isEmpty()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", oldTmp);
}

TEST_F(UpdateCheckGuiTest, UnreachableServerDoesNothing) {
  // A refused connection must end the check without any prompt.
  StartForm(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()));
  EXPECT_TRUE(prompts.Questions.isEmpty());
  EXPECT_TRUE(prompts.Infos.isEmpty());
}

TEST_F(UpdateCheckGuiTest, NoServerSetMeansNoCheck) {
  // With an empty UpdateURL, Check() never starts a request.
  StartForm(QString());
  form->UpdateCheck()->Check();
  EXPECT_FALSE(form->UpdateCheck()->Running());
}

TEST_F(UpdateCheckGuiTest, ASilentServerNeverBlocksTheWindow) {
  // Accepts the connection and never answers.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  std::vector<QTcpSocket*> held;
  // Keeping the accepted sockets holds each connection open while the server never writes
  // anything.
  QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.push_back(silent.nextPendingConnection()); });
  sandbox.WriteIni({QStringLiteral("WatchFS=0"), QStringLiteral("UpdateURL=http://127.0.0.1:%1").arg(silent.serverPort())});
  form = std::make_unique<TMainForm>(&prompts);
  form->show();
  // Waits until the request is under way before measuring the event loop.
  ASSERT_TRUE(PumpUntil([&] { return form->UpdateCheck()->Running(); }, 3000));

  // The loop keeps turning while the request waits.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  // A 10 ms timer over 300 ms of pumping would tick about 30 times. At least 10 ticks shows the
  // loop was not blocked by the request.
  timer.start(10);
  PumpFor(300);
  EXPECT_GE(ticks, 10);
  EXPECT_TRUE(form->UpdateCheck()->Running());
  QElapsedTimer clock;
  clock.start();
  // Closing while the request still waits must finish within 5 seconds.
  form->close();
  form.reset();
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_TRUE(prompts.Questions.isEmpty());
}

TEST(VersionFileTest, ValuesAreFoundByName) {
  // Names match without regard to case, and spaces around the value are dropped.
  EXPECT_EQ(VersionFileValue("a=1\r\nX64 = 2.3.4.5 \r\n", QStringLiteral("x64")), QStringLiteral("2.3.4.5"));
  // A line without "=" and an empty value both give an empty result.
  EXPECT_EQ(VersionFileValue("x64\nx64=\n", QStringLiteral("x64")), QString());
  // A line with an empty name is skipped, and only the first "=" splits name from value.
  EXPECT_EQ(VersionFileValue("=3\nx64=1=2\n", QStringLiteral("x64")), QStringLiteral("1=2"));
}

}  // namespace
