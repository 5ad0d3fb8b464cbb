// The space word gaps are measured against: the width of the glyph that
// reads as a blank, whatever code a font puts it at, for simple and
// composite fonts, read through the search device from small one-page
// documents.

#include <gtest/gtest.h>

#include <map>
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
// font that puts another glyph at code 32, or names no glyph there, spaces
// by its other space code when it has one, else as a font that gives no
// space (measured in the installed face, or its program's space glyph).
// At 10 points the measured space (3 points) makes gaps over 1.25 points
// (an eighth of the em) word gaps; a space of 0.45 em, gaps over 1.8. The
// gaps that tell the spaces apart lie where pdftotext (a tenth of an em)
// and mutool (0.15 em) read them differently.
TEST(WordSpace, SimpleFontsSpaceByTheGlyphThatReadsAsABlank) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  struct TCase {
    const char* Name;
    const char* Content;
    std::string Font;
    std::vector<std::string> More;
    std::vector<std::u16string> Lines;
  } cases[] = {
      // The standard metrics give code 32 the width of "c" (half an em);
      // the encoding has no other space: the measured 3 points decide.
      {"Differences [32 /c], standard metrics",
       "BT /F 10 Tf 72 700 Td [(aa) -150 (a)] TJ ET",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /c] >> >>",
       {},
       {u"aa a"}},
      {"a TeX line, Differences [32 /M]",
       kTeXLine,
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /M] >> >>",
       {},
       {u"TeX style word gaps here"}},
      // WinAnsiEncoding's other space, code 160, 4.5 points wide: a gap of
      // 1.4 points joins (the measured space would split it).
      {"the encoding's other space code",
       "BT /F 10 Tf 72 700 Td [(aa) -140 (a)] TJ ET",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding"
       " /Differences [32 /M] >> " +
           Widths(32, {{32, 833}, {97, 556}, {160, 450}}) + " >>",
       {},
       {u"aaa"}},
      // The ToUnicode map puts a letter at code 32 (1 point) and the blank
      // at code 3 (4.5 points).
      {"the map's blank at another code",
       "BT /F 10 Tf 72 700 Td [(aa) -140 (a)] TJ ET",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding " +
           Widths(3, {{3, 450}, {32, 100}, {97, 556}}) + " /ToUnicode 7 0 R >>",
       {ToUnicode(1, "<03> <0020> <20> <0051>", 2)},
       {u"aaa"}},
      // An embedded subset under a name no installed face has, whose code
      // 32 is its "b" (2 points wide by /Widths): its program's space (4.5
      // points) decides.
      {"a subset's letter at code 32",
       "BT /F 10 Tf 72 700 Td [(aa) -140 (a)] TJ ET",
       EmbeddedFont("/Encoding << /Differences [32 /b 97 /a] >>", Widths(32, {{32, 200}, {97, 500}})),
       EmbeddedProgram(CffProgram(450)),
       {u"aaa"}},
      // The PDF names no glyph at code 32; the program's own code table puts
      // its "b" there (as a TeX font its "suppress") and it has no space: a
      // quarter of the size decides, not the 4 points /Widths gives code 32.
      {"the program's own letter at code 32",
       "BT /F 10 Tf 72 700 Td [(aa) -140 (a)] TJ ET",
       EmbeddedFont("", Widths(32, {{32, 400}, {97, 500}})),
       EmbeddedProgram(CffProgram(0, std::string("\x00\x02\x61\x20", 4))),
       {u"aa a"}},
      // Neither the PDF nor the program names a glyph at code 32: the 4.5
      // points /Widths gives it are no space.
      {"an unnamed code 32",
       "BT /F 10 Tf 72 700 Td [(aa) -150 (a)] TJ ET",
       EmbeddedFont("/Encoding << /Differences [97 /a /b] >>", Widths(32, {{32, 450}, {97, 500}})),
       EmbeddedProgram(CffProgram(0, std::string("\x00\x02\x61\x62", 4))),
       {u"aa a"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(LinesOf(c.Content, c.Font, c.More), c.Lines) << c.Name;
}

// A paper set in an embedded subset whose encoding names no glyph at code
// 32 (a /Differences array that skips it, no /BaseEncoding, no ToUnicode,
// the program's own code table empty there) while its /Widths give code 32
// a wide advance, and the same shape in Helvetica drawn without a program
// (/FirstChar 5, code 32 left to the standard encoding and given 556):
// words set a quarter of an em apart read apart.
TEST(WordSpace, AWideOrUnnamedCode32RaisesNoWordGap) {
  if (!HaveHelvetica()) GTEST_SKIP() << "no installed face for Helvetica";
  const std::string subset =
      EmbeddedFont("/Encoding << /Differences [97 /a /b] >>", Widths(32, {{32, 898}, {97, 500}, {98, 600}}));
  const std::vector<std::string> program = EmbeddedProgram(CffProgram(0, std::string("\x00\x02\x61\x62", 4)));
  const std::map<char, int> helvetica = {{'a', 556}, {'c', 500}, {'d', 556}, {'e', 556}, {'f', 278}, {'g', 556},
                                         {'h', 556}, {'i', 222}, {'l', 222}, {'n', 556}, {'o', 556}, {'p', 556},
                                         {'s', 500}, {'t', 278}, {'u', 556}};
  std::vector<std::pair<int, int>> widths = {{32, 556}};
  for (const auto& [c, w] : helvetica) widths.emplace_back(c, w);
  const std::string plain = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [5 /fi] >> " +
                            Widths(5, widths) + " >>";
  struct TCase {
    const char* Name;
    std::string Content;
    std::string Font;
    std::vector<std::string> More;
    std::u16string Line;
  } cases[] = {
      {"subset at 12 points", "BT /F 12 Tf 72 700 Td [(aab) -259 (ba) -259 (abba)] TJ ET", subset, program,
       u"aab ba abba"},
      {"subset at 17 points", "BT /F 17 Tf 72 700 Td [(aab) -259 (ba) -259 (abba)] TJ ET", subset, program,
       u"aab ba abba"},
      {"Helvetica from code 5",
       "BT /F 12 Tf 72 700 Td [(calling) -259 (open) -259 (sans) -259 (as) -259 (the) -259 (default) -259 (font)]"
       " TJ ET",
       plain,
       {},
       u"calling open sans as the default font"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LinesOf(c.Content, c.Font, c.More), std::vector<std::u16string>{c.Line}) << c.Name;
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
// its program's own Unicode map; a quarter of the size only when neither
// has one. Its space here is 4.5 points at 10 (a word gap over 1.8
// points), so a gap of 1.4 points joins; the program's own advance for the
// blank (6 points, over half an em) and a quarter of the size would leave
// the word gap to the em (1.25 points) and split it. A blank of 318
// thousandths makes words set half a blank apart words.
TEST(WordSpace, CompositeFontsSpaceByTheCIDOfTheBlank) {
  const std::string content = "BT /F 10 Tf 72 700 Td [<00020002> -140 <0002>] TJ ET";
  struct TCase {
    const char* Name;
    std::string Content;
    std::string Widths;
    std::string Map;
    int Count;
    std::string Program;
    std::vector<std::u16string> Lines;
  } cases[] = {
      {"through ToUnicode", content, "[1 [450] 2 [500]]", "<0001> <0020> <0002> <0061>", 2, "not a font program",
       {u"aaa"}},
      {"through the program's map", content, "[1 [450] 2 [500]]", "<0002> <0061>", 1, TrueTypeProgram(600),
       {u"aaa"}},
      {"no blank anywhere", content, "[1 [450] 2 [500]]", "<0002> <0061>", 1, "not a font program", {u"aa a"}},
      {"words half a blank apart", "BT /F 10 Tf 72 700 Td [<00020002> -159 <0002> -159 <000200020002>] TJ ET",
       "[1 [318] 2 [500]]", "<0001> <0020> <0002> <0061>", 2, "not a font program", {u"aa a aaa"}},
  };
  for (const TCase& c : cases) {
    std::string font;
    const std::vector<std::string> more = CompositeFont(c.Widths, c.Map, c.Count, c.Program, font);
    EXPECT_EQ(LinesOf(c.Content, font, more), c.Lines) << c.Name;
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

// A word that goes on in a second subset of the same face (its apostrophe
// there, say), whose code 32 the encoding leaves unnamed under a hairline
// width: the change of font starts an element but is no word gap unless
// there is one, whether the second run follows on at once, after a kern
// or from a Td that lands a fraction of a point past the first.
TEST(WordSpace, ASecondSubsetOfTheSameFaceGoesOnWithTheWord) {
  auto descriptor = [](const char* AName, int AProgram) {
    return std::string("<< /Type /FontDescriptor /FontName /") + AName +
           " /Flags 4 /FontBBox [0 0 600 600] /ItalicAngle 0 /Ascent 600 /Descent 0 /CapHeight 600 /StemV 80"
           " /FontFile3 " + std::to_string(AProgram) + " 0 R >>";
  };
  const std::string first = "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica /Encoding << /Differences"
                            " [32 /space 97 /a /b] >> " +
                            Widths(32, {{32, 278}, {97, 500}, {98, 600}}) + " /FontDescriptor 7 0 R >>";
  const std::vector<std::string> more = {
      descriptor("ABCDEF+Helvetica", 8),
      Stream("/Subtype /Type1C", CffProgram(278)),
      "<< /Type /Font /Subtype /Type1 /BaseFont /GHIJKL+Helvetica /Encoding << /Differences [97 /a /b] >> " +
          Widths(32, {{32, 20}, {97, 500}, {98, 600}}) + " /FontDescriptor 10 0 R >>",
      descriptor("GHIJKL+Helvetica", 11),
      Stream("/Subtype /Type1C", CffProgram(0, std::string("\x00\x02\x61\x62", 4))),
  };
  struct TCase {
    const char* Name;
    const char* Content;
    std::u16string Line;
  } cases[] = {
      {"at once", "BT /F 10 Tf 72 700 Td (ab) Tj /B 10 Tf (ba) Tj ET", u"abba"},
      {"after a kern", "BT /F 10 Tf 72 700 Td [(ab)] TJ /B 10 Tf [-20 (ba)] TJ ET", u"abba"},
      // "ab" ends at 83 points.
      {"from its own Td", "BT /F 10 Tf 72 700 Td (ab) Tj ET BT /B 10 Tf 83.15 700 Td (ba) Tj ET", u"abba"},
      {"after a word gap", "BT /F 10 Tf 72 700 Td [(ab)] TJ /B 10 Tf [-300 (ba)] TJ ET", u"ab ba"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(LinesOf(c.Content, first, more, "/B 9 0 R"), std::vector<std::u16string>{c.Line}) << c.Name;
}

// "sin x + cos x" as TeX sets it: the operator names in a roman font whose
// space is a third of an em, the variables in a composite math italic
// whose blank is as wide; a thin space (a sixth of an em) between an
// operator name and its argument and a medium one (0.222 em) about the
// "+" are word gaps, as they are for the other extractors.
TEST(WordSpace, AnOperatorNameAndItsArgumentInTwoFonts) {
  const std::string roman =
      "<< /Type /Font /Subtype /Type1 /BaseFont /OperatorRomanNowhere /Encoding << /Differences [32 /space 43 /plus"
      " 99 /c 105 /i 110 /n 111 /o 115 /s] >> " +
      Widths(32, {{32, 333}, {43, 778}, {99, 444}, {105, 278}, {110, 556}, {111, 500}, {115, 394}}) +
      " /FontDescriptor 7 0 R >>";
  const std::vector<std::string> more = {
      "<< /Type /FontDescriptor /FontName /OperatorRomanNowhere /Flags 32 /FontBBox [0 0 1000 800] /ItalicAngle 0"
      " /Ascent 800 /Descent 0 /CapHeight 700 /StemV 80 /FontFile3 8 0 R >>",
      Stream("/Subtype /Type1C", "not a font program"),
      "<< /Type /Font /Subtype /Type0 /BaseFont /MathItalicNowhere /Encoding /Identity-H /DescendantFonts [10 0 R]"
      " /ToUnicode 11 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MathItalicNowhere /CIDSystemInfo << /Registry (Adobe)"
      " /Ordering (Identity) /Supplement 0 >> /FontDescriptor 12 0 R /CIDToGIDMap /Identity /DW 1000"
      " /W [1 [333] 2 [572]] >>",
      ToUnicode(2, "<0001> <0020> <0002> <D835DC65>", 2),
      "<< /Type /FontDescriptor /FontName /MathItalicNowhere /Flags 4 /FontBBox [0 0 1000 800] /ItalicAngle 0"
      " /Ascent 800 /Descent 0 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>",
  };
  const char* content =
      "BT /F 10 Tf 72 700 Td (sin) Tj /M 10 Tf [-166.7 <0002> -222.2] TJ /F 10 Tf [(+) -222.2 (cos)] TJ"
      " /M 10 Tf [-166.7 <0002>] TJ ET";
  EXPECT_EQ(LinesOf(content, roman, more, "/M 9 0 R"),
            std::vector<std::u16string>{u"sin \U0001D465 + cos \U0001D465"});
}

}  // namespace
