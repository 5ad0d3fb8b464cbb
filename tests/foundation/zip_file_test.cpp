/*
 * Round-trip tests of TZipFile. Each test writes an archive, either into a QBuffer through
 * WriteArchive or into a file in the fixture's temporary folder, then reopens it to check entry
 * names, data, header fields, comments, name encoding, case-insensitive lookup, appending and the
 * errors raised for a wrong mode or a bad argument. A writer is always closed or destroyed before
 * its bytes are read back, because the central directory and the end record only exist after that.
 * Archives written through a QBuffer must be closed before the buffer goes out of scope.
 */
#include "foundation/zip_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/zip_test_support.h"

namespace {


// Runs fill on a writer over an in-memory buffer. Close is called before buffer.data() is taken,
// so the returned bytes include the central directory and the end record that fill's entries need
// in order to be found again.
QByteArray WriteArchive(const std::function<void(TZipFile&)>& fill) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  TZipFile zip;
  zip.Open(&buffer, zmWrite);
  fill(zip);
  zip.Close();
  return buffer.data();
}

class ZipFileTest : public ::testing::Test {
 protected:
  QTemporaryDir FDir;
  QString Path(const QString& name) const { return FDir.filePath(name); }
};

// Uses one stored entry, one deflated entry, one empty deflated entry and an archive comment. It
// checks data, order, comment, header fields and a clean Test on all of them.
TEST_F(ZipFileTest, RoundTripOfStoredAndDeflatedEntries) {
  const QByteArray page = SampleBytes(200000, 1);
  const QByteArray meta = SampleBytes(5000, 2);
  const QByteArray bytes = WriteArchive([&](TZipFile& zip) {
    zip.Add(page, QStringLiteral("001.webp"), TZipFile::kStored);
    zip.Add(meta, QStringLiteral("ComicInfo.xml"), TZipFile::kDeflate);
    zip.Add(QByteArray(), QStringLiteral("empty.txt"), TZipFile::kDeflate);
    zip.SetComment(QStringLiteral("Created using Stripvault version 1.0.0.0"));
  });
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  TZipFile zip;
  zip.Open(&in, zmRead);
  ASSERT_EQ(3, zip.FileCount());
  EXPECT_EQ((QStringList{"001.webp", "ComicInfo.xml", "empty.txt"}), zip.FileNames());
  EXPECT_EQ(QStringLiteral("Created using Stripvault version 1.0.0.0"), zip.Comment());
  QByteArray data;
  zip.Read(0, data);
  EXPECT_EQ(page, data);
  // Lookup by name ignores case: "comicinfo.XML" finds "ComicInfo.xml".
  zip.Read(QStringLiteral("comicinfo.XML"), data);
  EXPECT_EQ(meta, data);
  zip.Read(2, data);
  EXPECT_TRUE(data.isEmpty());
  const TZipHeader h = zip.GetFileInfo(1);
  // The expected flag 0x0800 is the value tied to UTF-8 names (see
  // NameEncodingFollowsTheUtf8Flag), and the default writer has UTF-8 on.
  EXPECT_EQ(8, h.CompressionMethod);
  EXPECT_EQ(20, h.RequiredVersion);
  EXPECT_EQ(20, h.MadeByVersion);
  EXPECT_EQ(0x0800, h.Flag);
  // SampleBytes draws from only seven letters, so deflate is sure to shrink the 5000 bytes.
  EXPECT_LT(h.CompressedSize, h.UncompressedSize);
  QStringList results;
  EXPECT_TRUE(zip.Test(results));
  EXPECT_TRUE(results.isEmpty());
}

// Checks fixed offsets in the first local header of a one-entry archive written with the stored
// method.
TEST_F(ZipFileTest, LocalHeaderLayoutAsWritten) {
  const QByteArray bytes = WriteArchive([](TZipFile& zip) { zip.Add(QByteArray("abc"), QStringLiteral("a"), 0); });
  // 34 = 30 fixed header bytes + 1 name byte ("a") + 3 data bytes ("abc").
  ASSERT_GE(bytes.size(), 34);
  EXPECT_EQ(QByteArray("PK\x03\x04", 4), bytes.left(4));
  EXPECT_EQ(20, uint8_t(bytes[4]));         // version needed
  EXPECT_EQ(0x08, uint8_t(bytes[7]));       // flag 0x0800, high byte
  EXPECT_EQ(3, uint8_t(bytes[18]));         // compressed size
  EXPECT_EQ(3, uint8_t(bytes[22]));         // uncompressed size
  EXPECT_EQ(0, uint8_t(bytes[28]));         // no extra field for data not from a file
  EXPECT_EQ(QByteArray("a"), bytes.mid(30, 1));
  EXPECT_EQ(QByteArray("abc"), bytes.mid(31, 3));
  EXPECT_EQ(QByteArray("PK\x05\x06", 4), bytes.right(22).left(4));  // no comment, nothing after
}

// The same TZipFile goes through closed, read-write, read and write states. Each call that does
// not fit the state must throw with its own message.
TEST_F(ZipFileTest, StateAndArgumentErrors) {
  TZipFile zip;
  EXPECT_EQ(zmClosed, zip.Mode());
  // Before any Open, every query throws except IndexOf, which just answers -1.
  EXPECT_ZIP_ERROR(zip.FileCount(), "Le fichier doit être ouvert");
  EXPECT_ZIP_ERROR(zip.FileNames(), "Le fichier doit être ouvert");
  EXPECT_ZIP_ERROR(zip.Comment(), "Le fichier doit être ouvert");
  EXPECT_ZIP_ERROR(zip.SetComment("x"), "Le fichier doit être ouvert en écriture");
  EXPECT_ZIP_ERROR(zip.Open(Path("x.zip"), zmClosed), "Argument non valide");
  EXPECT_EQ(-1, zip.IndexOf("a"));

  WriteWholeFile(Path("empty.zip"), QByteArray());
  // An empty file holds no end record, so it cannot be opened for reading; the failed Open leaves
  // the object closed.
  EXPECT_ZIP_ERROR(zip.Open(Path("empty.zip"), zmRead), "Erreur de lecture du flux");
  EXPECT_EQ(zmClosed, zip.Mode());

  // An empty file opened for reading and writing is an empty archive.
  zip.Open(Path("empty.zip"), zmReadWrite);
  EXPECT_EQ(0, zip.FileCount());
  EXPECT_ZIP_ERROR(zip.Add(QByteArray("x"), QString()), "Le nom de fichier ne doit pas être vide");
  // The message names the method through CompressionMethodName: 12 gives "BZIP2" and 200 gives
  // "Unknown".
  EXPECT_ZIP_ERROR(zip.Add(QByteArray("x"), QStringLiteral("a"), 12), "Support de la méthode de compression non recensé : BZIP2");
  EXPECT_ZIP_ERROR(zip.Add(QByteArray("x"), QStringLiteral("a"), 200), "Support de la méthode de compression non recensé : Unknown");
  zip.Add(QByteArray("x"), QStringLiteral("a"));
  // The name encoding can no longer change once an entry is written, because existing entries were
  // written with the current one.
  EXPECT_ZIP_ERROR(zip.SetUTF8Support(false), "Le fichier zip doit être vide");
  zip.SetUTF8Support(true);  // the current value: nothing to do
  zip.Close();

  zip.Open(Path("empty.zip"), zmRead);
  EXPECT_EQ(1, zip.FileCount());
  QByteArray data;
  // FileCount() is one past the last index, so it is not found; index -1 at 418 fails the same
  // way.
  EXPECT_ZIP_ERROR(zip.Read(zip.FileCount(), data), "Impossible de trouver le fichier spécifié");
  EXPECT_ZIP_ERROR(zip.Read(QStringLiteral("missing"), data), "Impossible de trouver le fichier spécifié");
  EXPECT_ZIP_ERROR(zip.TestFile(-1), "Impossible de trouver le fichier spécifié");
  EXPECT_ZIP_ERROR(zip.Add(QByteArray("x"), QStringLiteral("b")), "Le fichier doit être ouvert en écriture");
  EXPECT_ZIP_ERROR(zip.SetUTF8Support(false), "Le fichier doit être ouvert en écriture");
  // GetFileName reports a bad index with std::out_of_range, not EZipException, unlike Read and
  // TestFile.
  EXPECT_THROW(zip.GetFileName(5), std::out_of_range);
  zip.Close();

  // The object is left open in write mode at the end of the test; its destructor finishes the
  // file.
  zip.Open(Path("w.zip"), zmWrite);
  EXPECT_ZIP_ERROR(zip.Read(0, data), "Le fichier doit être ouvert en lecture");
  EXPECT_ZIP_ERROR(zip.ExtractAll(Path("out")), "Le fichier doit être ouvert en lecture");
  QStringList results;
  EXPECT_ZIP_ERROR(zip.Test(results), "Le fichier doit être ouvert en lecture");
}

// Numbers with no name in the table, such as 11 and 99, read as "Unknown".
TEST_F(ZipFileTest, MethodNames) {
  const std::pair<int, const char*> cases[] = {
      {0, "Stored"},      {1, "Shrunk"},     {5, "Reduced4"},          {6, "Imploded"},
      {7, "Tokenized"},   {8, "Deflated"},   {9, "Deflated64"},        {10, "Imploded(TERSE)"},
      {11, "Unknown"},    {12, "BZIP2"},     {14, "LZMA"},             {18, "TERSE"},
      {19, "LZ77"},       {97, "WavPack"},   {98, "PPMd version I, Rev 1"}, {99, "Unknown"},
  };
  for (const auto& [method, name] : cases) EXPECT_EQ(QString::fromLatin1(name), TZipFile::CompressionMethodName(method));
}

// 70000 characters are cut to 65535 bytes, the most a 16-bit length field can hold. The end record
// then sits 22 + 65535 bytes from the end, the farthest a reader must search.
TEST_F(ZipFileTest, CommentIsCutTo65535BytesAndStillFound) {
  const QByteArray bytes = WriteArchive([](TZipFile& zip) {
    zip.Add(QByteArray("x"), QStringLiteral("a"), 0);
    zip.SetComment(QString(70000, QLatin1Char('c')));
  });
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  TZipFile zip;
  zip.Open(&in, zmRead);  // the record lies 65,557 bytes before the end
  EXPECT_EQ(65535, zip.Comment().size());
  EXPECT_EQ(1, zip.FileCount());
}

// The backward search for the end record covers at most 65535 bytes after the 22-byte record. So
// 65535 bytes of trailing junk still open and 65536 do not. IsValid answers false for a missing
// file instead of throwing.
TEST_F(ZipFileTest, EndRecordHiddenBehindTooMuchTrailingDataIsNotFound) {
  QByteArray bytes = WriteArchive([](TZipFile& zip) { zip.Add(QByteArray("x"), QStringLiteral("a"), 0); });
  WriteWholeFile(Path("near.zip"), bytes + QByteArray(65535, 'z'));
  WriteWholeFile(Path("far.zip"), bytes + QByteArray(65536, 'z'));
  EXPECT_TRUE(TZipFile::IsValid(Path("near.zip")));
  EXPECT_FALSE(TZipFile::IsValid(Path("far.zip")));
  EXPECT_FALSE(TZipFile::IsValid(Path("missing.zip")));
  TZipFile zip;
  zip.Open(Path("near.zip"), zmRead);
  EXPECT_EQ(1, zip.FileCount());
  EXPECT_ZIP_ERROR(zip.Open(Path("far.zip"), zmRead), "Erreur de lecture du fichier zip");
  EXPECT_EQ(zmClosed, zip.Mode());
}

TEST_F(ZipFileTest, TestReportsDamagedEntriesByName) {
  const QByteArray stored = SampleBytes(3000, 3);
  QByteArray bytes = WriteArchive([&](TZipFile& zip) {
    zip.Add(stored, QStringLiteral("p1.jpg"), 0);
    zip.Add(stored, QStringLiteral("p2.jpg"), 0);
  });
  // The first "p2.jpg" is in the local header, which comes before the central directory. Data from
  // memory has no extra field, so +6 skips the name to the first data byte and +100 lands inside
  // the stored data. Flipping one bit there breaks only entry 1's CRC.
  const int second = bytes.indexOf("p2.jpg") + 6 + 100;  // inside the second entry's data
  bytes[second] = char(bytes[second] ^ 0x01);
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  TZipFile zip;
  zip.Open(&in, zmRead);
  EXPECT_TRUE(zip.TestFile(0));
  EXPECT_FALSE(zip.TestFile(1));
  // Test appends its failure lines after what the list already holds and does not clear it.
  QStringList results{QStringLiteral("earlier line")};
  EXPECT_FALSE(zip.Test(results));
  EXPECT_EQ((QStringList{"earlier line", "p2.jpg fails CRC check."}), results);

  // A list that already holds a line gives false even when all pass.
  QBuffer good;
  good.setData(WriteArchive([&](TZipFile& z) { z.Add(stored, QStringLiteral("ok"), 0); }));
  good.open(QIODevice::ReadOnly);
  zip.Open(&good, zmRead);
  QStringList prefilled{QStringLiteral("x")};
  EXPECT_FALSE(zip.Test(prefilled));
  EXPECT_EQ(1, prefilled.size());
}

// The same name is written with UTF-8 on and with UTF-8 off (code page 437), then read back from
// both archives.
TEST_F(ZipFileTest, NameEncodingFollowsTheUtf8Flag) {
  const QString name = QStringLiteral("Café ñ 漫画.webp");
  QByteArray utf8 = WriteArchive([&](TZipFile& zip) { zip.Add(QByteArray("1"), name, 0); });
  QByteArray cp437 = WriteArchive([&](TZipFile& zip) {
    zip.SetUTF8Support(false);
    zip.Add(QByteArray("1"), QStringLiteral("Café ñ 漫画.webp"), 0);
    zip.Add(QByteArray("2"), QStringLiteral("b"), 0);
  });
  EXPECT_TRUE(cp437.contains(QByteArray("Caf\x82 \xA4 ??.webp")));  // unknown characters become '?'

  TZipFile zip;
  QBuffer a;
  a.setData(utf8);
  a.open(QIODevice::ReadOnly);
  zip.Open(&a, zmRead);
  EXPECT_TRUE(zip.UTF8Support());
  EXPECT_EQ(name, zip.GetFileName(0));

  QBuffer b;
  b.setData(cp437);
  b.open(QIODevice::ReadOnly);
  zip.Open(&b, zmRead);
  EXPECT_FALSE(zip.UTF8Support());
  // Reading back under code page 437 gives "é" and "ñ" again, but the '?' written for unmappable
  // characters stays '?'.
  EXPECT_EQ(QStringLiteral("Café ñ ??.webp"), zip.GetFileName(0));
  // Case folding in IndexOf matches "CAF" to "Caf" but not "É" to "é", so only ASCII letters are
  // folded.
  EXPECT_EQ(0, zip.IndexOf(QStringLiteral("CAFé ñ ??.WEBP")));
  EXPECT_EQ(-1, zip.IndexOf(QStringLiteral("CAFÉ ñ ??.webp")));  // non-ASCII case counts
  zip.Close();
  // After Close, UTF8Support still reports the last archive's setting; only the next Open for
  // writing resets it to true.
  EXPECT_FALSE(zip.UTF8Support());

  // A new archive for writing starts in UTF-8 again.
  QBuffer c;
  c.open(QIODevice::ReadWrite);
  zip.Open(&c, zmWrite);
  EXPECT_TRUE(zip.UTF8Support());
  zip.Add(QByteArray("1"), name, 0);
  EXPECT_EQ(0x0800, zip.GetFileInfo(0).Flag);
  zip.Close();  // before the buffer it writes into goes away
}

// Reopening with zmReadWrite appends. The new entry and directory are written over the old central
// directory, and the file is cut at the new end record.
TEST_F(ZipFileTest, AppendOverwritesAndTruncatesTheOldDirectory) {
  {
    TZipFile zip;
    zip.Open(Path("book.cbz"), zmWrite);
    zip.Add(SampleBytes(1000, 4), QStringLiteral("001.webp"), 0);
    zip.SetComment(QString(5000, QLatin1Char('k')));
  }  // the destructor completes the archive
  TZipFile zip;
  zip.Open(Path("book.cbz"), zmReadWrite);
  EXPECT_EQ(5000, zip.Comment().size());
  zip.SetComment(QString());
  zip.Add(QByteArray("meta"), QStringLiteral("b.xml"), 8);
  zip.Close();
  const QByteArray bytes = ReadWholeFile(Path("book.cbz"));
  // Without truncation, leftover bytes of the old 5000-byte comment would follow the new 22-byte
  // end record.
  EXPECT_EQ(QByteArray("PK\x05\x06", 4), bytes.right(22).left(4));  // nothing after the end record
  zip.Open(Path("book.cbz"), zmRead);
  EXPECT_EQ((QStringList{"001.webp", "b.xml"}), zip.FileNames());
  QStringList results;
  EXPECT_TRUE(zip.Test(results));
}

// Read with a header argument fills the local header and returns a device that streams the entry's
// inflated data. Lookup here ignores case too.
TEST_F(ZipFileTest, ReadStreamAndLocalHeader) {
  const QByteArray data = SampleBytes(70000, 5);
  QBuffer in;
  in.setData(WriteArchive([&](TZipFile& zip) { zip.Add(data, QStringLiteral("d/x.bin"), 8); }));
  in.open(QIODevice::ReadOnly);
  TZipFile zip;
  zip.Open(&in, zmRead);
  TZipHeader local;
  std::unique_ptr<QIODevice> s = zip.Read(QStringLiteral("D/X.BIN"), local);
  EXPECT_EQ(QByteArray("d/x.bin"), local.FileName);
  // The only entry begins at byte 0, so its local header offset is 0.
  EXPECT_EQ(0u, local.LocalHeaderOffset);
  EXPECT_EQ(uint32_t(data.size()), local.UncompressedSize);
  EXPECT_EQ(data, s->readAll());
}

TEST_F(ZipFileTest, EntryAndFileCommentsRoundTrip) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  TZipFile zip;
  zip.Open(&buffer, zmWrite);
  zip.Add(QByteArray("1"), QStringLiteral("a"), 0);
  zip.SetFileComment(0, QStringLiteral("première"));
  zip.Close();
  buffer.seek(0);
  zip.Open(&buffer, zmRead);
  EXPECT_EQ(QStringLiteral("première"), zip.GetFileComment(0));
  // The comment length counts UTF-8 bytes: "première" has 8 characters but 9 bytes, because "è"
  // takes two.
  EXPECT_EQ(uint16_t(QByteArray("première").size()), zip.GetFileInfo(0).FileCommentLength);
  zip.Close();
}

// ZipDirectoryContents stores paths relative to the source folder with '/' separators. Entries
// read from files carry the 36-byte time field, and ExtractZipFile recreates the sub folder.
TEST_F(ZipFileTest, DirectoryRoundTripThroughFiles) {
  QDir().mkpath(Path("src/sub"));
  WriteWholeFile(Path("src/a.txt"), "alpha");
  WriteWholeFile(Path("src/sub/b.txt"), SampleBytes(10000, 6));
  TZipFile::ZipDirectoryContents(Path("d.zip"), Path("src"), 8);
  TZipFile zip;
  zip.Open(Path("d.zip"), zmRead);
  EXPECT_EQ((QStringList{"a.txt", "sub/b.txt"}), zip.FileNames());
  EXPECT_EQ(36, zip.GetFileInfo(0).ExtraField.size());
  zip.Close();
  TZipFile::ExtractZipFile(Path("d.zip"), Path("out"));
  EXPECT_EQ(QByteArray("alpha"), ReadWholeFile(Path("out/a.txt")));
  EXPECT_EQ(SampleBytes(10000, 6), ReadWholeFile(Path("out/sub/b.txt")));
}

}  // namespace
