// The property readers of the CFF, CID-keyed CFF and Type 1 handlers on
// font programs embedded in the shared corpus, against what FreeType reads
// from the same bytes and against the handlers' own GetAllProperties; their
// font sets, charstring runs and glyph ids against their outlines and codes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TYPE1_TABLES_H

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/fonts/engine/vn_cff_handler.h"
#include "pdf/fonts/engine/vn_charstrings.h"
#include "pdf/fonts/engine/vn_type1_handler.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_stream.h"

namespace fs = std::filesystem;

namespace {

// A font program of the corpus: file and the object of its font file.
struct TProgram {
  const char* File;
  uint32_t Object;
  const char* What;
};

// The decoded bytes of stream object AObject of AFile; empty when the
// corpus is not there.
std::string ReadProgram(const TProgram& AProgram) {
  const fs::path file = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus" / AProgram.File;
  if (!fs::exists(file)) return {};
  TvnPDBaseDoc doc;
  doc.LoadDocument(file, "");
  auto* stream = dynamic_cast<TvnPDStream*>(doc.GetObject(AProgram.Object));
  return stream ? stream->ReadAllData() : std::string();
}

// FreeType's view of the same program.
struct TFreeType {
  FT_Library Lib = nullptr;
  FT_Face Face = nullptr;
  PS_FontInfoRec Info{};
  bool HasInfo = false;
  explicit TFreeType(const std::string& AData) {
    FT_Init_FreeType(&Lib);
    if (FT_New_Memory_Face(Lib, reinterpret_cast<const FT_Byte*>(AData.data()), FT_Long(AData.size()), 0, &Face))
      Face = nullptr;
    HasInfo = Face && FT_Get_PS_Font_Info(Face, &Info) == 0;
  }
  ~TFreeType() {
    if (Face) FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
  }
  static std::string Text(const FT_String* AText) { return AText ? AText : ""; }
};

std::map<std::string, std::string> AsMap(const TvnFontProperties& AProperties) {
  return std::map<std::string, std::string>(AProperties.begin(), AProperties.end());
}

std::string Number(double AValue) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof(buf), AValue);
  return std::string(buf, p);
}

// The Top DICT readers both CFF handlers share, against FreeType.
void ExpectTopDictAgrees(const TvnCFFFontProperties& AFont, const TFreeType& AFt) {
  EXPECT_EQ(AFont.FontType(), ftCFF);
  EXPECT_EQ(AFont.TypeOfFont(), ftCFF);
  EXPECT_EQ(AFont.FontName(), FT_Get_Postscript_Name(AFt.Face));
  EXPECT_EQ(AFont.FamilyName(), TFreeType::Text(AFt.Info.family_name));
  EXPECT_EQ(AFont.FullName(), TFreeType::Text(AFt.Info.full_name));
  EXPECT_EQ(AFont.Weight(), TFreeType::Text(AFt.Info.weight));
  EXPECT_EQ(AFont.Version(), TFreeType::Text(AFt.Info.version));
  EXPECT_EQ(AFont.Notice(), TFreeType::Text(AFt.Info.notice));
  EXPECT_EQ(AFont.ItalicAngle(), AFt.Info.italic_angle);
  EXPECT_EQ(AFont.IsFixedPitch(), AFt.Info.is_fixed_pitch != 0);
  // FreeType's font info keeps CFF underline values in 16.16 form; the
  // face has them in font units.
  EXPECT_EQ(AFont.UnderLinePosition(), AFt.Face->underline_position);
  EXPECT_EQ(AFont.UnderLineThickness(), AFt.Face->underline_thickness);
  const std::vector<int32_t> box = AFont.Bbox();
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[0], AFt.Face->bbox.xMin);
  EXPECT_EQ(box[1], AFt.Face->bbox.yMin);
  EXPECT_EQ(box[2], AFt.Face->bbox.xMax);
  EXPECT_EQ(box[3], AFt.Face->bbox.yMax);
  EXPECT_EQ(AFont.Ascender(), box[3]);
  EXPECT_EQ(AFont.Descender(), box[1]);
  EXPECT_EQ(AFont.Units_per_em(), AFt.Face->units_per_EM);
  EXPECT_EQ(AFont.CharStringType(), 2);
  ASSERT_NE(AFont.FontMatrix(), nullptr);
  EXPECT_EQ(AFont.FontMatrix()->size(), 6u);
  EXPECT_EQ(AFont.GetSupportedEncodings(), std::vector<TvnFontEncoding>{fe_None});
}

// Up to AMax glyph names of a charstrings dictionary, .notdef last.
template <typename TDict>
std::vector<std::string> SomeGlyphNames(const TDict& ADict, size_t AMax) {
  std::vector<std::string> names;
  for (const auto& entry : ADict)
    if (entry.first != ".notdef" && names.size() < AMax) names.push_back(entry.first);
  names.push_back(".notdef");
  return names;
}

// GetTwoArrLists answers as many commands as the outline of the same glyph
// holds (one record per command), and nothing for an empty name.
template <typename THandler>
void ExpectTwoArrListsMatchOutlines(THandler& AHandler, const std::vector<std::string>& ANames) {
  int32_t drawn = 0;
  for (const std::string& name : ANames) {
    SCOPED_TRACE(name);
    TvnPathList list;
    const int32_t count = AHandler.GetTwoArrLists(list, name);
    EXPECT_EQ(count, static_cast<int32_t>(list.Commands.size()));
    TvnGlyphDrawingData* outline = AHandler.GetOutlineForGlyphName(name, 50, 72, fe_None);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(static_cast<size_t>(count), outline->Count());
    // A second run appends to the same lists.
    EXPECT_EQ(AHandler.GetTwoArrLists(list, name), 2 * count);
    drawn += count > 0;
  }
  EXPECT_GT(drawn, 0);
  TvnPathList empty;
  EXPECT_EQ(AHandler.GetTwoArrLists(empty, ""), 0);
  EXPECT_EQ(AHandler.GetTwoArrLists(empty, "no-such-glyph"), 0);
  EXPECT_TRUE(empty.Commands.empty());
  EXPECT_TRUE(empty.Coords.empty());
}

class FontPropertiesCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus"))
      GTEST_SKIP() << "no corpus under " << SV_FIXTURES_DIR;
  }
};

// Type1C programs: a subset with its own charset, a whole standard face and
// a subset with glyph names of its own.
TEST_F(FontPropertiesCorpus, CFFHandlerReadersAgreeWithFreeType) {
  const TProgram programs[] = {{"annotation-choice-widget.pdf", 48, "MyriadPro subset"},
                               {"issue1045.pdf", 13, "Times-Roman"},
                               {"font_ascent_descent.pdf", 18, "T1163 subset"}};
  for (const TProgram& p : programs) {
    SCOPED_TRACE(p.What);
    const std::string data = ReadProgram(p);
    ASSERT_FALSE(data.empty());
    auto stream = TvnMemoryStream::Create(data);
    TvnType1CFFHandler h;
    ASSERT_TRUE(h.Check(stream.get()));
    TFreeType ft(data);
    ASSERT_NE(ft.Face, nullptr);
    ASSERT_TRUE(ft.HasInfo);
    ExpectTopDictAgrees(h, ft);
    EXPECT_EQ(h.NumGlyphs(), ft.Face->num_glyphs);
    ASSERT_NE(h.GetCharStringsDict(), nullptr);
    EXPECT_EQ(h.GetCharStringsDict()->at(".notdef"), 0);
    ExpectTwoArrListsMatchOutlines(h, SomeGlyphNames(*h.GetCharStringsDict(), 4));
    // The font set of a plain CFF program: one font.
    TvnType1CFFHandler reader;
    const auto* fonts = reader.ReadCFFData(std::make_shared<TvnByteArrayReader>(Bytes(data.begin(), data.end())));
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(fonts->size(), 1u);
    EXPECT_EQ(fonts->front().get(), reader.Layout());
    EXPECT_EQ(reader.NumGlyphs(), h.NumGlyphs());
    // GetAllProperties answers the readers' values.
    const auto all = AsMap(h.GetAllProperties());
    EXPECT_EQ(all.at("Version"), h.Version());
    EXPECT_EQ(all.at("Glyph Count"), std::to_string(h.NumGlyphs()));
    EXPECT_EQ(all.at("FontName"), h.FontName());
    EXPECT_EQ(all.at("Ascender"), std::to_string(h.Ascender()));
    EXPECT_EQ(all.at("Descender"), std::to_string(h.Descender()));
    EXPECT_EQ(all.at("Weight"), h.Weight());
    EXPECT_EQ(all.at("ItalicAngle"), Number(h.ItalicAngle()));
    EXPECT_EQ(all.at("PaintType"), Number(h.PaintType()));
    EXPECT_EQ(all.at("UniqueID"), Number(h.UniqueID()));
    EXPECT_EQ(all.at("StrokeWidth"), Number(h.StrokeWidth()));
    EXPECT_EQ(all.at("BlueScale"), Number(h.BlueScale()));
    EXPECT_EQ(all.at("BlueShift"), Number(h.BlueShift()));
    EXPECT_EQ(all.at("BlueFuzz"), Number(h.BlueFuzz()));
    EXPECT_EQ(all.at("StdHW"), Number(h.StdHW()));
    EXPECT_EQ(all.at("StdVW"), Number(h.StdVW()));
    EXPECT_EQ(all.at("LanguageGroup"), Number(h.LanguageGroup()));
    EXPECT_EQ(all.at("ForceBold"), h.ForceBold() ? "-1" : "0");
    EXPECT_EQ(all.at("Copyright"), h.Copyright());
    EXPECT_EQ(all.at("FullName"), h.FullName());
    EXPECT_EQ(all.at("XUID").empty(), h.XUID() == nullptr);
    EXPECT_EQ(all.at("BlueValues").empty(), h.BlueValues() == nullptr || h.BlueValues()->empty());
    for (auto* list : {h.OtherBlues(), h.FamilyBlues(), h.FamilyOtherBlues(), h.StemSnapH(), h.StemSnapV()})
      if (list) {
        EXPECT_FALSE(list->empty());
      }
  }
}

TEST_F(FontPropertiesCorpus, CIDFontHandlerReadersAgreeWithFreeType) {
  // A MinionPro subset, CID-keyed, with one Font DICT.
  const std::string data = ReadProgram({"bug1708041.pdf", 38, "MinionPro"});
  ASSERT_FALSE(data.empty());
  auto stream = TvnMemoryStream::Create(data);
  TvnType1CFFHandler plain;
  EXPECT_FALSE(plain.Check(stream.get()));
  // No font set for a plain reader, one font for the reader made for CID
  // data.
  auto bytes = std::make_shared<const Bytes>(data.begin(), data.end());
  EXPECT_EQ(plain.ReadCFFData(std::make_shared<TvnByteArrayReader>(bytes)), nullptr);
  TvnCIDFontHandler cid;
  const auto* fonts = cid.ReadCIDData(std::make_shared<TvnByteArrayReader>(bytes));
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->size(), 1u);
  EXPECT_TRUE(fonts->front()->FIsCID);
  TvnCIDFontHandler h;
  ASSERT_TRUE(h.Check(stream.get()));
  ExpectTwoArrListsMatchOutlines(h, SomeGlyphNames(*h.GetCharStringsDict(), 4));
  // Glyphs by CID run through the same interpreter.
  TvnPathList list;
  const int32_t gid = h.Reader().GlyphIdOfCID(1);
  ASSERT_GT(gid, 0);
  EXPECT_EQ(static_cast<size_t>(h.Reader().GetTwoArrLists(list, gid)),
            h.GetOutlineForGlyphID(1, 50, 72, fe_None)->Count());
  TFreeType ft(data);
  ASSERT_NE(ft.Face, nullptr);
  ASSERT_TRUE(ft.HasInfo);
  ExpectTopDictAgrees(h, ft);
  // FreeType counts a CID-keyed font's glyphs up to its highest CID; the
  // handler counts its charstrings.
  const auto& cids = h.Reader().Layout()->GetCharset()->GetSIDNamePairs();
  int32_t highest = 0;
  for (const auto& [cid, name] : cids) highest = std::max(highest, cid);
  EXPECT_EQ(highest + 1, ft.Face->num_glyphs);
  EXPECT_EQ(h.NumGlyphs(), static_cast<int32_t>(cids.size()) + 1);
  // Every charstring name, by the CID the charset gives it (.notdef: -1).
  const TvnGlyphIdNameDict& names = h.GetGlyphIdNameDict();
  EXPECT_EQ(names.size(), 13u);
  EXPECT_EQ(names.size(), h.GetCharStringsDict()->size());
  for (const auto& [cid, name] : names)
    EXPECT_EQ(cid, h.Reader().Layout()->GetCharset()->GetSID(name)) << name;
  EXPECT_EQ(names.at(-1), ".notdef");
  // The first Font DICT's Private DICT, as written in the font (FreeType
  // gives no Private values of CFF fonts).
  EXPECT_EQ(h.BlueScale(), 0.046875);
  EXPECT_EQ(h.BlueShift(), 7);  // not given: the default
  EXPECT_EQ(h.BlueFuzz(), 0);
  EXPECT_EQ(h.StdHW(), 32);
  EXPECT_EQ(h.StdVW(), 79);
  ASSERT_NE(h.BlueValues(), nullptr);
  EXPECT_EQ(h.BlueValues()->size(), 12u);
  EXPECT_EQ(h.BlueValues()->front(), -15);
  ASSERT_NE(h.OtherBlues(), nullptr);
  EXPECT_EQ(*h.OtherBlues(), (std::vector<double>{-257, 17}));
  EXPECT_EQ(h.ExpansionFactor(), 0);
  EXPECT_EQ(h.InitialRandomSeed(), 0);
  EXPECT_EQ(h.DefaultWidthX(), 227);
  const auto all = AsMap(h.GetAllProperties());
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(all.at("Glyph Count"), std::to_string(h.NumGlyphs()));
  EXPECT_EQ(all.at("FontName"), h.FontName());
  EXPECT_EQ(all.at("Units_per_em"), std::to_string(h.Units_per_em()));
  // A glyph draws until Close empties the fonts.
  ASSERT_NE(h.GetOutlineForGlyphID(1, 50, 72, fe_None), nullptr);
  h.Close();
  EXPECT_EQ(h.NumGlyphs(), 0);
  EXPECT_EQ(h.FontName(), "");
  EXPECT_EQ(h.GetCharStringsDict(), nullptr);
  EXPECT_EQ(h.GetOutlineForGlyphID(1, 60, 72, fe_None), nullptr);
  EXPECT_EQ(h.GetAllProperties().size(), 3u);
}

// Type 1 programs: a subset of a URW face with FontInfo, a TeX font and a
// one-glyph subset.
TEST_F(FontPropertiesCorpus, Type1HandlerReadersAgreeWithFreeType) {
  const TProgram programs[] = {{"issue14438.pdf", 125, "NimbusRomNo9L-Regu subset"},
                               {"issue14438.pdf", 92, "CMR6 subset"},
                               {"bug1539074.pdf", 11, "LucidaTypewriter subset"}};
  for (const TProgram& p : programs) {
    SCOPED_TRACE(p.What);
    const std::string data = ReadProgram(p);
    ASSERT_FALSE(data.empty());
    auto stream = TvnMemoryStream::Create(data);
    TvnType1PFBHandler h;
    ASSERT_TRUE(h.Check(stream.get()));
    TFreeType ft(data);
    ASSERT_NE(ft.Face, nullptr);
    ASSERT_TRUE(ft.HasInfo);
    EXPECT_EQ(h.FontFullNameVa(), TFreeType::Text(ft.Info.full_name));
    EXPECT_EQ(h.FontWeightVa(), TFreeType::Text(ft.Info.weight));
    EXPECT_EQ(h.FontVersionVa(), TFreeType::Text(ft.Info.version));
    // A value the font does not give reads as 0 in FreeType.
    auto number = [](const std::string& AText) { return AText == "Key not Found" ? 0.0 : std::stod(AText); };
    EXPECT_EQ(number(h.FontItalicAngleVa()), ft.Info.italic_angle);
    EXPECT_EQ(h.FontisFixedVa(), ft.Info.is_fixed_pitch ? "true" : "false");
    EXPECT_EQ(number(h.FontUnderlinePositionVa()), ft.Info.underline_position);
    EXPECT_EQ(number(h.GetUnderlineThickness()), ft.Info.underline_thickness);
    EXPECT_EQ(h.FontnameVa(), std::string("/") + FT_Get_Postscript_Name(ft.Face));
    EXPECT_EQ(h.FontTypeVa(), "1");
    EXPECT_EQ(h.FontPaintTypeVa(), "0");
    EXPECT_EQ(h.FontUniqueIDVa(), "Key not Found");
    EXPECT_EQ(h.FontBBoxVa(), std::to_string(ft.Face->bbox.xMin) + ", " + std::to_string(ft.Face->bbox.yMin) + ", " +
                                  std::to_string(ft.Face->bbox.xMax) + ", " + std::to_string(ft.Face->bbox.yMax));
    EXPECT_EQ(h.Fontascender(), std::to_string(ft.Face->bbox.yMax));
    EXPECT_EQ(h.Fontdescender(), std::to_string(ft.Face->bbox.yMin));
    EXPECT_EQ(h.GetNumGlyphs(), ft.Face->num_glyphs);
    EXPECT_EQ(h.GetCharStringDict().size(), static_cast<size_t>(ft.Face->num_glyphs));
    EXPECT_EQ(&h.GetCharStringDict(), &h.GetCharStringsDict());
    EXPECT_EQ(h.GetNumGlyph(), static_cast<int32_t>(h.GetGlyphIdNameDict().size()));
    ExpectTwoArrListsMatchOutlines(h, SomeGlyphNames(h.GetCharStringsDict(), 4));
    // Every code the font draws leads back to a code of the same name (the
    // lowest, when the encoding gives a name two codes).
    EXPECT_FALSE(h.GetGlyphIdNameDict().empty());
    for (const auto& [code, name] : h.GetGlyphIdNameDict()) {
      const std::string id = h.GetGlyphID(name);
      ASSERT_FALSE(id.empty()) << name;
      EXPECT_LE(std::stoi(id), code) << name;
      EXPECT_EQ(h.GetGlyphName(static_cast<uint32_t>(std::stoi(id))), name);
    }
    EXPECT_EQ(h.GetSupportedEncodings(), h.GetSupportedEncodingsField());
    // Each reader is the FontInfo value GetAllProperties lists.
    const auto all = AsMap(h.GetAllProperties());
    const std::pair<const char*, std::string> readers[] = {
        {"FullName", h.FontFullNameVa()},       {"Weight", h.FontWeightVa()},
        {"version", h.FontVersionVa()},         {"ItalicAngle", h.FontItalicAngleVa()},
        {"FixedPitch", h.FontisFixedVa()},      {"UnderlinePosition", h.FontUnderlinePositionVa()},
        {"UnderlineThickness", h.GetUnderlineThickness()}, {"PaintType", h.FontPaintTypeVa()},
        {"FontType", h.FontTypeVa()},           {"FontName", h.FontnameVa()}};
    for (const auto& [key, value] : readers) {
      EXPECT_EQ(all.count(key) ? all.at(key) : std::string("Key not Found"), value) << key;
      EXPECT_EQ(h.GetFontInfo(key, "Key not Found"), value) << key;
    }
  }
}

}  // namespace
