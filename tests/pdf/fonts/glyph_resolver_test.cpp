#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pdf/document/vn_pd_base_doc.h"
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
