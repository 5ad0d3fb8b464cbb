// The look-up of a widget's field through the catalog's index, and the
// component's fields by number: with many fields of every shape (merged
// field and widget, widgets under a /Parent, widgets a field's /Kids name
// without /Parent, a radio group), and after fields are added and removed,
// the listing gives the fields, their order, pages and names that a walk of
// the whole field list gives.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_pdf_form_field.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

namespace {

constexpr int kMerged = 1'000;  // page 1: fields that are their own widget, m0 ..
constexpr int kKids = 400;      // page 2: widgets of "grp" (no /T) and of "named" (with /T)
constexpr int kLoose = 400;     // page 3: widgets "loose" names in /Kids, without /Parent

std::string Rect(int i) {
  const int x = (i % 20) * 25, y = (i / 20) % 30 * 25;
  return "/Rect [" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 20) + " " +
         std::to_string(y + 20) + "]";
}

std::string Refs(const std::vector<int>& ANumbers) {
  std::string s;
  for (int n : ANumbers) s += std::to_string(n) + " 0 R ";
  return s;
}

// Objects 1 catalog, 2 page tree, 3..5 the pages, 6 the AcroForm, then the
// fields and widgets.
std::string ManyFields() {
  std::vector<std::string> o(6);
  auto add = [&](std::string ABody) {
    o.push_back(std::move(ABody));
    return int(o.size());
  };
  std::vector<int> fields, page1, page2, page3;
  for (int i = 0; i < kMerged; ++i) {
    const int n = add("<< /FT /Tx /T (m" + std::to_string(i) + ") /Type /Annot /Subtype /Widget " + Rect(i) +
                      " /P 3 0 R >>");
    fields.push_back(n);
    page1.push_back(n);
  }
  // Parents first, so that their kids can name them.
  const int grp = add(""), named = add(""), loose = add(""), radio = add("");
  fields.insert(fields.end(), {grp, named, loose, radio});
  std::vector<int> grpKids, namedKids, looseKids, radioKids;
  for (int i = 0; i < kKids; ++i) {
    grpKids.push_back(add("<< /Parent " + std::to_string(grp) + " 0 R /Type /Annot /Subtype /Widget " + Rect(i) +
                          " /P 4 0 R >>"));
    page2.push_back(grpKids.back());
  }
  for (int i = 0; i < kKids; ++i) {
    namedKids.push_back(add("<< /T (k" + std::to_string(i) + ") /Parent " + std::to_string(named) +
                            " 0 R /Type /Annot /Subtype /Widget " + Rect(i) + " /P 4 0 R >>"));
    page2.push_back(namedKids.back());
  }
  for (int i = 0; i < kLoose; ++i) {
    looseKids.push_back(add("<< /Type /Annot /Subtype /Widget " + Rect(i) + " /P 5 0 R >>"));
    page3.push_back(looseKids.back());
  }
  for (int i = 0; i < 3; ++i) {
    radioKids.push_back(add("<< /Parent " + std::to_string(radio) + " 0 R /AS /Off /Type /Annot /Subtype /Widget " +
                            Rect(i) + " /P 5 0 R >>"));
    page3.push_back(radioKids.back());
  }
  o[grp - 1] = "<< /FT /Tx /T (grp) /V (g) /Kids [" + Refs(grpKids) + "] >>";
  o[named - 1] = "<< /FT /Tx /T (named) /Kids [" + Refs(namedKids) + "] >>";
  o[loose - 1] = "<< /FT /Tx /T (loose) /Kids [" + Refs(looseKids) + "] >>";
  o[radio - 1] = "<< /FT /Btn /Ff 49152 /T (r) /V /Off /Kids [" + Refs(radioKids) + "] >>";
  o[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>";
  o[1] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 600 800] >>";
  o[2] = "<< /Type /Page /Parent 2 0 R /Annots [" + Refs(page1) + "] >>";
  o[3] = "<< /Type /Page /Parent 2 0 R /Annots [" + Refs(page2) + "] >>";
  o[4] = "<< /Type /Page /Parent 2 0 R /Annots [" + Refs(page3) + "] >>";
  o[5] = "<< /Fields [" + Refs(fields) + "] /DA (/Helv 10 Tf 0 g) >>";
  return pdftest::BuildPdf(o);
}

using TListing = std::vector<std::pair<std::string, int>>;  // full name, page

// What the pages list, in field-number order.
TListing Expected() {
  TListing l;
  for (int i = 0; i < kMerged; ++i) l.emplace_back("m" + std::to_string(i), 1);
  for (int i = 0; i < kKids; ++i) l.emplace_back("grp", 2);
  for (int i = 0; i < kKids; ++i) l.emplace_back("named.k" + std::to_string(i), 2);
  for (int i = 0; i < kLoose; ++i) l.emplace_back("loose", 3);
  l.emplace_back("r", 3);  // the group once, for its three widgets
  return l;
}

TListing PageListing(TvnPDDocument& ADoc) {
  TListing l;
  for (int32_t p = 1; p <= ADoc.GetPageCount(); ++p) {
    TvnPDPage* page = ADoc.GetPage(p);
    for (int32_t i = 1; i <= page->GetFormFieldCount(); ++i)
      l.emplace_back(page->GetFormField(i)->GetFullQualifiedName(), p);
  }
  return l;
}

// The component's fields asked for by number, one after another.
TListing NumberedListing(TvnExPDFDocument& ADoc) {
  TListing l;
  for (int32_t n = 1;; ++n) {
    std::unique_ptr<TvnPDFFormField> f = ADoc.GetPDFFormField(n);
    if (!f) break;
    l.emplace_back(f->FormField()->GetFullQualifiedName(), f->GetPageNum());
  }
  return l;
}

}  // namespace

TEST(FieldIndex, ManyWidgetsOfEveryShapeListTheirFields) {
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(ManyFields())));
  EXPECT_EQ(PageListing(doc), Expected());
  // A widget asked for again answers the field it answered first.
  TvnPDCatalog* catalog = doc.GetCatalog();
  TvnPDPage* page3 = doc.GetPage(3);
  TvnPDFormField* loose = page3->GetFormField(1);
  EXPECT_EQ(catalog->GetAcroFormField(loose->BaseObject()), loose);
  ASSERT_NE(loose->GetGroupParent(), nullptr);
  EXPECT_EQ(loose->GetGroupParent()->GetFullQualifiedName(), "loose");
  // The radio group is the field of each of its widgets.
  TvnPDFormField* radio = page3->GetFormField(kLoose + 1);
  auto* annots = static_cast<TvnPDArray*>(page3->GetDict()->LookUp("Annots"));
  for (size_t i = size_t(kLoose); i < annots->GetLength(); ++i) EXPECT_EQ(catalog->GetAcroFormField(annots->Get(i)), radio);
}

TEST(FieldIndex, RemovedAndAddedFieldsKeepTheListingTrue) {
  TvnPDDocument doc;
  doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(ManyFields())));
  TListing expected = Expected();
  ASSERT_EQ(PageListing(doc), expected);
  TvnPDCatalog* catalog = doc.GetCatalog();
  // Taken out: its widget no longer finds it, the others still find theirs.
  TvnPDPage* page1 = doc.GetPage(1);
  TvnPDBaseObject* gone = page1->GetFormField(3)->BaseObject();
  TvnPDBaseObject* stays = page1->GetFormField(4)->BaseObject();
  page1->RemoveFormField("m2");
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(PageListing(doc), expected);
  EXPECT_EQ(catalog->GetAcroFormField(gone), nullptr);
  EXPECT_EQ(catalog->GetAcroFormField(stays)->GetFullQualifiedName(), "m3");
  // A field added to page 2 comes last on it, and its widget finds it.
  TvnPDFormTextField added;
  added.SetFieldName("added");
  added.SetRect(TvnPDRect(10, 10, 60, 30));
  doc.AddFormField(&added, 2);
  expected.insert(expected.begin() + (kMerged - 1) + 2 * kKids, {"added", 2});
  EXPECT_EQ(PageListing(doc), expected);
  TvnPDFormField* made = doc.GetPage(2)->GetFormField(2 * kKids + 1);
  EXPECT_EQ(catalog->GetAcroFormField(made->BaseObject()), made);
}

TEST(FieldIndex, FieldsByNumberFollowRemovalsAndAdditions) {
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(ManyFields(), ""));
  TListing expected = Expected();
  EXPECT_EQ(NumberedListing(doc), expected);
  EXPECT_EQ(doc.GetFormFieldCount(), int32_t(expected.size()));
  // Backwards, and again from a number already passed.
  EXPECT_EQ(doc.GetPDFFormField(kMerged + 2)->FormField()->GetFullQualifiedName(), "grp");
  EXPECT_EQ(doc.GetPDFFormField(3)->FormField()->GetFullQualifiedName(), "m2");
  EXPECT_EQ(doc.GetPDFFormField(3)->FormField()->GetFullQualifiedName(), "m2");
  // Removed between two look-ups that follow each other.
  EXPECT_EQ(doc.GetPDFFormField(4)->FormField()->GetFullQualifiedName(), "m3");
  doc.RemoveFormField(5);  // m4
  expected.erase(expected.begin() + 4);
  EXPECT_EQ(doc.GetPDFFormField(5)->FormField()->GetFullQualifiedName(), "m5");
  EXPECT_EQ(NumberedListing(doc), expected);
  // Added on page 1: it takes the number after the page's last field.
  TvnPDFFormTextField added;
  added.SetFieldName(u"added");
  added.SetRect({96, 96, 192, 192});
  EXPECT_EQ(doc.GetPDFFormField(kMerged - 1)->FormField()->GetFullQualifiedName(), "m" + std::to_string(kMerged - 1));
  doc.AddFormField(&added, 1);
  expected.insert(expected.begin() + (kMerged - 1), {"added", 1});
  EXPECT_EQ(doc.GetPDFFormField(kMerged)->FormField()->GetFullQualifiedName(), "added");
  EXPECT_EQ(NumberedListing(doc), expected);
}
