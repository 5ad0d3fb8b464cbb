// The file-name cleaner and its rules file.

#include "engine/clean_filename.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "engine/cbz.h"
#include "engine_test_support.h"

namespace {

// Installs a rules file as the user's for the test's duration.
class RulesFile {
 public:
  // The parent folder is created first so the file can be written even when the config tree is
  // still empty.
  explicit RulesFile(const QByteArray& xml) : FPath(TCleanFilename::UserRulesFile()) {
    QDir().mkpath(QFileInfo(FPath).path());
    QFile f(FPath);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(xml);
  }
  // Only the file is removed; the folder stays, and later tests see no user rules.
  ~RulesFile() { QFile::remove(FPath); }

 private:
  QString FPath;
};

// Turns on dot and dash removal and the Value option, and lists one keyword, "scan".
// RulesFileReading shows that Value drives both RemoveBetweenParent and RemoveUnderscores.
const QByteArray kRules =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XmlDoc><Config RemoveDots=\"true\" RemoveDashes=\"true\" "
    "Value=\"true\"><Keywords><Keyword>scan</Keyword></Keywords></Config></XmlDoc>\n";

TEST(CleanFilename, Examples) {
  RulesFile rules(kRules);
  struct Case {
    const char* in;
    const char* out;
  };
  // In the first case, underscores and dots become spaces, the dash goes, "T02" loses its T,
  // "(2005)" and "[scan]" are dropped, and ".cbr" becomes ".cbz" with the folder kept. An unclosed
  // "(" is left as it is, and of "T10 T2" only the first number loses its T.
  const Case cases[] = {
      {"/books/Hero_-_Year.One_T02_(2005)_[scan].cbr", "/books/Hero Year One 02.cbz"},
      {"Hero.cbr.Story.cbr", "Hero Story.cbz"},
      {"Issue #12 T1.cbz", "Issue 12 1.cbz"},
      {"Title (note.cbz", "Title (note.cbz"},
      {"T10 T2.cbz", "10 T2.cbz"},
      {"/a/b/Some-Title [SCAN] (x) (y).zip", "/a/b/SomeTitle.cbz"},
      {"no extension", "no extension.cbz"},
      // Names that clean to nothing keep the original name; never ".cbz".
      {"/books/###.cbr", "/books/###.cbz"},
      {"/books/scan.cbr", "/books/scan.cbz"},
      {"/books/.cbr", "/books/cbr.cbz"},
      {"/books/(x).cbr", "/books/(x).cbz"},
  };
  // The input name is streamed after a failed check so the failing case shows in the output.
  for (const Case& c : cases)
    EXPECT_EQ(CleanFilename(QString::fromUtf8(c.in), true), QString::fromUtf8(c.out)) << c.in;
}

// With cleaning off, only the extension is replaced, or ".cbz" is added when there is none. A bare
// ".cbr" becomes "cbr.cbz" in both modes.
TEST(CleanFilename, OffAndForced) {
  RulesFile rules(kRules);
  EXPECT_EQ(CleanFilename(QStringLiteral("/x/Book_1.cbr"), false), QStringLiteral("/x/Book_1.cbz"));
  EXPECT_EQ(CleanFilename(QStringLiteral("/x/Book_1"), false), QStringLiteral("/x/Book_1.cbz"));
  EXPECT_EQ(CleanFilename(QStringLiteral("/x/Book_1.cbr"), true), QStringLiteral("/x/Book 1.cbz"));
  EXPECT_EQ(CleanFilename(QStringLiteral("/x/.cbr"), false), QStringLiteral("/x/cbr.cbz"));
}

// A missing file turns every option off and leaves the word list empty. Reading a file that has no
// Config element does the opposite and turns every option on.
TEST(CleanFilename, MissingRulesStillRunTheFixedSteps) {
  TCleanFilename rules(QStringLiteral("/nonexistent/FilenameCleaningConfig.xml"));
  EXPECT_FALSE(rules.RemoveDashes());
  EXPECT_FALSE(rules.RemoveBetweenParent());
  EXPECT_TRUE(rules.WordList().isEmpty());
  EXPECT_EQ(rules.CleanName(QStringLiteral("A - B (c)")), QStringLiteral("A - B (c)"));
}

TEST(CleanFilename, RulesFileReading) {
  TScratch dir;
  struct Case {
    QByteArray xml;
    bool dashes, parent;
    QStringList words;
  };
  // The cases show that "1", "TRUE" and even an empty attribute read as true, while "FALSE", "0"
  // and "yes" read as false. Keyword element names are ignored, their text is trimmed and comments
  // are skipped, and "-" heads the word list exactly when dashes are removed.
  const Case cases[] = {
      {"<R/>", true, true, {QStringLiteral("-")}},  // no Config: every option true
      {"<R><Config RemoveDashes=\"FALSE\" Value=\"0\"/></R>", false, false, {}},
      {"<R><Config RemoveDashes=\"1\" Value=\"\"><Keywords><A> x </A><!-- c --><B>y</B></Keywords></Config></R>",
       true, true, {QStringLiteral("-"), QStringLiteral("x"), QStringLiteral("y")}},
      {"<R><Other/><Config RemoveDashes=\"yes\" Value=\"TRUE\"/></R>", false, true, {}},
  };
  for (const Case& c : cases) {
    dir.Write(QStringLiteral("r.xml"), c.xml);
    TCleanFilename rules(dir.Path(QStringLiteral("r.xml")));
    EXPECT_EQ(rules.RemoveDashes(), c.dashes) << c.xml.constData();
    EXPECT_EQ(rules.RemoveBetweenParent(), c.parent) << c.xml.constData();
    EXPECT_EQ(rules.RemoveUnderscores(), c.parent);
    EXPECT_EQ(rules.WordList(), c.words) << c.xml.constData();
  }
  // Malformed XML makes the constructor throw rather than fall back to defaults.
  dir.Write(QStringLiteral("bad.xml"), "<R><unclosed></R>");
  EXPECT_ANY_THROW(TCleanFilename(dir.Path(QStringLiteral("bad.xml"))));
}

// The whitespace-only keyword trims to empty and must be skipped. "ab" is removed without regard
// to case, so "xabyAB" becomes "xy".
TEST(CleanFilename, EmptyKeywordDoesNotLoop) {
  TScratch dir;
  dir.Write(QStringLiteral("r.xml"), "<R><Config><Keywords><K> </K><K>ab</K></Keywords></Config></R>");
  TCleanFilename rules(dir.Path(QStringLiteral("r.xml")));
  EXPECT_EQ(rules.CleanName(QStringLiteral("xabyAB")), QStringLiteral("xy"));
}

TEST(CleanFilename, DefaultRulesShipWithTheProgram) {
  // SV_SOURCE_DIR comes from the build, so this reads the rules file from the source tree.
  const QString shipped = QStringLiteral(SV_SOURCE_DIR "/data/FilenameCleaningConfig.xml");
  TCleanFilename rules(shipped);
  EXPECT_TRUE(rules.RemoveDashes());
  EXPECT_TRUE(rules.WordList().contains(QStringLiteral("scan")));
}

}  // namespace
