// The component's simple form-field access on a built form: A and B on
// page 1, C and the check box Box (options Off and Yes) on page 2.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_store.h"

namespace {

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

Lines Values(TvnCustomPDFDocument& ADoc) {
  std::unique_ptr<Lines> v = ADoc.GetFormFieldValues();
  return v ? *v : Lines{"(none)"};
}

}  // namespace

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
  EXPECT_EQ(nullptr, none.GetFormFieldValues());
  EXPECT_EQ(0, none.GetFormFieldCount());
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  const Lines all = {"A=a", "B=b", "C=c", "Box=Off"};
  EXPECT_EQ(all, Values(doc));
  EXPECT_EQ(4, doc.GetFormFieldCount());
  EXPECT_EQ(all, Values(doc));  // counting does not empty the list
}

TEST(ComponentFormFields, SetFormFieldsFillsByName) {
  struct Case {
    Lines Data;
    Lines After;
  };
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
    ASSERT_TRUE(back.LoadFromStream(out->GetMemStore()->Data(), ""));
    EXPECT_EQ(c.After, Values(back));
  }
  // Removed fields are forgotten with their document.
  TvnCustomPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  doc.RemoveFormField(1);
  doc.Reset();
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  EXPECT_EQ(4, doc.GetFormFieldCount());
}
