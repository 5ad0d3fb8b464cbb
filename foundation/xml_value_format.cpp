/*
 * Converts booleans, floats, date-times and byte arrays to and from their XML text forms, and
 * checks names, trims texts and shortens them for display. XmlParseFloat and XmlParseDateTime
 * throw EXmlConvertError through ConvertError; XmlParseHex and XmlParseBase64 never throw, but
 * stop at or skip bad characters. Date-times are a day count added to kJulianDayOfZero plus a day
 * fraction scaled by kMsPerDay. Floats go through std::to_chars and std::from_chars, which ignore
 * the locale.
 */
#include "foundation/xml_value_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <QDate>

#include "foundation/xml_errors.h"

namespace {

// The fraction of a TXmlDateTime times this is the time of day in ms: 0.25 gives 21,600,000, which
// is 06:00.
constexpr int64_t kMsPerDay = 86'400'000;

const qint64 kJulianDayOfZero = QDate(1899, 12, 30).toJulianDay();

EXmlConvertError ConvertError(const QString& aText, const char* aWhat) {
  return EXmlConvertError(QStringLiteral("'%1' is not a valid %2").arg(aText, QLatin1String(aWhat)));
}

// Reads a run of decimal digits (no sign) at [pos, pos+len).
bool ReadDigits(const QString& s, int pos, int len, int& out) {
  // Callers check the text's length first, so [pos, pos+len) is always inside it; on a non-digit
  // the result is only partly built, which is why callers reset the field to 0.
  out = 0;
  for (int i = pos; i < pos + len; ++i) {
    ushort u = s[i].unicode();
    if (u < '0' || u > '9') return false;
    out = out * 10 + (u - '0');
  }
  return true;
}

bool IsNameStartChar(char16_t c) {
  return c == u':' || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool IsNameChar(char16_t c) {
  return IsNameStartChar(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

QString XmlFormatBool(bool aValue) { return aValue ? QStringLiteral("true") : QStringLiteral("false"); }

QString XmlFormatFloat(double aValue) {
  // Negative zero compares equal to 0 and also gives "0".
  if (aValue == 0) return QStringLiteral("0");
  if (std::isnan(aValue)) return QStringLiteral("NAN");
  if (std::isinf(aValue)) return aValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // "%.15g" chooses fixed notation exactly for exponents -4..14 after rounding
  // to 15 digits, and strips trailing zeros; only the exponent needs reshaping.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), aValue, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  // Example: 1e20 comes out as "1e+20", mantissa "1" and atoi reads "+20" as 20, giving "1E20";
  // 1e-5 gives "1e-05" and so "1E-5".
  auto e = s.find('e');
  if (e == std::string::npos) return QString::fromStdString(s);
  std::string mantissa = s.substr(0, e);
  int exponent = std::atoi(s.c_str() + e + 1);
  return QString::fromStdString(mantissa) + QLatin1Char('E') + QString::number(exponent);
}

double XmlParseFloat(const QString& aText) {
  std::string s = aText.toStdString();
  const char* begin = s.c_str();
  const char* end = begin + s.size();
  // from_chars takes no leading '+', so it is skipped here; the first-character test keeps out
  // spaces and "inf" or "nan", isfinite catches "-inf" and "-nan", and res.ptr == end refuses
  // trailing text such as "1.5x".
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  bool ok = begin != end && (*begin == '-' || *begin == '.' || (*begin >= '0' && *begin <= '9'));
  if (ok) {
    auto res = std::from_chars(begin, end, value);
    ok = res.ec == std::errc() && res.ptr == end && std::isfinite(value);
  }
  if (!ok) throw ConvertError(aText, "floating point value");
  return value;
}

QString XmlFormatDateTime(TXmlDateTime aValue) {
  // Years 1 to 9999 only: -693593 is 0001-01-01, 2958465 is 9999-12-31.
  if (!(aValue > -693594.0 && aValue < 2958466.0))
    throw EXmlConvertError(QStringLiteral("Invalid date-time value %1").arg(aValue));
  // trunc rounds toward zero: for -1.25 days is -1 and the fraction 0.25 gives 06:00 on the day
  // before day 0.
  double days = std::trunc(aValue);
  // Example: 1.99999999999 rounds to 86,400,000 ms, so ms becomes 0 and days steps to 2; a
  // negative value steps away from zero, to -2.
  int64_t ms = std::llround(std::fabs(aValue - days) * double(kMsPerDay));
  if (ms >= kMsPerDay) {  // rounding reached the next midnight
    ms -= kMsPerDay;
    days += aValue < 0 ? -1 : 1;
  }
  QDate date = QDate::fromJulianDay(kJulianDayOfZero + int64_t(days));
  return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
      .arg(date.year(), 4, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(int(ms / 3'600'000), 2, 10, QLatin1Char('0'))
      .arg(int(ms / 60'000 % 60), 2, 10, QLatin1Char('0'))
      .arg(int(ms / 1000 % 60), 2, 10, QLatin1Char('0'))
      .arg(int(ms % 1000), 3, 10, QLatin1Char('0'));
}

bool XmlIsDateTimeShaped(const QString& aText) {
  // Only the length and the two separators are checked; XmlParseDateTime turns other non-digit
  // parts into 0.
  return (aText.size() == 19 || aText.size() == 23) && aText[4] == u'-' && aText[10] == u'T';
}

TXmlDateTime XmlParseDateTime(const QString& s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  // A bare date must be digits in all three fields, unlike the date-time form, and stays at
  // midnight.
  if (s.size() == 10 && s[4] == u'-' && s[7] == u'-') {
    if (!ReadDigits(s, 0, 4, year) || !ReadDigits(s, 5, 2, month) || !ReadDigits(s, 8, 2, day))
      throw ConvertError(s, "date");
  } else if (XmlIsDateTimeShaped(s)) {
    // A part that does not read as a number counts as 0 (and then fails the
    // validity check below when it is the month or the day).
    if (!ReadDigits(s, 0, 4, year)) year = 0;
    if (!ReadDigits(s, 5, 2, month)) month = 0;
    if (!ReadDigits(s, 8, 2, day)) day = 0;
    if (!ReadDigits(s, 11, 2, hour)) hour = 0;
    if (!ReadDigits(s, 14, 2, minute)) minute = 0;
    if (!ReadDigits(s, 17, 2, second)) second = 0;
    if (s.size() == 23 && !ReadDigits(s, 20, 3, ms)) ms = 0;
  } else {
    throw ConvertError(s, "date");
  }
  // QDate refuses month or day 0 and days past the month's end such as 2019-02-29; "0000" as year
  // is caught by year < 1.
  QDate date(year, month, day);
  if (year < 1 || !date.isValid() || hour > 23 || minute > 59 || second > 59 || ms > 999)
    throw ConvertError(s, "date and time");
  // Example: 2019-03-24T12:00:00 gives days 43548 and time 0.5, so 43548.5; before day 0 the time
  // is subtracted, 1899-12-29T06:00 giving -1.25, as XmlFormatDateTime reads it.
  double days = double(date.toJulianDay() - kJulianDayOfZero);
  double time = double(((hour * 60 + minute) * 60 + second) * 1000 + ms) / double(kMsPerDay);
  return days >= 0 ? days + time : days - time;
}

QString XmlFormatHex(const QByteArray& aBytes) { return QString::fromLatin1(aBytes.toHex().toUpper()); }

QByteArray XmlParseHex(const QString& aText) {
  // An odd final character is ignored; "41zz42" gives three bytes, 0x41 and then two zeros, as the
  // loop stops at "zz".
  QByteArray out(aText.size() / 2, '\0');
  for (qsizetype i = 0; i < out.size(); ++i) {
    auto digit = [](QChar c) {
      ushort u = c.unicode();
      if (u >= '0' && u <= '9') return int(u - '0');
      if (u >= 'A' && u <= 'F') return int(u - 'A' + 10);
      if (u >= 'a' && u <= 'f') return int(u - 'a' + 10);
      return -1;
    };
    int hi = digit(aText[2 * i]), lo = digit(aText[2 * i + 1]);
    if (hi < 0 || lo < 0) break;
    out[i] = char(hi * 16 + lo);
  }
  return out;
}

QString XmlFormatBase64(const QByteArray& aBytes) {
  const QByteArray b64 = aBytes.toBase64();
  QString out;
  // One CR LF pair per 76 characters is 1 extra per 38; 114 bytes encode to 152 characters,
  // written as two lines with one CR LF between.
  out.reserve(b64.size() + b64.size() / 38 + 2);
  for (qsizetype i = 0; i < b64.size(); i += 76) {
    if (i > 0) out += QStringLiteral("\r\n");
    out += QString::fromLatin1(b64.mid(i, 76));
  }
  return out;
}

QByteArray XmlParseBase64(const QString& aText) {
  QByteArray clean;
  clean.reserve(aText.size());
  // Skipping everything outside the alphabet drops the CR LF breaks XmlFormatBase64 writes, and
  // any other whitespace.
  for (QChar c : aText) {
    ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
        u == '/' || u == '=')
      clean.append(char(u));
  }
  return QByteArray::fromBase64(clean);
}

bool IsValidXmlName(QStringView aName) {
  // "1a" and "-a" fail here on their first character, while "a1" and "a-b" pass.
  if (aName.isEmpty() || !IsNameStartChar(aName[0].unicode())) return false;
  for (qsizetype i = 1; i < aName.size(); ++i)
    if (!IsNameChar(aName[i].unicode())) return false;
  return true;
}

QString XmlShortValue(const QString& aValue) {
  // Counts are whole units rounded down: 150,000 characters give "146 kb".
  const qint64 n = aValue.size();
  QString size;
  if (n <= 102'400)
    size = QString::number(n) + QStringLiteral(" b");
  else if (n <= 10'240'000)
    size = QString::number(n / 1024) + QStringLiteral(" kb");
  else
    size = QString::number(n / 1'048'576) + QStringLiteral(" mb");
  return aValue.left(10) + QStringLiteral("... (") + size + QLatin1Char(')');
}

QString XmlTrim(const QString& aText) {
  // Every code unit up to U+0020 is blank, controls included; an all-blank text gives an empty
  // string, an untouched one comes back as it is.
  qsizetype b = 0, e = aText.size();
  while (b < e && aText[b].unicode() <= 0x20) ++b;
  while (e > b && aText[e - 1].unicode() <= 0x20) --e;
  return (b == 0 && e == aText.size()) ? aText : aText.mid(b, e - b);
}
