/*
 * Builds and applies the NTFS timestamp extra field of ZIP entries. GetBytes queries a file with
 * statx and lays out, little-endian, the tag, the block size, a reserved word and one attribute of
 * three 64-bit file times. ProcessFields reads the write and access times back from their fixed
 * offsets and sets them on the named file.
 */
#include "foundation/extra_ntfs_tag.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>

#include "foundation/zip_file_internal.h"

using namespace zip_internal;

namespace {

constexpr uint16_t kNtfsTag = 0x000A;
constexpr uint16_t kNtfsAttributeTag = 0x0001;
constexpr uint16_t kNtfsAttributeSize = 24;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kEpochDeltaSeconds = 11'644'473'600;  // 1601-01-01 to 1970-01-01

// For example, the Unix epoch at 0 s gives 11644473600 * 10^7 = 116444736000000000 ticks;
// nanoseconds below 100 are dropped.
uint64_t ToFileTime(int64_t sec, int64_t nsec) {
  return uint64_t((sec + kEpochDeltaSeconds) * kTicksPerSecond + nsec / 100);
}

timespec FromFileTime(uint64_t ft) {
  // Floor division keeps times before 1970 right.
  const int64_t ticks = int64_t(ft) - kEpochDeltaSeconds * kTicksPerSecond;
  // For example, one tick before 1970 (ticks -1) gives sec -1 and nsec 999999900, where plain
  // division would give 0 and a negative nsec.
  int64_t sec = ticks / kTicksPerSecond;
  int64_t rem = ticks % kTicksPerSecond;
  if (rem < 0) {
    rem += kTicksPerSecond;
    --sec;
  }
  timespec ts{};
  ts.tv_sec = time_t(sec);
  ts.tv_nsec = long(rem * 100);
  return ts;
}

void Put64(QByteArray& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

uint64_t Get64(const char* p) { return uint64_t(Get32(p)) | (uint64_t(Get32(p + 4)) << 32); }

}  // namespace

QByteArray TExtraNtfsTag::GetBytes(const QString& Filename) {
  uint64_t write = 0, access = 0, creation = 0;
  const QByteArray path = QFile::encodeName(Filename);
  struct statx sx {};
  if (statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    write = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    access = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    creation = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : write;
  }
  QByteArray b;
  b.reserve(kSize);
  Put16(b, kNtfsTag);
  // The 32 is the reserved word (4), attribute tag (2), attribute size (2) and three 8-byte times
  // (24), so the whole field is kSize, 36 bytes.
  Put16(b, 32);
  Put32(b, 0);
  Put16(b, kNtfsAttributeTag);
  Put16(b, kNtfsAttributeSize);
  Put64(b, write);
  Put64(b, access);
  Put64(b, creation);
  return b;
}

void TExtraNtfsTag::ProcessFields(const QByteArray& Fields, const QString& Filename) {
  if (Fields.size() != kSize || Get16(Fields.constData()) != kNtfsTag) return;
  // The 4 header bytes, 4 reserved bytes and 4 attribute header bytes put last write at offset 12
  // and last access at 20; utimensat takes the access time first.
  const timespec times[2] = {FromFileTime(Get64(Fields.constData() + 20)),   // last access
                             FromFileTime(Get64(Fields.constData() + 12))};  // last write
  const QByteArray path = QFile::encodeName(Filename);
  if (utimensat(AT_FDCWD, path.constData(), times, 0) != 0) {
    throw std::system_error(errno, std::generic_category(), "Impossible de dater le fichier " + path.toStdString());
  }
}
