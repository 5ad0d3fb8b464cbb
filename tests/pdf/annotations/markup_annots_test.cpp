// Text, link, free-text, ink, stamp, caret and text-markup annotations.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_caret_annot.h"
#include "pdf/annotations/vn_pd_free_text_annot.h"
#include "pdf/annotations/vn_pd_highlight_annot.h"
#include "pdf/annotations/vn_pd_ink_annot.h"
#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/annotations/vn_pd_mark_up_annot.h"
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "tests/pdf/annotations/annot_test_util.h"

using annottest::As;
using annottest::Make;

// /Open and /State are read from the dictionary. /StateModel is a hex string starting with the
// FEFF byte-order mark, and the getter returns it as UTF-16 text.
TEST(TextAnnot, OpenAndState) {
  auto m = Make("<< /Subtype /Text /Open true /State (Accepted) /StateModel <FEFF005200650076006900650077> >>");
  auto* t = As<TvnPDTextAnnot>(m);
  EXPECT_TRUE(t->GetOpen());
  EXPECT_EQ(t->GetState(), "Accepted");
  EXPECT_EQ(t->GetStateModel(), "Review");
  t->SetOpen(false);
  EXPECT_EQ(m.Entry("Open"), "false");
  // An existing literal /State is overwritten as a literal string.
  t->SetState("Rejected");
  EXPECT_EQ(m.Entry("State"), "(Rejected)");
  auto fresh = Make("<< /Subtype /Text >>");
  auto* f = As<TvnPDTextAnnot>(fresh);
  // A missing /Open reads as false.
  EXPECT_FALSE(f->GetOpen());
  f->SetOpen(true);
  // Where /State was absent, the new entry is written as a hex UTF-16 string with the FEFF mark,
  // while GetState returns the plain text.
  f->SetState("Marked");
  EXPECT_EQ(fresh.Entry("Open"), "true");
  EXPECT_EQ(fresh.Entry("State"), "<FEFF004D00610072006B00650064>");
  EXPECT_EQ(f->GetState(), "Marked");  // read back as set
}

// Entries of the wrong object type make these getters throw ExBadAnnotation rather than fall back
// to a default, and the setters replace them with the right type.
TEST(TextAnnot, WrongKindsRaise) {
  auto open = Make("<< /Subtype /Text /Open 1 >>");
  EXPECT_THROW(As<TvnPDTextAnnot>(open)->GetOpen(), PDModelException::ExBadAnnotation);
  As<TvnPDTextAnnot>(open)->SetOpen(true);  // replaces the integer
  EXPECT_TRUE(As<TvnPDTextAnnot>(open)->GetOpen());
  // A name /State and an integer /StateModel each throw. SetState then replaces the name with a
  // string that reads back.
  auto state = Make("<< /Subtype /Text /State /Accepted /StateModel 3 >>");
  EXPECT_THROW(As<TvnPDTextAnnot>(state)->GetState(), PDModelException::ExBadAnnotation);
  EXPECT_THROW(As<TvnPDTextAnnot>(state)->GetStateModel(), PDModelException::ExBadAnnotation);
  As<TvnPDTextAnnot>(state)->SetState("A");
  EXPECT_EQ(As<TvnPDTextAnnot>(state)->GetState(), "A");
}

TEST(LinkAnnot, DestinationAndAction) {
  // Object 5: a second page.
  const std::vector<std::string> extra = {"<< /Type /Page >>"};
  // The explicit array targets page object 3 with /XYZ, which the destination reports as FitZoom.
  auto explicitDest = Make("<< /Subtype /Link /Dest [3 0 R /XYZ 0 792 0] >>", true, extra);
  TvnPDDestination* d = As<TvnPDLinkAnnot>(explicitDest)->GetDestination();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetDisplayOptions(), TvnPageDisplayOptions::FitZoom);
  // A named destination is not resolved, so GetDestination gives null.
  auto named = Make("<< /Subtype /Link /Dest /Chapter1 >>");
  EXPECT_EQ(As<TvnPDLinkAnnot>(named)->GetDestination(), nullptr);
  // Without /Dest the destination is taken from the GoTo action's /D, here /Fit, reported as
  // FitAll.
  auto fromAction = Make("<< /Subtype /Link /A << /S /GoTo /D [3 0 R /Fit] >> >>");
  auto* link = As<TvnPDLinkAnnot>(fromAction);
  ASSERT_NE(link->GetDestination(), nullptr);
  EXPECT_EQ(link->GetDestination()->GetDisplayOptions(), TvnPageDisplayOptions::FitAll);
  ASSERT_NE(link->GetAction(), nullptr);
  EXPECT_EQ(link->GetAction()->GetActionType(), actionGoTo);
  EXPECT_EQ(link->GetAction(), link->GetAction());  // made once
  // GetDest gives null here even though GetDestination found a destination through the action.
  EXPECT_EQ(link->GetDest(), nullptr);
  EXPECT_EQ(link->GetQuadPoints(), nullptr);
  // Integer /Dest and /A are of the wrong type, and both getters give null instead of throwing as
  // the text annotation does.
  auto odd = Make("<< /Subtype /Link /Dest 4 /A 7 >>");
  EXPECT_EQ(As<TvnPDLinkAnnot>(odd)->GetDestination(), nullptr);
  EXPECT_EQ(As<TvnPDLinkAnnot>(odd)->GetAction(), nullptr);
}

TEST(LinkAnnot, HighlightType) {
  struct Case {
    const char* H;
    TvnLinkHighlightType Want;
  };
  // A missing /H, an unknown name and a non-name all fall back to lhInvert. N, O and P map to the
  // other three values.
  for (const Case& c : std::vector<Case>{{"", TvnLinkHighlightType::lhInvert},
                                         {"/H /N", TvnLinkHighlightType::lhNone},
                                         {"/H /O", TvnLinkHighlightType::lhOutline},
                                         {"/H /P", TvnLinkHighlightType::lhPush},
                                         {"/H /Z", TvnLinkHighlightType::lhInvert},
                                         {"/H 2", TvnLinkHighlightType::lhInvert}}) {
    SCOPED_TRACE(c.H);
    auto m = Make(std::string("<< /Subtype /Link ") + c.H + " >>");
    EXPECT_EQ(As<TvnPDLinkAnnot>(m)->GetHighLightType(), c.Want);
  }
  auto m = Make("<< /Subtype /Link >>");
  As<TvnPDLinkAnnot>(m)->SetHighLightType(TvnLinkHighlightType::lhPush);
  EXPECT_EQ(m.Entry("H"), "/P");
  // A string /H is replaced by the name the setter writes, unlike the free-text setters, which
  // leave wrong kinds in place.
  auto wrong = Make("<< /Subtype /Link /H (I) >>");
  As<TvnPDLinkAnnot>(wrong)->SetHighLightType(TvnLinkHighlightType::lhOutline);
  EXPECT_EQ(wrong.Entry("H"), "/O");
}

// /Q 2 maps to right-justified and /IT /FreeTextCallout to ftCallout. /Q 0 is left-justified, and
// an unknown intent name gives ftNone.
TEST(FreeTextAnnot, IntentAndAlignment) {
  auto m = Make("<< /Subtype /FreeText /Q 2 /IT /FreeTextCallout >>");
  auto* ft = As<TvnPDFreeTextAnnot>(m);
  EXPECT_EQ(ft->GetTextAllign(), TvnFreeTextAllign::ftRightJustified);
  EXPECT_EQ(ft->GetIntent(), TvnFreeTextIntent::ftCallout);
  auto zero = Make("<< /Subtype /FreeText /Q 0 /IT /Other >>");
  EXPECT_EQ(As<TvnPDFreeTextAnnot>(zero)->GetTextAllign(), TvnFreeTextAllign::ftLeftJustified);
  EXPECT_EQ(As<TvnPDFreeTextAnnot>(zero)->GetIntent(), TvnFreeTextIntent::ftNone);
  // Setting ftNone keeps an /IT entry, written as the bare name shown, instead of removing it.
  ft->SetIntent(TvnFreeTextIntent::ftNone);
  EXPECT_EQ(m.Entry("IT"), "/");
  ft->SetIntent(TvnFreeTextIntent::ftTypeWriter);
  EXPECT_EQ(m.Entry("IT"), "/FreeTextTypeWriter");
  // Centered is stored as the integer 1.
  ft->SetTextAllign(TvnFreeTextAllign::ftCentered);
  EXPECT_EQ(m.Entry("Q"), "1");
  // Entries of another kind are left.
  auto other = Make("<< /Subtype /FreeText /Q (x) /IT 3 >>");
  As<TvnPDFreeTextAnnot>(other)->SetTextAllign(TvnFreeTextAllign::ftCentered);
  As<TvnPDFreeTextAnnot>(other)->SetIntent(TvnFreeTextIntent::ftCallout);
  EXPECT_EQ(other.Entry("Q"), "(x)");
  EXPECT_EQ(other.Entry("IT"), "3");
  // An absent /Q is created by the setter, with right-justified written as 2.
  auto none = Make("<< /Subtype /FreeText >>");
  As<TvnPDFreeTextAnnot>(none)->SetTextAllign(TvnFreeTextAllign::ftRightJustified);
  EXPECT_EQ(none.Entry("Q"), "2");
  // A font is available even though the dictionary has no /DA, and it is named Arial.
  ASSERT_NE(ft->GetFont(), nullptr);
  EXPECT_EQ(ft->GetFont()->GetName(), "Arial");
}

// GetIconName answers riDraft whatever /Name holds, even after SetIconName(riFinal). The stamp's
// name itself goes through GetStampName and SetStampName as a PDF name.
TEST(StampAndCaret, Properties) {
  auto stamp = Make("<< /Subtype /Stamp /Name /Approved >>");
  auto* s = As<TvnPDRubberStampAnnot>(stamp);
  EXPECT_EQ(s->GetIconName(), TvnRubberStampIcon::riDraft);
  EXPECT_EQ(s->GetStampName(), "Approved");
  s->SetIconName(TvnRubberStampIcon::riFinal);
  EXPECT_EQ(s->GetIconName(), TvnRubberStampIcon::riDraft);
  s->SetStampName("Final");
  EXPECT_EQ(stamp.Entry("Name"), "/Final");
  // A string /Name reads as empty and is replaced by a name when set.
  auto wrong = Make("<< /Subtype /Stamp /Name (Approved) >>");
  EXPECT_EQ(As<TvnPDRubberStampAnnot>(wrong)->GetStampName(), "");
  As<TvnPDRubberStampAnnot>(wrong)->SetStampName("Draft");
  EXPECT_EQ(wrong.Entry("Name"), "/Draft");

  struct Case {
    const char* Sy;
    TvnCaretSymbol Want;
  };
  // /P maps to csParagraph, and /None and an absent /Sy both give csNone.
  for (const Case& c : std::vector<Case>{
           {"/Sy /P", TvnCaretSymbol::csParagraph}, {"/Sy /None", TvnCaretSymbol::csNone}, {"", TvnCaretSymbol::csNone}}) {
    SCOPED_TRACE(c.Sy);
    auto m = Make(std::string("<< /Subtype /Caret ") + c.Sy + " >>");
    EXPECT_EQ(As<TvnPDCaretAnnot>(m)->GetCaretSymbol(), c.Want);
  }
  // An integer /Sy is replaced. csNone is written explicitly as /None rather than by removing the
  // entry.
  auto caret = Make("<< /Subtype /Caret /Sy 1 >>");
  As<TvnPDCaretAnnot>(caret)->SetCaretSymbol(TvnCaretSymbol::csParagraph);
  EXPECT_EQ(caret.Entry("Sy"), "/P");
  As<TvnPDCaretAnnot>(caret)->SetCaretSymbol(TvnCaretSymbol::csNone);
  EXPECT_EQ(caret.Entry("Sy"), "/None");
}

TEST(MarkUpAnnot, QuadPoints) {
  auto m = Make("<< /Subtype /Highlight /QuadPoints [0 0 0 0 0 0 0 0] >>");
  auto* h = As<TvnPDHighlightAnnot>(m);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetAnnotType(), TvnPDAnnotType::annotHighlight);
  EXPECT_EQ(h->GetQuadPoints(), "");  // the dictionary's are not read
  // Every y is flipped against the 792 page height when written, 20 to 772 and 40 to 752, but
  // GetQuadPoints returns the numbers as they were passed in.
  h->SetQuadPoints(10, 20, 110, 20, 10, 40, 110, 40);
  EXPECT_EQ(m.Entry("QuadPoints"), "[ 10 772 110 772 10 752 110 752 ]");
  EXPECT_EQ(h->GetQuadPoints(), "10,20,110,20,10,40,110,40");
  // A longer array keeps its second quadrilateral in place; a short one
  // grows; an element of another kind is replaced.
  auto two = Make("<< /Subtype /Underline /QuadPoints [0 0 0 0 0 0 0 (x) 9 9 9 9 9 9 9 9] >>");
  // The first eight elements are overwritten, including the string at index 7, with y values 792 -
  // 2 = 790 and so on. Elements 8 to 15 are left as they were.
  As<TvnPDMarkUpAnnot>(two)->SetQuadPoints(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(two.Entry("QuadPoints"), "[ 1 790 3 788 5 786 7 784 9 9 9 9 9 9 9 9 ]");
  auto shortQ = Make("<< /Subtype /StrikeOut /QuadPoints [1 2] >>");
  // The two-element array grows to eight, and 0.25 is flipped to 791.75.
  As<TvnPDMarkUpAnnot>(shortQ)->SetQuadPoints(1.5, 0, 0, 0, 0, 0, 0, 0.25);
  EXPECT_EQ(shortQ.Entry("QuadPoints"), "[ 1.5 792 0 792 0 792 0 791.75 ]");
  // Without a page the y flip cannot be made, so the setter throws and the array stays all zeros.
  auto noPage = Make("<< /Subtype /Squiggly /QuadPoints [0 0 0 0 0 0 0 0] >>", false);
  EXPECT_THROW(As<TvnPDMarkUpAnnot>(noPage)->SetQuadPoints(1, 1, 1, 1, 1, 1, 1, 1),
               PDModelException::ExBadAnnotation);
  EXPECT_EQ(noPage.Entry("QuadPoints"), "[ 0 0 0 0 0 0 0 0 ]");
  // A mark-up built from maStrikeOut reports annotStrikeOut and has no dictionary, so the values
  // are only kept. 8.1234567 comes back rounded to six decimal places.
  TvnPDMarkUpAnnot strike(TvnMarkUpType::maStrikeOut);
  EXPECT_EQ(strike.GetAnnotType(), TvnPDAnnotType::annotStrikeOut);
  strike.SetQuadPoints(1, 2, 3, 4, 5, 6, 7, 8.1234567);
  EXPECT_EQ(strike.GetQuadPoints(), "1,2,3,4,5,6,7,8.123457");
}

// GetInkList ignores the dictionary's /InkList, and SetInkList changes only the kept text, leaving
// the nested array as loaded.
TEST(InkAnnot, KeptList) {
  auto m = Make("<< /Subtype /Ink /InkList [[1 2 3 4]] >>");
  auto* ink = As<TvnPDInkAnnot>(m);
  EXPECT_EQ(ink->GetInkList(), "");
  ink->SetInkList("1,2,3,4");
  EXPECT_EQ(ink->GetInkList(), "1,2,3,4");
  EXPECT_EQ(m.Entry("InkList"), "[ [ 1 2 3 4 ] ]");
}
