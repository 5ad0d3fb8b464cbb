// Choosing an annotation's normal appearance by state, and its rectangle.
#include "pdf/document/vn_pd_appearance_stream.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_form.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

namespace {

// Objects 1-3: catalog, tree, page with annotation 4; then AExtra from 5 on.
// Streams 10 + k are "appearance k" streams at object 5 + k.
std::unique_ptr<TvnPDDocument> Doc(const std::string& AAnnot, const std::string& ACatalogExtra = "",
                                   const std::vector<std::string>& AExtra = {}) {
  // Objects 1 to 4 are the catalog, the tree, the page and the annotation. The three loops'
  // streams become objects 5, 6 and 7, and the first entry of AExtra becomes object 8.
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R " + ACatalogExtra + " >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>", AAnnot};
  // Each stream has a 10 by 10 BBox and no data, so a choice can only be told apart by its object
  // number.
  for (int k = 0; k < 3; ++k) o.push_back("<< /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream");
  for (const std::string& e : AExtra) o.push_back(e);
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf(o))));
  return doc;
}

// This expects page 1 to have an Annots array whose first entry is the annotation dictionary, and
// it casts without checking.
TvnPDDictionary* Annot(TvnPDDocument& ADoc) {
  auto* annots = static_cast<TvnPDArray*>(ADoc.GetPage(1)->GetDict()->LookUp("Annots"));
  return static_cast<TvnPDDictionary*>(annots->Get(0));
}

// The object number of the chosen appearance; 0 for none.
uint32_t Chosen(TvnPDDocument& ADoc, const std::string& AValue) {
  // AValue is the field value, which the cases show can override the annotation's own /AS.
  TvnPDAppearanceStream ap(&ADoc, Annot(ADoc), AValue);
  TvnPDForm* form = ap.FormXObject();
  // Comparing the object number of the form's base object lets each case name the expected stream
  // as 5, 6 or 7.
  return form ? form->BaseObject()->GetObjNumber() : 0;
}

}  // namespace

TEST(AppearanceStream, ChoosesByState) {
  const std::string checkBox = "/Subtype /Widget /Rect [0 0 10 10] /AP << /N << /Yes 5 0 R /Off 6 0 R >> >>";
  struct Case {
    const char* Name;
    std::string Annot, Catalog, Value;
    uint32_t Want;
  };
  // In checkBox, /Yes is object 5 and /Off is object 6. "Maybe" is not a key of /N, so it resolves
  // to 6. With /NeedAppearances true, the parent's appearance is skipped and the result is 0.
  const std::vector<Case> cases = {
      {"own AS names the on state", "<< " + checkBox + " /AS /Yes >>", "", "", 5},
      {"the field value wins over AS", "<< " + checkBox + " /AS /Yes >>", "", "Off", 6},
      {"an unknown value falls back to Off", "<< " + checkBox + " /AS /Yes >>", "", "Maybe", 6},
      {"no AS, no value: Off", "<< " + checkBox + " >>", "", "", 6},
      {"single state, AS names another: nothing",
       "<< /Subtype /Widget /AP << /N << /Yes 5 0 R >> >> /AS /No >>", "", "", 0},
      {"N as a stream is the appearance", "<< /Subtype /FreeText /AP << /N 7 0 R >> >>", "", "", 7},
      {"no N: nothing", "<< /Subtype /Square /AP << /D 5 0 R >> >>", "", "", 0},
      {"widget drawn from its field's AP", "<< /Subtype /Widget /Parent 8 0 R >>", "", "", 5},
      {"field AP ignored when appearances are to be made",
       "<< /Subtype /Widget /Parent 8 0 R >>", "/AcroForm << /NeedAppearances true >>", "", 0},
      {"non-widget with a parent and no AP: nothing", "<< /Subtype /Text /Parent 8 0 R >>", "", "", 0},
      {"a state entry that is no stream: nothing", "<< /AP << /N << /Off 3 >> >> >>", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Object 8 is a field whose /AP /N is object 5. The widgets that name /Parent 8 0 R fall back
    // to it.
    auto doc = Doc(c.Annot, c.Catalog, {"<< /AP << /N 5 0 R >> >>"});
    EXPECT_EQ(Chosen(*doc, c.Value), c.Want);
  }
}

// For Rect [200 100 50 300], the x values come out as 50 and 200. The y values, already ascending,
// stay 100 and 300. Rereading the array shows the swap was written back into the annotation
// dictionary.
TEST(AppearanceStream, ReversedRectIsSwappedInTheDictionary) {
  auto doc = Doc("<< /Subtype /Square /Rect [200 100 50 300] >>");
  TvnPDAppearanceStream ap(doc.get(), Annot(*doc), "");
  TvnPDRect* r = ap.DestRect();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Left(), 50);
  EXPECT_EQ(r->Right(), 200);
  EXPECT_EQ(r->Top(), 100);
  EXPECT_EQ(r->Bottom(), 300);
  auto* rect = static_cast<TvnPDArray*>(Annot(*doc)->LookUp("Rect"));
  const TvnPDRect reread(rect);
  EXPECT_EQ(reread.Left(), 50);
  EXPECT_EQ(reread.Right(), 200);
}

// Without a Rect, DestRect has no rectangle to give and returns null.
TEST(AppearanceStream, NoRectNoPlace) {
  auto doc = Doc("<< /Subtype /Square >>");
  TvnPDAppearanceStream ap(doc.get(), Annot(*doc), "");
  EXPECT_EQ(ap.DestRect(), nullptr);
}
