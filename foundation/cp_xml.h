#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QVariant>

// String routines under the XML layer: the reversible scrambler and the CPXML
// text form built on it, hexadecimal digits, zlib compression of strings and
// a lenient integer conversion. All are pure functions of their arguments
// and safe on any thread.
//
// Errors: HexToStr throws EXmlConvertError, DecompressString EXmlError; the
// others accept every input.

// Scrambles bytes with a 16-bit running key (start 958, the Type 1 font
// encryption constants 52845 and 22719). The bytes 0, 2, 10 and 13 of the
// result are escaped as 2 followed by the byte XOR 128.
QByteArray ScrambleBytes(const QByteArray& aInput);
QByteArray UnscrambleBytes(const QByteArray& aInput);

// The scrambler over UTF-16 code units, low byte first.
QByteArray ScrambleText(const QString& aText);
QString UnscrambleText(const QByteArray& aBytes);

// Two upper-case hexadecimal digits per byte, high half first.
QByteArray StrToHex(const QByteArray& aBytes);
// The reverse; an odd last character is ignored, a pair that is not two
// hexadecimal digits throws EXmlConvertError.
QByteArray HexToStr(const QString& aText);

// The CPXML form: the line "CPXML", then each line of the text scrambled and
// in hexadecimal; every line ends with CR LF.
QString TextToCPXML(const QString& aText);
// The reverse; a text whose first line is not "CPXML" comes back with its
// lines ended by CR LF. An empty text gives an empty text.
QString CPXMLToText(const QString& aText);

// zlib compression (RFC 1950) of the string's UTF-16 code units; the result
// holds one byte per character. DecompressString reverses it exactly and
// throws EXmlError on data that is not such a stream.
void CompressString(QString& s);
void DecompressString(QString& s);

// The same over bytes, as the attribute store keeps them.
QByteArray CompressBytes(const QByteArray& aBytes);
QByteArray DecompressBytes(const QByteArray& aBytes);  // throws EXmlError

// Integer kinds and booleans (true gives -1) widen; floating kinds truncate
// toward zero; strings parse as a 32-bit integer (decimal, or hexadecimal
// after "$" or "0x"), else the default truncated to 32 bits; anything else
// gives the default.
int64_t VarToInt64Def(const QVariant& aValue, int64_t aDefault);

// Parses an optionally signed 32-bit integer: decimal digits, or hexadecimal
// digits after "$" or "0x" (up to FFFFFFFF, read as the 32-bit pattern).
bool TryParseInt32(QStringView aText, int32_t& aValue);
