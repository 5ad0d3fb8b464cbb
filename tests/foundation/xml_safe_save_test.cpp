#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/xml_doc.h"
#include "foundation/xml_errors.h"

namespace {

QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

IXMLDoc DocWith(const QString& aText) {
  IXMLDoc doc = CreateXMLDoc();
  doc->GetDocumentElement()->SetText(aText);
  return doc;
}

class XmlSafeSave : public ::testing::Test {
 protected:
  void TearDown() override { TXmlDoc::SetSaveFaultHook(nullptr); }
  QString Path(const QString& aName) const { return FDir.filePath(aName); }
  QTemporaryDir FDir;
};

}  // namespace

TEST_F(XmlSafeSave, BackupKeepsThePreviousSave) {
  const QString file = Path(QStringLiteral("r.xml"));
  DocWith(QStringLiteral("one"))->SaveToFile(file, QString(), true);
  const QByteArray first = ReadAll(file);
  EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));  // nothing to keep yet
  DocWith(QStringLiteral("two"))->SaveToFile(file, QString(), true);
  EXPECT_EQ(ReadAll(file + QStringLiteral(".bak")), first);
  EXPECT_TRUE(ReadAll(file).contains("two"));
  EXPECT_FALSE(QFile::exists(file + QStringLiteral(".tmp")));
  // Without the flag the backup goes once the new file is in place.
  DocWith(QStringLiteral("three"))->SaveToFile(file, QString(), false);
  EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
  EXPECT_TRUE(ReadAll(file).contains("three"));
}

// A save that fails between writing the new content and putting it in
// place leaves the old file and its backup as they were, and nothing else
// in the folder.
TEST_F(XmlSafeSave, AFailedSaveLeavesTheOldFileAndNothingElse) {
  const QString file = Path(QStringLiteral("r.xml"));
  DocWith(QStringLiteral("old"))->SaveToFile(file, QString(), true);
  DocWith(QStringLiteral("older"))->SaveToFile(file + QStringLiteral(".x"), QString(), false);
  QFile::rename(file + QStringLiteral(".x"), file + QStringLiteral(".bak"));
  const QByteArray old = ReadAll(file);
  const QByteArray oldBackup = ReadAll(file + QStringLiteral(".bak"));

  for (bool backup : {false, true}) {
    TXmlDoc::SetSaveFaultHook([](const QString&) { throw EXmlError(QStringLiteral("killed")); });
    IXMLDoc doc = DocWith(QStringLiteral("new"));
    EXPECT_THROW(doc->SaveToFile(file, QString(), backup), EXmlError);
    EXPECT_TRUE(doc->GetModified());
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(ReadAll(file + QStringLiteral(".bak")), oldBackup);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("r.xml"), QStringLiteral("r.xml.bak")}));
  }
}

// Whatever stands at the name the save once used for its new content
// ("<file>.tmp": here a link to another file) is neither written through
// nor removed: the new content goes into a file of its own.
TEST_F(XmlSafeSave, AFileAtAFixedTemporaryNameIsNeverWritten) {
  const QString file = Path(QStringLiteral("r.xml"));
  const QString victim = Path(QStringLiteral("victim.txt"));
  QFile v(victim);
  ASSERT_TRUE(v.open(QIODevice::WriteOnly));
  v.write("keep me");
  v.close();
  ASSERT_TRUE(QFile::link(victim, file + QStringLiteral(".tmp")));
  DocWith(QStringLiteral("new"))->SaveToFile(file);
  EXPECT_TRUE(ReadAll(file).contains("new"));
  EXPECT_EQ(ReadAll(victim), "keep me");
  EXPECT_EQ(QFileInfo(file + QStringLiteral(".tmp")).symLinkTarget(), victim);
}

TEST_F(XmlSafeSave, UnwritableTemporaryFileChangesNothing) {
  IXMLDoc doc = DocWith(QStringLiteral("x"));
  const QString file = Path(QStringLiteral("no/such/folder/r.xml"));
  EXPECT_THROW(doc->SaveToFile(file), EXmlError);
  EXPECT_TRUE(doc->GetModified());
  EXPECT_EQ(doc->GetFilename(), QString());
}
