/*
 * Checks that a form XObject reads its BBox, Matrix, FormType, Resources and Group entries only
 * when asked, and answers null or -1 when an entry is absent or the object is not a stream. It
 * also checks that a form does not free resources handed to it from outside. On the export device
 * side, it checks the fixed order in which UpdateAll pushes state parts to a subclass, the neutral
 * answers of a device that overrides nothing, and how SetDefaultCTM keeps a matrix and its inverse
 * for the point conversions.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "pdf/graphics/vn_pd_export_device.h"
#include "pdf/graphics/vn_pd_form.h"

namespace {

TEST(PDForm, ReadsEntriesOnDemand) {
  // Objects are numbered from 3 in the order listed; object 4 reaches its group dictionary through
  // the reference to object 5.
  TGraphicsTestPdf pdf({
      TGraphicsTestPdf::Stream("/Subtype /Form /BBox [0 0 100 50] /Resources << /Font << >> >>", "q Q"),  // 3
      TGraphicsTestPdf::Stream("/Subtype /Form /Matrix [1 0 0 1 10] /FormType 1 /Group 5 0 R", ""),     // 4
      "<< /S /Transparency /I true >>",                                                                   // 5
      "<< /S /Luminosity /I 1 /K true >>",                                                                // 6
      TGraphicsTestPdf::Stream("/Matrix [2 0 0 2 5 6]", ""),                                              // 7
  });
  TvnPDForm form(&pdf.Doc(), nullptr, pdf.Obj(3));
  EXPECT_TRUE(form.IsForm());
  EXPECT_FALSE(form.IsImage());
  EXPECT_FALSE(form.IsPostScript());
  ASSERT_NE(form.GetBBox(), nullptr);
  EXPECT_EQ(form.GetBBox()->Right(), 100);
  EXPECT_EQ(form.GetBBox()->Bottom(), 50);
  // Both calls give the same pointer, so the rectangle is built on first request and kept by the
  // form.
  EXPECT_EQ(form.GetBBox(), form.GetBBox());  // kept
  EXPECT_EQ(form.GetMatrix(), nullptr);
  // An absent FormType reads as -1, not as a default of 1.
  EXPECT_EQ(form.GetFormType(), -1);
  EXPECT_EQ(form.GetGroup(), nullptr);
  TvnPDElement* res = form.GetResources();
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->ParentElement(), &form);
  EXPECT_TRUE(res->BaseObject()->IsDict());

  TvnPDForm second(&pdf.Doc(), nullptr, pdf.Obj(4));
  ASSERT_NE(second.GetMatrix(), nullptr);
  // A Matrix array of five numbers is not read as a matrix, so identity results.
  EXPECT_TRUE(second.GetMatrix()->IsIdentity());  // five numbers
  EXPECT_EQ(second.GetFormType(), 1);
  EXPECT_EQ(second.GetResources(), nullptr);
  ASSERT_NE(second.GetGroup(), nullptr);
  EXPECT_EQ(second.GetGroup()->GetGroupSubtype(), TGrouptype::transparency);
  EXPECT_TRUE(second.GetGroup()->IsIsolatedGroup());
  EXPECT_FALSE(second.GetGroup()->IsKnockoutGroup());
  EXPECT_EQ(second.GetGroup()->GroupColorSpace(), nullptr);

  // A /S other than /Transparency gives the none subtype, and /I must be a boolean, so the integer
  // 1 reads as not isolated.
  TvnPDGroup lum(nullptr, nullptr, pdf.Obj(6));
  EXPECT_EQ(lum.GetGroupSubtype(), TGrouptype::none);
  EXPECT_FALSE(lum.IsIsolatedGroup());  // a number is no boolean
  EXPECT_TRUE(lum.IsKnockoutGroup());

  TvnPDForm third(&pdf.Doc(), nullptr, pdf.Obj(7));
  EXPECT_EQ(third.GetMatrix()->Dy(), 6);

  // Not a stream: every getter answers nothing.
  TvnPDForm notStream(&pdf.Doc(), nullptr, pdf.Obj(5));
  EXPECT_EQ(notStream.GetBBox(), nullptr);
  EXPECT_EQ(notStream.GetMatrix(), nullptr);
  EXPECT_EQ(notStream.GetFormType(), -1);
}

TEST(PDForm, ResourcesSetFromOutsideStayTheCallers) {
  TGraphicsTestPdf pdf({TGraphicsTestPdf::Stream("/Resources << >>", "")});
  // Counts live instances through a shared integer, so the test sees whether the form deleted the
  // element passed to it; the form's own resources are not of this type and are not counted.
  struct TCounted : TvnPDElement {
    explicit TCounted(int& ALive) : FLive(ALive) { ++FLive; }
    ~TCounted() override { --FLive; }
    int& FLive;
  };
  int live = 0;
  {
    TCounted outside(live);
    {
      TvnPDForm form(&pdf.Doc(), nullptr, pdf.Obj(3));
      // Reading first makes the form build its own resources, so SetResources here replaces an
      // owned value with a borrowed one.
      ASSERT_NE(form.GetResources(), nullptr);  // its own, freed with it
      form.SetResources(&outside);
      EXPECT_EQ(form.GetResources(), &outside);
    }
    EXPECT_EQ(live, 1);  // the form did not free it
  }
  EXPECT_EQ(live, 0);
}

// Records the name of every call it receives.
class TRecordingDevice : public TvnPDExportDevice {
 public:
  std::vector<std::string> Calls;
// Each REC line defines an override that records its own name, so Calls is the exact call
// sequence.
#define REC(Name) \
  void Name(TvnPDState*) override { Calls.push_back(#Name); }
  REC(UpdateLineDash)
  REC(UpdateFlatness)
  REC(UpdateLineJoin)
  REC(UpdateLineCap)
  REC(UpdateMiterLimit)
  REC(UpdateLineWidth)
  REC(UpdateStrokeAdjust)
  REC(UpdateFillColorSpace)
  REC(UpdateStrokeColorSpace)
  REC(UpdateFillColor)
  REC(UpdateStrokeColor)
  REC(UpdateBlendMode)
  REC(UpdateFillOpacity)
  REC(UpdateStrokeOpacity)
  REC(UpdateFillOverPrint)
  REC(UpdateStrokeOverPrint)
  REC(UpdateTransfer)
  REC(UpdateFont)
  REC(UpdateTextMatrix)
  REC(SaveState)
  REC(RestoreState)
  REC(Fill)
#undef REC
  void UpdateCTM(TvnPDState*, const TvnPDMatrix*) override { Calls.push_back("UpdateCTM"); }
  void StartPage(int, TvnPDState*) override { Calls.push_back("StartPage"); }
  void EndPage() override { Calls.push_back("EndPage"); }
};

TEST(PDExportDevice, UpdateAllOrder) {
  TRecordingDevice dev;
  dev.UpdateAll(nullptr);
  // Each colour space comes right before its colour; font, text matrix, CTM, save, restore and
  // Fill are not sent by UpdateAll.
  const std::vector<std::string> kOrder = {
      "UpdateLineDash",         "UpdateFlatness",   "UpdateLineJoin",      "UpdateLineCap",
      "UpdateMiterLimit",       "UpdateLineWidth",  "UpdateStrokeAdjust",  "UpdateFillColorSpace",
      "UpdateFillColor",        "UpdateStrokeColorSpace", "UpdateStrokeColor", "UpdateBlendMode",
      "UpdateFillOpacity",      "UpdateStrokeOpacity", "UpdateFillOverPrint", "UpdateStrokeOverPrint",
      "UpdateTransfer",
  };
  EXPECT_EQ(dev.Calls, kOrder);
}

TEST(PDExportDevice, BaseDoesNothingAndAnswersDefaults) {
  TvnPDExportDevice dev;
  EXPECT_FALSE(dev.UseDrawChar());
  EXPECT_FALSE(dev.InterpretType3Chars());
  EXPECT_FALSE(dev.UpsideDown());
  EXPECT_FALSE(dev.CIDToGIDNeeded());
  EXPECT_EQ(dev.DefaultCTM(), nullptr);
  // A whole page through a device that overrides nothing.
  dev.SetDefaultCTM(TvnPDMatrix());
  dev.UpdateAll(nullptr);
  dev.StartPage(0, nullptr);
  // The base CheckPageSlice answers true for these arguments.
  EXPECT_TRUE(dev.CheckPageSlice(nullptr, 150, 150, 0, false, true, 0, 0, 100, 100));
  dev.SaveState(nullptr);
  dev.UpdateCTM(nullptr, nullptr);
  dev.Fill(nullptr);
  dev.BeginStringOp(nullptr);
  dev.DrawChar(nullptr, 1, 2, 3, 4, 65, "A");
  // The base BeginType3Char answers false, matching InterpretType3Chars.
  EXPECT_FALSE(dev.BeginType3Char(nullptr, 0, 0, 0, 0, 65, u"A", 1));
  dev.EndStringOp(nullptr);
  dev.DrawImage(nullptr, nullptr);
  dev.DrawFormXObject(nullptr, nullptr);
  dev.RestoreState(nullptr);
  dev.EndPage();
  dev.SetCIDToGIDNeeded(true);
  EXPECT_TRUE(dev.CIDToGIDNeeded());
}

TEST(PDExportDevice, DefaultCTMAndConversions) {
  TvnPDExportDevice dev;
  dev.SetDefaultCTM(TvnPDMatrix(2, 0, 0, -2, 10, 800));
  const TvnPDMatrix* ctm = dev.DefaultCTM();
  const TvnPDMatrix* inv = dev.DefaultInverseCTM();
  ASSERT_NE(ctm, nullptr);
  ASSERT_NE(inv, nullptr);
  double x, y;
  // User to device adds half a unit to each result: (1,1) maps to 2·1+10 = 12 and −2·1+800 = 798,
  // giving 12.5 and 798.5.
  dev.ConvertUserToDev(1, 1, x, y);
  EXPECT_DOUBLE_EQ(x, 12.5);
  EXPECT_DOUBLE_EQ(y, 798.5);
  // Device to user applies the plain inverse with no half-unit shift: (12−10)/2 = 1 and
  // (798−800)/−2 = 1.
  dev.ConvertDevToUser(12, 798, x, y);
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);
  // A second page reuses the same matrix objects.
  dev.SetDefaultCTM(TvnPDMatrix(1, 0, 0, 1, 0, 0));
  // Later calls overwrite the kept matrix objects in place, so pointers taken earlier stay valid
  // and see the new values.
  EXPECT_EQ(dev.DefaultCTM(), ctm);
  EXPECT_EQ(dev.DefaultInverseCTM(), inv);
  EXPECT_TRUE(inv->IsIdentity());
  // A singular matrix keeps the previous inverse instead of dividing by 0.
  dev.SetDefaultCTM(TvnPDMatrix(1, 2, 2, 4, 0, 0));
  // The determinant 1·4 − 2·2 is 0, so the inverse from the identity page is left as it was.
  EXPECT_TRUE(inv->IsIdentity());
}

}  // namespace
