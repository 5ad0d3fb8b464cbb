// Font and image pages drawn as the reference renderers draw them: each
// page is made here (fonts from the installed Debian packages embedded at
// run time, JPEG 2000 data encoded with OpenJPEG) and compared with
// pdftoppm and mutool through the rendering metric.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/filters/ccitt_encode.h"
#include "pdf/objects/test_support.h"
#include "tests/pdf/filters/jpx_encode.h"
#include "tests/tools/render_fixtures.h"
#include "tests/tools/render_harness.h"
#include "tests/tools/render_page.h"

namespace fs = std::filesystem;
using render_fixtures::HexOf;
using render_fixtures::MakePdf;
using render_fixtures::Stream;

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kNimbusOtf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

std::string ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A font program as a Flate stream with its length entries.
std::string FontStream(const std::string& AExtraDict, const std::string& AProgram) {
  return Stream("/Filter /FlateDecode /Length1 " + std::to_string(AProgram.size()) + " " + AExtraDict,
                pdftest::Deflate(AProgram));
}

// The glyph index of a character in an installed face.
unsigned GlyphOf(const std::string& AFile, unsigned long AChar) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return 0;
  FT_Face face;
  unsigned g = 0;
  if (!FT_New_Face(lib, AFile.c_str(), 0, &face)) {
    g = FT_Get_Char_Index(face, AChar);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return g;
}

std::string TwoBytes(unsigned AValue) {
  std::string s;
  s += char((AValue >> 8) & 0xFF);
  s += char(AValue & 0xFF);
  return s;
}

// A Type 0 font over DejaVu Sans embedded as a CIDFontType2 program whose
// CIDs are its glyph indexes; object numbers from AFirst (font, descendant,
// descriptor, program).
std::vector<std::string> DejaVuType0(int AFirst, const std::string& AEncoding, const std::string& ADescendantExtra) {
  const std::string f = std::to_string(AFirst + 1), d = std::to_string(AFirst + 2), p = std::to_string(AFirst + 3);
  return {"<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /" + AEncoding + " /DescendantFonts [" + f +
              " 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering "
          "(Identity) /Supplement 0 >> /FontDescriptor " +
              d + " 0 R /CIDToGIDMap /Identity " + ADescendantExtra + " >>",
          "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
          "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 " +
              p + " 0 R >>",
          FontStream("", ReadFile(kDejaVu))};
}

// The /Widths of codes AFirst to ALast of an installed face through its
// Unicode map (the ASCII range: WinAnsi codes are their characters).
std::string WidthsOf(const std::string& AFile, int AFirst, int ALast) {
  FT_Library lib;
  std::string out = "[";
  if (FT_Init_FreeType(&lib)) return out + "]";
  FT_Face face;
  if (!FT_New_Face(lib, AFile.c_str(), 0, &face)) {
    for (int c = AFirst; c <= ALast; ++c) {
      long w = 0;
      if (!FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_SCALE)) w = face->glyph->advance.x * 1000 / face->units_per_EM;
      out += std::to_string(w) + " ";
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return out + "]";
}

// CIDs (glyph indexes of DejaVu Sans) of a text, as a hex string.
std::string DejaVuCodes(const std::string& AText) {
  std::string s;
  for (unsigned char c : AText) s += TwoBytes(GlyphOf(kDejaVu, c));
  return "<" + HexOf(s);
}

// Planes of a test picture: colour bands and a gradient.
std::vector<uint8_t> Picture(int AW, int AH, int AComps) {
  std::vector<uint8_t> v(size_t(AW) * AH * AComps);
  for (int c = 0; c < AComps; ++c)
    for (int y = 0; y < AH; ++y)
      for (int x = 0; x < AW; ++x) {
        uint8_t val = c == 0 ? uint8_t(x * 255 / (AW - 1)) : c == 1 ? uint8_t(y * 255 / (AH - 1))
                                                             : c == 2 ? uint8_t((x / 8 + y / 8) % 2 ? 220 : 40)
                                                                      : uint8_t(x < AW / 2 ? 255 : 0);
        v[(size_t(c) * AH + y) * AW + x] = val;
      }
  return v;
}

struct TPage {
  std::string Name;
  std::string Pdf;
};

std::vector<TPage> Pages() {
  std::vector<TPage> v;
  // A TrueType program whose /Differences name glyphs uniXXXX and cNN.
  v.push_back({"truetype_uni_names",
               MakePdf("BT /F1 36 Tf 20 120 Td <41424344> Tj 0 -60 Td <45464748> Tj ET", "/Font << /F1 5 0 R >>",
                       {"<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 /LastChar 72 "
                        "/Widths [989 787 770 770 635 752 295 575] /Encoding << /BaseEncoding /WinAnsiEncoding "
                        "/Differences [65 /uni0057 /uni004F /uni0052 /uni0044 /uni0053 /u0048 /u0049 /uni0046] >> "
                        "/FontDescriptor 6 0 R >>",
                        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                        "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>",
                        FontStream("", ReadFile(kDejaVu))})});
  // A TrueType program without a character map: the glyphs of the
  // encoding's names in its post table.
  std::string noCmap = ReadFile(kDejaVu);
  const size_t tables = (static_cast<uint8_t>(noCmap[4]) << 8) | static_cast<uint8_t>(noCmap[5]);
  for (size_t t = 0; t < tables && 12 + 16 * t + 4 <= noCmap.size(); ++t)
    if (noCmap.compare(12 + 16 * t, 4, "cmap") == 0) noCmap.replace(12 + 16 * t, 4, "xmap");
  v.push_back({"truetype_without_cmap",
               MakePdf("BT /F1 36 Tf 20 120 Td (Post names) Tj ET", "/Font << /F1 5 0 R >>",
                       {"<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
                        "/Encoding /WinAnsiEncoding /FontDescriptor 6 0 R /Widths " +
                            WidthsOf(kDejaVu, 32, 126) + " >>",
                        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                        "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /MissingWidth 600 "
                        "/FontFile2 7 0 R >>",
                        FontStream("", noCmap)})});
  // Codes that map to CID 0 (.notdef) still advance by their width.
  v.push_back({"cid_notdef_advance",
               MakePdf("BT /F1 30 Tf 20 120 Td " + DejaVuCodes("AB") + " Tj <0000> Tj " + DejaVuCodes("CD") +
                           " Tj <00000000> Tj " + DejaVuCodes("EF") + " Tj ET",
                       "/Font << /F1 5 0 R >>", DejaVuType0(5, "Identity-H", "/DW 1000"))});
  // A /CIDSystemInfo written with names and no /Supplement: the font
  // still decodes, with its /W widths.
  std::vector<std::string> named = DejaVuType0(
      5, "Identity-H",
      "/DW 700 /W [" + std::to_string(GlyphOf(kDejaVu, 'W')) + " [1000] " + std::to_string(GlyphOf(kDejaVu, 'I')) +
          " " + std::to_string(GlyphOf(kDejaVu, 'I')) + " 300]");
  const std::string info = "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
  named[1].replace(named[1].find(info), info.size(), "/CIDSystemInfo << /Registry /Adobe /Ordering /Identity >>");
  v.push_back({"cid_named_system_info",
               MakePdf("BT /F1 30 Tf 20 120 Td " + DejaVuCodes("WIDTHS") + " Tj ET", "/Font << /F1 5 0 R >>", named)});
  // Vertical writing: the glyphs go down the page.
  v.push_back({"cid_vertical",
               MakePdf("BT /F1 28 Tf 150 180 Td " + DejaVuCodes("VERT") + " Tj ET", "/Font << /F1 5 0 R >>",
                       DejaVuType0(5, "Identity-V", "/DW 1000"))});
  // An OpenType program with CFF outlines (FontFile3 /OpenType), as the
  // simple font and as the CIDFontType0 font it is embedded as, whose CIDs
  // are its glyph indexes.
  std::string otfCodes;
  for (char c : std::string("OpenType")) otfCodes += TwoBytes(GlyphOf(kNimbusOtf, static_cast<unsigned char>(c)));
  v.push_back({"opentype_cff",
               MakePdf("BT /F1 40 Tf 20 130 Td (OpenType) Tj /F2 40 Tf 0 -80 Td <" + HexOf(otfCodes) + " Tj ET",
                       "/Font << /F1 5 0 R /F2 8 0 R >>",
                       {"<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FirstChar 32 /LastChar 126 "
                        "/Encoding /WinAnsiEncoding /FontDescriptor 6 0 R /Widths [278 278 355 556 556 889 667 191 "
                        "333 333 389 584 278 333 278 278 556 556 556 556 556 556 556 556 556 556 278 278 584 584 584 "
                        "556 1015 667 667 722 722 667 611 778 722 278 500 667 556 833 722 778 667 778 722 667 611 "
                        "722 667 944 667 667 611 278 278 278 469 556 333 556 556 500 556 556 278 556 556 222 222 500 "
                        "222 833 556 556 556 556 333 500 278 556 500 722 500 500 500 334 260 334 584] >>",
                        "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [-210 -300 1032 "
                        "1075] /ItalicAngle 0 /Ascent 729 /Descent -218 /CapHeight 729 /StemV 80 /FontFile3 7 0 R >>",
                        FontStream("/Subtype /OpenType", ReadFile(kNimbusOtf)),
                        "<< /Type /Font /Subtype /Type0 /BaseFont /NimbusSans-Regular /Encoding /Identity-H "
                        "/DescendantFonts [9 0 R] >>",
                        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NimbusSans-Regular /CIDSystemInfo << "
                        "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 600 >>"})});
  // A Type 3 font: a glyph that sets its own colour after d1 (drawn in the
  // text's colour), text in render mode 3 (nothing drawn), and a glyph
  // made of an inline image mask.
  const std::string type3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] /FirstChar 65 /LastChar 66 "
      "/Widths [11 11] /Encoding << /Type /Encoding /Differences [65 /box /img] >> /CharProcs << /box 6 0 R /img 7 0 R "
      ">> /Resources << >> >>";
  v.push_back({"type3_uncoloured",
               MakePdf("BT 0 0 1 rg /F1 40 Tf 20 120 Td (ABAB) Tj 3 Tr 0 -80 Td (AAAA) Tj ET", "/Font << /F1 5 0 R >>",
                       {type3, Stream("", "11 0 0 0 10 10 d1 1 0 0 rg 0 0 10 10 re f"),
                        Stream("", "11 0 0 0 10 10 d1 q 10 0 0 10 0 0 cm BI /W 8 /H 8 /IM true /BPC 1 /D [1 0] ID "
                                   "\x81\x42\x24\x18\x18\x24\x42\x81 EI Q")})});
  // A Type 3 glyph whose CCITT stencil ends right at "EI", with no white
  // space before it (the data length is nowhere given): the glyph is drawn.
  std::vector<uint8_t> ring(16 * 16, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ring[size_t(y * 16 + x)] = (x < 4 || x >= 12 || y < 4 || y >= 12) ? 1 : 0;
  const std::string fax = pdf_filters::CcittEncode(ring, 16, 16, true);
  v.push_back({"type3_ccitt_stencil_at_ei",
               MakePdf("BT 0 0 1 rg /F1 60 Tf 20 90 Td (AAA) Tj ET", "/Font << /F1 5 0 R >>",
                       {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                        "/FirstChar 65 /LastChar 65 /Widths [12] /Encoding << /Type /Encoding /Differences [65 /ring] "
                        ">> /CharProcs << /ring 6 0 R >> /Resources << >> >>",
                        Stream("", "12 0 0 0 10 10 d1 q 10 0 0 10 0 0 cm BI /W 16 /H 16 /IM true /BPC 1 /F /CCF "
                                   "/DP << /K -1 /Columns 16 /Rows 16 >> ID " +
                                       fax + "EI Q")})});
  // JPEG 2000: an RGB codestream, a grey JP2 file and an RGB image with
  // its soft mask in the data.
  const std::string rgb = jpx_encode::EncodeJpx(64, 48, 3, false, Picture(64, 48, 3), OPJ_CLRSPC_SRGB);
  const std::string gray = jpx_encode::EncodeJpx(40, 40, 1, true, Picture(40, 40, 1), OPJ_CLRSPC_GRAY);
  const std::string rgba = jpx_encode::EncodeJpx(32, 32, 4, true, Picture(32, 32, 4), OPJ_CLRSPC_SRGB);
  v.push_back({"jpx_images",
               MakePdf("q 120 0 0 90 10 100 cm /Im1 Do Q q 80 0 0 80 150 110 cm /Im2 Do Q "
                       "0 0 1 rg 150 10 120 80 re f q 100 0 0 80 160 10 cm /Im3 Do Q",
                       "/XObject << /Im1 5 0 R /Im2 6 0 R /Im3 7 0 R >>",
                       {Stream("/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8 /Filter /JPXDecode",
                               rgb),
                        Stream("/Type /XObject /Subtype /Image /Width 40 /Height 40 /Filter /JPXDecode", gray),
                        Stream("/Type /XObject /Subtype /Image /Width 32 /Height 32 /SMaskInData 1 /Filter /JPXDecode",
                               rgba)})});
  return v;
}

}  // namespace

TEST(FontImageRenderTest, PagesDrawnAsTheReferencesDrawThem) {
  if (!render_harness::HaveTool("pdftoppm") && !render_harness::HaveTool("mutool"))
    GTEST_SKIP() << "neither pdftoppm nor mutool is installed";
  for (const char* f : {kDejaVu, kNimbusOtf})
    if (!fs::exists(f)) GTEST_SKIP() << "font " << f << " is not installed";
  const fs::path dir = fs::temp_directory_path() / "sv_font_image_pages";
  fs::create_directories(dir);
  const std::string cache = (fs::temp_directory_path() / "sv_render_reference_cache").string();
  for (const TPage& page : Pages()) {
    const fs::path file = dir / (page.Name + ".pdf");
    std::ofstream(file, std::ios::binary) << page.Pdf;
    render_harness::PageResult r = render_harness::Check(
        file.string(), 1, cache, [](const std::string& f, int p, render_metric::RgbImage& o, std::string& e) {
          return render_page::Render(f, p, 150, "", o, e);
        });
    EXPECT_TRUE(r.Pass) << page.Name << ": IoU " << r.Best.IoU << ", mean diff " << r.Best.MeanDiff << ", bad share "
                        << r.Best.BadShare << " against " << r.Against << (r.Error.empty() ? "" : ", error: " + r.Error);
  }
}
