/*
 * Lists the block headers of a RAR archive without decompressing anything. ReadRarHeaders checks
 * the 8-byte RAR5 signature first, then the 7-byte RAR4 one, and hands the open file to the
 * matching walker. Each walker reads one whole block header, records what it needs, and seeks past
 * the block's data area to the next header. File headers become TRarFileHeader entries in archive
 * order, and main headers set the multi-volume and encrypted-header flags. An end block or
 * encrypted headers stop the walk, and any size that does not fit the file throws EBookError
 * through Broken.
 */
#include "engine/rar_headers.h"

#include <cstring>
#include <stdexcept>

#include <QFile>

#include "engine/book_error.h"
#include "engine/pipeline_limits.h"
#include "foundation/file_reader.h"

namespace {

constexpr char kRar4Signature[] = "Rar!\x1a\x07\x00";      // 7 bytes
constexpr char kRar5Signature[] = "Rar!\x1a\x07\x01\x00";  // 8 bytes

[[noreturn]] void Broken() { throw EBookError(QStringLiteral("archive header broken")); }

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// A negative count and a short read both count as a broken header, so a truncated archive fails
// rather than yielding a partial header.
void ReadExact(QFile& f, void* Data, int64_t Count) {
  if (Count < 0 || f.read(static_cast<char*>(Data), Count) != Count) Broken();
}

void CheckEntryCount(const TRarArchiveInfo& info) {
  // Checked before each push: with 100,000 entries already listed, the next file header throws, so
  // at most kMaxBookEntries are kept.
  if (info.Files.size() >= size_t(kMaxBookEntries)) throw EBookError(QStringLiteral("too many entries"));
}

// RAR 4.x: 7-byte base header HEAD_CRC(2) HEAD_TYPE(1) HEAD_FLAGS(2)
// HEAD_SIZE(2); ADD_SIZE(4) follows when bit 15 of the flags is set.
void ReadRar4(QFile& f, TRarArchiveInfo& info) {
  constexpr uint8_t kMainHead = 0x73, kFileHead = 0x74, kEndArc = 0x7b;
  while (!f.atEnd()) {
    const int64_t start = f.pos();
    uint8_t base[7];
    // Fewer than 7 bytes left cannot hold a base header, so the walk ends quietly instead of
    // failing.
    if (f.read(reinterpret_cast<char*>(base), 7) != 7) break;  // trailing bytes: end
    const uint8_t type = base[2];
    const uint16_t flags = Le16(base + 3);
    const uint16_t headSize = Le16(base + 5);
    // HEAD_SIZE counts the 7 base bytes too, so a smaller value cannot even cover them.
    if (headSize < 7) Broken();
    std::vector<uint8_t> head(headSize);
    std::memcpy(head.data(), base, 7);
    ReadExact(f, head.data() + 7, headSize - 7);
    uint64_t dataSize = 0;
    if (type == kMainHead) {
      if (flags & 0x0001) info.MultiVolume = true;        // MHD_VOLUME
      if (flags & 0x0080) info.EncryptedHeaders = true;   // MHD_PASSWORD
      if (info.EncryptedHeaders) return;                  // nothing more is readable
    } else if (type == kFileHead) {
      // 32 bytes covers the base plus the fixed file fields read below; the CRC at p+9 ends 20
      // bytes past the base.
      if (headSize < 32) Broken();
      const uint8_t* p = head.data() + 7;
      uint64_t packSize = Le32(p);
      uint64_t unpSize = Le32(p + 4);
      TRarFileHeader file;
      file.Crc = Le32(p + 9);
      file.HasCrc = true;
      if (flags & 0x0100) {  // LHD_LARGE: high 32 bits follow the attributes
        // The high size words at p+25 and p+29 end 33 bytes past the 7-byte base, hence 40.
        if (headSize < 40) Broken();
        packSize |= uint64_t(Le32(p + 25)) << 32;
        unpSize |= uint64_t(Le32(p + 29)) << 32;
      }
      file.UnpackedSize = unpSize;
      // A directory is marked by all three dictionary bits 0xe0 being set at once.
      file.IsDir = (flags & 0x00e0) == 0x00e0;
      file.Encrypted = (flags & 0x0004) != 0;
      file.Split = (flags & 0x0003) != 0;
      CheckEntryCount(info);
      info.Files.push_back(file);
      dataSize = packSize;
    } else if (type == kEndArc) {
      return;
    } else if (flags & 0x8000) {  // other blocks with a data area
      if (headSize < 11) Broken();
      dataSize = Le32(head.data() + 7);
    }
    // dataSize is compared with the file size before the signed sum, and a next block past the end
    // or a failed seek is broken.
    const int64_t next = start + int64_t(headSize) + int64_t(dataSize);
    if (dataSize > uint64_t(f.size()) || next > f.size() || !f.seek(next)) Broken();
  }
}

// RAR 5.0 variable-length integer: 7 bits per byte, low bits first.
uint64_t Vint(const uint8_t*& p, const uint8_t* end) {
  // At most ten bytes are taken (shifts 0 to 63); bytes 0x85 0x01 give 5 | 1<<7 = 133. Running out
  // of input or never ending is broken.
  uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (p >= end) Broken();
    const uint8_t b = *p++;
    value |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return value;
  }
  Broken();
}

uint32_t Fixed32(const uint8_t*& p, const uint8_t* end) {
  if (end - p < 4) Broken();
  const uint32_t v = Le32(p);
  p += 4;
  return v;
}

// RAR 5.0: CRC32(4), header size (vint), then the header: type, flags,
// [extra area size], [data size], type-specific fields, extra area.
void ReadRar5(QFile& f, TRarArchiveInfo& info) {
  constexpr uint64_t kMain = 1, kFile = 2, kEncryption = 4, kEnd = 5;
  while (!f.atEnd()) {
    // Four CRC bytes plus up to three size bytes, which covers header sizes below 2^21.
    uint8_t lead[4 + 3];
    const int64_t got = f.read(reinterpret_cast<char*>(lead), sizeof lead);
    // Five bytes is the least that holds the CRC and a one-byte size; anything shorter ends the
    // walk.
    if (got < 5) break;
    const uint8_t* p = lead + 4;
    const uint8_t* leadEnd = lead + got;
    const uint64_t headSize = Vint(p, leadEnd);
    const int64_t sizeBytes = p - (lead + 4);
    if (headSize == 0 || headSize > uint64_t(kMaxRarHeaderBytes)) Broken();
    // The block started got bytes before the current position. With got 7 and a 2-byte size, the
    // header begins 6 bytes in, so the seek goes back one byte.
    const int64_t headStart = f.pos() - got + 4 + sizeBytes;
    std::vector<uint8_t> head(headSize);
    if (!f.seek(headStart)) Broken();
    ReadExact(f, head.data(), int64_t(headSize));
    p = head.data();
    const uint8_t* end = head.data() + head.size();
    const uint64_t type = Vint(p, end);
    const uint64_t flags = Vint(p, end);
    uint64_t extraSize = 0, dataSize = 0;
    if (flags & 0x0001) extraSize = Vint(p, end);
    if (flags & 0x0002) dataSize = Vint(p, end);
    // The extra area sits at the end of the header, so it cannot be longer than the header.
    if (extraSize > headSize) Broken();
    if (type == kEncryption) {
      info.EncryptedHeaders = true;
      return;
    }
    if (type == kMain) {
      const uint64_t archiveFlags = Vint(p, end);
      if (archiveFlags & 0x0001) info.MultiVolume = true;
    } else if (type == kFile) {
      TRarFileHeader file;
      const uint64_t fileFlags = Vint(p, end);
      file.UnpackedSize = Vint(p, end);
      file.SizeKnown = !(fileFlags & 0x0008);
      Vint(p, end);                           // attributes
      if (fileFlags & 0x0002) Fixed32(p, end);  // modification time
      if (fileFlags & 0x0004) {
        file.Crc = Fixed32(p, end);
        file.HasCrc = true;
      }
      Vint(p, end);  // compression information
      Vint(p, end);  // host OS
      const uint64_t nameLength = Vint(p, end);
      if (nameLength > uint64_t(end - p)) Broken();
      p += nameLength;
      file.IsDir = (fileFlags & 0x0001) != 0;
      // Header flags 0x0008 and 0x0010 mark data continued from or into another volume.
      file.Split = (flags & 0x0018) != 0;
      // Extra records: size (vint, from the type on), type (vint); type 1
      // is file encryption.
      const uint8_t* extra = end - extraSize;
      while (extra < end) {
        const uint64_t recSize = Vint(extra, end);
        // A record's size counts from its type on; zero would never advance the loop, and more
        // would leave the header.
        if (recSize == 0 || recSize > uint64_t(end - extra)) Broken();
        const uint8_t* recEnd = extra + recSize;
        const uint64_t recType = Vint(extra, recEnd);
        if (recType == 1) file.Encrypted = true;
        extra = recEnd;
      }
      CheckEntryCount(info);
      info.Files.push_back(file);
    } else if (type == kEnd) {
      return;
    }
    // The next block follows this header's data area.
    const int64_t next = headStart + int64_t(headSize);
    if (dataSize > uint64_t(f.size()) || next + int64_t(dataSize) > f.size() || !f.seek(next + int64_t(dataSize)))
      Broken();
  }
}

}  // namespace

TRarArchiveInfo ReadRarHeaders(const QString& Filename) {
  TRarArchiveInfo info;
  QFile f(Filename);
  if (!OpenForReading(f)) {
    info.CannotOpen = true;
    return info;
  }
  char sig[8] = {};
  const int64_t got = f.read(sig, 8);
  if (got >= 8 && std::memcmp(sig, kRar5Signature, 8) == 0) {
    info.Version = 5;
    ReadRar5(f, info);
  } else if (got >= 7 && std::memcmp(sig, kRar4Signature, 7) == 0) {
    info.Version = 4;
    // Eight bytes were read but the RAR4 signature is seven, so the walk restarts at the first
    // block.
    f.seek(7);
    ReadRar4(f, info);
  }
  // Without either signature, Version stays 0 and Files stays empty.
  return info;
}
