#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text forms of the typed values that XML elements carry in their texts and
// attributes. Numbers never go through the process locale: "." is always
// the decimal separator.

// A date-time counted in days from 30 December 1899 at midnight, the time of
// day being the fractional part; before that day the integral part is
// negative and the fraction still counts forward from midnight.
using TXmlDateTime = double;

QString XmlFormatBool(bool aValue);  // "true" / "false"

// General format with 15 significant digits: fixed notation from 0.0001 up
// to 1E15, scientific otherwise ("1E20", "1E-5"); zero is "0".
QString XmlFormatFloat(double aValue);
// Parses "." notation; throws EXmlConvertError on anything else (empty too).
double XmlParseFloat(const QString& aText);

// "2019-03-24T10:53:01.250"
QString XmlFormatDateTime(TXmlDateTime aValue);
// Date "yyyy-mm-dd", or date and time of 19 or 23 characters; throws
// EXmlConvertError when the text has no date shape or names no valid date
// and time.
TXmlDateTime XmlParseDateTime(const QString& aText);
// True when the text has the shape that attribute dates are read from: 19
// or 23 characters with "-" 5th and "T" 11th.
bool XmlIsDateTimeShaped(const QString& aText);

QString XmlFormatHex(const QByteArray& aBytes);
// (length div 2) bytes, filled pair by pair until the first pair that is not
// hexadecimal; the rest stays 0.
QByteArray XmlParseHex(const QString& aText);

// RFC 4648 Base64 in lines of 76 characters separated by CR LF.
QString XmlFormatBase64(const QByteArray& aBytes);
// Decodes, skipping every character outside the Base64 alphabet.
QByteArray XmlParseBase64(const QString& aText);

// XML 1.0 (fifth edition) Name production, one UTF-16 code unit per
// character: surrogate pairs are refused.
bool IsValidXmlName(QStringView aName);

// The first 10 characters, "... " and the length: "(150 b)", "(200 kb)",
// "(20 mb)".
QString XmlShortValue(const QString& aValue);

// Leading and trailing characters up to U+0020 removed.
QString XmlTrim(const QString& aText);
