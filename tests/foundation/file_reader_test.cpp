// Every reader of the program's own files against a FIFO at the name it
// reads (settings, XML files such as the cleaner rules, the language files
// and the metadata document, ZIP archives, files added to an archive):
// each ends at once, the FIFO refused as no regular file and left as it
// was, where opening it would wait for a writer.
#include <functional>

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/ini_file.h"
#include "foundation/xml_doc.h"
#include "foundation/zip_file.h"
#include "tests/foundation/fifo_read.h"

namespace {

// One reader: reads AFile and answers what came of it (the message of
// what it raised, or what it read), which must contain Expected.
struct TReaderCase {
  const char* Name;
  std::function<QString(const QString& AFile)> Read;
  const char* Expected;
};

void PrintTo(const TReaderCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

const TReaderCase kReaders[] = {
    {"XmlLoadFromFile",
     [](const QString& F) { return MessageOf([&] { CreateXMLDoc()->LoadFromFile(F); }); },
     "Not a regular file"},
    {"Settings",
     [](const QString& F) {
       return TIniFile(F).ReadString(QStringLiteral("Config"), QStringLiteral("Key"), QStringLiteral("default"));
     },
     "default"},
    {"ArchiveRead",
     [](const QString& F) { return MessageOf([&] { TZipFile().Open(F, zmRead); }); },
     "Not a regular file"},
    {"ArchiveUpdate",
     [](const QString& F) { return MessageOf([&] { TZipFile().Open(F, zmReadWrite); }); },
     "Not a regular file"},
    {"ArchiveCheck",
     [](const QString& F) { return TZipFile::IsValid(F) ? QStringLiteral("valid") : QStringLiteral("invalid"); },
     "invalid"},
    {"FileAddedToAnArchive",
     [](const QString& F) {
       QBuffer archive;
       archive.open(QIODevice::ReadWrite);
       TZipFile zip;
       zip.Open(&archive, zmWrite);
       return MessageOf([&] { zip.Add(F, QStringLiteral("entry")); });
     },
     "Not a regular file"},
};

class ProgramFileReaders : public ::testing::TestWithParam<TReaderCase> {};

TEST_P(ProgramFileReaders, AFifoIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("file.xml"));
  ASSERT_TRUE(MakeFifo(fifo));
  QString outcome;
  EXPECT_TRUE(ReadsPromptly({fifo}, [&] { outcome = GetParam().Read(fifo); })) << "the read waited on the FIFO";
  EXPECT_TRUE(outcome.contains(QLatin1String(GetParam().Expected))) << outcome.toStdString();
  // A message names the file once.
  EXPECT_LE(outcome.count(fifo), 1) << outcome.toStdString();
  EXPECT_TRUE(IsFifo(fifo));
}

INSTANTIATE_TEST_SUITE_P(EveryReader, ProgramFileReaders, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<TReaderCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

}  // namespace
