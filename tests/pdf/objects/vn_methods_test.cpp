/*
 * Tests the vnMethods helpers against tables of input and expected output. They cover number
 * formatting and parsing with "." whatever the locale, integer and angle conversion, hexadecimal
 * and PDF string escapes, PDF dates, searching and hashing memory stores, and day counts turned
 * into dates. They also cover UTF-8 decoding and conversion between text and the bytes of PDF text
 * strings and URIs. CommaLocale switches both the C++ global locale and the C locale to a comma
 * decimal separator for one scope, so the number test can show that formatting does not follow it.
 */
#include <atomic>
#include <clocale>
#include <cmath>
#include <locale>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"

using namespace vnMethods;

namespace {

// A global locale whose decimal separator is a comma, for the length of a
// test: de_DE.UTF-8 when installed, else a custom numpunct.
class CommaLocale {
 public:
  // Saves both the C++ global locale and the C locale name first, so the destructor can put both
  // back.
  CommaLocale() : FOld(std::locale()) {
    FOldC = std::setlocale(LC_ALL, nullptr);
    try {
      std::locale::global(std::locale("de_DE.UTF-8"));
      std::setlocale(LC_ALL, "de_DE.UTF-8");
    } catch (const std::runtime_error&) {
      struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
      };
      // The locale takes ownership of the facet, so the new Comma object is not deleted here.
      std::locale::global(std::locale(std::locale::classic(), new Comma));
    }
  }
  ~CommaLocale() {
    std::locale::global(FOld);
    std::setlocale(LC_ALL, FOldC.c_str());
  }

 private:
  std::locale FOld;
  std::string FOldC;
};

}  // namespace

TEST(Numbers, FormatTable) {
  struct Case {
    double v;
    const char* number;
    const char* fixed4;
  } cases[] = {
      {0.5, "0.5", "0.5000"},       {-3, "-3", "-3.0000"},       {1e-7, "0", "0.0000"},
      {123456.7890123, "123456.789012", "123456.7890"},        {2, "2", "2.0000"},
      {0.1234567, "0.123457", "0.1235"}, {-1.25, "-1.25", "-1.2500"}, {-0.0000004, "0", "0.0000"},
  };
  // The expected values show at most six decimals with trailing zeros dropped, and a tiny negative
  // giving "0" instead of "-0", while FormatFixed4 always keeps four decimals; for example, 128 /
  // 255 = 0.50196 prints as 0.5020.
  auto check = [&] {
    for (const auto& c : cases) {
      EXPECT_EQ(c.number, FormatNumber(c.v)) << c.v;
      EXPECT_EQ(c.fixed4, FormatFixed4(c.v)) << c.v;
    }
    EXPECT_DOUBLE_EQ(1.5, StrToFloatDot("1.5"));
    EXPECT_EQ("12.5000000000", FormatFloatDot(12.5, ffFixed, 10, 10));
    EXPECT_EQ("0.0000 0.0000 0.0000", RGBToPDFColor(0, 0, 0));
    EXPECT_EQ("1.0000 0.0000 0.5020", RGBToPDFColor(255, 0, 128));
  };
  // The same checks run before and inside the comma locale, so any difference can only come from
  // the locale.
  check();
  {
    CommaLocale comma;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    check();
    // Several threads formatting at once see "." and leave the locale alone.
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    // Four threads each format 20000 values, from t up to t + 19.999, and parse them back; every
    // comma, every drift above 1e-6 and every missing point is counted.
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 20000; ++i) {
          double v = t + i / 1000.0;
          std::string text = FormatNumber(v);
          if (text.find(',') != std::string::npos || std::abs(StrToFloatDot(text) - v) > 1e-6) ++bad;
          if (FormatFixed4(v).find('.') == std::string::npos) ++bad;
        }
      });
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, bad.load());
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    // Only when the C locale really became de_DE can printf's comma be expected, and seeing it
    // shows that the helpers did not reset the locale.
    if (std::string(std::setlocale(LC_NUMERIC, nullptr)).rfind("de_DE", 0) == 0) {
      EXPECT_STREQ("1,5", buf);  // the process locale is untouched
    }
  }
  // This runs after the locale is restored: text with no number throws EConvertError.
  EXPECT_THROW(StrToFloatDot("abc"), EConvertError);
}

TEST(Numbers, IntegersAndAngles) {
  EXPECT_EQ(12, StrToIntOrZero("12"));
  EXPECT_EQ(-7, StrToIntOrZero("-7"));
  // A leading "$" reads as hexadecimal, while trailing junk and a value too large for the result
  // both give 0.
  EXPECT_EQ(255, StrToIntOrZero("$FF"));
  EXPECT_EQ(0, StrToIntOrZero("12a"));
  EXPECT_EQ(0, StrToIntOrZero("99999999999"));
  EXPECT_EQ("-42", IntToText(-42));
  // Angles wrap by whole turns into a non-negative value: -90 gains 360 to become 270, and 720
  // loses two turns to become 0.
  EXPECT_EQ(270, NormalizeAngle(-90));
  EXPECT_EQ(0, NormalizeAngle(720));
}

TEST(HexAndText, Table) {
  EXPECT_EQ("Hello", HexToText("48656C6C6F"));
  // With an odd count of digits, the lone last digit 4 is read as if followed by 0, giving the
  // byte 0x40.
  EXPECT_EQ(std::string("\x41\x40"), HexToText("414"));
  // A string with the FEFF mark is read as UTF-16 and comes back as plain "AB".
  EXPECT_EQ("AB", HexToText("FEFF00410042"));
  EXPECT_EQ(std::string("\x41\x42\x0A\x43"), HexTextToByteString("41 42\n0A 43"));
  EXPECT_EQ("FEFF004100E9", WideToHexUTF16(u"A\u00e9"));
  EXPECT_EQ("FEFF", WideToHexUTF16(u""));
  uint8_t b = 9;
  EXPECT_EQ(0, HexPairToByte("1FF", b));
  EXPECT_EQ(0xFF, b);
  EXPECT_EQ(-1, HexPairToByte("zz", b));
  std::string out;
  // Escaped parentheses and backslash lose their backslash, \101 is octal for 'A', and the single
  // digit \7 gives byte 7; an unknown escape such as \x stays as written.
  UnescapeLiteral("a\\(b\\)\\\\c\\101\\7", out);
  EXPECT_EQ(std::string("a(b)\\cA\x07"), out);
  UnescapeLiteral("\\x", out);
  EXPECT_EQ("\\x", out);
  EXPECT_EQ(u"A", PDFStringToWide(std::string("(\xFE\xFF\x00\x41)", 6)));
  EXPECT_EQ(u"abc", PDFStringToWide("(abc)"));
  EXPECT_EQ(u"", PDFStringToWide("()"));
  // The hexadecimal form is returned as its digits, not decoded.
  EXPECT_EQ(u"4142", PDFStringToWide("<4142>"));
  EXPECT_EQ(u"\u20ac", AnsiToWide("\x80"));
  EXPECT_EQ("\x80", WideToAnsi(u"\u20ac"));
  // From offset 10, which is on the line break after "startxref", the next line's text is
  // returned; from offset 2 the rest of the line comes back, spaces included.
  EXPECT_EQ("4711", ReadLineToken("startxref\r\n4711\r\n", 10));
  EXPECT_EQ("12 34", ReadLineToken("x 12 34", 2));
  EXPECT_EQ("a-b-", ReplaceAll("aXbX", "X", "-"));
}

TEST(Dates, ParseAndFormat) {
  struct Case {
    const char* in;
    TvnDate want;
  } cases[] = {
      // Eight digits: the time of day is absent and stays midnight.
      {"D:20190307", {2019, 3, 7, 0, 0, 0}},
      {"D:20190307083015Z", {2019, 3, 7, 8, 30, 15}},
      {"D:20190307083015+01'00'", {2019, 3, 7, 8, 30, 15}},
      {"D:20190307003015", {2019, 3, 7, 0, 30, 15}},  // hour 0 is midnight
      {"D:2019", {2019, 0, 0, 0, 0, 0}},
      {"D:20191399256161", {2019, 1, 1, 0, 0, 0}},
      {"no date", {}},
  };
  // "D:2019" leaves month and day at 0, the out-of-range fields of "D:20191399256161" give 1
  // January at midnight, and text not in the D: form leaves the record empty.
  for (const auto& c : cases) {
    TvnDate d;
    ParsePDFDate(d, c.in);
    EXPECT_EQ(c.want.Year, d.Year) << c.in;
    EXPECT_EQ(c.want.Month, d.Month) << c.in;
    EXPECT_EQ(c.want.Day, d.Day) << c.in;
    EXPECT_EQ(c.want.Hour, d.Hour) << c.in;
    EXPECT_EQ(c.want.Minute, d.Minute) << c.in;
    EXPECT_EQ(c.want.Second, d.Second) << c.in;
  }
  EXPECT_EQ("D:20191231235958", FormatPDFDate({2019, 12, 31, 23, 59, 58}));
  // The year is written without padding, so year 7 gives a single digit before "0105".
  EXPECT_EQ("D:70105010203", FormatPDFDate({7, 1, 5, 1, 2, 3}));
}

TEST(Search, FindTextAndHash) {
  auto store = MakeRef<TvnMemStore>("0123\r\nendstream");
  EXPECT_EQ(5, FindTextInStream(*store, "endstream", 0));  // data length + 1
  EXPECT_EQ(0, FindTextInStream(*store, "nothing", 0));
  auto big = MakeRef<TvnMemStore>(std::string(200000, 'a') + "\nendstream");
  // The match starts after 200000 bytes, so the search has to carry across a long input.
  EXPECT_EQ(200001, FindTextInStream(*big, "endstream", 0));
  auto gt = MakeRef<TvnMemStore>("ab>c");
  // '>' sits at zero-based index 2, and the expected result is 3.
  EXPECT_EQ(3, FindGreaterThan(*gt));
  // MurmurHash2 of "abc" with seed 0 (reference value of the algorithm).
  auto h = MakeRef<TvnMemStore>("abc");
  EXPECT_EQ(0x13577c9bu, HashStream(*h, 0));
}

TEST(VnMethods, DateFromDaysGivesTheCivilDateToTheSecond) {
  struct Case {
    double Days;
    const char* Pdf;  // FormatPDFDate of the record; "" for an empty one
  };
  // Day 0 is 30 December 1899, and the fraction is the time of day. For example, 0.5213541667 ×
  // 86400 ≈ 45045 seconds, which is 12:30:45. 25569.99999999 leaves 86399.999 seconds, which
  // rounds to a whole day and so moves into the next one.
  const Case cases[] = {
      {0, "D:18991230000000"},
      {43539.5213541667, "D:20190315123045"},  // 2019-03-15 12:30:45
      {25569.99999999, "D:19700102000000"},    // rounds up into the next day
      {-1, "D:18991229000000"},
      {2958465.5, "D:99991231120000"},
  };
  for (const Case& c : cases) EXPECT_EQ(vnMethods::FormatPDFDate(vnMethods::DateFromDays(c.Days)), c.Pdf) << c.Days;
  // Not-a-number, huge values, days far before the range and one day past 31 December 9999 all
  // give an empty record, checked here by a zero year.
  for (double bad : {std::nan(""), 1e300, -1e9, 2958466.0})
    EXPECT_EQ(vnMethods::DateFromDays(bad).Year, 0) << bad;
}

TEST(VnMethods, Utf8ToWideDecodesWellFormedTextAndKeepsStrayBytes) {
  struct Case {
    std::string In;
    std::u16string Out;
    bool Valid;
  };
  const Case cases[] = {
      {"", u"", true},
      {"abc", u"abc", true},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", true},
      {"\xE2\x82\xAC", u"\u20AC", true},
      {"\xF0\x9F\x98\x80", u"\U0001F600", true},  // a surrogate pair
      {"\x80", u"\u20AC", false},                 // a stray byte as Windows-1252
      {"a\xC3", u"a\u00C3", false},               // cut short at the end
      {"\xC0\xAF", u"\u00C0\u00AF", false},       // overlong "/"
      {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC", false},  // a surrogate
      {"\xF4\x90\x80\x80", u"\u00F4\u0090\u20AC\u20AC", false},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    // valid starts as the opposite of the expected answer, so the check only passes if Utf8ToWide
    // writes the flag.
    bool valid = !c.Valid;
    EXPECT_EQ(vnMethods::Utf8ToWide(c.In, &valid), c.Out) << c.In;
    EXPECT_EQ(valid, c.Valid) << c.In;
    // The call without a flag must give the same text.
    EXPECT_EQ(vnMethods::Utf8ToWide(c.In), c.Out) << c.In;
  }
}

TEST(VnMethods, TextStringsArePDFDocEncodingWhenTheyFitElseUTF16) {
  struct Case {
    std::u16string Text;
    std::string Bytes;
  };
  const Case cases[] = {
      {u"", ""},
      {u"Plain (ASCII)\r\n\t", "Plain (ASCII)\r\n\t"},
      {u"caf\u00E9 \u00FF", "caf\xE9 \xFF"},
      // The characters of Windows-1252's 0x80..0x9F row sit elsewhere here.
      {u"Price \u2013 5\u20AC \u201Cok\u201D", "Price \x85 5\xA0 \x8Dok\x8E"},
      {u"\u2022\u2020\u2021\u2026\u2014\u0192\u2044\u2039\u203A\u2212\u2030\u201E\u2018\u2019\u201A\u2122",
       "\x80\x81\x82\x83\x84\x86\x87\x88\x89\x8A\x8B\x8C\x8F\x90\x91\x92"},
      {u"\uFB01\uFB02\u0141\u0152\u0160\u0178\u017D\u0131\u0142\u0153\u0161\u017E",
       "\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E"},
      {u"\u02D8\u02C7\u02C6\u02D9\u02DD\u02DB\u02DA\u02DC", "\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"},
      // No code: Greek, a no-break space, a soft hyphen, a control.
      {u"\u03A9", std::string("\xFE\xFF\x03\xA9", 4)},
      {u"a\u00A0", std::string("\xFE\xFF\x00" "a\x00\xA0", 6)},
      {u"\u00AD", std::string("\xFE\xFF\x00\xAD", 4)},
      {u"\u0001", std::string("\xFE\xFF\x00\x01", 4)},
      // Latin-1 text that would read as a byte-order mark.
      {u"\u00FE\u00FFx", std::string("\xFE\xFF\x00\xFE\x00\xFF\x00x", 8)},
      {u"\u00EF\u00BB\u00BF", std::string("\xFE\xFF\x00\xEF\x00\xBB\x00\xBF", 8)},
  };
  // Each case is checked in both directions, so writing and reading must be exact inverses on
  // these inputs.
  for (const Case& c : cases) {
    EXPECT_EQ(WideToTextString(c.Text), c.Bytes);
    EXPECT_EQ(TextStringToWide(c.Bytes), c.Text);
  }
  // Read: UTF-8 behind its mark, an odd last byte of UTF-16 dropped, codes
  // PDFDocEncoding leaves undefined as themselves.
  EXPECT_EQ(TextStringToWide("\xEF\xBB\xBF\xE2\x82\xAC"), u"\u20AC");
  EXPECT_EQ(TextStringToWide(std::string("\xFE\xFF\x00" "a\x00", 5)), u"a");
  EXPECT_EQ(TextStringToWide("\x9F\xAD\x7F"), u"\u009F\u00AD\u007F");
  // The model's 8-bit texts through Windows-1252 at the edge.
  EXPECT_EQ(AnsiToTextString("Price \x96 5\x80 \x93ok\x94"), "Price \x85 5\xA0 \x8Dok\x8E");
  EXPECT_EQ(TextStringToAnsi("Price \x85 5\xA0 \x8Dok\x8E"), "Price \x96 5\x80 \x93ok\x94");
  EXPECT_EQ(TextStringToAnsi(std::string("\xFE\xFF\x03\xA9", 4)), "?");
  EXPECT_EQ(AnsiOrUTF16ToWide("\x80"), u"\u20AC");
  EXPECT_EQ(AnsiOrUTF16ToWide(std::string("\xFE\xFF\x03\xA9", 4)), u"\u03A9");
}

TEST(VnMethods, URIStringsAreSevenBitASCII) {
  // Plain ASCII passes unchanged, and other characters are percent-encoded as their UTF-8 bytes,
  // so é becomes %C3%A9; space, tab and DEL are escaped too.
  EXPECT_EQ(WideToURIString(u"https://example.org/a?b=c#d"), "https://example.org/a?b=c#d");
  EXPECT_EQ(WideToURIString(u"http://x/\u00E9 \u20AC"), "http://x/%C3%A9%20%E2%82%AC");
  EXPECT_EQ(WideToURIString(u"a\tb\u007F"), "a%09b%7F");
}
