/*
 * Tests the byte scrambler, hex conversion, the CPXML line format built on both, string
 * compression and VarToInt64Def. Fixed random seeds make the generated inputs the same on every
 * run. CPXML text is a header line followed by one hex line per source line, each scrambled from
 * the start key, so decoding carries no state across lines.
 */
#include "foundation/cp_xml.h"

#include <random>

#include <gtest/gtest.h>

#include "foundation/xml_errors.h"

namespace {

QByteArray RandomBytes(std::mt19937& rng, int n) {
  QByteArray b;
  // Keeps the low byte of each generator output.
  for (int i = 0; i < n; ++i) b.append(char(rng() & 0xFF));
  return b;
}

}  // namespace

TEST(Scrambler, EmptyAndRoundTrip) {
  EXPECT_TRUE(ScrambleBytes(QByteArray()).isEmpty());
  std::mt19937 rng(7);
  int escapes = 0;
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 39, so empty input is covered.
    QByteArray in = RandomBytes(rng, round % 40);
    QByteArray s = ScrambleBytes(in);
    // Each escape adds one byte, so the growth in size counts the escapes.
    escapes += int(s.size() - in.size());
    EXPECT_EQ(UnscrambleBytes(s), in);
    // No NUL, LF or CR in the output; 2 only as an escape followed by a
    // byte that unescapes to 0, 2, 10 or 13.
    for (qsizetype i = 0; i < s.size(); ++i) {
      uint8_t c = uint8_t(s[i]);
      EXPECT_NE(c, 0);
      EXPECT_NE(c, 10);
      EXPECT_NE(c, 13);
      if (c == 2) {
        ASSERT_LT(i + 1, s.size());
        uint8_t e = uint8_t(s[++i]) ^ 0x80;
        EXPECT_TRUE(e == 0 || e == 2 || e == 10 || e == 13);
      }
    }
  }
  EXPECT_GT(escapes, 0) << "the random inputs should have hit escaped bytes";
}

TEST(Scrambler, KnownFirstByteAndTrailingEscape) {
  // The first key is 958 = 0x03BE: its high byte 0x03 is XORed in.
  EXPECT_EQ(ScrambleBytes(QByteArray("A")), QByteArray("B"));
  // 0x03 ^ 0x03 = 0 is escaped as 2, 0x80.
  EXPECT_EQ(ScrambleBytes(QByteArray("\x03", 1)), QByteArray("\x02\x80", 2));
  // A lone escape at the end reads as if a 0 followed it.
  EXPECT_EQ(UnscrambleBytes(QByteArray("\x02", 1)), QByteArray(1, char(0x80 ^ 0x03)));
}

TEST(Scrambler, TextRoundTripOutsideAscii) {
  const QString texts[] = {QString(), QStringLiteral("plain"), QStringLiteral("été – 漫画 \U0001F600"),
                           QString(QChar(0)) + QStringLiteral("\r\n\x02")};
  for (const QString& t : texts) EXPECT_EQ(UnscrambleText(ScrambleText(t)), t);
  // An odd last byte is dropped.
  QByteArray odd = ScrambleBytes(QByteArray("ab\0c", 3));
  // Three bytes give one UTF-16 unit; the third byte is dropped.
  EXPECT_EQ(UnscrambleText(odd).size(), 1);
}

TEST(Hex, Table) {
  // Output digits are upper case, two per byte.
  EXPECT_EQ(StrToHex(QByteArray("\x00\x7F\xFF", 3)), QByteArray("007FFF"));
  // Lower-case input digits are accepted.
  EXPECT_EQ(HexToStr(QStringLiteral("7f")), QByteArray("\x7F"));
  EXPECT_EQ(HexToStr(QStringLiteral("0aFF1")), QByteArray("\x0A\xFF"));  // odd last ignored
  EXPECT_THROW(HexToStr(QStringLiteral("7G")), EXmlConvertError);
}

TEST(CPXML, OneLineAndBack) {
  const QString cp = TextToCPXML(QStringLiteral("<a>x</a>"));
  QStringList lines = cp.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest after the last CR LF
  EXPECT_EQ(lines[0], QStringLiteral("CPXML"));
  EXPECT_EQ(lines[1], QString::fromLatin1(StrToHex(ScrambleText(QStringLiteral("<a>x</a>")))));
  EXPECT_TRUE(lines[2].isEmpty());
  // Decoding ends every line with CR LF, including the last one.
  EXPECT_EQ(CPXMLToText(cp), QStringLiteral("<a>x</a>\r\n"));
}

TEST(CPXML, MultiLineEachScrambledFromStart) {
  // LF, CR LF and a lone CR each end a line.
  const QString cp = TextToCPXML(QStringLiteral("ab\ncd\r\nab\r"));
  QStringList lines = cp.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[1], lines[3]);  // same line, same start key
  EXPECT_EQ(CPXMLToText(cp), QStringLiteral("ab\r\ncd\r\nab\r\n"));
}

TEST(CPXML, OtherTextsPassAndEmptyIsEmpty) {
  // Text without the exact upper-case header only has its line ends converted. An empty input
  // stays empty, and bad hex under the header throws.
  EXPECT_EQ(CPXMLToText(QStringLiteral("a\nb\rc")), QStringLiteral("a\r\nb\r\nc\r\n"));
  EXPECT_EQ(CPXMLToText(QStringLiteral("cpxml\n41")), QStringLiteral("cpxml\r\n41\r\n"));
  EXPECT_EQ(CPXMLToText(QString()), QString());
  EXPECT_THROW(CPXMLToText(QStringLiteral("CPXML\r\nZZ")), EXmlConvertError);
}

TEST(CompressString, RoundTripsAnyCharacters) {
  std::mt19937 rng(3);
  QString s;
  // Random UTF-16 units, unpaired surrogates included, must survive the round trip.
  for (int i = 0; i < 1000; ++i) s.append(QChar(char16_t(rng() & 0xFFFF)));
  QString packed = s;
  CompressString(packed);
  for (QChar c : packed) ASSERT_LE(c.unicode(), 0xFF);
  DecompressString(packed);
  EXPECT_EQ(packed, s);

  QString repetitive(1000, QLatin1Char('x'));
  QString small = repetitive;
  CompressString(small);
  EXPECT_LT(small.size(), 100);
  DecompressString(small);
  EXPECT_EQ(small, repetitive);
}

TEST(CompressString, GarbageIsADataError) {
  QString junk = QStringLiteral("not zlib");
  EXPECT_THROW(DecompressString(junk), EXmlError);
  QString truncated = QString(200, QLatin1Char('q'));
  CompressString(truncated);
  // Dropping the last three characters truncates the compressed stream.
  truncated.chop(3);
  EXPECT_THROW(DecompressString(truncated), EXmlError);
}

TEST(VarToInt64Def, Kinds) {
  // Strings are read as decimal, "$" hex or "0x" hex. An unparsable string or one beyond 32 bits
  // gives the default cut to 32 bits, as the 0x100000005 row shows. Doubles truncate toward zero
  // unless out of range. Booleans give -1 and 0, and signed and unsigned integers keep their
  // value. Unsigned 64-bit values and null variants give the default.
  struct Case {
    QVariant value;
    int64_t def;
    int64_t expected;
  } cases[] = {
      {QVariant(QStringLiteral("42")), 0, 42},
      {QVariant(QStringLiteral("4x")), 9, 9},
      {QVariant(QStringLiteral("$1F")), 0, 31},
      {QVariant(QStringLiteral("0x10")), 0, 16},
      {QVariant(QStringLiteral("-7")), 0, -7},
      {QVariant(QStringLiteral("99999999999")), 5, 5},
      {QVariant(QStringLiteral("x")), 0x100000005ll, 5},  // the default truncated to 32 bits
      {QVariant(2.9), 0, 2},
      {QVariant(-2.9), 0, -2},
      {QVariant(1e300), 4, 4},
      {QVariant(), 11, 11},
      {QVariant(true), 0, -1},
      {QVariant(false), 3, 0},
      {QVariant(int(-5)), 0, -5},
      {QVariant(uint(4000000000u)), 0, 4000000000ll},
      {QVariant(qlonglong(1) << 40), 0, qlonglong(1) << 40},
      {QVariant(qulonglong(7)), 8, 8},
  };
  // The message names the variant's text so a failing row can be found.
  for (const Case& c : cases) EXPECT_EQ(VarToInt64Def(c.value, c.def), c.expected) << c.value.toString().toStdString();
}
