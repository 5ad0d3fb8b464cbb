#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "pdf/fonts/vn_font_processor.h"
#include "pdf/fonts/vn_system_fonts.h"

// fontconfig keeps its configuration for the life of the process (freeing
// it would pull it from under every other user); the leak checker of the
// sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDejaVuMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Style words are taken from a comma suffix, a hyphen suffix or the run-on end of the name; an MT
// ending and a six-letter subset prefix such as ABCDEF+ are dropped.
TEST(SystemFonts, NamesSplitIntoFamilyAndStyle) {
  const struct {
    const char* Name;
    const char* Family;
    bool Bold, Italic;
  } cases[] = {
      {"ArialBold", "Arial", true, false},
      {"Arial,BoldItalic", "Arial", true, true},
      {"ArialMT", "Arial", false, false},
      {"Arial-ItalicMT", "Arial", false, true},
      {"TimesNewRomanPS-BoldMT", "TimesNewRoman", true, false},
      {"TimesNewRoman", "TimesNewRoman", false, false},
      {"ABCDEF+Verdana-Bold", "Verdana", true, false},
      {"CourierNewBoldItalic", "CourierNew", true, true},
      {"Georgia", "Georgia", false, false},
  };
  for (const auto& c : cases) {
    TvnFontNameParts p = ParseFontName(c.Name);
    EXPECT_EQ(p.Family, c.Family) << c.Name;
    EXPECT_EQ(p.Bold, c.Bold) << c.Name;
    EXPECT_EQ(p.Italic, c.Italic) << c.Name;
  }
}

TEST(SystemFonts, StandardFontsMapToUrwBase35WithStyle) {
  // Checked on the directory, so a machine without the URW fonts skips instead of failing.
  if (!std::filesystem::exists("/usr/share/fonts/opentype/urw-base35")) GTEST_SKIP() << "fonts-urw-base35 missing";
  const std::pair<const char*, const char*> cases[] = {
      {"Helvetica", "NimbusSans-Regular"},        {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
      {"Times-Roman", "NimbusRoman-Regular"},     {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
      {"Courier-Bold", "NimbusMonoPS-Bold"},      {"Symbol", "StandardSymbolsPS"},
      {"ZapfDingbats", "D050000L"},               {"ABCDEF+Helvetica-Bold", "NimbusSans-Bold"}};
  // A substring match, since Path holds the directory and extension around the face name.
  for (const auto& [name, file] : cases) {
    TvnSystemFontFile f = FindSystemFont(name);
    EXPECT_NE(f.Path.find(file), std::string::npos) << name << " -> " << f.Path;
  }
}

TEST(SystemFonts, WindowsCoreFamiliesMapToLiberationWithStyle) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/liberation2")) GTEST_SKIP() << "fonts-liberation2 missing";
  struct Case {
    const char* Name;
    bool Bold, Italic;
    const char* File;
  } cases[] = {{"Arial,Bold", false, false, "LiberationSans-Bold.ttf"},
               {"Arial", false, true, "LiberationSans-Italic.ttf"},
               {"TimesNewRoman", false, false, "LiberationSerif-Regular.ttf"},
               {"TimesNewRomanPS-BoldItalicMT", false, false, "LiberationSerif-BoldItalic.ttf"},
               {"CourierNew", true, false, "LiberationMono-Bold.ttf"}};
  for (const Case& c : cases) {
    TvnSystemFontFile f = FindSystemFont(c.Name, c.Bold, c.Italic);
    EXPECT_NE(f.Path.find(c.File), std::string::npos) << c.Name << " -> " << f.Path;
    // Each of these files holds one face, so its index is 0.
    EXPECT_EQ(f.FaceIndex, 0);
  }
}

TEST(SystemFonts, FacesOfTheFamilyAskedForAndStandIns) {
  const char kUrw[] = "/usr/share/fonts/opentype/urw-base35/";
  struct Case {
    const char* Name;
    bool Bold;
    const char* Needs;  // a file the row needs; nullptr: none
    const char* File;   // the face answered; nullptr: any
    bool StandIn;
  } cases[] = {
      // Words that hint at a CJK face do not outweigh an installed family.
      {"URW Gothic", false, "URWGothic-Book.otf", "URWGothic-Book.otf", false},
      {"URW Gothic", true, "URWGothic-Demi.otf", "URWGothic-Demi.otf", false},
      {"URWGothic-Demi", false, "URWGothic-Demi.otf", "URWGothic-Demi.otf", false},
      // Family names compared as fontconfig compares them, and as a
      // PostScript name spells them.
      {"Nimbus Mono PS", false, "NimbusMonoPS-Regular.otf", "NimbusMonoPS-Regular.otf", false},
      {"NimbusMonoPS-Bold", false, "NimbusMonoPS-Bold.otf", "NimbusMonoPS-Bold.otf", false},
      {"Standard Symbols PS", false, "StandardSymbolsPS.otf", "StandardSymbolsPS.otf", false},
      {"DejaVuSans-Bold", false, kDejaVu, "DejaVuSans-Bold.ttf", false},
      {"DejaVu Sans Condensed", false, kDejaVu, "DejaVuSansCondensed.ttf", false},
      // Faces of other families.
      {"Helvetica", false, "NimbusSans-Regular.otf", "NimbusSans-Regular.otf", true},
      {"Arial", false, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
       "LiberationSans-Regular.ttf", true},
      {"Qzxv Nowhere Sans", false, nullptr, nullptr, true},
      {"", false, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    // Names the row in any failure, since the loop reports many rows from one test.
    SCOPED_TRACE(std::string(c.Name) + (c.Bold ? " bold" : ""));
    // A Needs value with a leading slash is an absolute path; any other value is a file under the
    // URW directory.
    const std::string needs = !c.Needs ? "" : c.Needs[0] == '/' ? c.Needs : kUrw + std::string(c.Needs);
    if (!needs.empty() && !std::filesystem::exists(needs)) {
      // Printed and skipped per row, so a missing file drops only its row; GTEST_SKIP would end
      // the whole test.
      std::printf("[  SKIPPED ] %s is not installed\n", needs.c_str());
      continue;
    }
    const TvnSystemFontFile f = FindSystemFont(c.Name, c.Bold, false);
    ASSERT_FALSE(f.Path.empty());
    if (c.File) EXPECT_EQ(std::filesystem::path(f.Path).filename(), c.File);
    // StandIn is true when the face answered belongs to another family, such as Nimbus Sans for
    // Helvetica.
    EXPECT_EQ(f.StandIn, c.StandIn) << f.Family;
  }
}

// Opens the face in a fresh FreeType library on each call; a face that cannot be opened counts as
// not covering. Glyph index 0 means the code has no glyph.
bool Covers(const TvnSystemFontFile& AFile, FT_ULong ACode) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  bool ok = FT_New_Face(lib, AFile.Path.c_str(), AFile.FaceIndex, &face) == 0;
  if (ok) {
    ok = FT_Get_Char_Index(face, ACode) != 0;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return ok;
}

TEST(SystemFonts, CJKNamesFallBackToAnInstalledCJKFace) {
  TvnSystemFontFile probe = FindSystemFont("MS-Mincho", false, false, cjkJapanese);
  // U+4E00 is the first CJK unified ideograph. The probe asks for a Japanese face explicitly, and
  // if even that cannot draw it, no CJK face is installed.
  if (probe.Path.empty() || !Covers(probe, 0x4E00)) GTEST_SKIP() << "no CJK font installed";
  EXPECT_TRUE(Covers(FindSystemFont("MS-Mincho"), 0x4E00));
  EXPECT_TRUE(Covers(FindSystemFont("MS-Gothic"), 0x4E00));
  EXPECT_TRUE(Covers(FindSystemFont("MS Gothic"), 0x4E00));
  EXPECT_TRUE(Covers(FindSystemFont("SimSun,Bold"), 0x4E00));
  // The second argument, the ordering GB1, picks the script where the name Whatever gives none.
  EXPECT_TRUE(Covers(FindSystemFont("Whatever", false, false, CJKScriptOf("X", "GB1")), 0x4E00));
  EXPECT_EQ(CJKScriptOf("Batang"), cjkKorean);
  EXPECT_EQ(CJKScriptOf("Helvetica"), cjkNone);
}

TEST(FontProcessor, MetricsOfAnInstalledFace) {
  if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << kDejaVu << " missing";
  // Starts at 255 so the check below proves the constructor wrote 0 rather than left it.
  uint8_t err = 255;
  TvnFontProcessor p(kDejaVu, 12, 96, 96, err);
  ASSERT_EQ(err, 0);
  // Expected to be 2048 font units over 1000, so that dividing a unit value gives thousandths of
  // an em.
  EXPECT_DOUBLE_EQ(p.GetUnitsPerEm(), 2.048);
  EXPECT_EQ(p.GetAscent(), 928);  // 1901 / 2.048 = 928.2
  EXPECT_EQ(p.GetPostscriptName(), "DejaVuSans");
  // Compared with the monospaced face below, which differs by 1, the PDF FixedPitch bit.
  EXPECT_EQ(p.GetFlag(), 34);
  EXPECT_GT(p.GetCapHeight(), 0);
  // The widths table is indexed by character code, so it must reach past 'A' (65).
  ASSERT_GT(p.GetGlyphWidths().size(), size_t('A'));
  EXPECT_EQ(p.GetGlyphWidths()['A'], 684);  // 1401 / 2.048
  EXPECT_EQ(p.GetTextWidth(U""), 0);
  EXPECT_EQ(p.GetTextWidth(U"AA"), 2 * p.GetTextWidth(U"A"));
  TvnPointsList pts;
  double ax, ay;
  bool eo, rev;
  // A space has no outline, so no points are produced, but its advance is still positive.
  EXPECT_EQ(p.DecomposeOutlineGlyph(' ', 0, "", 12, pts, ax, ay, eo, rev, 0), 0);
  EXPECT_TRUE(pts.empty());
  EXPECT_GT(ax, 0);
  EXPECT_EQ(p.DecomposeOutlineGlyph('A', 0, "", 12, pts, ax, ay, eo, rev, 0), 0);
  EXPECT_EQ(pts.front(), 1);  // starts with a move
  // Glyph looked up by the name nosuchglyph with code 0; the failure is returned and also kept as
  // LastError.
  EXPECT_EQ(p.DecomposeOutlineGlyph(0, 0, "nosuchglyph", 12, pts, ax, ay, eo, rev, 2), TvnFontProcessor::kNoGlyph);
  EXPECT_EQ(p.LastError(), TvnFontProcessor::kNoGlyph);
  if (std::filesystem::exists(kDejaVuMono)) {
    TvnFontProcessor mono(kDejaVuMono, 12, 96, 96, err);
    EXPECT_EQ(mono.GetFlag(), 35);
    // Each processor keeps its own last error.
    EXPECT_EQ(mono.LastError(), 0);
  }
}

TEST(FontProcessor, FailuresAreCodes) {
  uint8_t err = 0;
  // A path that does not exist gives kBadFace, not an exception.
  TvnFontProcessor missing("/nonexistent/font.ttf", 12, 96, 96, err);
  EXPECT_EQ(err, TvnFontProcessor::kBadFace);
  if (std::filesystem::exists(kDejaVu)) {
    // Face index 3 does not exist in this file, which holds a single face, so the result is
    // kBadFace as well.
    TvnFontProcessor beyond(kDejaVu, 12, 96, 96, err, 3);
    EXPECT_EQ(err, TvnFontProcessor::kBadFace);
  }
  vnFont::TvnFont f("Helvetica", 10, vnFont::fsBold, 0);
  TvnFontProcessor sys(f, err);
  // Helvetica may resolve to nothing on a bare machine, so the name is checked only when the
  // lookup succeeded.
  if (err == 0) {
    EXPECT_FALSE(sys.GetPostscriptName().empty());
  }
}

}  // namespace
