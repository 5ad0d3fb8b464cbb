// Line, polyline, polygon, square and circle annotations.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_circle_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/objects/vn_methods.h"
#include "tests/pdf/annotations/annot_test_util.h"

using annottest::As;
using annottest::Make;

// Each case builds a loaded line annotation from its /LE text. An end whose entry is not a known
// name in an array stays laSquare, the style a loaded annotation holds before reading, so even a
// bare /Circle name gives laSquare for both ends.
TEST(LineAnnot, LineEndingsRead) {
  struct Case {
    const char* LE;
    TvnLineStyle Begin, End;
  };
  const std::vector<Case> cases = {
      {"[/OpenArrow /ROpenArrow]", TvnLineStyle::laOpenArrow, TvnLineStyle::laROpenArrow},
      {"[/None /Foo]", TvnLineStyle::laNone, TvnLineStyle::laSquare},  // unknown: the cached style
      {"[/Slash]", TvnLineStyle::laSlash, TvnLineStyle::laSquare},     // short array
      {"[1 (x)]", TvnLineStyle::laSquare, TvnLineStyle::laSquare},
      {"/Circle", TvnLineStyle::laSquare, TvnLineStyle::laSquare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.LE);
    auto m = Make(std::string("<< /Subtype /Line /LE ") + c.LE + " >>");
    auto* line = As<TvnPDLineAnnot>(m);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetLineBeginningStyle(), c.Begin);
    EXPECT_EQ(line->GetLineEndingStyle(), c.End);
  }
  // Once laNone is cached it is answered without reading.
  auto m = Make("<< /Subtype /Line /LE [/None /None] >>");
  auto* line = As<TvnPDLineAnnot>(m);
  EXPECT_EQ(line->GetLineBeginningStyle(), TvnLineStyle::laNone);
  // The first array element is renamed to Butt in place. The getter still answers laNone, which
  // shows the earlier result is kept and the dictionary is not read again.
  static_cast<TvnPDName*>(static_cast<TvnPDArray*>(m.Dict()->LookUp("LE"))->Get(0))->SetName("Butt");
  EXPECT_EQ(line->GetLineBeginningStyle(), TvnLineStyle::laNone);
}

// Setting one end of a missing /LE creates a two-element array and fills the other end with /None.
// Later sets replace only their own element.
TEST(LineAnnot, LineEndingsWrite) {
  auto m = Make("<< /Subtype /Line >>");
  auto* line = As<TvnPDLineAnnot>(m);
  line->SetLineEndingStyle(TvnLineStyle::laClosedArrow);
  EXPECT_EQ(m.Entry("LE"), "[ /None /ClosedArrow ]");
  line->SetLineBeginningStyle(TvnLineStyle::laSlash);
  EXPECT_EQ(m.Entry("LE"), "[ /Slash /ClosedArrow ]");
  // The polyline uses the same setter: its beginning style goes into element 0 and the end is
  // padded with /None.
  auto begin = Make("<< /Subtype /PolyLine >>");
  As<TvnPDPolyLineAnnot>(begin)->SetLineBeginningStyle(TvnLineStyle::laDiamond);
  EXPECT_EQ(begin.Entry("LE"), "[ /Diamond /None ]");
  // Short arrays grow with /None; an element of another kind is replaced.
  auto shortLE = Make("<< /Subtype /Polygon /LE [] >>");
  As<TvnPDPolygonAnnot>(shortLE)->SetLineEndingStyle(TvnLineStyle::laButt);
  EXPECT_EQ(shortLE.Entry("LE"), "[ /None /Butt ]");
  // Element 0 is the integer 3, so SetLineBeginningStyle replaces it with a name while element 1
  // keeps /Circle.
  auto wrongKind = Make("<< /Subtype /Line /LE [3 /Circle] >>");
  As<TvnPDLineAnnot>(wrongKind)->SetLineBeginningStyle(TvnLineStyle::laCircle);
  EXPECT_EQ(wrongKind.Entry("LE"), "[ /Circle /Circle ]");
  // An /LE that is a single name is not updated in place. It is replaced by a new array, even
  // though the name already matches the requested end.
  auto notArray = Make("<< /Subtype /Line /LE /Square >>");
  As<TvnPDLineAnnot>(notArray)->SetLineEndingStyle(TvnLineStyle::laSquare);
  EXPECT_EQ(notArray.Entry("LE"), "[ /None /Square ]");
}

// The getters return the /L numbers in order x1 y1 x2 y2. The page is 792 high from its MediaBox,
// so SetY1(100) stores 792 - 100 = 692, and GetY1 then answers 692, not 100.
TEST(LineAnnot, Coordinates) {
  auto m = Make("<< /Subtype /Line /L [10 20 300 400] >>");
  auto* line = As<TvnPDLineAnnot>(m);
  EXPECT_EQ(line->GetX1(), 10);
  EXPECT_EQ(line->GetY1(), 20);
  EXPECT_EQ(line->GetX2(), 300);
  EXPECT_EQ(line->GetY2(), 400);
  // Y setters write H - v; the getter reads the stored number back.
  line->SetY1(100);
  EXPECT_EQ(m.Entry("L"), "[ 10 692 300 400 ]");
  EXPECT_EQ(line->GetY1(), 692);
  // A fractional x is stored as a real object, as the IsReal check confirms, while whole values
  // print without a decimal point.
  line->SetX2(12.5);
  EXPECT_EQ(m.Entry("L"), "[ 10 692 12.5 400 ]");
  EXPECT_TRUE(static_cast<TvnPDArray*>(m.Dict()->LookUp("L"))->Get(2)->IsReal());
}

TEST(LineAnnot, MalformedCoordinates) {
  // A short "L" keeps the cached values and grows when written.
  auto m = Make("<< /Subtype /Line /L [5] >>");
  auto* line = As<TvnPDLineAnnot>(m);
  EXPECT_EQ(line->GetX1(), 5);
  // Elements past the end of the array read as 0.
  EXPECT_EQ(line->GetY2(), 0);
  // Writing index 2 grows the array only as far as that index, and the gap at index 1 gets 0.
  line->SetX2(7);
  EXPECT_EQ(m.Entry("L"), "[ 5 0 7 ]");
  // An element of another kind is left.
  auto wrong = Make("<< /Subtype /Line /L [1 (a) 3 4] >>");
  // Element 1 is a string, so the y setter skips it rather than replacing it, unlike the
  // line-ending setters.
  As<TvnPDLineAnnot>(wrong)->SetY1(2);
  EXPECT_EQ(wrong.Entry("L"), "[ 1 (a) 3 4 ]");
  // Without "L" nothing is written.
  auto none = Make("<< /Subtype /Line >>");
  As<TvnPDLineAnnot>(none)->SetX1(3);
  EXPECT_EQ(none.Entry("L"), "");
  // The getter returns the set value, which is kept on the object with no dictionary entry behind
  // it.
  EXPECT_EQ(As<TvnPDLineAnnot>(none)->GetX1(), 3);
  // Without a page a Y setter would write -v: refused.
  auto noPage = Make("<< /Subtype /Line /L [1 2 3 4] >>", false);
  // Make with false builds an annotation without a page, so the Y setter throws and /L stays
  // unchanged. X setters need no height and still write.
  EXPECT_THROW(As<TvnPDLineAnnot>(noPage)->SetY2(10), PDModelException::ExBadAnnotation);
  EXPECT_EQ(noPage.Entry("L"), "[ 1 2 3 4 ]");
  As<TvnPDLineAnnot>(noPage)->SetX1(9);
  EXPECT_EQ(noPage.Entry("L"), "[ 9 2 3 4 ]");
}

TEST(LineAnnot, LeaderLinesAndNewLine) {
  // /LL is read only as a real: the integer 15 gives -1, while 15.0 gives 15.
  auto integer = Make("<< /Subtype /Line /LL 15 >>");
  EXPECT_EQ(As<TvnPDLineAnnot>(integer)->GetLeaderLines(), -1);
  auto real = Make("<< /Subtype /Line /LL 15.0 >>");
  EXPECT_EQ(As<TvnPDLineAnnot>(real)->GetLeaderLines(), 15);
  // A default-constructed line annotation has no dictionary. Both ends are laNone, not the
  // laSquare a loaded one starts from, and the interior colour is Transparent with a first
  // component of 1.
  TvnPDLineAnnot fresh;
  EXPECT_EQ(fresh.GetAnnotType(), TvnPDAnnotType::annotLine);
  EXPECT_EQ(fresh.GetLineBeginningStyle(), TvnLineStyle::laNone);
  EXPECT_EQ(fresh.GetLineEndingStyle(), TvnLineStyle::laNone);
  EXPECT_EQ(fresh.GetInteriorColor().ColorSpace, TvnPDColorSpaceType::Transparent);
  EXPECT_EQ(fresh.GetInteriorColor().Value[0], 1.0);
  EXPECT_EQ(fresh.GetMeasure(), nullptr);
  fresh.SetY1(50);  // no dictionary: kept only
  // With no page no flip applies, so the kept 50 comes back unchanged.
  EXPECT_EQ(fresh.GetY1(), 50);
}

// GetVertices joins the /Vertices numbers with commas. The second call checks that a repeated read
// gives the same text.
TEST(GeometryAnnots, Vertices) {
  auto m = Make("<< /Subtype /PolyLine /Vertices [100 200 150.5 250] >>");
  auto* poly = As<TvnPDPolyLineAnnot>(m);
  EXPECT_EQ(poly->GetVertices(), "100,200,150.5,250");
  EXPECT_EQ(poly->GetVertices(), "100,200,150.5,250");
  auto g = Make("<< /Subtype /Polygon /Vertices [0 0 0 0] >>");
  auto* polygon = As<TvnPDPolygonAnnot>(g);
  // SetVertices flips every second number against the 792-high page, so 20 becomes 772 and 40
  // becomes 752. GetVertices then reports the stored, flipped numbers.
  polygon->SetVertices("10,20,30,40");
  EXPECT_EQ(g.Entry("Vertices"), "[ 10 772 30 752 ]");
  EXPECT_EQ(polygon->GetVertices(), "10,772,30,752");
  // More items than elements: the array grows; other kinds are skipped
  // when read.
  auto shortV = Make("<< /Subtype /PolyLine /Vertices [1 /X] >>");
  // Positions are kept. 5 goes to index 0, the /X at index 1 is left, 7 goes to index 2, and the
  // last y, 8, is appended as 792 - 8 = 784. The read skips /X and gives three numbers.
  As<TvnPDPolyLineAnnot>(shortV)->SetVertices("5,6,7,8");
  EXPECT_EQ(shortV.Entry("Vertices"), "[ 5 /X 7 784 ]");
  EXPECT_EQ(As<TvnPDPolyLineAnnot>(shortV)->GetVertices(), "5,7,784");
  // Without "Vertices" the list keeps what was set.
  auto none = Make("<< /Subtype /PolyLine >>");
  As<TvnPDPolyLineAnnot>(none)->SetVertices("1,2");
  EXPECT_EQ(As<TvnPDPolyLineAnnot>(none)->GetVertices(), "1,2");
  EXPECT_EQ(none.Entry("Vertices"), "");
  // A text that is no number list writes nothing.
  auto bad = Make("<< /Subtype /PolyLine /Vertices [0 0] >>");
  // The conversion error is raised before any element is written, so the array stays [ 0 0 ].
  EXPECT_THROW(As<TvnPDPolyLineAnnot>(bad)->SetVertices("1,x"), vnMethods::EConvertError);
  EXPECT_EQ(bad.Entry("Vertices"), "[ 0 0 ]");
  // Without a page no flip can be made, so the setter throws ExBadAnnotation and writes nothing.
  auto noPage = Make("<< /Subtype /Polygon /Vertices [0 0] >>", false);
  EXPECT_THROW(As<TvnPDPolygonAnnot>(noPage)->SetVertices("1,2"), PDModelException::ExBadAnnotation);
  EXPECT_EQ(noPage.Entry("Vertices"), "[ 0 0 ]");
}

// An existing /BE dictionary is extended: SetIsCloudy(true) adds /S /C beside the kept /I 1, and
// both getters read their values back.
TEST(GeometryAnnots, BorderEffect) {
  auto sq = Make("<< /Subtype /Square /BE << /I 1 >> >>");
  As<TvnPDSquareAnnot>(sq)->SetIsCloudy(true);
  EXPECT_EQ(sq.Entry("BE"), "<</I 1 /S /C >>");
  EXPECT_TRUE(As<TvnPDSquareAnnot>(sq)->GetIsCloudy());
  EXPECT_EQ(As<TvnPDSquareAnnot>(sq)->GetIntensity(), 1);
  // Without /BE the setter creates a dictionary that holds only the style.
  auto circle = Make("<< /Subtype /Circle >>");
  As<TvnPDCircleAnnot>(circle)->SetIsCloudy(true);
  EXPECT_EQ(circle.Entry("BE"), "<</S /C >>");
  // A /BE created by SetIntensity is written differently for the square and for the circle, as the
  // two expected strings show.
  auto sq2 = Make("<< /Subtype /Square >>");
  As<TvnPDSquareAnnot>(sq2)->SetIntensity(2);
  EXPECT_EQ(sq2.Entry("BE"), "<</I 2 /CA 0 >>");
  auto c2 = Make("<< /Subtype /Circle >>");
  As<TvnPDCircleAnnot>(c2)->SetIntensity(2);
  EXPECT_EQ(c2.Entry("BE"), "<</I 2 >>");
  auto pg = Make("<< /Subtype /Polygon /BE << /I 1 /S /C >> >>");
  // A fractional intensity is written as 0.5. Turning cloudiness off writes the name S rather than
  // removing /S.
  As<TvnPDPolygonAnnot>(pg)->SetIntensity(0.5);
  As<TvnPDPolygonAnnot>(pg)->SetIsCloudy(false);
  EXPECT_EQ(pg.Entry("BE"), "<</I 0.5 /S /S >>");
  // An "S" name "S" does not reset a True once read.
  auto cloudy = Make("<< /Subtype /Circle /BE << /S /C >> >>");
  auto* ci = As<TvnPDCircleAnnot>(cloudy);
  EXPECT_TRUE(ci->GetIsCloudy());
  // The /S name is changed to S in place after the first read. GetIsCloudy still answers true
  // because a true result is kept.
  static_cast<TvnPDName*>(static_cast<TvnPDDictionary*>(cloudy.Dict()->LookUp("BE"))->LookUp("S"))->SetName("S");
  EXPECT_TRUE(ci->GetIsCloudy());
  // The intensity is read while it is -1 only; an "I" of another kind stays.
  auto odd = Make("<< /Subtype /Square /BE << /I /X >> >>");
  // Here the read yields -1 because /I is a name, and the later set leaves the dictionary exactly
  // as it was.
  EXPECT_EQ(As<TvnPDSquareAnnot>(odd)->GetIntensity(), -1);
  As<TvnPDSquareAnnot>(odd)->SetIntensity(3);
  EXPECT_EQ(odd.Entry("BE"), "<</I /X >>");
}

TEST(GeometryAnnots, InteriorColor) {
  // Integers are taken by the polygon too: what the writer stores as an
  // integer must read back.
  auto pg = Make("<< /Subtype /Polygon /IC [1 0 0] >>");
  EXPECT_EQ(As<TvnPDPolygonAnnot>(pg)->GetInteriorColor().Value[0], 1);
  // A three-number /IC is taken as DeviceRGB.
  auto sq = Make("<< /Subtype /Square /IC [1 0 0] >>");
  const TvnPDColorValue& v = As<TvnPDSquareAnnot>(sq)->GetInteriorColor();
  EXPECT_EQ(v.ColorSpace, TvnPDColorSpaceType::DeviceRGB);
  EXPECT_EQ(v.Value[0], 1);
  auto none = Make("<< /Subtype /Square >>");
  // The colour value carries four components, and only the first three are written for DeviceRGB.
  As<TvnPDSquareAnnot>(none)->SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {0.5, 0.25, 1, 0}});
  EXPECT_EQ(none.Entry("IC"), "[ 0.5 0.25 1 ]");
  // Components missing from a short /IC read as 0, and the setter rewrites the whole array with
  // three numbers.
  auto shortIC = Make("<< /Subtype /Line /IC [0.5] >>");
  EXPECT_EQ(As<TvnPDLineAnnot>(shortIC)->GetInteriorColor().Value[1], 0);
  As<TvnPDLineAnnot>(shortIC)->SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {0, 1, 0, 0}});
  EXPECT_EQ(shortIC.Entry("IC"), "[ 0 1 0 ]");
  // The polyline's interior colour and the intents are kept values only.
  auto pl = Make("<< /Subtype /PolyLine /IC [0 0 1] >>");
  As<TvnPDPolyLineAnnot>(pl)->SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {1, 1, 1, 0}});
  EXPECT_EQ(pl.Entry("IC"), "[ 0 0 1 ]");
  // Neither the dictionary's [0 0 1] nor the colour just set changes what the polyline's getter
  // reports.
  EXPECT_EQ(As<TvnPDPolyLineAnnot>(pl)->GetInteriorColor().ColorSpace, TvnPDColorSpaceType::Transparent);
}

// For default-constructed annotations, the polygon's intensity is 0 rather than the -1 a loaded
// one reads, and the polyline begins with laSquare where a new line annotation begins with laNone.
TEST(GeometryAnnots, NewObjects) {
  TvnPDPolygonAnnot polygon;
  EXPECT_EQ(polygon.GetAnnotType(), TvnPDAnnotType::annotPolygon);
  EXPECT_EQ(polygon.GetIntensity(), 0);
  EXPECT_FALSE(polygon.GetIsCloudy());
  TvnPDSquareAnnot square;
  EXPECT_EQ(square.GetInteriorColor().Value[2], 1.0);
  EXPECT_EQ(square.GetInteriorColor().ColorSpace, TvnPDColorSpaceType::Transparent);
  TvnPDCircleAnnot circle;
  EXPECT_EQ(circle.GetAnnotType(), TvnPDAnnotType::annotCircle);
  TvnPDPolyLineAnnot polyline;
  EXPECT_EQ(polyline.GetAnnotType(), TvnPDAnnotType::annotPolyLine);
  EXPECT_EQ(polyline.GetLineBeginningStyle(), TvnLineStyle::laSquare);
}
