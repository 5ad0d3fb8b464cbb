/*
 * Checks how PDF font dictionaries become font objects. Make builds an in-memory PDF whose catalog
 * and pages are objects 1 and 2 and whose font dictionary is object 3, with extra bodies from
 * object 4 on. It loads the PDF and asks TvnPDFont::MakeFont for object 3. The tests then cover
 * font type and embedding, standard-font metrics, encodings and widths of simple fonts, CID
 * widths, CMaps and glyph maps, Unicode lookup, and handler creation for embedded programs. Tests
 * that need system files skip when those files are absent.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "pdf/fonts/cff_builder.h"
#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_type1_handler.h"

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/objects/limits.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"

namespace {

// A document whose object 3 is the font dictionary under test; objects
// after it are extra bodies (descriptors, programs, maps).
struct FontDoc {
  // Members are destroyed in reverse order, so Font goes before the Doc it was read from.
  std::unique_ptr<TvnPDBaseDoc> Doc;
  std::unique_ptr<TvnPDFont> Font;
};

// AExtra entries follow the font dictionary in order, becoming objects 4, 5 and so on, which is
// why the tests refer to 4 0 R and 5 0 R.
FontDoc Make(const std::string& AFontDict, const std::vector<std::string>& AExtra = {}) {
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                   AFontDict};
  objs.insert(objs.end(), AExtra.begin(), AExtra.end());
  FontDoc f;
  f.Doc = std::make_unique<TvnPDBaseDoc>();
  f.Doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(objs))), "");
  f.Font = TvnPDFont::MakeFont(f.Doc.get(), nullptr, "F1", f.Doc->GetObject(3));
  return f;
}

std::string Stream(const std::string& ADict, const std::string& AData) {
  // /Length is the byte count of AData alone, e.g. "xx" gives /Length 2; the newline before
  // endstream is not counted.
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// Holds GetNextChar's outputs: its result, bytes consumed, code, glyph name and advance.
struct Char {
  int Result, Processed;
  int32_t Code;
  std::string Name;
  double Dx, Dy;
};

// The origin outputs ox and oy are discarded; the test that needs them calls GetNextChar directly.
Char Next(TvnPDFont& AFont, std::string_view AStr, size_t AIndex = 0) {
  Char c{};
  double ox, oy;
  c.Result = AFont.GetNextChar(AStr, AIndex, c.Processed, c.Code, c.Name, c.Dx, c.Dy, ox, oy);
  return c;
}

TEST(PDFont, AProgramPastTheBoundOfAStreamReadWholeIsNone) {
  const std::string desc = "<< /Type /FontDescriptor /Flags 32 /FontFile2 5 0 R >>";
  // At exactly the decode limit the program keeps its whole size; one byte more and GetSize
  // reports 0.
  for (uint64_t size : {kMaxDecodedStreamBytes, kMaxDecodedStreamBytes + 1}) {
    SCOPED_TRACE(size);
    auto f = Make("<< /Subtype /TrueType /BaseFont /Foo /FontDescriptor 4 0 R >>",
                  {desc, pdftest::FlateBombStream(size, 1)});
    TvnStream* program = f.Font->GetEmbeddedFontStream();
    ASSERT_TRUE(program);
    EXPECT_EQ(size > kMaxDecodedStreamBytes ? 0u : size, program->GetSize());
  }
}

TEST(PDFontFactory, SubtypesAndEmbedding) {
  // Without /Subtype no font is made, and a null document yields none as well.
  EXPECT_EQ(Make("<< /Type /Font /BaseFont /Foo >>").Font, nullptr);
  EXPECT_EQ(TvnPDFont::MakeFont(nullptr, nullptr, "F1", nullptr), nullptr);
  EXPECT_EQ(Make("<< /Subtype /MMType1 /BaseFont /Foo >>").Font->GetFontType(), Type1);
  auto top = Make("<< /Subtype /CIDFontType2 /BaseFont /Foo >>");
  // A CIDFontType2 dictionary used as the top-level font is neither a CID font nor of a known
  // type.
  EXPECT_FALSE(top.Font->IsCIDFont());
  EXPECT_EQ(top.Font->GetFontType(), UnknowType);

  const std::string desc = "<< /Type /FontDescriptor /Flags 32 /FontFile2 5 0 R /Descent 200 /Ascent 0"
                           " /MissingWidth 250.6 >>";
  // A six-letter tag before '+' marks a subset; the two-letter "AB+" below does not.
  auto subset = Make("<< /Subtype /Type1 /BaseFont /ABCDEF+Foo /FontDescriptor 4 0 R >>",
                     {desc, Stream("", "xx")});
  EXPECT_EQ(subset.Font->GetEmbeddingType(), TvnPDFFontEmbeddingType::etSubset);
  EXPECT_EQ(subset.Font->GetFontType(), TrueType);  // FontFile2 makes a Type1 font TrueType
  // Worked values: /Descent 200 comes back as -0.2, and /MissingWidth 250.6 is rounded to 251.
  EXPECT_DOUBLE_EQ(subset.Font->GetDescent(), -0.2);
  EXPECT_EQ(subset.Font->GetMissingWidth(), 251);
  auto full = Make("<< /Subtype /TrueType /BaseFont /Foo /FontDescriptor 4 0 R >>", {desc, Stream("", "xx")});
  EXPECT_EQ(full.Font->GetEmbeddingType(), TvnPDFFontEmbeddingType::etFull);
  auto notSubset = Make("<< /Subtype /TrueType /BaseFont /AB+Foo /FontDescriptor 4 0 R >>", {desc, Stream("", "xx")});
  EXPECT_EQ(notSubset.Font->GetEmbeddingType(), TvnPDFFontEmbeddingType::etFull);

  auto ot = Make("<< /Subtype /TrueType /BaseFont /Foo /FontDescriptor 4 0 R >>",
                 {"<< /FontFile3 5 0 R >>", Stream("/Subtype /OpenType", "xx")});
  // FontFile3 with /Subtype /OpenType gives TrueTypeOT; without a subtype the font stays Type1 and
  // counts as having no embedded program.
  EXPECT_EQ(ot.Font->GetFontType(), TrueTypeOT);
  auto noSub = Make("<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor 4 0 R >>",
                    {"<< /FontFile3 5 0 R >>", Stream("", "xx")});
  EXPECT_EQ(noSub.Font->GetFontType(), Type1);
  EXPECT_FALSE(noSub.Font->HasEmbeddedProgram());
  // A direct value where the program reference belongs is no program.
  auto direct = Make("<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /FontFile 12 >> >>");
  ASSERT_NE(direct.Font, nullptr);
  EXPECT_EQ(direct.Font->GetEmbeddingType(), TvnPDFFontEmbeddingType::etNone);

  auto bare = Make("<< /Subtype /Type1 /BaseFont /Foo >>");
  // With no descriptor the font reads as serif and not fixed, symbolic or italic; Matches compares
  // the resource name case-sensitively.
  EXPECT_TRUE(bare.Font->IsSerif());
  EXPECT_FALSE(bare.Font->IsFixedWidth() || bare.Font->IsSymbolic() || bare.Font->IsItalic());
  EXPECT_TRUE(bare.Font->Matches("F1"));
  EXPECT_FALSE(bare.Font->Matches("f1"));
}

TEST(PDSimpleFont, StandardFontsUseBuiltInMetrics) {
  auto h = Make("<< /Subtype /Type1 /BaseFont /Helvetica >>");
  // Standard fonts take their widths from built-in metrics per thousand units, so the 667 of 'A'
  // reads as 0.667.
  auto& f = static_cast<TvnPD8bitFont&>(*h.Font);
  EXPECT_EQ(f.GetName(), "Arial");
  EXPECT_EQ(f.GetBaseFont(), "Arial");
  EXPECT_DOUBLE_EQ(f.GetAscent(), 0.718);
  EXPECT_DOUBLE_EQ(f.GetDescent(), -0.207);
  EXPECT_EQ(f.GetEncodingName(), "StandardEncoding");
  EXPECT_EQ(f.GetFontMatrix(), nullptr);
  EXPECT_DOUBLE_EQ(f.GetWidth('A'), 0.667);
  Char c = Next(f, "A");
  EXPECT_EQ(c.Code, 'A');
  EXPECT_EQ(c.Name, "A");
  EXPECT_DOUBLE_EQ(c.Dx, 0.667);

  auto t = Make("<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  EXPECT_DOUBLE_EQ(static_cast<TvnPD8bitFont&>(*t.Font).GetWidth('a'), 0.444);
  // A code the built-in metrics lack comes back as -0.001, that is -1 per thousand, rather than 0.
  EXPECT_DOUBLE_EQ(static_cast<TvnPD8bitFont&>(*t.Font).GetWidth(0x80), -0.001);  // no Euro
  auto tbi = Make("<< /Subtype /Type1 /BaseFont /Times-BoldItalic >>");
  auto& b = static_cast<TvnPD8bitFont&>(*tbi.Font);
  EXPECT_DOUBLE_EQ(b.GetWidth(0xC7), 0.333);  // dotaccent in StandardEncoding
  EXPECT_TRUE(b.HasEncoding());

  auto sym = Make("<< /Subtype /Type1 /BaseFont /Symbol >>");
  // Symbol is named "Symbol,Bold", and its codes pass through unchanged.
  EXPECT_EQ(sym.Font->GetName(), "Symbol,Bold");
  EXPECT_EQ(Next(*sym.Font, "a").Code, 'a');  // alpha -> Symbol code 0x61

  auto zapf = Make("<< /Subtype /Type1 /BaseFont /ZapfDingbats >>");
  EXPECT_EQ(zapf.Font->GetBaseFont(), "Arial Unicode MS");
  EXPECT_EQ(Next(*zapf.Font, "4").Code, 0x2714);  // a20
}

TEST(PDSimpleFont, EncodingsDifferencesAndWidths) {
  auto tt = Make("<< /Subtype /TrueType /BaseFont /Foo >>");
  // A TrueType font without /Encoding reports WinAnsiEncoding.
  EXPECT_EQ(tt.Font->GetEncodingName(), "WinAnsiEncoding");
  auto diff = Make("<< /Subtype /TrueType /BaseFont /Foo /Encoding << /Differences [65 /alpha /beta 300 /x /gamma] >> >>");
  auto& d = static_cast<TvnPD8bitFont&>(*diff.Font);
  EXPECT_TRUE(d.HasDifferences());
  EXPECT_EQ(d.GetEncodingName(), "CustomEncoding");
  EXPECT_EQ(d.GetBaseEncoding(), L"WinAnsiEncoding");
  EXPECT_EQ(d.GetEncoding(65), "alpha");
  EXPECT_EQ(d.GetEncoding(66), "beta");
  // In /Differences, 65 /alpha /beta assigns 65 and 66 in turn; the code Next returns for 'A' is
  // alpha's Unicode value 0x03B1, while the base encoding stays WinAnsi.
  EXPECT_EQ(Next(d, "A").Code, 0x03B1);

  auto fixed = Make("<< /Subtype /Type1 /BaseFont /Foo /FirstChar 32 /LastChar 34 /Widths [500 500 500] >>");
  // Three equal widths make the font fixed-width; 500 per thousand reads as 0.5.
  EXPECT_TRUE(fixed.Font->IsFixedWidth());
  EXPECT_DOUBLE_EQ(fixed.Font->GetCharWidth(33), 0.5);
  auto varied = Make("<< /Subtype /Type1 /BaseFont /Foo /FirstChar 32 /LastChar 33 /Widths [500 600] >>");
  EXPECT_FALSE(varied.Font->IsFixedWidth());
  // More codes than widths: the array bounds the reading.
  auto shortArr = Make("<< /Subtype /Type1 /BaseFont /Foo /FirstChar 32 /LastChar 255 /Widths [500 600] >>");
  // Although /LastChar is 255, the two-entry array ends the reading: code 33 takes the second
  // width, 600.
  EXPECT_DOUBLE_EQ(shortArr.Font->GetCharWidth(33), 0.6);
  auto noLast = Make("<< /Subtype /Type1 /BaseFont /Foo /FirstChar 32 /Widths [500 600] >>");
  // Without /LastChar no width is read, so code 32 measures 0.
  EXPECT_DOUBLE_EQ(noLast.Font->GetCharWidth(32), 0.0);

  auto t3 = Make("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 /LastChar 65 /Widths [50] "
                 "/Encoding << /Differences [65 /square] >> >>");
  // Type3 widths are not divided by 1000: 50 stays 50, and the scale comes from its FontMatrix.
  EXPECT_DOUBLE_EQ(t3.Font->GetCharWidth(65), 50);
  ASSERT_NE(t3.Font->GetFontMatrix(), nullptr);
  EXPECT_DOUBLE_EQ(t3.Font->GetFontMatrix()->M11(), 0.01);

  auto symbolic = Make("<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor 4 0 R >>",
                       {"<< /Flags 4 /FontFile 5 0 R >>", Stream("", "xx")});
  // A symbolic (Flags 4) embedded font with no encoding passes the code through as 0x41 with no
  // glyph name.
  Char c = Next(*symbolic.Font, "\x41");
  EXPECT_EQ(c.Code, 0x41);
  EXPECT_TRUE(c.Name.empty());
}

TEST(PDSimpleFont, WidthsOfCodesWithoutAName) {
  // Fonts without /Widths: a symbolic embedded font without encoding is
  // measured by the face's own encoding; a code that /Differences blanks
  // with /.notdef by the name beneath the differences.
  const std::string symbolicDesc = "<< /Type /FontDescriptor /Flags 4 /FontFile 5 0 R >>";
  auto symbol = Make("<< /Subtype /Type1 /BaseFont /Symbol /FontDescriptor 4 0 R >>", {symbolicDesc, Stream("", "xx")});
  auto other = Make("<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor 4 0 R >>",
                    {"<< /Type /FontDescriptor /Flags 6 /FontFile 5 0 R >>", Stream("", "xx")});
  auto blank = Make("<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /.notdef] >> >>");
  auto blankWin = Make(
      "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [32 "
      "/.notdef 196 /.notdef] >> >>");
  struct Case {
    const char* What;
    TvnPDFont* Font;
    int Code;
    double Width;
  } cases[] = {
      {"Symbol alpha", symbol.Font.get(), 0x61, 0.631},
      {"Symbol space", symbol.Font.get(), 0x20, 0.25},
      {"Times (serif flag) A", other.Font.get(), 0x41, 0.722},
      {"Helvetica .notdef space", blank.Font.get(), 0x20, 0.278},
      {"Helvetica A", blank.Font.get(), 0x41, 0.667},
      {"Times WinAnsi .notdef space", blankWin.Font.get(), 0x20, 0.25},
      {"Times WinAnsi .notdef Adieresis", blankWin.Font.get(), 0xC4, 0.722},
  };
  // ASSERT stops the test at the first font that failed to load.
  for (const Case& c : cases) {
    ASSERT_TRUE(c.Font) << c.What;
    EXPECT_DOUBLE_EQ(c.Font->GetCharWidth(c.Code), c.Width) << c.What;
  }
  // The glyph name stays .notdef: only the width comes from beneath.
  EXPECT_EQ(static_cast<TvnPD8bitFont&>(*blank.Font).GetEncoding(32), ".notdef");
}

TEST(PDCIDFont, WidthsCMapAndGlyphMap) {
  const std::string desc = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo "
                           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                           "/W [1 [500 600] 10 20 250 30 [700 /x 800]] /CIDToGIDMap /Identity >>";
  auto f = Make("<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [4 0 R] >>", {desc});
  ASSERT_TRUE(f.Font->IsCIDFont());
  auto& cid = static_cast<TvnPDCIDFont&>(*f.Font);
  // /W reads "1 [500 600]" as CIDs 1 and 2, "10 20 250" as 250 for 10 through 20, and "30 [700 /x
  // 800]" as 700 for CID 30 and 800 for 31, so the name takes no slot. CID 99 is unlisted and
  // falls to the default 1.0.
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(1), 0.5);
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(2), 0.6);
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(15), 0.25);
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(31), 0.8);
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(99), 1.0);
  EXPECT_EQ(cid.GetWidths().DefHeight, -1.0);
  // Identity-H reads two bytes big-endian: 00 02 is CID 2; the Identity glyph map keeps it as code
  // 2 with advance 0.6.
  Char c = Next(cid, std::string("\x00\x02", 2));
  EXPECT_EQ(c.Processed, 2);
  EXPECT_EQ(c.Code, 2);
  EXPECT_DOUBLE_EQ(c.Dx, 0.6);
  EXPECT_EQ(cid.WritingMode(), wmHorizontal);

  auto v = Make("<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-V /DescendantFonts [4 0 R] >>",
                {"<< /Subtype /CIDFontType0 /DW 1000 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                 "/Supplement 0 >> >>"});
  EXPECT_EQ(v.Font->WritingMode(), wmVertical);
  Char vc = Next(*v.Font, std::string("\x00\x05", 2));
  EXPECT_DOUBLE_EQ(vc.Dx, 0);
  // Without /DW2 the vertical advance is -1000 units: down the page.
  EXPECT_DOUBLE_EQ(vc.Dy, -1.0);

  // With no /CIDSystemInfo there is no CMap; GetNextChar returns 0 and still consumes one byte.
  auto noInfo = Make("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /Subtype /CIDFontType2 >>] >>");
  EXPECT_EQ(static_cast<TvnPDCIDFont&>(*noInfo.Font).GetCMap(), nullptr);
  Char none = Next(*noInfo.Font, "ab");
  EXPECT_EQ(none.Result, 0);
  EXPECT_EQ(none.Processed, 1);

  // A glyph map stream: CID 1 -> glyph 7; CIDs past the map keep their value.
  auto mapped = Make("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [4 0 R] >>",
                     {"<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                      "/Supplement 0 >> /CIDToGIDMap 5 0 R >>",
                      Stream("", std::string("\x00\x00\x00\x07", 4))});
  // The map holds two bytes per CID: CID 0 maps to 0 and CID 1 to 7. CID 9 lies past the map's end
  // and keeps 9.
  EXPECT_EQ(Next(*mapped.Font, std::string("\x00\x01", 2)).Code, 7);
  EXPECT_EQ(Next(*mapped.Font, std::string("\x00\x09", 2)).Code, 9);
}

TEST(PDCIDFont, WidthsWrittenAsRealsAndVerticalMetrics) {
  auto f = Make("<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [4 0 R] >>",
                {"<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                 "/DW 500.0 /W [1.0 3.0 450 7 [300.5 5 0 R]] >>",
                 "400"});
  auto& cid = static_cast<TvnPDCIDFont&>(*f.Font);
  // "1.0 3.0 450" is a range written with reals, covering CIDs 1 through 3; CID 9 falls to /DW
  // 500.0.
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(2), 0.45);
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(7), 0.3005);
  // CID 8 is the second entry after 7; its width is the body of object 5, "400".
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(8), 0.4);  // an indirect width
  EXPECT_DOUBLE_EQ(cid.GetCharWidth(9), 0.5);

  // /W2 and /DW2: advance w1 and position vector (vx, vy) per CID; the
  // glyph origin moves by minus the position vector.
  auto v = Make("<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-V /DescendantFonts [4 0 R] >>",
                {"<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                 "/W [20 [600]] /DW2 [900 -1100] /W2 [5 [-800 250 850] 10 12 -700 300 880] >>"});
  struct {
    uint16_t Cid;
    double Dy, Ox, Oy;
  } cases[] = {{5, -0.8, -0.25, -0.85}, {11, -0.7, -0.3, -0.88}, {20, -1.1, -0.3, -0.9}, {30, -1.1, -0.5, -0.9}};
  for (const auto& c : cases) {
    // The CID becomes its two big-endian bytes, as Identity-V reads them.
    std::string code{char(c.Cid >> 8), char(c.Cid & 0xFF)};
    int processed = 0;
    int32_t glyph = 0;
    std::string name;
    // dx starts at 1, so the check that it ends at 0 shows the call wrote it.
    double dx = 1, dy = 0, ox = 0, oy = 0;
    v.Font->GetNextChar(code, 0, processed, glyph, name, dx, dy, ox, oy);
    EXPECT_DOUBLE_EQ(dx, 0) << c.Cid;
    EXPECT_DOUBLE_EQ(dy, c.Dy) << c.Cid;
    EXPECT_DOUBLE_EQ(ox, c.Ox) << c.Cid;
    EXPECT_DOUBLE_EQ(oy, c.Oy) << c.Cid;
  }

  // A CMap stream with /WMode 1 writes vertically whatever its name.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom-V def /WMode 1 def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 begincidrange <0000> <FFFF> 0 endcidrange "
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  // /Encoding is a CMap stream named Custom-V whose /WMode is 1.
  auto w = Make("<< /Subtype /Type0 /BaseFont /Foo /Encoding 5 0 R /DescendantFonts [4 0 R] >>",
                {"<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                 ">> >>",
                 Stream("/Type /CMap", cmap)});
  EXPECT_EQ(w.Font->WritingMode(), wmVertical);
}

TEST(PDCIDFont, FontWithoutProgramAnswersUnicode) {
  // ToUnicode maps the code; the collection's map (Adobe-Japan1-UCS2 of the
  // system CMap tree) the CID when ToUnicode has nothing.
  const std::string toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                                "1 beginbfchar <0003> <0042> endbfchar endcmap end end";
  auto f = Make("<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [4 0 R] /ToUnicode 5 0 R >>",
                {"<< /Subtype /CIDFontType0 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                 "/Supplement 6 >> >>",
                 Stream("", toUnicode)});
  auto& cid = static_cast<TvnPDCIDFont&>(*f.Font);
  EXPECT_TRUE(cid.HasUnicodeCodes());
  // ToUnicode maps code 3 to 0x42; this check runs before the data-dependent skip below.
  EXPECT_EQ(Next(cid, std::string("\x00\x03", 2)).Code, 0x42);
  // The remaining expectations need the collection's map from poppler-data; without that file they
  // are skipped.
  if (!std::filesystem::exists("/usr/share/poppler/cMap/Adobe-Japan1/Adobe-Japan1-UCS2"))
    GTEST_SKIP() << "poppler-data is not installed";
  EXPECT_EQ(Next(cid, std::string("\x00\x22", 2)).Code, 0x41);     // CID 34
  EXPECT_EQ(Next(cid, std::string("\x03\x4B", 2)).Code, 0x3042);   // CID 843
}

TEST(PDFont, DamagedProgramLosesGlyphsNotThePage) {
  auto f = Make("<< /Subtype /TrueType /BaseFont /Foo /FontDescriptor 4 0 R >>",
                {"<< /FontFile2 5 0 R >>",
                 // One directory entry: a head table that starts beyond the program.
                 Stream("", std::string("\0\1\0\0\0\1\0\0\0\0\0\0head\0\0\0\0\0\0\0\xF0\0\0\0\x40\0\0\0\0", 32))});
  TvnFontEngine engine;
  // The damaged program yields no handler, and the reason is kept in GetLastError.
  EXPECT_EQ(f.Font->CreateFontHandler(engine), nullptr);
  EXPECT_NE(f.Font->GetLastError().find("beyond"), std::string::npos) << f.Font->GetLastError();
  auto other = Make("<< /Subtype /TrueType /BaseFont /Foo >>");
  // A second font's error text is empty, so errors are held per font; with no program it also gets
  // no handler.
  EXPECT_TRUE(other.Font->GetLastError().empty());  // per font
  EXPECT_EQ(other.Font->CreateFontHandler(engine), nullptr);
}

TEST(PDFont, EmbeddedType1AndCFFProgramsGetTheirHandlers) {
  using namespace cff_builder;
  Font plain;
  plain.Glyphs = {Op(14), N(0) + N(0) + Op(21) + N(100) + N(0) + Op(5) + Op(14)};
  plain.Names = {"A"};
  auto type1c = Make("<< /Subtype /Type1 /BaseFont /Test /FontDescriptor 4 0 R >>",
                     {"<< /FontFile3 5 0 R >>", Stream("/Subtype /Type1C", plain.Build())});
  TvnFontEngine engine;
  // dynamic_cast checks the handler's concrete type; any other type gives null, and the ASSERT
  // then prints the font's last error.
  auto* cff = dynamic_cast<TvnType1CFFHandler*>(type1c.Font->CreateFontHandler(engine));
  ASSERT_NE(cff, nullptr) << type1c.Font->GetLastError();
  // The glyph named "A" built above must come out as an outline of exactly 3 instructions.
  EXPECT_EQ(cff->GetOutlineForGlyphName("A", 50, 72, fe_None)->Count(), 3u);

  Font cid;
  cid.CID = true;
  cid.Glyphs = plain.Glyphs;
  cid.Cids = {1234};
  cid.FDSubrs = {{Op(11)}};
  auto type0c = Make("<< /Subtype /CIDFontType0 /BaseFont /Test /FontDescriptor 4 0 R >>",
                     {"<< /FontFile3 5 0 R >>", Stream("/Subtype /CIDFontType0C", cid.Build())});
  // The CID-keyed program is looked up by CID 1234, the only CID it lists.
  auto* cidHandler = dynamic_cast<TvnCIDFontHandler*>(type0c.Font->CreateFontHandler(engine));
  ASSERT_NE(cidHandler, nullptr) << type0c.Font->GetLastError();
  EXPECT_NE(cidHandler->GetOutlineForGlyphID(1234, 50, 72, fe_None), nullptr);

  const char* t1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  // The Type1 check uses an installed URW program and skips when the file is absent.
  if (!std::filesystem::exists(t1)) GTEST_SKIP() << t1 << " is not installed";
  std::ifstream in(t1, std::ios::binary);
  std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto type1 = Make("<< /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor 4 0 R >>",
                    {"<< /FontFile 5 0 R >>", Stream("/Length1 1 /Length2 1 /Length3 0", program)});
  auto* h = dynamic_cast<TvnType1PFBHandler*>(type1.Font->CreateFontHandler(engine));
  ASSERT_NE(h, nullptr) << type1.Font->GetLastError();
  // The real glyph 'A' must yield more than the 3 instructions of the built glyph.
  EXPECT_GT(h->GetOutlineForCharCode('A', 50, 72, fe_None)->Count(), 3u);
}

}  // namespace
