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

// A save killed between writing ".tmp" and putting it in place leaves the
// old file as it was, and the new content in ".tmp".
TEST_F(XmlSafeSave, KilledSaveLeavesOldFileIntact) {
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
    EXPECT_TRUE(ReadAll(file + QStringLiteral(".tmp")).contains("new"));
  }

  // The rename itself failing (the target is a non-empty folder) loses
  // neither the backup nor the new content.
  TXmlDoc::SetSaveFaultHook(nullptr);
  const QString folder = Path(QStringLiteral("dir.xml"));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
  QFile::copy(file, folder + QStringLiteral(".bak"));
  IXMLDoc doc = DocWith(QStringLiteral("new"));
  EXPECT_THROW(doc->SaveToFile(folder, QString(), false), EXmlError);
  EXPECT_EQ(ReadAll(folder + QStringLiteral(".bak")), old);
  EXPECT_TRUE(ReadAll(folder + QStringLiteral(".tmp")).contains("new"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(XmlSafeSave, UnwritableTemporaryFileChangesNothing) {
  IXMLDoc doc = DocWith(QStringLiteral("x"));
  const QString file = Path(QStringLiteral("no/such/folder/r.xml"));
  EXPECT_THROW(doc->SaveToFile(file), EXmlError);
  EXPECT_TRUE(doc->GetModified());
  EXPECT_EQ(doc->GetFilename(), QString());
}
