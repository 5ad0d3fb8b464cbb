// The ZIP container against outside tools: archives we write must satisfy
// Info-ZIP and Python; archives they write must read and test here, and a
// single damaged data byte must be reported.

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/zip_file.h"
#include "foundation/zip_file_internal.h"
#include "foundation/zip_test_support.h"

namespace {

using zip_internal::Get16;
using zip_internal::Get32;

// Fails instead of skipping when a tool is absent, so a missing dependency cannot let these checks
// pass silently.
#define REQUIRE_TOOL(name) \
  if (!HaveTool(name)) GTEST_FAIL() << "missing tool " << name << " (scripts/install-deps.sh installs it)"

class ZipInteropTest : public ::testing::Test {
 protected:
  // Writes three page files of 40000 + i * 1000 bytes (41000 to 43000) and a small ComicInfo.xml
  // into src; each archive is built from or compared with these.
  void SetUp() override {
    // Pages and metadata as a comic book holds them.
    QDir().mkpath(Path("src"));
    for (int i = 1; i <= 3; ++i)
      WriteWholeFile(Path(QStringLiteral("src/%1.jpg").arg(i)), SampleBytes(40000 + i * 1000, i));
    WriteWholeFile(Path("src/ComicInfo.xml"), QByteArray("<ComicInfo><Title>T</Title></ComicInfo>"));
  }
  QString Path(const QString& name) const { return FDir.filePath(name); }

  // Checks that every entry reads back as the file of the same name in src
  // and that the archive tests clean.
  void ExpectReadsAndTests(const QString& archive, const QStringList& expectedNames) {
    TZipFile zip;
    zip.Open(archive, zmRead);
    EXPECT_EQ(expectedNames, zip.FileNames());
    for (int i = 0; i < zip.FileCount(); ++i) {
      QByteArray data;
      zip.Read(i, data);
      // Entries are matched to source files by the last path segment, so Café/1.jpg compares
      // against src/1.jpg.
      EXPECT_EQ(ReadWholeFile(Path("src/" + zip.GetFileName(i).section('/', -1))), data) << zip.GetFileName(i).toStdString();
      EXPECT_TRUE(zip.TestFile(i)) << zip.GetFileName(i).toStdString();
    }
    QStringList results;
    EXPECT_TRUE(zip.Test(results)) << results.join('\n').toStdString();
  }

  // For every entry in turn, flips one byte in the middle of its data and
  // expects exactly that entry's failure line.
  void ExpectEachDamagedEntryReported(const QString& archive) {
    const QByteArray original = ReadWholeFile(archive);
    TZipFile zip;
    zip.Open(archive, zmRead);
    const QList<TZipHeader> headers = zip.FileInfos();
    const QStringList names = zip.FileNames();
    // Closed before the loop because the same object reopens each damaged copy in turn.
    zip.Close();
    for (int i = 0; i < headers.size(); ++i) {
      const TZipHeader& h = headers[i];
      // An entry with no data has no byte to flip.
      if (h.CompressedSize == 0) continue;
      const char* local = original.constData() + h.LocalHeaderOffset;
      // Entry data follows the 30-byte fixed local header, the name whose length is at offset 26
      // and the extra field whose length is at offset 28. The sizes are read from the local header
      // because they can differ from the central directory's.
      const qsizetype dataStart = h.LocalHeaderOffset + 30 + Get16(local + 26) + Get16(local + 28);
      QByteArray damaged = original;
      // XOR with 0xFF flips every bit of the middle byte, e.g. 0x41 becomes 0xBE, so the data can
      // no longer match its CRC.
      damaged[dataStart + h.CompressedSize / 2] = char(damaged[dataStart + h.CompressedSize / 2] ^ 0xFF);
      const QString path = Path("damaged.zip");
      WriteWholeFile(path, damaged);
      zip.Open(path, zmRead);
      QStringList results;
      EXPECT_FALSE(zip.Test(results));
      // Exactly one line, naming only the damaged entry, must come back.
      EXPECT_EQ(QStringList{names[i] + " fails CRC check."}, results) << "entry " << i;
      zip.Close();
    }
  }

  QTemporaryDir FDir;
};

TEST_F(ZipInteropTest, OurArchivesPassInfoZipAndPython) {
  REQUIRE_TOOL("unzip");
  REQUIRE_TOOL("zipinfo");
  REQUIRE_TOOL("python3");
  const QString archive = Path("ours.cbz");
  {
    TZipFile zip;
    zip.Open(archive, zmWrite);
    // Entries are added from a file, from memory and with deflate, and one name is non-ASCII, so
    // every add route and both methods are checked.
    zip.Add(Path("src/1.jpg"), QStringLiteral("001.jpg"), TZipFile::kStored);  // from a file
    zip.Add(ReadWholeFile(Path("src/2.jpg")), QStringLiteral("Bände/002.jpg"), TZipFile::kStored);
    zip.Add(ReadWholeFile(Path("src/ComicInfo.xml")), QStringLiteral("ComicInfo.xml"), TZipFile::kDeflate);
    zip.SetComment(QStringLiteral("Created using Stripvault version 1.2.3.4"));
    zip.Close();
  }
  const ToolResult unzip = RunTool("unzip", {"-t", archive});
  EXPECT_EQ(0, unzip.ExitCode) << unzip.Output.toStdString();
  EXPECT_TRUE(unzip.Output.contains("No errors detected")) << unzip.Output.toStdString();

  const ToolResult py = RunPython(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print('bad', z.testzip())\n"
      "for i in z.infolist():\n"
      "    print(i.filename, hex(i.flag_bits), i.create_version, i.extract_version, i.extra.hex())\n",
      {archive});
  ASSERT_EQ(0, py.ExitCode) << py.Output.toStdString();
  const QStringList lines = py.Output.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(4, lines.size()) << py.Output.toStdString();
  EXPECT_EQ("bad None", lines[0]);
  // Flag 0x800 is the UTF-8 name bit, and 20 is version 2.0 for both made-by and needed. Only the
  // file-added entry carries an extra field, matching the single "ID 0x000a" zipinfo reports
  // below.
  EXPECT_TRUE(lines[1].startsWith("001.jpg 0x800 20 20 0a002000000000000100180")) << lines[1].toStdString();
  EXPECT_EQ("Bände/002.jpg 0x800 20 20 ", lines[2]);
  EXPECT_EQ("ComicInfo.xml 0x800 20 20 ", lines[3]);

  const ToolResult info = RunTool("zipinfo", {"-v", archive});
  EXPECT_EQ(0, info.ExitCode) << info.Output.toStdString();
  EXPECT_EQ(3, info.Output.count(QRegularExpression("version of encoding software:\\s+2\\.0")));
  EXPECT_EQ(3, info.Output.count(QRegularExpression("minimum software version required to extract:\\s+2\\.0")));
  EXPECT_EQ(1, info.Output.count("ID 0x000a")) << info.Output.toStdString();
  // Debian's zipinfo converts names of MS-DOS-made entries from the OEM
  // code page even under the UTF-8 flag; Python checked the UTF-8 name.
  EXPECT_TRUE(info.Output.contains("ComicInfo.xml"));
  EXPECT_TRUE(info.Output.contains("Created using Stripvault version 1.2.3.4"));
  // Each of the three entries must be written without a data descriptor.
  EXPECT_EQ(3, info.Output.count(QRegularExpression("extended local header:\\s+no")));
}

TEST_F(ZipInteropTest, InfoZipArchivesWithAndWithoutDataDescriptors) {
  REQUIRE_TOOL("zip");
  const QStringList names{"1.jpg", "2.jpg", "3.jpg", "ComicInfo.xml"};
  // -X leaves out extra file attributes and -0 stores without compression; zip runs in src so the
  // bare names resolve and carry no folder.
  ASSERT_EQ(0, RunTool("zip", QStringList{"-q", "-X", Path("plain.zip")} + names, Path("src")).ExitCode);
  ASSERT_EQ(0, RunTool("zip", QStringList{"-q", "-0", Path("stored.zip")} + names, Path("src")).ExitCode);
  // Written to a pipe, zip cannot seek back and uses data descriptors.
  const QString cmd = QStringLiteral("cd '%1' && zip -q - 1.jpg 2.jpg 3.jpg ComicInfo.xml | cat > '%2' && "
                                     "zip -q -0 - 1.jpg 2.jpg 3.jpg ComicInfo.xml | cat > '%3'")
                          .arg(Path("src"), Path("piped.zip"), Path("piped-stored.zip"));
  // Piping through cat gives zip an output it cannot seek.
  ASSERT_EQ(0, std::system(cmd.toLocal8Bit().constData()));
  for (const char* name : {"plain.zip", "stored.zip", "piped.zip", "piped-stored.zip"}) {
    SCOPED_TRACE(name);
    ExpectReadsAndTests(Path(name), names);
    ExpectEachDamagedEntryReported(Path(name));
  }
  TZipFile zip;
  zip.Open(Path("piped-stored.zip"), zmRead);
  TZipHeader local;
  // The returned object is released at once; only the local header filled into local is inspected.
  zip.Read(0, local).reset();
  // Bit 0x0008 marks an entry whose sizes and CRC follow its data in a descriptor.
  EXPECT_TRUE(local.Flag & 0x0008);  // the case the test is about
}

// Python writes data descriptors when its output cannot seek; names are
// patched to code page 437 bytes afterwards (same length, no flag).
const char* kPythonWriter = R"(
import sys, zipfile, struct
class Pipe:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
src, out, method, seekable = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == '1'
f = open(out, 'wb')
z = zipfile.ZipFile(f if seekable else Pipe(f), 'w')
for name, arc in [('1.jpg', 'Caf#/1.jpg'), ('2.jpg', '2.jpg'), ('3.jpg', '3.jpg'), ('ComicInfo.xml', 'ComicInfo.xml')]:
    info = zipfile.ZipInfo(arc, (2020, 5, 17, 10, 20, 30))
    info.compress_type = method
    info.extra = struct.pack('<HH4s', 0xCAFE, 4, b'abcd')
    info.comment = b'entry comment'
    z.writestr(info, open(src + '/' + name, 'rb').read())
z.comment = b'archive comment'
z.close()
f.close()
data = open(out, 'rb').read().replace(b'Caf#/', b'Caf\x82/')
open(out, 'wb').write(data)
)";

TEST_F(ZipInteropTest, PythonArchivesWithDescriptorsCp437NamesExtrasAndComments) {
  REQUIRE_TOOL("python3");
  // Café is how the patched name reads as code page 437, since no UTF-8 flag is set.
  const QStringList names{QStringLiteral("Café/1.jpg"), "2.jpg", "3.jpg", "ComicInfo.xml"};
  // Stored (0) and deflated (8), each written to a seekable file and through the non-seekable
  // Pipe, giving four archives.
  for (const char* method : {"0", "8"}) {
    for (const char* seekable : {"0", "1"}) {
      const QString out = Path(QStringLiteral("py-%1-%2.zip").arg(method, seekable));
      SCOPED_TRACE(out.toStdString());
      const ToolResult r = RunPython(kPythonWriter, {Path("src"), out, method, seekable});
      ASSERT_EQ(0, r.ExitCode) << r.Output.toStdString();
      ExpectReadsAndTests(out, names);
      ExpectEachDamagedEntryReported(out);
      TZipFile zip;
      zip.Open(out, zmRead);
      // Python set no UTF-8 flag here, so the names must be decoded as code page 437.
      EXPECT_FALSE(zip.UTF8Support());
      EXPECT_EQ(QStringLiteral("archive comment"), zip.Comment());
      EXPECT_EQ(QStringLiteral("entry comment"), zip.GetFileComment(2));
      // The extra field of entry 1 must come back byte for byte as Python wrote it.
      EXPECT_EQ(QByteArray::fromHex("feca040061626364"), zip.GetFileInfo(1).ExtraField);
      // Extraction ignores extra fields that are not one NTFS block.
      zip.Extract(0, Path("x"), true);
      // The file lands under the decoded folder name, so the code page 437 name reached the file
      // system intact.
      EXPECT_EQ(ReadWholeFile(Path("src/1.jpg")), ReadWholeFile(Path("x/Café/1.jpg")));
    }
  }
}

TEST_F(ZipInteropTest, SevenZipArchives) {
  REQUIRE_TOOL("7z");
  const QStringList names{"1.jpg", "2.jpg", "3.jpg", "ComicInfo.xml"};
  for (const char* m : {"-mm=Copy", "-mm=Deflate"}) {
    SCOPED_TRACE(m);
    // mid(4) drops "-mm=" from the switch, naming the outputs 7zCopy.zip and 7zDeflate.zip.
    const QString out = Path(QStringLiteral("7z%1.zip").arg(QString::fromLatin1(m).mid(4)));
    // 7z runs in src so the bare names resolve and carry no folder.
    const ToolResult r = RunTool("7z", QStringList{"a", "-tzip", m, out} + names, Path("src"));
    ASSERT_EQ(0, r.ExitCode) << r.Output.toStdString();
    ExpectReadsAndTests(out, names);
    ExpectEachDamagedEntryReported(out);
  }
}

}  // namespace
