/*
 * Exercises the PDF action model by parsing action dictionaries from text and handing them to
 * TvnPDAction::MakeAction, then checking the kind and entries of the subclass it returns. Make
 * keeps the parsed object beside the action so the dictionary the action reads and writes stays
 * alive, and DictOf lets a test look at what setters wrote into it. TFakeDoc resolves only object
 * 7 to a page, so destination tests can check that references are resolved through the document.
 * Setters are checked both for the value they report back and for whether they add a missing entry
 * to the dictionary.
 */
#include <string>

#include <gtest/gtest.h>

#include "graphics_test_util.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_model_document.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_string.h"

namespace {

// A minimal model document: only an indirect reference with object number 7 resolves, to its Page
// member; anything else, null included, yields nullptr, and GetBaseDoc always yields nullptr.
class TFakeDoc : public TvnObject, public TvnPDModelDocument {
 public:
  TvnObject* GetPageByIndRef(const TvnPDBaseObject* ARef) override {
    return ARef && ARef->IsIndirectRef() && ARef->GetObjNumber() == 7 ? &Page : nullptr;
  }
  TvnPDBaseDoc* GetBaseDoc() const override { return nullptr; }
  TvnObject Page;
};

// Object is declared before Action, so it is destroyed after it, and the dictionary outlives the
// action that points into it.
struct TParsed {
  TvnPDObjectPtr Object;
  std::unique_ptr<TvnPDAction> Action;
};

// Parses the text and builds an action over it with nullptr as the second argument; Action stays
// null when the factory refuses the object.
TParsed Make(TvnObject* ADoc, const std::string& AText) {
  TParsed p;
  p.Object = ParseObject(AText);
  p.Action = TvnPDAction::MakeAction(ADoc, nullptr, p.Object.get());
  return p;
}

// An unchecked cast, valid only when the parsed text was a dictionary, as every caller's text is.
TvnPDDictionary& DictOf(const TParsed& P) { return static_cast<TvnPDDictionary&>(*P.Object); }

// Each /S value is wrapped as "<< /S ... >>"; supported names give their types, while names
// without a subclass, a lowercase name, a string and null all give no action.
TEST(PDAction, FactoryKinds) {
  const struct {
    const char* S;
    TvnPDActionType Type;  // actionNone: no action
  } kCases[] = {
      {"/GoTo", actionGoTo},     {"/GoToR", actionGoToR},           {"/GoToE", actionGoToE},
      {"/Launch", actionLaunch}, {"/Thread", actionThread},         {"/URI", actionURI},
      {"/Sound", actionSound},   {"/Movie", actionMovie},           {"/Hide", actionHide},
      {"/Named", actionNamed},   {"/SubmitForm", actionSubmitForm}, {"/ResetForm", actionResetForm},
      {"/JavaScript", actionJavaScript}, {"/Rendition", actionRendition}, {"/Trans", actionTrans},
      {"/GoTo3DView", actionGoTo3DView}, {"/ImportData", actionNone}, {"/SetOCGState", actionNone},
      {"/goto", actionNone},     {"(GoTo)", actionNone},            {"null", actionNone},
  };
  for (const auto& c : kCases) {
    auto p = Make(nullptr, std::string("<< /S ") + c.S + " >>");
    // Refused kinds are checked for null and skipped, so the type check below never touches a null
    // action.
    if (c.Type == actionNone) {
      EXPECT_EQ(p.Action, nullptr) << c.S;
      continue;
    }
    // ASSERT ends the test here, before GetActionType would dereference a null action.
    ASSERT_NE(p.Action, nullptr) << c.S;
    EXPECT_EQ(p.Action->GetActionType(), c.Type) << c.S;
  }
  auto notDict = ParseObject("[/GoTo]");
  EXPECT_EQ(TvnPDAction::MakeAction(nullptr, nullptr, notDict.get()), nullptr);
  EXPECT_EQ(TvnPDAction::MakeAction(nullptr, nullptr, actionGoTo), nullptr);

  // The kind read from the dictionary: a /S that is no name is an error.
  auto bad = ParseObject("<< /S (GoTo) >>");
  // A base action built directly reads its kind from /S only when asked, so the bad /S raises
  // ExBadAction at GetActionType, not at construction.
  TvnPDAction plain(nullptr, nullptr, bad.get());
  EXPECT_THROW(plain.GetActionType(), PDModelException::ExBadAction);
  auto good = ParseObject("<< /S /URI >>");
  TvnPDAction read(nullptr, nullptr, good.get());
  EXPECT_EQ(read.GetActionType(), actionURI);
  // A default-built subclass reports its own kind with no dictionary behind it.
  EXPECT_EQ(TvnPDResetFormAction().GetActionType(), actionResetForm);
}

// The expected rectangles show where operands land: /FitR 10 20 300 400 gives Left 10, Bottom 20,
// Right 300, Top 400, and /XYZ 72 720 1.5 puts the zoom 1.5 in Right.
TEST(PDAction, DestinationsReadThroughTheAction) {
  TFakeDoc doc;
  const struct {
    const char* D;
    TvnPageDisplayOptions View;
    double L, T, R, B;
  } kCases[] = {
      {"[7 0 R /Fit]", TvnPageDisplayOptions::FitAll, 0, 0, 0, 0},
      {"[7 0 R /XYZ 72 720 1.5]", TvnPageDisplayOptions::FitZoom, 72, 720, 1.5, 0},
      {"[7 0 R /FitR 10 20 300 400]", TvnPageDisplayOptions::FitRect, 10, 400, 300, 20},
      {"[7 0 R /FitH 50]", TvnPageDisplayOptions::FitHeight, 0, 50, 0, 0},
      {"[7 0 R /FitBV 5]", TvnPageDisplayOptions::FitBoundingBoxWidth, 5, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    auto p = Make(&doc, std::string("<< /S /GoTo /D ") + c.D + " >>");
    TvnPDDestination* d = p.Action->GetDestination();
    ASSERT_NE(d, nullptr) << c.D;
    EXPECT_EQ(d->GetPage(), &doc.Page) << c.D;
    EXPECT_EQ(d->GetDisplayOptions(), c.View) << c.D;
    const TvnPDRect* r = d->GetRect();
    EXPECT_EQ(r->Left(), c.L) << c.D;
    EXPECT_EQ(r->Top(), c.T) << c.D;
    EXPECT_EQ(r->Right(), c.R) << c.D;
    EXPECT_EQ(r->Bottom(), c.B) << c.D;
    EXPECT_EQ(p.Action->GetDestination(), d);  // the same object, updated
  }
  // The remote destination names page 3 as a plain number, not a reference, so GetPage stays
  // nullptr and the number is read through GetPageNum.
  auto remote = Make(&doc, "<< /S /GoToR /F (other.pdf) /D [3 /Fit] >>");
  auto& r = static_cast<TvnPDGoToRemoteAction&>(*remote.Action);
  r.SetPageNum(3);
  EXPECT_EQ(r.GetDestination()->GetPage(), nullptr);
  EXPECT_EQ(r.GetPageNum(), 3);
  EXPECT_EQ(r.GetFileName(), "other.pdf");

  // A bare name after /D is read as a view type, giving FitHeight, while a string destination
  // yields no destination at all.
  auto named = Make(&doc, "<< /S /GoTo /D /FitH >>");
  EXPECT_EQ(named.Action->GetDestination()->GetDisplayOptions(), TvnPageDisplayOptions::FitHeight);
  auto chapter = Make(&doc, "<< /S /GoTo /D (chapter1) >>");
  EXPECT_EQ(chapter.Action->GetDestination(), nullptr);

  // A default-built GoTo action still owns a destination, with view None.
  TvnPDGoToAction fresh;
  ASSERT_NE(fresh.GetDestination(), nullptr);
  EXPECT_EQ(fresh.GetDestination()->GetDisplayOptions(), TvnPageDisplayOptions::None);
}

TEST(PDAction, LaunchAndEmbeddedEntries) {
  // /O (print) inside /Win gives ltPrint and /P gives the application parameter.
  auto p = Make(nullptr, "<< /S /Launch /F (app.exe) /Win << /O (print) /P (-x) >> /NewWindow true >>");
  auto& launch = static_cast<TvnPDLaunchAction&>(*p.Action);
  EXPECT_EQ(launch.GetLaunchActionType(), ltPrint);
  EXPECT_EQ(launch.GetApplicationParameter(), "-x");
  EXPECT_EQ(launch.GetApplicationToLaunch(), "app.exe");
  EXPECT_TRUE(launch.GetOpenInNewWindow());

  auto q = Make(nullptr, "<< /S /Launch >>");
  auto& bare = static_cast<TvnPDLaunchAction&>(*q.Action);
  // Setting the parameter on an action with no /Win creates the /Win dictionary and puts /P in it.
  bare.SetApplicationParameter("-y");
  auto* win = DictOf(q).LookUp("Win");
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(win->IsDict());
  EXPECT_NE(static_cast<TvnPDDictionary*>(win)->LookUp("P"), nullptr);
  // With no /O the type reads as ltOpen.
  EXPECT_EQ(bare.GetLaunchActionType(), ltOpen);
  bare.SetLaunchActionType(ltPrint);
  EXPECT_EQ(bare.GetLaunchActionType(), ltPrint);
  bare.SetApplicationToLaunch("x");  // a missing /F is not added
  EXPECT_EQ(DictOf(q).LookUp("F"), nullptr);
  EXPECT_EQ(bare.GetApplicationToLaunch(), "x");

  // With no /T the target reads as ttParent; setting ttChild creates /T and writes /R /C into it.
  auto e = Make(nullptr, "<< /S /GoToE >>");
  auto& embedded = static_cast<TvnPDGoToEmbeddedAction&>(*e.Action);
  EXPECT_EQ(embedded.GetTargetType(), ttParent);
  embedded.SetTargetType(ttChild);
  auto* t = DictOf(e).LookUp("T");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(static_cast<TvnPDDictionary*>(t)->LookUp("R")->IsName("C"));
  EXPECT_EQ(embedded.GetTargetType(), ttChild);
}

TEST(PDAction, URIJavaScriptSubmitForm) {
  // /IsMap true is what GetTrackMousePointer reports.
  auto u = Make(nullptr, "<< /S /URI /URI (http://example.org/) /IsMap true >>");
  auto& uri = static_cast<TvnPDURIAction&>(*u.Action);
  EXPECT_EQ(uri.GetURI(), "http://example.org/");
  EXPECT_TRUE(uri.GetTrackMousePointer());
  uri.SetURI("http://example.net/");
  EXPECT_EQ(static_cast<TvnPDString*>(DictOf(u).LookUp("URI"))->GetString(), "http://example.net/");

  // A URI action built from text alone has no /IsMap, so mouse tracking reads false.
  TvnPDURIAction fresh("http://a/");
  EXPECT_EQ(fresh.GetURI(), "http://a/");
  EXPECT_FALSE(fresh.GetTrackMousePointer());
  fresh.SetURI("http://b/");
  EXPECT_EQ(fresh.GetURI(), "http://b/");

  // A missing /JS reads as an empty script.
  auto j = Make(nullptr, "<< /S /JavaScript >>");
  auto& js = static_cast<TvnPDJavaScriptAction&>(*j.Action);
  EXPECT_EQ(js.GetJavaScript(), "");
  // Texts of the model's code page go in as text strings and read back as
  // they were given.
  js.SetJavaScript("app.alert('\x80')");
  auto* written = static_cast<TvnPDString*>(DictOf(j).LookUp("JS"));
  EXPECT_FALSE(written->IsHexString());
  EXPECT_EQ(written->GetString(), "app.alert('\xA0')");  // the euro sign in PDFDocEncoding
  EXPECT_EQ(js.GetJavaScript(), "app.alert('\x80')");
  // A hex string opening with the FEFF byte-order mark is read as UTF-16 and comes back in the
  // model's code page.
  auto utf16 = Make(nullptr, "<< /S /JavaScript /JS <FEFF0078003D20AC> >>");
  EXPECT_EQ(static_cast<TvnPDJavaScriptAction&>(*utf16.Action).GetJavaScript(), "x=\x80");

  // The URL is read from the /F entry of the file specification; with no /Flags the format reads
  // as fsfHTML.
  auto s = Make(nullptr, "<< /S /SubmitForm /F << /FS /URL /F (http://form/) >> >>");
  auto& submit = static_cast<TvnPDSubmitFormAction&>(*s.Action);
  EXPECT_EQ(submit.GetURL(), "http://form/");
  submit.SetURL("http://other/");
  EXPECT_EQ(submit.GetURL(), "http://other/");
  EXPECT_EQ(submit.GetFormat(), fsfHTML);

  // Without /F, SetURL keeps the value in the action only, as SetApplicationToLaunch does for
  // Launch.
  auto noF = Make(nullptr, "<< /S /SubmitForm >>");
  auto& noFile = static_cast<TvnPDSubmitFormAction&>(*noF.Action);
  noFile.SetURL("http://x/");
  EXPECT_EQ(DictOf(noF).LookUp("F"), nullptr);  // no /F is added
  EXPECT_EQ(noFile.GetURL(), "http://x/");
}

TEST(PDAction, GoToRemoteFileName) {
  TvnPDGoToRemoteAction fresh;
  EXPECT_EQ(fresh.GetActionType(), actionGoToR);
  EXPECT_EQ(fresh.GetFileName(), "");
  fresh.SetFileName("b.pdf");
  EXPECT_EQ(fresh.GetFileName(), "b.pdf");

  auto p = Make(nullptr, "<< /S /GoToR /D [0 /Fit] >>");
  auto& r = static_cast<TvnPDGoToRemoteAction&>(*p.Action);
  // Unlike Launch and SubmitForm, GoToR adds a missing /F.
  r.SetFileName("c.pdf");  // a missing /F is added
  ASSERT_NE(DictOf(p).LookUp("F"), nullptr);
  EXPECT_EQ(r.GetFileName(), "c.pdf");
  r.SetOpenInNewWindow(true);
  EXPECT_TRUE(r.GetOpenInNewWindow());
}

}  // namespace
