#include "foundation/software_version.h"

#include <charconv>
#include <climits>
#include <string>

#include <sys/stat.h>

#include <QFile>
#include <QStringList>

#include "version_info.h"

namespace {

// A field read as a 32-bit signed decimal number, 0 when it is not one;
// the part keeps the low 16 bits (so 70000 gives 4464 and -1 gives 65535).
uint16_t ParsePart(const QString& field) {
  const std::string text = field.toStdString();
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  long long value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (text.empty() || ec != std::errc() || end != last || value < INT_MIN || value > INT_MAX) return 0;
  return uint16_t(uint32_t(int32_t(value)));
}

bool IsRunningExecutable(const QString& file) {
  struct stat self {}, other {};
  if (stat("/proc/self/exe", &self) != 0) return false;
  if (stat(QFile::encodeName(file).constData(), &other) != 0) return false;
  return self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

}  // namespace

std::shared_ptr<ISoftwareVersion> TSoftwareVersion::FromString(const QString& aStr) {
  const QStringList fields = aStr.split(QLatin1Char('.'));
  uint16_t parts[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && i < fields.size(); ++i) parts[i] = ParsePart(fields[i]);
  return std::make_shared<TSoftwareVersion>(parts[0], parts[1], parts[2], parts[3]);
}

std::shared_ptr<ISoftwareVersion> TSoftwareVersion::FromFile(const QString& aFile) {
  // An empty name is no file, so it has no version, as for any file that
  // cannot be read.
  if (!aFile.isEmpty() && IsRunningExecutable(aFile)) {
    return std::make_shared<TSoftwareVersion>(SV_VERSION_MAJOR, SV_VERSION_MINOR, SV_VERSION_RELEASE,
                                              SV_VERSION_BUILD);
  }
  return std::make_shared<TSoftwareVersion>();
}

QString TSoftwareVersion::ToString() const {
  return QStringLiteral("%1.%2.%3.%4").arg(FMajor).arg(FMinor).arg(FRelease).arg(FBuild);
}

int64_t TSoftwareVersion::ToInt() const {
  return int64_t((uint64_t(FMajor) << 48) | (uint64_t(FMinor) << 32) | (uint64_t(FRelease) << 16) | FBuild);
}

int TSoftwareVersion::CompareWith(const std::shared_ptr<ISoftwareVersion>& V2, bool NullEquates) const {
  const int64_t other = V2 ? V2->ToInt() : 0;
  if (NullEquates && (ToInt() == 0 || other == 0)) return 0;
  // Parts are unsigned: a major part of 32768 or more is a newer version,
  // not a negative number.
  const uint64_t a = uint64_t(ToInt());
  const uint64_t b = uint64_t(other);
  return a > b ? 1 : (a < b ? -1 : 0);
}

void TSoftwareVersion::IncRelease() {
  ++FRelease;
  FBuild = 0;
}

void TSoftwareVersion::IncMinor() {
  ++FMinor;
  FRelease = 0;
  FBuild = 0;
}

void TSoftwareVersion::IncMajor() {
  ++FMajor;
  FMinor = 0;
  FRelease = 0;
  FBuild = 0;
}

std::shared_ptr<ISoftwareVersion> SoftwareVersionFromString(const QString& aStr) {
  return TSoftwareVersion::FromString(aStr);
}

std::shared_ptr<ISoftwareVersion> SoftwareVersionFromFile(const QString& aFile) {
  return TSoftwareVersion::FromFile(aFile);
}
