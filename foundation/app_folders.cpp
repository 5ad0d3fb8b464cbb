/*
 * Computes the program's folders from the executable's location, the environment and the XDG
 * base-directory rules. ConfigFolder and LogFolder check portable mode anew on every call, so each
 * of them reads the file system; nothing is created or cached.
 */
#include "foundation/app_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char kBaseName[] = "Stripvault";

// $NAME when set to an absolute path, else $HOME + fallback.
QString XdgFolder(const char* name, const char* fallback) {
  // Empty or relative values are ignored. Example: XDG_CONFIG_HOME set to "rel/dir" gives
  // $HOME/.config.
  const QString value = qEnvironmentVariable(name);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback));
}

}  // namespace

QString ProgramFolder() {
  // /proc/self/exe works before (and without) a QCoreApplication.
  const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
  // When the link cannot be read, the current folder stands in.
  if (exe.isEmpty()) return QDir::currentPath();
  return QFileInfo(exe).absolutePath();
}

bool IsPortableMode() {
  const QString ini = ProgramFolder() + QLatin1Char('/') + QLatin1String(kBaseName) + QLatin1String(".ini");
  const QByteArray native = QFile::encodeName(ini);
  QFileInfo info(ini);
  // AT_EACCESS checks writability with the effective user and group ids.
  return info.isFile() && ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0;
}

QString ConfigFolder() {
  const QString overridden = qEnvironmentVariable("STRIPVAULT_CONFIG_DIR");
  // The override wins over portable mode; a relative value is resolved against the current folder.
  if (!overridden.isEmpty()) return QDir::cleanPath(QDir(overridden).absolutePath());
  if (IsPortableMode()) return ProgramFolder();
  return XdgFolder("XDG_CONFIG_HOME", ".config") + QLatin1String("/stripvault");
}

QString LogFolder() {
  if (IsPortableMode()) return ProgramFolder();
  return XdgFolder("XDG_STATE_HOME", ".local/state") + QLatin1String("/stripvault");
}

QString IniFilePath() {
  return ConfigFolder() + QLatin1Char('/') + QLatin1String(kBaseName) + QLatin1String(".ini");
}

QString LogFilePath() {
  return LogFolder() + QLatin1Char('/') + QLatin1String(kBaseName) + QLatin1String(".log");
}

QString CurrentUserName() {
  const uid_t uid = ::geteuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the size is not fixed; such values and sizes over 1 MiB fall back to
  // 16384 bytes.
  if (size <= 0 || size > 1 << 20) size = 16384;
  std::vector<char> buffer(static_cast<size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the id has no entry; an empty name also falls
  // through to the next source.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && found->pw_name[0])
    return QString::fromLocal8Bit(found->pw_name);
  const QString user = qEnvironmentVariable("USER");
  if (!user.isEmpty()) return user;
  // The numeric id is the last resort, so the result is never empty.
  return QString::number(uid);
}
