/*
 * Tests the PDF lexer by wrapping text in a memory stream and pulling tokens one at a time with
 * GetObject. Describe turns each token into "kind:value" text, and Tokens joins up to 50 of them
 * with " | ", stopping at the end-of-file token. The table test covers numbers, keywords, literal
 * and hex strings, and names. The other tests cover the reported object offset, very long names
 * and strings, and SkiptoNextLine.
 */
#include <gtest/gtest.h>

#include "pdf/objects/limits.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_lexer.h"
#include "pdf/objects/vn_pd_string.h"
#include "test_support.h"

namespace {

// Describes a token: kind and value as text.
std::string Describe(const TvnPDBaseObject& o) {
  // The static casts in each case rely on the type tag matching the object's class; any type not
  // listed describes as "?".
  switch (o.GetType()) {
    case otInteger: return "int:" + std::to_string(static_cast<const TvnPDInteger&>(o).GetValue());
    case otReal: {
      char buf[64];
      // "%g" writes 0.5 as "0.5" and 2 as "2", so the table can state reals briefly.
      std::snprintf(buf, sizeof buf, "real:%g", static_cast<const TvnPDReal&>(o).GetValue());
      return buf;
    }
    case otBoolean: return static_cast<const TvnPDBoolean&>(o).GetValue() ? "true" : "false";
    case otNull: return "null";
    case otName: return "name:" + static_cast<const TvnPDName&>(o).GetValue();
    case otString: {
      auto& s = static_cast<const TvnPDString&>(o);
      // Hex strings keep their digits as text, so "<41 42>" describes as "hex:4142", not as the
      // decoded bytes.
      return (s.IsHexString() ? "hex:" : "str:") + s.GetString();
    }
    case otCommand: return "kw:" + static_cast<const TvnPDCommand&>(o).Value();
    case otEOF: return "eof";
    case otError: return "error";
    default: return "?";
  }
}

std::string Tokens(const std::string& text) {
  TvnPDLexer lexer(TvnMemoryStream::Create(text), true);
  std::string out;
  // The cap of 50 tokens bounds the loop whatever the input.
  for (int i = 0; i < 50; ++i) {
    TvnPDObjectPtr t = lexer.GetObject();
    // The EOF token itself is never added to the output.
    if (t->IsEOF()) break;
    if (!out.empty()) out += " | ";
    out += Describe(*t);
  }
  return out;
}

}  // namespace

TEST(Lexer, TokenTable) {
  // Numbers keep 32 bits: "2147483648" reads as -2147483648. A lone "-" or "." still reads as
  // zero. In "1.-5" the inner minus is dropped, and a second dot starts a new real. "+5", "true1"
  // and "True" fall back to keywords. Only lowercase true, false and null are values.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  %c\r\n 12", "int:12"},
      {"4294967295", "int:0"},
      {"2147483648", "int:-2147483648"},
      {"-", "int:0"},
      {".", "real:0"},
      {"-.5", "real:-0.5"},
      {"1.-5", "real:1.5"},
      {"1.2.3", "real:1.2 | real:0.3"},
      {"99999999999999999999999999999", "int:-1610612737"},  // wraps in 64 bits, low 32 bits kept
      {"+5", "kw:+5"},
      {"true1 True true false null", "kw:true1 | kw:True | true | false | null"},
      {"(a(b)c)", "str:a(b)c"},
      {"(a\\)b)", "str:a)b"},
      {"(\\101\\7)", std::string("str:A\x07")},
      {"(ab\\\r\ncd)", "str:abcd"},
      {"(unclosed", "str:unclosed"},
      {"<41 42>", "hex:4142"},
      {"<4zq>", "hex:4"},  // characters that are no hex digits are skipped
      {"<4142zz>", "hex:4142"},
      {"<41\x01-4+2 ]/>", "hex:4142"},
      {"<0aF>", "hex:0aF"},
      {"<< >> > ]", "kw:<< | kw:>> | error | kw:]"},
      {"{ }", "error | error"},
      {"/A#28B#29 /A#2 /A#zzB /A#23B /A#41 /", "name:A(B) | name:A2 | name:AB | name:A#B | name:AA | name:"},
      {"[/Type/Page]", "kw:[ | name:Type | name:Page | kw:]"},
  };
  // Each case compares the whole token sequence, and the failing input is streamed into the
  // message.
  for (const auto& c : cases) EXPECT_EQ(c.out, Tokens(c.in)) << c.in;
}

TEST(Lexer, OffsetIsStartPlusOne) {
  // In "  %c\r\n 12" the '1' sits at index 7, after the spaces and the comment line are skipped,
  // so the offset reported is 8.
  TvnPDLexer lexer(TvnMemoryStream::Create("  %c\r\n 12"), true);
  lexer.GetObject();
  EXPECT_EQ(8, lexer.GetCurrentObjOffset());
}

TEST(Lexer, NamesOfHundredsOfBytesStayWhole) {
  // Resource names made of a whole sentence: the page's font dictionary
  // must hold the name the content stream uses.
  const std::string name = "Lorem#20ipsum" + std::string(300, 'y');
  // "#20" decodes to a space, so the encoded name of 313 bytes comes back whole as "Lorem ipsum"
  // plus 300 'y's. The 4 after it still lexes as a number.
  TvnPDLexer lexer(TvnMemoryStream::Create("/" + name + " 4"), true);
  TvnPDObjectPtr n = lexer.GetObject();
  ASSERT_TRUE(n->IsName());
  EXPECT_EQ("Lorem ipsum" + std::string(300, 'y'), static_cast<TvnPDName&>(*n).GetValue());
  EXPECT_TRUE(lexer.GetObject()->IsNumber());
}

TEST(Lexer, LongNameIsCut) {
  std::string name(kMaxNameBytes + 3, 'x');
  TvnPDLexer lexer(TvnMemoryStream::Create("/" + name), true);
  TvnPDObjectPtr n = lexer.GetObject();
  ASSERT_TRUE(n->IsName());
  // The name holds exactly kMaxNameBytes 'x's followed by a zero byte.
  EXPECT_EQ(std::string(kMaxNameBytes, 'x') + '\0', static_cast<TvnPDName&>(*n).GetValue());
  TvnPDObjectPtr rest = lexer.GetObject();
  // The leftover bytes of the name come back as the keyword "xx".
  EXPECT_TRUE(rest->IsCommand("xx"));
  EXPECT_TRUE(lexer.GetObject()->IsEOF());
  // Once the input is used up, every further call keeps returning EOF.
  EXPECT_TRUE(lexer.GetObject()->IsEOF());
}

TEST(Lexer, LongStringsAndSkipToNextLine) {
  std::string body(100000, 'q');
  // A literal string of 100000 bytes is read whole.
  TvnPDLexer lexer(TvnMemoryStream::Create("(" + body + ") x\r\ny"), true);
  TvnPDObjectPtr s = lexer.GetObject();
  EXPECT_EQ(body, static_cast<TvnPDString&>(*s).GetString());
  // SkiptoNextLine passes over " x\r\n", so the next token is the keyword "y".
  lexer.SkiptoNextLine();
  EXPECT_TRUE(lexer.GetObject()->IsCommand("y"));
}
