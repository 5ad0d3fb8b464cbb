// The search device and the text export over small one-page documents:
// elements, glyph boxes, the collection rules and the lines that come out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
#include "pdf/graphics/cmap_search_path.h"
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
  // A Type 3 glyph has no outline: its box is the one its d1 declares.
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
  // An element that starts with a space: the space's advance box (278
  // thousandths of an em), one em high on its own base line.
  TRun first = ReadPage("BT /F1 20 Tf 100 700 Td (H) Tj 50 -30 Td ( H) Tj ET");
  ASSERT_EQ(first.Elements.size(), 2u);
  const TvnFormatingRect& lead = first.Elements[1].Boxes.at(0);
  EXPECT_NEAR(lead.X(), 150, 1e-3);
  EXPECT_NEAR(lead.Width(), 5.56, 1e-3);
  EXPECT_NEAR(lead.Height(), 20, 1e-3);
  EXPECT_NEAR(lead.Y() + lead.Height(), 122, 1e-3);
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
  // <41> maps to Z although its name is A; code 32 maps to X as any code
  // does; <01> has no name in WinAnsi but a map entry; <02> is a ligature
  // whose three letters all come out.
  TRun r = ReadPage("BT /F2 12 Tf 72 700 Td (A B\\001\\002) Tj ET");
  ASSERT_EQ(r.Elements.size(), 1u);
  EXPECT_EQ(r.Elements[0].Text, u"ZXBQffl");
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
    // Helvetica, a standard 14 font, spaces by its standard width: it is
    // not measured.
    EXPECT_EQ(measurer.Names.count("Arial"), 0u);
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
  // The Type 3 font under that name draws with its own procedures: its
  // space is its own (a quarter of its 9 points without a width for code
  // 32), not a face's. Advances 2.25 points apart (250 thousandths of TJ)
  // are a word gap (over an eighth of the size, 1.125 points, and over 0.4
  // of the space); 0.9 points are not.
  ASSERT_EQ(arial, 3);
  TRun r = ReadPage("BT /F5 9 Tf 72 700 Td [(aa) -250 (a)] TJ ET");
  EXPECT_EQ(r.Lines, (std::vector<std::u16string>{u"aa a"}));
  TRun close = ReadPage("BT /F5 9 Tf 72 700 Td [(aa) -100 (a)] TJ ET");
  EXPECT_EQ(close.Lines, (std::vector<std::u16string>{u"aaa"}));
}

}  // namespace

namespace {

// A space is 4 pixels (3 points) in every font.
class TFourPixelSpaces : public TvnTextMeasurer {
 public:
  int32_t TextWidthOf(const std::u16string& AText, const vnFont::TvnFont&) override {
    return 4 * int32_t(AText.size());
  }
};

// The lines of a one-page document of AObjects (object 4 the content,
// object 5 the resources), spaces measured as 4 pixels; ATrim drops blanks.
std::vector<std::u16string> LinesOf(const std::vector<std::string>& AObjects, bool ATrim = false) {
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(AObjects))));
  TvnWideStringList lines;
  TFourPixelSpaces measurer;
  TvnSearchDevice dev(&lines);
  dev.SetMeasurer(&measurer);
  dev.SetTrimSpaces(ATrim);
  doc.DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
  std::vector<std::u16string> out;
  for (int i = 0; i < lines.GetCount(); ++i) out.push_back(lines.Get(i));
  return out;
}

std::vector<std::string> PageObjects(const std::string& AContent, const std::string& AResources) {
  return {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources 5 0 R >>",
      Stream("", AContent),
      AResources,
  };
}

// A Type 3 font whose "a" (500 wide) fills its advance with ink, whose
// "b" declares no box (d0) and whose space (333 wide, as a TeX font's) has
// no procedure.
std::vector<std::string> Type3Objects(const std::string& AContent, const std::string& AFontBBox) {
  std::vector<std::string> objs = PageObjects(AContent, "<< /Font << /T 6 0 R >> >>");
  std::string widths = "333";
  for (int code = 33; code < 97; ++code) widths += " 0";
  objs.push_back("<< /Type /Font /Subtype /Type3 /FontBBox " + AFontBBox +
                 " /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 7 0 R /b 8 0 R >>"
                 " /Encoding << /Differences [32 /space 97 /a /b] >> /FirstChar 32 /LastChar 98 /Widths [" +
                 widths + " 500 500] >>");
  objs.push_back(Stream("", "500 0 0 0 500 700 d1 0 0 500 700 re f"));
  objs.push_back(Stream("", "500 0 d0 0 0 500 700 re f"));
  return objs;
}

// Words of a justified line set apart by 0.7 of the font's own space (233
// of 333 thousandths, 2.56 points at 11 points): over 0.4 of that space
// and an eighth of the size between the advances, a word gap; digits and
// dot leaders, narrow ink in wide advances, stay joined.
TEST(SearchDevice, JustifiedWordGapsAndTabularFigures) {
  EXPECT_EQ(LinesOf(Type3Objects("BT /T 11 Tf 72 700 Td [(aa) -233 (aa) -233 (a)] TJ ET", "[0 0 500 700]")),
            (std::vector<std::u16string>{u"aa aa a"}));
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  std::vector<std::string> objs =
      PageObjects("BT /F1 10 Tf 72 700 Td (Total 1155 2015) Tj /F1 14 Tf 0 -30 Td (Contents.........7) Tj ET",
                  "<< /Font << /F1 6 0 R >> >>");
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  EXPECT_EQ(LinesOf(objs), (std::vector<std::u16string>{u"Total 1155 2015", u"Contents.........7"}));
}

// A Type 3 font whose bounding box is all zero: each glyph's box is the
// one its d1 declares (or its advance box for d0), and a space without a
// procedure that starts a line stands on that line's own base: three lines
// read as three lines.
TEST(SearchDevice, Type3LinesStayApart) {
  const std::string content = "BT /T 10 Tf 72 700 Td (aaa) Tj 0 -14 Td (ab) Tj 0 -14 Td ( a) Tj ET";
  EXPECT_EQ(LinesOf(Type3Objects(content, "[0 0 0 0]")), (std::vector<std::u16string>{u"aaa", u"ab", u" a"}));
}

// A font that puts a letter at code 32 reads the letter (trimming keeps
// it); a map of code 32 to the blank reads a blank (trimming drops it).
// The TJ takes the code's advance back, so no word gap stands in its place.
// Code 0 reads nothing, though the map has a value for it.
TEST(SearchDevice, ToUnicodeOfCode32) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  auto objects = [](const std::string& ATarget) {
    std::vector<std::string> objs =
        PageObjects("BT /F1 10 Tf 72 700 Td [(Downloads/ ) 278 (eek\\000)] TJ ET", "<< /Font << /F1 6 0 R >> >>");
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>");
    objs.push_back(Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                              "1 begincodespacerange <00> <FF> endcodespacerange "
                              "2 beginbfchar <20> <" + ATarget + "> <00> <0051> endbfchar endcmap end end"));
    return objs;
  };
  for (bool trim : {false, true}) {
    EXPECT_EQ(LinesOf(objects("0057"), trim), (std::vector<std::u16string>{u"Downloads/Week"})) << trim;
    EXPECT_EQ(LinesOf(objects("0020"), trim),
              (std::vector<std::u16string>{trim ? u"Downloads/eek" : u"Downloads/ eek"}))
        << trim;
  }
}

// Codes of three and four bytes, cut by the font's code spaces, find their
// ToUnicode entries.
TEST(SearchDevice, ThreeAndFourByteCodes) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  const std::string spaces =
      "4 begincodespacerange <00> <7F> <C080> <DFBF> <E08080> <EFBFBF> <F0808080> <F7BFBFBF> endcodespacerange ";
  std::vector<std::string> objs =
      PageObjects("BT /F1 10 Tf 72 700 Td <41E282ACF09F9880C3A9> Tj ET", "<< /Font << /F1 6 0 R >> >>");
  objs.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding 7 0 R /DescendantFonts [9 0 R]"
                 " /ToUnicode 8 0 R >>");
  objs.push_back(Stream("/Type /CMap /CMapName /Mixed /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
                        " /Supplement 0 >>",
                        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + spaces +
                            "4 begincidchar <41> 36 <E282AC> 100 <F09F9880> 101 <C3A9> 102 endcidchar "
                            "endcmap CMapName currentdict /CMap defineresource pop end end"));
  objs.push_back(Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + spaces +
                                "4 beginbfchar <41> <0041> <E282AC> <20AC> <F09F9880> <D83DDE00> <C3A9> <00E9>"
                                " endbfchar endcmap end end"));
  objs.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe)"
                 " /Ordering (Identity) /Supplement 0 >> /DW 600 >>");
  EXPECT_EQ(LinesOf(objs), (std::vector<std::u16string>{u"A\u20AC\U0001F600\u00E9"}));
}

}  // namespace

namespace {

// The Helvetica, Times and embedded fonts of the word-gap cases: /H and
// /T standard 14 fonts; /C and /N a CFF program under a name no installed
// font has ("a" at code 97), /C with no width for code 32, /N with a wide
// space of 450 thousandths at code 32.
std::vector<std::string> WordGapObjects(const std::string& AContent) {
  std::vector<std::string> objs =
      PageObjects(AContent, "<< /Font << /H 6 0 R /T 7 0 R /C 8 0 R /N 11 0 R >> >>");
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /CondensedDisplayNowhere /FirstChar 97 /LastChar 97"
                 " /Widths [500] /FontDescriptor 9 0 R >>");
  objs.push_back("<< /Type /FontDescriptor /FontName /CondensedDisplayNowhere /Flags 4 /FontBBox [0 0 400 600]"
                 " /ItalicAngle 0 /Ascent 600 /Descent 0 /CapHeight 600 /StemV 80 /FontFile3 10 0 R >>");
  cff_builder::Font cff;
  // "a": 500 wide, a box of ink.
  cff.Glyphs = {cff_builder::Op(14), cff_builder::N(500) + cff_builder::N(0) + cff_builder::N(0) +
                                         cff_builder::Op(21) + cff_builder::N(400) + cff_builder::Op(6) +
                                         cff_builder::N(600) + cff_builder::Op(7) + cff_builder::Op(14)};
  cff.Names = {"a"};
  cff.Encoding = std::string("\x00\x01\x61", 3);  // format 0: glyph 1 at code 97
  objs.push_back(Stream("/Subtype /Type1C", cff.Build()));
  std::string widths = "450";
  for (int code = 33; code < 97; ++code) widths += " 0";
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /CondensedDisplayNowhere /Encoding << /Differences"
                 " [32 /space 97 /a] >> /FirstChar 32 /LastChar 97 /Widths [" + widths +
                 " 500] /FontDescriptor 9 0 R >>");
  return objs;
}

// Word gaps are over an eighth of the size and over 0.4 of the font's own
// space, unrounded: its /Widths entry (the standard metrics for a standard
// 14 font), else, for an embedded program no installed font stands for, a
// quarter of the size. The measurer's 3-point space (4 pixels) decides
// none of these.
TEST(SearchDevice, WordGapsInTheFontsOwnSpace) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  struct TCase {
    const char* Name;
    const char* Content;
    std::vector<std::u16string> Lines;
  } cases[] = {
      // Gaps of 0.7 of Helvetica's 3.34-point space (0.195 em) at 12 points.
      {"justified Helvetica", "BT /H 12 Tf 72 700 Td [(Justified) -195 (line)] TJ ET", {u"Justified line"}},
      // A kern of 0.12 em stays inside the word.
      {"a kern", "BT /H 12 Tf 72 700 Td [(Ju) -120 (stified)] TJ ET", {u"Justified"}},
      // Times at 10.5 points: the next element 0.9 of a space (2.36 points)
      // after the advance of "word" (21.58 points) ends.
      {"Times elements", "BT /T 10.5 Tf 72 700 Td (word) Tj 23.94 0 Td (next) Tj ET", {u"word next"}},
      {"after the first character", "BT /H 12 Tf 72 700 Td [(1) -686 (Introduction)] TJ ET", {u"1 Introduction"}},
      // 1.3 points against a quarter of 10 points (a word gap over 1.25).
      {"embedded, no space width", "BT /C 10 Tf 72 700 Td [(aa) -130 (a)] TJ ET", {u"aa a"}},
      // 1.3 points inside 0.4 of the wide 4.5-point space.
      {"embedded, wide space", "BT /N 10 Tf 72 700 Td [(aa) -130 (a)] TJ ET", {u"aaa"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(LinesOf(WordGapObjects(c.Content)), c.Lines) << c.Name;
}

// A simple font under a name no installed font has, with /Widths for "a"
// (code 97) alone, over AProgram embedded as AFontFile (AProgramDict its
// stream entries); AFontType its /Subtype.
std::vector<std::string> ProgramSpaceObjects(const std::string& AContent, const std::string& AFontType,
                                             const std::string& AFontFile, const std::string& AProgramDict,
                                             const std::string& AProgram) {
  std::vector<std::string> objs = PageObjects(AContent, "<< /Font << /P 6 0 R >> >>");
  objs.push_back("<< /Type /Font /Subtype /" + AFontType + " /BaseFont /SpaceProgramNowhere /FirstChar 97" +
                 " /LastChar 97 /Widths [500] /FontDescriptor 7 0 R >>");
  objs.push_back("<< /Type /FontDescriptor /FontName /SpaceProgramNowhere /Flags 32 /FontBBox [0 0 400 600]"
                 " /ItalicAngle 0 /Ascent 600 /Descent 0 /CapHeight 600 /StemV 80 /" + AFontFile + " 8 0 R >>");
  objs.push_back(Stream(AProgramDict, AProgram));
  return objs;
}

// A CFF program whose "a" (code 97) is a box 500 wide and whose space
// (code 32) is ASpace thousandths wide.
std::string CffWithSpace(int ASpace) {
  cff_builder::Font cff;
  cff.Glyphs = {cff_builder::Op(14),
                cff_builder::N(500) + cff_builder::N(0) + cff_builder::N(0) + cff_builder::Op(21) +
                    cff_builder::N(400) + cff_builder::Op(6) + cff_builder::N(600) + cff_builder::Op(7) +
                    cff_builder::Op(14),
                cff_builder::N(ASpace) + cff_builder::Op(14)};
  cff.Names = {"a", "space"};
  cff.Encoding = std::string("\x00\x02\x61\x20", 4);  // format 0: glyph 1 at 97, glyph 2 at 32
  return cff.Build();
}

// An embedded font whose /Widths has no entry for code 32 spaces by the
// advance its program gives the space glyph; a quarter of the size only
// when the program has none or cannot be read. At 10 points a quarter of
// the size leaves the word gap to the em: gaps over 1.25 points.
TEST(SearchDevice, WordGapsInTheSpaceOfTheEmbeddedProgram) {
  struct TCase {
    const char* Name;
    const char* Content;
    std::string Program;
    std::vector<std::u16string> Lines;
  } cases[] = {
      // 1.4 points inside 0.4 of a wide 4.5-point space.
      {"wide program space", "BT /P 10 Tf 72 700 Td [(aa) -140 (a)] TJ ET", CffWithSpace(450), {u"aaa"}},
      // A program space over half an em raises nothing.
      {"program space over half an em", "BT /P 10 Tf 72 700 Td [(aa) -140 (a)] TJ ET", CffWithSpace(600),
       {u"aa a"}},
      {"unreadable program", "BT /P 10 Tf 72 700 Td [(aa) -140 (a)] TJ ET", "not a font program at all",
       {u"aa a"}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LinesOf(ProgramSpaceObjects(c.Content, "Type1", "FontFile3", "/Subtype /Type1C", c.Program)), c.Lines)
        << c.Name;
  // A TrueType program: DejaVu Sans's space is 651 of 2048 units (31.8
  // points at 100, a word gap over 12.7 points): 12.6 points stay inside
  // a word that an eighth of the em (12.5 points) alone would split.
  const char* dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(dejaVu)) GTEST_SKIP() << "no DejaVu Sans installed";
  std::ifstream in(dejaVu, std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(LinesOf(ProgramSpaceObjects("BT /P 100 Tf 72 600 Td [(aa) -126 (a)] TJ ET", "TrueType", "FontFile2",
                                        "/Length1 " + std::to_string(program.size()), program)),
            (std::vector<std::u16string>{u"aaa"}));
}

// A Type 0 font of two-byte codes (AEncoding Identity-H or Identity-V)
// drawn with the installed Arial, each code mapped to the character of its
// value; AWidths its /W entry (every glyph 1000 wide without).
std::vector<std::string> CidObjects(const std::string& AContent, const std::string& AEncoding,
                                    const std::string& AWidths = "") {
  std::vector<std::string> objs = PageObjects(AContent, "<< /Font << /F1 6 0 R >> >>");
  objs.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /" + AEncoding +
                 " /DescendantFonts [7 0 R] /ToUnicode 8 0 R >>");
  objs.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe)"
                 " /Ordering (Identity) /Supplement 0 >> /DW 1000 " + AWidths + " >>");
  objs.push_back(Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange"
                            " <0000> <FFFF> endcodespacerange 2 beginbfrange <0020> <007E> <0020>"
                            " <3040> <30FF> <3040> endbfrange endcmap end end"));
  return objs;
}

// AText as the hex string of its UTF-16 code units: the codes of CidObjects.
std::string HexCodes(const std::u16string& AText) {
  std::string out = "<";
  for (char16_t c : AText) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(c));
    out += buf;
  }
  return out + ">";
}

// Each glyph of "AText" at 40 points placed by its own Tm and Tj, at the
// advances of Helvetica's widths.
std::string GlyphByGlyph(const std::string& AText) {
  const std::map<char, int> widths = {{'M', 833}, {'e', 556}, {'n', 556}, {'s', 500}, {'c', 500}, {'h', 556},
                                      {' ', 278}, {'i', 222}, {'t', 278}, {'d', 556}, {'a', 556}};
  std::string content = "BT /F1 40 Tf ";
  double x = 72;
  for (char c : AText) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "1 0 0 1 %.3f 700 Tm <%04X> Tj ", x, unsigned(c));
    content += buf;
    x += widths.at(c) * 40 / 1000.0;
  }
  return content + "ET";
}

// What a page shows is what is read: a vertical column is one line, top
// to bottom; text outside the crop box is left out; a glyph printed twice
// over itself is one character; glyphs placed one by one join the line
// whose base line they share, whatever their ink.
TEST(SearchDevice, ColumnsCropBoxDoubledGlyphsAndBaseLines) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  auto simple = [&](const std::string& AContent, const std::string& APage = "") {
    std::vector<std::string> objs =
        PageObjects(AContent, "<< /Font << /F1 6 0 R >> /XObject << /X 7 0 R >> >>");
    if (!APage.empty()) objs[2] = APage;
    objs.push_back(helvetica);
    // A form drawn 700 points to the right: beyond the page.
    objs.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Matrix [1 0 0 1 700 0]"
                          " /Resources << /Font << /F1 6 0 R >> >>",
                          "BT /F1 12 Tf 72 600 Td (Outside) Tj ET"));
    return objs;
  };
  std::string widths = "/W [";
  for (const char* w : {"77 [833]", "99 [500]", "100 [556]", "101 [556]", "104 [556]", "105 [222]", "110 [556]",
                        "115 [500]", "116 [278]", "97 [556]", "32 [278]"})
    widths += std::string(" ") + w;
  widths += "]";
  struct TCase {
    const char* Name;
    std::vector<std::string> Objects;
    std::vector<std::u16string> Lines;
  } cases[] = {
      {"a vertical column", CidObjects("BT /F1 12 Tf 300 700 Td <00410042004300440045> Tj ET", "Identity-V"),
       {u"ABCDE"}},
      {"a form beyond the page", simple("BT /F1 12 Tf 72 700 Td (Inside) Tj ET /X Do"), {u"Inside"}},
      {"beside the crop box",
       simple("BT /F1 12 Tf 72 700 Td (Inside) Tj 400 0 Td (Cropped) Tj ET",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [0 0 300 792] /Contents 4 0 R"
              " /Resources 5 0 R >>"),
       {u"Inside"}},
      // Each glyph twice, the second 0.3 points to the right; doubled
      // letters of a word stay.
      {"a glyph printed twice",
       simple("BT /F1 12 Tf 72 700 Td [(g) 531 (g) 25 (u) 531 (u) 25 (e) 531 (e) 25 (s) 475 (s) 25 (t) 253 (t)] TJ"
              " 0 -20 Td (jeep all) Tj ET"),
       {u"guest", u"jeep all"}},
      {"glyphs placed one by one", CidObjects(GlyphByGlyph("Mensch ist da"), "Identity-H", widths),
       {u"Mensch ist da"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(LinesOf(c.Objects), c.Lines) << c.Name;
}

// Three columns of five kana in a vertical font, drawn right to left:
// each column reads as one line, top to bottom, and the columns follow
// each other right to left, however they are placed: one string per
// column, columns set apart by Td, or each glyph at a text matrix of its
// own. A column that starts lower still follows the one to its right. The
// same columns drawn at a negative size through matrices turned half round
// (the glyphs turned back upright) read the same.
TEST(SearchDevice, VerticalColumnsReadDownAndRightToLeft) {
  const std::u16string columns[] = {u"あいうえお", u"かきくけこ", u"さしすせそ"};
  const std::vector<std::u16string> expected(std::begin(columns), std::end(columns));
  for (bool negative : {false, true}) {
    const std::string tm = negative ? "-1 0 0 -1 " : "1 0 0 1 ";
    std::string strings, byTd = tm + "400 700 Tm ", glyphs, lower;
    for (int i = 0; i < 3; ++i) {
      const int x = 400 - 40 * i;
      strings += tm + std::to_string(x) + " 700 Tm " + HexCodes(columns[i]) + " Tj ";
      lower += tm + std::to_string(x) + (i == 1 ? " 650" : " 700") + " Tm " + HexCodes(columns[i]) + " Tj ";
      byTd += (i > 0 ? negative ? "40 0 Td " : "-40 0 Td " : "") + HexCodes(columns[i]) + " Tj ";
      for (int k = 0; k < 5; ++k)
        glyphs += tm + std::to_string(x) + " " + std::to_string(700 - 20 * k) + " Tm " +
                  HexCodes(columns[i].substr(size_t(k), 1)) + " Tj ";
    }
    const std::string size = negative ? "BT /F1 -20 Tf " : "BT /F1 20 Tf ";
    for (const std::string& content : {strings, byTd, glyphs, lower})
      EXPECT_EQ(LinesOf(CidObjects(size + content + " ET", "Identity-V")), expected) << content;
  }
}

// "guest book little" in Helvetica at ASize points at (AX, AY), each glyph
// at a text matrix of its own.
std::string GuestBookGlyphs(int ASize, double AX, double AY) {
  const std::map<char, int> widths = {{'g', 556}, {'u', 556}, {'e', 556}, {'s', 500}, {'t', 278}, {' ', 278},
                                      {'b', 556}, {'o', 556}, {'k', 500}, {'l', 222}, {'i', 222}};
  std::string content = "BT /F1 " + std::to_string(ASize) + " Tf ";
  double x = AX;
  for (char c : std::string("guest book little")) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "1 0 0 1 %.3f %.3f Tm (%c) Tj ", x, AY, c);
    content += buf;
    x += widths.at(c) * ASize / 1000.0;
  }
  return content + "ET";
}

// A bold look made by printing text again a fraction of a point away (a
// word twice by two Tj 0.3 points apart, three passes 0.25 points apart, a
// shadow offset down and to the right, two lines printed twice, each glyph
// printed twice) reads once, whatever was drawn between the prints; the
// same word printed elsewhere on the line stays. A grey shadow under black
// text reads once when it lies less than a tenth of an em off along the
// line (and a fifth across), as pdftotext reads it, else twice, as both
// pdftotext and mutool read it; never with only some of its glyphs, however
// its glyphs are placed. A copy that runs on past the first print reads
// once with what it adds.
TEST(SearchDevice, TextPrintedAgainReadsOnceOrTwiceNeverInPart) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  auto shadow = [](int ASize, double AOff) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "0.6 g BT /F1 %d Tf %.2f %.2f Td (guest book little) Tj ET 0 g BT /F1 %d Tf 72 700 Td"
                  " (guest book little) Tj ET",
                  ASize, 72 + AOff, 700 - AOff, ASize);
    return std::string(buf);
  };
  const std::vector<std::u16string> once = {u"guest book little"}, twice = {u"guest book little", u"guest book little"};
  struct TCase {
    const char* Name;
    std::string Content;
    std::vector<std::u16string> Lines;
  } cases[] = {
      {"twice by two Tj",
       "BT /F1 12 Tf 72 700 Td (guest book) Tj ET BT /F1 12 Tf 72.3 700 Td (guest book) Tj ET", {u"guest book"}},
      {"three passes",
       "BT /F1 12 Tf 72 700 Td (guest book) Tj 0.25 0 Td (guest book) Tj 0.25 0 Td (guest book) Tj ET",
       {u"guest book"}},
      {"a shadow", "BT /F1 12 Tf 72.6 699.4 Td (guest book) Tj ET BT /F1 12 Tf 72 700 Td (guest book) Tj ET",
       {u"guest book"}},
      {"two lines printed twice",
       "BT /F1 12 Tf 72 700 Td (guest book) Tj 0 -20 Td (front desk) Tj ET"
       " BT /F1 12 Tf 72.3 700 Td (guest book) Tj 0 -20 Td (front desk) Tj ET",
       {u"guest book", u"front desk"}},
      {"the word again further on", "BT /F1 12 Tf 72 700 Td (guest book guest book) Tj ET",
       {u"guest book guest book"}},
      {"a shadow 1 point off at 12 points", shadow(12, 1), once},
      {"a shadow 1.5 points off at 18 points", shadow(18, 1.5), once},
      {"a shadow 1.5 points off at 12 points", shadow(12, 1.5), twice},
      {"a shadow 1 point off at 9 points", shadow(9, 1), twice},
      {"a shadow of glyphs placed one by one, 1 point off",
       "0.6 g " + GuestBookGlyphs(12, 73, 699) + " 0 g " + GuestBookGlyphs(12, 72, 700), once},
      {"a shadow of glyphs placed one by one, 1.5 points off",
       "0.6 g " + GuestBookGlyphs(12, 73.5, 698.5) + " 0 g " + GuestBookGlyphs(12, 72, 700), twice},
      {"a copy that runs on",
       "BT /F1 12 Tf 72 700 Td (guest book) Tj ET BT /F1 12 Tf 72.3 700 Td (guest book little) Tj ET", once},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReadPage(c.Content).Lines, c.Lines) << c.Name;
}

// The content of "Approved by the board" over "second line" in Helvetica
// at 24 points, turned by ADegrees about (300, 400): one string per line,
// words placed by Td, word gaps as TJ numbers, or each glyph at a text
// matrix of its own, placed to a hundredth of a point (AStyle 0 to 3).
// ANegative: the same picture drawn at -24 points with the matrices turned
// half round more (the Td offsets then point the other way).
std::string TurnedStamp(double ADegrees, int AStyle, bool ANegative = false) {
  const double a = (ADegrees + (ANegative ? 180 : 0)) * 3.14159265358979323846 / 180, c = std::cos(a),
               s = std::sin(a);
  char m[128];
  std::snprintf(m, sizeof m, "%.6f %.6f %.6f %.6f", c, s, -s, c);
  const std::string turn = m;
  const std::string font = ANegative ? "BT /F1 -24 Tf " : "BT /F1 24 Tf ";
  const int sign = ANegative ? -1 : 1;
  auto td = [&](int AX, int AY) { return std::to_string(sign * AX) + " " + std::to_string(sign * AY) + " Td "; };
  switch (AStyle) {
    case 0:
      return font + turn + " 300 400 Tm (Approved by the board) Tj " + td(0, -30) + "(second line) Tj ET";
    case 1:
      return font + turn + " 300 400 Tm (Approved) Tj " + td(110, 0) + "(by) Tj " + td(32, 0) + "(the) Tj " +
             td(44, 0) + "(board) Tj " + td(-186, -30) + "(second) Tj " + td(82, 0) + "(line) Tj ET";
    case 2:
      return font + turn + " 300 400 Tm [(Approved) -278 (by) -278 (the) -278 (board)] TJ " + td(0, -30) +
             "[(second) -278 (line)] TJ ET";
    default: {
      const double a0 = ADegrees * 3.14159265358979323846 / 180, c0 = std::cos(a0), s0 = std::sin(a0);
      const std::map<char, int> widths = {{'A', 667}, {'p', 556}, {'r', 333}, {'o', 556}, {'v', 500}, {'e', 556},
                                          {'d', 556}, {' ', 278}, {'b', 556}, {'y', 500}, {'t', 278}, {'h', 556},
                                          {'a', 556}, {'s', 500}, {'c', 500}, {'n', 556}, {'l', 222}, {'i', 222}};
      std::string content = font;
      for (const auto& [text, down] : {std::pair<std::string, double>{"Approved by the board", 0}, {"second line", 30}}) {
        double x = 0;
        for (char ch : text) {
          char buf[160];
          std::snprintf(buf, sizeof buf, "%s %.2f %.2f Tm (%c) Tj ", turn.c_str(), 300 + x * c0 + down * s0,
                        400 + x * s0 - down * c0, ch);
          content += buf;
          x += widths.at(ch) * 24 / 1000.0;
        }
      }
      return content + "ET";
    }
  }
}

// Text of a horizontal font drawn at an angle (a stamp) reads along its
// base line as upright text does, at every angle and however its words
// and glyphs are placed, and its second line follows its first. A
// negative font size turns the glyphs half round: the same stamp drawn
// at a negative size through matrices turned half round more reads the
// same.
TEST(SearchDevice, TurnedTextReadsAlongItsBaseLine) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  const std::vector<std::u16string> expected = {u"Approved by the board", u"second line"};
  for (bool negative : {false, true})
    for (double degrees : {0.0, 30.0, 45.0, 60.0, 90.0, 135.0, 180.0, 270.0, -30.0})
      for (int style = 0; style < 4; ++style) {
        TRun r = ReadPage(TurnedStamp(degrees, style, negative));
        EXPECT_EQ(r.Lines, expected) << degrees << " degrees, style " << style << (negative ? ", negative size" : "");
      }
}

// Lines of Helvetica at 9 points stood on their heads by a negative font
// size through upright matrices, in render mode 2 over an image, as the
// hidden text of a scan turned upside down is set: the first line lowest
// on the page, each read from the right. AStyle: 0 each word at a text
// matrix of its own, the words of a line placed right to left; 1 one
// string a line, the lines moved by Td; 2 word gaps as TJ numbers; 3 each
// glyph at a text matrix of its own.
std::string UpsideDownPage(const std::vector<std::string>& ALines, int AStyle) {
  const std::map<char, int> widths = {{'a', 556}, {'b', 556}, {'d', 556}, {'e', 556}, {'f', 278}, {'h', 556},
                                      {'i', 222}, {'k', 500}, {'l', 222}, {'n', 556}, {'o', 556}, {'r', 333},
                                      {'s', 500}, {'t', 278}, {'w', 722}, {'y', 500}, {' ', 278}};
  auto width = [&](const std::string& AText) {
    double w = 0;
    for (char c : AText) w += widths.at(c) * 9 / 1000.0;
    return w;
  };
  std::string content = "q 612 0 0 792 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID x EI Q BT 2 Tr /F1 -9 Tf ";
  for (size_t k = 0; k < ALines.size(); ++k) {
    const std::string& line = ALines[k];
    const int y = 200 + 12 * int(k);
    const std::string move = k == 0 ? "1 0 0 1 500 200 Tm " : "0 12 Td ";
    std::vector<std::string> parts;
    for (size_t from = 0; from <= line.size();) {
      const size_t to = std::min(line.find(' ', from), line.size());
      parts.push_back(line.substr(from, to - from));
      from = to + 1;
    }
    double x = 500;
    char buf[96];
    switch (AStyle) {
      case 0:
        for (const std::string& word : parts) {
          std::snprintf(buf, sizeof buf, "1 0 0 1 %.3f %d Tm ", x, y);
          content += buf + ("(" + word + ") Tj ");
          x -= width(word + " ");
        }
        break;
      case 1:
        content += move + "(" + line + ") Tj ";
        break;
      case 2:
        content += move + "[";
        for (size_t i = 0; i < parts.size(); ++i) content += (i ? " -278 (" : "(") + parts[i] + ")";
        content += "] TJ ";
        break;
      default:
        for (char c : line) {
          std::snprintf(buf, sizeof buf, "1 0 0 1 %.3f %d Tm (%c) Tj ", x, y, c);
          content += buf;
          x -= width(std::string(1, c));
        }
    }
  }
  return content + "ET";
}

// Glyphs turned by the signs of the font size and the horizontal scaling
// read along their own lines, as pdftotext and mutool read them: stood on
// their heads by a negative size, each line reads from the right and the
// lines follow each other up the page, however the words and glyphs are
// placed; mirrored by a negative scale in x (of the text matrix or of the
// horizontal scaling), the words read as written, as mutool reads them.
TEST(SearchDevice, TextTurnedByTheSignsOfSizeAndScaling) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  const std::vector<std::string> lines = {"the story of their town", "was told into this book", "in the old days"};
  const std::vector<std::u16string> upsideDown = {u"the story of their town", u"was told into this book",
                                                  u"in the old days"};
  const char* styles[] = {"each word at a Tm of its own", "a string a line", "TJ word gaps", "each glyph at a Tm"};
  for (int style = 0; style < 4; ++style)
    EXPECT_EQ(ReadPage(UpsideDownPage(lines, style)).Lines, upsideDown) << "upside down, " << styles[style];
  const std::vector<std::u16string> mirrored = {u"Hello world", u"second line"};
  for (const char* content : {"BT /F1 12 Tf -1 0 0 1 300 700 Tm (Hello world) Tj 0 -20 Td (second line) Tj ET",
                              "BT /F1 12 Tf -100 Tz 300 700 Td (Hello world) Tj 0 -20 Td (second line) Tj ET"})
    EXPECT_EQ(ReadPage(content).Lines, mirrored) << content;
}

}  // namespace

namespace {

// Characters past U+FFFF: a ToUnicode range whose destination is a
// surrogate pair, and a CID whose collection map gives one (Adobe-Japan1
// CID 13706 is U+20BB7), read as the character, not as U+FFFD.
TEST(SearchDevice, CharactersPastTheBasicPlane) {
  std::vector<std::string> simple = PageObjects("BT /F1 12 Tf 72 700 Td (AB) Tj ET", "<< /Font << /F1 6 0 R >> >>");
  simple.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 7 0 R >>");
  simple.push_back(Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange"
                              " <00> <FF> endcodespacerange 1 beginbfrange <41> <42> <D842DFB7> endbfrange"
                              " endcmap end end"));
  EXPECT_EQ(LinesOf(simple), (std::vector<std::u16string>{u"\U00020BB7\U00020BB8"}));
  if (!std::filesystem::exists(std::string(vnCMapSearchPath::kSystemCMapRoot) + "Adobe-Japan1/Adobe-Japan1-UCS2"))
    GTEST_SKIP() << "no Adobe-Japan1 Unicode map installed";
  std::vector<std::string> japan = PageObjects("BT /F1 12 Tf 72 700 Td <0022358A0022> Tj ET",
                                               "<< /Font << /F1 6 0 R >> >>");
  japan.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /MSMincho /Encoding /Identity-H /DescendantFonts [7 0 R] >>");
  japan.push_back("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /MSMincho /CIDSystemInfo << /Registry (Adobe)"
                  " /Ordering (Japan1) /Supplement 6 >> /DW 1000 >>");
  EXPECT_EQ(LinesOf(japan), (std::vector<std::u16string>{u"A\U00020BB7A"}));
}

}  // namespace
