// Outline operations that take actions: new items, SetAction, the catalog's
// first item and the document's open action, each with every action kind
// the outline writes, read back from the saved file.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_bookmark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

using pdftest::BuildPdf;

namespace {

std::unique_ptr<TvnPDDocument> Load(const std::string& bytes) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(bytes)));
  return doc;
}

std::string Saved(TvnPDDocument& doc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveDocument(RefPtr<TvnBaseStream>(out), sfFull);
  return out->GetMemStore()->Data();
}

// Page 3 0 R is 300 high; the outline has one item (5 0 R).
std::string OneItem() {
  return BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
      "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
      "<< /Title (Only) /Parent 4 0 R >>",
  });
}

std::string NoOutline() {
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"});
}

using TMaker = std::function<std::unique_ptr<TvnPDAction>(TvnPDDocument&)>;

TMaker GoTo(TvnPageDisplayOptions AOption) {
  return [AOption](TvnPDDocument& doc) {
    // Left 10, Top 20, Right 110, Bottom 120, measured from the top.
    TvnPDRect r(10, 20, 110, 120);
    return std::make_unique<TvnPDGoToAction>(
        std::make_unique<TvnPDDestination>(&doc, doc.GetPage(1), AOption, &r));
  };
}

struct TActionCase {
  const char* Name;
  TMaker Make;
  // The action dictionary as read back, the page reference written "P".
  // Outline items give y from the top of the page (H - y written).
  const char* Outline;
};

// A compact text of an object read back, in the shortest PDF syntax (a
// blank only between two items that would run together): numbers as
// FormatNumber writes them, strings in parentheses, and "P" for a page
// dictionary (its number changes with the save).
std::string Joined(const std::string& AHead, const std::string& ANext) {
  const bool apart = !AHead.empty() && std::string("/([<").find(ANext[0]) == std::string::npos &&
                     std::string("[(<").find(AHead.back()) == std::string::npos;
  return AHead + (apart ? " " : "") + ANext;
}

std::string Text(TvnPDBaseObject* AObject, int ADepth = 0) {
  if (!AObject) return "null";
  if (ADepth > 8) return "...";
  if (AObject->IsDict("Page")) return "P";
  if (AObject->IsName()) return "/" + static_cast<TvnPDName*>(AObject)->GetValue();
  if (AObject->IsInteger())
    return std::to_string(static_cast<TvnPDInteger*>(AObject)->GetValue());
  if (AObject->IsReal()) return vnMethods::FormatNumber(static_cast<TvnPDReal*>(AObject)->GetValue());
  if (AObject->IsBoolean()) return static_cast<TvnPDBoolean*>(AObject)->GetValue() ? "true" : "false";
  if (AObject->IsString()) {
    std::string out = "(";
    for (char c : static_cast<TvnPDString*>(AObject)->GetHexToString()) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  if (AObject->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(AObject);
    std::string out = "[";
    for (size_t i = 0; i < a->GetLength(); ++i) out = Joined(out, Text(a->Get(i), ADepth + 1));
    return out + "]";
  }
  if (AObject->IsDict()) {
    auto* d = static_cast<TvnPDDictionary*>(AObject);
    std::string out = "<<";
    for (size_t i = 0; i < d->GetLength(); ++i) out = Joined(out + "/" + d->GetKey(i), Text(d->GetValue(i), ADepth + 1));
    return out + ">>";
  }
  return "?";
}

const std::vector<TActionCase>& Cases() {
  static const std::vector<TActionCase> kCases = {
      {"GoToXYZ", GoTo(TvnPageDisplayOptions::FitZoom), "<</Type/Action/S/GoTo/D[P/XYZ 10 280 110]>>"},
      {"GoToFit", GoTo(TvnPageDisplayOptions::FitAll), "<</Type/Action/S/GoTo/D[P/Fit]>>"},
      {"GoToFitH", GoTo(TvnPageDisplayOptions::FitHeight), "<</Type/Action/S/GoTo/D[P/FitH 280]>>"},
      {"GoToFitV", GoTo(TvnPageDisplayOptions::FitWidth), "<</Type/Action/S/GoTo/D[P/FitV 10]>>"},
      // The action array orders FitR left, bottom, right, top.
      {"GoToFitR", GoTo(TvnPageDisplayOptions::FitRect), "<</Type/Action/S/GoTo/D[P/FitR 10 180 110 280]>>"},
      {"GoToFitB", GoTo(TvnPageDisplayOptions::FitBoundingBox), "<</Type/Action/S/GoTo/D[P/FitB]>>"},
      {"GoToFitBH", GoTo(TvnPageDisplayOptions::FitBoundingBoxHeight), "<</Type/Action/S/GoTo/D[P/FitBH 280]>>"},
      {"GoToFitBV", GoTo(TvnPageDisplayOptions::FitBoundingBoxWidth), "<</Type/Action/S/GoTo/D[P/FitBV 10]>>"},
      {"GoToNone", GoTo(TvnPageDisplayOptions::None), "<</Type/Action/S/GoTo/D[]>>"},
      {"GoToR",
       [](TvnPDDocument&) {
         auto a = std::make_unique<TvnPDGoToRemoteAction>(
             std::make_unique<TvnPDDestination>(nullptr, nullptr, TvnPageDisplayOptions::FitAll, nullptr));
         a->SetFileName("other.pdf");
         a->SetOpenInNewWindow(true);
         a->SetPageNum(4);
         return a;
       },
       "<</Type/Action/S/GoToR/D[4/Fit]/F(other.pdf)/NewWindow true>>"},
      {"LaunchPrint",
       [](TvnPDDocument&) {
         auto a = std::make_unique<TvnPDLaunchAction>();
         a->SetApplicationToLaunch("notes.txt");
         a->SetLaunchActionType(ltPrint);
         return a;
       },
       "<</Type/Action/S/Launch/NewWindow false/Win<</F(notes.txt)/O(print)>>>>"},
      {"LaunchOpen",
       [](TvnPDDocument&) {
         auto a = std::make_unique<TvnPDLaunchAction>();
         a->SetApplicationToLaunch("app.exe");
         a->SetOpenInNewWindow(true);
         return a;
       },
       "<</Type/Action/S/Launch/NewWindow true/Win<</F(app.exe)/O(Open)>>>>"},
      {"URI",
       [](TvnPDDocument&) {
         auto a = std::make_unique<TvnPDURIAction>();
         a->SetURI("https://example.org/a(b)");
         a->SetTrackMousePointer(true);
         return a;
       },
       "<</Type/Action/S/URI/URI(https://example.org/a\\(b\\))/IsMap true>>"},
      {"JavaScript",
       [](TvnPDDocument&) {
         auto a = std::make_unique<TvnPDJavaScriptAction>();
         a->SetJavaScript("app.alert(1);");
         return a;
       },
       "<</Type/Action/S/JavaScript/JS(app.alert\\(1\\);)>>"},
      // Texts of the model's code page go out as text strings
      // (PDFDocEncoding here), a URI as 7-bit ASCII.
      {"JavaScriptText",
       [](TvnPDDocument&) {
         auto a = std::make_unique<TvnPDJavaScriptAction>();
         a->SetJavaScript("x='5\x80 \x96 \x93ok\x94';");
         return a;
       },
       "<</Type/Action/S/JavaScript/JS(x='5\xA0 \x85 \x8Dok\x8E';)>>"},
      {"URIText",
       [](TvnPDDocument&) {
         auto a = std::make_unique<TvnPDURIAction>();
         a->SetURI("http://x/\xE9 \x80");
         return a;
       },
       "<</Type/Action/S/URI/URI(http://x/%C3%A9%20%E2%82%AC)/IsMap false>>"},
      {"GoToRText",
       [](TvnPDDocument&) {
         auto a = std::make_unique<TvnPDGoToRemoteAction>(
             std::make_unique<TvnPDDestination>(nullptr, nullptr, TvnPageDisplayOptions::FitAll, nullptr));
         a->SetFileName("\x93r\x94.pdf");
         return a;
       },
       "<</Type/Action/S/GoToR/D[0/Fit]/F(\x8Dr\x8E.pdf)/NewWindow false>>"},
      // A kind the outline does not write keeps only its type.
      {"Named", [](TvnPDDocument&) { return std::make_unique<TvnPDNamedAction>(nullptr, nullptr, nullptr); },
       "<</Type/Action>>"},
  };
  return kCases;
}

// What an item's "A" holds once the file is saved and read again.
std::string ReadBackAction(const std::string& AFile, const std::vector<int>& APath) {
  auto doc = Load(AFile);
  TvnPDBookmark* item = doc->GetCatalog()->GetBookmarkRoot();
  for (int i : APath) {
    item = item ? item->GetChild(i) : nullptr;
  }
  if (!item) return "no item";
  TvnPDBaseObject* a = item->GetDict()->LookUp("A");
  if (!a) return "no action";
  if (item->GetDict()->LookUp("Dest")) return "Dest beside A";
  return Text(a);
}

}  // namespace

TEST(BookmarkActions, NewItemsWriteEachKind) {
  for (const TActionCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(OneItem());
    TvnPDBookmark* only = doc->GetCatalog()->GetBookmarkRoot()->GetFirstChild();
    ASSERT_NE(nullptr, only);
    std::unique_ptr<TvnPDAction> action = c.Make(*doc);
    TvnPDOutlineFlag flags;
    ASSERT_NE(nullptr, only->AddNewChild("Child", action.get(), flags));
    ASSERT_NE(nullptr, only->AddNewNext("Next", action.get(), flags));
    ASSERT_NE(nullptr, only->AddNewPrev("Prev", action.get(), flags));
    const std::string file = Saved(*doc);
    // Prev, Only (with Child), Next.
    EXPECT_EQ(c.Outline, ReadBackAction(file, {1, 0}));
    EXPECT_EQ(c.Outline, ReadBackAction(file, {2}));
    EXPECT_EQ(c.Outline, ReadBackAction(file, {0}));
    // The action the caller gave is left as it was: a second item written
    // from it converts the same numbers again to the same values.
    auto again = Load(OneItem());
    TvnPDBookmark* first = again->GetCatalog()->GetBookmarkRoot()->GetFirstChild();
    ASSERT_NE(nullptr, first->AddNewChild("Again", action.get(), flags));
    EXPECT_EQ(c.Outline, ReadBackAction(Saved(*again), {0, 0}));
  }
}

TEST(BookmarkActions, SetActionReplacesDestinationAndAction) {
  for (const TActionCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(OneItem());
    TvnPDBookmark* only = doc->GetCatalog()->GetBookmarkRoot()->GetFirstChild();
    only->GetDict()->SetKeyValue("Dest", std::make_unique<TvnPDName>("Fit"));
    only->SetAction(c.Make(*doc));
    EXPECT_EQ(c.Outline, ReadBackAction(Saved(*doc), {0}));
  }
}

TEST(BookmarkActions, FirstItemOfADocumentWithoutOutline) {
  for (const TActionCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(NoOutline());
    std::unique_ptr<TvnPDAction> action = c.Make(*doc);
    TvnPDOutlineFlag flags;
    flags.Italic = true;
    TvnPDBookmark* made = doc->GetCatalog()->CreateNewBookmark("First", action.get(), flags);
    ASSERT_NE(nullptr, made);
    const std::string file = Saved(*doc);
    EXPECT_EQ(c.Outline, ReadBackAction(file, {0}));
    // A document with an outline answers its root and adds nothing.
    auto read = Load(file);
    TvnPDBookmark* root = read->GetCatalog()->GetBookmarkRoot();
    EXPECT_EQ(root, read->GetCatalog()->CreateNewBookmark("Second", action.get(), flags));
    auto twice = Load(Saved(*read));
    TvnPDBookmark* r = twice->GetCatalog()->GetBookmarkRoot();
    EXPECT_NE(nullptr, r->GetChild(0));
    EXPECT_EQ(nullptr, r->GetChild(1));
  }
}

TEST(BookmarkActions, OpenActionTakesEveryKindUnconverted) {
  // The document's open action is written as the action gives it: y is
  // not turned into page space (no outline item is involved).
  const std::map<std::string, std::string> kOpen = {
      {"GoToXYZ", "<</Type/Action/S/GoTo/D[P/XYZ 10 20 110]>>"},
      {"GoToFitR", "<</Type/Action/S/GoTo/D[P/FitR 10 120 110 20]>>"},
      {"GoToFitH", "<</Type/Action/S/GoTo/D[P/FitH 20]>>"},
      {"GoToFitBH", "<</Type/Action/S/GoTo/D[P/FitBH 20]>>"},
  };
  for (const TActionCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(NoOutline());
    std::unique_ptr<TvnPDAction> action = c.Make(*doc);
    doc->AddAction(action.get(), TvnDocActionTrigger::atBeforeDocOpen);
    auto read = Load(Saved(*doc));
    TvnPDBaseObject* open = static_cast<TvnPDDictionary*>(read->GetCatalog()->BaseObject())->LookUp("OpenAction");
    ASSERT_NE(nullptr, open);
    auto it = kOpen.find(c.Name);
    const std::string expected = it != kOpen.end() ? it->second : c.Outline;
    EXPECT_EQ(expected, Text(open));
  }
}
