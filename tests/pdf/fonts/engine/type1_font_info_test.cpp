// The Type 1 handler's font values as texts, with what each answers when
// the font does not give it, and its small helpers.
#include <gtest/gtest.h>

#include "pdf/fonts/engine/vn_font_readers.h"
#include "pdf/fonts/engine/vn_type1_handler.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

// Clear-text programs (no encrypted part: no glyphs, the values only).
const char* const kFull =
    "%!PS-AdobeFont-1.0: Full 001\n"
    "/FontInfo 9 dict dup begin\n"
    "/version (001.002) readonly def\n/FullName (Full Regular) readonly def\n/Weight (Bold) readonly def\n"
    "/ItalicAngle -12.5 def\n/isFixedPitch true def\n/UnderlinePosition -120 def\n"
    "/UnderlineThickness 60 def\nend readonly def\n"
    "/FontName /Full-Bold def\n/PaintType 0 def\n/FontType 1 def\n"
    "/FontBBox {-50 -250 1100 900} readonly def\n/Encoding StandardEncoding def\n";
// No FontName, FontType, version or FontBBox, and an encoding array instead of a named encoding,
// so each reader falls back to its own answer.
const char* const kBare =
    "%!FontType1-1.0: Bare\n"
    "/FontInfo 1 dict dup begin\n/FullName (Bare Face) readonly def\nend readonly def\n"
    "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /A put\nreadonly def\n";

// Each reader is called through a member pointer on both fonts, so one row pairs a key's value
// with its fallback.
TEST(Type1FontInfo, ValuesAndWhatAbsentValuesRead) {
  struct TCase {
    const char* What;
    std::string (TvnType1PFBHandler::*Reader)() const;
    const char* Full;
    const char* Bare;
  };
  // Fallback texts differ by reader: most answer "Key not Found", FontItalicAngleVa answers "key
  // not found", and the ascender and descender answer a single blank. FontnameVa puts a slash
  // before FullName when FontName is absent. The ascender and descender are the top (900) and
  // bottom (-250) of FontBBox.
  const TCase cases[] = {
      {"FontFullNameVa", &TvnType1PFBHandler::FontFullNameVa, "Full Regular", "Bare Face"},
      {"FontTypeVa", &TvnType1PFBHandler::FontTypeVa, "1", "Key not Found"},
      {"FontVersionVa", &TvnType1PFBHandler::FontVersionVa, "001.002", "Key not Found"},
      {"FontWeightVa", &TvnType1PFBHandler::FontWeightVa, "Bold", "Key not Found"},
      {"FontisFixedVa", &TvnType1PFBHandler::FontisFixedVa, "true", "Key not Found"},
      {"FontItalicAngleVa", &TvnType1PFBHandler::FontItalicAngleVa, "-12.5", "key not found"},
      {"FontUnderlinePositionVa", &TvnType1PFBHandler::FontUnderlinePositionVa, "-120", "Key not Found"},
      {"GetUnderlineThickness", &TvnType1PFBHandler::GetUnderlineThickness, "60", "Key not Found"},
      {"FontPaintTypeVa", &TvnType1PFBHandler::FontPaintTypeVa, "0", "Key not Found"},
      {"FontEncodingTypeVa", &TvnType1PFBHandler::FontEncodingTypeVa, "StandardEncoding", "Key not Found"},
      {"FontUniqueIDVa", &TvnType1PFBHandler::FontUniqueIDVa, "Key not Found", "Key not Found"},
      {"FontBBoxVa", &TvnType1PFBHandler::FontBBoxVa, "-50, -250, 1100, 900", "Key not Found"},
      {"FontnameVa", &TvnType1PFBHandler::FontnameVa, "/Full-Bold", "/Bare Face"},
      {"Fontascender", &TvnType1PFBHandler::Fontascender, "900", " "},
      {"Fontdescender", &TvnType1PFBHandler::Fontdescender, "-250", " "},
  };
  TvnType1PFBHandler full, bare;
  ASSERT_TRUE(full.Check(TvnMemoryStream::Create(std::string(kFull)).get()));
  ASSERT_TRUE(bare.Check(TvnMemoryStream::Create(std::string(kBare)).get()));
  for (const TCase& c : cases) {
    EXPECT_EQ((full.*c.Reader)(), c.Full) << c.What;
    EXPECT_EQ((bare.*c.Reader)(), c.Bare) << c.What;
  }
  // Codes with a glyph name: none without charstrings under a named
  // encoding; the one entry of the encoding array.
  EXPECT_EQ(full.GetNumGlyph(), 0);
  EXPECT_EQ(bare.GetNumGlyph(), 1);
  EXPECT_TRUE(full.GetCharStringDict().empty());
  // A missing FullName has a text of its own.
  TvnType1PFBHandler none;
  // A program made of its header line alone, with no FontInfo and no FontName.
  ASSERT_TRUE(none.Check(TvnMemoryStream::Create(std::string("%!FontType1-1.0: None\n")).get()));
  EXPECT_EQ(none.FontFullNameVa(), "Key not found!");
  // With neither FontName nor FullName, FontnameVa is the slash alone.
  EXPECT_EQ(none.FontnameVa(), "/");
}

TEST(Type1FontInfo, Helpers) {
  // IsDigit accepts an optional minus and decimal digits only: no radix form, no point, and not
  // empty.
  EXPECT_TRUE(TvnType1PFBHandler::IsDigit("123"));
  EXPECT_TRUE(TvnType1PFBHandler::IsDigit("-7"));
  EXPECT_FALSE(TvnType1PFBHandler::IsDigit("8#101"));
  EXPECT_FALSE(TvnType1PFBHandler::IsDigit("1.5"));
  EXPECT_FALSE(TvnType1PFBHandler::IsDigit(""));

  // Split clears the vector first, so stale contents never survive, and keeps empty fields between
  // two separators.
  std::vector<std::string> parts = {"stale"};
  TvnType1PFBHandler::Split(' ', "dup 32 /space put", parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"dup", "32", "/space", "put"}));
  TvnType1PFBHandler::Split(',', "a,,b", parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "", "b"}));
  TvnType1PFBHandler::Split(',', "", parts);
  EXPECT_TRUE(parts.empty());

  std::vector<int32_t> values = {9, 4, 7, 1, 8, 2};
  // The bounds are inclusive indexes: only 4, 7, 1 and 8 at indexes 1 to 4 are sorted, to 1, 4, 7,
  // 8.
  TvnType1PFBHandler::QuickSort(values, 1, 4);
  EXPECT_EQ(values, (std::vector<int32_t>{9, 1, 4, 7, 8, 2}));
  TvnType1PFBHandler::QuickSort(values, -3, 100);  // clipped to the array
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 4, 7, 8, 9}));
  std::vector<int32_t> empty;
  TvnType1PFBHandler::QuickSort(empty, 0, 5);
  EXPECT_TRUE(empty.empty());

  // Lines keep their terminator; CR LF leaves the LF for the next line.
  auto stream = TvnMemoryStream::Create(std::string("ab\r\ncd"));
  TvnBinaryReader reader(stream.get());
  EXPECT_EQ(TvnType1PFBHandler::ReadNextLine(reader), "ab\r");
  EXPECT_EQ(TvnType1PFBHandler::ReadNextLine(reader), "\n");
  EXPECT_EQ(TvnType1PFBHandler::ReadNextLine(reader), "cd");
  EXPECT_EQ(TvnType1PFBHandler::ReadNextLine(reader), "");
}

}  // namespace
