/*
 * Tests how fonts are written to PDF. For simple fonts (TvnPD8bitFont), the tests check the
 * dictionary's keys and their order, the widths under WinAnsiEncoding, the ToUnicode map, and
 * which Subtype and program follow from the installed face. For composite fonts (TvnPDCIDFont),
 * they check the Type0 dictionary, its descendant and its descriptor, the /W array built from
 * glyphs recorded by ProcessUniscribe, embedding of a face taken from a collection, and reading
 * each kind of program back. They also test text measurement and shaping, and a final test runs
 * poppler's tools on saved files. Dict, Keys, Num and Written walk the objects written, and many
 * rows skip when a font is not installed.
 */
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../content/writer_test_util.h"
#include "../filters/filter_test_util.h"
#include "pdf/command_support.h"
#include "pdf/fonts/engine/vn_font_engine.h"
#include "pdf/fonts/vn_pd_cid_font.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/fonts/vn_system_fonts.h"
#include "pdf/fonts/vn_text_measure.h"
#include "pdf/fonts/vn_text_shaping.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// Returns nullptr for a missing object or any object that is not a dictionary, so an ASSERT_NE can
// catch it.
TvnPDDictionary* Dict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// Keys in stored order; the tests compare whole lists, so the order the writer adds keys in is
// part of what is checked.
std::vector<std::string> Keys(TvnPDDictionary* ADict) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < ADict->GetLength(); ++i) keys.push_back(ADict->GetKey(i));
  return keys;
}

// Any object that is not an integer is read as a real, so only numbers may be passed.
double Num(TvnPDBaseObject* AObject) {
  if (AObject->IsInteger()) return static_cast<double>(static_cast<TvnPDInteger*>(AObject)->GetValue());
  return static_cast<TvnPDReal*>(AObject)->GetValue();
}

TEST(WriterSimpleFont, StandardFaceDictionary) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPD8bitFont font(&doc.BaseDoc(), nullptr, vnFont::TvnFont("Times-Roman", 12, 0, 0));
  font.SetTag("PPFnt1");
  font.CreateFontDict();
  TvnPDDictionary* d = Dict(font.BaseObject());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"Type", "Subtype", "Name", "BaseFont", "Encoding", "FirstChar",
                                               "LastChar", "Widths", "FontDescriptor", "ToUnicode"}));
  EXPECT_TRUE(d->LookUp("BaseFont")->IsName("Times-Roman"));
  EXPECT_TRUE(d->LookUp("Encoding")->IsName("WinAnsiEncoding"));
  // Codes 32 to 255 inclusive, so /Widths holds 255 - 32 + 1 = 224 entries, and code c sits at
  // index c - 32.
  EXPECT_EQ(d->LookUpInt("FirstChar", 0), 32);
  EXPECT_EQ(d->LookUpInt("LastChar", 0), 255);
  auto* widths = static_cast<TvnPDArray*>(d->LookUp("Widths"));
  ASSERT_EQ(widths->GetLength(), 224u);
  EXPECT_EQ(Num(widths->Get(0)), 250);  // space
  // Widths of the names WinAnsiEncoding gives the codes.
  EXPECT_EQ(Num(widths->Get(0xE9 - 32)), 444);   // eacute
  EXPECT_EQ(Num(widths->Get(0xD8 - 32)), 722);   // Oslash
  EXPECT_EQ(Num(widths->Get(0x93 - 32)), 444);   // quotedblleft
  EXPECT_EQ(Num(widths->Get(0x81 - 32)), 350);   // bullet, as the table shows unused codes
  // 0x80 gets width 0 here, the font's missing width.
  EXPECT_EQ(Num(widths->Get(0x80 - 32)), 0);     // Euro: not in the face, the missing width
  TvnPDDictionary* fd = Dict(d->LookUp("FontDescriptor"));
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(Keys(fd), (std::vector<std::string>{"Type", "FontName", "Flags", "FontBBox", "ItalicAngle", "Ascent",
                                                "Descent", "StemV", "MissingWidth"}));
  // Written once.
  TvnPDBaseObject* first = font.BaseObject();
  font.CreateFontDict();
  EXPECT_EQ(font.BaseObject(), first);
}

// The "<code><unicode>" entry of a ToUnicode text for ACode; empty when the
// map has none.
std::string MapEntry(const std::string& AMap, const std::string& ACode) {
  const std::string key = "<" + ACode + "><";
  const size_t at = AMap.find(key);
  if (at == std::string::npos) return {};
  const size_t end = AMap.find('>', at + key.size());
  return AMap.substr(at + key.size(), end - at - key.size());
}

TEST(WriterSimpleFont, ToUnicodeMapsTheWrittenBytesBack) {
  TWriterTestDoc doc({TWriterPage{}});
  struct TCase {
    const char* Font;
    const char* Code;
    const char* Unicode;  // "" for no entry
  };
  const TCase kCases[] = {
      // Windows-1252 bytes under WinAnsiEncoding.
      {"Helvetica", "41", "0041"},
      {"Helvetica", "20", "0020"},
      {"Helvetica", "80", "20AC"},  // Euro
      {"Helvetica", "8A", "0160"},  // Scaron
      {"Helvetica", "93", "201C"},
      {"Helvetica", "A0", "00A0"},  // no-break space, as the text had it
      {"Helvetica", "AD", "00AD"},
      {"Helvetica", "C4", "00C4"},
      {"Helvetica", "FF", "00FF"},
      {"Helvetica", "81", "2022"},  // undefined in the code page: the bullet drawn there
      {"Helvetica", "1F", ""},      // below FirstChar
      // The symbol faces map their own glyph names.
      {"Symbol", "61", "03B1"},     // alpha
      {"Symbol", "47", "0393"},     // Gamma
      {"ZapfDingbats", "33", "2713"},
  };
  // The map is built once per font name; the rows are grouped by font so each font is written only
  // once.
  std::string font;
  std::string map;
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Font) + " " + c.Code);
    if (font != c.Font) {
      font = c.Font;
      TvnPD8bitFont f(&doc.BaseDoc(), nullptr, vnFont::TvnFont(c.Font, 12, 0, 0));
      f.CreateFontDict();
      auto* stream = dynamic_cast<TvnPDStream*>(Dict(f.BaseObject())->LookUp("ToUnicode"));
      ASSERT_NE(stream, nullptr);
      map = f.ToUnicodeText();
      // The stream's /Length must equal the size of the text ToUnicodeText returns.
      ASSERT_EQ(stream->GetDict()->LookUpInt("Length", 0),
                static_cast<int64_t>(map.size()));
      // One-byte codes: the codespace runs from 00 to FF.
      EXPECT_NE(map.find("1 begincodespacerange\r\n<00><FF>\r\nendcodespacerange"), std::string::npos);
    }
    EXPECT_EQ(MapEntry(map, c.Code), c.Unicode);
  }
  // At most 100 entries a block (the dingbats have more than 100 codes).
  EXPECT_NE(map.find("100 beginbfchar"), std::string::npos);
  EXPECT_EQ(map.find("101 beginbfchar"), std::string::npos);
}

TEST(WriterSimpleFont, OtherNamesAreWrittenUnderTheirInstalledFacesName) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPD8bitFont font(&doc.BaseDoc(), nullptr, vnFont::TvnFont("Arial", 10, 0, 0));
  font.CreateFontDict();
  // The face fontconfig answers for Arial (Liberation Sans here), not
  // Helvetica.
  const TvnSystemFontFile face = FindSystemFont("Arial");
  // The result depends on the face fontconfig answers, so the exact name and width are checked
  // only for Liberation Sans.
  if (face.Family == "Liberation Sans") {
    EXPECT_TRUE(Dict(font.BaseObject())->LookUp("BaseFont")->IsName("LiberationSans"));
    EXPECT_EQ(font.GetWrittenWidth('m'), 833);
  } else {
    EXPECT_FALSE(Dict(font.BaseObject())->LookUp("BaseFont")->IsName("Helvetica")) << face.Family;
  }
  // Empty text needs no spacing.
  EXPECT_EQ(font.GetPDFCharSpacing("", vnFont::TvnFont("Arial", 10, 0, 0)), 0);
  // Screen width, and the spacing that brings the PDF width to it.
  const vnFont::TvnFont arial("Arial", 10, 0, 0);
  const double screen = font.GetWidth("Hello", arial);
  EXPECT_GT(screen, 15);
  double pdf = 0;
  // A written width is in thousandths of an em, so at 10 pt each width contributes width × 10 /
  // 1000 points.
  for (char c : std::string("Hello")) pdf += font.GetWrittenWidth(c) * 10 / 1000.0;
  // The spacing applies once per character, so five characters add five times it; this equals the
  // screen width when spacing = (screen − pdf) / 5.
  EXPECT_NEAR(pdf + 5 * font.GetPDFCharSpacing("Hello", arial), screen, 1e-9);
}

TEST(WriterSimpleFont, DeclaredTypeFollowsTheOutlinesOfTheFaceItWrites) {
  TWriterTestDoc doc({TWriterPage{}});
  const std::string urw = "/usr/share/fonts/opentype/urw-base35/";
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  struct TCase {
    const char* Name;
    std::string File;   // the description's program; empty: none
    std::string Needs;  // a file the row needs; empty: none
    const char* Subtype;
    const char* BaseFont;
    bool Embedded;
  } cases[] = {
      // The standard 14 are PostScript faces the reader supplies.
      {"Times-Roman", "", "", "Type1", "Times-Roman", false},
      {"Symbol", "", "", "Type1", "Symbol", false},
      // Installed faces with CFF outlines are not carried by the file.
      {"URW Bookman", "", urw + "URWBookman-Light.otf", "Type1", "URWBookman-Light", false},
      {"Nimbus Sans", "", urw + "NimbusSans-Regular.otf", "Type1", "NimbusSans-Regular", false},
      {"C059", "", urw + "C059-Roman.otf", "Type1", "C059-Roman", false},
      {"URW Bookman", urw + "URWBookman-Light.otf", urw + "URWBookman-Light.otf", "Type1", "URWBookman-Light",
       false},
      {"Any", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1",
       "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", "Type1", "NimbusSans-Regular", false},
      // A TrueType face stays a TrueType font, embedded or not.
      {"DejaVu Sans", "", dejavu, "TrueType", "DejaVuSans", false},
      {"DejaVu Sans", dejavu, dejavu, "TrueType", "DejaVuSans", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.File);
    // A missing file skips only its row, with a printed note.
    if (!c.Needs.empty() && !std::ifstream(c.Needs)) {
      std::printf("[  SKIPPED ] %s is not installed\n", c.Needs.c_str());
      continue;
    }
    vnFont::TvnFont description(c.Name, 12, 0, 0);
    // An empty file name means no program, and the face is found by name.
    description.SetFileName(c.File);
    TvnPD8bitFont font(&doc.BaseDoc(), nullptr, description);
    font.CreateFontDict();
    TvnPDDictionary* d = Dict(font.BaseObject());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->LookUp("Subtype")->IsName(c.Subtype));
    EXPECT_TRUE(d->LookUp("BaseFont")->IsName(c.BaseFont));
    TvnPDDictionary* fd = Dict(d->LookUp("FontDescriptor"));
    ASSERT_NE(fd, nullptr);
    EXPECT_TRUE(fd->LookUp("FontName")->IsName(c.BaseFont));
    // Only a TrueType program is embedded, and only as /FontFile2; none of these rows writes
    // /FontFile or /FontFile3.
    EXPECT_EQ(fd->LookUp("FontFile2") != nullptr, c.Embedded);
    EXPECT_EQ(fd->LookUp("FontFile"), nullptr);
    EXPECT_EQ(fd->LookUp("FontFile3"), nullptr);
    // The widths are the face's, whatever the type: no zero for a letter.
    EXPECT_GT(font.GetWrittenWidth('a'), 0);
  }
}

TEST(TextMeasure, ScreenPixelsAndFlags) {
  const vnFont::TvnFont arial("Arial", 12, 0, 0);
  const TvnTextExtent e = MeasureText("W", arial);
  EXPECT_GE(e.Width, 14);  // 12 pt at 96 dpi: 16 px em, W about 0.94 em
  EXPECT_LE(e.Width, 16);
  EXPECT_GE(e.Height, 17);
  EXPECT_EQ(MeasureText("", arial).Width, 0);
  // The mask 0x65 keeps bits 1, 4, 32 and 64 (FixedPitch, Symbolic, Nonsymbolic, Italic); 32 means
  // only Nonsymbolic is set.
  EXPECT_EQ(ComputeFontFlags(arial) & 0x65, 32);  // not fixed, not symbolic, not italic
  EXPECT_EQ(ComputeFontFlags(vnFont::TvnFont("Courier New", 12, 0, 0)) & 1, 1);
  EXPECT_EQ(ComputeFontFlags(vnFont::TvnFont("Arial", 12, vnFont::fsItalic, 0)) & 64, 64);
  // Pixels times 0.75, rounded half to even: 2 gives 1.5, which rounds to 2; 6 gives 4.5, which
  // rounds to 4; 1334 gives 1000.5, which rounds to 1000.
  EXPECT_EQ(PixelsToPoints(2), 2);    // 1.5 to even
  EXPECT_EQ(PixelsToPoints(6), 4);    // 4.5 to even
  EXPECT_EQ(PixelsToPoints(1334), 1000);
}

// Each glyph gets the advance 100 × id, a position counting from 0, the font name F and the one
// character given. For example, id 5 gets 500 px, which /W writes as 375.
std::unique_ptr<TvnGlyphInfoList> Glyphs(const std::vector<std::pair<uint16_t, char16_t>>& AIds) {
  auto list = std::make_unique<TvnGlyphInfoList>();
  int pos = 0;
  for (auto [id, ch] : AIds)
    list->push_back(std::make_unique<TvnGlyphInfo>(id, 100 * id, TvnABCWidth{}, pos++, "F", "", 0, 0, 1,
                                                   std::u16string(1, ch)));
  return list;
}

TEST(WriterCompositeFont, DictionariesWidthsAndToUnicode) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDCIDFont font(&doc.BaseDoc(), nullptr, vnFont::TvnFont("Arial", 10, 0, 0));
  ASSERT_FALSE(font.GetName().empty());
  font.SetTag("PPFnt7");
  font.CreateFontDict();
  TvnPDDictionary* type0 = Dict(font.BaseObject());
  ASSERT_NE(type0, nullptr);
  EXPECT_EQ(Keys(type0), (std::vector<std::string>{"Type", "Subtype", "Name", "BaseFont", "Encoding",
                                                   "DescendantFonts", "ToUnicode"}));
  TvnPDDictionary* desc = Dict(static_cast<TvnPDArray*>(type0->LookUp("DescendantFonts"))->Get(0));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(Keys(desc), (std::vector<std::string>{"Type", "Subtype", "BaseFont", "W", "DW", "CIDToGIDMap",
                                                  "CIDSystemInfo", "FontDescriptor"}));
  // /DW, the default width, is the expected value.
  EXPECT_EQ(desc->LookUpInt("DW", 0), 3240);
  TvnPDDictionary* fd = Dict(desc->LookUp("FontDescriptor"));
  EXPECT_EQ(Keys(fd), (std::vector<std::string>{"Type", "FontName", "Flags", "Ascent", "Descent", "CapHeight",
                                                "MissingWidth", "StemV", "ItalicAngle", "FontBBox", "FontFile2"}));
  EXPECT_TRUE(font.IsEmbedded());
  // Nothing recorded: /W stays empty.
  font.UpdateCIDFontDict();
  EXPECT_EQ(static_cast<TvnPDArray*>(desc->LookUp("W"))->GetLength(), 0u);

  // Two runs sharing glyph 6; ids 5, 6, 7, 10.
  font.ProcessUniscribe(u"abc", *Glyphs({{5, u'a'}, {6, u'b'}, {7, u'c'}}));
  font.ProcessUniscribe(u"xb", *Glyphs({{10, u'x'}, {6, u'z'}}));
  font.UpdateCIDFontDict();
  auto* w = static_cast<TvnPDArray*>(desc->LookUp("W"));
  // Ids 5, 6 and 7 are consecutive, so they share one run [5 [w5 w6 w7]]; id 10 stands alone as
  // [10 [w10]]. That makes four entries in all.
  ASSERT_EQ(w->GetLength(), 4u);
  EXPECT_EQ(Num(w->Get(0)), 5);
  auto* run = static_cast<TvnPDArray*>(w->Get(1));
  ASSERT_EQ(run->GetLength(), 3u);
  EXPECT_EQ(Num(run->Get(0)), 375);  // 500 px at 96 dpi
  EXPECT_EQ(Num(w->Get(2)), 10);
  EXPECT_EQ(static_cast<TvnPDArray*>(w->Get(3))->GetLength(), 1u);
  const std::string& cmap = font.GetToUnicodeText();
  EXPECT_NE(cmap.find("1 begincodespacerange\r\n<0000><FFFF>\r\nendcodespacerange\r\n4 beginbfrange\r\n"
                      "<0005><0005><0061>\r\n<0006><0006><0062>\r\n<0007><0007><0063>\r\n<000A><000A><0078>\r\n"
                      "endbfrange\r\n"),
            std::string::npos)
      << cmap;
  // Replaced, not appended, at the next update.
  font.UpdateCIDFontDict();
  EXPECT_EQ(static_cast<TvnPDArray*>(desc->LookUp("W"))->GetLength(), 4u);
  // Forgotten glyphs leave what was written as it is.
  font.FreeUnicribeList();
  EXPECT_EQ(font.GetRecordedWidth(5), 0);
  font.UpdateCIDFontDict();
  EXPECT_EQ(static_cast<TvnPDArray*>(desc->LookUp("W"))->GetLength(), 4u);
}

TEST(TextShaping, RunsInDisplayOrderWithFallbackFaces) {
  // The CJK run is expected in IPAGothic, so the test runs only where fontconfig answers that
  // family itself.
  if (FindSystemFont("IPAGothic").Family != "IPAGothic") GTEST_SKIP() << "IPAGothic is not installed";
  struct TRun {
    std::u16string Text;
    int32_t Index;
    int32_t Count;
    bool Complex;
    std::string Font;
    int32_t FirstPosition;
  };
  std::vector<TRun> runs;
  TvnGlyphInfo::StringAnalyze(u"Hello שלום مرحبا 日本", vnFont::TvnFont("Arial", 1000, 0, 0),
                              [&](const std::u16string& t, int32_t i, int32_t n, bool c,
                                  std::unique_ptr<TvnGlyphInfoList> g) {
                                ASSERT_FALSE(g->empty());
                                runs.push_back({t, i, n, c, (*g)[0]->FontName(), (*g)[0]->Position()});
                                for (const auto& glyph : *g) EXPECT_NE(glyph->ID(), 0);
                              });
  // Runs come in display order: the Arabic run comes before the Hebrew one that precedes it in the
  // string.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].Text, u"Hello ");
  EXPECT_EQ(runs[0].Font, "Liberation Sans");
  EXPECT_FALSE(runs[0].Complex);
  EXPECT_EQ(runs[0].FirstPosition, 0);
  EXPECT_EQ(runs[1].Text, u"مرحبا");
  EXPECT_EQ(runs[1].Font, "DejaVu Sans");
  EXPECT_TRUE(runs[1].Complex);
  EXPECT_EQ(runs[2].Text, u"שלום ");
  EXPECT_EQ(runs[2].Font, "Liberation Sans");
  EXPECT_EQ(runs[3].Text, u" 日本");
  EXPECT_EQ(runs[3].Font, "IPAGothic");
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(runs[i].Index, i);
    // Each callback gets its own index and the total of four runs.
    EXPECT_EQ(runs[i].Count, 4);
  }
  // The Arabic run's first glyph has position 6, the length of "Hello ", which is displayed before
  // it.
  EXPECT_EQ(runs[1].FirstPosition, 6);
  int calls = 0;
  // An empty string produces no callback at all.
  TvnGlyphInfo::StringAnalyze(u"", vnFont::TvnFont("Arial", 10, 0, 0),
                              [&](const std::u16string&, int32_t, int32_t, bool, std::unique_ptr<TvnGlyphInfoList>) {
                                ++calls;
                              });
  EXPECT_EQ(calls, 0);
}

TEST(TextShaping, AdvancesAreScreenPixelsAtTheSize) {
  std::vector<int32_t> advances;
  TvnGlyphInfo::StringAnalyze(u"MM", vnFont::TvnFont("Arial", 1000, 0, 0),
                              [&](const std::u16string&, int32_t, int32_t, bool, std::unique_ptr<TvnGlyphInfoList> g) {
                                for (const auto& glyph : *g) advances.push_back(glyph->AdvWidth());
                              });
  ASSERT_EQ(advances.size(), 2u);
  // M of Liberation Sans: 1706 of 2048 units; 1333.33 px per em.
  EXPECT_EQ(advances[0], 1111);
  EXPECT_EQ(PixelsToPoints(advances[0]), 833);
}

// Reads four bytes at the given index as a big-endian unsigned number.
uint32_t Be32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8 | static_cast<uint8_t>(d[at + 3]);
}

TEST(WriterCompositeFont, FaceOfACollectionIsEmbeddedAlone) {
  const TvnSystemFontFile arial = FindSystemFont("Arial");
  std::ifstream in(arial.Path, std::ios::binary);
  std::string ttf((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(ttf.size(), 12u);
  // A collection of two faces, both this one; table offsets count from the
  // start of the collection.
  std::string ttc("ttcf\0\1\0\0\0\0\0\2", 12);
  // Two offsets, both 0x14 = 20: the 12-byte header plus two 4-byte offsets, so both faces point
  // at the same bytes.
  for (int i = 0; i < 2; ++i) ttc += std::string("\0\0\0\x14", 4);
  // The number of tables is stored in bytes 4 and 5 of the face.
  const size_t tables = static_cast<uint8_t>(ttf[4]) << 8 | static_cast<uint8_t>(ttf[5]);
  std::string face = ttf;
  for (size_t t = 0; t < tables; ++t) {
    // Each 16-byte table record starts at 12 + 16 × t and holds its offset at +8. Inside a
    // collection that offset counts from the start of the file, so 20 is added.
    const uint32_t off = Be32(face, 12 + 16 * t + 8) + 20;
    for (int b = 0; b < 4; ++b) face[12 + 16 * t + 8 + b] = static_cast<char>(off >> (8 * (3 - b)));
  }
  ttc += face;
  const std::string path = ::testing::TempDir() + "/writer_fonts_test.ttc";
  std::ofstream(path, std::ios::binary) << ttc;
  TWriterTestDoc doc({TWriterPage{}});
  // Face index 1 selects the second offset, to test that the index is used.
  TvnPDCIDFont font(&doc.BaseDoc(), nullptr, vnFont::TvnFont("Arial", 10, 0, 0), path, 1);
  ASSERT_FALSE(font.GetName().empty());
  font.CreateFontDict();
  EXPECT_TRUE(font.IsEmbedded());
  // The program written is the face itself, tables in place.
  TvnPDDictionary* desc = Dict(static_cast<TvnPDArray*>(Dict(font.BaseObject())->LookUp("DescendantFonts"))->Get(0));
  TvnPDBaseObject* program = Dict(desc->LookUp("FontDescriptor"))->LookUp("FontFile2");
  ASSERT_TRUE(program && program->IsStream());
  const std::string bytes = static_cast<TvnPDStream*>(program)->ReadAllData();
  // The first four bytes are 00 01 00 00, the TrueType version tag, not ttcf: the face is written
  // on its own, with its offsets back to those of a single file.
  ASSERT_EQ(bytes.compare(0, 4, std::string("\0\1\0\0", 4)), 0);
  auto stream = TvnMemoryStream::Create(bytes);
  uint8_t error = 0;
  // Reading the bytes with a font processor shows that the rebuilt table offsets point at real
  // tables.
  TvnFontProcessor check(stream.get(), 10, 96, 96, error);
  EXPECT_EQ(error, 0);
  std::remove(path.c_str());
  // A face of a collection of CFF faces: its OpenType program alone, under
  // /FontFile3 of a CIDFontType0 font.
  const std::string cff = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  if (std::ifstream(cff).good()) {
    // Face 0 of the Noto CJK collection, tested only where that file exists.
    TvnPDCIDFont other(&doc.BaseDoc(), nullptr, vnFont::TvnFont("Noto Sans CJK JP", 10, 0, 0), cff, 0);
    other.CreateFontDict();
    EXPECT_TRUE(other.IsEmbedded());
    EXPECT_TRUE(other.IsCFFProgram());
    TvnPDDictionary* d = Dict(static_cast<TvnPDArray*>(Dict(other.BaseObject())->LookUp("DescendantFonts"))->Get(0));
    EXPECT_TRUE(d->LookUp("Subtype")->IsName("CIDFontType0"));
    auto* ff = dynamic_cast<TvnPDStream*>(Dict(d->LookUp("FontDescriptor"))->LookUp("FontFile3"));
    ASSERT_NE(ff, nullptr);
    // An OpenType program with CFF outlines starts with OTTO.
    EXPECT_EQ(ff->ReadAllData().compare(0, 4, "OTTO"), 0);
  }
}

// The descendant and the descriptor of a composite font, with the program
// the descriptor names.
struct TWritten {
  TvnPDDictionary* Type0 = nullptr;
  TvnPDDictionary* Descendant = nullptr;
  TvnPDDictionary* Descriptor = nullptr;
  TvnPDStream* Program = nullptr;
  std::string ProgramKey;
};

// Returns the result with null members when the font has no Type0 dictionary. If both program keys
// are present, the one found last, /FontFile3, wins.
TWritten Written(TvnPDCIDFont& AFont) {
  TWritten w;
  w.Type0 = Dict(AFont.BaseObject());
  if (!w.Type0) return w;
  w.Descendant = Dict(static_cast<TvnPDArray*>(w.Type0->LookUp("DescendantFonts"))->Get(0));
  w.Descriptor = Dict(w.Descendant->LookUp("FontDescriptor"));
  for (const char* key : {"FontFile2", "FontFile3"})
    if (auto* s = dynamic_cast<TvnPDStream*>(w.Descriptor->LookUp(key))) w.Program = s, w.ProgramKey = key;
  return w;
}

TEST(WriterCompositeFont, StandardNamesTakeTheBuiltInMetricsAndEmbedTheirFace) {
  TWriterTestDoc doc({TWriterPage{}});
  struct TCase {
    const char* Name;
    double Box[4];  // left, bottom, right, top of the built-in metrics
    double Ascent, Descent;
  };
  const TCase cases[] = {
      {"Helvetica", {-166, -225, 1000, 931}, 718, -207},
      {"Times-Roman", {-168, -218, 1000, 898}, 683, -217},
      {"Courier-Bold", {-113, -250, 749, 801}, 629, -157},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const vnFont::TvnFont font(c.Name, 12, 0, 0);
    TvnPDCIDFont cid(&doc.BaseDoc(), nullptr, font);
    EXPECT_EQ(cid.GetName(), c.Name);
    EXPECT_EQ(cid.GetFlags(), ComputeFontFlags(font));
    ASSERT_NE(cid.GetFontBox(), nullptr);
    EXPECT_EQ(cid.GetFontBox()->Left(), c.Box[0]);
    EXPECT_EQ(cid.GetFontBox()->Top(), c.Box[1]);
    EXPECT_EQ(cid.GetFontBox()->Right(), c.Box[2]);
    EXPECT_EQ(cid.GetFontBox()->Bottom(), c.Box[3]);
    EXPECT_EQ(cid.GetAscent(), c.Ascent);
    EXPECT_EQ(cid.GetDescent(), c.Descent);
    // No font processor: widths are measured on the screen.
    EXPECT_EQ(cid.GetWidth(u"Hello", font), MeasureText("Hello", font).Width * 0.75);
    cid.SetTag("PPFnt1");
    cid.CreateFontDict();
    const TWritten w = Written(cid);
    ASSERT_NE(w.Type0, nullptr);
    EXPECT_TRUE(w.Type0->LookUp("BaseFont")->IsName(c.Name));
    // The installed stand-in (URW, an OpenType-CFF face) is the program.
    EXPECT_TRUE(cid.IsEmbedded());
    EXPECT_EQ(w.ProgramKey, "FontFile3");
    ASSERT_NE(w.Program, nullptr);
    EXPECT_TRUE(w.Program->GetDict()->LookUp("Subtype")->IsName("OpenType"));
    EXPECT_TRUE(w.Descendant->LookUp("Subtype")->IsName("CIDFontType0"));
    // A CIDFontType0 font has no /CIDToGIDMap.
    EXPECT_EQ(w.Descendant->LookUp("CIDToGIDMap"), nullptr);
    EXPECT_EQ(Keys(w.Descriptor), (std::vector<std::string>{"Type", "FontName", "Flags", "Ascent", "Descent",
                                                            "MissingWidth", "StemV", "ItalicAngle", "FontBBox",
                                                            "FontFile3"}));
  }
  // A fallback face shaping chose for a standard name is described by its
  // own metrics.
  const TvnSystemFontFile dejavu = FindSystemFont("DejaVu Sans");
  // An explicit path and face index take priority over the name; the font is then named by that
  // face.
  TvnPDCIDFont fallback(&doc.BaseDoc(), nullptr, vnFont::TvnFont("Helvetica", 12, 0, 0), dejavu.Path,
                        dejavu.FaceIndex);
  EXPECT_EQ(fallback.GetName(), "DejaVuSans");
}

TEST(WriterCompositeFont, EveryInstalledFaceKindIsEmbeddedAndReadBack) {
  TWriterTestDoc doc({TWriterPage{}});
  struct TCase {
    const char* Family;
    const char* ProgramKey;
    const char* Subtype;
  };
  const TCase cases[] = {
      {"Nimbus Sans", "FontFile3", "CIDFontType0"},     // OpenType with CFF outlines
      {"Nimbus Roman", "FontFile3", "CIDFontType0"},
      {"Liberation Sans", "FontFile2", "CIDFontType2"}, // TrueType
      {"DejaVu Sans", "FontFile2", "CIDFontType2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Family);
    if (FindSystemFont(c.Family).Family != c.Family) {
      // ADD_FAILURE rather than a skip: each of these families is required here.
      ADD_FAILURE() << c.Family << " is not installed";
      continue;
    }
    TvnPDCIDFont cid(&doc.BaseDoc(), nullptr, vnFont::TvnFont(c.Family, 12, 0, 0));
    cid.CreateFontDict();
    const TWritten w = Written(cid);
    ASSERT_NE(w.Program, nullptr);
    EXPECT_EQ(w.ProgramKey, c.ProgramKey);
    EXPECT_TRUE(w.Descendant->LookUp("Subtype")->IsName(c.Subtype));
    // The font engine reads the program back, glyph 36 included.
    TvnFontEngine engine;
    auto stream = TvnMemoryStream::Create(w.Program->ReadAllData());
    TvnBaseFontHandler* handler = engine.CreateFontFromStream(stream.get());
    ASSERT_NE(handler, nullptr);
    // Glyph 36 is drawn at size 50 and 72 dpi, and must have outline points.
    TvnGlyphDrawingData* glyph = handler->GetOutlineForGlyphID(36, 50, 72, fe_None);
    ASSERT_NE(glyph, nullptr);
    EXPECT_GT(glyph->Count(), 0u);
  }
}

TEST(WriterCompositeFont, WidthsMatchTheFaceAdvances) {
  TWriterTestDoc doc({TWriterPage{}});
  const vnFont::TvnFont arial("Arial", 12, 0, 0);
  const std::u16string text = u"Hello, World! ()[]{} 0123456789 \u00E9\u00FC";
  TvnPDCIDFont font(&doc.BaseDoc(), nullptr, arial);
  // Shaping at 1000 pt records a width for each glyph the text uses.
  TvnGlyphInfo::StringAnalyze(text, vnFont::TvnFont("Arial", 1000, 0, 0),
                              [&](const std::u16string& t, int32_t, int32_t, bool, std::unique_ptr<TvnGlyphInfoList> g) {
                                font.ProcessUniscribe(t, *g);
                              });
  // The face's advances, 1000 units per em, by character code.
  const TvnSystemFontFile file = FindSystemFont("Arial");
  uint8_t error = 0;
  TvnFontProcessor face(file.Path, 12, 96, 96, error, file.FaceIndex);
  ASSERT_EQ(error, 0);
  // Heights are the face's, not the screen's.
  EXPECT_EQ(font.GetHeight(u"Hello", arial), face.GetTextHeight("Hello"));
  TvnGlyphInfo::StringAnalyze(text, vnFont::TvnFont("Arial", 1000, 0, 0),
                              [&](const std::u16string& t, int32_t, int32_t, bool, std::unique_ptr<TvnGlyphInfoList> g) {
                                for (const auto& glyph : *g) {
                                  const char16_t c = glyph->Text()[0];
                                  ASSERT_LT(c, face.GetGlyphWidths().size());
                                  // Recorded widths, in thousandths of an em, match the face's
                                  // widths by character within 1, which allows for rounding.
                                  EXPECT_NEAR(font.GetRecordedWidth(glyph->ID()), face.GetGlyphWidths()[c], 1)
                                      << static_cast<int>(c);
                                }
                              });
}

// New text in a standard name, a Times face and a CJK face: every font the
// writer makes carries its program, and poppler draws the page without a
// word on standard error.
TEST(WriterCompositeFont, NewTextIsEmbeddedAndPopplerDrawsItQuietly) {
  using pdftest::RunShell;
  using pdftest::ShellQuoted;
  // All three poppler tools are needed; without any one of them the test skips.
  if (!pdftest::HaveTool("pdffonts") || !pdftest::HaveTool("pdftoppm") || !pdftest::HaveTool("pdftotext"))
    GTEST_SKIP() << "poppler-utils are not installed";
  struct TCase {
    const char* Font;
    std::u16string Text;
    const char* Utf8;
  };
  const TCase cases[] = {
      {"Helvetica", u"Hello, World", "Hello, World"},
      {"Times-Roman", u"Quick brown fox", "Quick brown fox"},
      {"Noto Sans CJK JP", u"\u65E5\u672C\u8A9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
  };
  // A folder of its own: test runs of other checkouts may write beside it.
  const filters_test::TempDir tmp;
  const std::string dir = tmp.Path().string();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Font);
    TWriterTestDoc doc({TWriterPage{}});
    doc.Writer(0).UniCodeTextOut(c.Text, vnFont::TvnFont(c.Font, 24, 0, 0), 50, 100, wmHorizontal, 0);
    // The file index comes from the case's place in the array, 0 to 2, so each case writes its own
    // file.
    const std::string file = dir + "/new_text_" + std::to_string(&c - cases) + ".pdf";
    std::ofstream(file, std::ios::binary) << doc.Save();
    const std::string quoted = ShellQuoted(file);
    // row[3] is checked as the embedded column; each font listed must say yes.
    const auto rows = pdftest::PdffontsRows(RunShell("pdffonts " + quoted).Out);
    EXPECT_FALSE(rows.empty());
    for (const auto& row : rows) EXPECT_NE(row[3].find("yes"), std::string::npos) << row[0] << " " << row[1];
    // The order of the redirects matters: standard error goes to the captured output, and the
    // image data on standard output is thrown away.
    const auto drawn = RunShell("pdftoppm -r 36 " + quoted + " 2>&1 >/dev/null");
    EXPECT_EQ(drawn.Status, 0);
    // An empty capture means poppler printed no warning while drawing the page.
    EXPECT_EQ(drawn.Out, "");
    // pdftotext writes to standard output (the "-" argument), and the UTF-8 text must come back
    // from the page.
    EXPECT_NE(RunShell("pdftotext " + quoted + " -").Out.find(c.Utf8), std::string::npos);
    std::remove(file.c_str());
  }
}

}  // namespace
