/*
 * Keeps the program's options and the main window's placement in an ini file. Load builds a fresh
 * TConfig from its member defaults, lets each key found in the file override one, places the form,
 * and then forces each out-of-range value back into range. Save writes every option and, for a
 * form that is not maximized, its bounds. Options live in the section Config, and placements live
 * in a section named after the current user.
 */
#include "foundation/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "foundation/app_folders.h"
#include "foundation/ini_file.h"

namespace {

const QString kConfig = QStringLiteral("Config");

constexpr int kMinQueueSize = 1;
constexpr int kMaxQueueSize = 3;
constexpr int kDefaultQueueSize = 2;

// An empty path is rejected before any file system lookup.
bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool IsWritableFolder(const QString& path) {
  if (!IsFolder(path)) return false;
  // faccessat needs the path in the file system's encoding, and creating a file inside a folder
  // takes both W_OK and X_OK.
  const QByteArray native = QFile::encodeName(path);
  // Checked for the effective user, the one that will write there.
  return ::faccessat(AT_FDCWD, native.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

// There is one placement section per user name, so users sharing a settings file each keep their
// own window placement.
QString TConfig::GetPositionString() { return CurrentUserName() + QStringLiteral("-Positions"); }

std::unique_ptr<TConfig> TConfig::Load(const QString& Filename, IFormPlacement* aForm) {
  TIniFile ini(Filename);
  auto config = std::make_unique<TConfig>();

  // Without a form, the placement keys are neither read nor applied. A missing key keeps the
  // form's current edge or size, so a first run leaves the window where it already is.
  if (aForm) {
    const QString section = GetPositionString();
    const QRect current = aForm->Bounds();
    const QRect bounds(ini.ReadInteger(section, QStringLiteral("Left"), current.left()),
                       ini.ReadInteger(section, QStringLiteral("Top"), current.top()),
                       ini.ReadInteger(section, QStringLiteral("Width"), current.width()),
                       ini.ReadInteger(section, QStringLiteral("Height"), current.height()));
    // The bounds are set even when the form is then maximized, so that
    // restoring it returns to them.
    aForm->SetBounds(bounds);
    if (ini.ReadBool(section, QStringLiteral("Maximized"), false)) aForm->Maximize();
  }

  // Each option starts from its member default and is replaced only by a key in the file. A
  // missing file or key therefore yields, for example, QueueSize 2 and CwebpParameters "-q 75".
  TConfig& c = *config;
  c.TempPath = ini.ReadString(kConfig, QStringLiteral("TempPath"), c.TempPath);
  c.DefaultPath = ini.ReadString(kConfig, QStringLiteral("DefaultPath"), c.DefaultPath);
  c.AutoConvertPdf = ini.ReadBool(kConfig, QStringLiteral("AutoConvertPdf"), c.AutoConvertPdf);
  c.Moveoriginaltotrash = ini.ReadBool(kConfig, QStringLiteral("Moveoriginaltotrash"), c.Moveoriginaltotrash);
  c.HighPerf = ini.ReadBool(kConfig, QStringLiteral("HighPerf"), c.HighPerf);
  c.LogToFile = ini.ReadBool(kConfig, QStringLiteral("LogToFile"), c.LogToFile);
  c.ShowStats = ini.ReadBool(kConfig, QStringLiteral("ShowStats"), c.ShowStats);
  c.WatchFS = ini.ReadBool(kConfig, QStringLiteral("WatchFS"), c.WatchFS);
  c.ShowConvResult = ini.ReadBool(kConfig, QStringLiteral("ShowConvResult"), c.ShowConvResult);
  c.CleanFilenames = ini.ReadBool(kConfig, QStringLiteral("CleanFilenames"), c.CleanFilenames);
  c.QueueSize = ini.ReadInteger(kConfig, QStringLiteral("QueueSize"), c.QueueSize);
  c.CwebpParameters = ini.ReadString(kConfig, QStringLiteral("CwebpParam"), c.CwebpParameters);
  // The value is read into an int first because the file may hold any number, and only the two
  // known orientations may reach the enum.
  const int stampView = ini.ReadInteger(kConfig, QStringLiteral("StampView"), c.StampView);

  // The file is edited by hand at times; a value the program cannot use
  // falls back to its default (the file keeps it until the next save).
  if (c.QueueSize < kMinQueueSize || c.QueueSize > kMaxQueueSize) c.QueueSize = kDefaultQueueSize;
  // Any number other than the horizontal value loads as vertical.
  c.StampView = (stampView == tsvHoriz) ? tsvHoriz : tsvVert;
  // An empty TempPath is kept as it is. A set one that is missing or not writable by the effective
  // user is cleared, for example a folder deleted since the last run.
  if (!c.TempPath.isEmpty() && !IsWritableFolder(c.TempPath)) c.TempPath.clear();
  if (!IsFolder(c.DefaultPath)) c.DefaultPath.clear();
  return config;
}

// Save writes the values as validated by Load, so a hand-edited out-of-range entry is overwritten
// on the next save.
void TConfig::Save(const QString& Filename, IFormPlacement* aForm) const {
  TIniFile ini(Filename);
  if (aForm) {
    const QString section = GetPositionString();
    const bool maximized = aForm->IsMaximized();
    ini.WriteBool(section, QStringLiteral("Maximized"), maximized);
    // A maximized form leaves its last normal bounds in the file.
    if (!maximized) {
      const QRect bounds = aForm->Bounds();
      ini.WriteInteger(section, QStringLiteral("Left"), bounds.left());
      ini.WriteInteger(section, QStringLiteral("Top"), bounds.top());
      ini.WriteInteger(section, QStringLiteral("Width"), bounds.width());
      ini.WriteInteger(section, QStringLiteral("Height"), bounds.height());
    }
  }
  ini.WriteString(kConfig, QStringLiteral("TempPath"), TempPath);
  ini.WriteString(kConfig, QStringLiteral("DefaultPath"), DefaultPath);
  ini.WriteBool(kConfig, QStringLiteral("AutoConvertPdf"), AutoConvertPdf);
  ini.WriteBool(kConfig, QStringLiteral("Moveoriginaltotrash"), Moveoriginaltotrash);
  ini.WriteBool(kConfig, QStringLiteral("LogToFile"), LogToFile);
  ini.WriteBool(kConfig, QStringLiteral("HighPerf"), HighPerf);
  ini.WriteBool(kConfig, QStringLiteral("ShowStats"), ShowStats);
  ini.WriteBool(kConfig, QStringLiteral("WatchFS"), WatchFS);
  ini.WriteBool(kConfig, QStringLiteral("ShowConvResult"), ShowConvResult);
  ini.WriteBool(kConfig, QStringLiteral("CleanFilenames"), CleanFilenames);
  ini.WriteInteger(kConfig, QStringLiteral("QueueSize"), QueueSize);
  ini.WriteString(kConfig, QStringLiteral("CwebpParam"), CwebpParameters);
  ini.WriteInteger(kConfig, QStringLiteral("StampView"), StampView);
}

// An argument in double quotes stays whole, so -q 80 -m "a b" gives the four arguments -q, 80, -m
// and a b.
QStringList TConfig::CwebpArguments() const { return QProcess::splitCommand(CwebpParameters); }
