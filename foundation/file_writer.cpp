#include "foundation/file_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include <QFile>

#include "pdf/objects/vn_file_target.h"

namespace {

std::filesystem::path NativePath(const QString& AFile) {
  return std::filesystem::path(QFile::encodeName(AFile).toStdString());
}

QString FromNative(const std::filesystem::path& APath) {
  return QFile::decodeName(QByteArray::fromStdString(APath.native()));
}

// The toolkit's reason in our text, told of AFile: a message that names
// AFile names it once. Its names are the system's bytes.
QString ReasonOf(const EFileTargetError& AError, const QString& AFile) {
  return QString::fromLocal8Bit(AError.ReasonAbout(NativePath(AFile)));
}

}  // namespace

EFileWriterError::EFileWriterError(const QString& AFile, const QString& AReason)
    : std::runtime_error(QStringLiteral("Cannot write file \"%1\": %2").arg(AFile, AReason).toStdString()),
      FReason(AReason) {}

TFileWriter::TFileWriter(std::unique_ptr<TvnFileWriter> AWriter, QString AName, QString ATarget)
    : FWriter(std::move(AWriter)), FName(std::move(AName)), FTarget(std::move(ATarget)) {}

TFileWriter::TFileWriter(TFileWriter&& AOther) noexcept = default;

TFileWriter::~TFileWriter() = default;

TFileWriter TFileWriter::Replacing(const QString& AFile) {
  try {
    auto writer = std::make_unique<TvnFileWriter>(TvnFileWriter::Replacing(NativePath(AFile)));
    const QString target = FromNative(writer->Target());
    return TFileWriter(std::move(writer), AFile, target);
  } catch (const EFileTargetError& e) {
    throw EFileWriterError(AFile, ReasonOf(e, AFile));
  }
}

TFileWriter TFileWriter::NewIn(const QString& AFolder) {
  try {
    return TFileWriter(std::make_unique<TvnFileWriter>(TvnFileWriter::NewIn(NativePath(AFolder))), AFolder,
                       QString());
  } catch (const EFileTargetError& e) {
    throw EFileWriterError(AFolder, ReasonOf(e, AFolder));
  }
}

void TFileWriter::Replace(const QString& AFile, QByteArrayView AData) {
  TFileWriter writer = Replacing(AFile);
  writer.Write(AData);
  writer.Commit();
}

void TFileWriter::IgnoreFileSizeSignal() { ::IgnoreFileSizeSignal(); }

TvnFileWriter& TFileWriter::Writer() {
  // Committed, or discarded after a failure: nothing more goes to a file.
  if (!FWriter || FWriter->Descriptor() < 0) throw EFileWriterError(FName, QString::fromLocal8Bit(std::strerror(EBADF)));
  return *FWriter;
}

QIODevice& TFileWriter::Device() {
  if (!FDevice) {
    const int fd = Writer().Descriptor();
    auto device = std::make_unique<QFile>();
    // The descriptor stays the writer's: the device neither closes it nor
    // buffers (what it has written is in the file when Commit syncs it).
    if (!device->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
      throw EFileWriterError(FName, device->errorString());
    FDevice = std::move(device);
  }
  return *FDevice;
}

void TFileWriter::Write(QByteArrayView AData) {
  QIODevice& device = Device();
  // QFile continues a short write and gives the system's reason.
  if (device.write(AData.data(), AData.size()) != AData.size()) throw EFileWriterError(FName, device.errorString());
}

void TFileWriter::CloseDevice() {
  if (!FDevice) return;
  const bool failed = FDevice->error() != QFileDevice::NoError;
  const QString reason = FDevice->errorString();
  FDevice.reset();
  if (failed) {
    // Nothing of a file that lost bytes may take a name.
    FWriter.reset();
    throw EFileWriterError(FName, reason);
  }
}

void TFileWriter::Commit() {
  CloseDevice();
  try {
    Writer().Commit();
  } catch (const EFileTargetError& e) {
    throw EFileWriterError(FName, ReasonOf(e, FName));
  }
}

QString TFileWriter::CommitNew(const std::function<QString(int)>& AName) {
  CloseDevice();
  try {
    return FromNative(Writer().CommitNew([&](int AIndex) { return QFile::encodeName(AName(AIndex)).toStdString(); }));
  } catch (const EFileTargetError& e) {
    throw EFileWriterError(FName, ReasonOf(e, FName));
  }
}
