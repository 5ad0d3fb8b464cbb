/*
 * Tests for the page drawing API, run on in-memory documents built by TWriterTestDoc, where each
 * test calls drawing methods on a page and compares the text they write against expected PDF
 * operators. StreamText, Drawing and ContentsTexts read back a single stream, the page's current
 * drawing stream, or every stream of Contents, and Normalised hides generated opacity-state names
 * so the expected texts stay fixed. The default page is 792 points high, so a top-left y of 20 is
 * written as 792 - 20 = 772, while on Rotate 90 pages the two coordinates are written swapped and
 * not flipped. Further tests cover how overlay and underlay streams wrap the old content, FlipY,
 * point lists shorter than their counts, clipped text, arc splitting and fonts shared between
 * pages.
 */
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../content/writer_test_util.h"
#include "pdf/content/vn_pd_contents.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// TColor keeps red in the low byte and blue in the high byte: the expected texts write kRed as
// "1.0000 0.0000 0.0000" and kBlue as "0.0000 0.0000 1.0000".
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

std::string StreamText(TvnPDBaseObject* AObject) {
  auto* stream = dynamic_cast<TvnPDStream*>(AObject);
  if (!stream || !stream->GetStream()) return "<none>";
  TvnStream* s = stream->GetStream();
  s->SetPosition(0, soBeginning);
  std::string out;
  s->ReadAll(out);
  return out;
}

// What the page's drawing stream holds.
std::string Drawing(TvnPDPage& APage) {
  TvnPDContentStream* cs = APage.CurrentContentStream();
  return cs ? StreamText(cs->BaseObject()) : "<none>";
}

// The drawing with the opacity states' generated names put as /GS.
std::string Normalised(const std::string& AText) {
  // The digits after /PPGS are dropped, so "/PPGS12 gs" becomes "/GS gs". Any other text is copied
  // byte for byte.
  std::string out;
  for (size_t i = 0; i < AText.size();) {
    if (AText.compare(i, 5, "/PPGS") == 0) {
      out += "/GS";
      i += 5;
      while (i < AText.size() && std::isdigit(static_cast<unsigned char>(AText[i]))) ++i;
    } else {
      out += AText[i++];
    }
  }
  return out;
}

using TDraw = std::function<void(TvnPDPage&)>;

// Rotate0 and Rotate90 hold the exact text that Draw must write on a page with that /Rotate.
struct TShapeCase {
  const char* Name;
  TDraw Draw;
  const char* Rotate0;
  const char* Rotate90;
};

// Worked examples from the table: DrawLine(10, 20, 110, 20) writes "10 772 m" on Rotate 0 and "20
// 10 m" on Rotate 90. DrawRectangle(10, 20, 110, 70) becomes "10 722 100 50 re", where 722 = 792 -
// 70 is the bottom edge, 100 is the width and 50 the height.
TEST(PageDrawing, ShapesWriteTheirOperatorsOnRotate0And90) {
  const TPen pen{kRed, 2, psSolid};
  const TBrush brush{kBlue, bsSolid};
  const TShapeCase cases[] = {
      {"line colour", [](TvnPDPage& p) { p.DrawLine(10, 20, 110, 20, 2, kRed); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n/GS gs\r\n2 w\r\n10 772 m\r\n110 772 l\r\nS\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n/GS gs\r\n2 w\r\n20 10 m\r\n20 110 l\r\nS\r\n"},
      {"line pen", [&](TvnPDPage& p) { p.DrawLine(10, 20, 110, 40, &pen); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d /GS gs\r\n10 772 m\r\n110 752 l\r\nS\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d /GS gs\r\n20 10 m\r\n40 110 l\r\nS\r\n"},
      {"rect colour", [](TvnPDPage& p) { p.DrawRectangle(10, 20, 110, 70, 1, kRed, kBlue); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n1 w\r\n10 722 100 50 re\r\nB\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n1 w\r\n20 10 50 100 re\r\nB\r\n"},
      {"rect pen brush", [&](TvnPDPage& p) { p.DrawRectangle(10, 20, 110, 70, &pen, &brush); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n10 722 100 50 re\r\nB\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n20 10 50 100 re\r\nB\r\n"},
      {"ellipse colour", [](TvnPDPage& p) { p.DrawEllipse(100, 100, 50, 25, 1, kRed, kBlue); }, 
       "\r\n100 667 m\r\n127.614237 667 150 678.192881 150 692 c\r\n150 705.807119 127.614237 717 100 717 c\r\n72.385763 717 50 705.807119 50 692 c\r\n50 678.192881 72.385763 667 100 667 c\r\n1 w\r\n/GS gs\r\n1.0000 0.0000 0.0000 RG\r\n0.0000 0.0000 1.0000 rg\r\nB*\r\n",
       "\r\n125 100 m\r\n125 127.614237 113.807119 150 100 150 c\r\n86.192881 150 75 127.614237 75 100 c\r\n75 72.385763 86.192881 50 100 50 c\r\n113.807119 50 125 72.385763 125 100 c\r\n1 w\r\n/GS gs\r\n1.0000 0.0000 0.0000 RG\r\n0.0000 0.0000 1.0000 rg\r\nB*\r\n"},
      {"ellipse none", [](TvnPDPage& p) { p.DrawEllipse(100, 100, 50, 25, 1, clNone, clNone); }, 
       "\r\n100 667 m\r\n127.614237 667 150 678.192881 150 692 c\r\n150 705.807119 127.614237 717 100 717 c\r\n72.385763 717 50 705.807119 50 692 c\r\n50 678.192881 72.385763 667 100 667 c\r\n1 w\r\n/GS gs\r\n1.0000 1.0000 1.0000 RG\r\n1.0000 1.0000 1.0000 rg\r\nS\r\n",
       "\r\n125 100 m\r\n125 127.614237 113.807119 150 100 150 c\r\n86.192881 150 75 127.614237 75 100 c\r\n75 72.385763 86.192881 50 100 50 c\r\n113.807119 50 125 72.385763 125 100 c\r\n1 w\r\n/GS gs\r\n1.0000 1.0000 1.0000 RG\r\n1.0000 1.0000 1.0000 rg\r\nS\r\n"},
      {"polygon regular", [](TvnPDPage& p) { p.DrawPolygon(100, 100, 10, 4, 1, kRed, clNone); }, 
       "\r\n100 697 m\r\n95 692 l\r\n100 687 l\r\n105 692 l\r\n100 697 l\r\n1 w\r\n/GS gs\r\n1.0000 0.0000 0.0000 RG\r\n1.0000 1.0000 1.0000 rg\r\nS\r\n",
       "\r\n95 100 m\r\n100 95 l\r\n105 100 l\r\n100 105 l\r\n95 100 l\r\n1 w\r\n/GS gs\r\n1.0000 0.0000 0.0000 RG\r\n1.0000 1.0000 1.0000 rg\r\nS\r\n"},
      {"polygon points", [&](TvnPDPage& p) { p.DrawPolygon(TPDPoints{{10, 10}, {50, 10}, {30, 40}}, 9, &pen, &brush); }, 
       "\r\n10 782 m\r\n50 782 l\r\n30 752 l\r\n10 782 l\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\nB*\r\n",
       "\r\n10 10 m\r\n10 50 l\r\n40 30 l\r\n10 10 l\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\nB*\r\n"},
      {"polyline", [&](TvnPDPage& p) { p.DrawPolyline(&pen, nullptr, TPDPoints{{10, 10}, {50, 10}, {30, 40}}); }, 
       "\r\n10 782 m\r\n50 782 l\r\n30 752 l\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d /GS gs\r\nS\r\n",
       "\r\n10 10 m\r\n10 50 l\r\n40 30 l\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d /GS gs\r\nS\r\n"},
      {"arc full", [&](TvnPDPage& p) { p.DrawArc(0, 0, 100, 50, 100, 25, 100, 25, &pen); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 100 767 m\r\n100 780.807119 77.614237 792 50 792 c\r\n22.385763 792 0 780.807119 0 767 c\r\n0 753.192881 22.385763 742 50 742 c\r\n77.614237 742 100 753.192881 100 767 c\r\nS\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 25 100 m\r\n11.192881 100 0 77.614237 0 50 c\r\n0 22.385763 11.192881 0 25 0 c\r\n38.807119 0 50 22.385763 50 50 c\r\n50 77.614237 38.807119 100 25 100 c\r\nS\r\n"},
      {"chord", [&](TvnPDPage& p) { p.DrawChord(0, 0, 100, 100, 100, 50, 50, 0, &pen, &brush); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n100 742 m\r\n100 769.614237 77.614237 792 50 792 c\r\n100 742 l\r\nB*\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n50 100 m\r\n22.385763 100 0 77.614237 0 50 c\r\n50 100 l\r\nB*\r\n"},
      {"pie", [&](TvnPDPage& p) { p.DrawPie(0, 0, 100, 100, 100, 50, 50, 0, &pen, &brush); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n100 742 m\r\n50 742 l\r\n100 742 m\r\n100 769.614237 77.614237 792 50 792 c\r\n50 742 l\r\nB*\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n50 100 m\r\n50 50 l\r\n50 100 m\r\n22.385763 100 0 77.614237 0 50 c\r\n50 50 l\r\nB*\r\n"},
      {"roundrect", [&](TvnPDPage& p) { p.DrawRoundRect(10, 10, 110, 30, 10, 50, &pen, &brush); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n15 782 m\r\n105 782 l\r\n107.761424 782 110 777.29899 110 771.5 c\r\n110 772.5 l\r\n110 766.70101 107.761424 762 105 762 c\r\n15 762 l\r\n12.238576 762 10 766.70101 10 772.5 c\r\n10 771.5 l\r\n10 777.29899 12.238576 782 15 782 c\r\nB*\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0.0000 0.0000 1.0000 rg\r\n/GS gs\r\n10 15 m\r\n10 105 l\r\n10 107.761424 14.70101 110 20.5 110 c\r\n19.5 110 l\r\n25.29899 110 30 107.761424 30 105 c\r\n30 15 l\r\n30 12.238576 25.29899 10 19.5 10 c\r\n20.5 10 l\r\n14.70101 10 10 12.238576 10 15 c\r\nB*\r\n"},
      {"polybezier", [&](TvnPDPage& p) { p.DrawPolyBezier(TPDPoints{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, &pen); }, 
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0 792 m\r\n1 791 2 790 3 789 c\r\nS\r\n",
       "\r\n1.0000 0.0000 0.0000 RG\r\n2 w\r\n[]0 d 0 0 m\r\n1 1 2 2 3 3 c\r\nS\r\n"},
  };
  // A fresh document for each case and rotation, so nothing written by one case shows up in the
  // text checked for the next.
  for (const auto& c : cases) {
    for (int rot : {0, 90}) {
      SCOPED_TRACE(std::string(c.Name) + " at Rotate " + std::to_string(rot));
      TWriterPage page;
      page.Rotate = rot;
      TWriterTestDoc doc({page});
      c.Draw(*doc.Page(0));
      // The expected texts differ in the order of colour, width and gs operators between the
      // colour-value and pen/brush overloads, so both forms are checked separately.
      EXPECT_EQ(Normalised(Drawing(*doc.Page(0))), rot == 0 ? c.Rotate0 : c.Rotate90);
    }
  }
}

// The data of every stream of the page's Contents, in order.
std::vector<std::string> ContentsTexts(TWriterTestDoc& ADoc, int APage) {
  // Contents is either one stream or an array of references. Array entries are resolved by object
  // number through the base document before their data is read.
  std::vector<std::string> out;
  TvnPDDictionary* d = ADoc.Page(APage)->GetDict();
  TvnPDBaseObject* c = d->LookUp("Contents");
  auto* a = dynamic_cast<TvnPDArray*>(c);
  if (!a) return {StreamText(c)};
  for (size_t i = 0; i < a->GetLength(); ++i) out.push_back(StreamText(ADoc.BaseDoc().GetObject(a->Get(i)->GetObjNumber())));
  return out;
}

// With no prior content, SetRenderMode still yields five streams. For overlay the new drawing
// stream is the fourth, after an empty q/Q pair. For underlay it is the second, ahead of that
// pair.
TEST(PageDrawing, OverlayAndUnderlayWrapTheOldContent) {
  using V = std::vector<std::string>;
  {
    TWriterTestDoc doc({TWriterPage{}});
    doc.Page(0)->SetRenderMode(rmOverLay);
    EXPECT_EQ(ContentsTexts(doc, 0), (V{"q\r\n", "Q\r\n", "q\r\n", "\r\n", "Q\r\n"}));
  }
  {
    TWriterTestDoc doc({TWriterPage{}});
    doc.Page(0)->SetRenderMode(rmUnderLay);
    EXPECT_EQ(ContentsTexts(doc, 0), (V{"q\r\n", "\r\n", "Q\r\n", "q\r\n", "Q\r\n"}));
  }
  for (TRenderMode mode : {rmOverLay, rmUnderLay}) {
    // One old stream: the contents become an array around it.
    TWriterTestDoc doc({TWriterPage{}});
    // Writes "n" as the page's existing content before the mode is set, so the wrapping of one old
    // stream can be checked.
    doc.Writer(0).EndPath();
    TvnPDPage& page = *doc.Page(0);
    page.SetRenderMode(mode);
    page.FillPath();
    // Overlay puts the old "n" first and the new "f" after it. Underlay reverses them, so the new
    // fill is painted before the old content.
    const V overlay{"q\r\n", "n\r\n", "Q\r\n", "q\r\n", "\r\nf\r\n", "Q\r\n"};
    const V underlay{"q\r\n", "\r\nf\r\n", "Q\r\n", "q\r\n", "n\r\n", "Q\r\n"};
    EXPECT_EQ(ContentsTexts(doc, 0), mode == rmOverLay ? overlay : underlay);
    // The Length follows what was written.
    auto* s = dynamic_cast<TvnPDStream*>(page.CurrentContentStream()->BaseObject());
    // Length is 5, the byte count of "\r\nf\r\n" in the drawing stream.
    EXPECT_EQ(dynamic_cast<TvnPDInteger*>(s->GetDict()->LookUp("Length"))->GetValue(), 5);
    // The saved file carries the wrapping.
  }
}

// The second SetRenderMode (underlay) puts its own q/f/Q in front, then wraps all five earlier
// streams in one further outer q ... Q pair.
TEST(PageDrawing, EverySetRenderModeStartsAFurtherStream) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDPage& page = *doc.Page(0);
  page.SetRenderMode(rmOverLay);
  page.StrokePath();
  page.SetRenderMode(rmUnderLay);
  page.FillPath();
  EXPECT_EQ(ContentsTexts(doc, 0), (std::vector<std::string>{"q\r\n", "\r\nf\r\n", "Q\r\n", "q\r\n", "q\r\n", "Q\r\n",
                                                              "q\r\n", "\r\nS\r\n", "Q\r\n", "Q\r\n"}));
}

// Drawing without SetRenderMode lays out the streams as overlay does. Pen width 3 and MoveTo(0, 0)
// land in the fourth stream as "3 w" and "0 792 m".
TEST(PageDrawing, PrimitivesBeforeSetRenderModeStartAnOverlay) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDPage& page = *doc.Page(0);
  page.SetPenWidth(3);
  page.MoveTo(0, 0);
  EXPECT_EQ(ContentsTexts(doc, 0), (std::vector<std::string>{"q\r\n", "Q\r\n", "q\r\n", "\r\n3 w\r\n0 792 m\r\n", "Q\r\n"}));
}

// FlipY subtracts from the shown height. Rotate 0 gives 792 - 92 = 700. Rotate 90 and 270 use the
// 612 width, so 612 - 12 = 600. A media box with zero height falls back to 792, so 792 - 50 = 742.
// The crop box from 100 to 500 is 400 high, so 400 - 100 = 300.
TEST(PageDrawing, FlipYUsesTheShownHeight) {
  TWriterPage r0, r90, r270, flat, cropped;
  r90.Rotate = 90;
  r270.Rotate = 270;
  flat.MediaBox = "0 0 612 0";
  cropped.CropBox = "0 100 300 500";
  TWriterTestDoc doc({r0, r90, r270, flat, cropped});
  EXPECT_EQ(doc.Page(0)->FlipY(92), 700);
  EXPECT_EQ(doc.Page(1)->FlipY(12), 600);
  EXPECT_EQ(doc.Page(2)->FlipY(12), 600);
  // An empty media box reads as US letter.
  EXPECT_EQ(doc.Page(3)->FlipY(50), 742);
  EXPECT_EQ(doc.Page(4)->FlipY(100), 300);
  // Below the page: folded back, never negative.
  EXPECT_EQ(doc.Page(0)->FlipY(800), 8);
}

// Each drawing call below gets its own page, so every expected text holds that call alone.
TEST(PageDrawing, PointListsAreReadOnlyAsFarAsTheirPointsGo) {
  TWriterTestDoc doc({TWriterPage{}, TWriterPage{}, TWriterPage{}, TWriterPage{}});
  // PolyDraw: 6 2 4 with a curve short of points, an unknown code skipped.
  TvnPolyDrawItem item;
  // Nine counted points and nine codes but only eight points. Point 0 starts the path and point 1
  // is a line. The code 99 at point 2 writes nothing, and points 3 to 5 form one curve. Nothing is
  // written from point 6 on, where the curve code at point 7 is left without enough points.
  item.FNoPoints = 9;  // more than given
  item.FOperations = {6, 2, 99, 4, 0, 0, 5, 4, 0};
  item.FPoints = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
  doc.Page(0)->PolyDraw(item);
  EXPECT_EQ(Drawing(*doc.Page(0)), "\r\n0 792 m\r\n1 791 l\r\n3 789 4 788 5 787 c\r\nS\r\n");
  // A polygon of 9 sides over 2 points draws those two.
  doc.Page(1)->DrawPolygon(TPDPoints{{0, 0}, {10, 0}}, 9, 1, 0, clNone);
  EXPECT_EQ(Normalised(Drawing(*doc.Page(1))),
            "\r\n0 792 m\r\n10 792 l\r\n0 792 l\r\n1 w\r\n/GS gs\r\n0.0000 0.0000 0.0000 RG\r\n1.0000 1.0000 1.0000 "
            "rg\r\nS\r\n");
  // Polygons whose counts pass the points end at the last point.
  TvnPolyPolygonItem poly;
  // Counts 2 and 5 over three points. The first polygon is (0,0) and (1,0), closed back to (0,0).
  // The second only gets (2,0), written as a move and a line to itself.
  poly.SetNoPoly(2);
  poly.FNoPoints = {2, 5};
  poly.FPoints = {{0, 0}, {1, 0}, {2, 0}};
  poly.SetPen(TPen{0, 1, psSolid});
  poly.SetBrush(TBrush{0xFFFFFF, bsClear});
  doc.Page(2)->DrawPolyPolygon(poly);
  EXPECT_EQ(Drawing(*doc.Page(2)),
            "\r\n0 792 m\r\n1 792 l\r\n0 792 l\r\n2 792 m\r\n2 792 l\r\n0.0000 0.0000 0.0000 RG\r\n1 w\r\n[]0 d "
            "1.0000 1.0000 1.0000 rg\r\nS\r\n");
  // Asking for a point past the list gives an X of 0.
  EXPECT_EQ(poly.GetPoints(5).X, 0);
  // A figure claiming more points than it holds.
  TvnPolyShapeItem shapes;
  TvnPolyShape shape;
  shape.Pen = TPen{0, 1, psSolid};
  shape.Points = {{0, 0}, {5, 5}};
  // Seven claimed points over two: the figure draws (0,0) and (5,5), and with the closing flag
  // passed as true it returns to (0,0).
  shape.Count = 7;
  shapes.Shapes().push_back(shape);
  doc.Page(3)->DrawPolyPolyline(shapes, true);
  EXPECT_EQ(Drawing(*doc.Page(3)),
            "\r\n1 w\r\n0.0000 0.0000 0.0000 RG\r\n[]0 d 0 792 m\r\n5 787 l\r\n0 792 l\r\nS\r\n");
}

// The rectangle is passed as a const argument and is checked to be unchanged afterwards. The clip
// is written as "q ... re W n" with its y flipped to 692 = 792 - 100. Parentheses and backslashes
// in the text are escaped with a backslash inside the literal string.
TEST(PageDrawing, ClippedTextLeavesTheCallersRectangleAndEscapesText) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDPage& page = *doc.Page(0);
  const TvnPDRect clip(10, 20, 200, 100);
  page.TextOut(u"a(b)c\\", vnFont::TvnFont("Helvetica", 12, 0, 0), 10, 50, clip, wmHorizontal, 0);
  EXPECT_EQ(clip.Top(), 20);
  EXPECT_EQ(clip.Bottom(), 100);
  const std::string text = Drawing(page);
  EXPECT_NE(text.find("q 10 692 200 100 re W n"), std::string::npos) << text;
  EXPECT_NE(text.find("(a\\(b\\)c\\\\)"), std::string::npos) << text;
}

TEST(PageDrawing, ArcsSplitIntoQuarterTurnsAndARest) {
  // Counts the curve operators by finding each " c\r\n" after the previous match.
  auto curves = [](const std::string& AText) {
    size_t n = 0;
    for (size_t at = AText.find(" c\r\n"); at != std::string::npos; at = AText.find(" c\r\n", at + 1)) ++n;
    return n;
  };
  TWriterTestDoc doc({TWriterPage{}, TWriterPage{}});
  const TPen pen;
  // From 0 degrees (right) to 100 degrees: one quarter and ten degrees.
  const double a = 100 * 0.017453292519943295;
  doc.Page(0)->DrawArc(0, 0, 100, 100, 100, 50, 50 + 50 * std::cos(a), 50 - 50 * std::sin(a), &pen);
  EXPECT_EQ(curves(Drawing(*doc.Page(0))), 2u);
  // The same start and end: a full turn.
  doc.Page(1)->DrawArc(0, 0, 100, 100, 100, 50, 100, 50, &pen);
  EXPECT_EQ(curves(Drawing(*doc.Page(1))), 4u);
}

TEST(PageDrawing, TextOnTwoPagesSharesTheDocumentsFonts) {
  TWriterTestDoc doc({TWriterPage{}, TWriterPage{}});
  const vnFont::TvnFont arial("Arial", 12, 0, 0x0000FF);
  doc.Page(0)->UniCodeTextOut(u"\u0395\u03BB", arial, 10, 10, wmHorizontal, 0);
  doc.Page(1)->UniCodeTextOut(u"\u0395\u03BB", arial, 10, 10, wmHorizontal, 0);
  // Both pages' content streams point at the document's one writer-font set rather than each
  // holding its own.
  EXPECT_EQ(doc.Page(0)->CurrentContentStream()->WriterFonts(), doc.Doc().GetWriterFonts());
  EXPECT_EQ(doc.Page(1)->CurrentContentStream()->WriterFonts(), doc.Doc().GetWriterFonts());
  // The font's colour is the fill.
  EXPECT_EQ(Drawing(*doc.Page(0)).rfind("\r\n1.0000 0.0000 0.0000 rg\r\n", 0), 0u);
}

TEST(PageDrawing, TextFormsThatWriteNoText) {
  TWriterTestDoc doc({TWriterPage{}, TWriterPage{}});
  const vnFont::TvnFont arial("Arial", 12, 0, 0xFF0000);
  doc.Page(0)->TextOutU(u"x", arial, 10, 10, wmHorizontal, 0);
  // TextOutU writes only the font's fill colour (0xFF0000 gives "0.0000 0.0000 1.0000 rg") and no
  // text operators.
  EXPECT_EQ(Drawing(*doc.Page(0)), "\r\n0.0000 0.0000 1.0000 rg\r\n");
  doc.Page(1)->TextOut(u"x", TvnPDRect(0, 0, 100, 100), 10, 10, arial, true, false, 0, 0, wmHorizontal, haCenter,
                       vaTop, 0);
  // This overload leaves nothing but the stream's opening line break.
  EXPECT_EQ(Drawing(*doc.Page(1)), "\r\n");
}

TEST(PageDrawing, EmptyTextHasNoWidth) {
  // An empty string measures zero wide, while "Hello" in the same font measures more than zero.
  EXPECT_EQ(GetFontTextExtent("", vnFont::TvnFont("Arial", 12, 0, 0)).Width, 0);
  EXPECT_GT(GetFontTextExtent("Hello", vnFont::TvnFont("Arial", 12, 0, 0)).Width, 0);
}

}  // namespace
