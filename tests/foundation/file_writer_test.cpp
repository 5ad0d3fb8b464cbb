// Every writer of the program's own files (cleaner rules and other XML
// saves, with and without a backup; settings; files taken out of an
// archive; the writer they share) against the targets a save meets: a
// symbolic link into another folder (kept; the file it names replaced with
// its mode), a set-ID file of another owner (owner and group kept, the
// set-ID bits never), a file with a second hard link (that name keeps the
// old bytes), a FIFO (refused unopened, with its reason), and a
// file size limit (the system's reason; the old file and its folder as
// they were).
#include "foundation/file_writer.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/ini_file.h"
#include "foundation/xml_doc.h"
#include "foundation/zip_file.h"
#include "tests/foundation/file_size_limit.h"

namespace {

QByteArray ReadAll(const QString& APath) {
  QFile f(APath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& APath, const QByteArray& AData, mode_t AMode = 0644) {
  QFile f(APath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(AData);
  f.close();
  ASSERT_EQ(0, ::chmod(QFile::encodeName(APath).constData(), AMode));
}

struct stat StatOf(const QString& APath) {
  struct stat st {};
  ::stat(QFile::encodeName(APath).constData(), &st);
  return st;
}

// Every entry of a folder, hidden ones too.
QStringList Entries(const QString& AFolder) {
  return QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDir::Name);
}

// One writer of the program: writes new content to AFolder/AName,
// raising what that writer raises when it cannot.
struct TWriterCase {
  const char* Name;
  std::function<void(const QString& AFolder, const QString& AName)> Write;
};

void PrintTo(const TWriterCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

void SaveXml(const QString& AFolder, const QString& AName, bool ABackup) {
  IXMLDoc doc = CreateXMLDoc();
  doc->GetDocumentElement()->SetText(QStringLiteral("new"));
  doc->SaveToFile(AFolder + QLatin1Char('/') + AName, QString(), ABackup);
}

const TWriterCase kWriters[] = {
    {"XmlSave", [](const QString& F, const QString& N) { SaveXml(F, N, false); }},
    {"XmlSaveWithBackup", [](const QString& F, const QString& N) { SaveXml(F, N, true); }},
    {"Settings",
     [](const QString& F, const QString& N) {
       TIniFile(F + QLatin1Char('/') + N).WriteString(QStringLiteral("Config"), QStringLiteral("Key"),
                                                      QStringLiteral("new"));
     }},
    {"ArchiveEntry",
     [](const QString& F, const QString& N) {
       QBuffer archive;
       archive.open(QIODevice::ReadWrite);
       {
         TZipFile zip;
         zip.Open(&archive, zmWrite);
         zip.Add(QByteArray("new"), N, TZipFile::kDeflate);
       }
       archive.seek(0);
       TZipFile zip;
       zip.Open(&archive, zmRead);
       zip.Extract(0, F, false);
     }},
    {"FileWriter", [](const QString& F, const QString& N) {
       TFileWriter::Replace(F + QLatin1Char('/') + N, QByteArray("new"));
     }},
};

// While it lives no file of this process may grow: writes fail with EFBIG.
class TNoFileGrowth : public TFileSizeLimit {
 public:
  TNoFileGrowth() : TFileSizeLimit(0) {}
};

class ApplicationWriters : public ::testing::TestWithParam<TWriterCase> {
 protected:
  QString Folder(const QString& AName) const {
    const QString folder = FDir.filePath(AName);
    QDir().mkpath(folder);
    return folder;
  }
  // Runs the writer; the message of what it raised, or nothing.
  std::optional<QString> Run(const QString& AFolder, const QString& AName) const {
    try {
      GetParam().Write(AFolder, AName);
    } catch (const std::exception& e) {
      return QString::fromStdString(e.what());
    }
    return std::nullopt;
  }
  QTemporaryDir FDir;
};

TEST_P(ApplicationWriters, EveryTargetGetsTheRulesOfEveryFile) {
  const bool backup = std::string(GetParam().Name) == "XmlSaveWithBackup";
  {
    SCOPED_TRACE("a symbolic link into another folder");
    const QString dir = Folder(QStringLiteral("link"));
    const QString real = Folder(QStringLiteral("real"));
    WriteAll(real + QStringLiteral("/f"), "old", 0640);
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/f"), dir + QStringLiteral("/f")));
    EXPECT_EQ(std::nullopt, Run(dir, QStringLiteral("f")));
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("/f")).symLinkTarget(), real + QStringLiteral("/f"));
    EXPECT_TRUE(ReadAll(real + QStringLiteral("/f")).contains("new"));
    EXPECT_EQ(0640u, StatOf(real + QStringLiteral("/f")).st_mode & 07777);
    EXPECT_EQ(Entries(real), QStringList({QStringLiteral("f")}));
    // A backup holds the old content, not a second link to the new one.
    if (backup) {
      EXPECT_EQ(ReadAll(dir + QStringLiteral("/f.bak")), "old");
      EXPECT_EQ(Entries(dir), QStringList({QStringLiteral("f"), QStringLiteral("f.bak")}));
    } else {
      EXPECT_EQ(Entries(dir), QStringList({QStringLiteral("f")}));
    }
  }
  {
    SCOPED_TRACE("a set-ID file of another owner");
    const QString dir = Folder(QStringLiteral("setid"));
    const QString file = dir + QStringLiteral("/f");
    WriteAll(file, "old");
    const QByteArray native = QFile::encodeName(file);
    // Root gives the file away; anyone else to a group of their own other
    // than the one new files get, where they have one. The set-ID bits
    // come last: a change of owner drops them.
    if (::geteuid() == 0) {
      ASSERT_EQ(0, ::chown(native.constData(), 4321, 8765)) << std::strerror(errno);
    } else {
      std::vector<gid_t> groups(size_t(std::max(0, ::getgroups(0, nullptr))));
      groups.resize(size_t(std::max(0, ::getgroups(int(groups.size()), groups.data()))));
      for (const gid_t g : groups)
        if (g != ::getegid() && ::chown(native.constData(), uid_t(-1), g) == 0) break;
    }
    ASSERT_EQ(0, ::chmod(native.constData(), 06755));
    const struct stat old = StatOf(file);
    EXPECT_EQ(std::nullopt, Run(dir, QStringLiteral("f")));
    const struct stat now = StatOf(file);
    EXPECT_TRUE(ReadAll(file).contains("new"));
    EXPECT_EQ(0755u, now.st_mode & 07777);
    EXPECT_EQ(old.st_uid, now.st_uid);
    EXPECT_EQ(old.st_gid, now.st_gid);
  }
  {
    SCOPED_TRACE("a file with a second hard link");
    const QString dir = Folder(QStringLiteral("hardlink"));
    WriteAll(dir + QStringLiteral("/f"), "old");
    ASSERT_EQ(0, ::link(QFile::encodeName(dir + QStringLiteral("/f")).constData(),
                        QFile::encodeName(dir + QStringLiteral("/other")).constData()));
    EXPECT_EQ(std::nullopt, Run(dir, QStringLiteral("f")));
    // The name written is a new file; the other name keeps the old bytes.
    EXPECT_TRUE(ReadAll(dir + QStringLiteral("/f")).contains("new"));
    EXPECT_EQ(ReadAll(dir + QStringLiteral("/other")), "old");
    EXPECT_EQ(1u, StatOf(dir + QStringLiteral("/f")).st_nlink);
  }
  {
    SCOPED_TRACE("a FIFO");
    const QString dir = Folder(QStringLiteral("fifo"));
    const QString fifo = dir + QStringLiteral("/f");
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0644));
    const std::optional<QString> error = Run(dir, QStringLiteral("f"));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("Not a regular file"))) << error->toStdString();
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_EQ(Entries(dir), QStringList({QStringLiteral("f")}));
  }
  {
    SCOPED_TRACE("a file size limit");
    const QString dir = Folder(QStringLiteral("limit"));
    WriteAll(dir + QStringLiteral("/f"), "[Config]\r\nKey=old\r\n");
    std::optional<QString> error;
    {
      const TNoFileGrowth limit;
      error = Run(dir, QStringLiteral("f"));
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << error->toStdString();
    EXPECT_EQ(ReadAll(dir + QStringLiteral("/f")), "[Config]\r\nKey=old\r\n");
    EXPECT_EQ(Entries(dir), QStringList({QStringLiteral("f")}));
  }
}

// A failure names the file once: a fault of the file itself is told in
// the system's words after the caller's message, which names the file; a
// fault of the file a link names gives that file's name.
TEST_P(ApplicationWriters, AFailureNamesTheFileOnce) {
  const QString dir = Folder(QStringLiteral("once"));
  const QString other = Folder(QStringLiteral("other"));
  ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0644));
  WriteAll(dir + QStringLiteral("/plain"), "old");
  ASSERT_EQ(0, ::mkfifo(QFile::encodeName(other + QStringLiteral("/fifo")).constData(), 0644));
  ASSERT_TRUE(QFile::link(QStringLiteral("../other/fifo"), dir + QStringLiteral("/link")));
  const struct {
    const char* What;
    QString Folder;
    QString Name;
    QString Reason;
  } cases[] = {
      {"a FIFO", dir, QStringLiteral("fifo"), QStringLiteral("Not a regular file")},
      {"a file taken for a folder", dir + QStringLiteral("/plain"), QStringLiteral("f"),
       QString::fromLocal8Bit(std::strerror(ENOTDIR))},
      {"a link to a FIFO", dir, QStringLiteral("link"),
       QStringLiteral("\"%1/../other/fifo\" is not a regular file").arg(dir)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::optional<QString> error = Run(c.Folder, c.Name);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(1, error->count(c.Folder + QLatin1Char('/') + c.Name)) << error->toStdString();
    EXPECT_TRUE(error->contains(c.Reason)) << error->toStdString();
  }
  EXPECT_EQ(Entries(dir), QStringList({QStringLiteral("fifo"), QStringLiteral("link"), QStringLiteral("plain")}));
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ApplicationWriters, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<TWriterCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

// A device over the file being written: a ZIP archive seeks back into what
// it wrote, and reads back as one; an error the device met fails the
// commit even when its caller did not look, and the target stays.
TEST(FileWriter, AnArchiveIsWrittenThroughTheDevice) {
  QTemporaryDir dir;
  const QString book = dir.filePath(QStringLiteral("book.cbz"));
  WriteAll(book, "old");
  {
    TFileWriter writer = TFileWriter::Replacing(book);
    TZipFile zip;
    zip.Open(&writer.Device(), zmWrite);
    zip.Add(QByteArray(5000, 'a'), QStringLiteral("1.txt"), TZipFile::kDeflate);
    zip.Add(QByteArray("two"), QStringLiteral("2.txt"), TZipFile::kStored);
    zip.Close();
    writer.Commit();
  }
  TZipFile zip;
  zip.Open(book, zmRead);
  ASSERT_EQ(2, zip.FileCount());
  QByteArray data;
  zip.Read(1, data);
  EXPECT_EQ(data, "two");
  zip.Close();

  const QByteArray whole = ReadAll(book);
  {
    TFileWriter writer = TFileWriter::Replacing(book);
    {
      const TNoFileGrowth limit;
      (void)writer.Device().write("lost", 4);
    }
    EXPECT_THROW(writer.Commit(), EFileWriterError);
  }
  EXPECT_EQ(ReadAll(book), whole);
  EXPECT_EQ(Entries(dir.path()), QStringList({QStringLiteral("book.cbz")}));
}

// A new file takes the first free name of the caller's list: a name that
// is in use, also one that appears while the file is written, is never
// replaced.
TEST(FileWriter, ANewFileNeverTakesANameInUse) {
  QTemporaryDir dir;
  WriteAll(dir.filePath(QStringLiteral("Book.cbz")), "first");
  TFileWriter writer = TFileWriter::NewIn(dir.path());
  writer.Write("new");
  WriteAll(dir.filePath(QStringLiteral("Book (1).cbz")), "came meanwhile");
  const QString written = writer.CommitNew([](int AIndex) {
    return AIndex == 0 ? QStringLiteral("Book.cbz") : QStringLiteral("Book (%1).cbz").arg(AIndex);
  });
  EXPECT_EQ(written, dir.filePath(QStringLiteral("Book (2).cbz")));
  EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("Book.cbz"))), "first");
  EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("Book (1).cbz"))), "came meanwhile");
  EXPECT_EQ(ReadAll(written), "new");
  EXPECT_EQ(Entries(dir.path()).size(), 3);
}

}  // namespace
