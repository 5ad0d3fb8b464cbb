// The component's font descriptions: the font-type texts and embedding of
// fonts of a small generated document, the colour texts and the default
// font holder of a form field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_pdf_font_object.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_store.h"

namespace {

// Members are destroyed in reverse order, so Font goes before the Doc it was made from.
struct TFontDoc {
  std::unique_ptr<TvnPDBaseDoc> Doc;
  std::unique_ptr<TvnPDFont> Font;
};

// Object 3 is the font dictionary; AExtra from 4 on.
TFontDoc MakeFont(const std::string& AFontDict, const std::vector<std::string>& AExtra = {}) {
  // The catalog and an empty page tree take objects 1 and 2, placing AFontDict at object 3 for the
  // lookup below. The extras start at 4, so "4 0 R" and "5 0 R" resolve.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                                   AFontDict};
  objs.insert(objs.end(), AExtra.begin(), AExtra.end());
  TFontDoc f;
  f.Doc = std::make_unique<TvnPDBaseDoc>();
  f.Doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(objs))), "");
  // MakeFont may return null; callers check with ASSERT before use.
  f.Font = TvnPDFont::MakeFont(f.Doc.get(), nullptr, "F1", f.Doc->GetObject(3));
  return f;
}

std::string Stream(const std::string& AData) {
  return "<< /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

TEST(FontObject, FontTypeTextsByOrdinal) {
  const char* want[] = {"UnknowType", "Type1",    "Type1C",      "Type1COT", "Type3",   "TrueType",
                        "TrueTypeOT", "CIDType0", "CIDType0C", "CIDType0COT", "CIDType2", "CIDType2OT"};
  // Ordinals 0 to 11 index the table in order. Both 12 and -1 fall outside it and give the same
  // "UnknowType" text as 0.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(TvnPDFFontObject::FontTypeText(i), want[i]) << i;
  EXPECT_EQ(TvnPDFFontObject::FontTypeText(12), "UnknowType");
  EXPECT_EQ(TvnPDFFontObject::FontTypeText(-1), "UnknowType");
}

TEST(FontObject, DescribesTheModelFont) {
  struct TCase {
    std::string Dict;
    std::vector<std::string> Extra;
    std::string Type;
    TvnFontEmbedding Embedding;
  };
  // /FontFile2 points at object 5, which is the Stream("xx") given as the second extra object.
  const std::string desc = "<< /Type /FontDescriptor /Flags 32 /FontFile2 5 0 R >>";
  // The last two cases differ only in the ABCDEF+ prefix on /BaseFont, and that alone turns
  // tfeFull into tfeSubset. Cases without a descriptor give tfeNone.
  const TCase cases[] = {
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold >>", {}, "TrueType", tfeNone},
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", {}, "Type1", tfeNone},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Foo /FontDescriptor 4 0 R >>",
       {desc, Stream("xx")},
       "TrueType",
       tfeSubset},
      {"<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor 4 0 R >>", {desc, Stream("xx")}, "TrueType",
       tfeFull},
  };
  for (const TCase& c : cases) {
    TFontDoc f = MakeFont(c.Dict, c.Extra);
    ASSERT_NE(f.Font, nullptr) << c.Dict;
    TvnPDFFontObject o(f.Font.get());
    EXPECT_EQ(o.GetFontType(), c.Type) << c.Dict;
    EXPECT_EQ(o.GetEmbeddingType(), c.Embedding) << c.Dict;
    // These getters are compared with the model font's own answers rather than with fixed texts.
    // They must pass its values through.
    EXPECT_EQ(o.GetBaseFont(), f.Font->GetBaseFont());
    EXPECT_EQ(o.GetEncodingName(), f.Font->GetEncodingName());
    EXPECT_EQ(o.GetFontName(), vnMethods::AnsiToWide(f.Font->GetName()));
    EXPECT_EQ(o.GetIsBold(), f.Font->IsBold());
    EXPECT_EQ(o.GetIsItalic(), f.Font->IsItalic());
  }
  // The list refers to its entries; the font outlives them all.
  TFontDoc f = MakeFont(cases[0].Dict);
  auto a = std::make_unique<TvnPDFFontObject>(f.Font.get());
  TvnPDFFontList list;
  list.Add(a.get());
  EXPECT_EQ(list.Items(0)->PDFont(), f.Font.get());
}

TEST(FontObject, WithoutAFontReadsEmpty) {
  // A description built without a font gives neutral defaults instead of dereferencing a missing
  // font.
  TvnPDFFontObject o;
  EXPECT_EQ(o.GetFontType(), "UnknowType");
  EXPECT_EQ(o.GetEmbeddingType(), tfeNone);
  EXPECT_EQ(o.GetFontName(), u"");
  EXPECT_FALSE(o.GetIsBold());
}

TEST(ColorText, Table) {
  struct TCase {
    vnFont::TColor Color;
    const char* Text;
  };
  const TCase cases[] = {
      {0x0000FF, "clRed"},        {0x000000, "clBlack"},   {0xFFFFFF, "clWhite"},     {0xFF0000, "clBlue"},
      {0xF0CAA6, "clSkyBlue"},    {0x1FFFFFFF, "clNone"},  {0x20000000, "clDefault"}, {0xFF00000F, "clBtnFace"},
      {0xFF000005, "clWindow"},   {0x00123456, "$00123456"}, {0x0080FF, "$000080FF"}, {0xFF000019, "$FF000019"},
  };
  // Each pair is checked in both directions. Named colours parse back from their name, and other
  // values from "$" plus eight hex digits.
  for (const TCase& c : cases) {
    EXPECT_EQ(ColorToString(c.Color), c.Text);
    EXPECT_EQ(StringToColor(c.Text), c.Color) << c.Text;
  }
}

TEST(ColorText, ParsesNamesNumbersAndRejectsTheRest) {
  // Names match regardless of case. "$" means hex, and plain digits are decimal. A negative
  // decimal is read as a 32-bit two's complement: 2^32 - 16777201 = 4278190095 = 0xFF00000F.
  EXPECT_EQ(StringToColor("CLRED"), 0x0000FFu);
  EXPECT_EQ(StringToColor("$ff"), 0xFFu);
  EXPECT_EQ(StringToColor("255"), 0xFFu);
  EXPECT_EQ(StringToColor("-16777201"), 0xFF00000Fu);
  // Rejected inputs: empty, a bare "$" or "-", an unknown name, trailing junk, nine hex digits,
  // non-hex digits, and 4294967296 and 2147483648, which overflow a signed 32-bit value.
  for (const char* bad : {"", "$", "clNothing", "12a", "$123456789", "4294967296", "2147483648", "-", "$GG"})
    EXPECT_THROW(StringToColor(bad), vnMethods::EConvertError) << bad;
}

TEST(FontInfo, FontIsACopyMadeOnTheFirstWrite) {
  TvnFontInfo info;
  EXPECT_EQ(info.GetFont(), nullptr);
  vnFont::TvnFont mine("Times", 12, vnFont::fsItalic, 0x00FF00);
  info.SetFont(mine);
  ASSERT_NE(info.GetFont(), nullptr);
  // A different address shows the holder keeps its own copy, not the caller's object.
  EXPECT_NE(info.GetFont(), &mine);
  vnFont::TvnFont* kept = info.GetFont();
  mine.SetSize(30);
  info.SetFont(mine);
  // A second SetFont copies into the object already held, so earlier pointers stay valid.
  EXPECT_EQ(info.GetFont(), kept);
  EXPECT_EQ(kept->GetName(), "Times");
  // The size read back is the new 30, so the existing copy was refreshed from mine.
  EXPECT_EQ(kept->GetSize(), 30);
  EXPECT_EQ(kept->GetStyle(), vnFont::fsItalic);
  EXPECT_EQ(kept->GetColor(), 0x00FF00u);
  info.SetColor(ColorToString(0x0000FF));
  EXPECT_EQ(info.GetColor(), "clRed");
  info.SetName("Helv");
  info.SetActualSize(9.5);
  EXPECT_EQ(info.GetName(), "Helv");
  EXPECT_DOUBLE_EQ(info.GetActualSize(), 9.5);
}

}  // namespace
