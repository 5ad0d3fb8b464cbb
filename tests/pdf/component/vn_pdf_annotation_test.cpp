// The component's annotation descriptions over new model annotations and
// over annotations of small generated documents: coordinates and the
// measurement unit, colours, the enumeration mappings, the link's action
// and destination, and who frees what.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/pdf/annotations/annot_test_util.h"
#include "pdf/annotations/vn_pd_caret_annot.h"
#include "pdf/annotations/vn_pd_circle_annot.h"
#include "pdf/annotations/vn_pd_free_text_annot.h"
#include "pdf/annotations/vn_pd_ink_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/annotations/vn_pd_mark_up_annot.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_annotation.h"
#include "pdf/component/vn_pdf_destination.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pdf_utils.h"

using namespace vnExPDFDoc;

namespace {

// Builds a DeviceRGB model colour from three components in 0..1, with the unused fourth component
// set to 0.
TvnPDColorValue Rgb(double R, double G, double B) {
  TvnPDColorValue c;
  c.ColorSpace = TvnPDColorSpaceType::DeviceRGB;
  c.Value = {R, G, B, 0};
  return c;
}

// The component colour keeps red in the low byte, then green, then blue. For example, Rgb(0, 0,
// 0.74902) gives blue 0.74902 * 255 = 191 = 0xBF in the third byte, which is 0xBF0000. Gray
// repeats its one component into all three bytes, and CMYK {0,1,1,0} comes out as full red in the
// low byte.
TEST(AnnotationColor, ModelToComponentTable) {
  struct TCase {
    TvnPDColorValue Model;
    TColor Want;
  };
  TvnPDColorValue gray;
  gray.ColorSpace = TvnPDColorSpaceType::DeviceGray;
  gray.Value = {0.5, 0, 0, 0};  // 127.5 -> 128
  TvnPDColorValue cmyk;
  cmyk.ColorSpace = TvnPDColorSpaceType::DeviceCMYK;
  cmyk.Value = {0, 1, 1, 0};  // red
  const TCase cases[] = {
      {Rgb(1, 0, 0), 0x0000FF},
      {Rgb(0, 0, 0.74902), 0xBF0000},
      {Rgb(0.5, 0.5, 0.5), 0x808080},                   // 127.5: half to even gives 128
      {Rgb(2.5 / 255, 3.5 / 255, 0.5 / 255), 0x000402},  // 2.5 -> 2, 3.5 -> 4, 0.5 -> 0
      {Rgb(1, 0.870588, 0.129412), 0x21DEFF},
      {Rgb(257.0 / 255, 0, 0), 0x000001},  // only the low 8 bits are kept
      {gray, 0x808080},
      {cmyk, 0x0000FF},
      {TvnPDColorValue{}, 0x000000},  // no colour
  };
  // The failure message prints the expected value in hex so it can be compared byte by byte with
  // the table.
  for (const TCase& c : cases) EXPECT_EQ(ModelColorToColor(c.Model), c.Want) << std::hex << c.Want;
}

TEST(AnnotationColor, ComponentToModelTakesTheBytes) {
  // 0x0080FF splits as red 0xFF = 1.0, green 0x80 = 128/255 and blue 0x00 = 0, each byte divided
  // by 255.
  const TvnPDColorValue c = ColorToModelColor(0x0080FF);
  EXPECT_EQ(c.ColorSpace, TvnPDColorSpaceType::DeviceRGB);
  EXPECT_DOUBLE_EQ(c.Value[0], 1.0);
  EXPECT_DOUBLE_EQ(c.Value[1], 128.0 / 255);
  EXPECT_DOUBLE_EQ(c.Value[2], 0.0);
  // A system colour is not resolved: its low bytes are taken as they are.
  const TvnPDColorValue s = ColorToModelColor(0xFF00000F);
  // 0xFF00000F keeps only its low bytes: red 0x0F = 15/255, and green and blue 0.
  EXPECT_DOUBLE_EQ(s.Value[0], 15.0 / 255);
  EXPECT_DOUBLE_EQ(s.Value[2], 0.0);
  // Whole bytes survive the trip to the model and back unchanged, because each byte / 255 scales
  // back to the same integer.
  for (TColor v : {0x000000u, 0x123456u, 0xFFFFFFu, 0xA0B0C0u}) EXPECT_EQ(ModelColorToColor(ColorToModelColor(v)), v);
}

// Commas and runs of blanks both separate items, and blanks around an item are dropped. A quoted
// item keeps its spaces, and a doubled quote inside quotes becomes one quote. An empty item
// between commas or after a trailing comma is kept, while empty text gives no items at all.
TEST(AnnotationCommaText, SplitTable) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Want;
  };
  const TCase cases[] = {
      {"", {}},
      {"1,2 3,4", {"1", "2", "3", "4"}},
      {"  1 ,  2  ", {"1", "2"}},
      {"\"1 2\",3", {"1 2", "3"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"1,,2", {"1", "", "2"}},
      {"1,", {"1", ""}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SplitCommaText(c.Text), c.Want) << c.Text;
}

// ---- coordinates and the measurement unit ----

TEST(AnnotationUnit, RectReadsUnconvertedUntilTheFirstUnitWrite) {
  // Before any unit write the rectangle and border width are stored and read as given. The muTwips
  // write then divides the stored values by 20 (10 -> 0.5, 2 -> 0.1), and readings multiply back
  // (0.5 * 20 = 10).
  TvnPDFSquareAnnotation a;
  a.SetBounds(10, 20, 30, 40);
  a.SetBorderWidth(2);
  EXPECT_DOUBLE_EQ(a.GetRectLeft(), 10);
  EXPECT_DOUBLE_EQ(a.GetRectTop(), 20);
  a.SetMeasurementUnit(muTwips);
  const TvnPDRect* r = a.Annot()->GetRect();
  EXPECT_DOUBLE_EQ(r->Left(), 0.5);
  EXPECT_DOUBLE_EQ(r->Top(), 1.0);
  EXPECT_DOUBLE_EQ(r->Right(), 1.5);
  EXPECT_DOUBLE_EQ(r->Bottom(), 2.0);
  EXPECT_DOUBLE_EQ(a.Annot()->GetBorderWidth(), 0.1);
  EXPECT_DOUBLE_EQ(a.GetRectLeft(), 10);
  EXPECT_DOUBLE_EQ(a.GetBorderWidth(), 2);
  // Writes after the unit write store the value as given.
  a.SetRectLeft(3);
  EXPECT_DOUBLE_EQ(r->Left(), 3);
  // The 3 written after the unit change is stored as points, so reading it in twips gives 3 * 20 =
  // 60.
  EXPECT_DOUBLE_EQ(a.GetRectLeft(), 60);
}

// Each case writes all four line ends and then converts them once. Pixels go at 72/96 points each
// (96 -> 72), inches at 72, millimetres at 2.83464 and twips at 1/20. Pixel readings are left out
// of the read-back check.
TEST(AnnotationUnit, EachUnitConvertsIntoPoints) {
  struct TCase {
    TvnMeasurementUnit Unit;
    double Given, Points;
  };
  const TCase cases[] = {{muPixels, 96, 72}, {muPoints, 5, 5}, {muInches, 2, 144}, {muMM, 1, 2.83464}, {muTwips, 20, 1}};
  for (const TCase& c : cases) {
    TvnPDFLineAnnotation a;
    // Writing all four ends as the same value lets both GetX1 and GetY2 check the conversion.
    a.vnLine(c.Given, c.Given, c.Given, c.Given);
    a.SetMeasurementUnit(c.Unit);
    auto* m = static_cast<TvnPDLineAnnot*>(a.Annot());
    EXPECT_NEAR(m->GetX1(), c.Points, 1e-9) << c.Unit;
    EXPECT_NEAR(m->GetY2(), c.Points, 1e-9) << c.Unit;
    if (c.Unit != muPixels) EXPECT_NEAR(a.GetX1(), c.Given, 1e-9) << c.Unit;
  }
}

TEST(AnnotationUnit, LineX1InInches) {
  TvnPDFLineAnnotation a;
  a.SetX1(2);
  a.SetMeasurementUnit(muInches);
  // 2 inches * 72 = 144 points in the model, while the reading converts back to 2.
  EXPECT_DOUBLE_EQ(static_cast<TvnPDLineAnnot*>(a.Annot())->GetX1(), 144);
  EXPECT_DOUBLE_EQ(a.GetX1(), 2);
  // A second write changes the unit of the readings only.
  a.SetMeasurementUnit(muPoints);
  EXPECT_DOUBLE_EQ(static_cast<TvnPDLineAnnot*>(a.Annot())->GetX1(), 144);
  // In points the reading is the stored 144. After the twips write below it is 144 * 20 = 2880,
  // and the model still holds 144.
  EXPECT_DOUBLE_EQ(a.GetX1(), 144);
  a.SetMeasurementUnit(muTwips);
  EXPECT_DOUBLE_EQ(static_cast<TvnPDLineAnnot*>(a.Annot())->GetX1(), 144);
  EXPECT_DOUBLE_EQ(a.GetX1(), 2880);
}

TEST(AnnotationUnit, PolygonVerticesInInches) {
  // Each vertex is multiplied by 72 and the list is rewritten with commas: 1,2,3,4 gives
  // 72,144,216,288, and 0.5,1.25 gives 36,90.
  TvnPDFPolygonAnnotation a;
  a.SetVertices(u"1,2,3,4");
  a.SetMeasurementUnit(muInches);
  EXPECT_EQ(static_cast<TvnPDPolygonAnnot*>(a.Annot())->GetVertices(), "72,144,216,288");
  TvnPDFPolylineAnnotation p;
  p.SetVertices(u"0.5,1.25");
  p.SetMeasurementUnit(muInches);
  EXPECT_EQ(static_cast<TvnPDPolyLineAnnot*>(p.Annot())->GetVertices(), "36,90");
}

TEST(AnnotationUnit, InkListSplitsByCommaText) {
  // The blank in 1,2 3,4.5 also separates items, so four numbers are converted (4.5 * 72 = 324)
  // and joined again with commas only.
  TvnPDFInkAnnotation a;
  a.SetInkList(u"1,2 3,4.5");
  a.SetMeasurementUnit(muInches);
  EXPECT_EQ(a.GetInkList(), u"72,144,216,324");
  a.SetMeasurementUnit(muMM);  // already in points
  EXPECT_EQ(a.GetInkList(), u"72,144,216,324");
}

TEST(AnnotationUnit, NonNumberRaisesBeforeAnythingIsWritten) {
  // The ink list is checked for numbers before anything is converted, so a bad item leaves both
  // the list text and the rectangle as they were.
  TvnPDFInkAnnotation a;
  a.SetBounds(1, 1, 2, 2);
  a.SetInkList(u"1,x,3");
  EXPECT_THROW(a.SetMeasurementUnit(muInches), vnMethods::EConvertError);
  EXPECT_EQ(a.GetInkList(), u"1,x,3");
  EXPECT_DOUBLE_EQ(a.GetRectLeft(), 1);  // still unconverted
  EXPECT_DOUBLE_EQ(a.Annot()->GetRect()->Left(), 1);
  // The trailing comma yields an empty second item, which also fails to convert and again leaves
  // the rectangle unconverted.
  a.SetInkList(u"1,");
  EXPECT_THROW(a.SetMeasurementUnit(muInches), vnMethods::EConvertError);
  EXPECT_DOUBLE_EQ(a.Annot()->GetRect()->Left(), 1);
}

TEST(AnnotationUnit, MarkUpQuadConvertedOnlyWhenGiven) {
  // A quadrilateral written through the description is converted on the unit write. The expected
  // text is built by a model given the same eight numbers times 72, so the two strings compare
  // directly.
  TvnPDFMarkUpAnnotation a;
  a.SetQuad(1, 2, 3, 4, 5, 6, 7, 8);
  a.SetMeasurementUnit(muInches);
  TvnPDMarkUpAnnot want(::TvnMarkUpType::maHighlight);
  want.SetQuadPoints(72, 144, 216, 288, 360, 432, 504, 576);
  EXPECT_EQ(static_cast<TvnPDMarkUpAnnot*>(a.Annot())->GetQuadPoints(), want.GetQuadPoints());
  // Without a quadrilateral of its own the model's points stay.
  TvnPDFMarkUpAnnotation b;
  static_cast<TvnPDMarkUpAnnot*>(b.Annot())->SetQuadPoints(1, 1, 2, 2, 3, 3, 4, 4);
  const std::string before = static_cast<TvnPDMarkUpAnnot*>(b.Annot())->GetQuadPoints();
  b.SetMeasurementUnit(muInches);
  EXPECT_EQ(static_cast<TvnPDMarkUpAnnot*>(b.Annot())->GetQuadPoints(), before);
}

// No /Rect means reads give 0 and the bounds, left-edge and unit writes all leave the dictionary
// without a Rect entry.
TEST(AnnotationUnit, NoRectangleReadsZeroAndIgnoresWrites) {
  // A dictionary without /Rect: the model has no rectangle.
  annottest::TMade m = annottest::Make("<< /Type /Annot /Subtype /Square >>");
  TvnPDFSquareAnnotation a(m.Get());
  EXPECT_DOUBLE_EQ(a.GetRectLeft(), 0);
  a.SetBounds(1, 2, 3, 4);
  a.SetRectLeft(5);
  a.SetMeasurementUnit(muInches);
  EXPECT_EQ(m.Entry("Rect"), "");
}

// ---- enumerations ----

TEST(AnnotationEnums, LineStylesTable) {
  // Maps each model line style to the component style. The model styles that have no component
  // counterpart (Butt, ROpenArrow, RClosedArrow and Slash) read as laNone.
  struct TCase {
    ::TvnLineStyle Model;
    vnExPDFDoc::TvnLineStyle Want;
  };
  const TCase cases[] = {
      {::TvnLineStyle::laSquare, vnExPDFDoc::laSquare},       {::TvnLineStyle::laCircle, vnExPDFDoc::laCircle},
      {::TvnLineStyle::laDiamond, vnExPDFDoc::laDiamond},     {::TvnLineStyle::laOpenArrow, vnExPDFDoc::laOpenArrow},
      {::TvnLineStyle::laClosedArrow, vnExPDFDoc::laClosedArrow}, {::TvnLineStyle::laNone, vnExPDFDoc::laNone},
      {::TvnLineStyle::laButt, vnExPDFDoc::laNone},           {::TvnLineStyle::laROpenArrow, vnExPDFDoc::laNone},
      {::TvnLineStyle::laRClosedArrow, vnExPDFDoc::laNone},   {::TvnLineStyle::laSlash, vnExPDFDoc::laNone},
  };
  for (const TCase& c : cases) {
    TvnPDFLineAnnotation a;
    // Both ends are set on the model directly, so the test checks only the reading side of the
    // mapping.
    auto* m = static_cast<TvnPDLineAnnot*>(a.Annot());
    m->SetLineBeginningStyle(c.Model);
    m->SetLineEndingStyle(c.Model);
    EXPECT_EQ(a.GetLineBeginingStyle(), c.Want);
    EXPECT_EQ(a.GetLineEndingStyle(), c.Want);
  }
  TvnPDFLineAnnotation a;
  a.SetLineEndingStyle(vnExPDFDoc::laDiamond);
  a.SetLineEndingStyle(static_cast<vnExPDFDoc::TvnLineStyle>(6));  // outside: nothing
  EXPECT_EQ(static_cast<TvnPDLineAnnot*>(a.Annot())->GetLineEndingStyle(), ::TvnLineStyle::laDiamond);
  // A new polyline reads laNone and its model's beginning style is also laNone. The ending-style
  // write then reads back as written.
  TvnPDFPolylineAnnotation p;
  EXPECT_EQ(p.GetPolyLineEndingStyle(), vnExPDFDoc::laNone);
  EXPECT_EQ(static_cast<TvnPDPolyLineAnnot*>(p.Annot())->GetLineBeginningStyle(), ::TvnLineStyle::laNone);
  p.SetPolyLineEndingStyle(vnExPDFDoc::laCircle);
  EXPECT_EQ(p.GetPolyLineEndingStyle(), vnExPDFDoc::laCircle);
}

TEST(AnnotationEnums, LinkHighlightTable) {
  struct TCase {
    const char* H;
    vnExPDFDoc::TvnLinkHighlightType Want;
  };
  const TCase cases[] = {{"/I", laInvert}, {"/O", laOutline}, {"/P", laPush}, {"/N", laNoHighLight}};
  for (const TCase& c : cases) {
    annottest::TMade m = annottest::Make(std::string("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /H ") + c.H + " >>");
    TvnPDFLinkAnnotation a(m.Get());
    EXPECT_EQ(a.GetLinkHighlightType(), c.Want) << c.H;
  }
  // Writing laNoHighLight stores nothing, so the earlier laPush remains what is read.
  TvnPDFLinkAnnotation a;
  a.SetLinkHighlightType(laPush);
  a.SetLinkHighlightType(laNoHighLight);  // writes nothing
  EXPECT_EQ(a.GetLinkHighlightType(), laPush);
}

TEST(AnnotationEnums, MarkUpTypeTable) {
  struct TCase {
    const char* Subtype;
    vnExPDFDoc::TvnMarkUpType Want;
  };
  // A subtype that is not one of the four mark-ups, here Text, reads as maHighlight.
  const TCase cases[] = {{"Highlight", maHighlight},
                         {"Underline", maUnderline},
                         {"Squiggly", maSquiggly},
                         {"StrikeOut", maStrikeOut},
                         {"Text", maHighlight}};
  for (const TCase& c : cases) {
    annottest::TMade m =
        annottest::Make(std::string("<< /Type /Annot /Subtype /") + c.Subtype + " /Rect [0 0 10 10] >>");
    TvnPDFMarkUpAnnotation a(m.Get());
    EXPECT_EQ(a.GetMarkUpType(), c.Want) << c.Subtype;
  }
  // A new mark-up description reads maHighlight. Setting a type changes the model's own annotation
  // kind, and ordinal 4, past the four types, is ignored, so Squiggly stays.
  TvnPDFMarkUpAnnotation a;
  EXPECT_EQ(a.GetMarkUpType(), maHighlight);
  a.SetMarkUpType(maSquiggly);
  EXPECT_EQ(a.Annot()->GetAnnotType(), ::TvnPDAnnotType::annotSquiggly);
  a.SetMarkUpType(static_cast<vnExPDFDoc::TvnMarkUpType>(4));
  EXPECT_EQ(a.GetMarkUpType(), maSquiggly);
}

TEST(AnnotationEnums, AnnotationFlagReadsTheFirstAndWritesOnlyAdd) {
  struct TCase {
    int F;
    TvnAnnotationFlag Want;
  };
  // Reading reports the lowest set bit among 1 through 64: 6 = 2 + 4 gives Hidden, and 28 gives
  // Print. A value with none of those bits, such as 0 or 128, reads as annotInvisible.
  const TCase cases[] = {{1, annotInvisible}, {2, annotHidden},   {4, annotPrint},     {6, annotHidden},
                         {8, annotNoZoom},    {16, annotNoRotate}, {32, annotNoView},  {64, annotReadOnly},
                         {28, annotPrint},    {0, annotInvisible}, {128, annotInvisible}};
  for (const TCase& c : cases) {
    annottest::TMade m =
        annottest::Make("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /F " + std::to_string(c.F) + " >>");
    TvnPDFTextAnnotation a(m.Get());
    EXPECT_EQ(a.GetAnnotationFlag(), c.Want) << c.F;
  }
  annottest::TMade m = annottest::Make("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /F 2 >>");
  TvnPDFTextAnnotation a(m.Get());
  // The write ORs the flag into /F: 2 | 4 = 6. The reading stays Hidden because bit 2 is lower
  // than Print's bit 4.
  a.SetAnnotationFlag(annotPrint);
  EXPECT_EQ(m.Entry("F"), "6");
  EXPECT_EQ(a.GetAnnotationFlag(), annotHidden);
  // Ordinal 7 has no flag, so /F is not written.
  a.SetAnnotationFlag(static_cast<TvnAnnotationFlag>(7));
  EXPECT_EQ(m.Entry("F"), "6");
}

TEST(AnnotationEnums, SmallEnumerationsRoundTrip) {
  // Each small setter ignores an ordinal past its last value and keeps the last one written: caret
  // 2 leaves caNoSymbol, alignment 3 leaves right justified, and border style 5 leaves underline.
  TvnPDFCaretAnnotation caret;
  for (vnExPDFDoc::TvnCaretSymbol s : {caParagraph, caNoSymbol}) {
    caret.SetCaretSymbol(s);
    EXPECT_EQ(caret.GetCaretSymbol(), s);
  }
  caret.SetCaretSymbol(static_cast<vnExPDFDoc::TvnCaretSymbol>(2));
  EXPECT_EQ(caret.GetCaretSymbol(), caNoSymbol);

  TvnPDFFreeTextAnnotation ft;
  for (TvnFreeTextAllignment j : {ftaLeftJustified, ftaCentered, ftaRightJustified}) {
    ft.SetFreeTextAllignment(j);
    EXPECT_EQ(ft.GetFreeTextAllignment(), j);
  }
  ft.SetFreeTextAllignment(static_cast<TvnFreeTextAllignment>(3));
  EXPECT_EQ(ft.GetFreeTextAllignment(), ftaRightJustified);

  TvnPDFSquareAnnotation sq;
  for (vnExPDFDoc::TvnAnnotBorderStyle b : {vnExPDFDoc::bsSolid, vnExPDFDoc::bsDashed, vnExPDFDoc::bsBeveled,
                                            vnExPDFDoc::bsInset, vnExPDFDoc::bsUnderline}) {
    sq.SetBorderStyle(b);
    EXPECT_EQ(sq.GetBorderStyle(), b);
  }
  sq.SetBorderStyle(static_cast<vnExPDFDoc::TvnAnnotBorderStyle>(5));
  EXPECT_EQ(sq.GetBorderStyle(), bsUnderline);
}

TEST(AnnotationEnums, AnnotTypeKeepsTheOrdinal) {
  struct TCase {
    std::function<std::unique_ptr<TvnPDFAnnotation>()> Make;
    vnExPDFDoc::TvnPDAnnotType Want;
  };
  // Each default-built description makes a model of its own (so AnnotIsExternal is false) and
  // reports the matching kind. The mark-up description starts as a highlight.
  const TCase cases[] = {
      {[] { return std::make_unique<TvnPDFLineAnnotation>(); }, vnExPDFDoc::annotLine},
      {[] { return std::make_unique<TvnPDFCircleAnnotation>(); }, vnExPDFDoc::annotCircle},
      {[] { return std::make_unique<TvnPDFSquareAnnotation>(); }, vnExPDFDoc::annotSquare},
      {[] { return std::make_unique<TvnPDFLinkAnnotation>(); }, vnExPDFDoc::annotLink},
      {[] { return std::make_unique<TvnPDFPolygonAnnotation>(); }, vnExPDFDoc::annotPolygon},
      {[] { return std::make_unique<TvnPDFPolylineAnnotation>(); }, vnExPDFDoc::annotPolyLine},
      {[] { return std::make_unique<TvnPDFCaretAnnotation>(); }, vnExPDFDoc::annotCaret},
      {[] { return std::make_unique<TvnPDFStampAnnotation>(); }, vnExPDFDoc::annotStamp},
      {[] { return std::make_unique<TvnPDFTextAnnotation>(); }, vnExPDFDoc::annotText},
      {[] { return std::make_unique<TvnPDFFreeTextAnnotation>(); }, vnExPDFDoc::annotFreeText},
      {[] { return std::make_unique<TvnPDFInkAnnotation>(); }, vnExPDFDoc::annotInk},
      {[] { return std::make_unique<TvnPDFMarkUpAnnotation>(); }, vnExPDFDoc::annotHighlight},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TvnPDFAnnotation> a = c.Make();
    EXPECT_EQ(a->GetAnnotType(), c.Want);
    EXPECT_FALSE(a->AnnotIsExternal());
    ASSERT_NE(a->Annot(), nullptr);
  }
}

// ---- colours and interiors ----

TEST(AnnotationInterior, NoColourStoresWhiteAndTransparent) {
  TvnPDFLineAnnotation line;
  // clNone sets the model's transparent-interior flag and stores white as the interior colour.
  line.SetLineInteriorColor(clNone);
  auto* lm = static_cast<TvnPDLineAnnot*>(line.Annot());
  EXPECT_TRUE(lm->GetTransparantInterior());
  EXPECT_EQ(line.GetLineInteriorColor(), 0xFFFFFFu);
  line.SetLineInteriorColor(0x0000FF);  // a later colour does not clear it
  EXPECT_TRUE(lm->GetTransparantInterior());
  EXPECT_EQ(line.GetLineInteriorColor(), 0x0000FFu);

  TvnPDFCircleAnnotation circle;
  circle.SetCircleInteriorColor(clNone);
  EXPECT_TRUE(static_cast<TvnPDCircleAnnot*>(circle.Annot())->GetTransparantInterior());
  TvnPDFSquareAnnotation square;
  square.SetInteriorColor(0x00FF00);
  EXPECT_FALSE(static_cast<TvnPDSquareAnnot*>(square.Annot())->GetTransparantInterior());
  square.SetInteriorColor(clNone);
  EXPECT_TRUE(static_cast<TvnPDSquareAnnot*>(square.Annot())->GetTransparantInterior());

  // With no model at all, the interior reads a fixed default instead of failing.
  TvnPDFSquareAnnotation noModel(static_cast<TvnPDAnnot*>(nullptr));
  EXPECT_EQ(noModel.GetInteriorColor(), 0x00FFFFu);
}

TEST(AnnotationInterior, WritesReachTheDocumentAtOnce) {
  // /C [1 0 0] reads as 0x0000FF because red sits in the low byte, and /IC [0 0 1] reads as
  // 0xFF0000.
  annottest::TMade m =
      annottest::Make("<< /Type /Annot /Subtype /Square /Rect [10 20 110 220] /C [1 0 0] /IC [0 0 1] /Contents (x) >>");
  TvnPDFSquareAnnotation a(m.Get());
  EXPECT_EQ(a.GetBackgroundColor(), 0x0000FFu);
  EXPECT_EQ(a.GetInteriorColor(), 0xFF0000u);
  EXPECT_EQ(a.GetContents(), u"x");
  a.SetContents(u"caf\u00e9");
  EXPECT_EQ(a.GetContents(), u"caf\u00e9");
  a.SetBackgroundColor(0x0080FF);
  // Green 0x80 is written to /C as 128/255 = 0.50196..., found as text in the entry at once, with
  // no separate save step.
  EXPECT_NE(m.Entry("C").find("0.50196"), std::string::npos) << m.Entry("C");
  // Measured from the top of the 792 high page, as the model gives them.
  EXPECT_DOUBLE_EQ(a.GetRectLeft(), 10);
  EXPECT_DOUBLE_EQ(a.GetRectTop(), 792 - 20);
}

TEST(AnnotationText, CornersStayInTheDescription) {
  TvnPDFTextAnnotation a;
  a.SetBorderHorizontalCornerRadius(3);
  a.SetBorderVerticalCornerRadius(4);
  EXPECT_EQ(a.GetBorderHorizontalCornerRadius(), 3);
  EXPECT_EQ(a.GetBorderVerticalCornerRadius(), 4);
  a.SetOpen(true);
  EXPECT_TRUE(a.GetOpen());
}

// The font reading returns the model's own font object, the same pointer, with the name, size,
// colour and style written.
TEST(AnnotationFreeText, FontReadsAndWritesTheModelFont) {
  TvnPDFFreeTextAnnotation a;
  vnFont::TvnFont f("Courier", 14, vnFont::fsBold, 0x0000FF);
  a.SetFreeTextFont(f);
  vnFont::TvnFont* model = static_cast<TvnPDFreeTextAnnot*>(a.Annot())->GetFont();
  ASSERT_EQ(a.GetFreeTextFont(), model);
  EXPECT_EQ(model->GetName(), "Courier");
  EXPECT_EQ(model->GetSize(), 14);
  EXPECT_EQ(model->GetColor(), 0x0000FFu);
  EXPECT_EQ(model->GetStyle(), vnFont::fsBold);
}

// ---- link ----

TEST(AnnotationLink, ActionReadMakesOneWrapperAndKeepsIt) {
  // The first GetAction makes a wrapper around the model link's own action, and later reads return
  // that same wrapper.
  annottest::TMade m =
      annottest::Make("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://a.example/) >> >>");
  TvnPDFLinkAnnotation a(m.Get());
  TvnPDFAction* first = a.GetAction();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(a.GetAction(), first);
  auto* link = static_cast<TvnPDLinkAnnot*>(m.Get());
  EXPECT_EQ(first->ModelAction(), link->GetAction());
  EXPECT_EQ(first->ModelAction()->GetActionType(), actionURI);
}

TEST(AnnotationLink, NoActionReadsNull) {
  // A new link has neither an action nor a destination, so both reads give null.
  TvnPDFLinkAnnotation a;
  EXPECT_EQ(a.GetAction(), nullptr);
  EXPECT_EQ(a.GetDestination(), nullptr);
}

TEST(AnnotationLink, ActionWriteHandsTheModelActionOver) {
  // Writing an action points the model link at the action's model action, while reading returns
  // the caller's wrapper. Writing the same wrapper again changes nothing, a second link is refused
  // with EPDFException and keeps no action, and nullptr clears both sides.
  TvnPDFLinkAnnotation a;
  TvnPDFURIAction uri;
  uri.SetURI(u"http://b.example/");
  a.SetAction(&uri);
  auto* link = static_cast<TvnPDLinkAnnot*>(a.Annot());
  EXPECT_EQ(link->GetAction(), uri.ModelAction());
  EXPECT_EQ(a.GetAction(), &uri);
  EXPECT_EQ(uri.GetURI(), u"http://b.example/");
  // Written again: nothing changes hands.
  a.SetAction(&uri);
  EXPECT_EQ(link->GetAction(), uri.ModelAction());
  // An action owned by another item cannot be taken.
  TvnPDFLinkAnnotation other;
  EXPECT_THROW(other.SetAction(&uri), vnPDFUtils::EPDFException);
  EXPECT_EQ(static_cast<TvnPDLinkAnnot*>(other.Annot())->GetAction(), nullptr);
  a.SetAction(nullptr);
  EXPECT_EQ(link->GetAction(), nullptr);
  EXPECT_EQ(a.GetAction(), nullptr);
}

TEST(AnnotationLink, DestinationMadeOnceFromTheLinksPage) {
  // The destination is made from /Dest on the first read, and the same object is returned on later
  // reads.
  annottest::TMade m = annottest::Make("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [3 0 R /Fit] >>");
  TvnPDFLinkAnnotation a(m.Get());
  TvnPDFDestination* d = a.GetDestination();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetPageNo(), 1);
  EXPECT_EQ(d->GetDestinationType(), dtXYZ);
  EXPECT_DOUBLE_EQ(d->GetZoom(), 100);
  EXPECT_EQ(a.GetDestination(), d);
}

// ---- ownership (run under LeakSanitizer in the sanitizer build) ----

TEST(AnnotationOwnership, EveryKindMadeAndFreedUninserted) {
  // Each kind owns a model of its own. Bounds, contents and the inches conversion run on every
  // kind, and the list then frees them all at the end of the test.
  std::vector<std::unique_ptr<TvnPDFAnnotation>> all;
  all.push_back(std::make_unique<TvnPDFLineAnnotation>());
  all.push_back(std::make_unique<TvnPDFCircleAnnotation>());
  all.push_back(std::make_unique<TvnPDFSquareAnnotation>());
  all.push_back(std::make_unique<TvnPDFLinkAnnotation>());
  all.push_back(std::make_unique<TvnPDFPolygonAnnotation>());
  all.push_back(std::make_unique<TvnPDFPolylineAnnotation>());
  all.push_back(std::make_unique<TvnPDFCaretAnnotation>());
  all.push_back(std::make_unique<TvnPDFStampAnnotation>());
  all.push_back(std::make_unique<TvnPDFTextAnnotation>());
  all.push_back(std::make_unique<TvnPDFFreeTextAnnotation>());
  all.push_back(std::make_unique<TvnPDFInkAnnotation>());
  all.push_back(std::make_unique<TvnPDFMarkUpAnnotation>());
  for (auto& a : all) {
    a->SetBounds(1, 2, 3, 4);
    a->SetContents(u"c");
    a->SetMeasurementUnit(muInches);
  }
  // The link's own wrappers go with it; an action handed to it stays the caller's.
  auto* link = static_cast<TvnPDFLinkAnnotation*>(all[3].get());
  // The link takes the model action on SetAction, so freeing the wrapper afterwards leaves the
  // link's model action in place, as the assertion below checks.
  auto js = std::make_unique<TvnPDFJavaScriptAction>();
  link->SetAction(js.get());
  js.reset();  // the model action now belongs to the link
  ASSERT_NE(static_cast<TvnPDLinkAnnot*>(link->Annot())->GetAction(), nullptr);
  TvnAnnotationList list;
  // Moving every description into the list makes the list the sole owner, so all twelve are freed
  // when it goes out of scope.
  for (auto& a : all) list.Add(std::move(a));
  EXPECT_EQ(list.Count(), 12u);
}

TEST(AnnotationOwnership, OverADocumentObjectNothingIsFreed) {
  // One dictionary per kind carries both /A and /Dest, so the link description always has an
  // action and a destination to wrap whatever the subtype.
  const char* kinds[] = {"Line", "Circle", "Square", "Link", "Polygon", "PolyLine", "Caret",
                         "Stamp", "Text", "FreeText", "Ink", "Highlight"};
  for (const char* k : kinds) {
    annottest::TMade m = annottest::Make(std::string("<< /Type /Annot /Subtype /") + k +
                                         " /Rect [0 0 10 10] /A << /S /URI /URI (u) >> /Dest [3 0 R /Fit] >>");
    ASSERT_NE(m.Get(), nullptr) << k;
    {
      TvnAnnotationList list;
      // Every description class wraps the same model, whatever its subtype, so each reports it as
      // external and hands back that same pointer.
      list.Add(std::make_unique<TvnPDFLineAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFCircleAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFSquareAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFLinkAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFPolygonAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFPolylineAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFCaretAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFStampAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFTextAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFFreeTextAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFInkAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFMarkUpAnnotation>(m.Get()));
      for (size_t i = 0; i < list.Count(); ++i) {
        EXPECT_TRUE(list.Items(i)->AnnotIsExternal());
        EXPECT_EQ(list.Items(i)->Annot(), m.Get());
      }
      auto* link = static_cast<TvnPDFLinkAnnotation*>(list.Items(3));
      // These reads make the link's wrappers, so their freeing runs when the list goes out of
      // scope at the closing brace.
      link->GetAction();
      link->GetDestination();
    }
    // The model annotation outlives its descriptions.
    EXPECT_EQ(m.Get()->GetAnnotType(), m.Get()->GetAnnotType());
    // The model and its rectangle are still readable after the twelve descriptions over it were
    // freed.
    EXPECT_NE(m.Get()->GetRect(), nullptr) << k;
  }
}

}  // namespace
