// The search device and the text export over small one-page documents:
// elements, glyph boxes, the collection rules and the lines that come out.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/content/limits.h"
#include "pdf/content/vn_line_analyzer.h"
#include "pdf/content/vn_search_device.h"
#include "pdf/content/vn_text_export.h"
#include "pdf/content/vn_text_measure.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/test_support.h"
#include "pdf/fonts/cff_builder.h"
#include "pdf/objects/vn_store.h"

namespace {

std::string Stream(const std::string& ADict, const std::string& AData) {
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// A ToUnicode map: <41> -> "Z", <20> -> "X", <01> -> "Q", <02> -> "ffl"
// (a ligature: three units).
const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
    "1 begincodespacerange <00> <FF> endcodespacerange "
    "4 beginbfchar <41> <005A> <20> <0058> <01> <0051> <02> <00660066006C> endbfchar endcmap end end";

// One page of 612 x 792 whose content is AContent; fonts: /F1 Helvetica,
// /F2 Helvetica with the ToUnicode map, /F3 a Type 3 font whose "a" is
// 750 units of ink in 1000 of advance, /F4 a TrueType font installed
// nowhere, /F5 the Type 3 font under that unknown name; form /X shows
// "Form".
std::unique_ptr<TvnPDDocument> Doc(const std::string& AContent, const std::string& AExtraResources = "") {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources 5 0 R >>",
      Stream("", AContent),
      "<< /Font << /F1 6 0 R /F2 7 0 R /F3 10 0 R /F4 12 0 R /F5 13 0 R >> /XObject << /X 9 0 R >> " +
          AExtraResources + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 8 0 R >>",
      Stream("", kToUnicode),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Matrix [1 0 0 1 0 -100] /Resources 5 0 R",
             "BT /F1 12 Tf 72 600 Td (Form) Tj ET"),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0]"
      " /CharProcs << /a 11 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97"
      " /Widths [1000] >>",
      Stream("", "1000 0 0 0 750 750 d1 0 0 750 750 re f"),
      "<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchFaceAnywhere /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type3 /BaseFont /NoSuchFaceAnywhere /FontBBox [0 0 750 750]"
      " /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 11 0 R >> /Encoding << /Differences [97 /a] >>"
      " /FirstChar 97 /LastChar 97 /Widths [1000] >>",
  };
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(objs))));
  return doc;
}

// Keeps a copy of the page's elements as they stand when the page ends.
class TCapturingDevice : public TvnSearchDevice {
 public:
  using TvnSearchDevice::TvnSearchDevice;
  struct TElem {
    std::u16string Text;
    std::vector<TvnFormatingRect> Boxes;
  };
  std::vector<TElem> Elements;
  void EndPage() override {
    Elements.clear();
    for (const auto& e : TextItems()) Elements.push_back({e->Text, e->CharBoundingRect});
    TvnSearchDevice::EndPage();
  }
};

bool HaveHelvetica() { return !FindSystemFont("Helvetica").Path.empty(); }

struct TRun {
  std::vector<TCapturingDevice::TElem> Elements;
  std::vector<std::u16string> Lines;
};

TRun ReadDocument(TvnPDDocument* ADoc, bool ATrim = false) {
  TvnWideStringList lines;
  TCapturingDevice dev(&lines);
  dev.SetTrimSpaces(ATrim);
  ADoc->DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
  TRun r;
  r.Elements = dev.Elements;
  for (int i = 0; i < lines.GetCount(); ++i) r.Lines.push_back(lines.Get(i));
  return r;
}

TRun ReadPage(const std::string& AContent, bool ATrim = false) { return ReadDocument(Doc(AContent).get(), ATrim); }

TEST(SearchDevice, ElementsStartAtEveryTextPositionChange) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  struct TCase {
    const char* Name;
    const char* Content;
    std::vector<std::u16string> Texts;
  } cases[] = {
      {"one Tj", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", {u"Hello"}},
      {"Td between two Tj", "BT /F1 12 Tf 72 700 Td (Hel) Tj 40 0 Td (lo) Tj ET", {u"Hel", u"lo"}},
      {"TJ adjustments stay in the element", "BT /F1 12 Tf 72 700 Td [(He) -20 (llo)] TJ ET", {u"Hello"}},
      {"Tm starts one", "BT /F1 12 Tf 1 0 0 1 72 700 Tm (ab) Tj 1 0 0 1 72 680 Tm (cd) Tj ET", {u"ab", u"cd"}},
      {"code 0 collects nothing", "BT /F1 12 Tf 72 700 Td (a\\000b) Tj ET", {u"ab"}},
      {"form text joins the page", "BT /F1 12 Tf 72 700 Td (Page) Tj ET /X Do", {u"Page", u"Form"}},
  };
  for (const TCase& c : cases) {
    TRun r = ReadPage(c.Content);
    std::vector<std::u16string> texts;
    for (const auto& e : r.Elements) texts.push_back(e.Text);
    EXPECT_EQ(texts, c.Texts) << c.Name;
    for (const auto& e : r.Elements) EXPECT_EQ(e.Boxes.size(), e.Text.size()) << c.Name;
  }
}

TEST(SearchDevice, GlyphBoxesInPageCoordinatesFromTheTop) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  // "H" at (100, 700) in 20-point type: the box spans the glyph's ink, y
  // measured down from the top of the 792-point page.
  TRun r = ReadPage("BT /F1 20 Tf 100 700 Td (H) Tj ET");
  ASSERT_EQ(r.Elements.size(), 1u);
  const TvnFormatingRect& b = r.Elements[0].Boxes.at(0);
  EXPECT_NEAR(b.Y() + b.Height(), 92, 0.5);  // the base line: 792 - 700
  EXPECT_NEAR(b.Height(), 14.3, 1.0);         // cap height of Helvetica
  EXPECT_GT(b.X(), 100);
  EXPECT_LT(b.X(), 103);
  EXPECT_NEAR(b.Width(), 11, 2);
  // A cm scales the boxes with the page; text rise lifts them.
  TRun scaled = ReadPage("2 0 0 2 0 0 cm BT /F1 10 Tf 50 350 Td (H) Tj ET");
  ASSERT_EQ(scaled.Elements.size(), 1u);
  const TvnFormatingRect& s = scaled.Elements[0].Boxes.at(0);
  EXPECT_NEAR(s.Y() + s.Height(), 92, 0.5);
  EXPECT_NEAR(s.Height(), b.Height(), 0.5);
  TRun risen = ReadPage("BT /F1 20 Tf 5 Ts 100 700 Td (H) Tj ET");
  EXPECT_NEAR(risen.Elements.at(0).Boxes.at(0).Y(), b.Y() - 5, 0.01);
  // A font neither embedded nor installed is placed with the face
  // fontconfig falls back to: real boxes, not placeholders.
  TRun missing = ReadPage("BT /F4 20 Tf 100 700 Td (H) Tj ET");
  ASSERT_EQ(missing.Elements.size(), 1u);
  EXPECT_NEAR(missing.Elements[0].Boxes.at(0).Y() + missing.Elements[0].Boxes.at(0).Height(), 92, 0.5);
  EXPECT_GT(missing.Elements[0].Boxes.at(0).Height(), 10);
  EXPECT_NE(missing.Elements[0].Boxes.at(0).Width(), 3.6);
  // A Type 3 glyph has no outline: its box is the font's bounding box.
  TRun t3 = ReadPage("BT /F3 10 Tf 100 700 Td (a) Tj ET");
  ASSERT_EQ(t3.Elements.size(), 1u);
  EXPECT_EQ(t3.Elements[0].Text, u"a");
  const TvnFormatingRect& g = t3.Elements[0].Boxes.at(0);
  EXPECT_NEAR(g.X(), 100, 1e-3);
  EXPECT_NEAR(g.Y(), 92 - 7.5, 1e-3);
  EXPECT_NEAR(g.Width(), 7.5, 1e-3);
  EXPECT_NEAR(g.Height(), 7.5, 1e-3);
}

TEST(SearchDevice, SpacesInvisibleTextAndTrimming) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  // A space has no outline: its box follows the previous glyph's, 3.6 wide.
  TRun r = ReadPage("BT /F1 20 Tf 100 700 Td (H H) Tj ET");
  ASSERT_EQ(r.Elements.size(), 1u);
  ASSERT_EQ(r.Elements[0].Boxes.size(), 3u);
  const TvnFormatingRect &h = r.Elements[0].Boxes[0], &sp = r.Elements[0].Boxes[1];
  EXPECT_DOUBLE_EQ(sp.X(), h.X() + h.Width());
  EXPECT_DOUBLE_EQ(sp.Y(), h.Y());
  EXPECT_DOUBLE_EQ(sp.Width(), 3.6);
  EXPECT_DOUBLE_EQ(sp.Height(), h.Height());
  // An element that starts with a space: (X, Y - 7, 3.6, 7) of its base.
  TRun first = ReadPage("BT /F1 20 Tf 100 700 Td (H) Tj 50 0 Td ( H) Tj ET");
  ASSERT_EQ(first.Elements.size(), 2u);
  const TvnFormatingRect& lead = first.Elements[1].Boxes.at(0);
  EXPECT_DOUBLE_EQ(lead.Width(), 3.6);
  EXPECT_DOUBLE_EQ(lead.Height(), 7);
  // Invisible text is placed and boxed as painted text is.
  TRun hidden = ReadPage("BT /F1 20 Tf 3 Tr 100 700 Td (H H) Tj ET");
  ASSERT_EQ(hidden.Elements.size(), 1u);
  EXPECT_EQ(hidden.Elements[0].Text, u"H H");
  EXPECT_DOUBLE_EQ(hidden.Elements[0].Boxes[0].X(), h.X());
  EXPECT_DOUBLE_EQ(hidden.Elements[0].Boxes[0].Height(), h.Height());
  // Trimming drops the space and its box.
  TRun trimmed = ReadPage("BT /F1 20 Tf 100 700 Td (H H) Tj ET", true);
  ASSERT_EQ(trimmed.Elements.size(), 1u);
  EXPECT_EQ(trimmed.Elements[0].Text, u"HH");
  EXPECT_EQ(trimmed.Elements[0].Boxes.size(), 2u);
}

TEST(SearchDevice, ToUnicodeByTheStringsByteWinsOverTheGlyphName) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  // <41> maps to Z although its name is A; a space keeps its own
  // character; <01> has no name in WinAnsi but a map entry; <02> is a
  // ligature whose three letters all come out.
  TRun r = ReadPage("BT /F2 12 Tf 72 700 Td (A B\\001\\002) Tj ET");
  ASSERT_EQ(r.Elements.size(), 1u);
  EXPECT_EQ(r.Elements[0].Text, u"Z BQffl");
}

TEST(SearchDevice, GlyphNamesFromTheProgramsEncodingAndCodePageNames) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  // /F1 embeds a CFF program whose own encoding puts "fi" at code 12, which
  // the PDF's encoding does not name (a TeX font's ligature); /F2 names
  // glyphs by their Windows code page codes in hex ("GED" is 0xED, "i
  // acute"; "Gq1" is no such name), with a suffix ("one.oldstyle") and as
  // a ligature of parts ("f_f_i"; "f_Q1" has a part without a value).
  cff_builder::Font cff;
  cff.Glyphs = {cff_builder::Op(14), cff_builder::N(0) + cff_builder::N(0) + cff_builder::Op(21) +
                                         cff_builder::N(400) + cff_builder::Op(6) + cff_builder::N(600) +
                                         cff_builder::Op(7) + cff_builder::Op(14)};
  cff.Names = {"fi"};
  cff.Encoding = std::string("\x00\x01\x0c", 3);  // format 0: glyph 1 at code 12
  const std::string content = "BT /F1 10 Tf 72 700 Td (\\014) Tj /F2 10 Tf 0 -20 Td (!\"#$%&) Tj ET";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R /F2 8 0 R >> >> >>",
      Stream("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /TeXLike /FirstChar 12 /LastChar 12 /Widths [500]"
      " /FontDescriptor 6 0 R >>",
      "<< /Type /FontDescriptor /FontName /TeXLike /Flags 4 /FontBBox [0 0 400 600] /ItalicAngle 0 /Ascent 600"
      " /Descent 0 /CapHeight 600 /StemV 80 /FontFile3 7 0 R >>",
      Stream("/Subtype /Type1C", cff.Build()),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
      " /Encoding << /Differences [33 /GED /G2E /Gq1 /one.oldstyle /f_f_i /f_Q1] >> >>",
  };
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(objs))));
  TRun r = ReadDocument(&doc);
  std::vector<std::u16string> texts;
  for (const auto& e : r.Elements) texts.push_back(e.Text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"\uFB01", u"\u00ED.#1ffi&"}));
  // Each character of a glyph's text has the glyph's box.
  EXPECT_EQ(r.Elements.at(1).Boxes.size(), 8u);
}

// One page that shows "Page", draws form /X1 and shows "After"; form k
// draws form k + 1 up to AForms forms, the last shows "Deep" (ALoop: and
// draws /X1 again). /GS sets a soft mask whose group shows "Masked"; /E is
// an empty form.
std::unique_ptr<TvnPDDocument> NestedDoc(const std::string& AContent, int AForms, bool ALoop = false) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources 5 0 R >>",
      Stream("", AContent),
      "",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /ExtGState /SMask << /S /Luminosity /G 8 0 R >> >>",
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency >> /Resources 5 0 R",
             "BT /F1 12 Tf 72 500 Td (Masked) Tj ET"),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources 5 0 R", ""),
  };
  const int first = int(objs.size()) + 1;
  std::string xobjects = "/E 9 0 R";
  for (int k = 0; k < AForms; ++k) {
    const int num = first + k;
    xobjects += " /X" + std::to_string(k + 1) + " " + std::to_string(num) + " 0 R";
    const bool last = k + 1 == AForms;
    const std::string content = !last  ? "/X" + std::to_string(k + 2) + " Do"
                                : ALoop ? "BT /F1 12 Tf 72 600 Td (Deep) Tj ET /X1 Do"
                                        : "BT /F1 12 Tf 72 600 Td (Deep) Tj ET";
    objs.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources 5 0 R", content));
  }
  objs[4] = "<< /Font << /F1 6 0 R >> /ExtGState << /GS 7 0 R >> /XObject << " + xobjects + " >> >>";
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(objs))));
  return doc;
}

// Forms run through the interpreter under the page's depth limit; a soft
// mask's group is no text; the text after a form is an element of its own.
TEST(SearchDevice, FormsSoftMasksAndNesting) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  const std::string around = "BT /F1 12 Tf 72 700 Td (Page) Tj ET /X1 Do BT /F1 12 Tf 72 400 Td (After) Tj ET";
  struct TCase {
    const char* Name;
    std::string Content;
    int Forms;
    bool Loop;
    std::vector<std::u16string> Texts;
  } cases[] = {
      {"one form", around, 1, false, {u"Page", u"Deep", u"After"}},
      {"forms well inside the depth limit", around, kMaxContentDepth - 8, false, {u"Page", u"Deep", u"After"}},
      {"forms past the depth limit are cut off", around, kMaxContentDepth + 4, false, {u"Page", u"After"}},
      {"a form drawing itself runs once", around, 3, true, {u"Page", u"Deep", u"After"}},
      {"soft-mask group unread", "/GS gs BT /F1 12 Tf 72 700 Td (Page) Tj ET", 0, false, {u"Page"}},
      {"text after a form starts anew", "BT /F1 12 Tf 72 700 Td (Pa) Tj /E Do (ge) Tj ET", 0, false,
       {u"Pa", u"ge"}},
  };
  for (const TCase& c : cases) {
    TRun r = ReadDocument(NestedDoc(c.Content, c.Forms, c.Loop).get());
    std::vector<std::u16string> texts;
    for (const auto& e : r.Elements) texts.push_back(e.Text);
    EXPECT_EQ(texts, c.Texts) << c.Name;
  }
}

TEST(SearchDevice, LinesAndTheNextPage) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  // A superscript on the same line joins it; the line below is its own.
  TRun r = ReadPage(
      "BT /F1 12 Tf 72 700 Td (E = mc) Tj 7 Ts /F1 8 Tf (2) Tj 0 Ts /F1 12 Tf ( is mass.) Tj "
      "0 -30 Td (Next line) Tj ET");
  EXPECT_EQ(r.Lines, (std::vector<std::u16string>{u"E = mc2 is mass.", u"Next line"}));
  // One device over two pages: the second page reads as the first.
  auto doc = Doc("BT /F1 12 Tf 72 700 Td (Again) Tj ET");
  TvnWideStringList lines;
  TvnSearchDevice dev(&lines);
  doc->DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
  doc->DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
  ASSERT_EQ(lines.GetCount(), 2);
  EXPECT_EQ(lines.Get(0), u"Again");
  EXPECT_EQ(lines.Get(1), u"Again");
  EXPECT_TRUE(dev.TextItems().empty());
}

TEST(TextExport, PlainAndFormattingModes) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  auto doc = Doc("BT /F1 12 Tf 72 700 Td (Name) Tj 300 0 Td (Value) Tj 0 -20 Td (Second) Tj ET");
  {
    // Plain mode: the caller's list gets the analyser's lines with their
    // rectangles.
    TvnWideStringList lines;
    TvnTextExport dev(&lines, false);
    doc->DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
    ASSERT_GE(lines.GetCount(), 2);
    EXPECT_NE(dynamic_cast<TvnLine*>(lines.vnGetObject(0)), nullptr);
  }
  {
    // Formatting mode: texts only; the column gap becomes a tab or spaces.
    TvnWideStringList lines;
    TvnTextExport dev(&lines, true);
    doc->DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
    ASSERT_EQ(lines.GetCount(), 2);
    EXPECT_EQ(lines.vnGetObject(0), nullptr);
    const std::u16string first = lines.Get(0);
    EXPECT_EQ(first.substr(0, 4), u"Name");
    EXPECT_EQ(first.substr(first.size() - 5), u"Value");
    EXPECT_NE(first.find_first_of(u"\t "), std::u16string::npos);
    EXPECT_EQ(lines.Get(1), u"Second");
    EXPECT_EQ(dev.PageLineCount(), 1);
  }
  {
    // A page without text adds nothing.
    auto empty = Doc("0 0 m 10 10 l S");
    TvnWideStringList lines;
    TvnTextExport dev(&lines, true);
    empty->DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
    EXPECT_EQ(lines.GetCount(), 0);
  }
}

}  // namespace

namespace {

// Records the font names it measures; a space is 4 pixels.
class TNameRecorder : public TvnTextMeasurer {
 public:
  std::set<std::string> Names;
  int32_t TextWidthOf(const std::u16string& AText, const vnFont::TvnFont& AFont) override {
    Names.insert(AFont.GetName());
    return 4 * int32_t(AText.size());
  }
};

TEST(SearchDevice, FontListNamesTheFontSpacesAreMeasuredIn) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  auto doc = Doc("BT /F4 12 Tf 72 700 Td (ab) Tj ET BT /F1 12 Tf 72 600 Td (cd) Tj ET");
  const std::map<std::string, std::string> fonts = {{"NoSuchFaceAnywhere", "Times New Roman"}, {"Arial", "Arial"}};
  for (bool withList : {false, true}) {
    TvnWideStringList lines;
    TNameRecorder measurer;
    TvnSearchDevice dev(&lines);
    dev.SetMeasurer(&measurer);
    if (withList) dev.SetFontList(&fonts);
    doc->DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
    EXPECT_EQ(lines.GetCount(), 2);
    // A name the list holds is measured in the font it names; others as
    // they are.
    EXPECT_EQ(measurer.Names.count("Times New Roman"), withList ? 1u : 0u);
    EXPECT_EQ(measurer.Names.count("NoSuchFaceAnywhere"), withList ? 0u : 1u);
    EXPECT_EQ(measurer.Names.count("Arial"), 1u);  // Helvetica's element name
  }
}

// A name no installed font has is measured in Arial's face (a screen's
// font mapper gives it Arial), not in fontconfig's default face, whose
// space is a pixel wider at 9 points.
TEST(SearchDevice, UnknownFontNamesMeasureTheirSpacesInArial) {
  TvnFreeTypeTextMeasurer measurer;
  const int32_t arial = measurer.TextWidthOf(u" ", vnFont::TvnFont("Arial", 9, 0, 0));
  if (arial == 0) GTEST_SKIP() << "no installed face for Arial";
  EXPECT_FALSE(IsKnownSystemFont("NoSuchFaceAnywhere"));
  EXPECT_TRUE(IsKnownSystemFont("Arial"));
  EXPECT_TRUE(IsKnownSystemFont("Helvetica"));
  EXPECT_EQ(measurer.TextWidthOf(u" ", vnFont::TvnFont("NoSuchFaceAnywhere", 9, 0, 0)), arial);
  EXPECT_EQ(measurer.TextWidthOf(u" ", vnFont::TvnFont("NoSuchFaceAnywhere", 9, vnFont::fsBold, 0)),
            measurer.TextWidthOf(u" ", vnFont::TvnFont("Arial", 9, vnFont::fsBold, 0)));
  // Glyphs of the unknown font 2.25 points apart (their own advance), then
  // 2.8 (61 thousandths of TJ more): a word gap against Arial's 3-pixel
  // space (2.4), none against a 4-pixel one (3.2).
  ASSERT_EQ(arial, 3);
  TRun r = ReadPage("BT /F5 9 Tf 72 700 Td [(aa) -61 (a)] TJ ET");
  EXPECT_EQ(r.Lines, (std::vector<std::u16string>{u"aa a"}));
  // Closer than the threshold, the letters stay one word.
  TRun close = ReadPage("BT /F5 9 Tf 72 700 Td [(aa) -10 (a)] TJ ET");
  EXPECT_EQ(close.Lines, (std::vector<std::u16string>{u"aaa"}));
}

}  // namespace
