#include "foundation/xml_save.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <QFile>

#include "foundation/file_writer.h"
#include "foundation/xml_errors.h"

namespace {

std::function<void(const QString&)>& FaultHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

EXmlError SystemError(const QString& aWhat, const QString& aFile, int aErrno) {
  return EXmlError(QStringLiteral("%1 \"%2\". %3").arg(aWhat, aFile, QString::fromLocal8Bit(std::strerror(aErrno))));
}

// Makes ABackup a second name for the content AFile holds now. A hard link
// keeps the file's mode and owner with its bytes; where the file system
// has none, a copy (QFile::copy gives it the file's permissions). The old
// backup goes first; nothing is lost when the new one then fails, as the
// file itself holds the previous content until the rename.
void MakeBackup(const QString& aFile, const QString& aBackup) {
  const QByteArray file = QFile::encodeName(aFile);
  const QByteArray backup = QFile::encodeName(aBackup);
  if (::unlink(backup.constData()) != 0 && errno != ENOENT)
    throw SystemError(QStringLiteral("Cannot replace backup"), aBackup, errno);
  if (::link(file.constData(), backup.constData()) != 0 && !QFile::copy(aFile, aBackup))
    throw SystemError(QStringLiteral("Cannot make backup"), aBackup, errno);
}

}  // namespace

void XmlSetSaveFaultHook(std::function<void(const QString&)> aHook) { FaultHook() = std::move(aHook); }

void XmlSafeSave(const QString& aFileName, const QByteArray& aBytes, bool bBackup,
                 const std::function<void()>& aOnTempWritten) {
  const QString backupName = aFileName + QStringLiteral(".bak");
  try {
    TFileWriter writer = TFileWriter::Replacing(aFileName);
    writer.Write(aBytes);
    if (aOnTempWritten) aOnTempWritten();
    if (FaultHook()) FaultHook()(writer.Target());
    // The backup holds what the file holds, also when the name is a link:
    // a link to the link would show the new content once it is in place.
    if (bBackup && QFile::exists(writer.Target())) MakeBackup(writer.Target(), backupName);
    writer.Commit();
  } catch (const EFileWriterError& e) {
    throw EXmlError(QString::fromStdString(e.what()));
  }
  if (!bBackup) ::unlink(QFile::encodeName(backupName).constData());  // absence is fine
}
