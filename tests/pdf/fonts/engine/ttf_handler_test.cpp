/*
 * Checks the TrueType handler against fonts built in memory with the sfnt builder and against
 * installed fonts as FreeType reads them. The small fonts pin down quadratic-to-cubic conversion,
 * composite placement and cycle refusal, the outline cache, format 4 cmap look-ups and
 * side-bearing shifts. Each handler is given its stream through Check before any outline is asked
 * for. The FreeType comparison loads sampled glyphs unscaled and asks the handler for a size equal
 * to units per em at 72 dpi, so both sides are in font units and agree within two units. It then
 * compares every code of each matching cmap subtable and the post glyph names.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/sfnt_builder.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_ttf_handler.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

using namespace outline_compare;
using B = SfntBuilder;

// Keeps only the command of each record, so a test can compare an outline's shape without its
// coordinates.
std::vector<TvnGlyphDrawingCommand> Commands(const TvnGlyphDrawingData& AOutline) {
  std::vector<TvnGlyphDrawingCommand> out;
  for (size_t i = 0; i < AOutline.Count(); ++i) out.push_back(AOutline.Get(i).Command);
  return out;
}

// Builds glyf data for a composite: a contour count of 0xFFFF (-1 as a signed count), four zero
// bounding-box words, then each part's flags, glyph index and argument bytes. Every part but the
// last gets flag 0x20, marking that another component follows. The caller passes the argument
// bytes ready-made, so they must agree with the flags it gives.
std::string CompositeGlyph(const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& AParts) {
  std::string s;
  B::U16(s, 0xFFFF);
  for (int i = 0; i < 4; ++i) B::U16(s, 0);
  for (size_t i = 0; i < AParts.size(); ++i) {
    auto [flags, glyph, rest] = AParts[i];
    if (i + 1 < AParts.size()) flags |= 0x20;
    B::U16(s, flags);
    B::U16(s, glyph);
    s += rest;
  }
  return s;
}

// Keeps the stream beside the handler that read it, so a test that returns the struct keeps both
// alive together.
struct SmallFont {
  RefPtr<TvnMemoryStream> Stream;
  std::unique_ptr<TvnTTFHandler> Handler;
};

// Eight glyphs, 1000 units per em, and one format 4 segment from 0x20 to 0x7E with delta 29; since
// 0x20 + 29 = 61 is already past glyph 7, every code it maps lands beyond the glyph count.
SmallFont MakeSmallFont() {
  B b;
  b.Table("head", B::Head(1000));
  b.Table("maxp", B::Maxp(8));
  b.Table("cmap", B::Cmap4({{0x20, 0x7E, 29}}));
  std::string scale;  // byte args (0,0), F2Dot14 0.5
  scale += std::string("\0\0", 2);
  // 0x2000 / 16384 = 0.5 in F2Dot14; the two zero bytes before it are single-byte offsets because
  // flag 0x0001 is not set.
  B::U16(scale, 0x2000);
  std::vector<std::string> glyphs = {
      "",
      // 1: a square whose last point differs from its first
      B::SimpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}}}),
      // 2: on, off, on
      B::SimpleGlyph({{{0, 0, true}, {50, 100, false}, {100, 0, true}}}),
      // 3: two off-curve points in a row, contour starting off-curve
      B::SimpleGlyph({{{0, 100, false}, {100, 100, false}, {100, 0, true}, {0, 0, true}}}),
      // 4: composite of 1 (offsets -5, 5 as bytes) and 2 (scaled by 0.5)
      CompositeGlyph({{0x0002, 1, std::string("\xFB\x05", 2)}, {0x0002 | 0x0008, 2, scale}}),
      // 5: composite that contains itself
      CompositeGlyph({{0x0002, 5, std::string("\0\0", 2)}}),
      // 6: composite of composite 4
      CompositeGlyph({{0x0002, 4, std::string("\x0A\x00", 2)}}),
      // 7: truncated simple glyph header
      std::string("\0\1\0\0", 4)};
  b.Glyphs(glyphs);
  SmallFont f;
  f.Stream = TvnMemoryStream::Create(b.Build());
  f.Handler = std::make_unique<TvnTTFHandler>();
  // Check parses the tables; outlines are only asked for after it succeeds.
  EXPECT_TRUE(f.Handler->Check(f.Stream.get()));
  return f;
}

TEST(TTFHandler, SimpleContoursFollowTheQuadraticRules) {
  SmallFont f = MakeSmallFont();
  TvnTTFHandler& h = *f.Handler;
  // 1000 units per em at size 1000 and 72 dpi: font units, y negated.
  auto* square = h.GetOutlineForGlyphID(1, 1000, 72, fe_None);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(Commands(*square),
            (std::vector<TvnGlyphDrawingCommand>{otClosePath, otLineTo, otLineTo, otLineTo, otClosePath, otAddShape}));
  // Record 2 is the second line, to (100, 100): index 3 holds its y, negated to -100.
  EXPECT_EQ(square->Get(2).Arguments[3], -100);

  auto* arc = h.GetOutlineForGlyphID(2, 1000, 72, fe_None);
  ASSERT_NE(arc, nullptr);
  // The one off-curve point between two on-curve points makes record 1 a single cubic.
  ASSERT_EQ(arc->Get(1).Command, otCurveTo);
  // Exact cubic of the quadratic (0,0) (50,100) (100,0): controls at 2/3.
  const double* a = arc->Get(1).Arguments;
  // Each control is an on-curve end moved two thirds toward the off-curve point: (0,0) + 2/3
  // (50,100) = (100/3, 200/3), and (100,0) + 2/3 (-50,100) = (200/3, 200/3); the arguments store y
  // negated.
  EXPECT_NEAR(a[2], 100.0 / 3, 1e-9);
  EXPECT_NEAR(a[3], -200.0 / 3, 1e-9);
  EXPECT_NEAR(a[4], 200.0 / 3, 1e-9);
  EXPECT_NEAR(a[5], -200.0 / 3, 1e-9);
  // Index 6 holds the curve's end x, the last on-curve point.
  EXPECT_EQ(a[6], 100);

  // Starts off-curve: the contour begins at its last on-curve point; the
  // two off-curve points meet at their midpoint (50, 100).
  auto* off = h.GetOutlineForGlyphID(3, 1000, 72, fe_None);
  ASSERT_NE(off, nullptr);
  ASSERT_GE(off->Count(), 3u);
  EXPECT_EQ(off->Get(1).Command, otCurveTo);
  // Indexes 0 and 1 hold (0,0), the point the curve starts from; (0,100) and (100,100) average to
  // (50,100), stored as (50,-100).
  EXPECT_EQ(off->Get(1).Arguments[0], 0);
  EXPECT_EQ(off->Get(1).Arguments[1], 0);
  EXPECT_EQ(off->Get(1).Arguments[6], 50);
  EXPECT_EQ(off->Get(1).Arguments[7], -100);
}

TEST(TTFHandler, CompositesPlaceComponentsAndStopCycles) {
  SmallFont f = MakeSmallFont();
  TvnTTFHandler& h = *f.Handler;
  auto* comp = h.GetOutlineForGlyphID(4, 1000, 72, fe_None);
  ASSERT_NE(comp, nullptr);
  auto cmds = Commands(*comp);
  // Each component gets its own transform record and its own add-shape record, so two parts give
  // two of each.
  ASSERT_EQ(cmds.front(), otTransform);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), otTransform), 2);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), otAddShape), 2);
  // The first component's offset bytes 0xFB and 0x05 read as signed -5 and 5.
  EXPECT_EQ(comp->Get(0).Arguments[4], -5);
  EXPECT_EQ(comp->Get(0).Arguments[5], -5);  // +5 font units up is -5 in device space
  // Finds the second component's transform; its indexes 0 and 3 hold the x and y scale.
  auto second = std::find(cmds.begin() + 1, cmds.end(), otTransform) - cmds.begin();
  EXPECT_EQ(comp->Get(size_t(second)).Arguments[0], 0.5);
  EXPECT_EQ(comp->Get(size_t(second)).Arguments[3], 0.5);

  EXPECT_EQ(h.GetOutlineForGlyphID(5, 1000, 72, fe_None), nullptr);  // refers to itself
  // A composite inside a composite still resolves, with the outer transform first.
  auto* nested = h.GetOutlineForGlyphID(6, 1000, 72, fe_None);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(Commands(*nested).front(), otTransform);
  EXPECT_EQ(h.GetOutlineForGlyphID(7, 1000, 72, fe_None), nullptr);  // truncated
  EXPECT_EQ(h.GetOutlineForGlyphID(0, 1000, 72, fe_None), nullptr);  // empty
  // Glyph 99 lies past the eight glyphs of the font.
  EXPECT_EQ(h.GetOutlineForGlyphID(99, 1000, 72, fe_None), nullptr);
  // The handler stays usable after a damaged glyph.
  EXPECT_NE(h.GetOutlineForGlyphID(1, 1000, 72, fe_None), nullptr);
}

TEST(TTFHandler, CacheAndCharacterCodes) {
  SmallFont f = MakeSmallFont();
  TvnTTFHandler& h = *f.Handler;
  EXPECT_EQ(h.GetGlyphID(0x21, fe_Microsoft_Unicode_BMPonly), 0u);  // 0x21 + 29 = 62: beyond numGlyphs
  // With fe_None the answer is also 0: 0x20 + 29 = 61 lies past glyph 7.
  EXPECT_EQ(h.GetGlyphID(0x20, fe_None), 0u);
  // Outlines are cached per glyph and size: the same request returns the same pointer, and a size
  // of 12.5 returns another.
  auto* a = h.GetOutlineForGlyphID(1, 12, 72, fe_None);
  EXPECT_EQ(a, h.GetOutlineForGlyphID(1, 12, 72, fe_None));
  EXPECT_NE(a, h.GetOutlineForGlyphID(1, 12.5f, 72, fe_None));
  EXPECT_FLOAT_EQ(h.GetHeadTable()->FFontRevision, 1.5f);
  auto props = h.GetAllProperties();
  // Looks up a property by key and answers "?" when it is absent, so a missing key shows up in the
  // failure message.
  auto find = [&](const std::string& k) {
    for (auto& [key, v] : props)
      if (key == k) return v;
    return std::string("?");
  };
  EXPECT_EQ(find("MaxContours"), "7");
  EXPECT_EQ(find("UnitsPerEm"), "1000");
  EXPECT_EQ(find("TypoDescender"), "0");
  EXPECT_EQ(find("SupportedEncodings"), "Microsoft_Unicode_BMPonly");
}

TEST(TTFHandler, Format4MapsAndOverlapsAreBounded) {
  B b;
  b.Table("head", B::Head(1000));
  b.Table("maxp", B::Maxp(200));
  b.Table("cmap", B::Cmap4({{0x20, 0x7E, 29}}));
  b.Glyphs({""});
  auto s = TvnMemoryStream::Create(b.Build());
  TvnTTFHandler h;
  ASSERT_TRUE(h.Check(s.get()));
  // 0x41 + 29 = 94, within the 200 glyphs of this font.
  EXPECT_EQ(h.GetGlyphID(0x41, fe_Microsoft_Unicode_BMPonly), 94u);
  EXPECT_EQ(h.GetGlyphID(0x41, fe_None), 94u);

  // Thousands of segments all covering the whole code range.
  std::vector<B::Seg> segs(4000, B::Seg{0, 0xFFFE, 1});
  B big;
  big.Table("head", B::Head(1000));
  big.Table("maxp", B::Maxp(200));
  big.Table("cmap", B::Cmap4(segs));
  big.Glyphs({""});
  auto s2 = TvnMemoryStream::Create(big.Build());
  TvnTTFHandler h2;
  ASSERT_TRUE(h2.Check(s2.get()));
  EXPECT_EQ(h2.GetGlyphID(5, fe_Microsoft_Unicode_BMPonly), 6u);  // the first segments still map

  // A symbol font: code 0x41 reaches the glyph of 0xF041.
  B sym;
  sym.Table("head", B::Head(1000));
  sym.Table("maxp", B::Maxp(10));
  // The delta is kept modulo 65536: 0xF041 + (3 - 0xF041) wraps to glyph 3.
  sym.Table("cmap", B::Cmap4({{0xF041, 0xF041, uint16_t(3 - 0xF041)}}, 3, 0));
  sym.Glyphs({""});
  auto s3 = TvnMemoryStream::Create(sym.Build());
  TvnTTFHandler h3;
  ASSERT_TRUE(h3.Check(s3.get()));
  EXPECT_EQ(h3.GetGlyphID(0x41, fe_Microsoft_Symbol), 3u);
}

TEST(TTFHandler, OutlinesStartAtTheLeftSideBearing) {
  // Boxes drawn from x 100 to 200 (xMin 100); hmtx gives their left side
  // bearings: the outline moves by bearing - xMin. Glyphs 3 and 4 lie past
  // the full metrics: their bearings come from the table's tail. Glyph 4
  // is a composite of glyph 1: the composite's own bearing places it.
  auto withXMin = [](std::string AGlyph, int16_t AXMin) {
    // Writes xMin big-endian into bytes 2 and 3 of the glyph header, right after the contour
    // count.
    AGlyph[2] = char(uint16_t(AXMin) >> 8);
    AGlyph[3] = char(uint16_t(AXMin) & 0xFF);
    return AGlyph;
  };
  const std::string box = withXMin(B::SimpleGlyph({{{100, 0, true}, {200, 0, true}, {200, 100, true}}}), 100);
  B b;
  b.Table("head", B::Head(1000));
  b.Table("maxp", B::Maxp(6));
  b.Table("hhea", B::Hhea(3));
  std::string hmtx;
  // Three full metrics for glyphs 0 to 2, each an advance of 500 and a bearing; glyphs 3 and 4 get
  // only the bearings appended after them.
  for (int lsb : {0, 40, 100}) {
    B::U16(hmtx, 500);
    B::U16(hmtx, uint16_t(int16_t(lsb)));
  }
  for (int lsb : {70, 10}) B::U16(hmtx, uint16_t(int16_t(lsb)));
  b.Table("hmtx", hmtx);
  b.Glyphs({"", box, box, box, withXMin(CompositeGlyph({{0x0002, 1, std::string("\0\0", 2)}}), 100), box});
  auto stream = TvnMemoryStream::Create(b.Build());
  TvnTTFHandler h;
  ASSERT_TRUE(h.Check(stream.get()));
  // Glyph 1 has bearing 40 and xMin 100, so it moves by -60 and spans 40 to 140; glyph 2 has
  // bearing 100 and stays where it was drawn.
  const struct {
    uint32_t Glyph;
    double XMin;
  } cases[] = {{1, 40}, {2, 100}, {3, 70}, {4, 10}, {5, 100} /* no bearing known: as drawn */};
  for (const auto& c : cases) {
    TvnGlyphDrawingData* g = h.GetOutlineForGlyphID(c.Glyph, 1000, 72, fe_None);
    ASSERT_NE(g, nullptr) << "glyph " << c.Glyph;
    Contours got = OursFlattened(*g);
    EXPECT_DOUBLE_EQ(got.XMin, c.XMin) << "glyph " << c.Glyph;
    EXPECT_DOUBLE_EQ(got.XMax - got.XMin, 100) << "glyph " << c.Glyph;
  }
}

TEST(TTFHandler, RefusesWhatIsNotAnSfntProgram) {
  TvnFontEngine engine;
  B b;
  // A lone unknown table, with no head, maxp or glyph data to read.
  b.Table("abcd", "xxxx");
  auto s = TvnMemoryStream::Create(b.Build());
  EXPECT_EQ(engine.CreateFontFromStream(s.get()), nullptr);
  // Six bytes: a header cut off long before any table directory.
  auto s2 = TvnMemoryStream::Create(std::string("\0\1\0\0\0\5", 6));
  EXPECT_EQ(engine.CreateFontFromStream(s2.get()), nullptr);
  // Whichever branch runs, the stream holds either a builder output with no tables added or no
  // bytes at all.
  auto s3 = TvnMemoryStream::Create(MakeSmallFont().Stream->GetMemStore() ? B().Build() : "");
  EXPECT_EQ(engine.CreateFontFromStream(s3.get()), nullptr);
}

TEST(TTFTables, KernCoverageSetsFlagsAndFormat) {
  // Coverage bits 0 to 3 set the horizontal, minimum, cross-stream and override flags, and the
  // high byte is the format; 0x0206, for example, sets minimum and cross-stream and gives format
  // 2.
  struct Case {
    uint16_t Coverage;
    bool Horizontal, Minimum, CrossStream, Override;
    uint8_t Format;
  } cases[] = {
      {0x0001, true, false, false, false, 0},
      {0x0206, false, true, true, false, 2},
      {0x000F, true, true, true, true, 0},
      {0xFF00, false, false, false, false, 0xFF},
  };
  for (const Case& c : cases) {
    TvnTrueTypeKernSubTable t;
    t.SetCoverage(c.Coverage);
    // SetCoverage and GetCoverage round-trip every bit, including a high byte of 0xFF.
    EXPECT_EQ(t.GetCoverage(), c.Coverage);
    EXPECT_EQ(t.isHorizontal, c.Horizontal) << c.Coverage;
    EXPECT_EQ(t.isMinimum, c.Minimum) << c.Coverage;
    EXPECT_EQ(t.isCrossStream, c.CrossStream) << c.Coverage;
    EXPECT_EQ(t.isOverride, c.Override) << c.Coverage;
    EXPECT_EQ(t.Format, c.Format) << c.Coverage;
  }
}

// --- Against FreeType ---------------------------------------------------

void CompareWithFreeType(const std::string& APath, uint32_t AStep) {
  if (!std::filesystem::exists(APath)) GTEST_SKIP() << APath << " is not installed";
  std::string data = ReadFile(APath);
  auto stream = TvnMemoryStream::Create(data);
  TvnTTFHandler h;
  ASSERT_TRUE(h.Check(stream.get()));
  // FreeType reads from the same bytes in memory as the handler, so both see one file.
  FTLib ft;
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(ft.Lib, reinterpret_cast<const FT_Byte*>(data.data()), FT_Long(data.size()), 0, &face),
            0);
  ASSERT_EQ(h.GetNumGlyphsOfFont(), uint32_t(face->num_glyphs));
  float upem = h.GetUnitsPerEm();
  int compared = 0;
  // AStep samples every AStep-th glyph, which keeps large fonts quick.
  for (uint32_t g = 0; g < uint32_t(face->num_glyphs); g += AStep) {
    // NO_SCALE gives font units, and the handler is asked at a size of units per em at 72 dpi,
    // which also gives font units.
    ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    Contours want = FreeTypeContours(face->glyph->outline);
    TvnGlyphDrawingData* ours = h.GetOutlineForGlyphID(g, upem, 72, fe_None);
    // A glyph that FreeType finds empty may be nullptr or an empty outline on the handler's side.
    if (want.List.empty()) {
      EXPECT_TRUE(ours == nullptr || OursFlattened(*ours).List.empty()) << "glyph " << g;
      continue;
    }
    ASSERT_NE(ours, nullptr) << "glyph " << g;
    Contours got = OursFlattened(*ours);
    // FreeType takes the implied midpoints of two off-curve points to whole
    // units and transforms components in 16.16 fixed point: allow 2 units.
    const bool same = SamePoints(got, want, 2);
    EXPECT_TRUE(same) << "glyph " << g << " contours differ\n" << ::testing::PrintToString(got.List) << "\n"
                      << ::testing::PrintToString(want.List);
    EXPECT_NEAR(got.XMin, want.XMin, 2.0) << "glyph " << g;
    EXPECT_NEAR(got.YMin, want.YMin, 2.0) << "glyph " << g;
    EXPECT_NEAR(got.XMax, want.XMax, 2.0) << "glyph " << g;
    EXPECT_NEAR(got.YMax, want.YMax, 2.0) << "glyph " << g;
    ++compared;
  }
  // Requiring more than ten compared glyphs keeps the test from passing on a font whose glyphs all
  // came out empty.
  EXPECT_GT(compared, 10);
  // Every subtable FreeType can select maps every code as FreeType does.
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap cm = face->charmaps[i];
    const TvnTrueTypeCmapEncodingTable* ours = nullptr;
    for (const auto& e : h.GetCmapTable()->FEncodingTables)
      if (e->FPlatformID == cm->platform_id && e->FEncodingID == cm->encoding_id) ours = e.get();
    // Only subtables that were parsed as format 0, 2, 4 or 6 are compared.
    if (!ours || !(ours->FFormat0 || ours->FFormat2 || ours->FFormat4 || ours->FFormat6)) continue;
    FT_Set_Charmap(face, cm);
    int mismatches = 0;
    for (uint32_t code = 0; code < 0xFFFF; ++code) {
      auto it = ours->FCharacterCodeToGlyphId.find(code);
      uint32_t mine = it == ours->FCharacterCodeToGlyphId.end() ? 0 : it->second;
      // Glyph ids past the font's count are read as 0, which is what FreeType answers for them.
      if (mine >= uint32_t(face->num_glyphs)) mine = 0;
      // Counting goes on past the fourth mismatch, but only the first four get a message of their
      // own.
      if (mine != FT_Get_Char_Index(face, code) && ++mismatches < 5)
        ADD_FAILURE() << "cmap " << cm->platform_id << "/" << cm->encoding_id << " code " << code;
    }
    EXPECT_EQ(mismatches, 0);
  }
  // Glyph names as FreeType reads them from post.
  if (FT_HAS_GLYPH_NAMES(face)) {
    for (uint32_t g = 0; g < uint32_t(face->num_glyphs); g += AStep) {
      char name[128];
      FT_Get_Glyph_Name(face, g, name, sizeof(name));
      EXPECT_EQ(h.GetGlyphIdNameDict().at(int32_t(g)), name) << "glyph " << g;
      // And back: the name finds the lowest glyph of that name, as
      // FreeType's look-up does.
      EXPECT_EQ(h.GetGlyphID(std::string(name)), FT_Get_Name_Index(face, name)) << "name " << name;
    }
  }
  FT_Done_Face(face);
}

TEST(TTFHandlerFreeType, DejaVuSansMatchesFreeType) {
  CompareWithFreeType("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1);
}

TEST(TTFHandlerFreeType, IpaGothicMatchesFreeType) {
  // Large fonts are sampled: every 37th glyph here, every 41st below.
  CompareWithFreeType("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 37);
}

TEST(TTFHandlerFreeType, DroidSansFallbackMatchesFreeType) {
  CompareWithFreeType("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 41);
}

TEST(TTFHandlerFreeType, EngineRecognisesDejaVu) {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
  TvnFontEngine engine;
  TvnBaseFontHandler* h = engine.CreateFontFromFile(path);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetFontType(), ftTrueType);
  EXPECT_EQ(h->GetFontName(), "DejaVuSans");
  EXPECT_TRUE(h->GetFreeStream());
  EXPECT_NE(h->GetOutlineForCharCode('A', 12, 150, fe_Microsoft_Unicode_BMPonly), nullptr);
  EXPECT_TRUE(h->IsCharCodeAvailable('A', fe_None));
  // FreeFontHandlers drops every handler the engine created, leaving a count of zero.
  engine.FreeFontHandlers();
  EXPECT_EQ(engine.HandlerCount(), 0u);
}

}  // namespace
