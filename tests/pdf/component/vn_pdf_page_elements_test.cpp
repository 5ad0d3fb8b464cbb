// The page-element enumerator: which kinds are reported and in what order,
// text runs (one per shown string, 0x03 ignored, boxes in units), images
// (place, pixel counts, JPEG data unchanged, bitmaps, oversized images
// with their data), forms, and pages outside the document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_image_encoders.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_page_elements.h"
#include "pdf/content/limits.h"
#include "pdf/graphics/vn_pd_cmap.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"

using pdftest::BuildPdf;

namespace {

std::string Jpeg(int AWidth, int AHeight) {
  TvnRgbImage image;
  image.Width = AWidth;
  image.Height = AHeight;
  image.Pixels.assign(static_cast<size_t>(AWidth) * AHeight * 3, 90);
  std::string out;
  EncodeJpeg(image, jf24Bit, 80, [&](const char* d, size_t n) { out.append(d, n); });
  return out;
}

std::string Stream(const std::string& ADict, const std::string& AData) {
  return "<< " + ADict + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

// One 200 x 300 page: a JPEG image (16 x 8) at 10 20 size 100 x 50 from the
// bottom-left, a 2 x 1 RGB image drawn through a form at 0 0 size 20 x 10,
// then text: "Hello" at 50 250 in 12 pt Helvetica, a lone 0x03, and a TJ
// with two strings.
std::string Page(const std::string& AJpeg) {
  const std::string content =
      "q 100 0 0 50 10 20 cm /Im1 Do Q q /Fm1 Do Q "
      "BT /F1 12 Tf 50 250 Td (Hello) Tj (\\003) Tj 0 -20 Td [(Wor) -200 (ld)] TJ ET";
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 300] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R /Fm1 6 0 R >> "
      "/Font << /F1 8 0 R >> >> >>",
      Stream("", content),
      Stream("/Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
             "/Filter /DCTDecode",
             AJpeg),
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im2 7 0 R >> >>",
             "q 20 0 0 10 0 0 cm /Im2 Do Q"),
      Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             std::string("\xFF\x00\x00\x00\x00\xFF", 6)),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

std::unique_ptr<TvnPDFDocument> Load(const std::string& APdf) {
  auto doc = std::make_unique<TvnPDFDocument>();
  EXPECT_TRUE(doc->LoadFromStream(APdf, ""));
  return doc;
}

std::string Data(TvnPDFImageElement* AImage) {
  std::string data;
  AImage->GetImage()->SetPosition(0, soBeginning);
  AImage->GetImage()->ReadAll(data);
  return data;
}

TEST(PageElements, KindsAsked) {
  const std::string jpeg = Jpeg(16, 8);
  auto doc = Load(Page(jpeg));
  struct TCase {
    TvnElementTypes Types;
    std::vector<TvnPDFElementType> Expected;
  } cases[] = {
      {{etImage}, {etImage, etImage}},
      {{etText}, {etText, etText, etText}},
      {{etText, etImage}, {etImage, etImage, etText, etText, etText}},
      {{etPath, etFormField}, {}},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TvnPDFPageElementList> list = doc->GetPageElements(1, c.Types, muPoints);
    std::vector<TvnPDFElementType> kinds;
    for (size_t i = 0; i < list->Count(); ++i) kinds.push_back(list->GetItem(i)->GetElementType());
    EXPECT_EQ(kinds, c.Expected) << c.Types.size();
  }
}

TEST(PageElements, TextRunsAndUnits) {
  auto doc = Load(Page(Jpeg(16, 8)));
  std::unique_ptr<TvnPDFPageElementList> points = doc->GetPageElements(1, {etText}, muPoints);
  ASSERT_EQ(points->Count(), 3u);
  auto* hello = dynamic_cast<TvnPDFTextElement*>(points->GetItem(0));
  auto* wor = dynamic_cast<TvnPDFTextElement*>(points->GetItem(1));
  auto* ld = dynamic_cast<TvnPDFTextElement*>(points->GetItem(2));
  ASSERT_TRUE(hello && wor && ld);
  EXPECT_EQ(hello->Text, u"Hello");
  EXPECT_EQ(wor->Text, u"Wor");
  EXPECT_EQ(ld->Text, u"ld");
  EXPECT_EQ(hello->PageNum, 1);
  // Baseline at 300 - 250 = 50 from the top; Helvetica's ascent and
  // descent at 12 pt; "Hello" is 27.3 pt wide.
  EXPECT_EQ(hello->Rect.Left, 50);
  EXPECT_NEAR(hello->Rect.Top, 50 - 0.718 * 12, 1);
  EXPECT_NEAR(hello->Rect.Bottom, 50 + 0.207 * 12, 1);
  EXPECT_NEAR(hello->Rect.Right, 50 + 27.336, 1);
  EXPECT_DOUBLE_EQ(hello->X, 50);
  // The TJ's second string starts after the first and the 200-unit gap.
  EXPECT_GT(ld->Rect.Left, wor->Rect.Right);
  EXPECT_EQ(ld->Rect.Top, wor->Rect.Top);

  std::unique_ptr<TvnPDFPageElementList> inches = doc->GetPageElements(1, {etText}, muInches);
  auto* helloIn = dynamic_cast<TvnPDFTextElement*>(inches->GetItem(0));
  ASSERT_NE(helloIn, nullptr);
  EXPECT_EQ(helloIn->Rect.Left, 1);  // 50 / 72 rounded
  EXPECT_NEAR(helloIn->X, 50.0 / 72, 1e-9);
}

// Fonts without a ToUnicode map: a TrueType font's WinAnsi bytes above 127
// are the characters their glyph names stand for, not Latin-1 controls; a
// CID font of a known collection takes its characters from the collection's
// Unicode map when the program has none.
TEST(PageElements, TextOfFontsWithoutUnicodeMaps) {
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 300] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
      Stream("", "BT /F1 12 Tf 10 250 Td <41889599> Tj /F2 12 Tf 0 -20 Td <003500490001> Tj ET"),
      "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /ArialUnicodeMS /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ArialUnicodeMS /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Japan1) /Supplement 2 >> /DW 1000 >>",
  }));
  std::unique_ptr<TvnPDFPageElementList> list = doc->GetPageElements(1, {etText}, muPoints);
  ASSERT_GE(list->Count(), 1u);
  auto* latin = dynamic_cast<TvnPDFTextElement*>(list->GetItem(0));
  ASSERT_NE(latin, nullptr);
  EXPECT_EQ(latin->Text, u"A\u02C6\u2022\u2122");
  if (!TvnPDCMap::LoadUnicodeMap("Adobe-Japan1-UCS2")) GTEST_SKIP() << "no Adobe-Japan1 Unicode map installed";
  ASSERT_EQ(list->Count(), 2u);
  auto* cid = dynamic_cast<TvnPDFTextElement*>(list->GetItem(1));
  ASSERT_NE(cid, nullptr);
  EXPECT_EQ(cid->Text, u"Th ");
}

TEST(PageElements, ImagesPlacedWithTheirData) {
  const std::string jpeg = Jpeg(16, 8);
  auto doc = Load(Page(jpeg));
  std::unique_ptr<TvnPDFPageElementList> list = doc->GetPageElements(1, {etImage}, muPoints);
  ASSERT_EQ(list->Count(), 2u);
  auto* first = dynamic_cast<TvnPDFImageElement*>(list->GetItem(0));
  auto* second = dynamic_cast<TvnPDFImageElement*>(list->GetItem(1));
  ASSERT_TRUE(first && second);
  EXPECT_DOUBLE_EQ(first->X, 10);
  EXPECT_DOUBLE_EQ(first->Y, 300 - 20 - 50);
  EXPECT_DOUBLE_EQ(first->ScaledWidth, 100);
  EXPECT_DOUBLE_EQ(first->ScaledHeight, 50);
  EXPECT_EQ(first->Width, 16);
  EXPECT_EQ(first->Height, 8);
  EXPECT_TRUE(first->isJPEG);
  EXPECT_EQ(Data(first), jpeg);

  // Drawn through the form: a bitmap of its samples.
  EXPECT_DOUBLE_EQ(second->Y, 290);
  EXPECT_DOUBLE_EQ(second->ScaledWidth, 20);
  EXPECT_FALSE(second->isJPEG);
  TvnRgbImage bmp;
  ASSERT_TRUE(DecodeBmp(Data(second), bmp));
  ASSERT_EQ(bmp.Width, 2);
  ASSERT_EQ(bmp.Height, 1);
  EXPECT_EQ(bmp.Pixels, (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));

  // Sizes stay pixel counts in any unit.
  std::unique_ptr<TvnPDFPageElementList> inches = doc->GetPageElements(1, {etImage}, muInches);
  auto* firstIn = dynamic_cast<TvnPDFImageElement*>(inches->GetItem(0));
  EXPECT_EQ(firstIn->Width, 16);
  EXPECT_NEAR(firstIn->ScaledWidth, 100.0 / 72, 1e-9);
}

TEST(PageElements, OversizedImagesComeWithTheirData) {
  // 8192 x 4096 pixels claimed, above the surface cap: handed out as the
  // image exports it, here its JPEG data as it stands.
  const std::string jpeg = Jpeg(16, 8);
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 300] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> >> >>",
      Stream("", "q 100 0 0 50 0 0 cm /Im1 Do Q"),
      Stream("/Type /XObject /Subtype /Image /Width 8192 /Height 4096 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
             "/Filter /DCTDecode",
             jpeg),
  }));
  std::unique_ptr<TvnPDFPageElementList> list = doc->GetPageElements(1, {etImage}, muPoints);
  ASSERT_EQ(list->Count(), 1u);
  auto* image = dynamic_cast<TvnPDFImageElement*>(list->GetItem(0));
  EXPECT_EQ(image->Width, 8192);
  EXPECT_TRUE(image->isJPEG);
  EXPECT_EQ(Data(image), jpeg);
  EXPECT_TRUE(doc->PageReadErrors().empty());
}

TEST(PageElements, PagesAndDocuments) {
  TvnPDFDocument none;
  EXPECT_EQ(none.GetPageElements(1, {etText, etImage}, muPoints)->Count(), 0u);
  auto doc = Load(Page(Jpeg(16, 8)));
  EXPECT_THROW(doc->GetPageElements(2, {etText}, muPoints), EInvalidPageError);
  EXPECT_THROW(doc->GetPageElements(0, {etText}, muPoints), EInvalidPageError);
  // The callback form hands each element over with its kind and page.
  int calls = 0;
  doc->EnumPageElements(1, {etImage}, muPoints, ttLine,
                        [&](TvnEnumElementsDev* ADevice, std::unique_ptr<TvnPDFPageElement> AElement,
                            TvnPDFElementType AKind, int32_t APage) {
                          ++calls;
                          EXPECT_NE(ADevice, nullptr);
                          EXPECT_EQ(AKind, etImage);
                          EXPECT_EQ(APage, 1);
                          EXPECT_EQ(AElement->GetElementType(), etImage);
                        });
  EXPECT_EQ(calls, 2);
}

// Text of forms in forms: reported down to the page's depth limit, cut off
// beyond it, a form that draws itself read once; the page goes on after.
TEST(PageElements, TextOfNestedForms) {
  struct TCase {
    int Forms;
    bool Loop;
    std::vector<std::u16string> Texts;
  } cases[] = {
      {kMaxContentDepth - 8, false, {u"Page", u"Deep", u"After"}},
      {kMaxContentDepth + 4, false, {u"Page", u"After"}},
      {3, true, {u"Page", u"Deep", u"After"}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R /Resources 5 0 R >>",
        Stream("", "BT /F1 12 Tf 10 250 Td (Page) Tj ET /X1 Do BT /F1 12 Tf 10 50 Td (After) Tj ET"),
        "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    std::string xobjects;
    for (int k = 1; k <= c.Forms; ++k) {
      xobjects += " /X" + std::to_string(k) + " " + std::to_string(int(objs.size()) + 1) + " 0 R";
      std::string content = k < c.Forms ? "/X" + std::to_string(k + 1) + " Do" : "BT /F1 12 Tf 10 150 Td (Deep) Tj ET";
      if (k == c.Forms && c.Loop) content += " /X1 Do";
      objs.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 300] /Resources 5 0 R", content));
    }
    objs[4] = "<< /Font << /F1 6 0 R >> /XObject <<" + xobjects + " >> >>";
    auto doc = Load(BuildPdf(objs));
    std::unique_ptr<TvnPDFPageElementList> list = doc->GetPageElements(1, {etText}, muPoints);
    std::vector<std::u16string> texts;
    for (size_t i = 0; i < list->Count(); ++i)
      if (auto* t = dynamic_cast<TvnPDFTextElement*>(list->GetItem(i))) texts.push_back(t->Text);
    EXPECT_EQ(texts, c.Texts) << c.Forms << (c.Loop ? " loop" : "");
  }
}

}  // namespace

// A page whose box lies below or left of the origin, or across it: text
// placed by Td and by Tm, and an image, stand where they stand on the same
// page drawn with its box at the origin (measured from the box's top-left
// corner).
TEST(PageElements, PlacedFromTheBoxWhereverItLies) {
  // The box 200 x 300 with its lower-left corner at (AX, AY); the content is
  // the page above moved with it.
  auto page = [](int AX, int AY) {
    auto at = [&](int AX0, int AY0) { return std::to_string(AX + AX0) + " " + std::to_string(AY + AY0); };
    const std::string content = "q 100 0 0 50 " + at(10, 20) + " cm /Im1 Do Q BT /F1 12 Tf " + at(50, 250) +
                                " Td (Hello) Tj 1 0 0 1 " + at(50, 100) + " Tm (Tm) Tj ET";
    return BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [" + at(0, 0) + " " + at(200, 300) + "] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> "
        "/Font << /F1 6 0 R >> >> >>",
        Stream("", content),
        Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
               std::string("\xFF\x00\x00\x00\x00\xFF", 6)),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
  };
  struct TPlaced {
    std::u16string Text;
    double X, Y;
    int32_t Left, Top, Right, Bottom;
  };
  auto placed = [](const std::string& APdf) {
    auto doc = Load(APdf);
    std::unique_ptr<TvnPDFPageElementList> list = doc->GetPageElements(1, {etText, etImage}, muPoints);
    std::vector<TPlaced> out;
    for (size_t i = 0; i < list->Count(); ++i) {
      TvnPDFPageElement* e = list->GetItem(i);
      auto* t = dynamic_cast<TvnPDFTextElement*>(e);
      out.push_back({t ? t->Text : u"image", e->X, e->Y, e->Rect.Left, e->Rect.Top, e->Rect.Right, e->Rect.Bottom});
    }
    return out;
  };
  const std::vector<TPlaced> origin = placed(page(0, 0));
  ASSERT_EQ(origin.size(), 3u);
  EXPECT_EQ(origin[1].Text, u"Hello");
  EXPECT_DOUBLE_EQ(origin[1].X, 50);
  EXPECT_EQ(origin[2].Text, u"Tm");
  EXPECT_DOUBLE_EQ(origin[2].X, 50);
  EXPECT_DOUBLE_EQ(origin[0].Y, 300 - 20 - 50);
  const struct {
    const char* Name;
    int X, Y;
  } boxes[] = {{"below zero", 0, -500}, {"left of zero", -400, 0}, {"across zero", -100, -150}, {"both", -300, -700}};
  for (const auto& b : boxes) {
    const std::vector<TPlaced> moved = placed(page(b.X, b.Y));
    ASSERT_EQ(moved.size(), origin.size()) << b.Name;
    for (size_t i = 0; i < origin.size(); ++i) {
      EXPECT_EQ(moved[i].Text, origin[i].Text) << b.Name;
      EXPECT_NEAR(moved[i].X, origin[i].X, 1e-6) << b.Name << " element " << i;
      EXPECT_NEAR(moved[i].Y, origin[i].Y, 1e-6) << b.Name << " element " << i;
      EXPECT_NEAR(moved[i].Top, origin[i].Top, 1) << b.Name << " element " << i;
      EXPECT_NEAR(moved[i].Bottom, origin[i].Bottom, 1) << b.Name << " element " << i;
      EXPECT_NEAR(moved[i].Left, origin[i].Left, 1) << b.Name << " element " << i;
    }
  }
}
