/*
 * Tests TConfig loading and saving an INI file in a temporary folder, along with the window
 * placement it stores through IFormPlacement. FakeForm stands in for a window: it records the
 * bounds and maximized state that Load applies and Save reads. The tests cover defaults, the exact
 * saved text, range checks on loaded values, separate placement sections per user, literal
 * splitting of encoder arguments, and the error raised when the file cannot be written.
 */
#include "foundation/config.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/app_folders.h"
#include "foundation/dac_guard.h"
#include "foundation/ini_file.h"

namespace {

// Starts at fixed bounds so a test can tell whether Load changed them.
class FakeForm : public IFormPlacement {
 public:
  QRect FBounds{100, 100, 640, 480};
  bool FMaximized = false;
  QRect Bounds() const override { return FBounds; }
  void SetBounds(const QRect& b) override { FBounds = b; }
  bool IsMaximized() const override { return FMaximized; }
  void Maximize() override { FMaximized = true; }
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A missing or unreadable file reads as empty, which a content check then reports as a mismatch.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

class ConfigTest : public ::testing::Test {
 protected:
  QTemporaryDir FDir;
  // The INI file lives in the per-test temporary folder, which is removed with the fixture.
  QString Ini() const { return FDir.filePath(QStringLiteral("Stripvault.ini")); }
};

TEST_F(ConfigTest, MissingFileGivesDefaultsAndLeavesFormAlone) {
  FakeForm form;
  auto c = TConfig::Load(Ini(), &form);
  EXPECT_FALSE(c->LogToFile);
  EXPECT_TRUE(c->HighPerf);
  EXPECT_FALSE(c->ShowStats);
  EXPECT_TRUE(c->WatchFS);
  EXPECT_FALSE(c->ShowConvResult);
  EXPECT_FALSE(c->CleanFilenames);
  EXPECT_FALSE(c->Moveoriginaltotrash);
  EXPECT_FALSE(c->AutoConvertPdf);
  EXPECT_EQ(QString(), c->TempPath);
  EXPECT_EQ(QString(), c->DefaultPath);
  EXPECT_EQ(QStringLiteral("-q 75"), c->CwebpParameters);
  EXPECT_EQ(tsvVert, c->StampView);
  EXPECT_EQ(2, c->QueueSize);
  EXPECT_EQ(QRect(100, 100, 640, 480), form.FBounds);
  EXPECT_FALSE(form.FMaximized);
  // Loading a missing file does not create it.
  EXPECT_FALSE(QFile::exists(Ini()));
}

TEST_F(ConfigTest, SaveWritesTheExactTextAndLoadsItBack) {
  FakeForm form;
  form.FBounds = QRect(10, 20, 800, 600);
  TConfig c;
  c.DefaultPath = FDir.path();
  c.TempPath = FDir.path();
  c.Moveoriginaltotrash = true;
  c.LogToFile = true;
  c.QueueSize = 3;
  c.StampView = tsvHoriz;
  c.CwebpParameters = QStringLiteral("-q 80 -m 6");
  c.Save(Ini(), &form);

  const QByteArray user = CurrentUserName().toUtf8();
  const QByteArray dir = FDir.path().toUtf8();
  // The placement section comes first and Config second. Values follow a fixed key order, booleans
  // are written as 0 or 1, the horizontal stamp view as 1, and every line ends in CR LF.
  const QByteArray expected =
      "[" + user + "-Positions]\r\n"
      "Maximized=0\r\n"
      "Left=10\r\n"
      "Top=20\r\n"
      "Width=800\r\n"
      "Height=600\r\n"
      "\r\n"
      "[Config]\r\n"
      "TempPath=" + dir + "\r\n"
      "DefaultPath=" + dir + "\r\n"
      "AutoConvertPdf=0\r\n"
      "Moveoriginaltotrash=1\r\n"
      "LogToFile=1\r\n"
      "HighPerf=1\r\n"
      "ShowStats=0\r\n"
      "WatchFS=1\r\n"
      "ShowConvResult=0\r\n"
      "CleanFilenames=0\r\n"
      "QueueSize=3\r\n"
      "CwebpParam=-q 80 -m 6\r\n"
      "StampView=1\r\n";
  EXPECT_EQ(expected, ReadAll(Ini()));

  FakeForm other;
  auto back = TConfig::Load(Ini(), &other);
  EXPECT_EQ(QRect(10, 20, 800, 600), other.FBounds);
  EXPECT_FALSE(other.FMaximized);
  EXPECT_TRUE(back->LogToFile);
  EXPECT_TRUE(back->Moveoriginaltotrash);
  EXPECT_EQ(3, back->QueueSize);
  EXPECT_EQ(tsvHoriz, back->StampView);
  EXPECT_EQ(FDir.path(), back->DefaultPath);
  EXPECT_EQ(FDir.path(), back->TempPath);
  EXPECT_EQ(QStringLiteral("-q 80 -m 6"), back->CwebpParameters);

  // Saving again changes values in place: the text stays the same.
  back->Save(Ini(), &other);
  EXPECT_EQ(expected, ReadAll(Ini()));
}

TEST_F(ConfigTest, MaximizedFormKeepsItsEarlierBounds) {
  FakeForm form;
  form.FBounds = QRect(1, 2, 300, 400);
  TConfig().Save(Ini(), &form);
  form.FMaximized = true;
  form.FBounds = QRect(0, 0, 1920, 1080);
  // The second save is made while maximized, with full-screen bounds.
  TConfig().Save(Ini(), &form);

  TIniFile ini(Ini());
  const QString section = TConfig::GetPositionString();
  // While maximized, Save writes Maximized=1 but keeps the Width from the earlier unmaximized
  // save.
  EXPECT_EQ(1, ini.ReadInteger(section, QStringLiteral("Maximized"), -1));
  EXPECT_EQ(300, ini.ReadInteger(section, QStringLiteral("Width"), -1));

  FakeForm loaded;
  TConfig::Load(Ini(), &loaded);
  EXPECT_EQ(QRect(1, 2, 300, 400), loaded.FBounds);  // bounds set before maximizing
  EXPECT_TRUE(loaded.FMaximized);
}

TEST_F(ConfigTest, OutOfRangeValuesLoadAsDefaults) {
  const QByteArray missing = FDir.filePath(QStringLiteral("gone")).toUtf8();
  const QByteArray file = FDir.filePath(QStringLiteral("plain.txt")).toUtf8();
  WriteAll(QString::fromUtf8(file), "x");
  // Each row fills these placeholders. The body uses LF line ends, which Load also accepts.
  const QByteArray body =
      "[Config]\nQueueSize=%q\nStampView=%v\nTempPath=%t\nDefaultPath=%d\n";
  struct Row {
    QByteArray queue, view, temp, def;
    int wantQueue;
    TStampView wantView;
    bool wantTemp, wantDefault;
  };
  const QByteArray dir = FDir.path().toUtf8();
  // QueueSize values 1 and 3 load as written, while 0, 4, -7 and non-numbers give the default 2.
  // StampView 0 and 1 map to vertical and horizontal, and anything else to vertical. A path loads
  // only when it names an existing folder: a missing path or a plain file loads as empty, and an
  // empty value stays empty.
  const Row rows[] = {
      {"1", "0", dir, dir, 1, tsvVert, true, true},
      {"3", "1", dir, dir, 3, tsvHoriz, true, true},
      {"0", "2", missing, missing, 2, tsvVert, false, false},
      {"4", "-1", file, file, 2, tsvVert, false, false},
      {"-7", "99", "", "", 2, tsvVert, true, true},
      {"two", "one", dir, dir, 2, tsvVert, true, true},
  };
  for (const Row& r : rows) {
    QByteArray text = body;
    text.replace("%q", r.queue).replace("%v", r.view).replace("%t", r.temp).replace("%d", r.def);
    WriteAll(Ini(), text);
    auto c = TConfig::Load(Ini(), nullptr);
    // The trace is added after Load, but it still labels every expectation below with the text
    // that produced it.
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(r.wantQueue, c->QueueSize);
    EXPECT_EQ(r.wantView, c->StampView);
    EXPECT_EQ(r.wantTemp ? QString::fromUtf8(r.temp) : QString(), c->TempPath);
    EXPECT_EQ(r.wantDefault ? QString::fromUtf8(r.def) : QString(), c->DefaultPath);
  }
}

TEST_F(ConfigTest, UnwritableTempPathLoadsAsDefault) {
  // A root process passes permission checks, so the guard drops the override capabilities for the
  // length of the test.
  DacGuard guard;
  if (!guard.Active()) GTEST_SKIP() << "running as root without a way to drop CAP_DAC_OVERRIDE";
  const QString ro = FDir.filePath(QStringLiteral("ro"));
  ASSERT_TRUE(QDir().mkdir(ro));
  // The owner may list the folder but not create files in it.
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
  WriteAll(Ini(), "[Config]\nTempPath=" + ro.toUtf8() + "\n");
  EXPECT_EQ(QString(), TConfig::Load(Ini(), nullptr)->TempPath);
  // Write permission is restored before the temporary folder is removed.
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ConfigTest, TwoUsersKeepSeparatePlacementSections) {
  WriteAll(Ini(),
           "[someoneelse-Positions]\r\nLeft=5\r\nTop=6\r\nWidth=7\r\nHeight=8\r\nMaximized=1\r\n");
  FakeForm form;
  form.FBounds = QRect(11, 12, 13, 14);
  TConfig().Save(Ini(), &form);
  TIniFile ini(Ini());
  EXPECT_EQ(5, ini.ReadInteger(QStringLiteral("someoneelse-Positions"), QStringLiteral("Left"), -1));
  EXPECT_EQ(11, ini.ReadInteger(TConfig::GetPositionString(), QStringLiteral("Left"), -1));
  FakeForm loaded;
  TConfig::Load(Ini(), &loaded);
  EXPECT_EQ(QRect(11, 12, 13, 14), loaded.FBounds);
  EXPECT_FALSE(loaded.FMaximized);
}

TEST_F(ConfigTest, EncoderParametersAreSplitLiterallyNeverInterpreted) {
  TConfig c;
  c.CwebpParameters = QStringLiteral("-q 75 \"-metadata all\" ; rm -rf $HOME `id`");
  c.Save(Ini(), nullptr);
  auto back = TConfig::Load(Ini(), nullptr);
  EXPECT_EQ(c.CwebpParameters, back->CwebpParameters);
  const QStringList expected = {QStringLiteral("-q"), QStringLiteral("75"),
                                QStringLiteral("-metadata all"), QStringLiteral(";"),
                                QStringLiteral("rm"), QStringLiteral("-rf"),
                                QStringLiteral("$HOME"), QStringLiteral("`id`")};
  // Whitespace splits the arguments, double quotes group words and are removed, and shell
  // characters stay as literal text.
  EXPECT_EQ(expected, back->CwebpArguments());
}

TEST_F(ConfigTest, UnwritableFileMakesSaveFail) {
  const QString path = FDir.filePath(QStringLiteral("sub/blocked.ini"));
  // A regular file named sub stands where the folder should be, so opening the INI file below it
  // fails with ENOTDIR.
  WriteAll(FDir.filePath(QStringLiteral("sub")), "a file where the folder should be");
  try {
    TConfig().Save(path, nullptr);
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    // The system's reason follows, about the name the message gives.
    EXPECT_EQ("Unable to write to " + path.toStdString() + ": " + std::strerror(ENOTDIR), e.what());
  }
}

}  // namespace
