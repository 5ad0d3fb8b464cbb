// The component's value objects: destinations and bookmark attributes, the
// five action kinds with their ownership and text conversion, readying an
// action's destination against a loaded document, and the viewer
// preferences (shared by clones, inert once the document is gone).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_destination.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/component/vn_pdf_viewer_preferences.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/test_support.h"

using pdftest::BuildPdf;

namespace {

// Four coordinates as the component returns them, so one helper can compare destinations and
// actions.
struct TRect4 {
  double Left, Top, Right, Bottom;
};

// Works for any type with these four getters; here that is destinations and go-to actions.
template <class T>
TRect4 RectOf(const T& AObject) {
  return {AObject.GetLeft(), AObject.GetTop(), AObject.GetRight(), AObject.GetBottom()};
}

void ExpectRect(const TRect4& AGot, const TRect4& AWant) {
  EXPECT_DOUBLE_EQ(AGot.Left, AWant.Left);
  EXPECT_DOUBLE_EQ(AGot.Top, AWant.Top);
  EXPECT_DOUBLE_EQ(AGot.Right, AWant.Right);
  EXPECT_DOUBLE_EQ(AGot.Bottom, AWant.Bottom);
}

// The catalog entries are spliced into object 1, and both pages take their media box from the page
// tree in object 2.
std::string TwoPages(const std::string& ACatalogEntries = "") {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R " + ACatalogEntries + " >>",
                   "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                   "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"});
}

// Opens the protected helpers of the component to the tests.
class TTestDocument : public TvnPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
  using TvnCustomPDFDocument::ResolveActionDestination;
};

}  // namespace

// An empty destination goes to page 1 with Fit, and -1 marks each number that is not set.
TEST(PDFDestination, ConstructorsSetTheViewAndItsNumbers) {
  const TvnPDFDestination empty;
  EXPECT_EQ(empty.GetPageNo(), 1);
  EXPECT_EQ(empty.GetDestinationType(), dtFit);
  ExpectRect(RectOf(empty), {-1, -1, -1, -1});
  EXPECT_DOUBLE_EQ(empty.GetZoom(), -1);
  // The fresh kind None is written back as Fit.
  EXPECT_EQ(empty.ModelDestination()->GetDisplayOptions(), TvnPageDisplayOptions::FitAll);

  const TvnPDFDestination xyz(3, dtXYZ, 10, 20, 1.5);
  EXPECT_EQ(xyz.GetPageNo(), 3);
  EXPECT_EQ(xyz.GetDestinationType(), dtXYZ);
  // The third number of an XYZ destination is the zoom, and it also reads back as Right.
  ExpectRect(RectOf(xyz), {10, 20, 1.5, -1});
  EXPECT_DOUBLE_EQ(xyz.GetZoom(), 1.5);

  struct TCase {
    TvnPDFDestinationType Type;
    TRect4 Want;
  };
  // A single number lands in Top for FitH and in Left for FitV, and is not kept for Fit or FitBH.
  for (const TCase& c : {TCase{dtFitH, {-1, 50, -1, -1}}, TCase{dtFitV, {50, -1, -1, -1}},
                         TCase{dtFit, {-1, -1, -1, -1}}, TCase{dtFitBH, {-1, -1, -1, -1}}}) {
    SCOPED_TRACE(static_cast<int>(c.Type));
    const TvnPDFDestination d(2, c.Type, 50);
    EXPECT_EQ(d.GetDestinationType(), c.Type);
    ExpectRect(RectOf(d), c.Want);
  }

  // With the arguments 1, 2, 3, 4, this gives Left 1, Top 4, Right 3, Bottom 2.
  const TvnPDFDestination fitR(1, dtFitR, 1, 2, 3, 4);  // left, bottom, right, top
  ExpectRect(RectOf(fitR), {1, 4, 3, 2});
}

TEST(PDFDestination, TypeOutOfRangeChangesNothingAndZoomIsRight) {
  // Setting a type past the last one is ignored, and the earlier FitH stays.
  TvnPDFDestination d(1, dtFitH);
  d.SetDestinationType(static_cast<TvnPDFDestinationType>(8));
  EXPECT_EQ(d.GetDestinationType(), dtFitH);
  // Constructed with a type outside the range: kind None, read as Fit.
  const TvnPDFDestination none(1, static_cast<TvnPDFDestinationType>(12));
  EXPECT_EQ(none.ModelDestination()->GetDisplayOptions(), TvnPageDisplayOptions::None);
  EXPECT_EQ(none.GetDestinationType(), dtFit);

  // Zoom and Right are one stored value: writing either one changes what the other reads.
  d.SetZoom(2);
  EXPECT_DOUBLE_EQ(d.GetRight(), 2);
  d.SetRight(3);
  EXPECT_DOUBLE_EQ(d.GetZoom(), 3);
}

// The wrapper edits a model it does not own for as long as the shared token lives; once alive is
// reset, its reads give 0 or Fit and its writes leave the model as it was.
TEST(PDFDestination, AdoptedDestinationTurnsInertWithItsDocument) {
  TvnPDDestination model;
  model.SetDisplayOptions(TvnPageDisplayOptions::FitHeight);
  model.GetRect()->SetValues(0, 700, 0, 0);
  auto alive = std::make_shared<char>(0);
  TvnPDFDestination d;
  d.AttachModelDestination(&model, std::shared_ptr<const void>(alive));
  EXPECT_EQ(d.GetDestinationType(), dtFitH);
  EXPECT_DOUBLE_EQ(d.GetTop(), 700);
  d.SetTop(650);
  EXPECT_DOUBLE_EQ(model.GetRect()->Top(), 650);

  alive.reset();
  EXPECT_EQ(d.ModelDestination(), nullptr);
  // An inert destination reads page 0, while a fresh one reads page 1.
  EXPECT_EQ(d.GetPageNo(), 0);
  EXPECT_EQ(d.GetDestinationType(), dtFit);
  EXPECT_DOUBLE_EQ(d.GetTop(), 0);
  d.SetTop(10);
  d.SetDestinationType(dtXYZ);
  EXPECT_DOUBLE_EQ(model.GetRect()->Top(), 650);
  EXPECT_EQ(model.GetDisplayOptions(), TvnPageDisplayOptions::FitHeight);
}

// A default attribute has no styles and colour 0; styles are combined with a bitwise or.
TEST(BookmarkAttribute, HoldsStylesAndColour) {
  const TvnBookmarkAttribute plain;
  EXPECT_EQ(plain.GetFontStyles(), 0);
  EXPECT_EQ(plain.GetOutlineColor(), 0u);
  TvnBookmarkAttribute a(fsBold | fsItalic, 0x0000FF);
  EXPECT_EQ(a.GetFontStyles(), fsBold | fsItalic);
  EXPECT_EQ(a.GetOutlineColor(), 0x0000FFu);
}

TEST(PDFAction, GoToDefaultsAndTypes) {
  // A go-to action starts on page 0 with XYZ, while a plain destination starts on page 1 with Fit.
  TvnPDFGoToAction a;
  EXPECT_EQ(a.GetPageNo(), 0);
  EXPECT_EQ(a.GetDestinationType(), dtXYZ);
  ExpectRect(RectOf(a), {-1, -1, -1, -1});
  EXPECT_EQ(a.ModelAction()->GetActionType(), actionGoTo);
  EXPECT_FALSE(a.IsCompositeAction());

  a.SetDestinationType(dtFitB);
  EXPECT_EQ(a.GetDestinationType(), dtFitB);
  // A value past the last type leaves the kind None, which reads XYZ here.
  a.SetDestinationType(static_cast<TvnPDFDestinationType>(9));
  EXPECT_EQ(a.ModelAction()->GetDestination()->GetDisplayOptions(), TvnPageDisplayOptions::None);
  EXPECT_EQ(a.GetDestinationType(), dtXYZ);

  // As with destinations, FitV puts its one number in Left, and Fit does not keep it.
  const TvnPDFGoToAction fitV(1, dtFitV, 72);
  ExpectRect(RectOf(fitV), {72, -1, -1, -1});
  const TvnPDFGoToAction fit(1, dtFit, 72);
  ExpectRect(RectOf(fit), {-1, -1, -1, -1});
  const TvnPDFGoToAction xyz(2, dtXYZ, 10, 20, 1.5);
  EXPECT_EQ(xyz.GetPageNo(), 2);
  ExpectRect(RectOf(xyz), {10, 20, 1.5, -1});
  const TvnPDFGoToAction fitR(2, dtFitR, 1, 2, 3, 4);
  ExpectRect(RectOf(fitR), {1, 4, 3, 2});
}

// The component counts pages from 1 and the model from 0: an empty action reads page 1, and
// SetPageNo(5) stores 4.
TEST(PDFAction, GoToRemoteKeepsItsPageZeroBased) {
  TvnPDFGoToRAction empty;
  EXPECT_EQ(empty.GetPageNo(), 1);
  TvnPDFGoToRAction a(1, dtFit);
  auto* model = static_cast<TvnPDGoToRemoteAction*>(a.ModelAction());
  EXPECT_EQ(model->GetActionType(), actionGoToR);
  EXPECT_EQ(model->GetPageNum(), 0);
  EXPECT_EQ(a.GetPageNo(), 1);
  a.SetPageNo(5);
  EXPECT_EQ(model->GetPageNum(), 4);
  EXPECT_EQ(a.GetPageNo(), 5);
  a.SetFileName(u"other.pdf");
  EXPECT_EQ(a.GetFileName(), u"other.pdf");
  a.SetOpenInNewWindow(true);
  EXPECT_TRUE(a.GetOpenInNewWindow());
}

// Texts are stored through Windows-1252: a character in the code page comes back unchanged, and
// for one outside it only the first 20 characters are checked.
TEST(PDFAction, TextsPassThroughWindows1252) {
  TvnPDFURIAction uri;
  EXPECT_EQ(uri.ModelAction()->GetActionType(), actionURI);
  uri.SetURI(u"https://example.org/caf\u00e9");
  EXPECT_EQ(uri.GetURI(), u"https://example.org/caf\u00e9");
  // A character outside the code page does not survive.
  uri.SetURI(u"https://example.org/\u65e5");
  EXPECT_NE(uri.GetURI(), u"https://example.org/\u65e5");
  EXPECT_EQ(uri.GetURI().substr(0, 20), u"https://example.org/");

  TvnPDFJavaScriptAction js;
  js.SetJavaScript(u"app.alert('x');");
  EXPECT_EQ(js.GetJavaScript(), u"app.alert('x');");
  EXPECT_EQ(js.ModelAction()->GetActionType(), actionJavaScript);
}

// Only atOpen and atPrint are accepted; the value 2 is ignored and atPrint stays.
TEST(PDFAction, LaunchTypeTakesOnlyItsTwoValues) {
  TvnPDFLaunchAction a;
  EXPECT_EQ(a.GetLaunchActionType(), atOpen);
  a.SetLaunchActionType(atPrint);
  EXPECT_EQ(a.GetLaunchActionType(), atPrint);
  a.SetLaunchActionType(static_cast<TvnComponentLaunchActionType>(2));
  EXPECT_EQ(a.GetLaunchActionType(), atPrint);
  a.SetApplicationToLaunch(u"viewer");
  a.SetParameterToApplication(u"-p");
  EXPECT_EQ(a.GetApplicationToLaunch(), u"viewer");
  EXPECT_EQ(a.GetParameterToApplication(), u"-p");
}

// ReleaseModelAction gives ownership away once and returns null after that, so the wrapper's
// destructor must leave the taken action alone.
TEST(PDFAction, HandingTheModelActionOverKeepsOneOwner) {
  auto a = std::make_unique<TvnPDFURIAction>();
  TvnPDAction* model = a->ModelAction();
  std::unique_ptr<TvnPDAction> taken = a->ReleaseModelAction();
  EXPECT_EQ(taken.get(), model);
  EXPECT_EQ(a->ReleaseModelAction(), nullptr);
  a.reset();  // must not free the model action a second time
  EXPECT_EQ(taken->GetActionType(), actionURI);
  // A wrapper over a document's action never owns it.
  { TvnPDFActionRef ref(taken.get()); }
  EXPECT_EQ(taken->GetActionType(), actionURI);
}

// Resolving turns inches into points at 72 per inch, so 1 and 2 become 72 and 144, leaves the zoom
// as it is, and binds the model page that doc.PDDoc()->GetPage(2) returns.
TEST(PDFAction, ResolveConvertsToPointsAndBindsThePage) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(TwoPages(), ""));
  doc.SetMeasurementUnit(muInches);
  TvnPDFGoToAction xyz(2, dtXYZ, 1, 2, 1.5);
  doc.ResolveActionDestination(&xyz);
  EXPECT_DOUBLE_EQ(xyz.GetLeft(), 72);
  EXPECT_DOUBLE_EQ(xyz.GetTop(), 144);
  EXPECT_DOUBLE_EQ(xyz.GetZoom(), 1.5);
  EXPECT_EQ(xyz.ModelAction()->GetDestination()->GetPage(), doc.PDDoc()->GetPage(2));
  // Converted once: readying the action again (a second item) keeps it.
  doc.ResolveActionDestination(&xyz);
  EXPECT_DOUBLE_EQ(xyz.GetLeft(), 72);
  EXPECT_EQ(xyz.ModelAction()->GetDestination()->GetPage(), doc.PDDoc()->GetPage(2));

  TvnPDFGoToAction fitR(1, dtFitR, 1, 1, 2, 2);
  doc.ResolveActionDestination(&fitR);
  // The inch values 1, 1, 2, 2 become left 72, bottom 72, right 144 and top 144.
  ExpectRect(RectOf(fitR), {72, 144, 144, 72});

  // A remote page is an index into another file: no page bound.
  TvnPDFGoToRAction remote(2, dtFitH, 1);
  // The top is still converted, 1 inch to 72, but no page of this document is bound.
  doc.ResolveActionDestination(&remote);
  EXPECT_DOUBLE_EQ(remote.GetTop(), 72);
  EXPECT_EQ(remote.ModelAction()->GetDestination()->GetPage(), nullptr);

  // Page outside the document: nothing bound, nothing raised.
  TvnPDFGoToAction far(9, dtFit);
  // Page 9 is past the two pages of the document.
  EXPECT_NO_THROW(doc.ResolveActionDestination(&far));
  EXPECT_EQ(far.ModelAction()->GetDestination()->GetPage(), nullptr);

  // Other kinds are left alone.
  TvnPDFURIAction uri;
  // Actions without a destination, and a null pointer, are accepted and left unchanged.
  EXPECT_NO_THROW(doc.ResolveActionDestination(&uri));
  EXPECT_NO_THROW(doc.ResolveActionDestination(nullptr));
}

// ViewerPreferences returns the same object on each call; a clone works on the same model, so a
// change made through either is read by the other.
TEST(PDFViewerPreferences, ReadsWithoutAddingAndClonesShareTheModel) {
  TTestDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(TwoPages(), ""));
  TvnPDFViewerPreferences& prefs = doc.ViewerPreferences();
  EXPECT_EQ(&prefs, &doc.ViewerPreferences());
  std::unique_ptr<TvnPDFViewerPreferences> clone = prefs.Clone();
  EXPECT_FALSE(prefs.GetHideToolbar());
  EXPECT_FALSE(prefs.GetHideMenubar());
  EXPECT_FALSE(prefs.GetHideWindowUI());
  EXPECT_FALSE(prefs.GetFitWindow());
  EXPECT_FALSE(prefs.GetCenterWindow());
  EXPECT_FALSE(prefs.GetDisplayDocTitle());
  EXPECT_FALSE(clone->GetFitWindow());
  // Reading added no dictionary.
  EXPECT_EQ(doc.PDDoc()->GetBaseDoc()->GetDocRoot()->LookUp("ViewerPreferences"), nullptr);

  prefs.SetFitWindow(true);
  EXPECT_TRUE(clone->GetFitWindow());
  clone->SetDisplayDocTitle(true);
  EXPECT_TRUE(prefs.GetDisplayDocTitle());
  ASSERT_NE(doc.PDDoc()->GetBaseDoc()->GetDocRoot()->LookUp("ViewerPreferences"), nullptr);
  clone->SetFitWindow(false);
  EXPECT_FALSE(prefs.GetFitWindow());
}

TEST(PDFViewerPreferences, ReadsTheCatalogAndTurnsInertAfterReset) {
  TTestDocument doc;
  // /CenterWindow 1 is a number, not a Boolean, so it reads false.
  ASSERT_TRUE(doc.LoadFromStream(TwoPages("/ViewerPreferences << /HideToolbar true /CenterWindow 1 >>"), ""));
  std::unique_ptr<TvnPDFViewerPreferences> kept = doc.ViewerPreferences().Clone();
  EXPECT_TRUE(kept->GetHideToolbar());
  EXPECT_FALSE(kept->GetCenterWindow());  // not a Boolean
  // After Reset the clone turns inert: it reads false, and its writes are dropped.
  doc.Reset();
  EXPECT_FALSE(kept->GetHideToolbar());
  kept->SetFitWindow(true);
  EXPECT_FALSE(kept->GetFitWindow());
  // A new load gives a new object over the new model.
  ASSERT_TRUE(doc.LoadFromStream(TwoPages("/ViewerPreferences << /FitWindow true >>"), ""));
  EXPECT_TRUE(doc.ViewerPreferences().GetFitWindow());
  EXPECT_FALSE(kept->GetFitWindow());
}
