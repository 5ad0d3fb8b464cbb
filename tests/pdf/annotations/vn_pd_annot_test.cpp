// The annotation base: which object a dictionary makes, and the common
// properties read from and written into the dictionary.
#include "pdf/annotations/vn_pd_annot.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/graphics/pd_model_exception.h"
#include "pdf/graphics/vn_pd_date.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_string.h"
#include "tests/pdf/annotations/annot_test_util.h"
#include "tests/pdf/content/recording_device.h"

using annottest::Make;

TEST(Annot, MakeAnnotByKindName) {
  struct Case {
    std::string Subtype;  // "" for none
    bool Made;
    TvnPDAnnotType Type;
  };
  const std::vector<Case> cases = {
      {"Line", true, TvnPDAnnotType::annotLine},          {"PolyLine", true, TvnPDAnnotType::annotPolyLine},
      {"Polygon", true, TvnPDAnnotType::annotPolygon},    {"Square", true, TvnPDAnnotType::annotSquare},
      {"Circle", true, TvnPDAnnotType::annotCircle},      {"Text", true, TvnPDAnnotType::annotText},
      {"Link", true, TvnPDAnnotType::annotLink},          {"FreeText", true, TvnPDAnnotType::annotFreeText},
      {"Ink", true, TvnPDAnnotType::annotInk},            {"Stamp", true, TvnPDAnnotType::annotStamp},
      {"Caret", true, TvnPDAnnotType::annotCaret},        {"Highlight", true, TvnPDAnnotType::annotHighlight},
      {"Underline", true, TvnPDAnnotType::annotUnderline}, {"Squiggly", true, TvnPDAnnotType::annotSquiggly},
      {"StrikeOut", true, TvnPDAnnotType::annotStrikeOut}, {"FileAttachment", true, TvnPDAnnotType::annotFileAttachment},
      {"Sound", true, TvnPDAnnotType::annotSound},        {"Movie", true, TvnPDAnnotType::annotMovie},
      {"Screen", true, TvnPDAnnotType::annotScreen},      {"Popup", true, TvnPDAnnotType::annotPopup},
      // Not made: widgets of a document without form fields, kinds
      // outside the table, names in another case.
      {"Widget", false, {}},    {"", false, {}},        {"Watermark", false, {}}, {"3D", false, {}},
      {"RichMedia", false, {}}, {"PrinterMark", false, {}}, {"line", false, {}},  {"TEXT", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Subtype);
    auto m = Make("<< /Type /Annot " + (c.Subtype.empty() ? std::string() : "/Subtype /" + c.Subtype) +
                  " /Rect [0 0 10 10] >>");
    ASSERT_EQ(static_cast<bool>(m.Made), c.Made);
    if (!c.Made) continue;
    EXPECT_NE(m.Made.Owned, nullptr);  // a kind object is the caller's
    EXPECT_EQ(m.Made.Lent, nullptr);
    EXPECT_EQ(m.Get()->GetAnnotType(), c.Type);
  }
}

// A widget is the catalog's form field, lent and re-parented; a widget the
// field tree does not reach gives nothing.
TEST(Annot, MakeAnnotGivesTheFieldOfAWidget) {
  const std::string pdf = pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 6 0 R 8 0 R 9 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 10 100 30] >>",
      "<< /Fields [4 0 R 7 0 R 9 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [10 40 100 60] >>",
      "<< /FT /Tx /T (parent) /Kids [6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Rect [10 70 100 90] >>",
      "<< /Type /Annot /FT /Btn /T (check) /Rect [10 100 30 120] >>",
  });
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdf)));
  TvnPDPage* page = doc.GetPage(1);
  auto* annots = static_cast<TvnPDArray*>(page->GetDict()->LookUp("Annots"));
  struct Case {
    size_t Index;
    const char* Name;  // nullptr: nothing made
  } cases[] = {{0, "name"}, {1, "parent"}, {2, nullptr}, {3, "check"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Index);
    TvnPDMadeAnnot made = TvnPDAnnot::MakeAnnot(&doc, page, annots->Get(c.Index));
    EXPECT_EQ(made.Owned, nullptr);  // a field is never the caller's
    if (!c.Name) {
      EXPECT_FALSE(made);
      continue;
    }
    auto* field = dynamic_cast<TvnPDFormField*>(made.Lent);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetFullQualifiedName(), c.Name);
    EXPECT_EQ(field->ParentElement(), page);
    EXPECT_EQ(field, doc.GetFormFieldByRef(annots->Get(c.Index)));
    // The same field each time.
    EXPECT_EQ(TvnPDAnnot::MakeAnnot(&doc, nullptr, annots->Get(c.Index)).Lent, field);
  }
  // Without a document to ask, a widget gives nothing.
  EXPECT_FALSE(TvnPDAnnot::MakeAnnot(nullptr, page, annots->Get(0)));
  // The page's list holds the three fields, not the stray widget.
  ASSERT_NE(page->GetAnnots(), nullptr);
  EXPECT_EQ(page->GetAnnots()->size(), 3u);
}

TEST(Annot, MakeAnnotRefusesWhatIsNoAnnotation) {
  auto m = Make("<< /Subtype 12 >>");
  EXPECT_FALSE(m.Made);
  EXPECT_FALSE(TvnPDAnnot::MakeAnnot(m.Doc.get(), nullptr, nullptr));
  TvnPDInteger i(3);
  EXPECT_FALSE(TvnPDAnnot::MakeAnnot(m.Doc.get(), nullptr, &i));
}

TEST(Annot, AnnotTypeReadsSubtypeEveryTime) {
  auto m = Make("<< /Subtype /Stamp >>");
  TvnPDAnnot* a = m.Get();
  a->SetAnnotType(TvnPDAnnotType::annotInk);  // the cached kind only
  EXPECT_EQ(a->GetAnnotType(), TvnPDAnnotType::annotStamp);
  EXPECT_EQ(m.Entry("Subtype"), "/Stamp");
  // A name outside the table leaves the cached kind.
  m.Dict()->SetKeyValue("Subtype", std::make_unique<TvnPDName>("Watermark"));
  EXPECT_EQ(a->GetAnnotType(), TvnPDAnnotType::annotWatermark);
  m.Dict()->SetKeyValue("Subtype", std::make_unique<TvnPDName>("RichMedia"));
  EXPECT_EQ(a->GetAnnotType(), TvnPDAnnotType::annotWatermark);
}

TEST(Annot, ConstructorsAndDefaults) {
  // Over a dictionary: text, free text, ink and markup run the base's
  // constructor (opacity 100); the others store the references only.
  struct Case {
    const char* Subtype;
    double Opacity;
  };
  for (const Case& c : std::vector<Case>{{"Text", 100}, {"FreeText", 100}, {"Ink", 100}, {"Highlight", 100},
                                         {"StrikeOut", 100}, {"Line", 0}, {"Square", 0}, {"Link", 0},
                                         {"Stamp", 0}, {"Caret", 0}, {"FileAttachment", 0}, {"Popup", 0}}) {
    SCOPED_TRACE(c.Subtype);
    auto m = Make(std::string("<< /Subtype /") + c.Subtype + " >>");
    EXPECT_EQ(m.Get()->GetOpacity(), c.Opacity);
    EXPECT_EQ(m.Get()->GetBorderWidth(), 0);
  }
  TvnPDTextAnnot fresh;
  EXPECT_EQ(fresh.GetOpacity(), 0);
  EXPECT_EQ(fresh.GetBorderWidth(), 1.0);
  ASSERT_NE(fresh.GetRect(), nullptr);
  EXPECT_EQ(fresh.GetRect()->Left(), -1);
  EXPECT_EQ(fresh.GetRect()->Bottom(), -1);
  EXPECT_EQ(fresh.GetColor().ColorSpace, TvnPDColorSpaceType::Transparent);
  EXPECT_EQ(fresh.GetFlags(), TvnPDAnnotFlags{});
}

TEST(Annot, Flags) {
  using F = TvnPDAnnotFlag;
  struct Case {
    const char* F;
    TvnPDAnnotFlags Want;
  };
  const std::vector<Case> cases = {{"4", {F::afPrint}},
                                   {"516", {F::afPrint, F::afLockedContents}},
                                   {"1028", {F::afPrint}},
                                   {"1024", {}},
                                   {"(4)", {}},
                                   {"-1", {F::afInvisible, F::afHidden, F::afPrint, F::afNoZoom, F::afNoRotate,
                                           F::afNoView, F::afReadOnly, F::afLocked, F::afToggleNoView,
                                           F::afLockedContents}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.F);
    auto m = Make(std::string("<< /Subtype /Text /F ") + c.F + " >>");
    EXPECT_EQ(m.Get()->GetFlags().Bits(), c.Want.Bits());
  }
  auto m = Make("<< /Subtype /Text >>");
  m.Get()->SetFlags({F::afHidden, F::afPrint});
  EXPECT_EQ(m.Entry("F"), "6");
  auto wrongKind = Make("<< /Subtype /Text /F /Print >>");
  wrongKind.Get()->SetFlags({F::afPrint});
  EXPECT_EQ(wrongKind.Entry("F"), "4");
}

TEST(Annot, RectIsTopDown) {
  auto m = Make("<< /Subtype /Square /P 3 0 R /Rect [10 20 110 70] >>");
  TvnPDRect* r = m.Get()->GetRect();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Left(), 10);
  EXPECT_EQ(r->Top(), 772);
  EXPECT_EQ(r->Right(), 110);
  EXPECT_EQ(r->Bottom(), 722);
  m.Get()->SetRect(TvnPDRect(10, 100, 110, 50));
  EXPECT_EQ(m.Entry("Rect"), "[ 10 692 110 742 ]");
  // Until one of its values is -1 the rectangle set is what Rect answers.
  r = m.Get()->GetRect();
  EXPECT_EQ(r->Top(), 692);
}

TEST(Annot, RectSetBeforeReadReachesTheDictionary) {
  auto m = Make("<< /Subtype /Square /Rect [1 2 3 4] >>");
  m.Get()->SetRect(TvnPDRect(10, 100, 110, 50));
  EXPECT_EQ(m.Entry("Rect"), "[ 10 692 110 742 ]");
  auto none = Make("<< /Subtype /Square >>");
  none.Get()->SetRect(TvnPDRect(10, 100, 110, 50));
  EXPECT_EQ(none.Entry("Rect"), "[ 10 692 110 742 ]");
  // Without a page the values go in as they are.
  auto noPage = Make("<< /Subtype /Square /Rect [0 0 0 0] >>", false);
  noPage.Get()->SetRect(TvnPDRect(1, 2, 3, 4));
  EXPECT_EQ(noPage.Entry("Rect"), "[ 1 2 3 4 ]");
  TvnPDTextAnnot fresh;
  fresh.SetRect(TvnPDRect(5, 6, 7, 8));
  EXPECT_EQ(fresh.GetRect()->Top(), 6);
}

TEST(Annot, RectWithoutPageOrArray) {
  // No page: H is 0.
  auto noPage = Make("<< /Subtype /Square /Rect [10 20 110 70] >>", false);
  ASSERT_NE(noPage.Get()->GetRect(), nullptr);
  EXPECT_EQ(noPage.Get()->GetRect()->Top(), -20);
  // A "Rect" that is no array leaves no rectangle; neither does a short one
  // crash.
  auto notArray = Make("<< /Subtype /Square /Rect 5 >>");
  EXPECT_EQ(notArray.Get()->GetRect(), nullptr);
  auto shortArray = Make("<< /Subtype /Square /Rect [1] >>");
  ASSERT_NE(shortArray.Get()->GetRect(), nullptr);
  EXPECT_EQ(shortArray.Get()->GetRect()->Left(), 1);
  EXPECT_EQ(shortArray.Get()->GetRect()->Top(), 792);
}

TEST(Annot, RectFromKidsOnThisPage) {
  // Object 5: another page; kids 6 (other page), 7 (this page), 8 (no P).
  const std::vector<std::string> extra = {"<< /Type /Page >>", "<< /P 5 0 R /Rect [1 1 2 2] >>",
                                          "<< /P 3 0 R /Rect [5 10 15 20] >>", "<< /Rect [7 7 8 8] >>"};
  // The walk runs from the last kid: one without "P" counts.
  auto m = Make("<< /Subtype /Text /P 3 0 R /Kids [6 0 R 7 0 R 8 0 R] >>", true, extra);
  ASSERT_NE(m.Get()->GetRect(), nullptr);
  EXPECT_EQ(m.Get()->GetRect()->Left(), 7);
  auto onPage = Make("<< /Subtype /Text /P 3 0 R /Kids [6 0 R 7 0 R] >>", true, extra);
  ASSERT_NE(onPage.Get()->GetRect(), nullptr);
  EXPECT_EQ(onPage.Get()->GetRect()->Left(), 5);
  EXPECT_EQ(onPage.Get()->GetRect()->Top(), 782);
  // Kids on other pages only: no rectangle.
  auto other = Make("<< /Subtype /Text /P 3 0 R /Kids [6 0 R 6 0 R] >>", true, extra);
  EXPECT_EQ(other.Get()->GetRect(), nullptr);
}

TEST(Annot, TextEntries) {
  auto m = Make("<< /Subtype /Text /Contents <FEFF00480069> /NM (n1) /Title (T) /M (D:20240102030405) >>");
  TvnPDAnnot* a = m.Get();
  EXPECT_EQ(a->GetContents(), "Hi");
  EXPECT_EQ(a->GetName(), "n1");
  EXPECT_EQ(a->GetTitle(), "T");
  ASSERT_NE(a->GetDate(), nullptr);
  EXPECT_EQ(a->GetDate()->Year(), 2024);
  EXPECT_EQ(a->GetDate()->Seconds(), 5);
  // An existing string keeps its form; the title is written as a literal
  // and leaves "NM" alone.
  a->SetContents("Yo");
  EXPECT_EQ(m.Entry("Contents"), "<FEFF0059006F>");
  a->SetName("n2");
  EXPECT_EQ(m.Entry("NM"), "(n2)");
  a->SetTitle("New");
  EXPECT_EQ(m.Entry("Title"), "(New)");
  EXPECT_EQ(m.Entry("NM"), "(n2)");
  EXPECT_EQ(a->GetContents(), "Yo");
}

// Text strings without a byte-order mark are PDFDocEncoding, as every
// reader takes them: read into the model's code page (Windows-1252), and
// written from it as PDFDocEncoding (UTF-16BE behind FE FF when a
// character has no code there).
TEST(Annot, TextStringsArePDFDocEncoding) {
  // PDFDocEncoding 0x84 is the em dash, 0xA0 the euro sign.
  auto m = Make("<< /Subtype /Text /Contents (\\204 5\\240) /NM (n1) >>");
  TvnPDAnnot* a = m.Get();
  EXPECT_EQ(a->GetContents(), "\x97 5\x80");
  // "Price – 5€ “ok”" in Windows-1252.
  const std::string price = "Price \x96 5\x80 \x93ok\x94";
  a->SetName(price);
  const auto* nm = static_cast<const TvnPDString*>(m.Dict()->LookUp("NM"));
  ASSERT_NE(nm, nullptr);
  EXPECT_EQ(nm->GetString(), "Price \x85 5\xA0 \x8Dok\x8E");
  EXPECT_EQ(vnMethods::TextStringToWide(nm->GetString()), u"Price \u2013 5\u20AC \u201Cok\u201D");
  EXPECT_EQ(a->GetName(), price);
  // A literal holding UTF-16BE behind its mark is left for the component to
  // widen.
  auto wide = Make("<< /Subtype /Text /Contents (\\376\\377N-\\000A) >>");
  EXPECT_EQ(wide.Get()->GetContents(), std::string("\xFE\xFFN-\0A", 6));
}

TEST(Annot, NewTextEntriesAndWrongKinds) {
  auto m = Make("<< /Subtype /Text /Contents 12 /NM /Name >>");
  TvnPDAnnot* a = m.Get();
  EXPECT_EQ(a->GetContents(), "");
  a->SetContents("A");
  EXPECT_EQ(m.Entry("Contents"), "<FEFF0041>");
  a->SetName("B");
  EXPECT_EQ(m.Entry("NM"), "<FEFF0042>");
  a->SetTitle("C");
  EXPECT_EQ(m.Entry("Title"), "(C)");
  // Each key stands once.
  EXPECT_EQ(m.Written().find("/Contents"), m.Written().rfind("/Contents"));

  auto badTitle = Make("<< /Subtype /Text /Title 5 >>");
  EXPECT_THROW(badTitle.Get()->GetTitle(), PDModelException::ExBadAnnotation);
  badTitle.Get()->SetTitle("ok");
  EXPECT_EQ(badTitle.Entry("Title"), "(ok)");
  EXPECT_EQ(badTitle.Get()->GetTitle(), "ok");
  // The title is read as it stands: a hex form is not decoded.
  auto hexTitle = Make("<< /Subtype /Text /Title <414243> >>");
  EXPECT_EQ(hexTitle.Get()->GetTitle(), "414243");
}

TEST(Annot, Color) {
  struct Case {
    const char* C;
    TvnPDColorSpaceType Space;
    double R, G, B;
  };
  const std::vector<Case> cases = {
      {"[1 0 0.5]", TvnPDColorSpaceType::DeviceRGB, 1, 0, 0.5},
      {"[0.25]", TvnPDColorSpaceType::DeviceRGB, 0.25, 0, 0},  // short: the rest stays
      {"[/X 1 (y)]", TvnPDColorSpaceType::DeviceRGB, 0, 1, 0},
      {"7", TvnPDColorSpaceType::Transparent, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.C);
    auto m = Make(std::string("<< /Subtype /Text /C ") + c.C + " >>");
    const TvnPDColorValue& v = m.Get()->GetColor();
    EXPECT_EQ(v.ColorSpace, c.Space);
    EXPECT_EQ(v.Value[0], c.R);
    EXPECT_EQ(v.Value[1], c.G);
    EXPECT_EQ(v.Value[2], c.B);
  }
  TvnPDColorValue red{TvnPDColorSpaceType::DeviceRGB, {1, 0, 0, 0}};
  auto none = Make("<< /Subtype /Text >>");
  none.Get()->SetColor(red);
  EXPECT_EQ(none.Entry("C"), "[ 1 0 0 ]");
  auto shortC = Make("<< /Subtype /Text /C [0.5] >>");
  shortC.Get()->SetColor(red);
  EXPECT_EQ(shortC.Entry("C"), "[ 1 0 0 ]");
  // A longer array keeps its order: the third element is replaced in place.
  auto cmyk = Make("<< /Subtype /Text /C [0 1 2 3] >>");
  cmyk.Get()->SetColor(red);
  EXPECT_EQ(cmyk.Entry("C"), "[ 1 0 0 3 ]");
}

TEST(Annot, BorderStyleAndWidth) {
  struct Case {
    const char* BS;
    TvnAnnotBorderStyle Style;
    double Width;
  };
  const std::vector<Case> cases = {
      {"<< /S /D /W 2 >>", TvnAnnotBorderStyle::absDashed, 2},
      {"<< /S /U /W 1.5 >>", TvnAnnotBorderStyle::absUnderline, 1.5},
      {"<< /W 2 >>", TvnAnnotBorderStyle::absSolid, 2},
      {"<< /S /Q /W /X >>", TvnAnnotBorderStyle::absSolid, 0},
      {"3", TvnAnnotBorderStyle::absSolid, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.BS);
    auto m = Make(std::string("<< /Subtype /Square /BS ") + c.BS + " >>");
    EXPECT_EQ(m.Get()->GetBorderStyle(), c.Style);
    EXPECT_EQ(m.Get()->GetBorderWidth(), c.Width);
  }
  auto none = Make("<< /Subtype /Square >>");
  none.Get()->SetBorderStyle(TvnAnnotBorderStyle::absBeveled);
  EXPECT_EQ(none.Entry("BS"), "<</S /B >>");
  none.Get()->SetBorderWidth(3);
  EXPECT_EQ(none.Entry("BS"), "<</S /B /W 3 >>");
  // An "S" of another kind is replaced by the name.
  auto wrong = Make("<< /Subtype /Square /BS << /S 4 /W 2 >> >>");
  wrong.Get()->SetBorderStyle(TvnAnnotBorderStyle::absInset);
  wrong.Get()->SetBorderWidth(2.5);
  EXPECT_EQ(wrong.Entry("BS"), "<</S /I /W 2.5 >>");
  EXPECT_EQ(wrong.Get()->GetBorderStyle(), TvnAnnotBorderStyle::absInset);
}

TEST(Annot, RotateOpacityAndOC) {
  auto m = Make("<< /Subtype /Text /Rotate 90 /OC << /Type /OCG /Name (L) >> >>");
  EXPECT_EQ(m.Get()->GetRotate(), 90);
  m.Get()->SetRotate(180);
  EXPECT_EQ(m.Entry("Rotate"), "180");
  EXPECT_NE(m.Get()->GetOCMDL(), nullptr);
  EXPECT_FALSE(m.Get()->IsCurrentlyVisible(nullptr));
  const std::string before = m.Written();
  m.Get()->RemoveOCMD();
  EXPECT_EQ(m.Written(), before);
  auto badOC = Make("<< /Subtype /Text /OC 5 >>");
  EXPECT_THROW(badOC.Get()->GetOCMDL(), PDModelException::ExBadAnnotation);
  auto noOC = Make("<< /Subtype /Text >>");
  EXPECT_EQ(noOC.Get()->GetOCMDL(), nullptr);
}

TEST(Annot, PageFromPOrParent) {
  auto withP = Make("<< /Subtype /Text /P 3 0 R >>", false);
  EXPECT_EQ(withP.Get()->GetPage(), withP.Doc->GetPage(1));
  auto fromParent = Make("<< /Subtype /Text >>", true);
  EXPECT_EQ(fromParent.Get()->GetPage(), fromParent.Doc->GetPage(1));
  auto none = Make("<< /Subtype /Text >>", false);
  EXPECT_EQ(none.Get()->GetPage(), nullptr);
}

TEST(Annot, IsValid) {
  EXPECT_TRUE(Make("<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>").Get()->IsValid());
  EXPECT_FALSE(Make("<< /Subtype /Text /Rect [0 0 1 1] >>").Get()->IsValid());
  EXPECT_FALSE(Make("<< /Type /Annot /Subtype /Text >>").Get()->IsValid());
}

TEST(Annot, ActionsAndUpdate) {
  auto m = Make("<< /Subtype /Text /A << /S /URI /URI (http://x) >> >>");
  EXPECT_EQ(m.Get()->GetActions().size(), 1u);
  auto none = Make("<< /Subtype /Text >>");
  EXPECT_TRUE(none.Get()->GetActions().empty());
  // Update points "Parent" at the parent element's object (the page, 3).
  m.Get()->Update();
  TvnPDBaseObject* parent = m.Dict()->LookupRefObj("Parent");
  ASSERT_NE(parent, nullptr);
  EXPECT_TRUE(parent->IsIndirectRef());
  EXPECT_EQ(parent->GetObjNumber(), 3u);
}

TEST(Annot, DisplayDrawsTheNormalAppearanceAsAPage) {
  auto m = Make("<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 5 0 R >> >>", true,
                {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 14 >>\nstream\n0 0 10 10 re f\nendstream"});
  TRecordingDevice dev;
  m.Get()->Display(&dev, 72, 72);
  ASSERT_GE(dev.Log.size(), 3u);
  EXPECT_EQ(dev.Log.front(), "StartPage 1");
  EXPECT_EQ(dev.Log[1].rfind("DrawForm", 0), 0u);
  EXPECT_EQ(dev.Log.back(), "EndPage");
  auto none = Make("<< /Subtype /Square /Rect [0 0 10 10] >>");
  TRecordingDevice quiet;
  none.Get()->Display(&quiet, 72, 72);
  EXPECT_TRUE(quiet.Log.empty());
}
