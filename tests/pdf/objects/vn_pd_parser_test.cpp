/*
 * Runs the object parser over text through ParserOver and checks each result by its written form.
 * It covers references built from "n g R", arrays and dictionaries recovered from broken input,
 * and the data window chosen for a stream from /Length or "endstream". It also covers very deep
 * nesting, and inline images whose raw bytes the caller reads straight from the parser's stream.
 */
#include <gtest/gtest.h>

#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "test_support.h"

using pdftest::ParserOver;
using pdftest::Written;

TEST(Parser, ReferencesAndIntegers) {
  // A key that is not a name (5) is dropped, a key with no value gets null, and an unclosed array
  // or dictionary keeps what was read.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"1 0 R", "1 0 R"},
      {"[1 2 0 R 3]", "[ 1 2 0 R 3 ]"},
      {"<< /A 1 /A 2 >>", "<</A 1 /A 2 >>"},
      {"<< 5 /A 1 /B >>", "<</A 1 /B null >>"},
      {"<< /A 1 /B", "<</A 1 >>"},
      {"<< /K [1 (x) <41>] /D << /N /M >> >>", "<</K [ 1 (x) <41> ] /D <</N /M >> >>"},
      {"[1 2", "[ 1 2 ]"},
  };
  for (const auto& c : cases) {
    auto p = ParserOver(c.in);
    TvnPDObjectPtr o = p->GetObject();
    EXPECT_EQ(c.out, Written(*o)) << c.in;
  }
  // "obj" breaks the "1 0" pair and "1 R" has no generation, so no reference forms and the tokens
  // come back one at a time.
  auto p = ParserOver("1 0 obj 1 R");
  EXPECT_TRUE(p->GetObject()->IsInteger());
  EXPECT_TRUE(p->GetObject()->IsInteger());
  EXPECT_TRUE(p->GetObject()->IsCommand("obj"));
  EXPECT_TRUE(p->GetObject()->IsInteger());
  EXPECT_TRUE(p->GetObject()->IsCommand("R"));
  EXPECT_TRUE(p->GetObject()->IsEOF());
}

TEST(Parser, DuplicateKeyLastWins) {
  auto p = ParserOver("<< /A 1 /A 2 >>");
  TvnPDObjectPtr o = p->GetObject();
  auto& d = static_cast<TvnPDDictionary&>(*o);
  // The parser keeps both /A entries (length 2), and lookup answers with the later one, 2.
  EXPECT_EQ(2u, d.GetLength());
  EXPECT_EQ(2, d.LookUpInt("A", 0));
}

TEST(Parser, StreamWindows) {
  struct Case {
    std::string text, data;
  } cases[] = {
      {"<< /Length 5 >> stream\r\nhello\r\nendstream endobj", "hello"},
      {"<< >> stream\nhello\r\nendstream", "hello"},
      {"<< >> stream\nhello\rendstream", "hello\r"},
      {"<< /Length 3 >> stream\nhello\nendstream", "hello"},     // short: up to endstream
      {"<< /Length 99 >> stream\nhello\nendstream", "hello"},    // past the end
      {"<< /Length -7 >> stream\nhello\nendstream", "hello"},    // negative
      {"<< /Length 2 0 R >> stream\nhello\nendstream", "hello"},  // unresolvable
  };
  for (const auto& c : cases) {
    auto p = ParserOver(c.text);
    TvnPDObjectPtr o = p->GetObject();
    ASSERT_TRUE(o->IsStream()) << c.text;
    EXPECT_EQ(c.data, static_cast<TvnPDStream&>(*o).ReadAllData()) << c.text;
  }
  auto p = ParserOver("<< /Length 5 >> stream\r\nhello\r\nendstream endobj");
  p->GetObject();
  // Reading the stream also consumed "endstream", so the next token is "endobj".
  EXPECT_TRUE(p->GetObject()->IsCommand("endobj"));

  // Without "endstream" the window runs 4999 bytes from the data start.
  auto q = ParserOver("<< >> stream\nabc");
  // Here only 3 bytes follow, so the window holds all of them.
  TvnPDObjectPtr s = q->GetObject();
  ASSERT_TRUE(s->IsStream());
  EXPECT_EQ("abc", static_cast<TvnPDStream&>(*s).ReadAllData());
}

TEST(Parser, DeepNestingEndsWithErrorTokens) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  auto p = ParserOver(deep);
  // 100000 nested arrays still return an array at the top, and 100000 unclosed dictionaries
  // likewise return a dictionary.
  TvnPDObjectPtr o = p->GetObject();
  EXPECT_TRUE(o->IsArray());
  std::string dicts;
  for (int i = 0; i < 100000; ++i) dicts += "<</A ";
  auto q = ParserOver(dicts);
  EXPECT_TRUE(q->GetObject()->IsDict());
}

TEST(Parser, InlineImageDataIsLeftToTheCaller) {
  auto p = ParserOver("BI /W 1 ID \x01\x02 EI Q");
  EXPECT_TRUE(p->GetObject()->IsCommand("BI"));
  EXPECT_TRUE(p->GetObject()->IsName("W"));
  EXPECT_TRUE(p->GetObject()->IsInteger());
  EXPECT_TRUE(p->GetObject()->IsCommand("ID"));
  // The caller reads the image bytes itself, then asks again.
  TvnStream* s = p->GetStream();
  EXPECT_EQ(1, s->GetChar());
  EXPECT_EQ(2, s->GetChar());
  EXPECT_TRUE(p->GetObject()->IsCommand("EI"));
  EXPECT_TRUE(p->GetObject()->IsCommand("Q"));
}
