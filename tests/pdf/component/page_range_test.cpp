// Page-range texts: items, runs, quoting, number forms, and the message
// each rejection carries.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/component/limits.h"
#include "pdf/component/vn_cst_pdf_doc.h"

namespace {

std::vector<int32_t> Pages(int32_t AFirst, int32_t ALast) {
  std::vector<int32_t> pages;
  for (int32_t p = AFirst; p <= ALast; ++p) pages.push_back(p);
  return pages;
}

std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> AParts) {
  std::vector<int32_t> pages;
  for (const auto& part : AParts) pages.insert(pages.end(), part.begin(), part.end());
  return pages;
}

struct TAccepted {
  std::string Text;
  int32_t PageCount;
  std::vector<int32_t> Pages;
};

struct TRejected {
  std::string Text;
  int32_t PageCount;
  std::string Message;
};

}  // namespace

TEST(PageRange, AcceptedTextsGivePagesInWrittenOrder) {
  const TAccepted cases[] = {
      {"", 10, Pages(1, 10)},
      {"-", 10, Pages(1, 10)},
      {"3-", 10, Pages(3, 10)},
      {"-4", 10, Pages(1, 4)},
      {"2-2", 10, {2}},
      {"7,1-3,7", 10, {7, 1, 2, 3, 7}},
      {"10-10,1", 10, {10, 1}},
      // Blanks end items: "1 - 3" is 1, a lone dash and 3.
      {"1 - 3", 10, Join({{1}, Pages(1, 10), {3}})},
      {"1 3", 10, {1, 3}},
      {"1 ,2", 10, {1, 2}},
      {"  1 ,  2  ", 10, {1, 2}},
      {"1\t2\r\n3\x01" "4", 10, {1, 2, 3, 4}},
      // The comma is followed by a blank, so it does not end the text.
      {"1, ", 10, {1}},
      {" ", 10, {}},
      {"\t\n  ", 0, {}},
      // Blanks around the ends of a run are dropped.
      {"\"2 - 4\"", 10, Pages(2, 4)},
      {"\" 5\"", 10, {5}},
      {"\"1\"2", 10, {1, 2}},
      {"\"3\",\"4-\"", 10, Join({{3}, Pages(4, 10)})},
      // Number forms.
      {"+5", 10, {5}},
      {"$A", 10, {10}},
      {"0x0A", 10, {10}},
      {"0XA", 10, {10}},
      {"x5", 10, {5}},
      {"X5", 10, {5}},
      {"$0000000A", 10, {10}},
      {"3-0x5", 10, {3, 4, 5}},
      {"-+2", 10, {1, 2}},
      {"007", 10, {7}},
  };
  for (const TAccepted& c : cases) {
    SCOPED_TRACE("text \"" + c.Text + "\"");
    EXPECT_EQ(ParsePageRange(c.Text, c.PageCount), c.Pages);
  }
}

TEST(PageRange, RejectedTextsNameTheRightPart) {
  const TRejected cases[] = {
      // Empty items are not numbers: the whole text is named.
      {"1,", 10, "Invalid page range (1,)"},
      {"1,,2", 10, "Invalid page range (1,,2)"},
      {",1", 10, "Invalid page range (,1)"},
      {" , ", 10, "Invalid page range ( , )"},
      {"\"\"", 10, "Invalid page range (\"\")"},
      // A single page out of the document names the number.
      {"0", 10, "Invalid page number (0)"},
      {"11", 10, "Invalid page number (11)"},
      {"1,11,2", 10, "Invalid page number (11)"},
      {"+0", 10, "Invalid page number (0)"},
      // Runs out of bounds or reversed name the item.
      {"0-3", 10, "Invalid page range (0-3)"},
      {"4-2", 10, "Invalid page range (4-2)"},
      {"8-12", 10, "Invalid page range (8-12)"},
      {"1,4-2", 10, "Invalid page range (4-2)"},
      {"5--2", 10, "Invalid page range (5--2)"},
      {"-0", 10, "Invalid page range (-0)"},
      {"\"9 - 11\"", 10, "Invalid page range (9 - 11)"},
      // Parts that are not numbers name the whole text.
      {"2-x", 10, "Invalid page range (2-x)"},
      {"1,a", 10, "Invalid page range (1,a)"},
      {"3-5-7", 10, "Invalid page range (3-5-7)"},
      {"a-3", 10, "Invalid page range (a-3)"},
      {"5x", 10, "Invalid page range (5x)"},
      {"1.5", 10, "Invalid page range (1.5)"},
      {"1e1", 10, "Invalid page range (1e1)"},
      {"++5", 10, "Invalid page range (++5)"},
      {"$", 10, "Invalid page range ($)"},
      {"0x", 10, "Invalid page range (0x)"},
      {"$G", 10, "Invalid page range ($G)"},
      {"$0x5", 10, "Invalid page range ($0x5)"},
      {"\"5 \"", 10, "Invalid page range (\"5 \")"},
      {"\"1\"\"2\"", 10, "Invalid page range (\"1\"\"2\")"},
      // A quote that is never closed.
      {"1,\"5", 10, "Invalid page range (1,\"5)"},
      // Without pages every item fails; the empty text becomes 1-0.
      {"", 0, "Invalid page range (1-0)"},
      {"-", 0, "Invalid page range (-)"},
      {"1", 0, "Invalid page number (1)"},
  };
  for (const TRejected& c : cases) {
    SCOPED_TRACE("text \"" + c.Text + "\"");
    try {
      ParsePageRange(c.Text, c.PageCount);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidPageError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
      EXPECT_STREQ(e.ClassName(), "EInvalidPageError");
    }
  }
}

// Huge numbers are rejected before any page is listed: a decimal beyond 32
// bits is no number, and a run's end beyond the page count fails before
// the run is built.
TEST(PageRange, HugeNumbersAreRejectedWithoutBuildingTheRun) {
  const TRejected cases[] = {
      {"1-4000000000", 10, "Invalid page range (1-4000000000)"},
      {"1-2147483647", 10, "Invalid page range (1-2147483647)"},
      {"1-2147483648", 10, "Invalid page range (1-2147483648)"},
      {"2147483647", 10, "Invalid page number (2147483647)"},
      {"2147483648", 10, "Invalid page range (2147483648)"},
      {"99999999999999999999999999", 10, "Invalid page range (99999999999999999999999999)"},
      {"1-99999999999999999999999999", 10, "Invalid page range (1-99999999999999999999999999)"},
      {"4-$7FFFFFFF", 10, "Invalid page range (4-$7FFFFFFF)"},
      {"2-$FFFFFFFF", 10, "Invalid page range (2-$FFFFFFFF)"},
      // Hexadecimal is a 32-bit pattern: the top bit makes it negative.
      {"$FFFFFFFF", 10, "Invalid page number (-1)"},
      {"$80000000", 10, "Invalid page number (-2147483648)"},
      {"$100000000", 10, "Invalid page range ($100000000)"},
      {"1-4000000000", INT32_MAX, "Invalid page range (1-4000000000)"},
      {"1-2147483647", 0, "Invalid page range (1-2147483647)"},
  };
  for (const TRejected& c : cases) {
    SCOPED_TRACE("text \"" + c.Text + "\"");
    try {
      ParsePageRange(c.Text, c.PageCount);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidPageError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
  // The largest page count still works at its top end.
  EXPECT_EQ(ParsePageRange("2147483646-", INT32_MAX), (std::vector<int32_t>{INT32_MAX - 1, INT32_MAX}));
  EXPECT_EQ(ParsePageRange("$7FFFFFFF", INT32_MAX), (std::vector<int32_t>{INT32_MAX}));
}

// Every item may name all pages again; the list is capped, and the cap is
// checked before a run is built.
TEST(PageRange, RepeatedRunsAreCapped) {
  const int32_t half = int32_t(kMaxPageRangeEntries / 2);
  EXPECT_EQ(ParsePageRange("-,-,-", 1000).size(), 3000u);
  EXPECT_THROW(ParsePageRange("-,-", half + 1), EInvalidPageError);
  try {
    ParsePageRange("1-2000000000,-", INT32_MAX);
    FAIL() << "accepted";
  } catch (const EInvalidPageError& e) {
    EXPECT_STREQ(e.what(), "Invalid page range (1-2000000000,-)");
  }
}

TEST(PageRange, RejectionsAreToolkitExceptions) {
  // A NUL belongs to its item; it does not cut the text short to "1".
  EXPECT_THROW(ParsePageRange(std::string("1\0" "2", 3), 10), EInvalidPageError);
  EXPECT_THROW(ParsePageRange("x", 10), vnPDFUtils::EPDFException);
  EXPECT_THROW(ParsePageRange("0", 10), EQuillwork);
}
