// The page's annotation API: the dictionaries and appearances written for
// new annotations, action dictionaries, embedded files, the annotation and
// attachment lists, removal, page actions, and the document's font list
// and embedding of used TrueType fonts.
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_caret_annot.h"
#include "pdf/annotations/vn_pd_circle_annot.h"
#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/annotations/vn_pd_free_text_annot.h"
#include "pdf/annotations/vn_pd_ink_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/annotations/vn_pd_mark_up_annot.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/command_support.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"
#include "tests/tools/render_metric.h"
#include "tests/tools/render_page.h"
#include "tests/pdf/document/document_test_util.h"

namespace fs = std::filesystem;
using pdftest::BuildPdf;
using pdftest::Written;

namespace {

// Three pages 612 x 792; page 1 carries APage1Extra in its dictionary.
std::string ThreePages(const std::string& APage1Extra = "", const std::vector<std::string>& AMore = {}) {
  // Objects are listed in file order: catalog 1, page tree 2, pages 3 to 5. Any AMore objects
  // follow, so the first one becomes object 6, which is what the "6 0 R" references in the cases
  // below point to.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R " + APage1Extra + " >>", "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>"};
  objs.insert(objs.end(), AMore.begin(), AMore.end());
  // BuildPdf turns the object list into a complete file; the tests hand that text to Load to get a
  // document.
  return BuildPdf(objs);
}

using documenttest::Load;
using documenttest::Saved;

// Gives null when the page has no "Annots" entry or when that entry is no array. Callers use that
// to tell "never made" apart from "made".
TvnPDArray* AnnotsOf(TvnPDPage& APage) { return dynamic_cast<TvnPDArray*>(APage.GetDict()->LookUp("Annots")); }

// The dictionary of the last annotation of the page's "Annots".
TvnPDDictionary& LastAnnot(TvnPDPage& APage) {
  // Records a test failure when "Annots" is missing; the element cast below still relies on the
  // array being there.
  TvnPDArray* a = AnnotsOf(APage);
  EXPECT_NE(a, nullptr);
  // The newest annotation is taken from the end, because InsertAnnotation appends to the array.
  return *dynamic_cast<TvnPDDictionary*>(a->Get(a->GetLength() - 1));
}

// An object as written, without the blanks the writer puts inside
// brackets and the objects it writes ahead of a reference.
std::string Text(TvnPDBaseObject& AObject) {
  std::string s = Written(AObject);
  // The writer puts referenced objects ahead of the one asked for, each closed by "endobj\r\n".
  // Cutting up to the last such marker leaves only the object itself.
  const size_t ahead = s.rfind("endobj\r\n");
  // 8 is the length of "endobj\r\n", so the cut starts right after the marker.
  if (ahead != std::string::npos) s.erase(0, ahead + 8);
  // Only the blanks inside "[ ... ]" and the blank before ">>" are removed. For example "[ 1 2 ]"
  // becomes "[1 2]", so expected strings can be written compactly.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"[ ", "["}, {" ]", "]"}, {" >>", ">>"}}) {
    // The search restarts at the replaced position, so neighbouring matches such as "[ [ " are all
    // caught.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p)) s.replace(p, from.size(), to);
  }
  return s;
}

std::string Entry(TvnPDDictionary& ADict, const char* AKey) {
  // LookupRefObj follows an indirect reference, so a value stored as "n 0 R" is compared by its
  // content. An absent key shows as "(none)".
  TvnPDBaseObject* o = ADict.LookupRefObj(AKey);
  return o ? Text(*o) : "(none)";
}

// The content of the annotation's normal appearance.
std::string AppearanceOf(TvnPDDictionary& AAnnot) {
  // Either cast gives null when the entry is missing or has another type, and that also ends as
  // "(none)".
  auto* ap = dynamic_cast<TvnPDDictionary*>(AAnnot.LookUp("AP"));
  auto* n = ap ? dynamic_cast<TvnPDStream*>(ap->LookUp("N")) : nullptr;
  if (!n) return "(none)";
  std::string s;
  // The read position is rewound first, so the whole content is returned even if the stream was
  // read before.
  n->GetStream()->Reset();
  n->GetStream()->ReadAll(s);
  return s;
}

// Fills the properties every kind shares.
void Common(TvnPDAnnot& A, double L, double T, double R, double B) {
  // The rect is given as left, top, right, bottom in top-left page coordinates. The annotation
  // writer flips it to PDF's bottom-up space using the page height.
  A.SetRect(TvnPDRect(L, T, R, B));
  // Blue stroke colour, which is why the read-back test checks component 2 of the colour.
  A.SetColor({TvnPDColorSpaceType::DeviceRGB, {0, 0, 1, 0}});
  A.SetOpacity(1);
}

}  // namespace

// Each case builds one annotation kind, inserts it on page 1 of a fresh document and compares one
// written key. It also checks that "Type" is "/Annot" and that no key appears twice.
TEST(PageAnnots, CommonKeysAndKindEntriesTakeTopLeftValues) {
  struct Case {
    const char* Name;
    std::unique_ptr<TvnPDAnnot> (*Make)();
    const char* Key;
    const char* Expected;
  };
  const Case cases[] = {
      {"square rect",
       [] {
         auto a = std::make_unique<TvnPDSquareAnnot>();
         // The page is 792 high, so tops and bottoms become 792 - y: 100 gives 692 and 150 gives
         // 642. Left and right stay as given.
         Common(*a, 100, 100, 200, 150);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "Rect", "[100 692 200 642]"},
      {"line end points",
       [] {
         auto a = std::make_unique<TvnPDLineAnnot>();
         // The line's end points are flipped like the rect: (10,20) becomes (10,772) and (110,120)
         // becomes (110,672).
         Common(*a, 10, 20, 110, 120);
         a->SetX1(10);
         a->SetY1(20);
         a->SetX2(110);
         a->SetY2(120);
         a->SetLineEndingStyle(TvnLineStyle::laOpenArrow);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "L", "[10 772 110 672]"},
      {"line endings",
       [] {
         auto a = std::make_unique<TvnPDLineAnnot>();
         // Only the beginning style is set, so the ending side is written as its default "/None".
         a->SetLineBeginningStyle(TvnLineStyle::laSlash);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "LE", "[/Slash /None]"},
      {"polygon vertices",
       [] {
         auto a = std::make_unique<TvnPDPolygonAnnot>();
         // Vertices are comma-separated x,y pairs, and each y is flipped: 20, 40, 60 become 772,
         // 752, 732.
         a->SetVertices("10,20,30,40,50,60");
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "Vertices", "[10 772 30 752 50 732]"},
      {"print and no zoom",
       [] {
         auto a = std::make_unique<TvnPDTextAnnot>();
         // These are the standard annotation flag bits Print (4) and NoZoom (8), so "F" is 4 + 8 =
         // 12.
         a->SetFlags({TvnPDAnnotFlag::afPrint, TvnPDAnnotFlag::afNoZoom});
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "F", "12"},
      {"all ten flags",
       [] {
         auto a = std::make_unique<TvnPDTextAnnot>();
         // All sixteen low bits are set, but only the ten lowest reach "F", giving 2^10 - 1 =
         // 1023.
         a->SetFlags(TvnPDAnnotFlags::FromBits(0xFFFF));
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "F", "1023"},
      {"dashed border",
       [] {
         auto a = std::make_unique<TvnPDCaretAnnot>();
         // A dashed border style writes a border style dictionary with a "[3 2]" dash pattern and
         // the width set here.
         a->SetBorderStyle(TvnAnnotBorderStyle::absDashed);
         a->SetBorderWidth(2);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "BS", "<</D [3 2] /Type /Border /S /D /W 2>>"},
      {"caret paragraph",
       [] {
         auto a = std::make_unique<TvnPDCaretAnnot>();
         a->SetCaretSymbol(TvnCaretSymbol::csParagraph);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "Sy", "/P"},
      {"cloudy circle",
       [] {
         auto a = std::make_unique<TvnPDCircleAnnot>();
         // A cloudy border gives a border effect dictionary with style /C and the intensity as
         // "I".
         a->SetIsCloudy(true);
         a->SetIntensity(2);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "BE", "<</S /C /I 2>>"},
      {"transparent interior",
       [] {
         auto a = std::make_unique<TvnPDSquareAnnot>();
         // A transparent interior leaves the interior colour key out altogether.
         a->SetTransparantInterior(true);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "IC", "(none)"},
      {"ink path",
       [] {
         auto a = std::make_unique<TvnPDInkAnnot>();
         // An ink list is written as an array of paths; here one path with (1,2) and (3.5,4)
         // flipped to 790 and 788.
         a->SetInkList("1,2,3.5,4");
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "InkList", "[[1 790 3.5 788]]"},
      {"strike-out quad",
       [] {
         // The mark-up type chosen at construction becomes the subtype name.
         auto a = std::make_unique<TvnPDMarkUpAnnot>(TvnMarkUpType::maStrikeOut);
         a->SetQuadPoints(1, 2, 3, 4, 5, 6, 7, 8);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "Subtype", "/StrikeOut"},
      {"free-text style",
       [] {
         auto a = std::make_unique<TvnPDFreeTextAnnot>();
         // The alignment and the font end up in one default-style string together with the text
         // colour taken from the font.
         a->SetTextAllign(TvnFreeTextAllign::ftCentered);
         *a->GetFont() = vnFont::TvnFont("Arial", 12, vnFont::fsItalic, 0x0000FF);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "DS", "(font:italic normal 12pt Arial;text-align:center;color:#FF0000)"},
      {"free-text system colour",
       [] {
         auto a = std::make_unique<TvnPDFreeTextAnnot>();
         *a->GetFont() = vnFont::TvnFont("Arial", 9, vnFont::fsBold, 0xFF000018);  // info background
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "DS", "(font:normal bold 9pt Arial;text-align:left;color:#FFFFE1)"},
      {"link highlight",
       [] {
         auto a = std::make_unique<TvnPDLinkAnnot>();
         a->SetHighLightType(TvnLinkHighlightType::lhPush);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "H", "/P"},
      {"opened note",
       [] {
         auto a = std::make_unique<TvnPDTextAnnot>();
         a->SetOpen(true);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "Open", "true"},
  };
  // Every case loads its own document, so the keys one case writes cannot leak into the next.
  for (const Case& c : cases) {
    auto doc = Load(ThreePages());
    TvnPDPage* page = doc->GetPage(1);
    std::unique_ptr<TvnPDAnnot> annot = c.Make();
    // The annotation object stays owned by the unique_ptr; the page writes a dictionary built from
    // its properties.
    page->InsertAnnotation(annot.get());
    TvnPDDictionary& d = LastAnnot(*page);
    EXPECT_EQ(Entry(d, c.Key), c.Expected) << c.Name;
    EXPECT_EQ(Entry(d, "Type"), "/Annot") << c.Name;
    // A key written twice by a kind (F, CA, T) is held once.
    for (size_t i = 0; i < d.GetLength(); ++i)
      for (size_t j = i + 1; j < d.GetLength(); ++j) EXPECT_NE(d.GetKey(i), d.GetKey(j)) << c.Name;
  }
}

// Pins the order of the keys a square with title, name and contents gets when inserted. That order
// follows the steps the writer takes, so a change to those steps shows up here.
TEST(PageAnnots, CommonKeysComeInOrder) {
  auto doc = Load(ThreePages());
  TvnPDSquareAnnot a;
  Common(a, 100, 100, 200, 150);
  a.SetTitle("t");
  a.SetName("n");
  a.SetContents("c");
  doc->GetPage(1)->InsertAnnotation(&a);
  TvnPDDictionary& d = LastAnnot(*doc->GetPage(1));
  std::string keys;
  for (size_t i = 0; i < d.GetLength(); ++i) keys += d.GetKey(i) + " ";
  // Title, name and contents become "T", "NM" and "Contents". Border, appearance, modification
  // time, interior colour and border effect follow after them.
  EXPECT_EQ(keys, "Subtype Rect C F CA Type T NM Contents BS AP M IC BE ");
  EXPECT_EQ(Entry(d, "Contents"), "(c)");
  // The modification time depends on when the test runs, so only its length is compared against a
  // string of the same "(D:" plus fourteen digits shape.
  const std::string m = Entry(d, "M");
  EXPECT_EQ(m.size(), std::string("(D:20260101000000)").size()) << m;
}

// Covers each state "Annots" can be in before an insert: absent, a reference to a single
// annotation, an array, or null. The expected length is what the array holds afterwards.
TEST(PageAnnots, AnnotsIsMadeOrGrown) {
  struct Case {
    const char* Page1;
    std::vector<std::string> More;
    size_t Length;
  };
  // Second case: "Annots" points to one annotation dictionary rather than an array; after the
  // insert the test finds an array of two. In the "null" case a fresh array of one is made.
  const Case cases[] = {
      {"", {}, 1},
      {"/Annots 6 0 R", {"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>"}, 2},
      {"/Annots [6 0 R]", {"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>"}, 2},
      {"/Annots null", {}, 1},
  };
  for (const Case& c : cases) {
    auto doc = Load(ThreePages(c.Page1, c.More));
    TvnPDPage* page = doc->GetPage(1);
    TvnPDRubberStampAnnot stamp;
    // The stamp is inserted with no properties set, so this test only looks at where the entry
    // goes.
    page->InsertAnnotation(&stamp);
    TvnPDArray* annots = AnnotsOf(*page);
    ASSERT_NE(annots, nullptr) << c.Page1;
    EXPECT_EQ(annots->GetLength(), c.Length) << c.Page1;
    // The new entry is an indirect reference, not an inline dictionary, so it gets its own object
    // when the file is saved.
    EXPECT_TRUE(annots->GetRefObj(c.Length - 1)->IsIndirectRef()) << c.Page1;
    ASSERT_NE(page->GetAnnots(), nullptr);
    EXPECT_EQ(page->GetAnnots()->size(), c.Length) << c.Page1;
    // The saved file reads back with every annotation.
    auto back = Load(Saved(*doc));
    // Saving and loading again shows that the grown array and the new object were both written.
    EXPECT_EQ(AnnotsOf(*back->GetPage(1))->GetLength(), c.Length) << c.Page1;
  }
}

// Compares the exact normal-appearance content per kind, blanks and line ends included, while a
// comma-decimal locale is active. The "Length" entry must equal the content size.
TEST(PageAnnots, AppearanceContentIsTheKindsDrawing) {
  struct Case {
    const char* Name;
    std::unique_ptr<TvnPDAnnot> (*Make)();
    const char* Content;
  };
  const Case cases[] = {
      {"square",
       [] {
         auto a = std::make_unique<TvnPDSquareAnnot>();
         // With a border width of 1, the box 100..200 by 642..692 is inset by 1 on every side: 101
         // 643, width 98, height 48. It is filled and stroked with "B".
         Common(*a, 100, 100, 200, 150);
         a->SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {1, 0, 0, 0}});
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "1 w 0 0 1 RG 1 0 0 rg 101 643 98 48 re B \r\n"},
      {"square grey",
       [] {
         auto a = std::make_unique<TvnPDSquareAnnot>();
         Common(*a, 100, 100, 200, 150);
         a->SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {0.5, 0.5, 0.5, 0}});
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "1 w 0 0 1 RG  1 g 101 643 98 48 re B \r\n"},
      {"dashed line",
       [] {
         auto a = std::make_unique<TvnPDLineAnnot>();
         // With width 2 each end point is moved inward by 2: (10,772) becomes (12,770) and
         // (110,672) becomes (108,674). Only the stroke colour is set, so the line shows red "RG".
         Common(*a, 10, 20, 110, 120);
         a->SetBorderStyle(TvnAnnotBorderStyle::absDashed);
         a->SetBorderWidth(2);
         a->SetColor({TvnPDColorSpaceType::DeviceRGB, {1, 0, 0, 0}});
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "2 w  [3 2] 0 d 1 0 0 RG  1 g 12 770 m 108 674 l S \r\n"},
      {"polygon",
       [] {
         auto a = std::make_unique<TvnPDPolygonAnnot>();
         Common(*a, 0, 0, 100, 100);
         // 1/3 is written with six decimals as 0.333333.
         a->SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {0, 0.25, 1.0 / 3, 0}});
         // Five numbers give two full pairs; the odd last one is dropped and the path is closed
         // with "h".
         a->SetVertices("10,20,30.5,40,50");
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "1 w 0 0 1 RG 0 0.25 0.333333 rg 10 772 m 30.5 752 l  h B "},
      {"polygon without vertices",
       [] {
         auto a = std::make_unique<TvnPDPolygonAnnot>();
         Common(*a, 0, 0, 100, 100);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "1 w 0 0 1 RG  1 g  h B "},
      {"polyline of one item",
       [] {
         auto a = std::make_unique<TvnPDPolyLineAnnot>();
         Common(*a, 0, 0, 100, 100);
         // A single number makes no point, so only the colour setup and the stroke operator are
         // left.
         a->SetVertices("10");
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "1 w 0 0 1 RG  1 g  S "},
      {"stamp",
       [] {
         auto a = std::make_unique<TvnPDRubberStampAnnot>();
         // Top 300 and bottom 380 become 492 and 412; inset by 1 that is a 148 x 78 box at
         // (101,413), crossed by its two diagonals.
         Common(*a, 100, 300, 250, 380);
         return std::unique_ptr<TvnPDAnnot>(std::move(a));
       },
       "1 w 0 0 1 RG 101 413 148 78 re S 101 413 m 249 491 l S 249 413  m 101 491 l S\r\n"},
      {"text", [] { return std::unique_ptr<TvnPDAnnot>(std::make_unique<TvnPDTextAnnot>()); }, "\r\n"},
      {"circle", [] { return std::unique_ptr<TvnPDAnnot>(std::make_unique<TvnPDCircleAnnot>()); }, "\r\n"},
      {"ink", [] { return std::unique_ptr<TvnPDAnnot>(std::make_unique<TvnPDInkAnnot>()); }, "\r\n"},
  };
  // Numbers use "." whatever the process locale says.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // A copy is kept because the string setlocale returns may be overwritten by the next setlocale
  // call.
  const std::string saved = old ? old : "C";
  // If this locale is not installed the call fails and the cases run under the current locale
  // instead.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const Case& c : cases) {
    auto doc = Load(ThreePages());
    std::unique_ptr<TvnPDAnnot> annot = c.Make();
    doc->GetPage(1)->InsertAnnotation(annot.get());
    TvnPDDictionary& d = LastAnnot(*doc->GetPage(1));
    EXPECT_EQ(AppearanceOf(d), c.Content) << c.Name;
    auto* ap = dynamic_cast<TvnPDDictionary*>(d.LookUp("AP"));
    auto* n = dynamic_cast<TvnPDStream*>(ap->LookUp("N"));
    // The stream's "Length" must match the content byte for byte, so the doubled blanks in the
    // expected strings count too.
    EXPECT_EQ(Entry(*n->GetDict(), "Length"), std::to_string(std::string(c.Content).size())) << c.Name;
  }
  // The locale is restored so later tests in the same process are not affected.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// The appearance form keeps the flipped rect as its BBox. The Matrix moves that box by
// (-100,-642), so it starts at the origin.
TEST(PageAnnots, AppearanceFrameMapsTheBoxToTheRect) {
  auto doc = Load(ThreePages());
  TvnPDSquareAnnot a;
  Common(a, 100, 100, 200, 150);
  doc->GetPage(1)->InsertAnnotation(&a);
  TvnPDDictionary& d = LastAnnot(*doc->GetPage(1));
  auto* n = dynamic_cast<TvnPDStream*>(dynamic_cast<TvnPDDictionary*>(d.LookUp("AP"))->LookUp("N"));
  ASSERT_NE(n, nullptr);
  // The BBox is written bottom-up: (100,642) to (200,692), unlike the rect's top-then-bottom
  // order.
  EXPECT_EQ(Entry(*n->GetDict(), "BBox"), "[100 642 200 692]");
  EXPECT_EQ(Entry(*n->GetDict(), "Matrix"), "[1 0 0 1 -100 -642]");
  EXPECT_EQ(Entry(*n->GetDict(), "FormType"), "1");
  EXPECT_EQ(Entry(*n->GetDict(), "Resources"), "<</ProcSet [/PDF]>>");
}

TEST(PageAnnots, ActionDictionaries) {
  auto doc = Load(ThreePages());
  TvnPDPage* page = doc->GetPage(1);
  // The object number of page 3 is read from the loaded file, so the expected "n 0 R" strings do
  // not hard-code it.
  const uint32_t page3 = doc->GetPage(3)->GetDict()->GetObjNumber();
  struct Case {
    const char* Name;
    std::unique_ptr<TvnPDAction> Action;
    std::string Expected;
  };
  std::vector<Case> cases;
  {
    // Rect left 100? No: left 50, top 100, right 300, bottom 200. Flipped, top 100 becomes 692 and
    // bottom 200 becomes 592, which gives the "/FitR 50 592 300 692" below.
    TvnPDRect r(50, 100, 300, 200);
    cases.push_back({"goto fitr",
                     std::make_unique<TvnPDGoToAction>(std::make_unique<TvnPDDestination>(
                         doc.get(), doc->GetPage(3), TvnPageDisplayOptions::FitRect, &r)),
                     "<</Type /Action /S /GoTo /D [" + std::to_string(page3) + " 0 R /FitR 50 592 300 692]>>"});
    // For FitZoom the destination is written as /XYZ with left 50 and flipped top 692, followed by
    // 300.
    cases.push_back({"goto xyz",
                     std::make_unique<TvnPDGoToAction>(std::make_unique<TvnPDDestination>(
                         doc.get(), doc->GetPage(3), TvnPageDisplayOptions::FitZoom, &r)),
                     "<</Type /Action /S /GoTo /D [" + std::to_string(page3) + " 0 R /XYZ 50 692 300]>>"});
    // With no display option the destination array is left empty.
    cases.push_back({"goto none",
                     std::make_unique<TvnPDGoToAction>(std::make_unique<TvnPDDestination>(
                         doc.get(), doc->GetPage(3), TvnPageDisplayOptions::None, &r)),
                     "<</Type /Action /S /GoTo /D []>>"});
    // No page is given for the remote destination; the page number set below is written in its
    // place as a plain number. FitH uses the flipped top 692.
    auto remote = std::make_unique<TvnPDGoToRemoteAction>(
        std::make_unique<TvnPDDestination>(doc.get(), nullptr, TvnPageDisplayOptions::FitHeight, &r));
    remote->SetFileName("b.pdf");
    remote->SetPageNum(2);
    remote->SetOpenInNewWindow(true);
    cases.push_back({"gotor", std::move(remote),
                     "<</Type /Action /S /GoToR /D [2 /FitH 692] /F (b.pdf) /NewWindow true>>"});
  }
  {
    auto launch = std::make_unique<TvnPDLaunchAction>();
    launch->SetApplicationToLaunch("app");
    // The print launch type shows up as "/O (print)" in a "Win" dictionary; the application name
    // appears both there and as "F".
    launch->SetLaunchActionType(ltPrint);
    cases.push_back({"launch print", std::move(launch),
                     "<</Type /Action /S /Launch /NewWindow false /Win <</F (app) /O (print)>> /F (app)>>"});
    auto uri = std::make_unique<TvnPDURIAction>("http://x/y");
    cases.push_back({"uri", std::move(uri), "<</Type /Action /S /URI /URI (http://x/y) /IsMap false>>"});
    auto submit = std::make_unique<TvnPDSubmitFormAction>();
    submit->SetURL("http://s");
    // The XML format is written as "Flags 32".
    submit->SetFormat(fsfXML);
    cases.push_back({"submit xml", std::move(submit), "<</Type /Action /S /SubmitForm /F (http://s) /Flags 32>>"});
    cases.push_back({"reset", std::make_unique<TvnPDResetFormAction>(),
                     "<</Type /Action /S /ResetForm /Flags 0>>"});
    auto js = std::make_unique<TvnPDJavaScriptAction>();
    // The parentheses in the script are escaped with backslashes, so the literal string stays
    // balanced when written.
    js->SetJavaScript("f(\"a)\")");
    cases.push_back({"javascript", std::move(js), "<</Type /Action /S /JavaScript /JS (f\\(\"a\\)\"\\))>>"});
  }
  for (Case& c : cases) {
    // MakeActionDict builds a new dictionary from the action without adding it to the page; the
    // caller owns the result.
    std::unique_ptr<TvnPDDictionary> d = page->MakeActionDict(c.Action.get());
    EXPECT_EQ(Text(*d), c.Expected) << c.Name;
    // The action keeps its values: the same action writes the same again.
    std::unique_ptr<TvnPDDictionary> again = page->MakeActionDict(c.Action.get());
    EXPECT_EQ(Text(*again), c.Expected) << c.Name;
  }
}

// Two annotations naming the same file must share one file specification. An unreadable file must
// throw and leave the page as it was.
TEST(PageAnnots, FileAttachmentsEmbedEachFileOnce) {
  // The process id keeps parallel runs from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("sv_page_annots_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "report.txt";
  // The explicit length keeps the NUL byte, which would otherwise end the literal. The other bytes
  // need escaping or are not text, so the read-back check below tests them byte for byte.
  const std::string bytes = std::string("line 1\r\n\0\xFF(x)\\", 15);
  std::ofstream(file, std::ios::binary) << bytes;

  // A document made over a base document has a list of file references (GetFileSpecList) as well.
  auto base = std::make_unique<TvnPDBaseDoc>();
  base->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(ThreePages())), "");
  // The document takes ownership of the base document it is built over.
  TvnPDDocument overBase(std::move(base));
  EXPECT_NE(overBase.GetFileSpecList(), nullptr);
  auto doc = Load(ThreePages());
  {
    TvnPDPage* page = doc->GetPage(1);
    // "missing" is declared here but only used at the end, after both good inserts.
    TvnPDFileAttachmentAnnot first, second, missing;
    for (auto* a : {&first, &second}) {
      Common(*a, 10, 10, 30, 30);
      a->SetFileName(file.string());
    }
    first.SetAuthor("Ann");
    first.SetSubject("Sub");
    page->InsertAnnotation(&first);
    page->InsertAnnotation(&second);
    ASSERT_EQ(page->GetAttachmentCount(), 2);
    TvnPDDictionary& d1 = *dynamic_cast<TvnPDDictionary*>(page->GetAttachment(0)->BaseObject());
    TvnPDDictionary& d2 = *dynamic_cast<TvnPDDictionary*>(page->GetAttachment(1)->BaseObject());
    // Both annotations point to the same file specification, so the bytes are embedded once.
    EXPECT_EQ(Entry(d1, "FS"), Entry(d2, "FS"));
    EXPECT_EQ(Entry(d1, "F"), "0");
    // Author and subject are written as hex text strings in UTF-16 with a byte order mark.
    EXPECT_EQ(Entry(d1, "T"), "<FEFF0041006E006E>");
    EXPECT_EQ(Entry(d1, "Subj"), "<FEFF005300750062>");
    EXPECT_EQ(Entry(d1, "C"), "[1 0 0]");  // the icon colour
    EXPECT_EQ(Entry(d1, "Name"), "/PushPin");
    auto* fileRef = dynamic_cast<TvnPDDictionary*>(d1.LookUp("FS"));
    ASSERT_NE(fileRef, nullptr);
    // Only the file's own name is stored, not the folder it was read from.
    EXPECT_EQ(Entry(*fileRef, "F"), "(report.txt)");
    EXPECT_EQ(Entry(*fileRef, "UF"), "(report.txt)");
    // The bytes come back unchanged.
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
    // SaveToStream returns the number of bytes written, which must equal the size of the original
    // file.
    EXPECT_EQ(page->GetAttachment(0)->SaveToStream(out.get()), bytes.size());
    EXPECT_EQ(out->GetMemStore()->Data(), bytes);
    // Indexes outside 0..count-1 give null rather than throwing.
    EXPECT_EQ(page->GetAttachment(2), nullptr);
    EXPECT_EQ(page->GetAttachment(-1), nullptr);

    // A file that cannot be read: an error, and "Annots" unchanged.
    Common(missing, 10, 10, 30, 30);
    missing.SetFileName((dir / "no such file").string());
    // The file is read before anything is added to the page, so the failed insert leaves "Annots"
    // at two entries.
    EXPECT_THROW(page->InsertAnnotation(&missing), PDBaseExceptions::ExFileOpenError);
    EXPECT_EQ(AnnotsOf(*page)->GetLength(), 2u);
  }
  // Cleanup runs only when no ASSERT above has ended the test early.
  fs::remove_all(dir);
}

TEST(PageAnnots, PointListsThatAreNoNumbersChangeNothing) {
  auto doc = Load(ThreePages());
  TvnPDPage* page = doc->GetPage(1);
  TvnPDInkAnnot ink;
  // Point lists are parsed as numbers, so a part that is not one stops the insert with a
  // conversion error.
  ink.SetInkList("1,2,x) Tj,4");
  EXPECT_THROW(page->InsertAnnotation(&ink), vnMethods::EConvertError);
  // The failed insert made no "Annots" entry at all, so nothing half-written stays on the page.
  EXPECT_EQ(page->GetDict()->LookUp("Annots"), nullptr);
  TvnPDMarkUpAnnot markUp(TvnMarkUpType::maHighlight);  // no quadrilateral: an empty array
  page->InsertAnnotation(&markUp);
  EXPECT_EQ(Entry(LastAnnot(*page), "QuadPoints"), "[]");
}

// Object 6 is listed twice but appears once in the list. The two inline notes both stay, since
// only numbered objects can be recognised as repeats. The 3D annotation has no class and is left
// out.
TEST(PageAnnots, ListSkipsDuplicatesOfNumberedDictionariesOnly) {
  auto doc = Load(ThreePages(
      "/Annots [6 0 R 6 0 R << /Type /Annot /Subtype /Text /Rect [0 0 1 1] >> "
      "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >> 7 0 R 8 0 R]",
      {"<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>", "<< /Type /Annot /Subtype /3D /Rect [0 0 1 1] >>",
       "<< /Type /Annot /Subtype /Line /Rect [0 0 1 1] >>"}));
  const std::vector<TvnPDAnnot*>* list = doc->GetPage(1)->GetAnnots();
  ASSERT_NE(list, nullptr);
  // Expected list: square (6), the two inline notes, line (8), in the order of the array.
  ASSERT_EQ(list->size(), 4u);  // square, two notes, line; the 3D one has no class
  EXPECT_EQ((*list)[0]->GetAnnotType(), TvnPDAnnotType::annotSquare);
  EXPECT_EQ((*list)[3]->GetAnnotType(), TvnPDAnnotType::annotLine);
  EXPECT_EQ(doc->GetPage(2)->GetAnnots(), nullptr);
  // "Annots" here refers to a dictionary, not an array, so GetAnnots gives an empty list rather
  // than null.
  auto notArray = Load(ThreePages("/Annots 6 0 R", {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"}));
  ASSERT_NE(notArray->GetPage(1)->GetAnnots(), nullptr);
  EXPECT_TRUE(notArray->GetPage(1)->GetAnnots()->empty());
}

// RemoveAnnot takes the entry out of both "Annots" and the page's list. When the annotation has
// "Kids", the kids listed in "Annots" go as well.
TEST(PageAnnots, RemovingTakesTheAnnotationAndItsKidsOut) {
  struct Case {
    const char* Name;
    std::string Page1;
    std::vector<std::string> More;
    int RemoveIndex;
    std::string AnnotsAfter;
    size_t ListAfter;
  };
  // Three notes named A, B and C as objects 6, 7 and 8, shared by the index cases and the pointer
  // removal at the end.
  const std::string abc = "/Annots [6 0 R 7 0 R 8 0 R]";
  const std::vector<std::string> three = {"<< /Type /Annot /Subtype /Text /NM (A) /Rect [0 0 1 1] >>",
                                          "<< /Type /Annot /Subtype /Text /NM (B) /Rect [0 0 1 1] >>",
                                          "<< /Type /Annot /Subtype /Text /NM (C) /Rect [0 0 1 1] >>"};
  const Case cases[] = {
      {"first of three", abc, three, 0, "[7 0 R 8 0 R]", 2},
      {"last of three", abc, three, 2, "[6 0 R 7 0 R]", 2},
      // A field (a Square here, so that it has a class) whose two widget
      // kids are listed too: all three go.
      {"field with kids",
       "/Annots [6 0 R 7 0 R 8 0 R 9 0 R]",
       {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>",
        "<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] /Kids [8 0 R 9 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [0 0 1 1] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [0 0 1 1] >>"},
       1,
       "[6 0 R]",
       1},
      // Kids that hold their parent: the walk ends.
      {"kids cycle",
       "/Annots [6 0 R 7 0 R]",
       {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /Kids [6 0 R 7 0 R] >>",
        "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /Kids [7 0 R 6 0 R] >>"},
       0,
       "[]",
       0},
  };
  for (const Case& c : cases) {
    auto doc = Load(ThreePages(c.Page1, c.More));
    TvnPDPage* page = doc->GetPage(1);
    ASSERT_NE(page->GetAnnots(), nullptr) << c.Name;
    // In "field with kids" index 1 is the square (7); its kids 8 and 9 go with it and only 6 is
    // left. In "kids cycle" the two notes list each other, so removing 6 takes 7 too and the array
    // ends empty.
    page->RemoveAnnot(c.RemoveIndex);
    EXPECT_EQ(Text(*page->GetDict()->LookupRefObj("Annots")), c.AnnotsAfter) << c.Name;
    EXPECT_EQ(page->GetAnnots()->size(), c.ListAfter) << c.Name;
  }
  auto doc = Load(ThreePages(abc, three));
  TvnPDPage* page = doc->GetPage(1);
  // Indexes outside the list, including negative ones, throw std::out_of_range.
  EXPECT_THROW(page->RemoveAnnot(3), std::out_of_range);
  EXPECT_THROW(page->RemoveAnnot(-1), std::out_of_range);
  TvnPDAnnot* b = (*page->GetAnnots())[1];
  // Removal by pointer finds the annotation in the list; here it is B, the middle one, so A and C
  // remain in order.
  page->RemoveAnnot(b);
  ASSERT_EQ(page->GetAnnots()->size(), 2u);
  EXPECT_EQ((*page->GetAnnots())[0]->GetName(), "A");
  EXPECT_EQ((*page->GetAnnots())[1]->GetName(), "C");
  // Removed objects stay usable until the page frees its resources.
  EXPECT_EQ(b->GetName(), "B");
  // Freeing resources does not rebuild the list from the file; the two remaining annotations are
  // still listed.
  page->FreeResources();
  EXPECT_EQ(page->GetAnnots()->size(), 2u);
}

// Twelve kinds are added to page 2 with the same common properties. After a save and reload each
// must come back with its type, contents, rect, colour, border width and the setting specific to
// its kind.
TEST(PageAnnots, EachKindReadsBackAfterSaving) {
  auto doc = Load(ThreePages());
  TvnPDPage* page = doc->GetPage(2);
  std::vector<std::unique_ptr<TvnPDAnnot>> made;
  // The unique_ptrs are kept in "made" so the originals outlive the page and their types can be
  // compared with the reloaded ones.
  auto add = [&](std::unique_ptr<TvnPDAnnot> A) {
    Common(*A, 100, 100, 200, 150);
    // Contents "c0", "c1", ... record the insertion order, which the read-back loop checks.
    A->SetContents("c" + std::to_string(made.size()));
    page->InsertAnnotation(A.get());
    made.push_back(std::move(A));
  };
  {
    auto line = std::make_unique<TvnPDLineAnnot>();
    line->SetX1(10);
    line->SetY1(20);
    line->SetX2(110);
    line->SetY2(120);
    add(std::move(line));
    auto sq = std::make_unique<TvnPDSquareAnnot>();
    sq->SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {1, 0, 0, 0}});
    sq->SetIntensity(1.5);
    add(std::move(sq));
    auto ci = std::make_unique<TvnPDCircleAnnot>();
    ci->SetIsCloudy(true);
    add(std::move(ci));
    auto pg = std::make_unique<TvnPDPolygonAnnot>();
    pg->SetVertices("10,20,30,40");
    add(std::move(pg));
    auto pl = std::make_unique<TvnPDPolyLineAnnot>();
    pl->SetVertices("1,2,3,4");
    pl->SetLineEndingStyle(TvnLineStyle::laDiamond);
    add(std::move(pl));
    auto tx = std::make_unique<TvnPDTextAnnot>();
    tx->SetOpen(true);
    add(std::move(tx));
    auto lk = std::make_unique<TvnPDLinkAnnot>();
    lk->SetHighLightType(TvnLinkHighlightType::lhOutline);
    lk->SetAction(std::make_unique<TvnPDURIAction>("http://u"));
    add(std::move(lk));
    auto ft = std::make_unique<TvnPDFreeTextAnnot>();
    ft->SetTextAllign(TvnFreeTextAllign::ftRightJustified);
    add(std::move(ft));
    add(std::make_unique<TvnPDInkAnnot>());
    auto st = std::make_unique<TvnPDRubberStampAnnot>();
    add(std::move(st));
    auto ca = std::make_unique<TvnPDCaretAnnot>();
    ca->SetCaretSymbol(TvnCaretSymbol::csParagraph);
    add(std::move(ca));
    add(std::make_unique<TvnPDMarkUpAnnot>(TvnMarkUpType::maSquiggly));
  }
  // A fresh load of the saved text proves the values come from the written file, not from objects
  // still in memory.
  auto back = Load(Saved(*doc));
  TvnPDPage* p2 = back->GetPage(2);
  const std::vector<TvnPDAnnot*>* list = p2->GetAnnots();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    TvnPDAnnot& a = *(*list)[i];
    EXPECT_EQ(a.GetAnnotType(), made[i]->GetAnnotType()) << i;
    EXPECT_EQ(a.GetContents(), "c" + std::to_string(i)) << i;
    TvnPDRect* r = a.GetRect();
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->Left(), 100);
    EXPECT_DOUBLE_EQ(r->Top(), 100);
    EXPECT_DOUBLE_EQ(r->Bottom(), 150);
    // Index 2 is the blue component that Common set; index 1.0 comparison is exact since the value
    // is written as "1".
    EXPECT_EQ(a.GetColor().Value[2], 1.0) << i;
    EXPECT_EQ(a.GetBorderWidth(), 1.0) << i;
  }
  auto& line = dynamic_cast<TvnPDLineAnnot&>(*(*list)[0]);
  EXPECT_EQ(line.GetX2(), 110);
  EXPECT_EQ(line.GetY2(), 792 - 120);  // read back as stored
  auto& sq = dynamic_cast<TvnPDSquareAnnot&>(*(*list)[1]);
  EXPECT_EQ(sq.GetInteriorColor().Value[0], 1.0);
  EXPECT_EQ(sq.GetIntensity(), 1.5);
  EXPECT_TRUE(dynamic_cast<TvnPDCircleAnnot&>(*(*list)[2]).GetIsCloudy());
  // Vertices come back in their stored bottom-up form: 20 and 40 read back as 772 and 752.
  EXPECT_EQ(dynamic_cast<TvnPDPolygonAnnot&>(*(*list)[3]).GetVertices(), "10,772,30,752");
  EXPECT_EQ(dynamic_cast<TvnPDPolyLineAnnot&>(*(*list)[4]).GetLineEndingStyle(), TvnLineStyle::laDiamond);
  EXPECT_TRUE(dynamic_cast<TvnPDTextAnnot&>(*(*list)[5]).GetOpen());
  auto& lk = dynamic_cast<TvnPDLinkAnnot&>(*(*list)[6]);
  EXPECT_EQ(lk.GetHighLightType(), TvnLinkHighlightType::lhOutline);
  ASSERT_NE(lk.GetAction(), nullptr);
  EXPECT_EQ(lk.GetAction()->GetActionType(), actionURI);
  EXPECT_EQ(dynamic_cast<TvnPDFreeTextAnnot&>(*(*list)[7]).GetTextAllign(), TvnFreeTextAllign::ftRightJustified);
  EXPECT_EQ(dynamic_cast<TvnPDCaretAnnot&>(*(*list)[10]).GetCaretSymbol(), TvnCaretSymbol::csParagraph);
  EXPECT_EQ((*list)[11]->GetAnnotType(), TvnPDAnnotType::annotSquiggly);
}

// "AA" on page 1 refers to object 7, which already holds an "O" action. Adding replaces it;
// removing deletes the key; a page without "AA" gets a new one.
TEST(PageAnnots, PageActionsAreAddedAndRemoved) {
  // The empty dictionary fills object 6 so that the "AA" dictionary becomes object 7.
  auto doc = Load(ThreePages("/AA 7 0 R", {"<< >>", "<< /O << /S /URI /URI (old) >> >>"}));
  TvnPDPage* page = doc->GetPage(1);
  TvnPDURIAction open("http://o"), close("http://c");
  // The before-open trigger writes under "O" and the after-close trigger under "C".
  page->AddAction(&open, TvnPageActionTrigger::atBeforePageOpen);
  page->AddAction(&close, TvnPageActionTrigger::atAfterPageClose);
  auto* aa = dynamic_cast<TvnPDDictionary*>(page->GetDict()->LookUp("AA"));
  ASSERT_NE(aa, nullptr);
  EXPECT_EQ(Entry(*aa, "O"), "<</Type /Action /S /URI /URI (http://o) /IsMap false>>");
  EXPECT_EQ(Entry(*aa, "C"), "<</Type /Action /S /URI /URI (http://c) /IsMap false>>");
  page->RemoveAction(TvnPageActionTrigger::atBeforePageOpen);
  EXPECT_EQ(Entry(*aa, "O"), "(none)");
  // A page without "AA" gets one.
  TvnPDPage* p2 = doc->GetPage(2);
  // The same action object can be added to a second page; the action dictionary is written again
  // from its values.
  p2->AddAction(&open, TvnPageActionTrigger::atAfterPageClose);
  EXPECT_EQ(Entry(*p2->GetDict(), "AA"), "<</C <</Type /Action /S /URI /URI (http://o) /IsMap false>>>>");
}

// ---- Fonts ----

namespace {

// Page 1 uses a TrueType "Arial,Bold" that is not embedded and Helvetica;
// page 2 has no resources; page 3 uses the Arial font again.
std::string FontPages() {
  // The content stream selects F1 and F2 and shows one line with each. Page 3 reuses it, so F1 is
  // used on two pages.
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello Arial) Tj /F2 24 Tf 0 -40 Td (Hello Helvetica) Tj ET";
  // Arial Bold's widths (those of Helvetica-Bold) for codes 32 .. 126.
  const std::string widths =
      "[278 333 474 556 556 889 722 238 333 333 389 584 278 333 278 278 556 556 556 556 556 556 556 556 556 556 "
      "333 333 584 584 584 611 975 722 722 722 722 667 611 778 722 278 556 722 611 833 722 778 667 778 722 667 "
      "611 722 667 944 667 667 611 333 278 333 584 556 333 556 611 556 611 556 333 611 611 278 278 556 278 889 "
      "611 611 611 611 389 556 333 611 556 778 556 556 500 389 280 389 584]";
  // Objects: 6 the TrueType font, 7 Helvetica, 8 the font descriptor, 9 the content stream, 10 the
  // widths array. Page 3 refers to the same object 6 as page 1.
  return BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
                   "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R /F2 7 0 R >> >> /Contents 9 0 R >>",
                   "<< /Type /Page /Parent 2 0 R >>",
                   "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R >> >> /Contents 9 0 R >>",
                   "<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /FirstChar 32 /LastChar 126 /Widths 10 0 R "
                   "/Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                   "<< /Type /FontDescriptor /FontName /Arial,Bold /Flags 32 /FontBBox [-628 -376 2000 1056] "
                   "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 165 >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                   widths});
}

// Object 8 is the descriptor, where an embedded TrueType program goes as "FontFile2".
TvnPDDictionary* Descriptor(TvnPDDocument& ADoc) {
  return dynamic_cast<TvnPDDictionary*>(ADoc.GetBaseDoc()->GetObject(8));
}

}  // namespace

// Page 1 lists two fonts and page 3 lists object 6 again, so the document list holds three
// entries, one per use on a page. A second call gives the same count, so the list is not added to
// on each call.
TEST(DocumentFonts, FontListIsMadeAgainAtEachCall) {
  auto doc = Load(FontPages());
  EXPECT_EQ(doc->GetFontList().size(), 3u);  // two on page 1, one on page 3, none on page 2
  EXPECT_EQ(doc->GetFontList().size(), 3u);
  // A page without resources gives null rather than an empty list.
  EXPECT_EQ(doc->GetFontList(2), nullptr);
  ASSERT_NE(doc->GetFontList(1), nullptr);
  EXPECT_EQ(doc->GetFontList(1)->size(), 2u);
}

TEST(DocumentFonts, EnumerationCallsOncePerFontUntilStopped) {
  auto doc = Load(FontPages());
  std::vector<std::string> names;
  doc->EnumFonts(1, 3);  // no handler: nothing
  // The handler gets each font with its name and may set the bool to stop the walk; this one never
  // does, so all three uses on pages 1 to 3 are reported.
  doc->SetOnEnumFontEvent([&](TvnPDFont*, std::string& AName, bool&) { names.push_back(AName); });
  doc->EnumFonts(1, 3);
  EXPECT_EQ(names.size(), 3u);
  names.clear();
  // Clearing the flag on the first call stops the walk after one font.
  doc->SetOnEnumFontEvent([&](TvnPDFont*, std::string& AName, bool& AContinue) {
    names.push_back(AName);
    AContinue = false;
  });
  doc->EnumFonts(1, 3);
  EXPECT_EQ(names.size(), 1u);
}

// Only a full embedding whose name and style fit the used "Arial,Bold" adds "FontFile2". An empty
// name with style 0 fits every font. Subset, none, another style and a Type1 name add nothing.
TEST(DocumentFonts, UsedTrueTypeFontsAreEmbeddedWhenTheyMatch) {
  struct Case {
    const char* Name;
    std::string FontName;
    uint8_t Style;
    TvnPDFFontEmbeddingType Type;
    bool Embeds;
  };
  const Case cases[] = {
      {"every font", "", 0, TvnPDFFontEmbeddingType::etFull, true},
      {"by name and style", "Arial", vnFont::fsBold, TvnPDFFontEmbeddingType::etFull, true},
      {"subset", "Arial", vnFont::fsBold, TvnPDFFontEmbeddingType::etSubset, false},
      {"none", "", 0, TvnPDFFontEmbeddingType::etNone, false},
      {"other style", "Arial", vnFont::fsItalic, TvnPDFFontEmbeddingType::etFull, false},
      {"other name", "Helvetica", 0, TvnPDFFontEmbeddingType::etFull, false},
  };
  for (const Case& c : cases) {
    auto doc = Load(FontPages());
    // The font program comes from a face installed on the machine, so a full embedding needs a
    // matching installed face.
    doc->EmbedUsedTrueTypeFonts(c.FontName, c.Style, c.Type);
    TvnPDBaseObject* program = Descriptor(*doc)->LookUp("FontFile2");
    if (!c.Embeds) {
      EXPECT_EQ(program, nullptr) << c.Name;
      continue;
    }
    auto* stream = dynamic_cast<TvnPDStream*>(program);
    ASSERT_NE(stream, nullptr) << c.Name << ": no Liberation Sans Bold installed?";
    std::string bytes;
    stream->GetStream()->Reset();
    stream->GetStream()->ReadAll(bytes);
    ASSERT_GE(bytes.size(), 4u);
    // A TrueType program starts with the version tag 00 01 00 00; this checks that a TrueType file
    // was embedded.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\1\0\0", 4)) << c.Name;
    // Met on two pages, embedded once.
    doc->EmbedUsedTrueTypeFonts();
    // The descriptor still holds the same stream object after the second call, so the font used on
    // pages 1 and 3 is not embedded again.
    EXPECT_EQ(Descriptor(*doc)->LookUp("FontFile2"), program) << c.Name;
  }
}

// Saves the embedded file and checks it with qpdf and pdffonts. It then renders page 1 before and
// after embedding with pdftoppm and with this project's renderer, and compares the images.
TEST(DocumentFonts, EmbeddedFontShowsInPdffontsAndRendersTheSame) {
  using pdftest::RunShell;
  using pdftest::ShellQuoted;
  // The test is skipped rather than failed when any of the three command-line tools is missing.
  if (RunShell("pdffonts -v >/dev/null 2>&1").Status != 0 || RunShell("pdftoppm -v >/dev/null 2>&1").Status != 0 ||
      RunShell("qpdf --version >/dev/null 2>&1").Status != 0)
    GTEST_SKIP() << "poppler-utils or qpdf missing";
  const fs::path dir = fs::temp_directory_path() / ("sv_doc_fonts_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string before = (dir / "before.pdf").string(), after = (dir / "after.pdf").string();
  // The file before embedding is written straight from the built text, so both files come from the
  // same source.
  std::ofstream(before, std::ios::binary) << FontPages();
  {
    auto doc = Load(FontPages());
    doc->EmbedUsedTrueTypeFonts();
    // The document is saved inside its own scope, so it is released before the external tools read
    // the file.
    doc->SaveDocument(fs::path(after), sfFull);
  }
  // qpdf exits with 0 only when it finds the structure of the saved file sound.
  EXPECT_EQ(RunShell("qpdf --check " + ShellQuoted(after) + " >/dev/null 2>&1").Status, 0);
  const std::string fonts = RunShell("pdffonts " + ShellQuoted(after)).Out;
  bool arial = false, helvetica = false;
  std::istringstream lines(fonts);
  for (std::string line; std::getline(lines, line);) {
    // pdffonts prints one row per font starting with its name; the Arial row must say "yes" in the
    // embedded column and the Helvetica row "no".
    if (line.rfind("Arial,Bold", 0) == 0) {
      arial = true;
      EXPECT_NE(line.find(" yes "), std::string::npos) << line;
    }
    if (line.rfind("Helvetica", 0) == 0) {
      helvetica = true;
      EXPECT_NE(line.find(" no "), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(arial && helvetica) << fonts;
  // Drawn alike before and after (the installed face was drawn before),
  // by poppler and by us.
  render_metric::RgbImage refBefore, refAfter, oursBefore, oursAfter;
  // With -singlefile, pdftoppm writes its output as the given name plus ".ppm", which is why
  // ReadPnm opens before.ppm and after.ppm.
  for (const std::string& f : {before, after})
    ASSERT_EQ(RunShell("pdftoppm -r 72 -f 1 -l 1 -singlefile " + ShellQuoted(f) + " " + ShellQuoted(f)).Status, 0);
  ASSERT_TRUE(render_metric::ReadPnm(before + ".ppm", refBefore));
  ASSERT_TRUE(render_metric::ReadPnm(after + ".ppm", refAfter));
  std::string error;
  ASSERT_TRUE(render_page::Render(before, 1, 72, "", oursBefore, error)) << error;
  ASSERT_TRUE(render_page::Render(after, 1, 72, "", oursAfter, error)) << error;
  // Three comparisons: the reference renderer before and after, this renderer before and after,
  // and this renderer against the reference after embedding.
  for (const auto& [x, y] : {std::pair{&refAfter, &refBefore}, std::pair{&oursAfter, &oursBefore},
                             std::pair{&oursAfter, &refAfter}}) {
    const render_metric::Result r = render_metric::Compare(*x, *y);
    EXPECT_TRUE(r.Pass) << "IoU " << r.IoU << " mean " << r.MeanDiff << " bad " << r.BadShare;
  }
  fs::remove_all(dir);
}

TEST(DocumentFonts, ProbeListsAndEmbedsFonts) {
  using pdftest::RunShell;
  using pdftest::ShellQuoted;
  // SV_BINARY_DIR is the build folder given at compile time; the probe tool is looked for in its
  // "bin" folder.
  const fs::path probe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";
  if (!fs::exists(probe)) GTEST_SKIP() << "pdf_probe is not built";
  const fs::path dir = fs::temp_directory_path() / ("sv_probe_fonts_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string in = (dir / "in.pdf").string(), out = (dir / "out.pdf").string();
  std::ofstream(in, std::ios::binary) << FontPages();
  const std::string p = ShellQuoted(probe.string()) + " ";
  // fontlist prints tab-separated columns; the first three are object number, subtype and
  // embedded. Both fonts start out not embedded.
  EXPECT_EQ(RunShell(p + "fontlist " + ShellQuoted(in) + " | cut -f1-3").Out, "6\tTrueType\tno\n7\tType1\tno\n");
  // A style the font does not have embeds nothing; its own does.
  ASSERT_EQ(RunShell(p + "embedfonts " + ShellQuoted(in) + " " + ShellQuoted(out) + " Arial italic >/dev/null").Status,
            0);
  // Only the embedded column is kept and the line ends are dropped, so "nono" means neither font
  // was embedded.
  EXPECT_EQ(RunShell(p + "fontlist " + ShellQuoted(out) + " | cut -f3 | tr -d '\\n'").Out, "nono");
  ASSERT_EQ(RunShell(p + "embedfonts " + ShellQuoted(in) + " " + ShellQuoted(out) + " Arial bold >/dev/null").Status,
            0);
  EXPECT_EQ(RunShell(p + "fontlist " + ShellQuoted(out) + " | cut -f3 | tr -d '\\n'").Out, "yesno");
  // Usage errors exit with 2 and write nothing.
  EXPECT_EQ(RunShell(p + "annotate " + ShellQuoted(in) + " " + ShellQuoted((dir / "x.pdf").string()) +
                     " 1 Widget 0,0,10,10 2>/dev/null")
                .Status,
            2);
  // The exit code 2 alone does not prove nothing was written, so the output file must also be
  // absent.
  EXPECT_FALSE(fs::exists(dir / "x.pdf"));
  fs::remove_all(dir);
}
