/*
 * Builds RAR 4.x and RAR 5.0 archives in memory, with every entry stored uncompressed, for the RAR
 * reader tests. Small writers append little-endian fields and variable-length integers, and Block4
 * and Header5 put a checksum in front of a header body. MakeRar4 and MakeRar5 chain a signature, a
 * main header, one header per entry followed by its bytes, and an end header. The options can set
 * the volume flag, mark file headers encrypted, or damage one entry's data while its header keeps
 * the CRC of the intact data.
 */
#include "rar_test_support.h"

#include <zlib.h>

namespace {

// CRC32 as zlib computes it, started from zlib's own initial value; Block4 keeps only the low 16
// bits, while the other callers use all 32.
uint32_t Crc(const QByteArray& b) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

// Low byte first: 0x1234 is appended as 34 12.
void Put16(QByteArray& b, uint16_t v) {
  b.append(char(v & 0xff));
  b.append(char(v >> 8));
}
void Put32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
}
// Each byte carries 7 bits, low bits first, and its top bit says that another byte follows: 300
// becomes 0xAC 0x02. Zero still writes a single 0x00 byte because the loop runs at least once.
void Vint(QByteArray& b, uint64_t v) {
  do {
    uint8_t byte = v & 0x7f;
    v >>= 7;
    if (v) byte |= 0x80;
    b.append(char(byte));
  } while (v);
}

// XORs the middle byte of a copy, so the length and the header sizes stay the same; a 10-byte
// payload changes at index 5, and an empty one comes back unchanged.
QByteArray Damaged(QByteArray data) {
  if (!data.isEmpty()) data[data.size() / 2] = char(data[data.size() / 2] ^ 0x5a);
  return data;
}

// RAR 4.x block: HEAD_CRC is the low 16 bits of the CRC32 of the header
// from HEAD_TYPE on.
QByteArray Block4(uint8_t Type, uint16_t Flags, const QByteArray& Rest) {
  // The size field counts the whole block, that is 2 CRC bytes, 1 type byte, 2 flag bytes, 2 size
  // bytes and Rest, so an empty Rest gives 7.
  QByteArray h;
  h.append(char(Type));
  Put16(h, Flags);
  Put16(h, uint16_t(7 + Rest.size()));
  h.append(Rest);
  QByteArray out;
  Put16(out, uint16_t(Crc(h) & 0xffff));
  out.append(h);
  return out;
}

// RAR 5.0 header: CRC32 of the size field and the header, then both.
QByteArray Header5(const QByteArray& Body) {
  QByteArray sized;
  // The size counts only Body; a 3-byte body gives the size byte 0x03, a CRC over 4 bytes and an
  // 8-byte header.
  Vint(sized, uint64_t(Body.size()));
  sized.append(Body);
  QByteArray out;
  Put32(out, Crc(sized));
  out.append(sized);
  return out;
}

}  // namespace

QByteArray MakeRar4(const std::vector<TRarTestEntry>& Entries, const TRarTestOptions& Options) {
  QByteArray out("Rar!\x1a\x07\x00", 7);
  QByteArray main;
  Put16(main, 0);
  Put32(main, 0);
  out.append(Block4(0x73, Options.MultiVolume ? 0x0001 : 0x0000, main));
  for (size_t i = 0; i < Entries.size(); ++i) {
    const TRarTestEntry& e = Entries[i];
    const QByteArray name = e.Name.toUtf8();
    const QByteArray stored = int(i) == Options.CorruptEntry ? Damaged(e.Data) : e.Data;
    QByteArray rest;
    // The packed size follows the stored bytes and the CRC follows the intact ones. Damaged keeps
    // the length, so both sizes agree. A folder gets zeros and no data after its header.
    Put32(rest, uint32_t(e.Dir ? 0 : stored.size()));  // PACK_SIZE
    Put32(rest, uint32_t(e.Dir ? 0 : e.Data.size()));  // UNP_SIZE
    rest.append(char(2));                               // HOST_OS Win32
    Put32(rest, e.Dir ? 0 : Crc(e.Data));               // FILE_CRC
    Put32(rest, 0x5a210000);                            // FTIME (DOS date 2025-01-01)
    rest.append(char(20));                              // UNP_VER 2.0
    rest.append(char(0x30));                            // METHOD store
    Put16(rest, uint16_t(name.size()));
    Put32(rest, e.Dir ? 0x10 : 0x20);                   // ATTR
    rest.append(name);
    uint16_t flags = 0x8000;
    if (e.Dir) flags |= 0x00e0;
    if (Options.EncryptedFile) flags |= 0x0004;
    out.append(Block4(0x74, flags, rest));
    if (!e.Dir) out.append(stored);
  }
  out.append(Block4(0x7b, 0x4000, QByteArray()));
  return out;
}

QByteArray MakeRar5(const std::vector<TRarTestEntry>& Entries, const TRarTestOptions& Options) {
  QByteArray out("Rar!\x1a\x07\x01\x00", 8);
  QByteArray main;
  Vint(main, 1);                             // type: main
  Vint(main, 0);                             // header flags
  Vint(main, Options.MultiVolume ? 1 : 0);   // archive flags
  out.append(Header5(main));
  for (size_t i = 0; i < Entries.size(); ++i) {
    const TRarTestEntry& e = Entries[i];
    const QByteArray name = e.Name.toUtf8();
    const QByteArray stored = int(i) == Options.CorruptEntry ? Damaged(e.Data) : e.Data;
    QByteArray extra;
    // Each file header gets the same record: a type value then zero bytes, with the record's
    // length in front. The extra-area size in the header counts all of it.
    if (Options.EncryptedFile) {
      QByteArray rec;
      Vint(rec, 1);  // file encryption record
      rec.append(QByteArray(50, '\0'));
      Vint(extra, uint64_t(rec.size()));
      extra.append(rec);
    }
    QByteArray body;
    Vint(body, 2);  // type: file
    // A data area (empty for a folder), as RAR itself writes it.
    Vint(body, 0x0002 | (extra.isEmpty() ? 0 : 0x0001));
    if (!extra.isEmpty()) Vint(body, uint64_t(extra.size()));
    Vint(body, uint64_t(e.Dir ? 0 : stored.size()));
    Vint(body, e.Dir ? 0x0001 : 0x0004);    // file flags: directory, or CRC32 present
    Vint(body, uint64_t(e.Dir ? 0 : e.Data.size()));
    Vint(body, e.Dir ? 0x10 : 0x20);        // attributes
    if (!e.Dir) Put32(body, Crc(e.Data));
    Vint(body, 0);                          // compression: store
    Vint(body, 0);                          // host OS: Windows
    Vint(body, uint64_t(name.size()));
    body.append(name);
    body.append(extra);
    out.append(Header5(body));
    if (!e.Dir) out.append(stored);
  }
  QByteArray end;
  Vint(end, 5);
  Vint(end, 0);
  Vint(end, 0);
  out.append(Header5(end));
  return out;
}
