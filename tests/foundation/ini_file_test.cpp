/*
 * Tests of TIniFile on t.ini in a fresh temporary folder: section and key names match without
 * case, writes change the file in place keeping comments, blank lines, order and line ends, reads
 * follow the profile rules for quotes, hex and $ numbers, booleans and defaults, and a written
 * value cannot start a new line.
 */
#include "foundation/ini_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed and flushed when f leaves scope.
void WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

class IniFileTest : public ::testing::Test {
 protected:
  QTemporaryDir FDir;
  QString Path() const { return FDir.filePath(QStringLiteral("t.ini")); }
};

TEST_F(IniFileTest, NamesCompareWithoutCaseAndValuesChangeInPlace) {
  WriteAll(Path(),
           "; a comment\n[config]\n  queuesize = 3 \nOther=x\n\n[Next]\nA=1\n");
  TIniFile ini(Path());
  EXPECT_EQ(3, ini.ReadInteger(QStringLiteral("CONFIG"), QStringLiteral("QueueSize"), 2));
  EXPECT_EQ(QStringLiteral("x"), ini.ReadString(QStringLiteral("Config"), QStringLiteral("other"), {}));
  // "  queuesize = 3 " was read with its spaces trimmed; the write replaces that line keeping the
  // file's spelling of the key, adds "New" at the end of its section before the blank line, and
  // opens "[Added]" after a new blank line at the end of the file.
  ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("QUEUESIZE"), 1);
  ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("New"), QStringLiteral("v"));
  ini.WriteBool(QStringLiteral("Added"), QStringLiteral("Flag"), true);
  EXPECT_EQ(QByteArray("; a comment\n[config]\nqueuesize=1\nOther=x\nNew=v\n\n[Next]\nA=1\n"
                       "\n[Added]\nFlag=1\n"),
            ReadAll(Path()));
}

TEST_F(IniFileTest, ReadingFollowsTheProfileRules) {
  WriteAll(Path(),
           "[S]\r\nQuoted=\"a b\"\r\nHex=0x1F\r\nDollar=$10\r\nWord=true\r\nZero=0\r\nTwo=2\r\n"
           "Empty=\r\n");
  TIniFile ini(Path());
  const QString s = QStringLiteral("S");
  EXPECT_EQ(QStringLiteral("a b"), ini.ReadString(s, QStringLiteral("Quoted"), {}));
  EXPECT_EQ(31, ini.ReadInteger(s, QStringLiteral("Hex"), 0));
  EXPECT_EQ(16, ini.ReadInteger(s, QStringLiteral("Dollar"), 0));
  // "true" is no number, so both ReadInteger and ReadBool fall back to their defaults, while any
  // non-zero number such as 2 reads as true.
  EXPECT_EQ(7, ini.ReadInteger(s, QStringLiteral("Word"), 7));
  EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("Word"), false));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("Zero"), true));
  EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("Two"), false));
  // A key that is present but empty reads as an empty string, yet ReadInteger still gives its
  // default of 5.
  EXPECT_EQ(QString(), ini.ReadString(s, QStringLiteral("Empty"), QStringLiteral("d")));
  EXPECT_EQ(5, ini.ReadInteger(s, QStringLiteral("Empty"), 5));
  EXPECT_EQ(QStringLiteral("d"), ini.ReadString(QStringLiteral("None"), QStringLiteral("Empty"), QStringLiteral("d")));
  // CR LF line ends of the file are kept when it is written.
  ini.WriteString(s, QStringLiteral("Zero"), QStringLiteral("1"));
  EXPECT_TRUE(ReadAll(Path()).contains("Dollar=$10\r\nWord=true\r\nZero=1\r\nTwo=2\r\n"));
}

TEST_F(IniFileTest, ValuesCannotBreakIntoNewLines) {
  TIniFile ini(Path());
  // CR and LF each become a space, so "\r\n" leaves two spaces; a new file is written with CR LF
  // line ends.
  ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\r\n[Evil]\nX=1"));
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("Evil")));
  EXPECT_EQ(QByteArray("[S]\r\nK=a  [Evil] X=1\r\n"), ReadAll(Path()));
}

}  // namespace
