// Tagged text output: how the tags split a text into runs and fonts, where
// each run goes, colour and size attributes, texts that end inside a tag,
// the errors (with the measurement unit put back) and the page ranges.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "pdf/component/vn_ex_pdf_textout.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_drawing.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

using pdftest::BuildPdf;

namespace {

class TTestDocument : public TvnPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

// APages empty pages of 200 x 300 points.
std::string Pages(int APages) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < APages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages) +
                    " /MediaBox [0 0 200 300] >>");
  for (int i = 0; i < APages; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R >>");
  return BuildPdf(objects);
}

std::string StreamText(TvnPDBaseObject* AObject) {
  auto* stream = dynamic_cast<TvnPDStream*>(AObject);
  if (!stream || !stream->GetStream()) return {};
  TvnStream* s = stream->GetStream();
  s->SetPosition(0, soBeginning);
  std::string out;
  s->ReadAll(out);
  return out;
}

// One text object the page shows: its text, font size, the Td position
// (PDF space) and the fill colour set before it.
struct TRun {
  std::string Text;
  int Size = 0;
  double X = 0, Y = 0;
  std::string Color;
};

std::vector<TRun> Runs(TTestDocument& ADoc, int APage) {
  TvnPDPage* page = ADoc.PDDoc()->GetPage(APage);
  std::string all;
  TvnPDBaseObject* contents = page->GetDict()->LookUp("Contents");
  if (auto* array = dynamic_cast<TvnPDArray*>(contents)) {
    for (size_t i = 0; i < array->GetLength(); ++i) all += StreamText(array->Get(i));
  } else if (contents) {
    all += StreamText(contents);
  }
  std::vector<TRun> out;
  const std::regex text(R"(/(\S+) (-?\d+) Tf\r\n(-?[0-9.]+) (-?[0-9.]+) Td\r\n\(((?:[^\\)]|\\.)*)\) Tj)");
  const std::regex color(R"(([0-9.]+ [0-9.]+ [0-9.]+) rg\r\n)");
  for (auto it = std::sregex_iterator(all.begin(), all.end(), text); it != std::sregex_iterator(); ++it) {
    TRun run;
    run.Text = (*it)[5];
    run.Size = std::stoi((*it)[2]);
    run.X = std::stod((*it)[3]);
    run.Y = std::stod((*it)[4]);
    const std::string before = all.substr(0, static_cast<size_t>(it->position()));
    for (auto c = std::sregex_iterator(before.begin(), before.end(), color); c != std::sregex_iterator(); ++c)
      run.Color = (*c)[1];
    out.push_back(run);
  }
  return out;
}

// Screen pixels to points.
double Pt(double APixels) { return APixels * 72.0 / 96.0; }

double Width(const std::string& AText, const std::string& AFont, int ASize, vnFont::TFontStyles AStyle) {
  return GetFontTextExtent(AText, vnFont::TvnFont(AFont, ASize, AStyle, 0)).Width;
}

class TextOut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Doc.LoadFromStream(Pages(2), ""));
    Doc.SetMeasurementUnit(muPoints);
  }
  std::vector<TRun> Write(const std::u16string& AText, const std::string& ARange = "1") {
    Doc.TextOut(AText, ARange, 10, 20);
    return Runs(Doc, 1);
  }

  TTestDocument Doc;
};

// One run as the scanner reports it: text, face, size, style, colour and
// character set.
struct TScanned {
  std::string Text;
  std::string Face = "Arial";
  int Size = 12;
  int Style = 0;
  uint32_t Color = 0;
  int CharSet = 0;
  bool operator==(const TScanned&) const = default;
};

std::ostream& operator<<(std::ostream& AOut, const TScanned& ARun) {
  return AOut << "{" << ARun.Text << " " << ARun.Face << " " << ARun.Size << " s" << ARun.Style << " c" << std::hex
              << ARun.Color << std::dec << " cs" << ARun.CharSet << "}";
}

std::vector<TScanned> Scan(const std::u16string& AText) {
  std::vector<TScanned> out;
  ScanTaggedText(AText, [&](const std::u16string& ARun, const TvnTaggedFont& AFont) {
    out.push_back({vnMethods::WideToUtf8(ARun), AFont.Font.GetName(), AFont.Font.GetSize(), AFont.Font.GetStyle(),
                   AFont.Font.GetColor(), AFont.CharSet});
  });
  return out;
}

constexpr int B = vnFont::fsBold, I = vnFont::fsItalic, U = vnFont::fsUnderline, S = vnFont::fsStrikeOut;

TEST(TaggedText, TagsSplitTheTextIntoRuns) {
  struct TCase {
    std::u16string Text;
    std::vector<TScanned> Runs;
  } cases[] = {
      {u"", {}},
      {u"Hello", {{"Hello"}}},
      {u"<b>Bold</b> and <i>italic</i>", {{"Bold", "Arial", 12, B}, {" and "}, {"italic", "Arial", 12, I}}},
      {u"<U><s>us</U>s</S>-", {{"us", "Arial", 12, U | S}, {"s", "Arial", 12, S}, {"-"}}},
      {u"<B x=1>b</B >", {{"b", "Arial", 12, B}, {">"}}},  // a closing tag ends at its name
      // Unknown tags, a lone "<" and a "<" at the end are text.
      {u"<P>Para", {{"<P>Para"}}},
      {u"a < b", {{"a < b"}}},
      {u"x<", {{"x<"}}},
      {u"<<B>x", {{"<<B>x"}}},
      {u"<Bold>x", {{"<Bold>x"}}},
      // A closing FONT tag never removes the default font.
      {u"</FONT>y</font>", {{"y"}}},
      // A closing style tag changes the top font only.
      {u"<B>a<FONT>x</B>y</FONT>z",
       {{"a", "Arial", 12, B}, {"x", "Arial", 12, B}, {"y"}, {"z", "Arial", 12, B}}},
      // A FONT tag inherits the style only.
      {u"<FONT SIZE=20 COLOR=red><i><FONT>x", {{"x", "Arial", 12, I}}},
      {u"<FONT FACE=\"Courier New\">c</FONT>d", {{"c", "Courier New"}, {"d"}}},
      {u"<FONT FACE=Courier New\">c", {{"c", "Courier New"}}},
      {u"<FONT CHARSET=\"greek_charset\">g</FONT><FONT CHARSET=\"NONE\">n",
       {{"g", "Arial", 12, 0, 0, 161}, {"n"}}},
      {u"a\rb<b>c", {{"a\rb"}, {"c", "Arial", 12, B}}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Scan(c.Text), c.Runs) << vnMethods::WideToUtf8(c.Text);
}

TEST(TaggedText, FontAttributes) {
  struct TCase {
    std::u16string Text;
    int Size;
    uint32_t Color;
  } cases[] = {
      {u"<FONT SIZE=20>x", 20, 0},
      {u"<FONT SIZE = \"20\">x", 20, 0},
      {u"<FONT SIZE>x", 12, 0},
      {u"<FONT SIZE=-3>x", -3, 0},
      {u"<FONT COLOR=#FF8000>x", 12, 0x0080FF},
      {u"<FONT COLOR=\"#FF8000\">x", 12, 0x0080FF},
      {u"<FONT color=Red size=9>x", 9, 0x0000FF},
      {u"<FONT COLOR=NAVY>x", 12, 0x800000},
      {u"<FONT COLOR=#GG0000>x", 12, 0},  // does not convert: black
      {u"<FONT COLOR>x", 12, 0},
      {u"<FONT COLOR=#ABC>x", 12, 0xCAB},  // pairs past the end are empty
      // Attributes of other names are passed over with their values.
      {u"<FONT ALIGN=left SIZE=14>x", 14, 0},
      {u"<FONT STYLE=\"a b\" =3 SIZE=15>x", 15, 0},
  };
  for (const TCase& c : cases) {
    const std::vector<TScanned> runs = Scan(c.Text);
    ASSERT_EQ(runs.size(), 1u) << vnMethods::WideToUtf8(c.Text);
    EXPECT_EQ(runs[0].Text, "x");
    EXPECT_EQ(runs[0].Size, c.Size) << vnMethods::WideToUtf8(c.Text);
    EXPECT_EQ(runs[0].Color, c.Color) << vnMethods::WideToUtf8(c.Text);
  }
}

TEST(TaggedText, TextEndingInsideATagStops) {
  const std::u16string cases[] = {u"a<B",          u"a<B x",           u"a<FONT SIZE=20", u"a<FONT FACE=\"Cour",
                                  u"a<FONT CHARSET=", u"a<FONT COLOR", u"a<FONT X=",      u"a<FONT \"",
                                  u"a</B"};
  for (const std::u16string& c : cases) {
    const std::vector<TScanned> runs = Scan(c);
    ASSERT_EQ(runs.size(), 1u) << vnMethods::WideToUtf8(c);
    EXPECT_EQ(runs[0].Text, "a");
  }
}

TEST(TaggedText, SizeThatIsNoInteger) {
  for (const std::u16string& c : {std::u16string(u"a<FONT SIZE=big>b"), std::u16string(u"a<FONT SIZE=")}) {
    std::vector<std::string> runs;
    try {
      ScanTaggedText(c, [&](const std::u16string& ARun, const TvnTaggedFont&) {
        runs.push_back(vnMethods::WideToUtf8(ARun));
      });
      ADD_FAILURE() << "no error";
    } catch (const vnMethods::EConvertError& e) {
      const std::string value = c.find(u"big") != std::u16string::npos ? "big" : "";
      EXPECT_EQ(std::string(e.what()), "'" + value + "' is not a valid integer value");
    }
    EXPECT_EQ(runs, std::vector<std::string>{"a"});
  }
}

TEST_F(TextOut, RunsFollowEachOtherInWholePixels) {
  const std::vector<TRun> runs = Write(u"<b>Bold</b> and <FONT SIZE=20 COLOR=red>big</FONT>");
  ASSERT_EQ(runs.size(), 3u);
  // The first run at the given position (10 20 from the top-left of a page
  // 300 points high), in Arial 12 black.
  EXPECT_NEAR(runs[0].X, 10, 0.01);
  EXPECT_NEAR(runs[0].Y, 300 - 20 - 0.75 * 12, 0.01);
  EXPECT_EQ(runs[0].Size, 12);
  EXPECT_EQ(runs[0].Color, "0.0000 0.0000 0.0000");
  // Each next run starts where the one before ends, measured in its own
  // font in whole screen pixels.
  const double bold = Width("Bold", "Arial", 12, vnFont::fsBold);
  const double plain = Width(" and ", "Arial", 12, 0);
  ASSERT_GT(bold, 0);
  EXPECT_NEAR(runs[1].X, 10 + Pt(bold), 0.01);
  EXPECT_NEAR(runs[2].X, 10 + Pt(bold + plain), 0.01);
  // Every run hangs from the same top, whatever its size.
  EXPECT_EQ(runs[2].Size, 20);
  EXPECT_EQ(runs[2].Color, "1.0000 0.0000 0.0000");
  for (const TRun& r : runs) EXPECT_NEAR(r.Y + 0.75 * r.Size, 300 - 20, 0.01) << r.Text;
}

TEST_F(TextOut, ALineBreakStaysInItsRun) {
  const std::vector<TRun> runs = Write(u"a\rb<b>c");
  ASSERT_EQ(runs.size(), 3u);  // the first run shows as two lines
  EXPECT_EQ(runs[2].Text, "c");
  EXPECT_NEAR(runs[2].Y, runs[0].Y, 0.01);
  EXPECT_NEAR(runs[2].X, 10 + Pt(Width("a\rb", "Arial", 12, 0)), 0.01);
}

TEST_F(TextOut, ErrorsKeepWhatWasPlacedAndTheUnit) {
  Doc.SetMeasurementUnit(muMM);
  try {
    Doc.TextOut(u"a<FONT SIZE=big>b", "1", 10, 20);
    FAIL() << "no error";
  } catch (const vnMethods::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'big' is not a valid integer value");
  }
  EXPECT_EQ(Doc.MeasurementUnit(), muMM);
  const std::vector<TRun> runs = Runs(Doc, 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Text, "a");

  EXPECT_THROW(Doc.TextOut(u"x", "9", 1, 1), EInvalidPageError);
  EXPECT_EQ(Doc.MeasurementUnit(), muMM);
  // An empty text places nothing, so even a bad range goes unnoticed.
  EXPECT_NO_THROW(Doc.TextOut(u"", "9", 1, 1));
}

TEST_F(TextOut, PositionUnits) {
  struct TCase {
    TvnMeasurementUnit Unit;
    double Value;
    double Points;
  } cases[] = {
      {muPoints, 36, 36}, {muPixels, 96, 72}, {muInches, 1, 72}, {muMM, 10, 28.3464}, {muTwips, 1440, 72},
  };
  for (const TCase& c : cases) {
    TTestDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(Pages(1), ""));
    doc.SetMeasurementUnit(c.Unit);
    doc.TextOut(u"x", "1", c.Value, c.Value);
    EXPECT_EQ(doc.MeasurementUnit(), c.Unit);
    const std::vector<TRun> runs = Runs(doc, 1);
    ASSERT_EQ(runs.size(), 1u) << c.Unit;
    EXPECT_NEAR(runs[0].X, c.Points, 0.01) << c.Unit;
    EXPECT_NEAR(runs[0].Y, 300 - c.Points - 9, 0.01) << c.Unit;
  }
}

TEST_F(TextOut, PageRanges) {
  Doc.TextOut(u"all", 10, 20);
  Doc.TextOut(u"two", "2", 10, 20);
  ASSERT_EQ(Runs(Doc, 1).size(), 1u);
  ASSERT_EQ(Runs(Doc, 2).size(), 2u);
  EXPECT_EQ(Runs(Doc, 2)[1].Text, "two");

  TTestDocument empty;  // no document: nothing drawn, no error
  EXPECT_NO_THROW(empty.TextOut(u"a<b>b</b>", 1, 1));
  EXPECT_NO_THROW(empty.TextOut(u"a<b>b</b>", "1", 1, 1));
}

}  // namespace
