// Type 1, OpenType-CFF and CID-keyed OpenType-CFF outlines against FreeType
// (installed URW base35 and Noto CJK fonts; skipped when absent).

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/engine/vn_otf_handler.h"
#include "pdf/fonts/engine/vn_type1_handler.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

using namespace outline_compare;

// Fixed install paths; each test that uses one checks for it first and skips rather than fails
// when the file is absent.
constexpr const char* kNimbusT1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
constexpr const char* kNimbusPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
constexpr const char* kNimbusOtf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
constexpr const char* kNimbusRomanT1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
constexpr const char* kNotoCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Compares the outline of every AStep-th glyph of face AFace with ours
// (AOurs: glyph index and name -> outline at 1 unit per font unit).
int CompareFace(FT_Face AFace, uint32_t AStep,
                const std::function<TvnGlyphDrawingData*(uint32_t, const std::string&)>& AOurs) {
  // Stops after 10 failures so one broken handler cannot flood the log; compared counts every
  // glyph that had an outline, failing or not.
  int compared = 0, failures = 0;
  for (uint32_t g = 0; g < uint32_t(AFace->num_glyphs) && failures < 10; g += AStep) {
    // Stays empty when the face has no glyph names, so the callback then gets "" as the name.
    char name[128] = "";
    if (FT_HAS_GLYPH_NAMES(AFace)) FT_Get_Glyph_Name(AFace, g, name, sizeof(name));
    // FT_LOAD_NO_SCALE gives outlines in font units, which is why the callback must return ours at
    // one unit per font unit; glyphs FreeType cannot load are skipped and counted nowhere.
    if (FT_Load_Glyph(AFace, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
    Contours want = FreeTypeContours(AFace->glyph->outline);
    TvnGlyphDrawingData* ours = AOurs(g, name);
    // A blank glyph such as a space: ours may be null or flatten to no contours, and either
    // passes.
    if (want.List.empty()) {
      EXPECT_TRUE(ours == nullptr || OursFlattened(*ours).List.empty()) << "glyph " << g << " " << name;
      continue;
    }
    // FreeType drew something but we returned null, which counts as a failure.
    if (!ours) {
      ADD_FAILURE() << "no outline for glyph " << g << " " << name;
      ++failures;
      continue;
    }
    Contours got = OursFlattened(*ours);
    // FreeType works in 16.16 fixed point and rounds points to whole units.
    const bool same = SamePoints(got, want, 2);
    // The bounding boxes must also agree within the same 2 units on every side.
    bool box = std::abs(got.XMin - want.XMin) <= 2 && std::abs(got.YMin - want.YMin) <= 2 &&
               std::abs(got.XMax - want.XMax) <= 2 && std::abs(got.YMax - want.YMax) <= 2;
    if (!same || !box) {
      ++failures;
      ADD_FAILURE() << "glyph " << g << " " << name << " differs\n"
                    << ::testing::PrintToString(got.List) << "\n"
                    << ::testing::PrintToString(want.List);
    }
    ++compared;
  }
  // Callers require a minimum, so a face whose glyphs were mostly skipped or blank cannot pass by
  // comparing almost nothing.
  return compared;
}

// Keeps the file bytes alive beside the face, because FT_New_Memory_Face reads from the caller's
// buffer; the destructor frees the face before Data and Lib are destroyed.
struct FTFace {
  FTLib Lib;
  std::string Data;
  FT_Face Face = nullptr;
  FTFace(const std::string& APath, long AIndex = 0) : Data(ReadFile(APath)) {
    // The result code is ignored: on failure Face stays nullptr, which every caller asserts
    // against.
    FT_New_Memory_Face(Lib.Lib, reinterpret_cast<const FT_Byte*>(Data.data()), FT_Long(Data.size()), AIndex, &Face);
  }
  ~FTFace() {
    if (Face) FT_Done_Face(Face);
  }
};

// Type 1 glyphs are fetched by name, and asking for Units_per_em as the size gives one output unit
// per font unit to match FreeType's unscaled outlines.
void CompareType1(const char* APath) {
  // GTEST_SKIP returns from this helper only; the TEST bodies call nothing after it, so the test
  // ends as skipped.
  if (!std::filesystem::exists(APath)) GTEST_SKIP() << APath << " is not installed";
  FTFace ft(APath);
  ASSERT_NE(ft.Face, nullptr);
  TvnFontEngine engine;
  auto stream = TvnMemoryStream::Create(ft.Data);
  // The engine chooses the handler from the data itself; a null cast means it chose some other
  // kind.
  auto* h = dynamic_cast<TvnType1PFBHandler*>(engine.CreateFontFromStream(stream.get()));
  ASSERT_NE(h, nullptr) << "the engine does not give a Type 1 handler";
  EXPECT_EQ(h->GetFontType(), ftType1);
  EXPECT_EQ(h->GetFontName(), FT_Get_Postscript_Name(ft.Face));
  EXPECT_EQ(int(h->GetCharStringsDict().size()), ft.Face->num_glyphs);
  int compared = CompareFace(ft.Face, 1, [&](uint32_t, const std::string& AName) {
    return h->GetOutlineForGlyphName(AName, float(h->Units_per_em()), 72, fe_None);
  });
  EXPECT_GT(compared, 500);
  // Character codes go through StandardEncoding.
  EXPECT_EQ(h->GetGlyphName(65), "A");
  // Code 234 lies in the upper half of StandardEncoding, beyond the ASCII range checked by code
  // 65.
  EXPECT_EQ(h->GetGlyphName(234), "OE");
}

TEST(Type1FreeType, NimbusSansPfaMatchesFreeType) { CompareType1(kNimbusT1); }

// A font that names StandardEncoding lists the 149 names it encodes by
// their codes and the 80 Latin names it leaves out by -1 to -80.
TEST(Type1FreeType, NimbusSansListsEveryStandardName) {
  if (!std::filesystem::exists(kNimbusT1)) GTEST_SKIP() << kNimbusT1 << " is not installed";
  auto stream = TvnMemoryStream::Create(ReadFile(kNimbusT1));
  TvnType1PFBHandler h;
  ASSERT_TRUE(h.Check(stream.get()));
  // 229 is the 149 encoded names plus the 80 listed by negative keys.
  EXPECT_EQ(h.GetNumGlyph(), 229);
  const TvnGlyphIdNameDict& names = h.GetGlyphIdNameDict();
  EXPECT_EQ(names.at(32), "space");
  EXPECT_EQ(names.at(251), "germandbls");
  EXPECT_EQ(names.at(-1), "Aacute");
  EXPECT_EQ(names.at(-80), "zcaron");
  // The dictionary is ordered by key, so a first key of -80 shows nothing sits below the last
  // left-out name.
  EXPECT_EQ(names.begin()->first, -80);
}
TEST(Type1FreeType, NimbusSansPfbMatchesFreeType) { CompareType1(kNimbusPfb); }
TEST(Type1FreeType, NimbusRomanPfaMatchesFreeType) { CompareType1(kNimbusRomanT1); }

TEST(OTFFreeType, NimbusSansOpenTypeCFFMatchesFreeType) {
  if (!std::filesystem::exists(kNimbusOtf)) GTEST_SKIP() << kNimbusOtf << " is not installed";
  FTFace ft(kNimbusOtf);
  ASSERT_NE(ft.Face, nullptr);
  TvnFontEngine engine;
  auto stream = TvnMemoryStream::Create(ft.Data);
  auto* h = dynamic_cast<TvnOTFHandler*>(engine.CreateFontFromStream(stream.get()));
  ASSERT_NE(h, nullptr) << "the engine does not give an OpenType handler";
  ASSERT_NE(h->GetCFFHandler(), nullptr);
  // The OpenType wrapper reports ftTrueType even though its outlines come from a CFF table.
  EXPECT_EQ(h->GetFontType(), ftTrueType);
  EXPECT_EQ(h->GetCFFHandler()->NumGlyphs(), ft.Face->num_glyphs);
  float upem = float(h->GetCFFHandler()->Units_per_em());
  // OpenType glyphs are compared by glyph index, not by name.
  int compared = CompareFace(ft.Face, 1, [&](uint32_t AGid, const std::string&) {
    return h->GetOutlineForGlyphID(AGid, upem, 72, fe_None);
  });
  EXPECT_GT(compared, 500);
  // The same glyph and size: the same cached outline; by name too.
  EXPECT_EQ(h->GetOutlineForGlyphID(36, upem, 72, fe_None), h->GetOutlineForGlyphID(36, upem, 72, fe_None));
  // The glyph index for 'A' comes from FreeType's cmap, so the lookups by name, by id and by code
  // must all land on it.
  uint32_t a = FT_Get_Char_Index(ft.Face, 'A');
  EXPECT_EQ(h->GetOutlineForGlyphName("A", upem, 72, fe_None), h->GetOutlineForGlyphID(a, upem, 72, fe_None));
  EXPECT_EQ(h->GetOutlineForCharCode('A', upem, 72, fe_Microsoft_Unicode_BMPonly),
            h->GetOutlineForGlyphID(a, upem, 72, fe_None));
}

// The CFF table of an OpenType font read as a bare CFF program.
TEST(OTFFreeType, BareCFFTableIsAcceptedByTheCFFHandler) {
  if (!std::filesystem::exists(kNimbusOtf)) GTEST_SKIP() << kNimbusOtf << " is not installed";
  std::string data = ReadFile(kNimbusOtf);
  auto stream = TvnMemoryStream::Create(data);
  TvnOTFHandler otf;
  ASSERT_TRUE(otf.Check(stream.get()));
  const TvnTrueTypeTableDirectory* dir = otf.GetTableDirectory();
  std::string cff;
  // The tag is four bytes with a trailing space; if the tag appeared twice, the later entry would
  // win.
  for (const auto& e : dir->FTableEntries)
    if (e.FTag == "CFF ") cff = data.substr(e.FOffset, e.FLength);
  ASSERT_FALSE(cff.empty());
  TvnFontEngine engine;
  auto cffStream = TvnMemoryStream::Create(cff);
  auto* h = dynamic_cast<TvnType1CFFHandler*>(engine.CreateFontFromStream(cffStream.get()));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetFontName(), "NimbusSans-Regular");
  // A simple CFF font: Standard Encoding maps code 65 to "A".
  EXPECT_EQ(h->GetOutlineForCharCode(65, 1000, 72, fe_None), h->GetOutlineForGlyphName("A", 1000, 72, fe_None));
  EXPECT_NE(h->GetOutlineForGlyphName("A", 1000, 72, fe_None)->Count(), 0u);
  // An unknown name yields an empty outline, not null, since the result is dereferenced directly.
  EXPECT_EQ(h->GetOutlineForGlyphName("no-such-glyph", 1000, 72, fe_None)->Count(), 0u);
  // Another size: another outline, scaled.
  TvnGlyphDrawingData* big = h->GetOutlineForGlyphName("A", 2000, 72, fe_None);
  TvnGlyphDrawingData* small = h->GetOutlineForGlyphName("A", 1000, 72, fe_None);
  ASSERT_NE(big, small);
  ASSERT_EQ(big->Count(), small->Count());
  // Get(1) is the segment after the moveto and Arguments[2] its end x; at size 2000 against 1000
  // every coordinate doubles.
  EXPECT_NEAR(big->Get(1).Arguments[2], 2 * small->Get(1).Arguments[2], 1e-6);
  auto props = h->GetAllProperties();
  ASSERT_EQ(props.size(), 30u);
  EXPECT_EQ(props[0].first, "Version");
  EXPECT_EQ(props[5], (std::pair<std::string, std::string>("Units_per_em", "1000")));
}

// Noto Sans CJK: a CID-keyed CFF table inside an OpenType collection.
TEST(OTFFreeType, NotoSansCJKCIDKeyedMatchesFreeType) {
  if (!std::filesystem::exists(kNotoCJK)) GTEST_SKIP() << kNotoCJK << " is not installed";
  FTFace ft(kNotoCJK, 0);
  ASSERT_NE(ft.Face, nullptr);
  // A collection starts with the tag "ttcf", a version and a font count, then big-endian offsets;
  // bytes 12 to 15 hold the first font's offset.
  const auto* d = reinterpret_cast<const uint8_t*>(ft.Data.data());
  ASSERT_EQ(ft.Data.substr(0, 4), "ttcf");
  uint32_t offset = uint32_t(d[12]) << 24 | uint32_t(d[13]) << 16 | uint32_t(d[14]) << 8 | d[15];
  auto stream = TvnMemoryStream::Create(ft.Data);
  TvnOTFHandler h;
  // Check is given the offset of that first font within the collection.
  ASSERT_TRUE(h.Check(stream.get(), offset));
  ASSERT_NE(h.GetCFFHandler(), nullptr);
  ASSERT_NE(h.GetCFFHandler()->Layout(), nullptr);
  EXPECT_TRUE(h.GetCFFHandler()->Layout()->FIsCID);
  EXPECT_GT(h.GetCFFHandler()->Layout()->FFDLocalSubrs.size(), 1u);
  EXPECT_EQ(h.GetCFFHandler()->NumGlyphs(), ft.Face->num_glyphs);
  float upem = float(h.GetCFFHandler()->Units_per_em());
  // Samples every 211th glyph; more than 200 compared needs at least 201 samples, i.e. more than
  // 200 × 211 = 42,200 glyphs.
  int compared = CompareFace(ft.Face, 211, [&](uint32_t AGid, const std::string&) {
    return h.GetOutlineForGlyphID(AGid, upem, 72, fe_None);
  });
  EXPECT_GT(compared, 200);
  // Common ideographs through the cmap.
  for (uint32_t code : {0x4E00u, 0x6F22u, 0x5B57u, 0x3042u}) {
    uint32_t gid = FT_Get_Char_Index(ft.Face, code);
    ASSERT_NE(gid, 0u);
    TvnGlyphDrawingData* byCode = h.GetOutlineForCharCode(code, upem, 72, fe_Microsoft_Unicode_BMPonly);
    ASSERT_NE(byCode, nullptr);
    EXPECT_EQ(byCode, h.GetOutlineForGlyphID(gid, upem, 72, fe_None));
    // More than 3 records means a real outline, not just a move and a close.
    EXPECT_GT(byCode->Count(), 3u);
  }
}

}  // namespace

// Files are sorted so the run order is stable, and SCOPED_TRACE names the file in each failure; no
// minimum count is required per file.
TEST(Type1FreeType, EveryInstalledType1ProgramMatchesFreeType) {
  const std::filesystem::path dir = "/usr/share/fonts/type1/urw-base35";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << dir << " is not installed";
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".t1") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    FTFace ft(f);
    // An ASSERT inside the loop ends the whole test at the first file FreeType cannot open.
    ASSERT_NE(ft.Face, nullptr);
    TvnFontEngine engine;
    auto stream = TvnMemoryStream::Create(ft.Data);
    auto* h = dynamic_cast<TvnType1PFBHandler*>(engine.CreateFontFromStream(stream.get()));
    ASSERT_NE(h, nullptr);
    CompareFace(ft.Face, 1, [&](uint32_t, const std::string& AName) {
      return h->GetOutlineForGlyphName(AName, float(h->Units_per_em()), 72, fe_None);
    });
  }
}
