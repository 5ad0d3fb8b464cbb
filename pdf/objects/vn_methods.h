#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/objects/vn_types.h"

class TvnStream;
class TvnBaseStream;
class TvnStore;

// Conversions used throughout the PDF toolkit: numbers to and from the text
// of PDF operands (always "." as decimal separator, whatever the locale;
// std::to_chars/from_chars, no locks, safe on any number of threads),
// hexadecimal texts, PDF text strings, literal-string escapes, PDF dates,
// a search in a store and a stream hash. Byte texts are std::string, wide
// texts std::u16string; conversions between the two other than UTF-16 use
// Windows-1252.
namespace vnMethods {

// A date record; ParsePDFDate fills the first six fields.
struct TvnDate {
  uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Format kinds of FormatFloatDot.
enum TvnFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Raised by StrToFloatDot for a text that is no number.
SV_DECLARE_QUILLWORK_EXCEPTION(EConvertError);

// "0.######": at most six decimals, rounded, trailing zeros and a bare
// point dropped (2 -> "2", 0.1234567 -> "0.123457", 1e-7 -> "0").
std::string FormatNumber(double AValue);
// Exactly four decimals (1.5 -> "1.5000").
std::string FormatFixed4(double AValue);
std::string FormatFloatDot(double AValue, TvnFloatFormat AFormat, int APrecision, int ADigits);
// Raises EConvertError for a text that is no number.
double StrToFloatDot(std::string_view AText);
// Optional sign and decimal digits, or hexadecimal digits after "$"; 0 for
// anything else (including values outside 32 bits).
int32_t StrToIntOrZero(std::string_view AText);
std::string IntToText(int64_t AValue);
std::string HexToColorComponent(std::string_view AHex);
std::string RGBToPDFColor(uint8_t R, uint8_t G, uint8_t B);
int32_t NormalizeAngle(int32_t AAngle);

// Hexadecimal texts (upper-case digits on output; an unpaired last digit on
// input is completed with 0).
std::string TextToHex(std::string_view AText);
std::string BufferToHex(std::string_view AText, size_t ACount);
std::string WideToHexUTF16(std::u16string_view AText);
bool IsHexText(std::string_view AText);
int32_t HexPairToByte(std::string_view AText, uint8_t& AByte);
std::string HexToText(std::string_view AText);
std::u16string HexToWide(std::string_view AText);
Bytes HexTextToBytes(std::string_view AText);
std::string HexTextToByteString(std::string_view AText);
std::u16string PDFHexToWide(std::string_view AText);

// Windows-1252 <-> UTF-16.
std::u16string AnsiToWide(std::string_view AText);
std::string WideToAnsi(std::u16string_view AText);

// UTF-8: one code point appended; UTF-16 to UTF-8 with surrogate pairs
// joined and unpaired surrogates written as U+FFFD.
void AppendUtf8(std::string& AOut, char32_t ACode);
std::string WideToUtf8(std::u16string_view AText);
// UTF-8 to UTF-16, code points above U+FFFF as surrogate pairs. A byte that
// does not begin a well-formed sequence (overlong forms, surrogates and
// code points above U+10FFFF are not well formed) stands for itself as
// Windows-1252; AValid, when given, tells whether the whole text was
// well formed.
std::u16string Utf8ToWide(std::string_view AText, bool* AValid = nullptr);

// PDF text strings (ISO 32000-1 7.9.2.2, 32000-2 7.9.2.2): the bytes behind
// FE FF are UTF-16BE, behind EF BB BF UTF-8, any others PDFDocEncoding
// (codes it leaves undefined stand for themselves).
std::u16string TextStringToWide(std::string_view ABytes);
// The bytes of a text string: PDFDocEncoding when every character has a
// code there (and the bytes cannot be taken for a byte-order mark), else
// FE FF and UTF-16BE.
std::string WideToTextString(std::u16string_view AText);
// The same for text in the model's 8-bit code page (Windows-1252), and a
// text string read back into it ("?" for a character it lacks).
std::string AnsiToTextString(std::string_view AText);
std::string TextStringToAnsi(std::string_view ABytes);
// Text handed to an 8-bit interface of the model: UTF-16BE behind FE FF,
// any other bytes Windows-1252.
std::u16string AnsiOrUTF16ToWide(std::string_view AText);
// A text string read for such an interface: Windows-1252 when every
// character has a code there, else FE FF and UTF-16BE, so that
// AnsiOrUTF16ToWide gives the text back whole.
std::string TextStringToModel(std::string_view ABytes);
// A URI for a URI action or a form's URL: 7-bit ASCII, so every other
// character (and the blank) goes out as its UTF-8 bytes percent-encoded.
std::string WideToURIString(std::u16string_view AText);

// Text strings.
std::u16string UTF16BEToWide(std::string_view AText);
std::u16string PDFStringToWide(std::string_view AToken);
void UnescapeLiteral(std::string_view AText, std::string& AOut);
bool IsOctalText(std::string_view AText);
void OctalToByte(std::string_view AText, uint8_t& AByte);

// Dates.
void ParsePDFDate(TvnDate& ADate, std::string_view AText);
std::string FormatPDFDate(const TvnDate& ADate);
// A date-time as days since 1899-12-30 (the fraction the time of day, to
// the nearest second) as a date record; a value that is no number or lies
// outside the years 1 to 9999 gives an empty record.
TvnDate DateFromDays(double ADays);

// 1-based position of AText in the store from AStart on (0 when absent);
// for a match starting with "e" the line end before it is not counted
// (see the .cpp). Reads in blocks, never copies the rest of the store.
int64_t FindTextInStream(TvnStore& AStore, std::string_view AText, int64_t AStart);
// 1-based position of the first ">" of the store, 0 when none.
int64_t FindGreaterThan(TvnStore& AStore);
// MurmurHash2 (32-bit) of the store's whole content.
uint32_t HashStream(TvnStore& AStore, uint32_t ASeed);
// From the 1-based index: skips 0, 9, 10, 13, 32 and answers the run up to
// the next 0, 9, 10 or 13 (or the end).
std::string ReadLineToken(std::string_view AText, size_t AIndex);
bool IsWhiteSpaceChar(int32_t C);
std::string ReplaceAll(std::string AText, std::string_view AOld, std::string_view ANew);

}  // namespace vnMethods

namespace vnLogger {
// The toolkit's diagnostic log call; writes nothing.
inline void LogMessage(const void* ALogger, std::string_view AText) {}
}  // namespace vnLogger
