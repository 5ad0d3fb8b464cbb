/*
 * Tests TvnPDContentStream as a content writer by comparing the exact bytes it appends to a page.
 * Each case builds a fresh TWriterTestDoc from one TWriterPage, runs a writer call on it and
 * compares the page text, so coordinates show how rotation and crop box are applied. The opacity
 * tests check that SetOpacity reuses a page graphics state while its values stay the same, makes a
 * new one when the values change or the old state is gone, and that the state survives saving and
 * reloading. The page resource tests show AddResource creating an indirect Resources entry and
 * keeping resource names distinct.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/objects/vn_store.h"
#include "pdf/graphics/vn_pd_gstate.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "writer_test_util.h"

namespace {

using TWrite = std::function<void(TvnPDContentStream&)>;

// Name labels a failure, Page sets rotation or crop box, Write makes the calls and Expected is the
// exact page text.
struct TCase {
  const char* Name;
  TWriterPage Page;
  TWrite Write;
  const char* Expected;
};

// The default page is 612 x 792, as the rotated coordinates show: at 180, MoveTo(10, 20) gives 612
// - 10 and 792 - 20.
TEST(ContentWriter, OperatorsAreWrittenByteForByte) {
  const TWriterPage plain;
  TWriterPage r90;
  r90.Rotate = 90;
  TWriterPage r180;
  r180.Rotate = 180;
  TWriterPage r270;
  r270.Rotate = 270;
  TWriterPage cropped;
  // A 300 x 400 box whose origin is at 100, 100.
  cropped.CropBox = "100 100 400 500";
  TWriterPage croppedR90 = cropped;
  croppedR90.Rotate = 90;
  // Worked values: 128/255 gives 0.5020; at 90, (10, 20) maps to (612 - 20, 10); Rectangle(10,
  // 100, 60, 40) takes opposite corners and writes origin (10, 40) with size 50 x 60; with the
  // rotated crop box, (10, 20) maps to (100 + 300 - 20, 100 + 10) = (380, 110); an infinite
  // coordinate is written as 0 and 1e10 without an exponent.
  const TCase cases[] = {
      {"fill nonzero", plain, [](auto& w) { w.FillPath(); }, "f\r\n"},
      {"fill even-odd", plain, [](auto& w) { w.SetEvenOddFillMode(true); w.FillPath(); }, "f*\r\n"},
      {"fill+stroke", plain, [](auto& w) { w.FillAndStrokePath(); w.SetEvenOddFillMode(true); w.FillAndStrokePath(); },
       "B\r\nB*\r\n"},
      {"close fill+stroke", plain,
       [](auto& w) { w.CloseFillAndStrokePath(); w.SetEvenOddFillMode(true); w.CloseFillAndStrokePath(); },
       "b\r\nb*\r\n"},
      {"plain operators", plain,
       [](auto& w) { w.ClosePath(); w.StrokePath(); w.CloseAndStrokePath(); w.EndPath(); w.Save(); w.Restore(); },
       "h\r\nS\r\ns\r\nn\r\nq\r\nQ\r\n"},
      {"brush colour", plain, [](auto& w) { w.SetBrushColor(255, 128, 0); }, "1.0000 0.5020 0.0000 rg\r\n"},
      {"pen colour", plain, [](auto& w) { w.SetPenColor(0, 0, 255); }, "0.0000 0.0000 1.0000 RG\r\n"},
      {"pen widths", plain, [](auto& w) { w.SetPenWidth(0.25); w.SetPenWidth(2); }, "0.25 w\r\n2 w\r\n"},
      {"render mode", plain, [](auto& w) { w.SetTextRenderMode(TTextRenderMode::trmFillStroke); }, "2 Tr\r\n"},
      {"dash default", plain, [](auto& w) { w.SetDashPattern(); }, "[]0 d "},
      {"dash round flat", plain,
       [](auto& w) {
         // Dashed pen with round joins and flat caps: [16 8], 1 j, 0 J; the dash operators end
         // with a space, not a line break.
         w.SetPenStyle(psDash);
         w.SetPenJoinStyle(pjsRound);
         w.SetPenCapStyle(pcsFlat);
         w.SetDashPattern();
       },
       "[16 8]0 d 1 j 0 J "},
      {"dash nothing", plain, [](auto& w) { w.SetPenStyle(psClear); w.SetDashPattern(); }, ""},
      {"dash dot dot", plain,
       [](auto& w) {
         w.SetPenStyle(psDashDotDot);
         w.SetPenJoinStyle(pjsBevel);
         w.SetPenCapStyle(pcsSquare);
         w.SetDashPattern();
       },
       "[8 4 2 4 2 8]0 d 2 j 2 J "},
      {"not finite", plain, [](auto& w) { w.MoveTo(1e300 * 1e300, 0.0 / 1.0 * 0); w.SetPenWidth(1e10); },
       "0 0 m\r\n10000000000 w\r\n"},
      {"move rotate 90", r90, [](auto& w) { w.MoveTo(10, 20); }, "592 10 m\r\n"},
      {"move rotate 180", r180, [](auto& w) { w.MoveTo(10, 20); }, "602 772 m\r\n"},
      {"move rotate 270", r270, [](auto& w) { w.LineTo(10, 20); }, "20 782 l\r\n"},
      {"rectangle", plain, [](auto& w) { w.Rectangle(10, 100, 60, 40); }, "10 40 50 60 re\r\n"},
      // Rotated: the same rectangle of the page as shown, sides not swapped.
      {"rectangle rotate 90", r90, [](auto& w) { w.Rectangle(10, 100, 60, 40); }, "512 10 60 50 re\r\n"},
      {"rectangle rotate 180", r180, [](auto& w) { w.Rectangle(10, 100, 60, 40); }, "552 692 50 60 re\r\n"},
      {"rectangle rotate 270", r270, [](auto& w) { w.Rectangle(10, 100, 60, 40); }, "40 732 60 50 re\r\n"},
      {"crop box origin", cropped, [](auto& w) { w.LineTo(0, 0); }, "100 100 l\r\n"},
      // Box 300 x 400 at 100 100, turned: the point stays inside the box.
      {"crop box rotate 90", croppedR90, [](auto& w) { w.MoveTo(10, 20); w.Rectangle(0, 300, 400, 0); },
       "380 110 m\r\n100 100 300 400 re\r\n"},
      {"curve rotate 90", r90, [](auto& w) { w.CurveTo(0, 0, 10, 20, 30, 40); }, "612 0 592 10 572 30 c\r\n"},
  };
  for (const TCase& c : cases) {
    TWriterTestDoc doc({c.Page});
    c.Write(doc.Writer(0));
    // The case name is printed when the text differs.
    EXPECT_EQ(doc.Text(0), c.Expected) << c.Name;
  }
}

TEST(ContentWriter, PatternNames) {
  // Solid and clear brushes have no pattern name; the hatch styles do.
  EXPECT_EQ(TvnPDContentStream::GetPattern(bsSolid), "");
  EXPECT_EQ(TvnPDContentStream::GetPattern(bsClear), "");
  EXPECT_EQ(TvnPDContentStream::GetPattern(bsHorizontal), "PH");
  EXPECT_EQ(TvnPDContentStream::GetPattern(bsDiagCross), "PDC");
}

// The gs operand of every line, and the ExtGState entries of the page.
std::vector<std::string> GsNames(const std::string& AText) {
  // Assumes every slash in the text starts a gs operand, which holds while only SetOpacity writes
  // to the page.
  std::vector<std::string> names;
  size_t pos = 0;
  while ((pos = AText.find('/', pos)) != std::string::npos) {
    size_t end = AText.find(" gs\r\n", pos);
    names.push_back(AText.substr(pos + 1, end - pos - 1));
    pos = end;
  }
  return names;
}

TEST(ContentWriter, OpacityReusesItsStateWhileTheValuesStay) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDContentStream& w = doc.Writer(0);
  ASSERT_EQ(doc.Page(0)->GetResource(), nullptr);
  // A repeated call with the same values must write the same name again and not add a second
  // state.
  w.SetOpacity(50, 50);
  w.SetOpacity(50, 50);
  TvnPDResource* res = doc.Page(0)->GetResource();
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->GStateCount(), 1);
  auto names = GsNames(doc.Text(0));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], names[1]);
  EXPECT_EQ(names[0].rfind("PPGS", 0), 0u);
  TvnPDGState* gs = res->LookUpGState(names[0]);
  ASSERT_NE(gs, nullptr);
  EXPECT_EQ(gs->GetStrokeAlpha(), 0.5);
  EXPECT_EQ(gs->GetNonStrokeAlpha(), 0.5);
  // Keys in order Type, ca, CA; a numbered object of its own.
  auto* dict = static_cast<TvnPDDictionary*>(gs->BaseObject());
  ASSERT_EQ(dict->GetLength(), 3u);
  EXPECT_EQ(dict->GetKey(0), "Type");
  EXPECT_EQ(dict->GetKey(1), "ca");
  EXPECT_EQ(dict->GetKey(2), "CA");
  EXPECT_FALSE(dict->IsDirect());

  // The first argument sets stroke alpha and the second fill alpha: (100, 40) gives stroke 1.0 and
  // fill 0.4.
  w.SetOpacity(100, 40);
  w.SetOpacity(100, 40);
  w.SetOpacity(250, -3);  // clamped to 100 and 0
  names = GsNames(doc.Text(0));
  ASSERT_EQ(names.size(), 5u);
  EXPECT_NE(names[2], names[0]);
  EXPECT_EQ(names[3], names[2]);
  // Three states for three distinct pairs: (50, 50), (100, 40) and the clamped (100, 0).
  EXPECT_EQ(res->GStateCount(), 3);
  TvnPDGState* second = res->LookUpGState(names[2]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetNonStrokeAlpha(), 0.4);
  EXPECT_EQ(second->GetStrokeAlpha(), 1.0);
  TvnPDGState* third = res->LookUpGState(names[4]);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetNonStrokeAlpha(), 0.0);
  EXPECT_EQ(third->GetStrokeAlpha(), 1.0);
}

TEST(ContentWriter, OpacityWhoseStateIsGoneMakesANewOne) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDContentStream& w = doc.Writer(0);
  w.SetOpacity(50, 50);
  // The resources are replaced: the remembered state is not there any more.
  doc.Page(0)->GetDict()->SetKeyValue("Resources", std::make_unique<TvnPDDictionary>(&doc.BaseDoc()));
  // The remembered state is no longer in the new resources, so this call must add one and write a
  // name that resolves.
  w.SetOpacity(50, 50);
  auto names = GsNames(doc.Text(0));
  ASSERT_EQ(names.size(), 2u);
  ASSERT_NE(doc.Page(0)->GetResource()->LookUpGState(names[1]), nullptr);
}

TEST(PageResources, AddResourceMakesNumberedResourcesAndFindsTheEntry) {
  TWriterTestDoc doc({TWriterPage{}}, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  TvnPDPage* page = doc.Page(0);
  EXPECT_EQ(page->GetResource(), nullptr);
  TvnPDBaseObject* font = doc.BaseDoc().GetObject(doc.ExtraObject(0));
  ASSERT_NE(font, nullptr);
  page->AddResource(resFont, "F1", font);
  TvnPDBaseObject* ref = page->GetDict()->LookupRefObj("Resources");
  ASSERT_NE(ref, nullptr);
  // Resources is written as an indirect reference to a new numbered object, not as an inline
  // dictionary.
  EXPECT_TRUE(ref->IsIndirectRef());
  ASSERT_NE(page->GetResource(), nullptr);
  TvnPDFont* f = page->GetResource()->LookUpFont("F1");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->BaseObject(), font);
  // A second kind on resources already read.
  page->AddResource(resFont, "F2", font);
  EXPECT_NE(page->GetResource()->LookUpFont("F2"), nullptr);
}

TEST(PageResources, ResourceNamesAreNotReused) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDPage* page = doc.Page(0);
  TvnPDContentStream& w = doc.Writer(0);
  // Twenty distinct pairs give twenty states; a reused name would overwrite one and lower the
  // count.
  for (int i = 0; i < 20; ++i) w.SetOpacity(i, i);
  EXPECT_EQ(page->GetResource()->GStateCount(), 20);
}

TEST(ContentWriter, SavedCardIsReadBack) {
  TWriterTestDoc doc({TWriterPage{}});
  TvnPDContentStream& w = doc.Writer(0);
  w.SetOpacity(50, 50);
  w.Rectangle(10, 100, 60, 40);
  w.FillPath();
  const std::string pdf = doc.Save();
  TvnPDDocument again;
  // Reloading the saved bytes checks that the graphics state and its reference were written to the
  // file, not only kept in memory.
  again.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdf)));
  TvnPDPage* page = again.GetPage(1);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetResource(), nullptr);
  EXPECT_EQ(page->GetResource()->GStateCount(), 1);
}

}  // namespace
