// The font a text watermark writes, read back from the saved file and held
// against the installed face as FreeType reads it: the face's own name,
// widths and descriptor metrics, embedded or not, a TrueType font for a
// TrueType face and a Type 1 font for an unembedded face with PostScript
// outlines; faces whose program a simple font cannot embed are refused by
// name before the page changes.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pdf/command_support.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_watermark.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace {

class TTestDocument : public TvnPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

std::string OnePage() {
  return pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] >>",
                            "<< /Type /Page /Parent 2 0 R >>"});
}

// A face as FreeType reads it, the test's own reading.
struct TFace {
  FT_Library Lib = nullptr;
  FT_Face Face = nullptr;
  TFace(const TvnSystemFontFile& AFile) {
    if (FT_Init_FreeType(&Lib) != 0) Lib = nullptr;
    if (Lib && FT_New_Face(Lib, AFile.Path.c_str(), AFile.FaceIndex, &Face) != 0) Face = nullptr;
    if (Face) FT_Select_Charmap(Face, FT_ENCODING_UNICODE);
  }
  ~TFace() {
    if (Face) FT_Done_Face(Face);
    if (Lib) FT_Done_FreeType(Lib);
  }
  double Units(double AValue) const { return std::nearbyint(AValue * 1000 / Face->units_per_EM); }
  // The advance of character AChar in glyph units; 0 without a glyph.
  double Advance(uint32_t AChar) const {
    const FT_UInt g = FT_Get_Char_Index(Face, AChar);
    if (!g || FT_Load_Glyph(Face, g, FT_LOAD_NO_SCALE) != 0) return 0;
    return Units(static_cast<double>(Face->glyph->metrics.horiAdvance));
  }
  std::string Format() const { return FT_Get_Font_Format(Face); }
  // The OS/2 cap height (version 2 on), else the top of the outline of H.
  double CapHeight() const {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0) return Units(os2->sCapHeight);
    const FT_UInt g = FT_Get_Char_Index(Face, 'H');
    if (!g || FT_Load_Glyph(Face, g, FT_LOAD_NO_SCALE) != 0) return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&Face->glyph->outline, &box);
    return Units(static_cast<double>(box.yMax));
  }
};

double Num(TvnPDBaseObject* AObject) {
  if (!AObject) return NAN;
  if (AObject->IsInteger()) return static_cast<double>(static_cast<TvnPDInteger*>(AObject)->GetValue());
  if (AObject->IsReal()) return static_cast<TvnPDReal*>(AObject)->GetValue();
  return NAN;
}

std::string NameOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsName() ? static_cast<TvnPDName*>(AObject)->GetValue() : std::string();
}

// Stamps "Hello" in AFont on a one-page file and loads the saved file into
// ABack.
void Stamp(const vnFont::TvnFont& AFont, bool AEmbed, TTestDocument& ABack) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(OnePage(), ""));
  TvnTextWatermarkTemplate t;
  t.Text = u"Hello";
  t.SetFont(AFont);
  t.Overlay = true;
  t.EmbedTrueTypeFonts = AEmbed ? tfeFull : tfeNone;
  doc.InsertWatermark(&t);
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
  ASSERT_TRUE(ABack.LoadFromStream(out->GetMemStore()->Data(), ""));
}

// The one font of page 1.
TvnPDDictionary* PageFont(TTestDocument& ADoc) {
  auto* resources = dynamic_cast<TvnPDDictionary*>(ADoc.PDDoc()->GetPage(1)->GetDict()->LookUp("Resources"));
  auto* fonts = resources ? dynamic_cast<TvnPDDictionary*>(resources->LookUp("Font")) : nullptr;
  if (!fonts || fonts->GetLength() != 1) return nullptr;
  return dynamic_cast<TvnPDDictionary*>(fonts->GetValue(0));
}

// Checks the font dictionary against the face: its PostScript name, the
// widths of the codes whose character Windows-1252 and Unicode share, and
// the descriptor's metrics and flags.
void ExpectTheFacesOwn(TvnPDDictionary* AFont, const TFace& AFace, bool AEmbedded, int32_t AStyleFlags) {
  ASSERT_NE(AFont, nullptr);
  EXPECT_EQ(NameOf(AFont->LookUp("Subtype")), AEmbedded || AFace.Format() == "TrueType" ? "TrueType" : "Type1");
  EXPECT_EQ(NameOf(AFont->LookUp("BaseFont")), FT_Get_Postscript_Name(AFace.Face));
  EXPECT_EQ(NameOf(AFont->LookUp("Encoding")), "WinAnsiEncoding");
  auto* widths = dynamic_cast<TvnPDArray*>(AFont->LookUp("Widths"));
  ASSERT_NE(widths, nullptr);
  ASSERT_EQ(widths->GetLength(), 224u);
  for (uint32_t c = 32; c <= 255; ++c) {
    if (c >= 0x7F && c < 0xA0 && c != 0x80) continue;  // code page and Unicode differ
    const uint32_t u = c == 0x80 ? 0x20AC : c;
    EXPECT_EQ(Num(widths->Get(c - 32)), AFace.Advance(u)) << "code " << c;
  }
  auto* fd = dynamic_cast<TvnPDDictionary*>(AFont->LookUp("FontDescriptor"));
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(NameOf(fd->LookUp("FontName")), FT_Get_Postscript_Name(AFace.Face));
  EXPECT_EQ(Num(fd->LookUp("Ascent")), AFace.Units(AFace.Face->ascender));
  EXPECT_EQ(Num(fd->LookUp("Descent")), AFace.Units(AFace.Face->descender));
  EXPECT_EQ(Num(fd->LookUp("CapHeight")), AFace.CapHeight());
  auto* box = dynamic_cast<TvnPDArray*>(fd->LookUp("FontBBox"));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetLength(), 4u);
  const FT_BBox& b = AFace.Face->bbox;
  EXPECT_EQ(Num(box->Get(0)), AFace.Units(static_cast<double>(b.xMin)));
  EXPECT_EQ(Num(box->Get(1)), AFace.Units(static_cast<double>(b.yMin)));
  EXPECT_EQ(Num(box->Get(2)), AFace.Units(static_cast<double>(b.xMax)));
  EXPECT_EQ(Num(box->Get(3)), AFace.Units(static_cast<double>(b.yMax)));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(AFace.Face, FT_SFNT_POST));
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(Num(fd->LookUp("ItalicAngle")), std::nearbyint(post->italicAngle / 65536.0));
  // Fixed pitch, serif, symbolic, nonsymbolic and italic as the row says.
  EXPECT_EQ(static_cast<int32_t>(Num(fd->LookUp("Flags"))) & (1 | 2 | 4 | 32 | 64), AStyleFlags | 32);
  EXPECT_GT(Num(fd->LookUp("StemV")), 0);
  EXPECT_EQ(fd->LookUp("FontFile2") != nullptr, AEmbedded);
  EXPECT_EQ(fd->LookUp("FontFile"), nullptr);
  EXPECT_EQ(fd->LookUp("FontFile3"), nullptr);
}

TEST(WatermarkFonts, FacesAreWrittenUnderTheirOwnNamesWithTheirMetrics) {
  if (FindSystemFont("DejaVu Sans").Family != "DejaVu Sans") GTEST_SKIP() << "DejaVu Sans is not installed";
  struct TCase {
    const char* Name;
    uint8_t Style;
    const char* Family;  // the face the row needs
    bool Embed;
    int32_t Flags;  // 1 fixed pitch, 2 serif, 64 italic
  } cases[] = {
      {"DejaVu Sans", 0, "DejaVu Sans", false, 0},
      {"DejaVu Sans", 0, "DejaVu Sans", true, 0},
      {"DejaVu Serif", 0, "DejaVu Serif", false, 2},
      {"DejaVu Sans Mono", 0, "DejaVu Sans Mono", true, 1},
      {"DejaVu Sans", vnFont::fsItalic, "DejaVu Sans", false, 64},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.Style ? " italic" : "") + (c.Embed ? " embedded" : ""));
    const TvnSystemFontFile file = FindSystemFont(c.Name, false, c.Style & vnFont::fsItalic);
    const TFace face(file);
    if (file.Family != c.Family || !face.Face || (c.Style && !(face.Face->style_flags & FT_STYLE_FLAG_ITALIC))) {
      std::printf("[  SKIPPED ] %s: the face is not installed\n", c.Name);
      continue;
    }
    TTestDocument back;
    Stamp(vnFont::TvnFont(c.Name, 20, c.Style, 0), c.Embed, back);
    ExpectTheFacesOwn(PageFont(back), face, c.Embed, c.Flags);
  }
}

TEST(WatermarkFonts, AFaceFontconfigDoesNotKnowIsWrittenAsItsStandIn) {
  const char* const kName = "Qzxv Nowhere Sans";
  const TvnSystemFontFile file = FindSystemFont(kName);
  const TFace face(file);
  if (!face.Face || face.Format() != "TrueType") GTEST_SKIP() << "fontconfig answers no TrueType face";
  TTestDocument back;
  Stamp(vnFont::TvnFont(kName, 20, 0, 0), false, back);
  TvnPDDictionary* font = PageFont(back);
  ASSERT_NE(font, nullptr);
  // The face that measured the text, never Helvetica.
  EXPECT_EQ(NameOf(font->LookUp("BaseFont")), FT_Get_Postscript_Name(face.Face));
  auto* widths = dynamic_cast<TvnPDArray*>(font->LookUp("Widths"));
  ASSERT_NE(widths, nullptr);
  EXPECT_EQ(Num(widths->Get('m' - 32)), face.Advance('m'));
}

TEST(WatermarkFonts, FacesWithoutATrueTypeProgramAreRefusedWhenEmbedded) {
  struct TCase {
    const char* Name;
    const char* Needs;  // the face fontconfig answers for the name, "family|format"
    int32_t Flags;      // 1 fixed pitch, 2 serif, 64 italic
  } cases[] = {
      {"URW Bookman", "URW Bookman|CFF", 0},  // the URW faces give no serif class
      {"URW Gothic", "URW Gothic|CFF", 0},  // "Gothic" does not make it a CJK face
      {"Nimbus Sans", "Nimbus Sans|CFF", 0},
      {"C059", "C059|CFF", 0},
      {"Noto Sans CJK JP", "Noto Sans CJK JP|CFF", 0},
  };
  int ran = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (pdftest::RunShell("fc-match -f '%{family[0]}|%{fontformat}' " + pdftest::ShellQuoted(c.Name)).Out !=
        c.Needs) {
      std::printf("[  SKIPPED ] %s is not installed\n", c.Name);
      continue;
    }
    ++ran;
    const TFace face(FindSystemFont(c.Name));
    ASSERT_NE(face.Face, nullptr);
    const std::string ps = FT_Get_Postscript_Name(face.Face);
    TTestDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(OnePage(), ""));
    TvnTextWatermarkTemplate t;
    t.Text = u"Hello";
    t.SetFont(vnFont::TvnFont(c.Name, 20, 0, 0));
    t.EmbedTrueTypeFonts = tfeFull;
    try {
      doc.InsertWatermark(&t);
      ADD_FAILURE() << "stamped without its program";
    } catch (const vnPDFUtils::EPDFException& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(std::string("\"") + c.Name + "\""), std::string::npos) << message;
      EXPECT_NE(message.find(ps), std::string::npos) << message;
      EXPECT_NE(message.find("CFF"), std::string::npos) << message;
    }
    // Refused before the page changed.
    EXPECT_EQ(doc.PDDoc()->GetPage(1)->GetDict()->LookUp("Contents"), nullptr);
    EXPECT_EQ(doc.PDDoc()->GetPage(1)->GetDict()->LookUp("Resources"), nullptr);

    // Not embedded, the face is written as a Type 1 font under its own
    // name with its widths and metrics.
    TTestDocument back;
    Stamp(vnFont::TvnFont(c.Name, 20, 0, 0), false, back);
    ExpectTheFacesOwn(PageFont(back), face, false, c.Flags);
  }
  if (ran == 0) GTEST_SKIP() << "no face with CFF outlines is installed";
}

}  // namespace
