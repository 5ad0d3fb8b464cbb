/*
 * Tests how a resource dictionary resolves names to colour spaces, graphics states, fonts,
 * XObjects, patterns and shadings, which it makes on lookup from objects in a TGraphicsTestPdf
 * document. Unusable entries still hold an index but look up as null. One font dictionary reached
 * by two names yields one font object, and fonts and colour spaces dropped by Update are rebuilt
 * by later lookups. Generated resource names carry fixed prefixes.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "../graphics/graphics_test_util.h"
#include "pdf/content/vn_pd_image.h"
#include "pdf/content/vn_pd_pattern.h"
#include "pdf/graphics/vn_pd_resource.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_color_space.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_gstate.h"

namespace {

TEST(PDResource, ListsByKind) {
  // Object 3 is the resource dictionary: /Bad names no colour space, /Gone refers to an object
  // that does not exist, and /Odd has a lower-case subtype.
  TGraphicsTestPdf pdf({
      "<< /ColorSpace << /A /DeviceRGB /Bad /Nothing /C [/Indexed /DeviceRGB 1 <000000FFFFFF>] >>"
      "   /ExtGState << /G0 << /ca 0.5 >> >>"
      "   /Font << /F1 5 0 R /F2 5 0 R /F3 6 0 R >>"
      "   /XObject << /Im 7 0 R /Fm 8 0 R /Ps 9 0 R /Odd 10 0 R /Gone 99 0 R >> >>",        // 3
      "<< >>",                                                                                 // 4
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                               // 5
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",                                 // 6
      TGraphicsTestPdf::Stream("/Subtype /Image /Width 1 /Height 1", "x"),                    // 7
      TGraphicsTestPdf::Stream("/Subtype /Form /BBox [0 0 1 1]", "0 0 m"),                    // 8
      TGraphicsTestPdf::Stream("/Subtype /PS", ""),                                           // 9
      TGraphicsTestPdf::Stream("/Subtype /image", ""),                                        // 10
  });
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  EXPECT_EQ(res.ColorSpaceCount(), 3);  // the unusable one keeps its place
  // Entries keep dictionary order, so index 1 is /Bad, whose colour space could not be made.
  EXPECT_EQ(res.GetColorSpace(1), nullptr);
  ASSERT_NE(res.LookUpColorSpace("A"), nullptr);
  EXPECT_EQ(res.LookUpColorSpace("A")->GetNoOfComps(), 3);
  EXPECT_EQ(res.LookUpColorSpace("a"), nullptr);  // case-sensitive
  EXPECT_EQ(res.LookUpColorSpace("C")->GetMode(), csIndexed);

  ASSERT_NE(res.LookUpGState("G0"), nullptr);
  // /ca in the ExtGState dictionary is read as the non-stroking alpha.
  EXPECT_EQ(res.LookUpGState("G0")->GetNonStrokeAlpha(), 0.5);
  EXPECT_EQ(res.GStateCount(), 1);

  // Two names for one font dictionary share one font object.
  TvnPDFont* f1 = res.LookUpFont("F1");
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(res.LookUpFont("F2"), f1);
  ASSERT_NE(res.LookUpFont("F3"), nullptr);
  EXPECT_NE(res.LookUpFont("F3"), f1);
  // Three names reach two font dictionaries, so two fonts are counted.
  EXPECT_EQ(res.FontCount(), 2);
  // GetFontByName matches the font's own name, not its resource name.
  EXPECT_EQ(res.GetFontByName(res.LookUpFont("F3")->GetName()), res.LookUpFont("F3"));

  TvnPDXObject* im = res.LookUpXObject("Im");
  ASSERT_NE(im, nullptr);
  EXPECT_TRUE(im->IsImage());
  EXPECT_EQ(im->GetSubType(), xtImage);
  EXPECT_EQ(im->TagName(), "Im");
  EXPECT_FALSE(static_cast<TvnPDImage*>(im)->IsInline());
  TvnPDXObject* fm = res.LookUpXObject("Fm");
  ASSERT_NE(fm, nullptr);
  ASSERT_TRUE(fm->IsForm());
  EXPECT_EQ(fm->GetSubType(), xtForm);
  // A form without resources uses the ones it was found in.
  EXPECT_EQ(static_cast<TvnPDForm*>(fm)->GetResources(), &res);
  ASSERT_NE(res.LookUpXObject("Ps"), nullptr);
  EXPECT_TRUE(res.LookUpXObject("Ps")->IsPostScript());
  EXPECT_EQ(res.LookUpXObject("Ps")->GetSubType(), xtPostScript);
  // /image differs in case from /Image, so it is not recognised as an image.
  EXPECT_EQ(res.LookUpXObject("Odd"), nullptr);
  EXPECT_EQ(res.LookUpXObject("im"), nullptr);
  EXPECT_EQ(res.XObjectCount(), 5);  // unusable entries hold their places

  // AddXObject of a listed object answers its index.
  const int32_t count = res.XObjectCount();
  int32_t index = -1;
  for (int32_t i = 0; i < count; ++i)
    if (res.GetXObject(i) == fm) index = i;
  // The index is found by scanning the list for the same pointer, and adding that pointer again
  // leaves the count unchanged.
  EXPECT_EQ(res.AddXObject(std::unique_ptr<TvnPDXObject>(fm)), index);
  EXPECT_EQ(res.XObjectCount(), count);
  EXPECT_EQ(res.AddPattern(nullptr), 0);

  // Update drops fonts and colour spaces; they are made again on demand.
  res.Update();
  EXPECT_NE(res.LookUpFont("F1"), nullptr);
  EXPECT_EQ(res.ColorSpaceCount(), 3);

  // A dictionary with no /Font entry has no font list at all, not an empty one.
  TvnPDResource empty(&pdf.Doc(), nullptr, pdf.Obj(4));
  EXPECT_EQ(empty.FontCount(), 0);
  EXPECT_EQ(empty.GetFontList(), nullptr);
  EXPECT_EQ(empty.LookUpFont("F1"), nullptr);
  EXPECT_EQ(empty.ColorSpaceCount(), 0);
  EXPECT_EQ(empty.LookUpPattern("P"), nullptr);
  // Object 7 is an image stream, and used as resources it offers no XObjects.
  TvnPDResource notDict(&pdf.Doc(), nullptr, pdf.Obj(7));
  EXPECT_EQ(notDict.LookUpXObject("Im"), nullptr);
  // Without a dictionary, lookups answer null.
  TvnPDResource none(&pdf.Doc(), nullptr, nullptr);
  EXPECT_EQ(none.GetFontByName("Courier"), nullptr);

  // Lending a font list: the borrower sees it, Update leaves it alone.
  empty.SetFontResource(res.GetFontList());
  EXPECT_EQ(empty.FontCount(), 2);
  empty.Update();
  EXPECT_NE(res.LookUpFont("F3"), nullptr);
}

TEST(PDResource, PatternsAndShadings) {
  // /Both appears in both the Pattern and Shading dictionaries, /Bad has PatternType 3, and /Sh is
  // a shading pattern whose Matrix holds only four numbers.
  TGraphicsTestPdf pdf({
      "<< /Pattern << /P1 4 0 R /Both 5 0 R /Bad << /PatternType 3 >> /Sh 6 0 R >>"
      "   /Shading << /Both 7 0 R /S2 8 0 R /S9 << /ShadingType 9 >> >> >>",                           // 3
      TGraphicsTestPdf::Stream("/PatternType 1 /PaintType 2 /BBox [0 0 10 10] /YStep 5", "0 0 m"),  // 4
      "<< /PatternType 1 >>",                                                                        // 5
      "<< /PatternType 2 /Shading 7 0 R /Matrix [2 0 0 2] >>",                                       // 6
      "<< /ShadingType 2 /Coords [0 0 1 1] /ColorSpace /DeviceRGB >>",                               // 7
      TGraphicsTestPdf::Stream("/ShadingType 4", ""),                                                // 8
  });
  TvnPDResource res(&pdf.Doc(), nullptr, pdf.Obj(3));
  // On first use a name in both lists answers the shading.
  TvnPDPattern* both = res.LookUpPattern("Both");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->GetPatternType(), ptShading);
  TvnPDPattern* p1 = res.LookUpPattern("P1");
  ASSERT_NE(p1, nullptr);
  ASSERT_EQ(p1->GetPatternType(), ptTiling);
  auto* tiling = static_cast<TvnPDTilingPattern*>(p1);
  EXPECT_EQ(tiling->GetPaintType(), 2);
  // No /XStep is given, so the horizontal spacing reads -1.
  EXPECT_EQ(tiling->GetCellXSpacing(), -1);
  EXPECT_EQ(tiling->GetCellXSpacing(), -1);
  EXPECT_EQ(tiling->GetCellYSpacing(), 5);
  ASSERT_NE(tiling->GetBBox(), nullptr);
  EXPECT_EQ(tiling->GetBBox()->Right(), 10);
  EXPECT_EQ(res.LookUpPattern("Bad"), nullptr);

  TvnPDPattern* sh = res.LookUpPattern("Sh");
  ASSERT_NE(sh, nullptr);
  // The four-number Matrix sets M11 to 2, and the translation it lacks reads 0.
  EXPECT_EQ(sh->GetMatrix()->M11(), 2);
  EXPECT_EQ(sh->GetMatrix()->Dx(), 0);
  auto* axial = static_cast<TvnPDShadingPattern*>(sh);
  EXPECT_EQ(axial->GetShadingPatternType(), ptSHADING_TYPE_2_AXIAL);
  // Shading 7 has no /Domain or /Extend, yet Domain reads [0 1] and Extend has two entries.
  TvnDoubleArray domain = axial->GetDomain();
  EXPECT_EQ(domain[0], 0);
  EXPECT_EQ(domain[1], 1);
  EXPECT_EQ(axial->GetExtend().size(), 2u);
  EXPECT_EQ(axial->GetCoords()[2], 1);

  // Mesh shadings are streams.
  ASSERT_NE(res.LookUpShading("S2"), nullptr);
  EXPECT_EQ(res.LookUpShading("S2")->GetShadingPatternType(), ptSHADING_TYPE_4_FREE_FORM_GOURAUD_SHADED_TRIANGLE_MESH);
  // ShadingType 9 is not a known type, so no shading is made.
  EXPECT_EQ(res.LookUpShading("S9"), nullptr);
  // Looked up as a shading, /Both is found as well.
  EXPECT_NE(res.LookUpShading("Both"), nullptr);
}

TEST(PDResource, GeneratedNames) {
  // A resource with no document or dictionary can still make names.
  TvnPDResource res(nullptr, nullptr, nullptr);
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) names.insert(res.GetResourceName(resFont));
  for (const std::string& n : names) EXPECT_EQ(n.rfind("PPFnt", 0), 0u) << n;
  // Twenty calls give more than one distinct name, each starting with PPFnt; repeats among them
  // are not ruled out.
  EXPECT_GT(names.size(), 1u);
  EXPECT_EQ(res.GetResourceName(resPattern).rfind("PPPtrn", 0), 0u);
}

}  // namespace
