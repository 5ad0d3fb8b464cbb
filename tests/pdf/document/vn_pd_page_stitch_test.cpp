// Page stitching: the texts put around the pages' drawings for each pair of
// rotations, the boxes, the resources and the guards.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_store.h"

using pdftest::BuildPdf;

namespace {

// Each call loads its bytes into a separate document over a memory store.
std::unique_ptr<TvnPDDocument> Load(const std::string& bytes) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(bytes)));
  return doc;
}

// This is a full save into memory. The tests read the stitched pages back from the returned bytes.
std::string Saved(TvnPDDocument& doc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveDocument(RefPtr<TvnBaseStream>(out), sfFull);
  return out->GetMemStore()->Data();
}

// Two pages of 612 x 792 with the given rotations and one content stream
// each; page 1 uses F1 for Helvetica, page 2 (AFromRes) as given.
std::string TwoPages(int ATo, int AFrom, const std::string& AFromRes = "<< /Font << /F2 8 0 R >> >>") {
  // Objects: 1 is the catalog and 2 the root with a 612 x 792 MediaBox. 3 is the to-page and 4 the
  // from-page. 5 and 6 are their content streams, 7 is Helvetica and 8 is Courier. The default
  // resources map F2 to Courier, so the pages' font names do not clash.
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /Rotate " + std::to_string(ATo) +
          " /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Rotate " + std::to_string(AFrom) + " /Contents 6 0 R /Resources " + AFromRes +
          " >>",
      "<< /Length 4 >>\nstream\n0 0 m\nendstream",
      "<< /Length 4 >>\nstream\n1 1 m\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
  });
}

// The data of each stream of the page's Contents.
std::vector<std::string> Streams(TvnPDPage* APage) {
  // This returns an empty list when /Contents is missing or is a single stream rather than an
  // array. A stitched page is expected to have an array.
  std::vector<std::string> out;
  TvnPDBaseObject* c = APage->GetDict()->LookUp("Contents");
  if (!c || !c->IsArray()) return out;
  auto* a = static_cast<TvnPDArray*>(c);
  for (size_t i = 0; i < a->GetLength(); ++i) {
    TvnPDBaseObject* s = a->Get(i);
    out.push_back(s && s->IsStream() ? static_cast<TvnPDStream*>(s)->ReadAllData() : "?");
  }
  return out;
}

}  // namespace

TEST(Stitch, SideBySideTextsForEachRotationPair) {
  // L is "Q", CRLF, "1 0 0 1" and 18 spaces. Spaces are compared exactly, so the layout of the
  // generated text is part of what each case checks.
  const std::string L = "Q\r\n1 0 0 1" + std::string(18, ' ');
  struct Case {
    int To, From;
    const char* Prefix;
    std::string Suffix;
    double Right, Bottom;  // the to-page's MediaBox afterwards
  };
  // Each stitched page's Contents becomes [prefix, its own stream, suffix, the from-page's
  // stream]. The prefix opens with q, and the suffix closes with Q and then places the from-page
  // with cm. For 0 and 0 the suffix shifts by 612 and the right edge becomes 1224, which is 612 +
  // 612. For 0 and 90 the right edge is 1404, which is 612 + 792. For a to-page at 90 or 270 the
  // bottom becomes 1584, which is 2 x 792.
  const std::vector<Case> cases = {
      {0, 0, "q\r\n", "Q\r\n1 0 0 1  612 0 cm", 1224, 792},
      {0, 90, "q\r\n", "Q\r\n0 -1 1 0    612  792  cm", 1404, 792},
      {0, 180, "q\r\n", "Q\r\n-1 0 0 -1  1224  792 cm", 1224, 792},
      {0, 270, "q\r\n", L + "612 0 cm", 1224, 792},
      {90, 0, "q\r\n1 0 0 1  0 0   cm", L + "0 0 cm", 612, 1584},
      {90, 90, "q\r\n1 0 0 1  0 0   cm", "Q\r\n1 0 0 1 0  792   cm", 612, 1584},
      {180, 0, "q\r\n1 0 0 1 612 0   cm", "Q\r\n-1 0 0 -1          792 792  cm", 1224, 792},
      {180, 90, "q\r\n1 0 0 1 612 0   cm", "Q\r\n0 1 -1 0          612  0  cm", 1224, 792},
      {180, 180, "q\r\n1 0 0 1 612 0   cm", "Q\r\n1 0 0 1         612 0 cm", 1224, 792},
      {180, 270, "q\r\n1 0 0 1 612 0   cm", L + "612 0  cm", 1224, 792},
      {270, 0, "q\r\n1 0 0 1 612 0   cm", L + "0 0 cm", 612, 1584},
      {270, 180, "q\r\n1 0 0 1 612 0   cm", L + "0 0 cm", 612, 1584},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.To) + ", " + std::to_string(c.From));
    auto doc = Load(TwoPages(c.To, c.From));
    doc->StitchPagesSideBySide(1, 2);
    auto again = Load(Saved(*doc));
    TvnPDPage* page = again->GetPage(1);
    const std::vector<std::string> expected = {c.Prefix, "0 0 m", c.Suffix, "1 1 m"};
    EXPECT_EQ(expected, Streams(page));
    TvnPDRect* box = page->GetMediabox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(c.Right, box->Right());
    EXPECT_EQ(c.Bottom, box->Bottom());
    // The from-page's font joined the to-page's resources.
    auto* fonts = static_cast<TvnPDDictionary*>(page->GetResourceDict()->LookUp("Font"));
    EXPECT_NE(nullptr, fonts->LookUp("F1"));
    EXPECT_NE(nullptr, fonts->LookUp("F2"));
  }
}

// Stitch overlays the pages without any transform text. The to-page's Contents becomes the two
// streams in order, and its width stays 612.
TEST(Stitch, OverlayAppendsTheFromPagesStreams) {
  auto doc = Load(TwoPages(0, 0));
  doc->Stitch(1, 2);
  auto again = Load(Saved(*doc));
  EXPECT_EQ((std::vector<std::string>{"0 0 m", "1 1 m"}), Streams(again->GetPage(1)));
  EXPECT_EQ(612, again->GetPage(1)->GetPageWidth());
  // The from-page keeps its own drawing.
  TvnPDBaseObject* c = again->GetPage(2)->GetDict()->LookUp("Contents");
  ASSERT_TRUE(c && c->IsStream());
}

TEST(Stitch, OntoItselfOrOutOfRangeDoesNothing) {
  // The unary + turns each lambda into a function pointer, so the braced list has one element
  // type. The cases are a page onto itself and pages 0 or 3 of a two-page document.
  for (auto run : {+[](TvnPDDocument& d) { d.Stitch(1, 1); }, +[](TvnPDDocument& d) { d.StitchPagesSideBySide(2, 2); },
                   +[](TvnPDDocument& d) { d.Stitch(0, 1); }, +[](TvnPDDocument& d) { d.StitchPagesSideBySide(1, 3); }}) {
    auto doc = Load(TwoPages(0, 0));
    run(*doc);
    auto again = Load(Saved(*doc));
    TvnPDBaseObject* c = again->GetPage(1)->GetDict()->LookUp("Contents");
    EXPECT_TRUE(c && c->IsStream());
    EXPECT_EQ(612, again->GetPage(1)->GetPageWidth());
  }
}

// With the same name F1 used for two different fonts, the from-page's drawing is wrapped in the
// form XObject SvStitch1. The form carries its own resources, with F1 as Courier. The page's F1
// stays Helvetica, and its last stream only calls the form with Do inside q and Q. The form's data
// gains a trailing newline, "1 1 m\n".
TEST(Stitch, NameClashDrawsTheFromPageAsAForm) {
  // Both pages call their font F1, for different fonts.
  auto doc = Load(TwoPages(0, 0, "<< /Font << /F1 8 0 R >> >>"));
  doc->StitchPagesSideBySide(1, 2);
  auto again = Load(Saved(*doc));
  TvnPDPage* page = again->GetPage(1);
  std::vector<std::string> streams = Streams(page);
  ASSERT_EQ(4u, streams.size());
  EXPECT_EQ("q\r\n/SvStitch1 Do\r\nQ\r\n", streams[3]);
  auto* fonts = static_cast<TvnPDDictionary*>(page->GetResourceDict()->LookUp("Font"));
  EXPECT_TRUE(static_cast<TvnPDDictionary*>(fonts->LookUp("F1"))->LookUp("BaseFont")->IsName("Helvetica"));
  auto* xobjects = static_cast<TvnPDDictionary*>(page->GetResourceDict()->LookUp("XObject"));
  ASSERT_NE(nullptr, xobjects);
  TvnPDBaseObject* form = xobjects->LookUp("SvStitch1");
  ASSERT_TRUE(form && form->IsStream());
  auto* formRes = static_cast<TvnPDDictionary*>(static_cast<TvnPDStream*>(form)->GetDict()->LookUp("Resources"));
  ASSERT_NE(nullptr, formRes);
  auto* formFonts = static_cast<TvnPDDictionary*>(formRes->LookUp("Font"));
  auto* courier = static_cast<TvnPDDictionary*>(formFonts->LookUp("F1"));
  EXPECT_TRUE(courier->LookUp("BaseFont")->IsName("Courier"));
  EXPECT_EQ("1 1 m\n", static_cast<TvnPDStream*>(form)->ReadAllData());
}

// The to-page has no /Contents and there is no MediaBox anywhere. The array holds only the prefix,
// the suffix and the from-page's stream. The right edge still reaches 1224, which is twice 612.
TEST(Stitch, PageWithoutContentsGetsAnArray) {
  auto doc = Load(BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
      "<< /Length 4 >>\nstream\n1 1 m\nendstream",
  }));
  doc->StitchPagesSideBySide(1, 2);
  auto again = Load(Saved(*doc));
  TvnPDPage* page = again->GetPage(1);
  EXPECT_EQ((std::vector<std::string>{"q\r\n", "Q\r\n1 0 0 1  612 0 cm", "1 1 m"}), Streams(page));
  EXPECT_EQ(1224, page->GetMediabox()->Right());
}

// The to-page's CropBox is 10 20 600 780 and the from-page's is 5 6 500 700. For 0 and 0 the crop
// right of 1212 equals 600 + 612. For 0 and 180 it is 1095, which is 600 + 495, the from-page's
// crop width. For 90 and 0 the crop bottom of 1572 equals 780 + 792.
TEST(Stitch, SideBySideWithCropBoxes) {
  // The to-page has its own CropBox, the from-page one too.
  auto make = [](int ATo, int AFrom) {
    return BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /CropBox [10 20 600 780] /Rotate " + std::to_string(ATo) + " /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /CropBox [5 6 500 700] /Rotate " + std::to_string(AFrom) + " /Contents 6 0 R >>",
        "<< /Length 4 >>\nstream\n0 0 m\nendstream",
        "<< /Length 4 >>\nstream\n1 1 m\nendstream",
    });
  };
  struct Case {
    int To, From;
    std::string Prefix, Suffix;
    double MediaRight, MediaBottom, CropRight, CropBottom;
  };
  const std::vector<Case> cases = {
      {0, 180, "q\r\n", "Q\r\n-1 0 0 -1   1100 800 cm", 1224, 792, 1095, 780},
      {0, 0, "q\r\n", "Q\r\n1 0 0 1  612 0 cm", 1224, 792, 1212, 780},
      {90, 0, "q\r\n1 0 0 1  10 20   cm", "Q\r\n1 0 0 1" + std::string(18, ' ') + "0 0 cm", 612, 1584, 600, 1572},
      {180, 180, "q\r\n1 0 0 1 495 0   cm", "Q\r\n1 0 0 1 0 0     cm", 1224, 792, 1095, 780},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.To) + ", " + std::to_string(c.From));
    auto doc = Load(make(c.To, c.From));
    doc->StitchPagesSideBySide(1, 2);
    auto again = Load(Saved(*doc));
    TvnPDPage* page = again->GetPage(1);
    EXPECT_EQ((std::vector<std::string>{c.Prefix, "0 0 m", c.Suffix, "1 1 m"}), Streams(page));
    EXPECT_EQ(c.MediaRight, page->GetMediabox()->Right());
    EXPECT_EQ(c.MediaBottom, page->GetMediabox()->Bottom());
    EXPECT_EQ(c.CropRight, page->GetCropbox()->Right());
    EXPECT_EQ(c.CropBottom, page->GetCropbox()->Bottom());
  }
}
