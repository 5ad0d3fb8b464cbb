// The component's simple form-field access on a built form: A and B on
// page 1, C and the check box Box (options Off and Yes) on page 2.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_store.h"

namespace {

// Objects 5 and 6 are fields on page 3, and 7 and 8 are fields on page 4. Objects 9 and 10 are the
// empty appearance streams for Box's Yes and Off states.
std::string Form() {
  const std::string ap = "<< /Length 0 >>\nstream\n\nendstream";
  return pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [5 0 R 6 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [7 0 R 8 0 R] >>",
      "<< /FT /Tx /T (A) /V (a) /Type /Annot /Subtype /Widget /Rect [10 10 90 30] /P 3 0 R >>",
      "<< /FT /Tx /T (B) /V (b) /Type /Annot /Subtype /Widget /Rect [10 40 90 60] /P 3 0 R >>",
      "<< /FT /Tx /T (C) /V (c) /Type /Annot /Subtype /Widget /Rect [10 10 90 30] /P 4 0 R >>",
      "<< /FT /Btn /T (Box) /V /Off /AS /Off /Type /Annot /Subtype /Widget /Rect [10 40 30 60] /P 4 0 R "
      "/AP << /N << /Yes 9 0 R /Off 10 0 R >> >> >>",
      ap,
      ap,
  });
}

using Lines = std::vector<std::string>;

// A null list turns into the single line "(none)". A document without a list then compares unequal
// to any expected lines instead of being dereferenced.
Lines Values(TvnCustomPDFDocument& ADoc) {
  std::unique_ptr<Lines> v = ADoc.GetFormFieldValues();
  return v ? *v : Lines{"(none)"};
}

}  // namespace

// Field numbers start at 1, in the order of pages and then each page's /Annots. Names must match
// exactly: "a", the prefix "bo" and "" all give 0.
TEST(ComponentFormFields, FieldsAreNumberedByPageThenPageOrder) {
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  struct Case {
    const char* Name;
    int32_t Number;
  };
  for (const Case& c : {Case{"A", 1}, Case{"B", 2}, Case{"C", 3}, Case{"Box", 4}, Case{"D", 0}, Case{"a", 0},
                        Case{"bo", 0}, Case{"", 0}})
    EXPECT_EQ(c.Number, doc.GetFieldIndexOf(c.Name)) << c.Name;
  EXPECT_EQ(4, doc.GetFormFieldCount());
}

TEST(ComponentFormFields, ValuesAreListedBeforeAndAfterCounting) {
  TvnCustomPDFDocument none;
  // An unloaded document has no list at all, not an empty one.
  EXPECT_EQ(nullptr, none.GetFormFieldValues());
  EXPECT_EQ(0, none.GetFormFieldCount());
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  const Lines all = {"A=a", "B=b", "C=c", "Box=Off"};
  EXPECT_EQ(all, Values(doc));
  EXPECT_EQ(4, doc.GetFormFieldCount());
  // The second listing must match the first, so GetFormFieldCount leaves the listed values in
  // place.
  EXPECT_EQ(all, Values(doc));  // counting does not empty the list
}

TEST(ComponentFormFields, SetFormFieldsFillsByName) {
  struct Case {
    Lines Data;
    Lines After;
  };
  // A repeated name keeps the first line's value. The check box takes only its appearance names,
  // Off and Yes. Unknown or wrongly cased names are ignored, and a line splits at its first "=",
  // so "C=x=y" sets "x=y".
  const std::vector<Case> cases = {
      {{"A=new"}, {"A=new", "B=b", "C=c", "Box=Off"}},
      {{"A=1", "A=2"}, {"A=1", "B=b", "C=c", "Box=Off"}},  // the first line's value
      {{"Box=Yes"}, {"A=a", "B=b", "C=c", "Box=Yes"}},
      {{"Box=Maybe"}, {"A=a", "B=b", "C=c", "Box=Off"}},  // not one of its options
      {{"a=x", "D=y"}, {"A=a", "B=b", "C=c", "Box=Off"}},
      {{"B=", "C=x=y"}, {"A=a", "B=", "C=x=y", "Box=Off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Data.front());
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
    // Right after loading, before any count, the fields are set as well.
    doc.SetFormFields(c.Data);
    EXPECT_EQ(c.After, Values(doc));
  }
}

TEST(ComponentFormFields, RemoveFormFieldByNumberOrName) {
  struct Case {
    int32_t Number;
    std::string Name;
    Lines After;
  };
  // Numbers are 1-based: 3 removes C and 4 removes Box, while 5 and 0 remove nothing. With -1 the
  // name selects the field, and an unknown name changes nothing.
  const std::vector<Case> cases = {
      {3, "", {"A=a", "B=b", "Box=Off"}},
      {4, "", {"A=a", "B=b", "C=c"}},
      {5, "", {"A=a", "B=b", "C=c", "Box=Off"}},
      {0, "", {"A=a", "B=b", "C=c", "Box=Off"}},
      {-1, "A", {"B=b", "C=c", "Box=Off"}},
      {-1, "Nope", {"A=a", "B=b", "C=c", "Box=Off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Number);
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
    // An empty name selects removal by number, and any other name selects removal by name.
    if (c.Name.empty())
      doc.RemoveFormField(c.Number);
    else
      doc.RemoveFormField(c.Name);
    EXPECT_EQ(c.After, Values(doc));
    EXPECT_EQ(static_cast<int32_t>(c.After.size()), doc.GetFormFieldCount());
    // The saved file holds the same fields.
    RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
    doc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
    TvnCustomPDFDocument back;
    // Reloading the saved bytes checks that the removal reached the written file, not only the
    // in-memory list.
    ASSERT_TRUE(back.LoadFromStream(out->GetMemStore()->Data(), ""));
    EXPECT_EQ(c.After, Values(back));
  }
  // Removed fields are forgotten with their document.
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  doc.RemoveFormField(1);
  doc.Reset();
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  // Reset and a fresh load give all four fields back, so a removal does not carry over to the next
  // document.
  EXPECT_EQ(4, doc.GetFormFieldCount());
}

namespace {

// Two text fields, Name[0] and Other[0], that the form's XFA packets
// (template, data and saved state) describe too, with a third, Loose[0],
// that no page lists; AField is added to /Fields.
std::string XfaForm(const std::string& AField = "") {
  // The template declares all three fields, including Loose, which only the /Fields array can
  // reach.
  const std::string templ =
      "<template xmlns=\"http://www.xfa.org/schema/xfa-template/2.8/\"><subform name=\"form1\">"
      "<field name=\"Name\"/><field name=\"Other\"/><field name=\"Loose\"/></subform></template>";
  const std::string data =
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
      "<Name>n</Name><Other>o</Other><Loose>l</Loose></form1></xfa:data></xfa:datasets>";
  // The form's saved state.
  const std::string state =
      "<form xmlns=\"http://www.xfa.org/schema/xfa-form/2.8/\"><subform name=\"form1\"><subform>"
      "<field name=\"Name\"/><field name=\"Other\"/><field name=\"Loose\"/></subform></subform></form>";
  auto stream = [](const std::string& s) {
    return "<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream";
  };
  // /XFA pairs packet names with streams 6, 7 and 9. Object 8 is the loose field and joins /Fields
  // only when AField is " 8 0 R".
  return pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R" + AField +
          "] /XFA [(template) 6 0 R (datasets) 7 0 R (form) 9 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R] >>",
      "<< /FT /Tx /T (Name[0]) /V (n) /Type /Annot /Subtype /Widget /Rect [10 10 90 30] /P 3 0 R >>",
      "<< /FT /Tx /T (Other[0]) /V (o) /Type /Annot /Subtype /Widget /Rect [10 40 90 60] /P 3 0 R >>",
      stream(templ),
      stream(data),
      // A field no page lists.
      "<< /FT /Tx /T (Loose[0]) /V (l) /Type /Annot /Subtype /Widget /Rect [10 70 90 90] >>",
      stream(state),
  });
}

// The saved document's XFA packets joined, and its field count.
std::string Packets(TvnCustomPDFDocument& ADoc, int32_t* AFieldCount = nullptr) {
  // Saving and reloading through the model document makes the checks see what the file holds.
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  ADoc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
  TvnPDDocument model;
  model.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(out->GetMemStore()->Data())));
  auto* form = static_cast<TvnPDDictionary*>(model.GetCatalog()->GetAcroFormDict());
  // The /Fields length is reported only when the caller asks for it.
  if (AFieldCount) *AFieldCount = static_cast<int32_t>(static_cast<TvnPDArray*>(form->LookUp("Fields"))->GetLength());
  std::string text;
  TvnPDBaseObject* xfa = form->LookUp("XFA");
  // Without an /XFA array the result is the "(no XFA)" marker text.
  if (!xfa || !xfa->IsArray()) return "(no XFA)";
  auto* a = static_cast<TvnPDArray*>(xfa);
  // Only stream entries are joined; the packet-name strings between them are skipped.
  for (size_t i = 0; i < a->GetLength(); ++i)
    if (a->Get(i) && a->Get(i)->IsStream()) text += static_cast<TvnPDStream*>(a->Get(i))->ReadAllData();
  return text;
}

}  // namespace

TEST(ComponentFormFields, RemovingAndFlatteningTakeTheXfaNodes) {
  {
    TvnCustomPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(XfaForm(), ""));
    doc.RemoveFormField("Name[0]");
    const std::string xfa = Packets(doc);
    // No packet may still mention Name: not the template, the data nor the saved state.
    EXPECT_EQ(std::string::npos, xfa.find("Name")) << xfa;
    // The other field stays in the template and the saved state.
    EXPECT_NE(xfa.find("\"Other\""), xfa.rfind("\"Other\"")) << xfa;
    EXPECT_NE(std::string::npos, xfa.find("<Other>o</Other>")) << xfa;
  }
  {
    // Flattening every page empties the form, also of the field no page
    // lists.
    TvnExPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(XfaForm(" 8 0 R"), ""));
    // Per the comment above, the empty page text flattens every page.
    doc.FlattenFormFieldsOnPage("");
    int32_t fields = -1;
    const std::string xfa = Packets(doc, &fields);
    // All fields are gone from /Fields, the loose object 8 included, although no page lists it.
    EXPECT_EQ(0, fields);
    for (const char* name : {"Name", "Other", "Loose"}) EXPECT_EQ(std::string::npos, xfa.find(name)) << xfa;
  }
}

TEST(ComponentFormFields, AWidgetWithoutItsPageGetsTheNewValuesAppearance) {
  // /P is optional: the page that lists the widget is its page.
  TvnCustomPDFDocument doc;
  // The widget has no /P, so only page 3's /Annots ties it to a page.
  ASSERT_TRUE(doc.LoadFromStream(pdftest::BuildPdf({
                                     "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
                                     "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>",
                                     "<< /FT /Tx /T (Name) /V () /DA (/Helv 10 Tf 0 g) /Type /Annot /Subtype "
                                     "/Widget /Rect [10 10 150 30] /AP << /N 5 0 R >> >>",
                                     "<< /Length 0 /Subtype /Form /BBox [0 0 140 20] >>\nstream\n\nendstream",
                                 }),
                                 ""));
  ASSERT_EQ(1, doc.GetFormFieldCount());
  // The new value must also be drawn into the widget's normal appearance stream, object 5.
  doc.SetFormFields({"Name=Zed"});
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  doc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
  TvnPDDocument model;
  model.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(out->GetMemStore()->Data())));
  // The widget is found through the reloaded first page's /Annots, the only link the file gives
  // it.
  auto* annots = static_cast<TvnPDArray*>(model.GetPage(1)->GetDict()->LookUp("Annots"));
  auto* widget = static_cast<TvnPDDictionary*>(annots->Get(0));
  auto* ap = static_cast<TvnPDDictionary*>(widget->LookUp("AP"));
  ASSERT_NE(nullptr, ap);
  TvnPDBaseObject* normal = ap->LookUp("N");
  ASSERT_TRUE(normal && normal->IsStream());
  // "(Zed)" is the new value written as a string operand in the appearance content.
  EXPECT_NE(std::string::npos, static_cast<TvnPDStream*>(normal)->ReadAllData().find("(Zed)"));
}
