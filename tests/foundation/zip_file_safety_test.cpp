// The ZIP container on hostile or oversized input: names that try to leave
// the target folder, forged sizes and counts, the limits of the 32-bit
// format, and time stamps.

#include <fcntl.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/extra_ntfs_tag.h"
#include "foundation/zip_file.h"
#include "foundation/zip_file_internal.h"
#include "foundation/zip_test_support.h"

namespace {

// Writes every pair as one entry with the same method. The inner block destroys the writer before
// buffer.data() is read, and its destructor completes the archive, so the returned bytes include
// the central directory.
QByteArray ArchiveOf(const QList<std::pair<QString, QByteArray>>& entries, uint16_t method = 0) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    TZipFile zip;
    zip.Open(&buffer, zmWrite);
    for (const auto& [name, data] : entries) zip.Add(data, name, method);
  }
  return buffer.data();
}

// Stores v little-endian over bytes at to at+3, lowest byte first: 0x7FFFFFFF gives FF FF FF 7F.
// The bytes must already exist in b.
void Put32At(QByteArray& b, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Two-byte form of Put32At: 0x7FFF gives FF 7F.
void Put16At(QByteArray& b, qsizetype at, uint16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char(v >> 8);
}

// Each test gets its own temporary folder, removed with its contents when the fixture is
// destroyed. Path joins a name onto that folder.
class ZipSafetyTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return FDir.filePath(name); }
  QTemporaryDir FDir;
};

// Every name is either relative with ".." steps, absolute, drive-qualified or backslash-separated.
// Each must make Extract throw with the name in the message in both folder modes, and make
// ExtractAll throw as well.
TEST_F(ZipSafetyTest, NamesThatLeaveTheTargetAreRefused) {
  const char* unsafe[] = {"../evil.txt", "a/../../evil.txt", "a/b/../../../evil.txt", "/tmp/evil.txt",
                          "\\evil.txt",  "C:evil.txt",        "c:\\evil.txt",          "a\\..\\..\\evil.txt",
                          "..",          "x/.."};
  // The target is two levels below the temporary root, so names that climb with ".." would land on
  // target/evil.txt, which is checked afterwards.
  QDir().mkpath(Path("target/inner"));
  for (const char* name : unsafe) {
    SCOPED_TRACE(name);
    const QString entry = QString::fromUtf8(name);
    WriteWholeFile(Path("bad.zip"), ArchiveOf({{entry, QByteArray("boom")}}));
    TZipFile zip;
    zip.Open(Path("bad.zip"), zmRead);
    // The refusal must not depend on whether the folders in the name are recreated under the
    // target.
    for (bool subdirs : {true, false}) {
      EXPECT_ZIP_ERROR(zip.Extract(0, Path("target/inner"), subdirs),
                       QStringLiteral("Nom d'entrée hors du dossier cible : %1").arg(entry).toUtf8().constData());
    }
    EXPECT_THROW(zip.ExtractAll(Path("target/inner")), EZipException);
  }
  EXPECT_FALSE(QFile::exists(Path("target/evil.txt")));
  EXPECT_FALSE(QFile::exists(Path("evil.txt")));
  // Nothing may be left in the target, not even a partly created folder.
  EXPECT_TRUE(QDir(Path("target/inner")).isEmpty());
}

TEST_F(ZipSafetyTest, ForbiddenCharactersAndBackslashSeparators) {
  // Entries get indexes 0 to 5 in this order. Backslashes act as separators, "." parts are
  // dropped, ".." inside a longer part is plain text, '|' is forbidden and a trailing '/' marks a
  // folder.
  WriteWholeFile(Path("a.zip"), ArchiveOf({{"dir\\sub\\page.jpg", "1"},
                                           {"./x/./y.txt", "2"},
                                           {"a..b/c..d.txt", "3"},
                                           {"bad|name.txt", "4"},
                                           {"folder/", ""},
                                           {"deep/er/file.txt", "5"}}));
  TZipFile zip;
  zip.Open(Path("a.zip"), zmRead);
  zip.Extract(0, Path("out"), true);
  EXPECT_EQ(QByteArray("1"), ReadWholeFile(Path("out/dir/sub/page.jpg")));
  zip.Extract(1, Path("out"), true);
  EXPECT_EQ(QByteArray("2"), ReadWholeFile(Path("out/x/y.txt")));
  zip.Extract(2, Path("out"), true);
  EXPECT_EQ(QByteArray("3"), ReadWholeFile(Path("out/a..b/c..d.txt")));
  // A forbidden character gets its own message, separate from the check for names that leave the
  // target.
  EXPECT_ZIP_ERROR(zip.Extract(3, Path("out"), true), "Caractères non valides dans le chemin");
  // A folder entry makes its folder and no file.
  zip.Extract(4, Path("out"), true);
  EXPECT_TRUE(QFileInfo(Path("out/folder")).isDir());
  // With subfolders off, a folder entry creates nothing, not even the target folder "flat".
  zip.Extract(4, Path("flat"), false);
  EXPECT_FALSE(QFileInfo(Path("flat")).exists());
  // Without subfolders only the last component is used.
  QDir().mkpath(Path("flat"));
  // The lookup ignores case, but the file is created under the name stored in the archive, so it
  // appears as file.txt.
  zip.Extract(QStringLiteral("DEEP/er/FILE.txt"), Path("flat"), false);
  EXPECT_EQ(QByteArray("5"), ReadWholeFile(Path("flat/file.txt")));
  // Only the file exists: neither "deep" nor "er" was created.
  EXPECT_EQ(QStringList{"file.txt"}, QDir(Path("flat")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
}

// A data source of any size that produces zeros without holding them.
class ZeroDevice : public QIODevice {
 public:
  // Opens itself read-only at once so it can be handed straight to Add. Being non-sequential, its
  // size() counts as the full length.
  explicit ZeroDevice(qint64 size) : FSize(size) { open(QIODevice::ReadOnly); }
  qint64 size() const override { return FSize; }
  bool isSequential() const override { return false; }

 protected:
  // Fills with zeros up to the declared size. At the end, pos() equals FSize, so n is 0 and the
  // reader sees end of data.
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 n = std::min(maxSize, FSize - pos());
    std::fill(data, data + n, 0);
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  qint64 FSize;
};

// Both sizes exceed the 32-bit size field (at most 0xFFFFFFFF). Cut to 32 bits they would read as
// 0 and 0xFFFFFFFF. For stored and deflated data alike, Add must refuse before writing a byte and
// leave no entry.
TEST_F(ZipSafetyTest, BeyondThe32BitLimitsNothingIsWritten) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  TZipFile zip;
  zip.Open(&buffer, zmWrite);
  for (qint64 size : {0x100000000ll, 0x1FFFFFFFFll}) {
    for (uint16_t method : {uint16_t(0), uint16_t(8)}) {
      ZeroDevice big(size);
      EXPECT_ZIP_ERROR(zip.Add(&big, QStringLiteral("big.bin"), method),
                       "Archive zip trop grande (4 Go au plus sans Zip64) : big.bin");
      EXPECT_EQ(0, buffer.size());
      EXPECT_EQ(0, zip.FileCount());
    }
  }
  // Opening an empty stream for reading throws (see StateAndArgumentErrors). So reading zero
  // entries here shows Close still wrote a complete empty archive after the refusals.
  zip.Close();
  buffer.seek(0);
  zip.Open(&buffer, zmRead);
  EXPECT_EQ(0, zip.FileCount());
  zip.Close();
}

// 65535 is the largest count the format's 16-bit entry fields hold. The 65536th Add must throw
// without writing, and the 65535 entries must still read back after the destructor closes the
// archive at the end of the block.
TEST_F(ZipSafetyTest, At65535EntriesTheNextIsRefusedAndTheArchiveStillReads) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    TZipFile zip;
    zip.Open(&buffer, zmWrite);
    const QByteArray none;
    // Empty stored entries named "0" to "65534" keep the archive small.
    for (int i = 0; i < 65535; ++i) zip.Add(none, QString::number(i), 0);
    const qint64 before = buffer.size();
    EXPECT_ZIP_ERROR(zip.Add(none, QStringLiteral("one more"), 0), "Trop d'entrées pour une archive zip (65535 au plus)");
    EXPECT_EQ(before, buffer.size());
  }
  buffer.seek(0);
  TZipFile zip;
  zip.Open(&buffer, zmRead);
  EXPECT_EQ(65535, zip.FileCount());
  EXPECT_EQ(QStringLiteral("65534"), zip.GetFileName(65534));
  zip.Close();
}

// Offset of the first central-directory header in one of our archives.
qsizetype CentralStart(const QByteArray& b) { return b.lastIndexOf(QByteArray("PK\x01\x02", 4)); }

// Each case patches one field of a valid one-entry archive. Central header offsets: +20 compressed
// size, +24 uncompressed size, +28 name length, +42 local header offset. End record, 22 bytes from
// the end since there is no comment: +8 and +10 entry counts, +16 directory offset.
TEST_F(ZipSafetyTest, ForgedFieldsFailCleanly) {
  const QByteArray good = ArchiveOf({{"a.bin", SampleBytes(5000, 7)}});
  const QByteArray goodDeflate = ArchiveOf({{"a.bin", SampleBytes(5000, 7)}}, 8);
  // opens says whether Open must succeed and readFails whether Read(0) must throw. Every case that
  // opens must also fail Test with the CRC line.
  struct Case {
    const char* what;
    QByteArray bytes;
    bool opens;
    bool readFails = true;
  };
  std::vector<Case> cases;
  {
    QByteArray b = good;  // stored entry claiming 4 GB uncompressed
    Put32At(b, CentralStart(b) + 24, 0xFFFFFFF0u);
    cases.push_back({"huge uncompressed, stored", b, true});
  }
  {
    QByteArray b = goodDeflate;
    Put32At(b, CentralStart(b) + 24, 0xFFFFFFF0u);
    cases.push_back({"huge uncompressed, deflated", b, true});
  }
  {
    QByteArray b = good;  // compressed size past the end of the archive
    Put32At(b, CentralStart(b) + 20, 0x7FFFFFFFu);
    cases.push_back({"huge compressed", b, true, false});  // the data itself is whole
  }
  {
    QByteArray b = good;  // local header offset past the end
    Put32At(b, CentralStart(b) + 42, 0x7FFFFFFFu);
    cases.push_back({"local offset", b, true});
  }
  {
    QByteArray b = good;  // more entries than the directory holds
    // Both the count for this disk and the total are raised, so the two counts still agree.
    Put16At(b, b.size() - 22 + 8, 0x7FFF);
    Put16At(b, b.size() - 22 + 10, 0x7FFF);
    cases.push_back({"entry count", b, false});
  }
  {
    QByteArray b = good;  // a name longer than the directory
    Put16At(b, CentralStart(b) + 28, 0xFFFF);
    cases.push_back({"name length", b, false});
  }
  {
    QByteArray b = good;  // directory offset past the end record
    Put32At(b, b.size() - 22 + 16, 0x7FFFFFF0u);
    cases.push_back({"directory offset", b, false});
  }
  {
    QByteArray b = good;  // a Zip64 archive
    const qsizetype end = b.size() - 22;
    Put16At(b, end + 8, 0xFFFF);
    Put16At(b, end + 10, 0xFFFF);
    // Both counts become 0xFFFF and a 20-byte record with the Zip64 locator signature goes just
    // before the end record. Open must refuse it.
    b.insert(end, QByteArray("PK\x06\x07", 4) + QByteArray(16, '\0'));
    cases.push_back({"zip64", b, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QBuffer in;
    in.setData(c.bytes);
    in.open(QIODevice::ReadOnly);
    TZipFile zip;
    // A failed Open must leave the object closed, not half open.
    if (!c.opens) {
      EXPECT_THROW(zip.Open(&in, zmRead), EZipException);
      EXPECT_EQ(zmClosed, zip.Mode());
      continue;
    }
    zip.Open(&in, zmRead);
    QByteArray data;
    if (c.readFails) {
      EXPECT_THROW(zip.Read(0, data), EZipException);
    }
    QStringList results;
    // Test reports a forged entry as a CRC failure by name instead of throwing.
    EXPECT_FALSE(zip.Test(results));
    EXPECT_EQ(QStringList{"a.bin fails CRC check."}, results);
  }
  QBuffer in;
  // 4000 'P' bytes never contain the end record signature, so Open fails with the archive-level
  // read error. That message differs from the stream error for an empty file.
  in.setData(QByteArray(4000, 'P'));
  in.open(QIODevice::ReadOnly);
  TZipFile zip;
  EXPECT_ZIP_ERROR(zip.Open(&in, zmRead), "Erreur de lecture du fichier zip");
}

// DosDateTime packs (year-1980)<<9 | month<<5 | day into the high 16 bits and hour<<11 | minute<<5
// | seconds/2 into the low 16 bits. 1970 and an invalid time both clamp to 1980-01-01 00:00, which
// is 33 = 0x21. 2300 clamps to 2107-12-31 23:59:58 (year field 127, seconds field 29). 31 s
// becomes 15, dropping the odd second.
TEST_F(ZipSafetyTest, MsDosTimesAreClampedToTheirRange) {
  using zip_internal::DosDateTime;
  EXPECT_EQ(0x00210000u, DosDateTime(QDateTime(QDate(1970, 1, 1), QTime(12, 0))));
  EXPECT_EQ(0x00210000u, DosDateTime(QDateTime()));
  EXPECT_EQ((uint32_t(127 * 512 + 12 * 32 + 31) << 16) | (23 * 2048 + 59 * 32 + 29),
            DosDateTime(QDateTime(QDate(2300, 6, 1), QTime(1, 2, 3))));
  EXPECT_EQ((uint32_t(44 * 512 + 2 * 32 + 29) << 16) | (13 * 2048 + 45 * 32 + 30 / 2),
            DosDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 31))));
}

// Returns the modification time, or the access time when access is true, from stat on the encoded
// path.
struct timespec Mtime(const QString& p, bool access = false) {
  struct stat st {};
  stat(QFile::encodeName(p).constData(), &st);
  return access ? st.st_atim : st.st_mtim;
}

TEST_F(ZipSafetyTest, TimesOfAFileComeBackOnExtraction) {
  const QString src = Path("page.jpg");
  WriteWholeFile(src, SampleBytes(1000, 9));
  // Times with sub-second parts that survive at 100 ns precision.
  const struct timespec times[2] = {{1500000000, 123456700}, {1600000000, 987654300}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, QFile::encodeName(src).constData(), times, 0));
  const QByteArray field = TExtraNtfsTag::GetBytes(src);
  ASSERT_EQ(36, field.size());
  EXPECT_EQ(QByteArray::fromHex("0a00200000000000010018"), field.left(11));
  // Bytes 12 to 19 hold the write time as a 64-bit value, low 32 bits first, counted in 100 ns
  // units: 987654300 ns becomes 9876543.
  EXPECT_EQ(uint64_t((1600000000ll + 11644473600ll) * 10000000 + 9876543),
            uint64_t(zip_internal::Get32(field.constData() + 12)) |
                (uint64_t(zip_internal::Get32(field.constData() + 16)) << 32));

  {
    TZipFile zip;
    zip.Open(Path("t.zip"), zmWrite);
    // An empty name makes the entry take the file's own name, page.jpg. Data taken from a file
    // gets the time field, while the in-memory entry gets none (checked at 281).
    zip.Add(src, QString(), TZipFile::kStored);
    zip.Add(QByteArray("no times"), QStringLiteral("data.txt"), 0);
  }
  TZipFile zip;
  zip.Open(Path("t.zip"), zmRead);
  EXPECT_EQ(QStringList({"page.jpg", "data.txt"}), zip.FileNames());
  EXPECT_TRUE(zip.GetFileInfo(1).ExtraField.isEmpty());
  // Extraction applies the stored field, so both times come back to the nanosecond at 285 to 288.
  zip.ExtractAll(Path("out"));
  const struct timespec m = Mtime(Path("out/page.jpg"));
  const struct timespec a = Mtime(Path("out/page.jpg"), true);
  EXPECT_EQ(1600000000, m.tv_sec);
  EXPECT_EQ(987654300, m.tv_nsec);
  EXPECT_EQ(1500000000, a.tv_sec);
  EXPECT_EQ(123456700, a.tv_nsec);
  // The MS-DOS time of the entry is the file's write time, local.
  const QDateTime local = QDateTime::fromSecsSinceEpoch(1600000000);
  EXPECT_EQ(zip_internal::DosDateTime(local), zip.GetFileInfo(0).ModifiedDateTime);

  // Other extra fields leave the times alone.
  const QString other = Path("other.bin");
  WriteWholeFile(other, "x");
  const struct timespec before = Mtime(other);
  // With an unknown 4-byte field appended, or with the tag changed at 300, the data no longer
  // reads as a sole time field, and the file's times must stay as they were.
  QByteArray longer = field + QByteArray::fromHex("feca0000");
  TExtraNtfsTag::ProcessFields(longer, other);
  QByteArray otherId = field;
  otherId[0] = 0x0B;
  TExtraNtfsTag::ProcessFields(otherId, other);
  EXPECT_EQ(before.tv_sec, Mtime(other).tv_sec);
  EXPECT_EQ(before.tv_nsec, Mtime(other).tv_nsec);
  // A valid field aimed at a file that does not exist throws std::system_error instead of being
  // ignored.
  EXPECT_THROW(TExtraNtfsTag::ProcessFields(field, Path("missing/file")), std::system_error);
}

}  // namespace
