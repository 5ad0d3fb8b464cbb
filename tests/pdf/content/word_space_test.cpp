// The space word gaps are measured against: the width of the glyph that
// reads as a blank, whatever code a font puts it at, for simple and
// composite fonts, read through the search device from small one-page
// documents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/content/vn_search_device.h"
#include "pdf/content/vn_text_measure.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/fonts/cff_builder.h"
#include "pdf/fonts/sfnt_builder.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace {

std::string Stream(const std::string& ADict, const std::string& AData) {
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// A space is 4 pixels (3 points) in every installed face: a font whose
// space is measured splits words at gaps over 1.8 points.
class TFourPixelSpaces : public TvnTextMeasurer {
 public:
  int32_t TextWidthOf(const std::u16string& AText, const vnFont::TvnFont&) override {
    return 4 * int32_t(AText.size());
  }
};

// The lines of one page drawing AContent with font /F (object 6, then
// AMore as objects 7, 8, ...); AFonts more entries of the font resources.
std::vector<std::u16string> LinesOf(const std::string& AContent, const std::string& AFont,
                                    const std::vector<std::string>& AMore = {}, const std::string& AFonts = "") {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources 5 0 R >>",
      Stream("", AContent),
      "<< /Font << /F 6 0 R " + AFonts + " >> >>",
      AFont,
  };
  objs.insert(objs.end(), AMore.begin(), AMore.end());
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(objs))));
  TvnWideStringList lines;
  TFourPixelSpaces measurer;
  TvnSearchDevice dev(&lines);
  dev.SetMeasurer(&measurer);
  doc.DisplayPage(&dev, 1, 72, 72, 0, true, false, false, false);
  std::vector<std::u16string> out;
  for (int i = 0; i < lines.GetCount(); ++i) out.push_back(lines.Get(i));
  return out;
}

// /Widths from AFirst with AWidths at the given codes, 0 elsewhere, up to
// the highest code given.
std::string Widths(int AFirst, const std::vector<std::pair<int, int>>& AWidths) {
  int last = AFirst;
  for (const auto& [code, w] : AWidths) last = std::max(last, code);
  std::string out = "/FirstChar " + std::to_string(AFirst) + " /LastChar " + std::to_string(last) + " /Widths [";
  for (int code = AFirst; code <= last; ++code) {
    int w = 0;
    for (const auto& [c, v] : AWidths)
      if (c == code) w = v;
    out += (code == AFirst ? "" : " ") + std::to_string(w);
  }
  return out + "]";
}

// A ToUnicode map of one-byte (ABytes 1) or two-byte codes: "<code> <unit>"
// pairs in hex.
std::string ToUnicode(int ABytes, const std::string& APairs, int ACount) {
  const std::string space = ABytes == 1 ? "<00> <FF>" : "<0000> <FFFF>";
  return Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange " + space +
                        " endcodespacerange " + std::to_string(ACount) + " beginbfchar " + APairs +
                        " endbfchar endcmap end end");
}

// A CFF program of a box "a" (500 wide), a "b" (600) and, unless ASpace is
// 0, a "space" of ASpace thousandths; AEncoding its own code table (raw
// CFF encoding bytes; none: the standard encoding).
std::string CffProgram(int ASpace, const std::string& AEncoding = "") {
  auto box = [](int AWidth) {
    return cff_builder::N(AWidth) + cff_builder::N(0) + cff_builder::N(0) + cff_builder::Op(21) +
           cff_builder::N(400) + cff_builder::Op(6) + cff_builder::N(600) + cff_builder::Op(7) + cff_builder::Op(14);
  };
  cff_builder::Font cff;
  cff.Glyphs = {cff_builder::Op(14), box(500), box(600)};
  cff.Names = {"a", "b"};
  if (ASpace) {
    cff.Glyphs.push_back(cff_builder::N(ASpace) + cff_builder::Op(14));
    cff.Names.push_back("space");
  }
  cff.Encoding = AEncoding;
  return cff.Build();
}

// An embedded symbolic font under a name no installed face has, over
// AProgram, without an encoding of its own unless AEncoding.
std::string EmbeddedFont(const std::string& AEncoding, const std::string& AWidths) {
  return "<< /Type /Font /Subtype /Type1 /BaseFont /SubsetLetterNowhere " + AEncoding + " " + AWidths +
         " /FontDescriptor 7 0 R >>";
}
std::vector<std::string> EmbeddedProgram(const std::string& AProgram) {
  return {"<< /Type /FontDescriptor /FontName /SubsetLetterNowhere /Flags 4 /FontBBox [0 0 600 600] /ItalicAngle 0"
          " /Ascent 600 /Descent 0 /CapHeight 600 /StemV 80 /FontFile3 8 0 R >>",
          Stream("/Subtype /Type1C", AProgram)};
}

bool HaveHelvetica() { return !FindSystemFont("Helvetica").Path.empty(); }

// A TeX-set line: words 0.333 of an em apart.
const char* kTeXLine = "BT /F 10 Tf 72 700 Td [(TeX)-333(style)-333(word)-333(gaps)-333(here)]TJ ET";

// The space of a simple font is the code whose glyph reads as a blank: a
// font that puts another glyph at code 32 spaces by its other space code
// when it has one, else as a font that gives no space (measured in the
// installed face, or its program's space glyph).
TEST(WordSpace, SimpleFontsSpaceByTheGlyphThatReadsAsABlank) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  struct TCase {
    const char* Name;
    const char* Content;
    std::string Font;
    std::vector<std::string> More;
    std::vector<std::u16string> Lines;
  } cases[] = {
      // The standard metrics give code 32 the width of "M" (8.33 points);
      // the encoding has no other space: the measured 3 points decide.
      {"Differences [32 /M], standard metrics",
       kTeXLine,
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /M] >> >>",
       {},
       {u"TeX style word gaps here"}},
      // WinAnsiEncoding's other space, code 160, 2 points wide: a gap of
      // 1.5 points splits (the measured space would join it).
      {"the encoding's other space code",
       "BT /F 10 Tf 72 700 Td [(aa) -150 (a)] TJ ET",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding"
       " /Differences [32 /M] >> " +
           Widths(32, {{32, 833}, {97, 556}, {160, 200}}) + " >>",
       {},
       {u"aa a"}},
      // The ToUnicode map puts a letter at code 32 and the blank at code 3
      // (1.5 points): a gap of 1.2 points splits.
      {"the map's blank at another code",
       "BT /F 10 Tf 72 700 Td [(aa) -120 (a)] TJ ET",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " +
           Widths(3, {{3, 150}, {32, 700}, {97, 556}}) + " /ToUnicode 7 0 R >>",
       {ToUnicode(1, "<03> <0020> <20> <0051>", 2)},
       {u"aa a"}},
      // An embedded subset under a name no installed face has, whose code
      // 32 is its "b" (6 points): its program's space (1.5 points) decides,
      // so a gap of 1.2 points splits.
      {"a subset's letter at code 32",
       "BT /F 10 Tf 72 700 Td [(aa) -120 (a)] TJ ET",
       EmbeddedFont("/Encoding << /Differences [32 /b 97 /a] >>", Widths(32, {{32, 600}, {97, 500}})),
       EmbeddedProgram(CffProgram(150)),
       {u"aa a"}},
      // The PDF names no glyph at code 32; the program's own code table puts
      // its "b" there (as a TeX font its "suppress") and it has no space: a
      // quarter of the size (2.5 points) decides, so a gap of 2 points
      // splits.
      {"the program's own letter at code 32",
       "BT /F 10 Tf 72 700 Td [(aa) -200 (a)] TJ ET",
       EmbeddedFont("", Widths(32, {{32, 600}, {97, 500}})),
       EmbeddedProgram(CffProgram(0, std::string("\x00\x02\x61\x20", 4))),
       {u"aa a"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(LinesOf(c.Content, c.Font, c.More), c.Lines) << c.Name;
}

// A TrueType program whose glyph 1 is a blank of AProgramSpace thousandths
// and glyph 2 a box "a" (500), mapped from U+0020 and U+0061.
std::string TrueTypeProgram(int AProgramSpace) {
  using B = SfntBuilder;
  B b;
  b.Table("head", B::Head(1000));
  b.Table("maxp", B::Maxp(3));
  b.Table("hhea", B::Hhea(3));
  std::string hmtx;
  for (int w : {500, AProgramSpace, 500}) {
    B::U16(hmtx, uint16_t(w));
    B::U16(hmtx, 0);
  }
  b.Table("hmtx", hmtx);
  b.Glyphs({"", "", B::SimpleGlyph({{{0, 0, true}, {400, 0, true}, {400, 600, true}, {0, 600, true}}})});
  b.Table("cmap", B::Cmap4({{0x20, 0x20, uint16_t(1 - 0x20)}, {0x61, 0x61, uint16_t(2 - 0x61)}}));
  return b.Build();
}

// A composite font under a name no installed face has: two-byte codes
// (Identity-H) that are the CIDs, /W AWidths, ToUnicode pairs AMap (of
// ACount entries), AProgram embedded as /FontFile2.
std::vector<std::string> CompositeFont(const std::string& AWidths, const std::string& AMap, int ACount,
                                       const std::string& AProgram, std::string& AFont) {
  AFont = "<< /Type /Font /Subtype /Type0 /BaseFont /CompositeSpaceNowhere /Encoding /Identity-H"
          " /DescendantFonts [7 0 R] /ToUnicode 8 0 R >>";
  return {
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /CompositeSpaceNowhere /CIDSystemInfo << /Registry (Adobe)"
      " /Ordering (Identity) /Supplement 0 >> /FontDescriptor 9 0 R /CIDToGIDMap /Identity /DW 1000 /W " +
          AWidths + " >>",
      ToUnicode(2, AMap, ACount),
      "<< /Type /FontDescriptor /FontName /CompositeSpaceNowhere /Flags 4 /FontBBox [0 0 600 600] /ItalicAngle 0"
      " /Ascent 600 /Descent 0 /CapHeight 600 /StemV 80 /FontFile2 10 0 R >>",
      Stream("/Length1 " + std::to_string(AProgram.size()), AProgram),
  };
}

// An embedded composite font spaces by the /W width of the CID whose
// character is the blank: found through its ToUnicode map, else through
// its program's own Unicode map; a quarter of the size (2.5 points at 10)
// only when neither has one. Its space here is 1.5 points, so a gap of 1.2
// points splits; the program's own advance for the blank (6 points) would
// join it.
TEST(WordSpace, CompositeFontsSpaceByTheCIDOfTheBlank) {
  const std::string content = "BT /F 10 Tf 72 700 Td [<00020002> -120 <0002>] TJ ET";
  struct TCase {
    const char* Name;
    std::string Map;
    int Count;
    std::string Program;
    std::vector<std::u16string> Lines;
  } cases[] = {
      {"through ToUnicode", "<0001> <0020> <0002> <0061>", 2, "not a font program", {u"aa a"}},
      {"through the program's map", "<0002> <0061>", 1, TrueTypeProgram(600), {u"aa a"}},
      {"no blank anywhere", "<0002> <0061>", 1, "not a font program", {u"aaa"}},
  };
  for (const TCase& c : cases) {
    std::string font;
    const std::vector<std::string> more = CompositeFont("[1 [150] 2 [500]]", c.Map, c.Count, c.Program, font);
    EXPECT_EQ(LinesOf(content, font, more), c.Lines) << c.Name;
  }
}

}  // namespace

namespace {

// Fonts of a page of math, beside Times-Roman (/F): /S a symbol font
// embedded under a name no installed face has (its program unreadable),
// whose code 32 is a wide arrow and whose "+" reads as U+F02B, the
// private-use code of the Symbol font's plus; /C Courier; /R a TeX text
// font whose code 32 is its "suppress" (0.278 em).
std::vector<std::string> MathFontObjects() {
  auto descriptor = [](const char* AName) {
    return std::string("<< /Type /FontDescriptor /FontName /") + AName +
           " /Flags 4 /FontBBox [0 0 1000 800] /ItalicAngle 0 /Ascent 800 /Descent 0 /CapHeight 700 /StemV 80"
           " /FontFile3 13 0 R >>";
  };
  return {"<< /Type /Font /Subtype /Type1 /BaseFont /MathSymbolNowhere /Encoding << /Differences [32 /arrowleft"
          " 43 /plus] >> " +
              Widths(32, {{32, 1000}, {43, 778}}) + " /FontDescriptor 10 0 R /ToUnicode 11 0 R >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /TeXRomanNowhere /Encoding << /Differences [32 /suppress"
          " 48 /zero 51 /three 99 /c 111 /o 115 /s] >> " +
              Widths(32, {{32, 278}, {48, 500}, {51, 500}, {99, 444}, {111, 500}, {115, 394}}) +
              " /FontDescriptor 12 0 R >>",
          descriptor("MathSymbolNowhere"),
          ToUnicode(1, "<2B> <F02B>", 1),
          descriptor("TeXRomanNowhere"),
          Stream("/Subtype /Type1C", "not a font program")};
}

// Math set in several fonts: a symbol after a letter of another font, an
// operator name before its argument. The gap of a glyph after a change of
// font is measured against the space of the fonts on both sides, as
// between runs: a math font's wide code 32 or a monospaced font's wide
// space after a Times letter leaves a medium math space (0.222 em) a word
// gap, as it is for the other extractors.
TEST(WordSpace, SymbolsAfterAChangeOfFont) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  const std::string times = "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>";
  struct TCase {
    const char* Name;
    const char* Content;
    std::vector<std::u16string> Lines;
  } cases[] = {
      {"a math font's code 32", "BT /F 10 Tf 72 700 Td (u) Tj /S 10 Tf [-222 (+)] TJ ET", {u"u \uf02b"}},
      {"a monospaced font's space", "BT /F 10 Tf 72 700 Td (u) Tj /C 10 Tf [-222 (+)] TJ ET", {u"u +"}},
      // A thin space (0.166 em) after an operator name, both in the TeX
      // font.
      {"an operator name", "BT /R 10 Tf 72 700 Td [(cos) -166 (30)] TJ ET", {u"cos 30"}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> more = MathFontObjects();
    EXPECT_EQ(LinesOf(c.Content, times, more, "/S 7 0 R /C 8 0 R /R 9 0 R"), c.Lines) << c.Name;
  }
}

}  // namespace
