#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/fonts/cff_builder.h"
#include "pdf/fonts/sfnt_builder.h"
#include "pdf/fonts/type1_builder.h"
#include "pdf/fonts/engine/vn_ft_glyph_source.h"
#include "pdf/fonts/vn_glyph_resolver.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_store.h"

namespace {

struct FontDoc {
  std::unique_ptr<TvnPDBaseDoc> Doc;
  std::unique_ptr<TvnPDFont> Font;
};

// A document whose object 3 is the font dictionary; later objects follow.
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
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// The outline's records, flattened to numbers, to compare two outlines.
std::vector<double> Flat(const TvnGlyphDrawingData* AData) {
  std::vector<double> v;
  if (!AData) return v;
  for (size_t i = 0; i < AData->Count(); ++i) {
    const TvnGlyphDrawingInstruction& in = AData->Get(i);
    v.push_back(in.Command);
    v.insert(v.end(), in.Arguments, in.Arguments + 8);
  }
  return v;
}

bool HaveInstalledFont() { return !FindSystemFont("Helvetica").Path.empty(); }

TEST(GlyphResolver, InstalledFaceParsedOncePerProcessAndSharedByResolvers) {
  if (!HaveInstalledFont()) GTEST_SKIP() << "no installed face for Helvetica";
  FontDoc a = Make("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  FontDoc b = Make("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  ASSERT_TRUE(a.Font && b.Font);
  TvnGlyphResolver r1, r2;
  TvnResolvedGlyph g1 = r1.Resolve(a.Font.get(), 'A', "A");
  ASSERT_TRUE(g1.Outline);
  ASSERT_NE(g1.Program, nullptr);
  const size_t faces = TvnGlyphResolver::InstalledFaceCount();
  TvnResolvedGlyph g2 = r2.Resolve(b.Font.get(), 'A', "A");
  EXPECT_EQ(TvnGlyphResolver::InstalledFaceCount(), faces);
  EXPECT_EQ(g2.Program, g1.Program);  // the same parsed face
  EXPECT_EQ(Flat(g2.Outline.get()), Flat(g1.Outline.get()));
  // Asked again, a resolver answers from its own glyphs: the same outline.
  EXPECT_EQ(r1.Resolve(a.Font.get(), 'A', "A").Outline, g1.Outline);
  // Clearing forgets the fonts but not the face.
  r1.Clear();
  EXPECT_EQ(r1.FontCount(), 0u);
  EXPECT_EQ(r1.Resolve(a.Font.get(), 'A', "A").Program, g1.Program);
  EXPECT_EQ(TvnGlyphResolver::InstalledFaceCount(), faces);
}

TEST(GlyphResolver, ParallelResolversAnswerTheSameOutlines) {
  if (!HaveInstalledFont()) GTEST_SKIP() << "no installed face for Helvetica";
  // Each thread has its own document and resolver; all share the faces.
  const std::string text = "The quick brown fox jumps over the lazy dog 0123456789";
  auto run = [&](std::vector<std::vector<double>>& AOut) {
    FontDoc d = Make("<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding >>");
    FontDoc e = Make("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    TvnGlyphResolver r;
    for (int pass = 0; pass < 3; ++pass)
      for (char c : text)
        for (TvnPDFont* f : {d.Font.get(), e.Font.get()})
          if (pass == 2) AOut.push_back(Flat(r.Resolve(f, c, std::string()).Outline.get()));
          else r.Resolve(f, c, std::string());
  };
  std::vector<std::vector<double>> alone;
  run(alone);
  constexpr int kThreads = 6;
  std::vector<std::vector<std::vector<double>>> outs(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { run(outs[i]); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(outs[i], alone) << "thread " << i;
}

TEST(GlyphResolver, FontsWithoutProgram) {
  // A Type 3 font has no program to draw with: its glyphs are run as
  // content, never looked up.
  FontDoc t3 = Make(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << >> "
      "/Encoding << /Differences [65 /A] >> /FirstChar 65 /LastChar 65 /Widths [1] >>");
  ASSERT_TRUE(t3.Font);
  TvnGlyphResolver r;
  EXPECT_EQ(r.ProgramFor(t3.Font.get()), nullptr);
  TvnResolvedGlyph g = r.Resolve(t3.Font.get(), 'A', "A");
  EXPECT_FALSE(g.Outline);
  EXPECT_EQ(g.Unicode, u"A");
  EXPECT_EQ(r.Resolve(nullptr, 'A', "A").Program, nullptr);
}

TEST(GlyphResolver, DamagedEmbeddedProgramFallsBackToAnInstalledFace) {
  if (!HaveInstalledFont()) GTEST_SKIP() << "no installed face for Helvetica";
  // A program no reader takes: the font draws with the face that stands
  // in for its name.
  FontDoc d = Make("<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /FontDescriptor 4 0 R >>",
                   {"<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontFile2 5 0 R >>",
                    Stream("", "this is not a font program")});
  ASSERT_TRUE(d.Font);
  TvnGlyphResolver r;
  EXPECT_NE(r.ProgramFor(d.Font.get()), nullptr);
  EXPECT_TRUE(r.Resolve(d.Font.get(), 'H', std::string()).Outline);
}

TEST(GlyphResolver, CIDSpaceTheFaceLacksDrawsNothing) {
  if (!std::filesystem::exists("/usr/share/poppler/cMap/Adobe-GB1/GBK-EUC-H"))
    GTEST_SKIP() << "poppler-data is not installed (/usr/share/poppler/cMap)";
  // A GB1 font without program: the single-byte blank is CID 7716, which
  // the collection reads as U+2002. The installed face draws nothing for
  // it (its value is no glyph index), while letters and ideographs draw.
  FontDoc d = Make("<< /Type /Font /Subtype /Type0 /BaseFont /SimSun /Encoding /GBK-EUC-H /DescendantFonts [4 0 R] >>",
                   {"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /SimSun /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (GB1) /Supplement 2 >> /FontDescriptor 5 0 R /DW 1000 >>",
                    "<< /Type /FontDescriptor /FontName /SimSun /Flags 6 /FontBBox [0 -141 1000 859] /ItalicAngle 0 "
                    "/Ascent 859 /Descent -141 /CapHeight 859 /StemV 80 >>"});
  ASSERT_TRUE(d.Font);
  TvnGlyphResolver r;
  if (!r.ProgramFor(d.Font.get())) GTEST_SKIP() << "no installed face for the GB1 collection";
  struct Case {
    std::string Bytes;
    int32_t Code;
    bool Drawn;
  };
  const Case cases[] = {{" ", 0x2002, false}, {"A", 'A', true}, {"\xD6\xD0", 0x4E2D, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    int processed = 0;
    int32_t code = 0;
    std::string name;
    double dx = 0, dy = 0, ox = 0, oy = 0;
    d.Font->GetNextChar(c.Bytes, 0, processed, code, name, dx, dy, ox, oy);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(static_cast<bool>(r.Resolve(d.Font.get(), code, name).Outline), c.Drawn);
  }
}

TEST(GlyphResolver, TextOfACode) {
  // ToUnicode: <01> -> U+00E9, <20> -> "X", <41> -> "Z".
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
      "1 begincodespacerange <00> <FF> endcodespacerange "
      "3 beginbfchar <01> <00E9> <20> <0058> <41> <005A> endbfchar endcmap end end";
  FontDoc mapped = Make("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 4 0 R >>",
                        {Stream("", cmap)});
  FontDoc plain = Make("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  ASSERT_TRUE(mapped.Font && plain.Font);
  struct Case {
    TvnPDFont* Font;
    uint32_t StringCode;
    int Code;
    std::string Name;
    std::u16string Want;
  } cases[] = {
      {mapped.Font.get(), 0x41, 'A', "A", u"Z"},          // the map wins over the name
      {mapped.Font.get(), 0x01, 0, "", u"\u00E9"},        // a code the font maps to 0
      {mapped.Font.get(), 0x20, ' ', "space", u" "},      // code 32 never goes through the map
      {mapped.Font.get(), 0x42, 'B', "B", u"B"},          // not in the map: the name
      {plain.Font.get(), 0x41, 0x41, "uni0042", u"B"},    // uniXXXX names
      {plain.Font.get(), 0x41, 0, "g3", u"A"},            // a name without value: the byte
      {plain.Font.get(), 0x80, 0x20AC, "", u"\u20AC"},    // no name: the code
      {plain.Font.get(), 0, 0, "", u""},                  // code 0: nothing
      {plain.Font.get(), 0x41, 0x1D400, "", u"\U0001D400"},  // beyond the BMP: a surrogate pair
  };
  for (const Case& c : cases)
    EXPECT_EQ(TvnGlyphResolver::TextOf(c.Font, c.StringCode, c.Code, c.Name), c.Want)
        << "code " << c.StringCode << " name " << c.Name;
}

}  // namespace

namespace {

// A standard font is drawn with the standard face, its Windows alias with
// the alias's face: the two differ where both are installed.
TEST(GlyphResolver, StandardNameDrawsWithTheStandardFace) {
  const std::string standard = FindSystemFont("Times-Roman").Path, alias = FindSystemFont("TimesNewRoman").Path;
  if (standard.empty() || alias.empty() || standard == alias)
    GTEST_SKIP() << "the standard face and its alias's face are not both installed";
  FontDoc times = Make("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  FontDoc windows = Make("<< /Type /Font /Subtype /TrueType /BaseFont /TimesNewRoman /Encoding /WinAnsiEncoding >>");
  ASSERT_TRUE(times.Font && windows.Font);
  TvnGlyphResolver r;
  TvnResolvedGlyph a = r.Resolve(times.Font.get(), 'a', "a");
  TvnResolvedGlyph b = r.Resolve(windows.Font.get(), 'a', "a");
  ASSERT_TRUE(a.Program && b.Program);
  EXPECT_NE(a.Program, b.Program);
}

}  // namespace

namespace {

using B = SfntBuilder;

// A cmap of format 4 subtables (platform, encoding, code -> glyph), one
// segment per code.
struct CmapSub {
  uint16_t Platform, Encoding;
  std::map<uint16_t, uint16_t> Map;
};

std::string Cmap(const std::vector<CmapSub>& ASubs) {
  std::string head, body;
  B::U16(head, 0);
  B::U16(head, uint16_t(ASubs.size()));
  const uint32_t start = 4 + 8 * uint32_t(ASubs.size());
  for (const CmapSub& sub : ASubs) {
    std::vector<std::pair<uint16_t, uint16_t>> segs(sub.Map.begin(), sub.Map.end());
    segs.emplace_back(0xFFFF, 0);
    const uint16_t n = uint16_t(segs.size());
    std::string t;
    for (uint16_t v : {uint16_t(4), uint16_t(16 + 8 * n), uint16_t(0), uint16_t(2 * n), uint16_t(0), uint16_t(0),
                       uint16_t(0)})
      B::U16(t, v);
    for (auto [code, glyph] : segs) B::U16(t, code);
    B::U16(t, 0);
    for (auto [code, glyph] : segs) B::U16(t, code);
    for (auto [code, glyph] : segs) B::U16(t, code == 0xFFFF ? 1 : uint16_t(glyph - code));
    for (size_t i = 0; i < segs.size(); ++i) B::U16(t, 0);
    B::U16(head, sub.Platform);
    B::U16(head, sub.Encoding);
    B::U32(head, start + uint32_t(body.size()));
    body += t;
  }
  return head + body;
}

// A TrueType program of AGlyphs glyphs: glyph i (from 1) is a box 10 i
// units wide, so the width of what is drawn tells the glyph.
std::string TrueTypeBoxes(uint16_t AGlyphs, const std::vector<CmapSub>& ACmap) {
  B b;
  b.Table("head", B::Head(1000));
  b.Table("maxp", B::Maxp(AGlyphs));
  b.Table("cmap", Cmap(ACmap));
  std::vector<std::string> glyphs = {""};
  for (int i = 1; i < AGlyphs; ++i)
    glyphs.push_back(B::SimpleGlyph({{{0, 0, true}, {10 * i, 0, true}, {10 * i, 100, true}, {0, 100, true}}}));
  b.Glyphs(glyphs);
  return b.Build();
}

// The width of an outline (its largest x), -1 for none.
double Width(const TvnGlyphDrawingData* AData) {
  if (!AData) return -1;
  double w = 0;
  for (size_t i = 0; i < AData->Count(); ++i) {
    const TvnGlyphDrawingInstruction& in = AData->Get(i);
    const int points = in.Command == otLineTo ? 2 : in.Command == otCurveTo ? 4 : 0;
    for (int k = 0; k < points; ++k) w = std::max(w, in.Arguments[2 * k]);
  }
  return w;
}

// The width of what byte AByte draws, as the interpreter asks for it.
double Drawn(TvnGlyphResolver& AResolver, TvnPDFont* AFont, uint8_t AByte) {
  int processed = 0;
  int32_t code = 0;
  std::string name;
  double dx, dy, ox, oy;
  const std::string str(1, char(AByte));
  AFont->GetNextChar(str, 0, processed, code, name, dx, dy, ox, oy);
  return Width(AResolver.Resolve(AFont, code, name).Outline.get());
}

// A simple font of subtype ASubtype whose descriptor has AFlags and embeds
// AProgram under AFileKey.
FontDoc Embedded(const std::string& ASubtype, int AFlags, const std::string& AEncoding, const std::string& AFileKey,
                 const std::string& AProgram) {
  return Make("<< /Type /Font /Subtype /" + ASubtype + " /BaseFont /ABCDEF+Test /FontDescriptor 4 0 R " + AEncoding +
                  " >>",
              {"<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags " + std::to_string(AFlags) + " /" + AFileKey +
                   " 5 0 R >>",
               Stream("", AProgram)});
}

struct DrawCase {
  const char* What;
  TvnPDFont* Font;
  uint8_t Byte;
  double Width;  // -1: nothing drawn
};

void ExpectDrawn(const std::vector<DrawCase>& ACases) {
  for (const DrawCase& c : ACases) {
    ASSERT_TRUE(c.Font) << c.What;
    // A resolver per case: it serves one document, and every test document
    // has its font at the same object number.
    TvnGlyphResolver r;
    EXPECT_EQ(Drawn(r, c.Font, c.Byte), c.Width) << c.What;
  }
}

TEST(GlyphResolver, TrueTypeCodesThroughTheRightTable) {
  // Symbolic, with a (3, 0) table and /Differences naming glyph indexes:
  // the table decides first; a code it lacks goes to the name ("g02" is
  // glyph 2).
  FontDoc symbolic = Embedded("TrueType", 4, "/Encoding << /Differences [65 /g02 /g02] >>", "FontFile2",
                              TrueTypeBoxes(4, {{1, 0, {{0x41, 3}}}, {3, 0, {{0xF041, 1}}}}));
  // Glyph-index names in hexadecimal: "g10" and "g0011" are glyphs 16 and
  // 17; "g123" is decimal.
  FontDoc hexNames =
      Embedded("TrueType", 32, "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /g10 /g0011 /g005] >>",
               "FontFile2", TrueTypeBoxes(18, {{3, 1, {{0x41, 1}}}}));
  // Non-symbolic WinAnsi with (1, 0) and (3, 1) tables: code -> name ->
  // Unicode -> (3, 1) before the raw code ("ellipsis" is U+2026).
  FontDoc winAnsi = Embedded("TrueType", 32, "/Encoding /WinAnsiEncoding", "FontFile2",
                             TrueTypeBoxes(5, {{1, 0, {{0x85, 2}, {0x41, 4}}}, {3, 1, {{0x41, 1}, {0x2026, 3}}}}));
  ExpectDrawn({
      {"symbolic: (3,0) first", symbolic.Font.get(), 0x41, 10},
      {"symbolic: name when (3,0) lacks the code", symbolic.Font.get(), 0x42, 20},
      {"hex g10", hexNames.Font.get(), 0x41, 160},
      {"hex g0011", hexNames.Font.get(), 0x42, 170},
      {"decimal g005", hexNames.Font.get(), 0x43, 50},
      {"WinAnsi ellipsis", winAnsi.Font.get(), 0x85, 30},
      {"WinAnsi A", winAnsi.Font.get(), 0x41, 10},
  });
}

TEST(GlyphResolver, TrueTypeFontWithCFFProgramReadsNamesThroughTheCharset) {
  // A /TrueType font whose FontFile2 is OpenType with CFF outlines: the
  // /Differences name reaches the CFF charset ("B", 200 wide), not the
  // cmap's glyph for the code ("A", 100 wide).
  using namespace cff_builder;
  auto box = [](int AWidth) {
    return N(0) + N(0) + Op(21) + N(AWidth) + Op(6) + N(100) + Op(7) + N(-AWidth) + Op(6) + Op(14);
  };
  Font cff;
  cff.Glyphs = {Op(14), box(100), box(200)};
  cff.Names = {"A", "B"};
  B b;
  b.Table("head", B::Head(1000));
  b.Table("maxp", B::Maxp(3));
  b.Table("cmap", Cmap({{3, 1, {{0x41, 1}, {0x42, 2}}}}));
  b.Table("CFF ", cff.Build());
  std::string otf = b.Build();
  otf.replace(0, 4, "OTTO");
  FontDoc symbolic = Embedded("TrueType", 4, "/Encoding << /Differences [65 /B] >>", "FontFile2", otf);
  FontDoc plain = Embedded("TrueType", 32, "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [66 /A] >>",
                           "FontFile2", otf);
  ExpectDrawn({
      {"symbolic B", symbolic.Font.get(), 0x41, 200},
      {"non-symbolic A at 66", plain.Font.get(), 0x42, 100},
      {"non-symbolic A", plain.Font.get(), 0x41, 100},
  });
}

// A Type 1 program whose own encoding puts "A" (100 wide) at codes 32 and
// 65 and "agrave" (200 wide) at 66; it has no "space".
std::string Type1WithoutSpace() {
  using cff_builder::N1;
  using cff_builder::Op;
  return type1_builder::Pfa(
      "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 32 /A put\ndup 65 /A put\n"
      "dup 66 /agrave put\nreadonly def\n",
      {{".notdef", N1(0) + N1(250) + Op(13) + Op(14)},
       {"A", type1_builder::Box(100)},
       {"agrave", type1_builder::Box(200)}});
}

TEST(GlyphResolver, Type1NameTheProgramLacksDrawsNothing) {
  // WinAnsi (or a /Differences entry) names code 32 "space", which the
  // program lacks: nothing is drawn (not the program's glyph for code 32,
  // "A"). A font without /Encoding draws its codes through the program's
  // own encoding, symbolic or not: the StandardEncoding name that stands
  // in for a non-symbolic font's encoding does not hide the program's.
  FontDoc named = Embedded("Type1", 32, "/Encoding /WinAnsiEncoding", "FontFile", Type1WithoutSpace());
  FontDoc differences =
      Embedded("Type1", 32, "/Encoding << /Differences [32 /space] >>", "FontFile", Type1WithoutSpace());
  FontDoc symbolic = Embedded("Type1", 4, "", "FontFile", Type1WithoutSpace());
  FontDoc implicit = Embedded("Type1", 32, "", "FontFile", Type1WithoutSpace());
  ExpectDrawn({
      {"missing space", named.Font.get(), 0x20, -1},
      {"A", named.Font.get(), 0x41, 100},
      {"missing space by /Differences", differences.Font.get(), 0x20, -1},
      {"symbolic code 32", symbolic.Font.get(), 0x20, 100},
      {"symbolic code 66", symbolic.Font.get(), 0x42, 200},
      {"no /Encoding, code 32", implicit.Font.get(), 0x20, 100},
  });
}

TEST(FreeTypeGlyphSource, Type1CodesGoThroughTheProgramsEncodingOnly) {
  // FreeType's Unicode map of a Type 1 program is made from its glyph
  // names: code 0xE0 must not be taken for U+00E0 ("agrave").
  auto src = TvnFreeTypeGlyphSource::Open(Type1WithoutSpace());
  ASSERT_TRUE(src);
  EXPECT_EQ(Width(src->GetOutlineForCharCode(0xE0, 1000, 72, fe_None)), -1);
  EXPECT_EQ(Width(src->GetOutlineForCharCode(66, 1000, 72, fe_None)), 200);
  EXPECT_EQ(Width(src->GetOutlineForCharCode(32, 1000, 72, fe_None)), 100);
  // Asked for a Unicode value, the map answers.
  EXPECT_EQ(Width(src->GetOutlineForCharCode(0xE0, 1000, 72, fe_Microsoft_Unicode_BMPonly)), 200);
}

}  // namespace
