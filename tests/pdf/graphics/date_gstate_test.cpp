/*
 * Checks how PDF date strings are parsed into fields and defaults and formatted back with
 * ToString. Also checks how a graphics state reads stroke and fill opacity and the soft mask from
 * its dictionary, and that an entry added after construction is still found.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/graphics/vn_pd_date.h"
#include "pdf/graphics/vn_pd_gstate.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace {

TEST(PDDate, Parsing) {
  const struct {
    const char* In;
    int Year, Month, Day, Hour, Minutes, Seconds;
  } kCases[] = {
      {"D:20240315103045+01'00'", 2024, 3, 15, 10, 30, 45},  // "+" at 15: seconds read
      {"D:20240315103045Z", 2024, 3, 15, 10, 30, 45},
      {"D:20240315103045", 2024, 3, 15, 10, 30, 45},  // n = 14
      {"D:202403151030Z", 2024, 3, 15, 10, 30, 0},    // "Z" at 13
      {"D:2024031510Z", 2024, 3, 15, 10, 0, 0},       // "Z" at 11: no minutes
      {"D:2024", 2024, 1, 1, 12, 0, 0},
      {"D:20240315003045", 2024, 3, 15, 12, 30, 45},  // hour 0 becomes 12
      {"20240315103045", 0, 0, 0, 0, 0, 0},           // no prefix: nothing parsed
      // "x" stays in front: "x202" is no number and every field shifts.
      {"xD:20240315103045", 0, 1, 31, 0, 3, 0},
      {"D:2024130145", 2024, 1, 1, 0, 0, 0},  // month 13 and hour 45 out of range
      {"D:20241299997777", 2024, 12, 1, 0, 0, 0},
      {"D:", 0, 1, 1, 12, 0, 0},
      {"", 0, 0, 0, 0, 0, 0},
  };
  // SCOPED_TRACE tags every failure in this pass with the input string.
  for (const auto& c : kCases) {
    TvnPDDate d(c.In);
    SCOPED_TRACE(c.In);
    EXPECT_EQ(d.Month(), c.Month);
    EXPECT_EQ(d.Day(), c.Day);
    EXPECT_EQ(d.Hour(), c.Hour);
    EXPECT_EQ(d.Minutes(), c.Minutes);
    EXPECT_EQ(d.Seconds(), c.Seconds);
    EXPECT_EQ(d.Year(), c.Year);
  }
}

TEST(PDDate, ToStringPadsAllButTheYear) {
  EXPECT_EQ(TvnPDDate("D:20240305010203").ToString(), "D:20240305010203");
  // "D:0007" parses to year 7, with the defaults month 1, day 1 and hour 12, so only the year is
  // left unpadded.
  EXPECT_EQ(TvnPDDate("D:0007").ToString(), "D:7010112" "0000");
}

// A dictionary with no owning document, enough for the graphics state to look entries up.
std::unique_ptr<TvnPDDictionary> Dict() { return std::make_unique<TvnPDDictionary>(nullptr); }

TEST(PDGState, OpacitiesAndSoftMask) {
  auto d = Dict();
  // CA sets the stroke alpha and ca the fill alpha, and an integer is read as well as a real. An
  // SMask of /None gives no mask.
  d->Add("CA", std::make_unique<TvnPDReal>(0.5));
  d->Add("ca", std::make_unique<TvnPDInteger>(1));
  d->Add("SMask", std::make_unique<TvnPDName>("None"));
  TvnPDGState g(nullptr, nullptr, d.get(), "GS0");
  EXPECT_EQ(g.Tag(), "GS0");
  EXPECT_EQ(g.GetStrokeAlpha(), 0.5);
  EXPECT_EQ(g.GetNonStrokeAlpha(), 1);
  EXPECT_EQ(g.GetSMask(), nullptr);
  EXPECT_EQ(g.LineWidth(), 0);

  auto e = Dict();
  TvnPDGState empty(nullptr, nullptr, e.get(), "GS1");
  // An absent alpha reads -1.
  EXPECT_EQ(empty.GetStrokeAlpha(), -1);
  EXPECT_EQ(empty.GetNonStrokeAlpha(), -1);
  // Looked up again while unset.
  e->Add("CA", std::make_unique<TvnPDReal>(0.25));
  EXPECT_EQ(empty.GetStrokeAlpha(), 0.25);
  // A dictionary under SMask is returned as the mask object.
  auto mask = Dict();
  mask->Add("S", std::make_unique<TvnPDName>("Luminosity"));
  e->Add("SMask", std::move(mask));
  ASSERT_NE(empty.GetSMask(), nullptr);
  EXPECT_TRUE(empty.GetSMask()->IsDict());

  // With no dictionary at all, alpha stays -1 and the mask null.
  TvnPDGState none(nullptr, nullptr, nullptr, "");
  EXPECT_EQ(none.GetStrokeAlpha(), -1);
  EXPECT_EQ(none.GetSMask(), nullptr);
}

}  // namespace
