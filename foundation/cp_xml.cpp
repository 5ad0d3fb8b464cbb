/*
 * Converts strings between plain and stored forms for the XML layer: a reversible byte scrambler
 * with a running 16-bit key, hexadecimal text, the line-wise CPXML form built from both, zlib
 * compression carried as one Latin-1 character per byte, and lenient integer parsing. Text passes
 * through as UTF-16 code units, low byte first, so the scrambler and the compressor see two bytes
 * per character. No state is kept between calls; each scramble restarts from the start key, so
 * every CPXML line decodes on its own.
 */
#include "foundation/cp_xml.h"

#include <cmath>
#include <limits>

#include <zlib.h>

#include "foundation/xml_errors.h"
#include "foundation/xml_limits.h"

namespace {

constexpr uint16_t kScrambleStartKey = 958;
// The constants of the Type 1 font encryption (c1, c2).
constexpr uint32_t kScrambleMul = 52845;
constexpr uint32_t kScrambleAdd = 22719;
// This marker prefixes an escaped byte. It is one of the escaped values itself, so a literal 2
// never appears unescaped in the output.
constexpr char kEscapeByte = 2;

// The next key depends on the scrambled byte before escaping, so the reader derives the same key
// sequence from what it decodes.
uint16_t NextKey(uint8_t aScrambled, uint16_t aKey) {
  return static_cast<uint16_t>((uint32_t(aScrambled) + aKey) * kScrambleMul + kScrambleAdd);
}

// 0, 10 and 13 are kept out of the output so that a scrambled line holds no NUL or line break; 2
// is escaped because it is the marker.
bool NeedsEscape(uint8_t c) { return c == 0 || c == 2 || c == 10 || c == 13; }

int HexDigit(QChar c) {
  ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

// Splits at CR LF, lone CR and lone LF; a break at the very end opens no
// further line.
QStringList SplitLines(const QString& aText) {
  QStringList lines;
  QString current;
  const qsizetype n = aText.size();
  for (qsizetype i = 0; i < n; ++i) {
    QChar c = aText[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < n && aText[i + 1] == u'\n') ++i;
      lines.append(current);
      current.clear();
    } else {
      current.append(c);
    }
  }
  // Only a non-empty tail is kept: "a\r\nb\n" gives [a, b], while "a\n\n" gives [a, ""].
  if (!current.isEmpty()) lines.append(current);
  return lines;
}

QString JoinCrLf(const QStringList& aLines) {
  QString out;
  for (const QString& line : aLines) {
    out += line;
    out += QStringLiteral("\r\n");
  }
  return out;
}

QByteArray Utf16Bytes(const QString& s) {
  QByteArray b;
  b.reserve(s.size() * 2);
  for (QChar c : s) {
    b.append(char(c.unicode() & 0xFF));
    b.append(char(c.unicode() >> 8));
  }
  return b;
}

QString FromUtf16Bytes(const QByteArray& b) {
  QString s;
  s.reserve(b.size() / 2);
  // An odd trailing byte is dropped because it cannot form a code unit.
  for (qsizetype i = 0; i + 1 < b.size(); i += 2)
    s.append(QChar(char16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8))));
  return s;
}

}  // namespace

QByteArray ScrambleBytes(const QByteArray& aInput) {
  QByteArray out;
  out.reserve(aInput.size() + aInput.size() / 16 + 1);
  uint16_t key = kScrambleStartKey;
  for (char ch : aInput) {
    // The high byte of the key masks the input byte. With key 0x1234, for example, byte 0x41
    // becomes 0x41 ^ 0x12 = 0x53.
    uint8_t c = uint8_t(ch) ^ uint8_t(key >> 8);
    if (NeedsEscape(c)) {
      out.append(kEscapeByte);
      // Flipping the top bit moves the byte off the four special values, so 10 is written as 2
      // followed by 138.
      out.append(char(c ^ 0x80));
    } else {
      out.append(char(c));
    }
    key = NextKey(c, key);
  }
  return out;
}

QByteArray UnscrambleBytes(const QByteArray& aInput) {
  QByteArray out;
  out.reserve(aInput.size());
  uint16_t key = kScrambleStartKey;
  for (qsizetype i = 0; i < aInput.size(); ++i) {
    uint8_t a = uint8_t(aInput[i]);
    if (a == uint8_t(kEscapeByte)) {
      ++i;
      // An escape in the last position reads as if a 0 followed it.
      a = (i < aInput.size() ? uint8_t(aInput[i]) : 0) ^ 0x80;
    }
    // Here a is the scrambled byte before escaping, the same value ScrambleBytes gave NextKey, so
    // both sides stay in step.
    out.append(char(a ^ uint8_t(key >> 8)));
    key = NextKey(a, key);
  }
  return out;
}

QByteArray ScrambleText(const QString& aText) { return ScrambleBytes(Utf16Bytes(aText)); }

QString UnscrambleText(const QByteArray& aBytes) { return FromUtf16Bytes(UnscrambleBytes(aBytes)); }

QByteArray StrToHex(const QByteArray& aBytes) { return aBytes.toHex().toUpper(); }

QByteArray HexToStr(const QString& aText) {
  QByteArray out;
  out.reserve(aText.size() / 2);
  // The loop stops before a lone last character, so "4142F" gives two bytes.
  for (qsizetype i = 0; i + 1 < aText.size(); i += 2) {
    int hi = HexDigit(aText[i]);
    int lo = HexDigit(aText[i + 1]);
    if (hi < 0 || lo < 0)
      throw EXmlConvertError(QStringLiteral("'%1' is not a valid hexadecimal value").arg(aText.mid(i, 2)));
    out.append(char(hi * 16 + lo));
  }
  return out;
}

QString TextToCPXML(const QString& aText) {
  QStringList lines = SplitLines(aText);
  // Each line is scrambled from the start key, so a line can be decoded without the lines before
  // it.
  for (QString& line : lines) line = QString::fromLatin1(StrToHex(ScrambleText(line)));
  lines.prepend(QStringLiteral("CPXML"));
  return JoinCrLf(lines);
}

QString CPXMLToText(const QString& aText) {
  QStringList lines = SplitLines(aText);
  if (lines.isEmpty()) return QString();
  // A text without the marker line is treated as plain and only has its line ends set to CR LF.
  if (lines.first() == QLatin1String("CPXML")) {
    lines.removeFirst();
    for (QString& line : lines) line = UnscrambleText(HexToStr(line));
  }
  return JoinCrLf(lines);
}

QByteArray CompressBytes(const QByteArray& aBytes) {
  // compressBound is zlib's worst-case output size, so one compress2 call fits; afterwards bound
  // holds the real length for the truncate.
  uLongf bound = compressBound(uLong(aBytes.size()));
  QByteArray out(qsizetype(bound), Qt::Uninitialized);
  int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &bound,
                     reinterpret_cast<const Bytef*>(aBytes.constData()), uLong(aBytes.size()),
                     Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) throw EXmlError(QStringLiteral("zlib compression failed (%1)").arg(rc));
  out.truncate(qsizetype(bound));
  return out;
}

QByteArray DecompressBytes(const QByteArray& aBytes) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EXmlError(QStringLiteral("zlib initialisation failed"));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aBytes.constData()));
  zs.avail_in = uInt(aBytes.size());
  QByteArray out;
  char buf[16384];
  int rc = Z_OK;
  // Inflates into a fixed 16 KiB buffer and appends each chunk until the stream's end marker is
  // seen.
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof(buf);
    rc = inflate(&zs, Z_NO_FLUSH);
    // Z_BUF_ERROR, a stream error or a dictionary request all stop the loop and surface as the
    // exception below.
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, qsizetype(sizeof(buf) - zs.avail_out));
    // Capping the output at kMaxXmlInflatedBytes stops a small input from expanding without bound;
    // this case is reported as Z_MEM_ERROR.
    if (out.size() > kMaxXmlInflatedBytes) {
      rc = Z_MEM_ERROR;
      break;
    }
    // If all input is consumed and output space is left over but the stream has not ended, no more
    // bytes can come, and further calls would make no progress.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      rc = Z_DATA_ERROR;  // input ended before the stream did
      break;
    }
  }
  // inflateEnd runs on every path out of the loop, so the zlib state is released before any throw.
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) throw EXmlError(QStringLiteral("zlib data error (%1)").arg(rc));
  return out;
}

// Each compressed byte becomes one character in the range 0 to 255 via Latin-1, which
// DecompressString undoes.
void CompressString(QString& s) { s = QString::fromLatin1(CompressBytes(Utf16Bytes(s))); }

void DecompressString(QString& s) {
  QByteArray bytes;
  bytes.reserve(s.size());
  for (QChar c : s) {
    // A character above 0xFF cannot have come from CompressString, so the string is rejected
    // before inflating.
    if (c.unicode() > 0xFF) throw EXmlError(QStringLiteral("zlib data error (not a compressed string)"));
    bytes.append(char(c.unicode()));
  }
  QByteArray plain = DecompressBytes(bytes);
  // An odd byte count cannot be UTF-16 code units, so the data is not a stream that CompressString
  // made.
  if (plain.size() % 2 != 0) throw EXmlError(QStringLiteral("zlib data error (odd length)"));
  s = FromUtf16Bytes(plain);
}

bool TryParseInt32(QStringView aText, int32_t& aValue) {
  qsizetype i = 0;
  bool negative = false;
  if (i < aText.size() && (aText[i] == u'+' || aText[i] == u'-')) {
    negative = aText[i] == u'-';
    ++i;
  }
  bool hex = false;
  if (i < aText.size() && aText[i] == u'$') {
    hex = true;
    ++i;
  } else if (i + 1 < aText.size() && aText[i] == u'0' && (aText[i + 1] == u'x' || aText[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= aText.size()) return false;
  uint64_t value = 0;
  // The cap admits a magnitude of 2147483648 only for a negative decimal, so "-2147483648" parses
  // and "2147483648" fails. Hexadecimal allows the full 32-bit range.
  const uint64_t cap = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  for (; i < aText.size(); ++i) {
    int d = HexDigit(aText[i]);
    if (d < 0 || (!hex && d > 9)) return false;
    value = value * (hex ? 16 : 10) + uint64_t(d);
    // Checking after every digit keeps value far from 64-bit overflow: it never exceeds cap * 16 +
    // 15.
    if (value > cap) return false;
  }
  // Hexadecimal values are 32-bit patterns: $FFFFFFFF is -1.
  int64_t v = hex ? int64_t(int32_t(uint32_t(value))) : int64_t(value);
  // The sign applies after the 32-bit reading, so "-$FFFFFFFF" gives 1, while "-$80000000" becomes
  // 2147483648 and is refused below.
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  aValue = int32_t(v);
  return true;
}

int64_t VarToInt64Def(const QVariant& aValue, int64_t aDefault) {
  switch (aValue.typeId()) {
    case QMetaType::Bool:
      // true maps to -1 (all bits set) and false to 0.
      return aValue.toBool() ? -1 : 0;
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return aValue.toLongLong();
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
      // Unsigned kinds up to 32 bits convert through toUInt so they stay non-negative.
      return int64_t(aValue.toUInt());
    case QMetaType::Float:
    case QMetaType::Double: {
      double d = std::trunc(aValue.toDouble());
      // Values outside the 64-bit range (and NaN) have no integer: default.
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return aDefault;
      return int64_t(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      int32_t v = 0;
      if (TryParseInt32(aValue.toString(), v)) return v;
      // An unparsable string gives the default cut to its low 32 bits and sign-extended: a default
      // of 4294967301 gives 5, and 4294967295 gives -1.
      return int32_t(uint32_t(uint64_t(aDefault)));
    }
    default:
      return aDefault;
  }
}
