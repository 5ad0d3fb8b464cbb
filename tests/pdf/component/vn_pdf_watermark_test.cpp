// Watermark templates and their stamping: template defaults and image
// copies, line splitting, the position tables, page and custom variables,
// what each shape writes on the page, images, composites (nesting and
// self-reference) and the range errors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pdf/component/vn_image_encoders.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_watermark.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

using pdftest::BuildPdf;

namespace {

class TTestDocument : public TvnPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

// APages pages of 200 x 300 points, each with a one-operator content stream.
std::string Pages(int APages, int ARotate = 0) {
  // The references assume the objects in list order: the catalog points at 2 0 R, page i at 3 + 2i
  // and its stream at 4 + 2i. For example, three pages give kids "3 0 R 5 0 R 7 0 R ".
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < APages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages) +
                    " /MediaBox [0 0 200 300] >>");
  for (int i = 0; i < APages; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /Rotate " + std::to_string(ARotate) + " /Contents " +
                      std::to_string(4 + 2 * i) + " 0 R >>");
    // Each page's own content is the bare word ORIGINAL (8 bytes, matching /Length), so tests can
    // find it and compare its position with what a stamp wrote.
    objects.push_back("<< /Length 8 >>\nstream\nORIGINAL\nendstream");
  }
  return BuildPdf(objects);
}

// ASSERT_TRUE in a void helper returns only from Load, so a failed load does not stop the calling
// test by itself.
void Load(TTestDocument& ADoc, const std::string& APdf) { ASSERT_TRUE(ADoc.LoadFromStream(APdf, "")); }

// Gives an empty string for anything that is not a stream or has no data. It rewinds first so each
// call reads the whole stream, even after an earlier read.
std::string StreamText(TvnPDBaseObject* AObject) {
  auto* stream = dynamic_cast<TvnPDStream*>(AObject);
  if (!stream || !stream->GetStream()) return {};
  TvnStream* s = stream->GetStream();
  s->SetPosition(0, soBeginning);
  std::string out;
  s->ReadAll(out);
  return out;
}

// The page's content streams in /Contents order.
std::vector<std::string> Contents(TTestDocument& ADoc, int APage) {
  TvnPDPage* page = ADoc.PDDoc()->GetPage(APage);
  std::vector<std::string> out;
  TvnPDBaseObject* contents = page->GetDict()->LookUp("Contents");
  // After stamping, /Contents may be an array of streams rather than one stream. A page with no
  // /Contents entry gives an empty vector.
  if (auto* array = dynamic_cast<TvnPDArray*>(contents)) {
    for (size_t i = 0; i < array->GetLength(); ++i) out.push_back(StreamText(array->Get(i)));
  } else if (contents) {
    out.push_back(StreamText(contents));
  }
  return out;
}

// The page's content streams joined, in /Contents order.
std::string All(TTestDocument& ADoc, int APage) {
  std::string all;
  // Each stream ends with "|". A lower find() index in the joined text therefore means an earlier
  // stream in /Contents, which is how tests tell under from over.
  for (const std::string& s : Contents(ADoc, APage)) all += s + "|";
  return all;
}

// What the last stamping wrote on the page.
std::string Drawing(TTestDocument& ADoc, int APage) {
  // Relies on the page's current content stream being the one the last stamp wrote. It returns
  // empty when the page has none.
  TvnPDContentStream* cs = ADoc.PDDoc()->GetPage(APage)->CurrentContentStream();
  return cs ? StreamText(cs->BaseObject()) : std::string();
}

// The numbers of every "x y m" and "x y l" in AText, in order.
std::vector<std::pair<double, double>> PathPoints(const std::string& AText) {
  std::vector<std::pair<double, double>> out;
  // Only the two operands of an m or l operator followed by CRLF match. Curve operands before "c"
  // and other numbers are skipped.
  const std::regex re(R"((-?[0-9.]+) (-?[0-9.]+) [ml]\r\n)");
  for (auto it = std::sregex_iterator(AText.begin(), AText.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return out;
}

// Every channel of every pixel is AGrey, so the bitmap is a solid grey of AWidth x AHeight.
std::string Bmp(int AWidth, int AHeight, uint8_t AGrey) {
  TvnRgbImage image;
  image.Width = AWidth;
  image.Height = AHeight;
  image.Pixels.assign(static_cast<size_t>(AWidth) * AHeight * 3, AGrey);
  std::string out;
  EncodeBmp(image, pf24bit, false, [&](const char* d, size_t n) { out.append(d, n); });
  return out;
}

std::string Jpeg(int AWidth, int AHeight) {
  TvnRgbImage image;
  image.Width = AWidth;
  image.Height = AHeight;
  image.Pixels.assign(static_cast<size_t>(AWidth) * AHeight * 3, 200);
  std::string out;
  // Quality 90 is lossy, which is why the sample check later allows a small error around 200.
  EncodeJpeg(image, jf24Bit, 90, [&](const char* d, size_t n) { out.append(d, n); });
  return out;
}

// A graphic that reports itself as a PNG, with a 1 x 1 size and no bitmap data. It is used to
// check that SetImage refuses it and keeps the image it already held.
class TPngGraphic : public TvnGraphic {
 public:
  const char* ClassName() const override { return "TPngImage"; }
  int32_t Width() const override { return 1; }
  int32_t Height() const override { return 1; }
  std::string ToBitmapFile() const override { return {}; }
};

TEST(WatermarkTemplates, DefaultsOfShapesAndImages) {
  TvnRectangleWatermarkTemplate rect;
  TvnCircleWaterMarkTemplate circle;
  // The rectangle and the circle are checked through their shared closed-shape base, so both must
  // start with the same stroke, pen, fill and opacity values.
  for (const TvnClosedShapeWatermark* s : {static_cast<TvnClosedShapeWatermark*>(&rect),
                                           static_cast<TvnClosedShapeWatermark*>(&circle)}) {
    EXPECT_EQ(s->StrokeColor, 0u);
    EXPECT_EQ(s->PenWidth, 1.0);
    EXPECT_EQ(s->OpacityStroke, 100);
    EXPECT_EQ(s->Fillcolor, 0x1FFFFFFFu);
    EXPECT_EQ(s->OpacityFill, 100);
  }
  TvnImageWatermarkTemplate image;
  EXPECT_EQ(image.OpacityFill, 100);
  EXPECT_EQ(image.Width, 0);
  EXPECT_EQ(image.Height, 0);
  EXPECT_EQ(image.Image(), nullptr);
  TvnTextWatermarkTemplate text;
  EXPECT_EQ(text.HorizPos, hpCustom);
  EXPECT_EQ(text.VertPos, vpCustom);
  EXPECT_FALSE(text.Overlay);
  EXPECT_EQ(text.OpacityStroke, 100);
}

TEST(WatermarkTemplates, ImageCopiesAndRefusals) {
  TvnImageWatermarkTemplate t;
  TvnBitmapGraphic first(Bmp(4, 3, 10)), second(Bmp(5, 2, 20));
  t.SetImage(&first);
  t.SetImage(&second);
  ASSERT_NE(t.Image(), nullptr);
  EXPECT_NE(t.Image(), &second);  // a copy
  EXPECT_EQ(t.Image()->ToBitmapFile(), second.ToBitmapFile());
  EXPECT_EQ(t.Image()->Width(), 5);

  TPngGraphic png;
  try {
    t.SetImage(&png);
    FAIL() << "a PNG image was taken";
  } catch (const EUnsupportedImageError& e) {
    EXPECT_STREQ(e.what(), "Unsupported image format (TPngImage)");
  }
  EXPECT_EQ(t.Image()->ToBitmapFile(), second.ToBitmapFile());

  TvnJPEGGraphic jpeg(Jpeg(16, 8));
  EXPECT_EQ(jpeg.Width(), 16);
  EXPECT_EQ(jpeg.Height(), 8);
  t.SetImage(&jpeg);
  // A JPEG graphic is accepted, and the stored copy keeps the JPEG class name.
  EXPECT_STREQ(t.Image()->ClassName(), "TJPEGImage");
}

// SetFont copies the font, so later edits to the caller's font do not reach the template. A
// composite only refers to the templates it lists.
TEST(WatermarkTemplates, FontIsCopiedAndCompositesDoNotOwn) {
  TvnTextWatermarkTemplate t;
  vnFont::TvnFont font("Courier New", 30, vnFont::fsBold, 0x123456);
  t.SetFont(font);
  font.SetSize(5);
  font.SetName("Times");
  EXPECT_EQ(t.Font().GetSize(), 30);
  EXPECT_EQ(t.Font().GetName(), "Courier New");

  TvnLineWatermarkTemplate line;
  {
    TvnCompositeWatermarkTemplate composite;
    // AddWatermark returns the new entry's index, counting from 0.
    EXPECT_EQ(composite.AddWatermark(&line), 0);
    EXPECT_EQ(composite.AddWatermark(&t), 1);
    EXPECT_EQ(composite.Count(), 2);
    composite.SetWatermarkAt(0, &t);
    EXPECT_EQ(composite.GetWatermarkAt(0), &t);
    // Index 2 equals Count() and -1 is negative; both are outside 0..Count()-1 and throw
    // EListError.
    EXPECT_THROW(composite.GetWatermarkAt(2), EListError);
    EXPECT_THROW(composite.SetWatermarkAt(-1, &t), EListError);
  }
  // The composite has been destroyed by now, and the line template is still the caller's to use.
  line.PenWidth = 3;  // still the caller's
  EXPECT_EQ(line.PenWidth, 3);
}

TEST(WatermarkText, SplitTextLines) {
  struct TCase {
    std::string Text;
    std::vector<std::string> Lines;
    bool Break;
  } cases[] = {
      {"", {}, false},
      {"one", {"one"}, false},
      {"a\r\nb", {"a", "b"}, true},
      {"a\nb", {"a", "b"}, true},
      {"a\rb", {"a", "b"}, true},
      {"a\n", {"a", ""}, true},  // a final break counts one more line
      {"\r\n\r\n", {"", "", ""}, true},
      {"a\r\rb", {"a", "", "b"}, true},
  };
  // hadBreak starts as the opposite of the expected value, so each case proves SplitTextLines
  // writes it whichever way it goes. Two CRs in a row count as two breaks, not one CRLF.
  for (const TCase& c : cases) {
    bool hadBreak = !c.Break;
    EXPECT_EQ(SplitTextLines(c.Text, hadBreak), c.Lines) << c.Text;
    EXPECT_EQ(hadBreak, c.Break) << c.Text;
  }
}

TEST(WatermarkText, CalcPositionTables) {
  // A 600 x 800 page and a text block 90 wide and 20 high; each expected position is written in
  // terms of these four values.
  const double W = 600, H = 800, Wd = 90, Ht = 20;
  struct TCase {
    TvnHorizontalPosition HPos;
    TvnVerticalPosition VPos;
    int32_t Angle;
    double X, Y;
  } cases[] = {
      {hpLeft, vpTop, 0, 0, 0},
      {hpLeft, vpTop, 45, 2 * Ht, 2.8 * Ht},
      {hpLeft, vpTop, -30, 2 * Ht, 2.8 * Ht},
      {hpLeft, vpTop, 120, 1.4 * Wd, -Ht},
      {hpLeft, vpTop, 200, Ht, -Ht},
      {hpLeft, vpTop, 300, 0, 0},
      {hpCenter, vpMiddle, 0, W / 2 - Wd / 2, H / 2 - Ht / 2},
      {hpCenter, vpMiddle, 45, W / 2 - Wd / 4.5, H / 2 + Ht / 2},
      {hpCenter, vpMiddle, 90, W / 2 - Ht / 4, H / 2 + Ht / 2},
      {hpCenter, vpMiddle, 180, W / 2 + Wd / 2, H / 2 - Ht},
      {hpCenter, vpMiddle, 270, W / 2 + Ht / 2, H / 2 - Wd},
      {hpCenter, vpMiddle, 200, W / 2 - Wd / 2, H / 2 - Ht / 2},
      {hpCenter, vpMiddle, 360, W / 2 - Wd / 2, H / 2 - Ht / 2},
      {hpRight, vpBottom, 0, W - Wd, H - Ht},
      {hpRight, vpBottom, 60, W - Ht, H - Ht},
      {hpRight, vpBottom, 150, W, H - Ht},
      {hpRight, vpBottom, 270, W, -Ht},
      {hpRight, vpBottom, 250, W, H - Ht},
      {hpRight, vpBottom, 271, W - Wd, H - Ht},
  };
  // Several angles share a result. At left/top, 45 and -30 match, and 300 falls back to (0, 0). At
  // centre/middle, 200 and 360 give the 0-degree result. At right/bottom, 271 gives the 0-degree
  // result and 250 the 150-degree one.
  for (const TCase& c : cases) {
    TvnTextWatermarkTemplate t;
    t.HorizPos = c.HPos;
    t.VertPos = c.VPos;
    double x = -1, y = -1;
    // x and y start at -1 so a result the call failed to write would show.
    t.CalcPosition(W, H, x, y, Wd, Ht, muPoints, c.Angle);
    EXPECT_DOUBLE_EQ(x, c.X) << c.HPos << " " << c.Angle;
    EXPECT_DOUBLE_EQ(y, c.Y) << c.VPos << " " << c.Angle;
  }
  // Custom positions come from the template, converted from the unit.
  TvnTextWatermarkTemplate t;
  t.X = 1;
  t.Y = 2;
  double x = 0, y = 0;
  // Custom positions ignore the page size and the 45-degree angle. One inch is 72 points, so (1,
  // 2) inches become (72, 144).
  t.CalcPosition(W, H, x, y, Wd, Ht, muInches, 45);
  EXPECT_DOUBLE_EQ(x, 72);
  EXPECT_DOUBLE_EQ(y, 144);
}

TEST(WatermarkText, VariablesAndHandler) {
  TTestDocument doc;
  Load(doc, Pages(5));
  // Variable names match in any case. TotPage gives the page count (5) and PageNo the page passed
  // in.
  EXPECT_EQ(doc.ReplaceVariables(u"Page <%PageNo%> of <%totpage%>", 2), u"Page 2 of 5");
  EXPECT_EQ(doc.ReplaceVariables(u"Page <%PAGENO%> of <%TotPage%>", 3), u"Page 3 of 5");
  EXPECT_EQ(doc.ReplaceVariables(u"", 3), u"");
  // Without a handler other variables stay.
  EXPECT_EQ(doc.ReplaceVariables(u"<%Dept%> <%%>", 1), u"<%Dept%> <%%>");
  // The date variables take their fixed forms.
  const std::u16string date = doc.ReplaceVariables(u"<%ShortDate%>|<%LongTime%>", 1);
  // The clock decides the values, so only the forms are checked: ShortDate as yyyy-mm-dd and
  // LongTime as hh:mm:ss.
  EXPECT_TRUE(std::regex_match(std::string(date.begin(), date.end()),
                               std::regex(R"(\d{4}-\d\d-\d\d\|\d\d:\d\d:\d\d)")));

  std::vector<std::pair<std::u16string, int32_t>> calls;
  doc.OnCalcVariables = [&](TvnCustomPDFDocument* ASender, const std::u16string& AName, std::u16string& AValue,
                            int32_t APage) {
    EXPECT_EQ(ASender, &doc);
    // The handler always receives an empty value to fill.
    EXPECT_TRUE(AValue.empty());
    calls.push_back({AName, APage});
    AValue = u"Sales";
  };
  EXPECT_EQ(doc.ReplaceVariables(u"<%Dept%>/<%DEPT%> <%%> <%PageNo%>", 4), u"Sales/Sales <%%> 4");
  // Dept appears twice in different cases but the handler runs once, so its value is reused for
  // that name. The empty name <%%> and the built-in PageNo never reach the handler.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, u"Dept");
  EXPECT_EQ(calls[0].second, 4);

  // A handler whose value holds the variable twice would double the text
  // on every call: the scan ends.
  doc.OnCalcVariables = [](TvnCustomPDFDocument*, const std::u16string& AName, std::u16string& AValue, int32_t) {
    AValue = u"<%" + AName + u"%><%" + AName + u"%>";
  };
  const std::u16string grown = doc.ReplaceVariables(u"<%x%>", 1);
  // The bound of 2 x 2^20 + 16 code units is all the test requires, so any point at which the scan
  // stops below it passes.
  EXPECT_LE(grown.size(), 2u * (size_t(1) << 20) + 16);
}

TEST(WatermarkStamp, TextShowsPageNumbersOnTheRange) {
  TTestDocument doc;
  Load(doc, Pages(5));
  TvnTextWatermarkTemplate t;
  t.Text = u"Page <%PageNo%> of <%totpage%>";
  t.Overlay = true;
  // Only pages 2 and 3 are in the range. Pages 1 and 4 keep their single stream, and each stamped
  // page shows its own number of the five.
  doc.InsertWatermark(&t, "2-3");
  EXPECT_EQ(Contents(doc, 1).size(), 1u);
  for (int page : {2, 3}) {
    const std::string all = All(doc, page);
    const size_t text = all.find("(Page " + std::to_string(page) + " of 5) Tj");
    EXPECT_NE(text, std::string::npos) << all;
    // Overlay makes the stamped stream come after the page's content.
    EXPECT_LT(all.find("ORIGINAL"), text);  // over the content
  }
  EXPECT_EQ(Contents(doc, 4).size(), 1u);
}

TEST(WatermarkStamp, TextUnderAndCentred) {
  TTestDocument doc;
  Load(doc, Pages(1));
  // Points make the Td operands directly comparable with the 200-point page width.
  doc.SetMeasurementUnit(muPoints);
  TvnTextWatermarkTemplate t;
  t.Text = u"AB";
  t.HorizPos = hpCenter;
  t.VertPos = vpMiddle;
  doc.InsertWatermark(&t);
  const std::string all = All(doc, 1);
  // Under: the new stream comes before the page's own content.
  ASSERT_NE(all.find("(AB) Tj"), std::string::npos) << all;
  EXPECT_LT(all.find("(AB) Tj"), all.find("ORIGINAL"));
  // Centred: the line starts left of the middle by half its width.
  std::smatch m;
  std::regex_search(all, m, std::regex(R"((-?[0-9.]+) (-?[0-9.]+) Td)"));
  ASSERT_FALSE(m.empty()) << all;
  const double x = std::stod(m[1]);
  // The middle of the page is x = 100. The bounds require the line to start left of it by less
  // than 20 points, which fits a text narrower than 40 points.
  EXPECT_LT(x, 100);
  EXPECT_GT(x, 80);
}

// Each case builds a fresh template, stamps it on a new one-page document, and then looks for
// required and forbidden operator strings in what was drawn.
TEST(WatermarkStamp, ShapesFollowTheColourRules) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TvnWatermarkTemplate>()> Make;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  } cases[] = {
      {"rectangle without fill is still filled",
       [] {
         auto t = std::make_unique<TvnRectangleWatermarkTemplate>();
         // The fill colour is left at its default, and the rectangle is still expected to write a
         // white rg and to fill and stroke with B.
         t->InitialPoint = {10, 20};
         t->EndPoint = {110, 70};
         return t;
       },
       {"1.0000 1.0000 1.0000 rg", " re\r\nB\r\n"},
       {}},
      {"circle without fill is stroked",
       [] {
         auto t = std::make_unique<TvnCircleWaterMarkTemplate>();
         t->Center = {100, 100};
         t->Radius = 20;
         return t;
       },
       {"\r\nS\r\n", " c\r\n"},
       {"B*", "\r\nf*"}},
      {"circle with neither colour is stroked",
       [] {
         auto t = std::make_unique<TvnCircleWaterMarkTemplate>();
         t->Center = {100, 100};
         t->Radius = 20;
         // Even with the stroke colour set to kWatermarkNoColor, the circle is stroked with S
         // rather than filled.
         t->StrokeColor = kWatermarkNoColor;
         return t;
       },
       {"\r\nS\r\n"},
       {"B*"}},
      {"ellipse with both colours fills and strokes even-odd",
       [] {
         auto t = std::make_unique<TvnEllipseWaterMarkTemplate>();
         t->Center = {100, 100};
         t->MajorRadius = 50;
         t->MinorRadius = 25;
         // The fill 0x0000FF is written as "1 0 0 rg", so the lowest byte is taken as red.
         t->Fillcolor = 0x0000FF;
         return t;
       },
       {"1.0000 0.0000 0.0000 rg", "B*"},
       {}},
      {"ellipse with only a fill is filled",
       [] {
         auto t = std::make_unique<TvnEllipseWaterMarkTemplate>();
         t->Center = {100, 100};
         t->MajorRadius = 50;
         t->MinorRadius = 25;
         t->Fillcolor = 0x00FF00;
         t->StrokeColor = kWatermarkNoColor;
         return t;
       },
       {"f*"},
       {"B*", "\r\nS\r\n"}},
      {"line",
       [] {
         auto t = std::make_unique<TvnLineWatermarkTemplate>();
         t->InitialPoint = {10, 10};
         // PDF y runs upwards on a 300-point page, so y = 10 is written as 290 while x stays the
         // same.
         t->EndPoint = {50, 10};
         t->PenWidth = 3;
         return t;
       },
       {"10 290 m\r\n", "50 290 l\r\n", "3 w", "\r\nS\r\n"},
       {}},
      {"curve with first control point zero",
       [] {
         auto t = std::make_unique<TvnCurveWaterMarkTemplate>();
         t->InitialPoint = {10, 10};
         t->SecondControlPoint = {30, 40};
         t->EndPoint = {50, 10};
         // Without a first control point, the expected c operator uses the start point (10, 290)
         // in its place.
         return t;
       },
       {"10 290 m\r\n10 290 30 260 50 290 c"},
       {}},
      {"curve with second control point zero",
       [] {
         auto t = std::make_unique<TvnCurveWaterMarkTemplate>();
         t->InitialPoint = {10, 10};
         t->FirstControlPoint = {20, 30};
         t->EndPoint = {50, 10};
         return t;
       },
       {"10 290 m", "20 270 50 290 50 290 c"},
       {}},
  };
  for (const TCase& c : cases) {
    TTestDocument doc;
    Load(doc, Pages(1));
    doc.SetMeasurementUnit(muPoints);
    std::unique_ptr<TvnWatermarkTemplate> t = c.Make();
    doc.InsertWatermark(t.get());
    const std::string drawn = Drawing(doc, 1);
    // Shapes always go over the content.
    const std::string all = All(doc, 1);
    // all.find(drawn) locates the stamped stream inside the joined contents, which must come after
    // ORIGINAL whatever the Overlay flag.
    EXPECT_LT(all.find("ORIGINAL"), all.find(drawn)) << c.Name;
    for (const std::string& s : c.Present) EXPECT_NE(drawn.find(s), std::string::npos) << c.Name << ": " << s << "\n" << drawn;
    for (const std::string& s : c.Absent) EXPECT_EQ(drawn.find(s), std::string::npos) << c.Name << ": " << s << "\n" << drawn;
  }
}

TEST(WatermarkStamp, PolygonVerticesAndDegenerateShapes) {
  TTestDocument doc;
  Load(doc, Pages(1));
  doc.SetMeasurementUnit(muPoints);
  TvnPolygonWatermark square;
  square.Center = {100, 150};
  square.NoOfSides = 4;
  square.SideLength = 100;
  doc.InsertWatermark(&square);
  const auto points = PathPoints(Drawing(doc, 1));
  // Four vertices plus a closing point that repeats the first one give five m/l points.
  ASSERT_EQ(points.size(), 5u);
  // Vertex 0 straight above the centre (user space y upwards: 150 + 50).
  EXPECT_NEAR(points[0].first, 100, 1e-3);
  EXPECT_NEAR(points[0].second, 200, 1e-3);
  for (const auto& [x, y] : points) EXPECT_NEAR(std::hypot(x - 100, y - 150), 50, 1e-3);
  EXPECT_EQ(points.front(), points.back());

  // Fewer than three sides, an image template without an image, a nil
  // template and a base-class template draw nothing.
  const size_t before = Contents(doc, 1).size();
  TvnPolygonWatermark line;
  line.NoOfSides = 2;
  line.SideLength = 10;
  TvnImageWatermarkTemplate empty;
  TvnShapeWatermark base;
  TvnCustomWatermarkTemplate custom;
  for (TvnWatermarkTemplate* t : std::initializer_list<TvnWatermarkTemplate*>{&line, &empty, &base, &custom, nullptr})
    doc.InsertWatermark(t);
  EXPECT_EQ(Contents(doc, 1).size(), before);
}

TEST(WatermarkStamp, ImagesKeepTheirPixelSizeAndJpegsArePlaced) {
  TTestDocument doc;
  Load(doc, Pages(1));
  doc.SetMeasurementUnit(muPoints);
  TvnImageWatermarkTemplate t;
  TvnBitmapGraphic bitmap(Bmp(96, 48, 0));
  t.SetImage(&bitmap);
  t.X = 10;
  t.Y = 20;
  t.Overlay = true;
  // 96 dpi maps a pixel to 0.75 point. The top-left corner at y = 20 becomes the bottom edge 300 -
  // 20 - 36 = 244 in PDF space.
  doc.InsertWatermark(&t);
  // 96 x 48 pixels at 96 dpi are 72 x 36 points; top-left at (10, 20).
  EXPECT_NE(Drawing(doc, 1).find("72.000 0.000 0.000 36.000 10.000 244.000 cm"), std::string::npos)
      << Drawing(doc, 1);

  TvnJPEGGraphic jpeg(Jpeg(40, 30));
  t.SetImage(&jpeg);
  t.Width = 80;
  t.Height = 60;
  // An explicit Width and Height set the placed size to 80 x 60. With FInLine set, the drawn
  // stream holds the image inline, keeping its 40 x 30 samples in /W and /H.
  t.FInLine = true;
  doc.InsertWatermark(&t);
  const std::string drawn = Drawing(doc, 1);
  EXPECT_NE(drawn.find("80.000 0.000 0.000 60.000"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("/W 40\r\n/H 30"), std::string::npos) << drawn.substr(0, 200);
  // The samples are the JPEG's (grey 200, within the codec's error).
  const size_t id = drawn.find("ID ");
  ASSERT_NE(id, std::string::npos);
  // The first byte after "ID " is the first sample of the inline data.
  EXPECT_NEAR(static_cast<uint8_t>(drawn[id + 3]), 200, 4);
}

TEST(WatermarkStamp, CompositesStampEachOnceInOrderAndSkipThemselves) {
  TTestDocument doc;
  Load(doc, Pages(3));
  doc.SetMeasurementUnit(muPoints);
  TvnTextWatermarkTemplate text;
  text.Text = u"under";
  TvnCircleWaterMarkTemplate circle;
  circle.Center = {50, 50};
  circle.Radius = 10;
  TvnCompositeWatermarkTemplate inner, outer;
  inner.AddWatermark(&text);
  inner.AddWatermark(&inner);  // listed inside itself: skipped
  outer.AddWatermark(&inner);
  outer.AddWatermark(&circle);
  // The outer composite holds the inner one (the text, plus itself) and then the circle. Every
  // page must show the text exactly once, under ORIGINAL, and the circle over it.
  doc.InsertWatermark(&outer, "1-3");
  for (int page = 1; page <= 3; ++page) {
    const std::string all = All(doc, page);
    int texts = 0;
    // The search resumes one past each hit, so every occurrence is counted once.
    for (size_t at = 0; (at = all.find("(under) Tj", at)) != std::string::npos; ++at) ++texts;
    EXPECT_EQ(texts, 1) << page;
    // " c\r\n" marks the circle's curve segments, which appear only in the circle's stamp.
    const size_t textAt = all.find("(under) Tj"), original = all.find("ORIGINAL"), circleAt = all.find(" c\r\n");
    EXPECT_LT(textAt, original) << page;
    EXPECT_LT(original, circleAt) << page;
  }
}

TEST(WatermarkStamp, RangesAndDocuments) {
  TvnTextWatermarkTemplate t;
  t.Text = u"x";
  // No document: nothing happens.
  TTestDocument none;
  // No document is loaded here, and stamping must neither throw nor draw, with or without a range.
  EXPECT_NO_THROW(none.InsertWatermark(&t));
  EXPECT_NO_THROW(none.InsertWatermark(&t, "1"));

  TTestDocument doc;
  Load(doc, Pages(2));
  // "3" is past the last of two pages, "0" is below the first, "2-1" runs backwards and "x" is not
  // a number. Each throws EInvalidPageError before any page gets a new stream.
  for (const char* bad : {"3", "0", "2-1", "x"}) {
    EXPECT_THROW(doc.InsertWatermark(&t, bad), EInvalidPageError) << bad;
  }
  EXPECT_EQ(Contents(doc, 1).size(), 1u);
  EXPECT_EQ(Contents(doc, 2).size(), 1u);

  // A model without pages builds "1-0", which the range parser refuses.
  TTestDocument empty;
  Load(empty, BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  EXPECT_THROW(empty.InsertWatermark(&t), EInvalidPageError);
}

TEST(WatermarkStamp, FlattenFlagPlacesTextWithoutConversion) {
  TTestDocument doc;
  Load(doc, Pages(1));
  doc.SetMeasurementUnit(muInches);
  TvnTextWatermarkTemplate t;
  t.Text = u"F";
  t.X = 1;
  t.Y = 2;
  t.Overlay = true;
  doc.FFlag = true;
  vnFont::TvnFont font;
  font.SetSize(10);
  t.SetFont(font);
  doc.InsertWatermark(&t);
  // x = 1 + 20 points; the first line's baseline 0.75 x size below y = 20.
  const std::string drawn = Drawing(doc, 1);
  // Half of 0.75 x 10 = 7.5 and the existing rule below y = 20 give 300 - (20 + 7.5) = 272.5 after
  // the flip.
  EXPECT_NE(drawn.find("21 272.5 Td"), std::string::npos) << drawn;
}

}  // namespace
