/*
 * Tests the ASCIIHex, ASCII85 and RunLength filter streams, both decoding their input and encoding
 * through the free functions and the streams' Write, plus the JPX stream, which passes bytes
 * through unchanged. Decode wraps text in a memory stream, builds the filter stream on it, resets
 * it and reads everything, so each table row is a single call. The Write tests encode Count bytes
 * from the source and return how many bytes they wrote.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/ascii_cores.h"
#include "pdf/filters/filter_test_util.h"
#include "pdf/filters/run_length_core.h"
#include "pdf/filters/vn_ascii85_stream.h"
#include "pdf/filters/vn_ascii_hex_stream.h"
#include "pdf/filters/vn_jpx_stream.h"
#include "pdf/filters/vn_run_length_stream.h"
#include "pdf/objects/vn_store.h"

namespace {

using namespace filters_test;

// Any extra arguments go to the stream constructor after the source, and the stream is reset
// before the first read.
template <class S, class... A>
std::string Decode(const std::string& in, A... args) {
  auto s = MakeRef<S>(Mem(in), args...);
  s->Reset();
  return ReadAll(*s);
}

struct TextCase {
  std::string in, out;
};

// An odd digit count is padded with 0 ("616" gives 0x61 0x60), and "6x>" gives 0x60 because 'x' is
// skipped like whitespace. NUL and whitespace are skipped, mixed case is accepted, and nothing
// after '>' is read ("4a4B>4c" gives "JK").
TEST(ASCIIHexStream, Table) {
  const std::vector<TextCase> cases = {
      {"61 62 63>", "abc"},
      {"616>", std::string("a`")},
      {"616", std::string("a`")},
      {"6x>", std::string("\x60", 1)},
      {"", ""},
      {" \t\r\n\f", ""},
      {"4a4B>4c", "JK"},
      {std::string("4\0001", 3), "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, Decode<TvnASCIIHexStream>(c.in)) << c.in;
}

// "z" stands for four zero bytes, and a final group of n characters yields n-1 bytes, so "9j"
// gives "M" and a lone "9" gives nothing. Without "~>" the data still decodes, and a leading "~>"
// ends it at once.
TEST(ASCII85Stream, Table) {
  const std::vector<TextCase> cases = {
      {"z~>", std::string(4, '\0')},
      {"s8W-!~>", "\xFF\xFF\xFF\xFF"},
      {"9jqo^~>", "Man "},
      {"9j~>", "M"},
      {"9jq~>", "Ma"},
      {"9jqo~>", "Man"},
      {"9jqo", "Man"},
      {"9~>", ""},
      {"9jq\n o^ z~>", std::string("Man \0\0\0\0", 8)},
      {"~>9jqo^", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, (Decode<TvnASCII85Stream>(c.in, true))) << c.in;
}

// A length byte n of 0..127 copies the next n+1 bytes, 129..255 repeats the next byte 257-n times,
// and 128 ends the data. "\x02abc\xFEx\x80" is therefore "abc" plus 3 copies of x.
TEST(RunLengthStream, Table) {
  const std::vector<TextCase> cases = {
      {"\x02" "abc\xFE" "x\x80", "abcxxx"},
      {"\x80" "abc", ""},
      {"\x01" "ab", "ab"},  // no end-of-data byte
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, (Decode<TvnRunLengthStream>(c.in, true)));
}

// "\x05" promises 6 literal bytes but only "ab" follows, and "\xFD" repeats a byte that is
// missing. Either way only the bytes present come out, and the error flag is set.
TEST(RunLengthStream, CutShortRunInventsNothing) {
  for (const std::string& in : {std::string("\x05" "ab"), std::string("\xFD")}) {
    auto s = MakeRef<TvnRunLengthStream>(Mem(in), true);
    s->Reset();
    EXPECT_EQ(in.size() > 1 ? "ab" : "", ReadAll(*s));
    EXPECT_TRUE(s->HadError());
  }
}

TEST(RunLengthEncode, Table) {
  EXPECT_EQ(std::string("\xFE" "a\x00" "b", 4), pdf_filters::EncodeRunLength("aaab"));
  EXPECT_EQ(std::string("\x00" "a", 2), pdf_filters::EncodeRunLength("a"));
  // 200 bytes split into 128 copies (0x81 = 257-128) and 72 copies (0xB9 = 257-72).
  EXPECT_EQ(std::string("\x81" "q\xB9" "q"), pdf_filters::EncodeRunLength(std::string(200, 'q')));
  // "ab" becomes a literal run (0x01), "cc" a repeat of 2 (0xFF), and "d" a literal run of one.
  EXPECT_EQ(std::string("\x01" "ab\xFF" "c\x00" "d", 7), pdf_filters::EncodeRunLength("abccd"));
  std::string mixed;
  // 3000 bytes that mix runs of 'k' with changing bytes, checked by round trip through the
  // decoder.
  for (int i = 0; i < 3000; ++i) mixed.push_back(static_cast<char>((i * 7919) % 13 < 4 ? 'k' : i % 251));
  EXPECT_EQ(mixed, (Decode<TvnRunLengthStream>(pdf_filters::EncodeRunLength(mixed), true)));
}

TEST(RunLengthEncode, StreamWriteGivesExactlyCountBytes) {
  auto src = TvnMemoryStream::Create("aaab");
  TvnRunLengthStream rl(RefPtr<TvnStream>(src), false);
  auto out = TvnMemoryStream::Create();
  // "aaab" encodes to only 4 bytes, yet Write returns exactly 6 and fills the rest with zero
  // bytes.
  EXPECT_EQ(6u, rl.Write(*out, 6));
  EXPECT_EQ(std::string("\xFE" "a\x00" "b\x00\x00", 6), out->GetMemStore()->Data());
}

TEST(ASCIIHexEncode, CarriageReturnBeforeEachByteAfterSixtyFour) {
  // Each CR comes before the byte that follows a run of 64: 130 bytes are
  // 128 digits, CR, 128 digits, CR, 4 digits and ">".
  const std::string data(130, '\x5A');
  std::string text = pdf_filters::EncodeAsciiHex(data);
  // 256 digits, 2 CRs, 4 digits and ">" make 263 characters; the CRs sit at 128 and 128+1+128 =
  // 257.
  EXPECT_EQ(std::string(128, '5').size() * 2 + 2 + 4 + 1, text.size());
  EXPECT_EQ('\r', text[128]);
  EXPECT_EQ('\r', text[257]);
  EXPECT_EQ("5A5A>", text.substr(258));
  // 66 bytes: 128 digits, a CR, 4 digits and ">".
  std::string short66 = pdf_filters::EncodeAsciiHex(std::string(66, '\x01'));
  EXPECT_EQ(128u + 1 + 4 + 1, short66.size());
  EXPECT_EQ('\r', short66[128]);
  // Through the stream: Count bytes from where the source stands.
  auto src = TvnMemoryStream::Create("\x01\xAB\xFF");
  TvnASCIIHexStream hex{RefPtr<TvnStream>(src)};
  auto out = TvnMemoryStream::Create();
  // Count 2 encodes 0x01 0xAB as "01AB" and appends ">"; the return value, 5, counts the
  // characters written.
  EXPECT_EQ(5u, hex.Write(*out, 2));
  EXPECT_EQ("01AB>", out->GetMemStore()->Data());
}

TEST(ASCII85Encode, GroupsAndTail) {
  EXPECT_EQ("s8W-!~>", pdf_filters::EncodeAscii85("\xFF\xFF\xFF\xFF"));
  EXPECT_EQ("z~>", pdf_filters::EncodeAscii85(std::string(4, '\0')));
  // The one-byte tail "M" encodes as two characters, "9`".
  EXPECT_EQ("9jqo^9`~>", pdf_filters::EncodeAscii85("Man M"));
  // Lengths 0..11 cover every tail length from 0 to 3, each checked by round trip.
  for (size_t n = 0; n < 12; ++n) {
    std::string data;
    for (size_t i = 0; i < n; ++i) data.push_back(static_cast<char>(i * 77 + 3));
    EXPECT_EQ(data, (Decode<TvnASCII85Stream>(pdf_filters::EncodeAscii85(data), true))) << n;
  }
  auto src = TvnMemoryStream::Create("Man Man");
  TvnASCII85Stream a85(RefPtr<TvnStream>(src), false);
  auto out = TvnMemoryStream::Create();
  // A zero Count writes nothing, not even "~>"; Count 4 writes one group and the terminator, 7
  // characters.
  EXPECT_EQ(0u, a85.Write(*out, 0));
  EXPECT_EQ(7u, a85.Write(*out, 4));
  EXPECT_EQ("9jqo^~>", out->GetMemStore()->Data());
}

// The bytes come out unchanged, GetChar gives -1 past the end, and a second Reset rewinds to the
// start.
TEST(JPXStream, PassesBytesThroughAndRewinds) {
  std::string data = "\x00\x00\x00\x0CjP  \r\n\x87\n";
  auto s = MakeRef<TvnJPXStream>(Mem(data), true);
  EXPECT_EQ(stJPX, s->GetType());
  s->Reset();
  EXPECT_EQ(data, ReadAll(*s));
  EXPECT_EQ(-1, s->GetChar());
  s->Reset();
  EXPECT_EQ(data, ReadAll(*s, true));
}

}  // namespace
