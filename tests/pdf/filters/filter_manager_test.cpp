/*
 * Checks how TvnPDFilterManager::GetFilter turns a stream dictionary's Filter (or F) and
 * DecodeParms (or DP) entries into a chain of decoding streams over raw memory data. Test data is
 * packed with zlib through Compress and read back through ReadAll. The cases cover argument
 * exceptions, full and abbreviated names, which filter decodes first, how parameter arrays pair
 * with filter names and arrays, and what unknown, malformed or Crypt filters yield. Decode and
 * Predictor12 build the inputs that most cases share.
 */
#include "pdf/filters/vn_pd_filter_manager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/filters/ascii_cores.h"
#include "pdf/filters/deflate_bits.h"
#include "pdf/filters/filter_test_util.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

using namespace filters_test;

std::string Decode(std::unique_ptr<TvnPDDictionary> d, const std::string& raw) {
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem(raw));
  EXPECT_TRUE(s);
  if (!s) return "<none>";
  s->GetStream()->Reset();
  return ReadAll(*s->GetStream());
}

// Builds parameters for predictor 12 with the given column count; under these parameters each row
// is one tag byte followed by Columns data bytes.
std::unique_ptr<TvnPDDictionary> Predictor12(int columns) {
  auto p = Dict();
  p->Add("Predictor", Int(12));
  p->Add("Columns", Int(columns));
  return p;
}

// Two rows of tag 2 with three columns: the first row adds to zero and gives 1 1 1, and the second
// adds 1 to each byte above it and gives 2 2 2.
const std::vector<uint8_t> kRows = {2, 1, 1, 1, 2, 1, 1, 1};
const std::string kRowsOut("\1\1\1\2\2\2", 6);

// With no Filter entry, the result keeps the very dictionary object that was passed in, and the
// source bytes come through unchanged.
TEST(FilterManager, NoFilterGivesTheDataWithTheDictionary) {
  auto d = Dict();
  d->Add("Length", Int(3));
  TvnPDDictionary* raw = d.get();
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem("abc"));
  ASSERT_TRUE(s);
  EXPECT_EQ(raw, s->GetDict());
  EXPECT_EQ("abc", ReadAll(*s->GetStream()));
}

// A null dictionary and a null stream are each rejected with their own exception type instead of
// yielding an empty result.
TEST(FilterManager, MissingArgumentsRaise) {
  EXPECT_THROW(TvnPDFilterManager::GetFilter(nullptr, Mem("x")), PDBaseExceptions::ExInvalidObject);
  EXPECT_THROW(TvnPDFilterManager::GetFilter(Dict(), nullptr), PDBaseExceptions::ExInvalidStream);
}

TEST(FilterManager, SingleNameAndShortKeys) {
  auto d = Dict();
  d->Add("Filter", Name("FlateDecode"));
  // The predictor is applied only in the second case, where the DP dictionary sits beside the
  // abbreviated name Fl.
  EXPECT_EQ("abc", Decode(std::move(d), Str(Compress({'a', 'b', 'c'}))));
  auto f = Dict();
  f->Add("F", Name("Fl"));
  f->Add("DP", Predictor12(3));
  EXPECT_EQ(kRowsOut, Decode(std::move(f), Str(Compress(kRows))));
}

TEST(FilterManager, ChainsDecodeFirstFilterFirst) {
  // ASCII85 text of zlib data: the outermost stream is the Flate stream.
  auto d = Dict();
  auto names = Array();
  names->Add(Name("ASCII85Decode"));
  names->Add(Name("FlateDecode"));
  d->Add("Filter", std::move(names));
  // The data is zlib-packed first and ASCII85-encoded second, so decoding must run in the listed
  // order: ASCII85 below, Flate on top.
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem(pdf_filters::EncodeAscii85(Str(Compress(kRows)))));
  ASSERT_TRUE(s);
  EXPECT_EQ(stFlate, s->GetStream()->GetType());
  EXPECT_EQ(Str(kRows), ReadAll(*s->GetStream()));
  // Inline-image abbreviations, every one of them.
  const std::vector<std::pair<const char*, std::string>> shortNames = {
      {"AHx", "616263>"}, {"A85", "@:E^~>"}, {"RL", std::string("\x02" "abc")}, {"Fl", Str(Compress({'a', 'b', 'c'}))}};
  // Each abbreviation under the F key must decode its sample to "abc"; for RL, length byte 2
  // copies the next three bytes literally.
  for (const auto& [n, data] : shortNames) {
    auto f = Dict();
    f->Add("F", Name(n));
    EXPECT_EQ("abc", Decode(std::move(f), data)) << n;
  }
}

// A lowercase name matches no filter, yet it still yields a stream: one of type stWeird that
// reports size 0 and reads as empty.
TEST(FilterManager, NamesCompareByteForByte) {
  auto d = Dict();
  d->Add("Filter", Name("flatedecode"));
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem("abc"));
  ASSERT_TRUE(s);
  EXPECT_EQ(stWeird, s->GetStream()->GetType());
  EXPECT_EQ(0u, s->GetStream()->GetSize());
  EXPECT_EQ(-1, s->GetStream()->LookChar());
}

TEST(FilterManager, ParameterArraysBesideNamesAndArrays) {
  // A single name beside a one-element parameter array takes its defaults.
  {
    auto d = Dict();
    d->Add("Filter", Name("FlateDecode"));
    auto parms = Array();
    parms->Add(Predictor12(3));
    d->Add("DecodeParms", std::move(parms));
    // The output equals the packed rows unchanged, which shows that the predictor in the
    // one-element array was not applied here.
    EXPECT_EQ(Str(kRows), Decode(std::move(d), Str(Compress(kRows))));
  }
  // The same beside a one-element filter array applies.
  {
    auto d = Dict();
    auto names = Array();
    names->Add(Name("FlateDecode"));
    d->Add("Filter", std::move(names));
    auto parms = Array();
    parms->Add(Predictor12(3));
    d->Add("DecodeParms", std::move(parms));
    // Here the predictor is applied, so the result is the decoded rows.
    EXPECT_EQ(kRowsOut, Decode(std::move(d), Str(Compress(kRows))));
  }
  // A single dictionary beside a filter array applies to no filter.
  {
    auto d = Dict();
    auto names = Array();
    names->Add(Name("FlateDecode"));
    d->Add("Filter", std::move(names));
    d->Add("DecodeParms", Predictor12(3));
    // The rows come out raw, so the dictionary was ignored.
    EXPECT_EQ(Str(kRows), Decode(std::move(d), Str(Compress(kRows))));
  }
}

TEST(FilterManager, EmptyParameterDictionaryCountsAsNone) {
  // With no filter, parameters that count as none give the plain data.
  auto d = Dict();
  auto parms = Array();
  parms->Add(Dict());
  d->Add("DecodeParms", std::move(parms));
  EXPECT_EQ("abc", Decode(std::move(d), "abc"));
  auto e = Dict();
  e->Add("DecodeParms", Predictor12(3));
  // A bare dictionary with no Filter yields no stream at all, unlike the array holding an empty
  // dictionary above, which gives the plain data.
  EXPECT_FALSE(TvnPDFilterManager::GetFilter(std::move(e), Mem("abc")));
}

TEST(FilterManager, RealColumnsKeepTheDefault) {
  auto d = Dict();
  d->Add("Filter", Name("FlateDecode"));
  auto p = Dict();
  p->Add("Predictor", Int(12));
  p->Add("Columns", std::make_unique<TvnPDReal>(3.0));
  // Columns stays 1 and each row adds its one byte to the byte above it: 1, then 1+0, 1+0 and 1+0
  // give four 1s.
  d->Add("DecodeParms", std::move(p));
  // Columns 1: every two bytes are one row.
  EXPECT_EQ(std::string("\1\1\1\1", 4), Decode(std::move(d), Str(Compress({2, 1, 2, 0, 2, 0, 2, 0}))));
}

TEST(FilterManager, ArrayEndsAtANonName) {
  auto d = Dict();
  auto names = Array();
  names->Add(Name("FlateDecode"));
  names->Add(Int(5));
  d->Add("Filter", std::move(names));
  // The FlateDecode filter before the integer is still built beneath the top stream, which is why
  // GetChar yields the inflated 'h' rather than a zlib header byte.
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem(Compress({'h', 'i'})));
  ASSERT_TRUE(s);
  TvnStream* top = s->GetStream();
  EXPECT_EQ(stWeird, top->GetType());
  top->Reset();
  // The empty stream passes its source's bytes through GetChar only.
  EXPECT_EQ(-1, top->LookChar());
  EXPECT_EQ('h', top->GetChar());
}

// A Filter that is an integer, or a null object even with parameters present, makes GetFilter
// return nothing.
TEST(FilterManager, WrongFilterKindsGiveNothing) {
  auto d = Dict();
  d->Add("Filter", Int(3));
  EXPECT_FALSE(TvnPDFilterManager::GetFilter(std::move(d), Mem("abc")));
  auto e = Dict();
  e->Add("Filter", std::make_unique<TvnPDNull>());
  e->Add("DecodeParms", Predictor12(3));
  EXPECT_FALSE(TvnPDFilterManager::GetFilter(std::move(e), Mem("abc")));
}

TEST(FilterManager, ImageCodecsAndUnknownNamesAreEmptyForNow) {
  auto d = Dict();
  d->Add("Filter", Name("Foo"));
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem("abc"));
  ASSERT_TRUE(s);
  EXPECT_EQ(-1, s->GetStream()->LookChar());
  // MakeFilterStream is called directly with null arguments in place of the parameters and the
  // dictionary; for JBIG2Decode it returns nothing.
  EXPECT_FALSE(TvnPDFilterManager::MakeFilterStream("JBIG2Decode", nullptr, nullptr, Mem("abc")));
}

TEST(FilterManager, CryptPassesItsDataOn) {
  // The document deciphers below the filters (or leaves /Identity data as
  // it is): the filter itself changes nothing, alone or first of a list.
  auto d = Dict();
  d->Add("Filter", Name("Crypt"));
  auto s = TvnPDFilterManager::GetFilter(std::move(d), Mem("abc"));
  ASSERT_TRUE(s);
  std::string out;
  // This is the stream's own bulk ReadAll member, not the GetChar-based helper.
  s->GetStream()->ReadAll(out);
  EXPECT_EQ("abc", out);
  auto list = Dict();
  auto names = Array();
  names->Add(Name("Crypt"));
  names->Add(Name("ASCIIHexDecode"));
  list->Add("Filter", std::move(names));
  // Crypt comes first in the list, so the hex text reaches the ASCIIHex decoder untouched and
  // decodes to "abc".
  auto hex = TvnPDFilterManager::GetFilter(std::move(list), Mem("616263>"));
  ASSERT_TRUE(hex);
  out.clear();
  hex->GetStream()->ReadAll(out);
  EXPECT_EQ("abc", out);
}

}  // namespace
