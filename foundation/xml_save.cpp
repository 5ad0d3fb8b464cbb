#include "foundation/xml_save.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "foundation/xml_errors.h"

namespace {

std::function<void(const QString&)>& FaultHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

EXmlError SystemError(const QString& aWhat, const QString& aFile, int aErrno) {
  return EXmlError(QStringLiteral("%1 \"%2\". %3").arg(aWhat, aFile, QString::fromLocal8Bit(std::strerror(aErrno))));
}

bool Exists(const QByteArray& aPath) { return ::access(aPath.constData(), F_OK) == 0; }

// Makes the rename itself durable (POSIX leaves it to the directory's sync).
void SyncDirectoryOf(const QString& aFileName) {
  const QByteArray dir = QFile::encodeName(QFileInfo(aFileName).absolutePath());
  int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void WriteSynced(const QString& aTemp, const QByteArray& aBytes) {
  QFile file(aTemp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EXmlError(QStringLiteral("Cannot create file \"%1\". %2").arg(aTemp, file.errorString()));
  if (file.write(aBytes) != aBytes.size() || !file.flush())
    throw EXmlError(QStringLiteral("Cannot write file \"%1\". %2").arg(aTemp, file.errorString()));
  if (::fsync(file.handle()) != 0) throw SystemError(QStringLiteral("Cannot write file"), aTemp, errno);
  file.close();
}

}  // namespace

void XmlSetSaveFaultHook(std::function<void(const QString&)> aHook) { FaultHook() = std::move(aHook); }

void XmlSafeSave(const QString& aFileName, const QByteArray& aBytes, bool bBackup,
                 const std::function<void()>& aOnTempWritten) {
  const QString tempName = aFileName + QStringLiteral(".tmp");
  const QString backupName = aFileName + QStringLiteral(".bak");
  const QByteArray target = QFile::encodeName(aFileName);
  const QByteArray temp = QFile::encodeName(tempName);
  const QByteArray backup = QFile::encodeName(backupName);

  WriteSynced(tempName, aBytes);
  if (aOnTempWritten) aOnTempWritten();
  if (FaultHook()) FaultHook()(tempName);

  // The backup is a second name for the old content, made while the file
  // still holds it; an old backup goes only when there is a newer one.
  if (bBackup && Exists(target)) {
    if (::unlink(backup.constData()) != 0 && errno != ENOENT)
      throw SystemError(QStringLiteral("Cannot replace backup"), backupName, errno);
    if (::link(target.constData(), backup.constData()) != 0 && !QFile::copy(aFileName, backupName))
      throw SystemError(QStringLiteral("Cannot make backup"), backupName, errno);
  }
  if (::rename(temp.constData(), target.constData()) != 0)
    throw SystemError(QStringLiteral("Cannot replace file"), aFileName, errno);
  SyncDirectoryOf(aFileName);
  if (!bBackup) ::unlink(backup.constData());  // absence is fine
}
