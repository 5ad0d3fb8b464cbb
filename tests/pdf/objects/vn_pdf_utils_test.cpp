/*
 * Tests the vnPDFUtils helpers: point and pixel conversion at screen resolution, dot-decimal
 * number text in both directions, strict integer parsing, 1-based substring search,
 * case-insensitive replace, left and right cuts, and a page element list that takes its elements
 * as unique pointers.
 */
#include <gtest/gtest.h>

#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pdf_classes.h"
#include "pdf/objects/vn_pdf_utils.h"

using namespace vnPDFUtils;

TEST(PdfUtils, Conversions) {
  // 72 points is one inch, so it converts to the screen's pixels per inch.
  EXPECT_DOUBLE_EQ(ScreenResolution(), PointsToPixels(72));
  EXPECT_DOUBLE_EQ(72, PixelsToPoints(ScreenResolution()));
  EXPECT_DOUBLE_EQ(2.25, StrToFloatDot("2.25"));
  // Text that is not a number throws EConvertError instead of giving 0.
  EXPECT_THROW(StrToFloatDot("x"), vnMethods::EConvertError);
  EXPECT_EQ("0.1", FloatToStrDot(0.1));
  EXPECT_EQ("12", FloatToStrDot(12));
  int32_t v = 0;
  EXPECT_TRUE(TryParseInt("42", v));
  EXPECT_EQ(42, v);
  // A trailing non-digit fails the whole parse.
  EXPECT_FALSE(TryParseInt("42a", v));
  // Positions are 1-based and 0 means not found: "cd" sits at 3 and 5 in "abcdcd", and a search
  // from 3 finds 3, while "ab" starts before 3 in "abcd" and is missed.
  EXPECT_EQ(3u, PosFrom("cd", "abcdcd", 3));
  EXPECT_EQ(0u, PosFrom("ab", "abcd", 3));
  EXPECT_EQ("x-Y-z", ReplaceTextNoCase("xABYabz", "ab", "-"));
  EXPECT_EQ("cd", RightText("abcd", 2));
  EXPECT_EQ("ab", LeftText("abcd", 2));
}

TEST(PdfUtils, FloatToStrDotFormsLikeTheComponent) {
  // Fixed notation up to 15 digits before the point and down to 1E-4;
  // beyond, "E" with the bare exponent.
  const struct {
    double Value;
    const char* Text;
  } kCases[] = {
      {0, "0"},           {-0.5, "-0.5"},          {1e20, "1E20"},          {1e-5, "1E-5"},
      {0.0001, "0.0001"}, {1.5e-7, "1.5E-7"},      {-2.5e300, "-2.5E300"},  {1e15, "1E15"},
      {1e14, "100000000000000"},                   {123456789012345678.0, "1.23456789012346E17"},
      {1.0 / 3, "0.333333333333333"},              {1e100, "1E100"},        {5e-324, "4.94065645841247E-324"},
  };
  // 1e14 has 15 integer digits and stays fixed, while 1e15 has 16 and becomes "1E15". 1.5e-7 lies
  // below 1E-4 and switches to exponent form, but 0.0001 does not. At most 15 significant digits
  // are kept, so 1/3 ends after fifteen 3s.
  for (const auto& c : kCases) EXPECT_EQ(c.Text, FloatToStrDot(c.Value)) << c.Text;
}

TEST(PdfUtils, ElementListOwnsElements) {
  TvnPDFPageElementList list;
  list.Add(std::make_unique<TvnPDFTextElement>());
  list.Add(std::make_unique<TvnPDFImageElement>());
  EXPECT_EQ(etImage, list.GetItem(1)->GetElementType());
  // A fresh image element already holds an image object, of size 0.
  EXPECT_EQ(0u, static_cast<TvnPDFImageElement*>(list.GetItem(1))->GetImage()->GetSize());
  list.Delete(0);
  EXPECT_EQ(1u, list.Count());
}
