/*
 * Checks how color spaces are built from parsed PDF objects and how each converts colors to RGB,
 * CMYK and gray in 16.16 fixed point, where 65536 is full intensity. Make parses the text, passes
 * the object to MakeColorSpace and keeps both together, so the space never outlives what it was
 * built from. The RGB, CMYK and Gray helpers fill their output with -1 before the call, so a
 * conversion that writes nothing shows up as -1. The cases run from device and CIE-based spaces
 * through ICCBased alternates to Indexed palettes, including short and self-referencing ones, and
 * on to Separation and DeviceN tints and Pattern.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "pdf/graphics/vn_graphics_math.h"
#include "pdf/graphics/vn_pd_cie_color_space.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_special_color_space.h"

namespace {

using vnGraphicsMath::ToFixed;

// Copies the listed values into the first components in order. The other components stay zero from
// the value-initialized TvnColor, so Color({tint}) gives a one-component color.
TvnColor Color(std::initializer_list<int64_t> AComps) {
  TvnColor c{};
  size_t i = 0;
  for (int64_t v : AComps) c.Comps[i++] = v;
  return c;
}

// Holds the parsed object as long as the space made from it.
struct TParsedSpace {
  // Declared before Space so it is destroyed after it, because members are destroyed in reverse
  // order of declaration.
  TvnPDObjectPtr Object;
  std::unique_ptr<TvnPDColorSpace> Space;
};

// ATag becomes the space's tag name; the default empty tag is used wherever the tag does not
// matter.
TParsedSpace Make(const std::string& AText, const std::string& ATag = "") {
  TParsedSpace p;
  p.Object = ParseObject(AText);
  p.Space = TvnPDColorSpace::MakeColorSpace(p.Object.get(), ATag);
  return p;
}

TvnRGB RGB(const TvnPDColorSpace& S, const TvnColor& C) {
  // -1 lies outside the 0..65536 channel range, so a space that leaves the output alone reads as
  // -1, -1, -1 rather than as a plausible color.
  TvnRGB r{-1, -1, -1};
  S.GetRGB(C, r);
  return r;
}
TvnCMYK CMYK(const TvnPDColorSpace& S, const TvnColor& C) {
  // The same -1 sentinel on all four channels is what the Separation case without an alternate
  // expects back.
  TvnCMYK r{-1, -1, -1, -1};
  S.GetCMYK(C, r);
  return r;
}
int64_t Gray(const TvnPDColorSpace& S, const TvnColor& C) {
  // Gray's single -1 sentinel lets a case check that GetGray wrote nothing.
  int64_t g = -1;
  S.GetGray(C, g);
  return g;
}

// The do/while(0) wrapper makes the macro act as one statement after an if. v is evaluated once
// into x_ before the channels are compared.
#define EXPECT_RGB(v, r, g, b) \
  do {                         \
    TvnRGB x_ = (v);           \
    EXPECT_EQ(x_.R, r);        \
    EXPECT_EQ(x_.G, g);        \
    EXPECT_EQ(x_.B, b);        \
  } while (0)
#define EXPECT_CMYK(v, c, m, y, k) \
  do {                             \
    TvnCMYK x_ = (v);              \
    EXPECT_EQ(x_.C, c);            \
    EXPECT_EQ(x_.M, m);            \
    EXPECT_EQ(x_.Y, y);            \
    EXPECT_EQ(x_.K, k);            \
  } while (0)

TEST(ColorSpaceFactory, NamesAndArrays) {
  const struct {
    const char* Text;
    // A negative Mode means MakeColorSpace must return null, and Comps is then unused.
    int Mode;  // -1: none
    int Comps;
  } kCases[] = {
      {"/G", csDeviceGray, 1},          {"/DeviceGray", csDeviceGray, 1}, {"/RGB", csDeviceRGB, 3},
      {"/DeviceRGB", csDeviceRGB, 3},   {"/CMYK", csDeviceCMYK, 4},       {"/DeviceCMYK", csDeviceCMYK, 4},
      {"/Pattern", -1, 0},              {"/Indexed", -1, 0},              {"/devicergb", -1, 0},
      {"[/DeviceRGB]", csDeviceRGB, 3}, {"[/G 1 2]", csDeviceGray, 1},    {"[/CalRGB << >>]", csCalRGB, 3},
      {"[/CalGray << >>]", csCalGray, 1}, {"[/Lab << >>]", csLab, 3},     {"[/Pattern]", csPattern, 0},
      {"[/Pattern /DeviceRGB]", csPattern, 0}, {"[/I /DeviceRGB 0 <000000>]", csIndexed, 1},
      {"[]", -1, 0},                    {"[/Foo]", -1, 0},                {"[1 2]", -1, 0},
      {"<< /CS /DeviceRGB >>", -1, 0},  {"12", -1, 0},                    {"(DeviceRGB)", -1, 0},
  };
  for (const auto& c : kCases) {
    auto p = Make(c.Text);
    // Bare /Pattern and /Indexed names, lowercase names, empty or unknown arrays and non-name,
    // non-array objects are all expected to give no space.
    if (c.Mode < 0) {
      EXPECT_EQ(p.Space, nullptr) << c.Text;
      continue;
    }
    ASSERT_NE(p.Space, nullptr) << c.Text;
    EXPECT_EQ(p.Space->GetMode(), c.Mode) << c.Text;
    EXPECT_EQ(p.Space->GetNoOfComps(), c.Comps) << c.Text;
    // The copy must keep the mode of the space it came from.
    auto copy = p.Space->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMode(), c.Mode);
  }
  // A null object gives null even with a tag. The string-only overload and NoOfColorSpaceModes are
  // both expected to report nothing.
  EXPECT_EQ(TvnPDColorSpace::MakeColorSpace(nullptr, "CS0"), nullptr);
  EXPECT_EQ(TvnPDColorSpace::MakeColorSpace("DeviceRGB"), nullptr);
  EXPECT_EQ(TvnPDColorSpace::NoOfColorSpaceModes(), 0);

  // The tag match is case sensitive, and Copy does not carry the tag over, so the copy's TagName
  // is empty.
  auto tagged = Make("/DeviceRGB", "CS1");
  EXPECT_TRUE(tagged.Space->IsName("CS1"));
  EXPECT_FALSE(tagged.Space->IsName("cs1"));
  EXPECT_EQ(tagged.Space->Copy()->TagName(), "");
}

TEST(DeviceColorSpaces, Conversions) {
  TvnPDDeviceGrayColorSpace gray;
  // Gray to CMYK puts everything into K as 65536 minus gray, so 32768 gives K 32768.
  EXPECT_RGB(RGB(gray, Color({32768})), 32768, 32768, 32768);
  EXPECT_CMYK(CMYK(gray, Color({32768})), 0, 0, 0, 32768);
  // Input is clamped to 0..65536 first. 70000 gives gray 65536, and then K is 65536 - 65536 = 0 in
  // the CMYK case below.
  EXPECT_EQ(Gray(gray, Color({70000})), 65536);
  EXPECT_RGB(RGB(gray, Color({-5})), 0, 0, 0);
  EXPECT_CMYK(CMYK(gray, Color({70000})), 0, 0, 0, 0);

  TvnPDDeviceRGBColorSpace rgb;
  // 0.3 * 65536 + 0.5 = 19661.3
  EXPECT_EQ(Gray(rgb, Color({65536, 0, 0})), 19661);
  EXPECT_EQ(Gray(rgb, Color({65536, 65536, 65536})), 65536);
  // Full red gives C 0, M 65536 and Y 65536. The smallest of the three is 0, so K is 0.
  EXPECT_CMYK(CMYK(rgb, Color({65536, 0, 0})), 0, 65536, 65536, 0);
  // C, M, Y start as 32768, 49152 and 65536. K takes the minimum, 32768, which is then subtracted
  // from each, giving 0, 16384 and 32768.
  EXPECT_CMYK(CMYK(rgb, Color({32768, 16384, 0})), 0, 16384, 32768, 32768);
  // Each channel is clamped on its own to 0..65536.
  EXPECT_RGB(RGB(rgb, Color({70000, -1, 5})), 65536, 0, 5);
  // Huge components from damaged files are clamped, not overflowed.
  EXPECT_EQ(Gray(rgb, Color({std::numeric_limits<int64_t>::max(), 0, 0})), 65536);

  TvnPDDeviceCMYKColorSpace cmyk;
  // CMYK all zero is paper white.
  EXPECT_RGB(RGB(cmyk, Color({0, 0, 0, 0})), 65536, 65536, 65536);
  // 0.1373, 0.1216, 0.1255 of 65536, truncated.
  EXPECT_RGB(RGB(cmyk, Color({0, 0, 0, 65536})), 8998, 7969, 8224);
  EXPECT_RGB(RGB(cmyk, Color({65536, 0, 0, 0})), 0, 44459, 61426);
  EXPECT_RGB(RGB(cmyk, Color({65536, 65536, 65536, 65536})), 0, 0, 0);
  // Unlike the RGB result, gray from CMYK can go below zero.
  EXPECT_EQ(Gray(cmyk, Color({65536, 65536, 65536, 65536})), -65535);  // not clipped
  EXPECT_EQ(Gray(cmyk, Color({0, 0, 0, 0})), 65536);
  // CMYK passed through to CMYK is clamped per component, like the RGB case.
  EXPECT_CMYK(CMYK(cmyk, Color({70000, -3, 5, 65536})), 65536, 0, 5, 65536);
  TvnColor def{};
  // The default CMYK color is full K, that is, black.
  cmyk.GetDefaultColor(def);
  EXPECT_EQ(def.Comps[3], 65536);
  // The int64 minimum clamps to 0 instead of wrapping, so the color stays white.
  EXPECT_RGB(RGB(cmyk, Color({std::numeric_limits<int64_t>::min(), 0, 0, 0})), 65536, 65536, 65536);
}

TEST(CIEColorSpaces, CalGrayAndCalRGB) {
  // WhitePoint and Gamma come from the dictionary, BlackPoint is absent and reads 0, and gray to
  // RGB still copies the value to all three channels.
  auto g = Make("[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]");
  auto& cg = static_cast<TvnPDCalGrayColorSpace&>(*g.Space);
  EXPECT_DOUBLE_EQ(cg.GetWhiteX(), 0.9505);
  EXPECT_DOUBLE_EQ(cg.GetGamma(), 2.2);
  EXPECT_EQ(cg.GetBlackX(), 0);
  EXPECT_RGB(RGB(cg, Color({32768})), 32768, 32768, 32768);
  // The TParsedSpace temporary lives until the end of the full expression, so the reference stays
  // valid for the getter call.
  EXPECT_DOUBLE_EQ(static_cast<TvnPDCalGrayColorSpace&>(*Make("[/CalGray << >>]").Space).GetGamma(), 1);
  EXPECT_DOUBLE_EQ(static_cast<TvnPDCalGrayColorSpace&>(*Make("[/CalGray << >>]").Space).GetWhiteY(), 1);
  // A WhitePoint with only two numbers is not read, so WhiteX stays 0.
  auto bad = Make("[/CalGray << /WhitePoint [1 1] >>]");
  EXPECT_EQ(static_cast<TvnPDCalGrayColorSpace&>(*bad.Space).GetWhiteX(), 0);
  // Without a dictionary nothing is read, not even the default gamma of 1 that an empty dictionary
  // gets.
  auto notDict = Make("[/CalGray 5]");
  EXPECT_EQ(static_cast<TvnPDCalGrayColorSpace&>(*notDict.Space).GetGamma(), 0);

  auto r = Make("[/CalRGB << /Gamma [1.8 1.8 1.8] /Matrix [1 0 0 0 1 0 0 0 1] >>]");
  auto& cr = static_cast<TvnPDCalRGBColorSpace&>(*r.Space);
  EXPECT_DOUBLE_EQ(cr.GetGammaG(), 1.8);
  EXPECT_DOUBLE_EQ(cr.GetMatrix()[4], 1);
  // 0.299 * 65536 + 0.5 = 19595.66
  EXPECT_EQ(Gray(cr, Color({65536, 0, 0})), 19596);
  // Green becomes C 65536, M 0, Y 65536 and K 0, because the minimum of the three is 0.
  EXPECT_CMYK(CMYK(cr, Color({0, 65536, 0})), 65536, 0, 65536, 0);
  // A Matrix with three numbers instead of nine is ignored, so it stays zero while the gamma
  // defaults to 1.
  auto noMatrix = Make("[/CalRGB << /Matrix [1 0 0] >>]");
  EXPECT_EQ(static_cast<TvnPDCalRGBColorSpace&>(*noMatrix.Space).GetMatrix()[0], 0);
  EXPECT_EQ(static_cast<TvnPDCalRGBColorSpace&>(*noMatrix.Space).GetGammaR(), 1);
}

TEST(CIEColorSpaces, Lab) {
  auto p = Make("[/Lab << /WhitePoint [1 1 1] >>]");
  auto& lab = *p.Space;
  // L is carried in fixed point, so 100 * 65536 is L 100, which is white when a and b are 0.
  EXPECT_RGB(RGB(lab, Color({100 * 65536, 0, 0})), 65536, 65536, 65536);
  EXPECT_RGB(RGB(lab, Color({0, 0, 0})), 0, 0, 0);
  EXPECT_EQ(Gray(lab, Color({100 * 65536, 0, 0})), 65536);
  EXPECT_CMYK(CMYK(lab, Color({100 * 65536, 0, 0})), 0, 0, 0, 0);
  TvnImageDecodeArray low{}, range{};
  // Without a Range, the default range for a is low -100 with width 200.
  lab.GetDefaultRanges(low, range, 255);
  EXPECT_EQ(low[1], -100);
  EXPECT_EQ(range[1], 200);

  // The default a and b are 0 clamped into the range. With -50..50 that stays 0.
  auto q = Make("[/Lab << /WhitePoint [1 1 1] /Range [0 100 -50 50] >>]");
  TvnColor def = Color({5, 5, 5});
  q.Space->GetDefaultColor(def);
  EXPECT_EQ(def.Comps[0], 0);
  EXPECT_EQ(def.Comps[1], 0);  // AMin is not above 0
  EXPECT_EQ(def.Comps[2], 0);
  // With a in 10..100, 0 clamps up to 10 * 65536. With b in -50..-20, 0 clamps down to -20 *
  // 65536.
  auto s = Make("[/Lab << /WhitePoint [1 1 1] /Range [10 100 -50 -20] >>]");
  s.Space->GetDefaultColor(def);
  EXPECT_EQ(def.Comps[1], 10 * 65536);
  EXPECT_EQ(def.Comps[2], -20 * 65536);

  // L always reports 0..100, while a and b report their Range minimum and the width max - min: 127
  // - (-128) = 255, and 64 - (-64) = 128.
  auto t = Make("[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -64 64] >>]");
  t.Space->GetDefaultRanges(low, range, 255);
  EXPECT_EQ(low[0], 0);
  EXPECT_EQ(range[0], 100);
  EXPECT_EQ(low[1], -128);
  EXPECT_EQ(range[1], 255);
  EXPECT_EQ(low[2], -64);
  EXPECT_EQ(range[2], 128);

  // No dictionary: every number 0; conversions stay defined.
  auto z = Make("[/Lab]");
  EXPECT_RGB(RGB(*z.Space, Color({100 * 65536, 0, 0})), 0, 0, 0);
}

TEST(CIEColorSpaces, ICCBased) {
  // Objects are numbered from 3 in list order, as the trailing comments show.
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/N 3", "profile"),                          // 3
      TGraphicsTestPdf::Stream("/N 40", "profile"),                         // 4
      TGraphicsTestPdf::Stream("/N 4 /Alternate /DeviceRGB", "profile"),   // 5
      TGraphicsTestPdf::Stream("/N 3 /Alternate /Foo", "profile"),         // 6
      TGraphicsTestPdf::Stream("/N 1 /Range [0.2 1]", "profile"),          // 7
      TGraphicsTestPdf::Stream("/N (3)", "profile"),                       // 8
      TGraphicsTestPdf::Stream("/N 2", "profile"),                         // 9
      "[/ICCBased 3 0 R]", "[/ICCBased 4 0 R]", "[/ICCBased 5 0 R]", "[/ICCBased 6 0 R]",  // 10..13
      "[/ICCBased 7 0 R]", "[/ICCBased 8 0 R]", "[/ICCBased 9 0 R]", "[/ICCBased << /N 3 >>]",  // 14..17
  });
  auto make = [&](uint32_t n) { return TvnPDColorSpace::MakeColorSpace(pdf.Obj(n), ""); };
  const struct {
    uint32_t Obj;
    int Comps;
    int AltMode;  // -1: none
  } kCases[] = {{10, 3, csDeviceRGB}, {11, 32, -1}, {12, 4, csDeviceRGB}, {13, 3, -1},
                {14, 1, csDeviceGray}, {15, 0, -1}, {16, 2, -1},         {17, 0, -1}};
  for (const auto& c : kCases) {
    auto cs = make(c.Obj);
    ASSERT_NE(cs, nullptr) << c.Obj;
    auto* icc = static_cast<TvnPDICCBasedColorSpace*>(cs.get());
    EXPECT_EQ(icc->GetNoOfComps(), c.Comps) << c.Obj;
    // With no alternate, RGB comes out black and CMYK becomes pure K at 65536, whatever the input.
    if (c.AltMode < 0) {
      EXPECT_EQ(icc->GetAlt(), nullptr) << c.Obj;
      EXPECT_RGB(RGB(*icc, Color({65536, 65536, 65536})), 0, 0, 0);
      EXPECT_CMYK(CMYK(*icc, Color({65536})), 0, 0, 0, 65536);
    } else {
      ASSERT_NE(icc->GetAlt(), nullptr) << c.Obj;
      EXPECT_EQ(icc->GetAlt()->GetMode(), c.AltMode) << c.Obj;
    }
  }
  auto rgb = make(10);
  // With DeviceRGB as the alternate, the components pass straight through.
  EXPECT_RGB(RGB(*rgb, Color({65536, 0, 32768})), 65536, 0, 32768);
  TvnImageDecodeArray low{}, range{};
  rgb->GetDefaultRanges(low, range, 255);
  EXPECT_EQ(low[2], 0);
  EXPECT_EQ(range[2], 1);
  // The /Range lower bound 0.2 becomes the default component in fixed point.
  auto ranged = make(14);
  TvnColor def{};
  ranged->GetDefaultColor(def);
  EXPECT_EQ(def.Comps[0], ToFixed(0.2));
  EXPECT_NE(rgb->Copy(), nullptr);
}

TEST(IndexedColorSpace, PaletteAndRounding) {
  // hival 1 and a six-byte table give two RGB entries: red at index 0 and green at index 1.
  auto p = Make("[/I /DeviceRGB 1 <FF000000FF00>]");
  ASSERT_NE(p.Space, nullptr);
  auto& idx = static_cast<TvnPDIndexedColorSpace&>(*p.Space);
  EXPECT_EQ(idx.GetIndexHigh(), 1);
  EXPECT_EQ(idx.GetLookup(), std::string("\xFF\x00\x00\x00\xFF\x00", 6));
  const struct {
    int64_t Index;
    int64_t R, G;
  } kCases[] = {
      {65536, 0, 65536},      // 1.0: green
      {26214, 65536, 0},      // 0.4 + 0.5 truncates to 0: red
      {32768, 0, 65536},      // 0.5 + 0.5 = 1
      {32767, 65536, 0},
      {7 * 65536, 0, 65536},  // limited to hival
      {-65536, 65536, 0},     // limited to 0
      {std::numeric_limits<int64_t>::max(), 0, 65536},
  };
  for (const auto& c : kCases) EXPECT_RGB(RGB(idx, Color({c.Index})), c.R, c.G, 0);
  // Index 0 is red, and its gray goes through the DeviceRGB base, so the value matches DeviceRGB's
  // 19661.
  EXPECT_EQ(Gray(idx, Color({0})), 19661);
  TvnImageDecodeArray low{}, range{};
  idx.GetDefaultRanges(low, range, 255);
  EXPECT_EQ(low[0], 0);
  EXPECT_EQ(range[0], 255);
  // The copy keeps the lookup table and resolves index 1 to green as well.
  auto copy = idx.Copy();
  EXPECT_RGB(RGB(*copy, Color({65536})), 0, 65536, 0);
}

TEST(IndexedColorSpace, ShortAndOutOfRangePalettes) {
  // hival outside 0..255 leaves the lookup table empty.
  auto hi = Make("[/Indexed /DeviceGray 256 (abc)]");
  EXPECT_TRUE(static_cast<TvnPDIndexedColorSpace&>(*hi.Space).GetLookup().empty());
  auto neg = Make("[/Indexed /DeviceGray -1 (abc)]");
  EXPECT_TRUE(static_cast<TvnPDIndexedColorSpace&>(*neg.Space).GetLookup().empty());
  // Literal: needs (hival + 1) x n bytes; hex: twice as many digits.
  auto shortLit = Make("[/Indexed /DeviceRGB 1 (abcde)]");
  EXPECT_EQ(static_cast<TvnPDIndexedColorSpace&>(*shortLit.Space).GetLookup(), std::string(6, '\0'));
  auto lit = Make("[/Indexed /DeviceRGB 1 (abcdef)]");
  EXPECT_EQ(static_cast<TvnPDIndexedColorSpace&>(*lit.Space).GetLookup(), "abcdef");
  // A hex table with five of six bytes is zeroed the same way.
  auto shortHex = Make("[/Indexed /DeviceRGB 1 <FF00000000>]");
  EXPECT_EQ(static_cast<TvnPDIndexedColorSpace&>(*shortHex.Space).GetLookup(), std::string(6, '\0'));
  // Characters that are no hex digits are skipped: <FFZZ00> is FF 00.
  auto badHex = Make("[/Indexed /DeviceGray 1 <FFZZ00>]");
  EXPECT_EQ(static_cast<TvnPDIndexedColorSpace&>(*badHex.Space).GetLookup(), std::string("\xFF\x00", 2));
  // An unknown base still gives an Indexed space, with a null base, and its RGB comes out black.
  auto noBase = Make("[/Indexed /Foo 1 <FFFF>]");
  ASSERT_NE(noBase.Space, nullptr);
  EXPECT_EQ(static_cast<TvnPDIndexedColorSpace&>(*noBase.Space).GetBase(), nullptr);
  EXPECT_RGB(RGB(*noBase.Space, Color({0})), 0, 0, 0);
  // Without a lookup element the base is not set, even though /DeviceGray is named.
  auto three = Make("[/Indexed /DeviceGray 1]");
  EXPECT_EQ(static_cast<TvnPDIndexedColorSpace&>(*three.Space).GetBase(), nullptr);
}

TEST(IndexedColorSpace, StreamPaletteAndSelfReference) {
  // Vector index k becomes object k + 3, so the loop below fills objects 9..38, each indexing the
  // next, and object 39 is /DeviceGray.
  std::vector<std::string> objs = {
      TGraphicsTestPdf::Stream("", std::string("\x00\x00\xFF\xFF\xFF", 5)),  // 3: 5 of 6 bytes
      "[/Indexed /DeviceRGB 1 3 0 R]",                                        // 4
      "[/Indexed 5 0 R 0 <00>]",                                              // 5: its own base
      "[/Separation /X 6 0 R /Identity]",                                     // 6: its own alternate
      "[/DeviceN [/A] 8 0 R /Identity]",                                      // 7
      "[/Indexed 7 0 R 0 <00>]",                                              // 8: a loop through DeviceN
  };
  // 9 .. 38: Indexed over Indexed, thirty deep.
  for (int i = 0; i < 30; ++i) objs.push_back("[/Indexed " + std::to_string(10 + i) + " 0 R 0 <00>]");
  objs.push_back("/DeviceGray");
  TGraphicsTestPdf pdf(objs);
  auto s = TvnPDColorSpace::MakeColorSpace(pdf.Obj(4), "");
  ASSERT_NE(s, nullptr);
  // A stream table that is one byte short keeps the bytes it has, unlike a short literal string,
  // and only the missing byte is 0.
  EXPECT_RGB(RGB(*s, Color({0})), 0, 0, 65536);
  EXPECT_RGB(RGB(*s, Color({65536})), 65536, 65536, 0);  // the missing byte counts as 0

  // A space that names itself as its base or alternate gets null there instead of recursing.
  auto self = TvnPDColorSpace::MakeColorSpace(pdf.Obj(5), "");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(static_cast<TvnPDIndexedColorSpace&>(*self).GetBase(), nullptr);
  EXPECT_RGB(RGB(*self, Color({0})), 0, 0, 0);
  auto sep = TvnPDColorSpace::MakeColorSpace(pdf.Obj(6), "");
  ASSERT_NE(sep, nullptr);
  EXPECT_EQ(static_cast<TvnPDSeparationColorSpace&>(*sep).GetAlt(), nullptr);
  // Object 7 leads to 8 and back to 7, so building must stop on the loop and still return a space.
  auto loop = TvnPDColorSpace::MakeColorSpace(pdf.Obj(7), "");
  ASSERT_NE(loop, nullptr);
  auto deep = TvnPDColorSpace::MakeColorSpace(pdf.Obj(9), "");
  ASSERT_NE(deep, nullptr);
  const TvnPDColorSpace* cs = deep.get();
  int depth = 0;
  // Walks the base chain to measure how deep the factory went before cutting it.
  while (cs && cs->GetMode() == csIndexed) {
    cs = static_cast<const TvnPDIndexedColorSpace*>(cs)->GetBase();
    ++depth;
  }
  EXPECT_EQ(cs, nullptr);  // the chain is cut before DeviceGray
  EXPECT_LE(depth, 16);
  // Only has to return; converting a cut chain must not fail.
  RGB(*deep, Color({0}));
  // A shallow chain still reaches its base.
  auto shallow = TvnPDColorSpace::MakeColorSpace(pdf.Obj(35), "");
  EXPECT_RGB(RGB(*shallow, Color({0})), 0, 0, 0);
}

TEST(SeparationColorSpace, TintTransforms) {
  // A type 2 function from C0 to C1 with N 1 maps tint t to CMYK (0, 0, 0, t).
  const std::string f = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>";
  auto sep = Make("[/Separation /Black /DeviceCMYK " + f + "]");
  ASSERT_NE(sep.Space, nullptr);
  TvnPDDeviceCMYKColorSpace cmyk;
  const int64_t tint = ToFixed(0.3);
  // The expected color is CMYK black at the same tint after one conversion to double and back to
  // fixed point.
  TvnRGB want = RGB(cmyk, Color({0, 0, 0, ToFixed(vnGraphicsMath::FromFixed(tint))}));
  TvnRGB got = RGB(*sep.Space, Color({tint}));
  EXPECT_EQ(got.R, want.R);
  EXPECT_EQ(got.G, want.G);
  EXPECT_EQ(got.B, want.B);
  EXPECT_CMYK(CMYK(*sep.Space, Color({65536})), 0, 0, 0, 65536);
  TvnColor def{};
  // A Separation's default is full tint, 65536.
  sep.Space->GetDefaultColor(def);
  EXPECT_EQ(def.Comps[0], 65536);

  // No usable function: the tint becomes the black of CMYK.
  auto nofunc = Make("[/Separation /Black /DeviceCMYK null]");
  EXPECT_EQ(static_cast<TvnPDSeparationColorSpace&>(*nofunc.Space).GetFunction(), nullptr);
  want = RGB(cmyk, Color({0, 0, 0, tint}));
  got = RGB(*nofunc.Space, Color({tint}));
  EXPECT_EQ(got.R, want.R);
  EXPECT_EQ(got.B, want.B);
  def = {};
  nofunc.Space->GetDefaultColor(def);
  EXPECT_EQ(def.Comps[3], 65536);  // CMYK's own black
  // Any other colorant without a function ignores the tint and takes the alternate's default
  // color, so the result is full black.
  auto spot = Make("[/Separation /Spot /DeviceCMYK null]");
  EXPECT_RGB(RGB(*spot.Space, Color({tint})), 8998, 7969, 8224);  // the alternate's default: black

  auto none = Make("[/Separation /None /DeviceGray " + f + "]");
  EXPECT_TRUE(static_cast<TvnPDSeparationColorSpace&>(*none.Space).IsNonMarking());
  EXPECT_EQ(static_cast<TvnPDSeparationColorSpace&>(*none.Space).GetColorantName(), "None");

  // No alternate: RGB black, gray and CMYK left as passed.
  auto noalt = Make("[/Separation /Spot /Foo " + f + "]");
  EXPECT_RGB(RGB(*noalt.Space, Color({tint})), 0, 0, 0);
  EXPECT_EQ(Gray(*noalt.Space, Color({tint})), -1);
  EXPECT_CMYK(CMYK(*noalt.Space, Color({tint})), -1, -1, -1, -1);
  // With three elements there is no tint transform, and no alternate is kept.
  auto shortArr = Make("[/Separation /Spot /DeviceGray]");
  EXPECT_EQ(static_cast<TvnPDSeparationColorSpace&>(*shortArr.Space).GetAlt(), nullptr);
  EXPECT_NE(sep.Space->Copy(), nullptr);
}

TEST(DeviceNColorSpace, ColorantsAndConversion) {
  // Four colorants over DeviceCMYK with /Identity should match a direct CMYK conversion, and CMYK
  // output passes the tints through.
  auto n = Make("[/DeviceN [/Cyan /Magenta /Yellow /Black] /DeviceCMYK /Identity]");
  ASSERT_NE(n.Space, nullptr);
  EXPECT_EQ(n.Space->GetNoOfComps(), 4);
  TvnPDDeviceCMYKColorSpace cmyk;
  const TvnColor c = Color({65536, 0, 32768, 0});
  TvnRGB want = RGB(cmyk, c), got = RGB(*n.Space, c);
  EXPECT_EQ(got.R, want.R);
  EXPECT_EQ(got.G, want.G);
  EXPECT_EQ(got.B, want.B);
  EXPECT_CMYK(CMYK(*n.Space, c), 65536, 0, 32768, 0);
  TvnColor def{};
  n.Space->GetDefaultColor(def);
  EXPECT_EQ(def.Comps[3], 65536);
  EXPECT_FALSE(static_cast<TvnPDDeviceNColorSpace&>(*n.Space).IsNonMarking());

  // The space is non-marking only when every colorant is None; one real colorant makes it marking.
  auto none = Make("[/DeviceN [/None /None] /DeviceGray /Identity]");
  EXPECT_TRUE(static_cast<TvnPDDeviceNColorSpace&>(*none.Space).IsNonMarking());
  auto mixed = Make("[/DeviceN [/None /Cyan] /DeviceGray /Identity]");
  EXPECT_FALSE(static_cast<TvnPDDeviceNColorSpace&>(*mixed.Space).IsNonMarking());

  // With a number among the colorants, two components are still counted but no alternate is set,
  // so RGB writes nothing.
  auto stop = Make("[/DeviceN [/Cyan 5] /DeviceCMYK /Identity]");
  auto& dn = static_cast<TvnPDDeviceNColorSpace&>(*stop.Space);
  EXPECT_EQ(dn.GetNoOfComps(), 2);
  EXPECT_EQ(dn.GetColorantName(0), "Cyan");
  EXPECT_EQ(dn.GetAlt(), nullptr);
  EXPECT_RGB(RGB(dn, c), -1, -1, -1);  // left as passed

  // One tint over CMYK without a function: the tint is the black.
  auto single = Make("[/DeviceN [/Black] /DeviceCMYK null]");
  EXPECT_RGB(RGB(*single.Space, Color({65536})), 8998, 7969, 8224);
  // Without a function, only a single tint over CMYK is converted. Two tints leave the output
  // untouched.
  auto two = Make("[/DeviceN [/A /B] /DeviceCMYK null]");
  EXPECT_RGB(RGB(*two.Space, c), -1, -1, -1);

  // Forty colorants are capped at 32 components.
  std::string many = "[/DeviceN [";
  for (int i = 0; i < 40; ++i) many += "/C" + std::to_string(i) + " ";
  auto big = Make(many + "] /DeviceGray /Identity]");
  EXPECT_EQ(big.Space->GetNoOfComps(), 32);
  EXPECT_NE(n.Space->Copy(), nullptr);
}

TEST(PatternColorSpace, ConvertsToBlack) {
  // Built without an underlying space, a pattern space has no components and converts every input
  // to black, which in CMYK means K at 65536.
  TvnPDPatternColorSpace p(nullptr);
  EXPECT_EQ(p.GetNoOfComps(), 0);
  EXPECT_EQ(p.GetUnder(), nullptr);
  EXPECT_EQ(Gray(p, Color({1})), 0);
  EXPECT_RGB(RGB(p, Color({1})), 0, 0, 0);
  EXPECT_CMYK(CMYK(p, Color({1})), 0, 0, 0, 65536);
}

}  // namespace
