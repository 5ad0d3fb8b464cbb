// Annotation descriptions over the annotations of real files: kind, class,
// rectangle, contents, colours and line endings as qpdf reports them, the
// measurement-unit conversion of a document's polygon, and descriptions of
// every kind made and freed over every annotation of the files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_annotation.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

namespace fs = std::filesystem;
using namespace vnExPDFDoc;

namespace {

// Root of the fixture files. Every test checks that its file exists here and skips or passes over
// it when it does not, so a build can leave the corpus out.
const fs::path kCorpus = fs::path(SV_FIXTURES_DIR) / "pdf" / "corpus";

// The file's first page and the model annotations MakeAnnot gives for its
// /Annots, in order (a slot stays empty for an entry we do not model).
struct TLoaded {
  // Owns the loaded document. It sits alongside the annotations so the document lives as long as
  // the models made from its page.
  std::unique_ptr<TvnPDDocument> Doc;
  // One slot per /Annots entry. A slot is empty where MakeAnnot models nothing, so callers test it
  // before calling Get().
  std::vector<TvnPDMadeAnnot> Annots;
  // Object number of the entry at the same index as Annots, or 0 for a null entry. Tests find an
  // annotation by this number.
  std::vector<uint32_t> ObjNums;
};

// Reads page 1 of the named corpus file and fills Annots and ObjNums in step, with one push each
// per /Annots entry, so index i of both names the same entry. When /Annots is missing or is not an
// array, the cast gives null and both vectors stay empty.
TLoaded Load(const std::string& AName) {
  TLoaded l;
  l.Doc = std::make_unique<TvnPDDocument>();
  l.Doc->LoadDocument((kCorpus / AName).string());
  TvnPDPage* page = l.Doc->GetPage(1);
  auto* annots = dynamic_cast<TvnPDArray*>(page->GetDict()->LookUp("Annots"));
  for (size_t i = 0; annots && i < annots->GetLength(); ++i) {
    TvnPDBaseObject* o = annots->Get(i);
    l.ObjNums.push_back(o ? o->GetObjNumber() : 0);
    l.Annots.push_back(TvnPDAnnot::MakeAnnot(l.Doc.get(), page, o));
  }
  return l;
}

// The description a component hands out for a model annotation's kind.
std::unique_ptr<TvnPDFAnnotation> Describe(TvnPDAnnot* A) {
  switch (A->GetAnnotType()) {
    case ::TvnPDAnnotType::annotLine:
      return std::make_unique<TvnPDFLineAnnotation>(A);
    case ::TvnPDAnnotType::annotCircle:
      return std::make_unique<TvnPDFCircleAnnotation>(A);
    case ::TvnPDAnnotType::annotSquare:
      return std::make_unique<TvnPDFSquareAnnotation>(A);
    case ::TvnPDAnnotType::annotLink:
      return std::make_unique<TvnPDFLinkAnnotation>(A);
    case ::TvnPDAnnotType::annotPolygon:
      return std::make_unique<TvnPDFPolygonAnnotation>(A);
    case ::TvnPDAnnotType::annotPolyLine:
      return std::make_unique<TvnPDFPolylineAnnotation>(A);
    case ::TvnPDAnnotType::annotCaret:
      return std::make_unique<TvnPDFCaretAnnotation>(A);
    case ::TvnPDAnnotType::annotStamp:
      return std::make_unique<TvnPDFStampAnnotation>(A);
    case ::TvnPDAnnotType::annotText:
      return std::make_unique<TvnPDFTextAnnotation>(A);
    case ::TvnPDAnnotType::annotFreeText:
      return std::make_unique<TvnPDFFreeTextAnnotation>(A);
    case ::TvnPDAnnotType::annotInk:
      return std::make_unique<TvnPDFInkAnnotation>(A);
    case ::TvnPDAnnotType::annotHighlight:
    case ::TvnPDAnnotType::annotUnderline:
    case ::TvnPDAnnotType::annotSquiggly:
    case ::TvnPDAnnotType::annotStrikeOut:
      return std::make_unique<TvnPDFMarkUpAnnotation>(A);
    default:
      return std::make_unique<TvnPDFAnnotation>(A);
  }
}

// GTEST_SKIP returns from the test body, so inside the case loop a missing file ends the whole
// test, not just that case.
#define SKIP_WITHOUT(file) \
  if (!fs::exists(kCorpus / (file))) GTEST_SKIP() << "no " << (kCorpus / (file))

// Values from `qpdf --json` of the files (/Rect left and right, /C, /Contents).
struct TExpect {
  const char* File;
  uint32_t ObjNum;
  vnExPDFDoc::TvnPDAnnotType Type;
  // Height is the /Rect top minus its bottom. It is compared with the absolute difference of the
  // description's bottom and top, so it holds whichever edge the description measures from.
  double Left, Right, Height;
  TColor Color;
  // Null means the contents are not checked, as for object 37.
  const char16_t* Contents;
};

TEST(AnnotationDescriptionCorpus, AgreesWithQpdf) {
  const TExpect cases[] = {
      {"annotation-line.pdf", 18, annotLine, 69.9721, 250.933, 735.194 - 683.066, 0xBF0000, u"Line content"},
      {"issue14438.pdf", 10, annotFreeText, 51.4834, 70.8514, 712.899 - 700.899, 0x000000, u"title"},
      {"issue14438.pdf", 17, annotHighlight, 80.5159, 173.82, 713.08 - 696.923, 0x84FFFF, u""},
      {"issue14438.pdf", 21, annotLine, 98.5166, 164.46, 509.416 - 451.711, 0x0000FF, u""},
      {"issue14438.pdf", 25, annotCircle, 50.8246, 105.384, 458.477 - 443.631, 0x0000FF, u""},
      {"issue14438.pdf", 37, annotText, 133.905, 159.905, 26, 0x21DEFF, nullptr},
      {"issue14438.pdf", 43, annotSquare, 315.668, 559.308, 405.906 - 285.584, 0x84FFFF, u"hightlight"},
      {"annotation-link-text-popup.pdf", 8, annotLink, 68.6, 122.47, 748.58 - 726.09, 0x000000, u""},
      {"annotation-link-text-popup.pdf", 27, annotText, 71.0252, 91.0252, 20, 0x00FFFF, u"Text content"},
  };
  // Each case reloads its file, so cases share no model or description state.
  for (const TExpect& c : cases) {
    SKIP_WITHOUT(c.File);
    TLoaded l = Load(c.File);
    bool found = false;
    for (size_t i = 0; i < l.Annots.size(); ++i) {
      // Entries with another number, or that MakeAnnot left empty, are passed over. found turns
      // true only for a modelled entry with the expected number.
      if (l.ObjNums[i] != c.ObjNum || !l.Annots[i]) continue;
      found = true;
      std::unique_ptr<TvnPDFAnnotation> d = Describe(l.Annots[i].Get());
      SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.ObjNum));
      EXPECT_EQ(d->GetAnnotType(), c.Type);
      EXPECT_NEAR(d->GetRectLeft(), c.Left, 1e-3);
      EXPECT_NEAR(d->GetRectRight(), c.Right, 1e-3);
      // Example: annotation-line.pdf object 18 expects 735.194 - 683.066 = 52.128, within 0.001.
      EXPECT_NEAR(std::fabs(d->GetRectBottom() - d->GetRectTop()), c.Height, 1e-3);
      EXPECT_EQ(d->GetBackgroundColor(), c.Color);
      if (c.Contents) EXPECT_EQ(d->GetContents(), c.Contents);
    }
    EXPECT_TRUE(found) << c.File << " " << c.ObjNum;
  }
}

TEST(AnnotationDescriptionCorpus, KindPropertiesOfIssue14438) {
  SKIP_WITHOUT("issue14438.pdf");
  TLoaded l = Load("issue14438.pdf");
  for (size_t i = 0; i < l.Annots.size(); ++i) {
    if (!l.Annots[i]) continue;
    std::unique_ptr<TvnPDFAnnotation> d = Describe(l.Annots[i].Get());
    // Object 21 is the line from the case table above. The cast gives a line description because
    // Describe maps annotLine to that class.
    if (l.ObjNums[i] == 21) {
      auto* line = dynamic_cast<TvnPDFLineAnnotation*>(d.get());
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->GetLineBeginingStyle(), laNone);
      EXPECT_EQ(line->GetLineEndingStyle(), laOpenArrow);
      EXPECT_NEAR(line->GetX1(), 101.517, 1e-3);
      EXPECT_DOUBLE_EQ(line->GetBorderWidth(), 1);
    }
    // Object 17 is a highlight, which Describe wraps in the mark-up description, so its mark-up
    // type reads maHighlight.
    if (l.ObjNums[i] == 17) EXPECT_EQ(dynamic_cast<TvnPDFMarkUpAnnotation*>(d.get())->GetMarkUpType(), maHighlight);
    if (l.ObjNums[i] == 43)
      EXPECT_EQ(dynamic_cast<TvnPDFSquareAnnotation*>(d.get())->GetInteriorColor(), 0x84FFFFu);
    if (l.ObjNums[i] == 37)
      EXPECT_EQ(dynamic_cast<TvnPDFTextAnnotation*>(d.get())->GetAnnotationFlag(), annotPrint);  // /F 28
  }
}

// The link's action is wrapped once: a second GetAction gives the same pointer, and that wrapper
// exposes the URI model action. With no /Dest, the destination reads null.
TEST(AnnotationDescriptionCorpus, LinkActionOfADocument) {
  SKIP_WITHOUT("annotation-link-text-popup.pdf");
  TLoaded l = Load("annotation-link-text-popup.pdf");
  for (size_t i = 0; i < l.Annots.size(); ++i) {
    if (l.ObjNums[i] != 8) continue;
    TvnPDFLinkAnnotation link(l.Annots[i].Get());
    TvnPDFAction* a = link.GetAction();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(link.GetAction(), a);
    EXPECT_EQ(a->ModelAction()->GetActionType(), actionURI);
    EXPECT_EQ(link.GetDestination(), nullptr);
    // Returning here means the FAIL below is reached only when no entry has object number 8.
    return;
  }
  FAIL() << "no link object 8";
}

TEST(AnnotationDescriptionCorpus, PolygonOfADocumentConvertedByAUnitWrite) {
  SKIP_WITHOUT("issue14438.pdf");
  TLoaded l = Load("issue14438.pdf");
  for (size_t i = 0; i < l.Annots.size(); ++i) {
    if (l.ObjNums[i] != 29) continue;
    auto* model = dynamic_cast<TvnPDPolygonAnnot*>(l.Annots[i].Get());
    ASSERT_NE(model, nullptr);
    TvnPDFPolygonAnnotation d(model);
    const double left = d.GetRectLeft();
    // muPoints converts nothing: the vertices and rectangle stay.
    d.SetMeasurementUnit(muPoints);
    EXPECT_DOUBLE_EQ(d.GetRectLeft(), left);
    EXPECT_NEAR(d.GetRectLeft(), 342.706, 1e-3);
    // Kept to show that the later unit write leaves the model's vertex text as it was.
    const std::string vertices = model->GetVertices();
    // A later write changes the unit of the readings only: rectangle and
    // vertices stay in points together.
    d.SetMeasurementUnit(muTwips);
    EXPECT_NEAR(model->GetRect()->Left(), 342.706, 1e-6);
    // Readings now divide the stored points by 0.05 points per twip: 342.706 / 0.05 = 6854.12.
    EXPECT_NEAR(d.GetRectLeft(), 342.706 / 0.05, 1e-6);
    EXPECT_EQ(model->GetVertices(), vertices);
    // Four comma items make two vertices. The first x, 343.706, is one point right of the
    // rectangle's left edge, 342.706.
    std::vector<std::string> items = SplitCommaText(vertices);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_NEAR(std::stod(items[0]), 343.706, 1e-4);
    return;
  }
  FAIL() << "no polygon object 29";
}

// Wraps the model of each corpus annotation in four descriptions, some of them not matching its
// kind, reads the common properties through each, and checks that freeing the descriptions leaves
// every model usable.
TEST(AnnotationDescriptionCorpus, EveryKindOverEveryAnnotationIsFreedWithoutTheModel) {
  for (const char* f : {"annotation-line.pdf", "issue14438.pdf", "annotation-link-text-popup.pdf",
                        "annotation-polyline-polygon.pdf", "annotation-fileattachment.pdf",
                        "multimedia_annotations.pdf"}) {
    // Missing files are passed over with continue rather than skipped, so the test still runs over
    // the files that are present.
    if (!fs::exists(kCorpus / f)) continue;
    TLoaded l = Load(f);
    for (const TvnPDMadeAnnot& m : l.Annots) {
      if (!m) continue;
      // The list owns the four descriptions and frees them at the end of each iteration, while
      // l.Annots keeps owning the model.
      TvnAnnotationList list;
      list.Add(Describe(m.Get()));
      list.Add(std::make_unique<TvnPDFLinkAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFMarkUpAnnotation>(m.Get()));
      list.Add(std::make_unique<TvnPDFTextAnnotation>(m.Get()));
      for (size_t i = 0; i < list.Count(); ++i) {
        TvnPDFAnnotation* d = list.Items(i);
        d->GetRectLeft();
        d->GetBackgroundColor();
        d->GetContents();
        d->GetAnnotType();
      }
      // Index 1 is the link description added second, so the Add order above fixes this cast. Its
      // two reads make the action and destination wrappers, which the list then frees along with
      // the link.
      auto* link = static_cast<TvnPDFLinkAnnotation*>(list.Items(1));
      link->GetAction();
      link->GetDestination();
    }
    // The models are still there after their descriptions went.
    for (const TvnPDMadeAnnot& m : l.Annots)
      if (m) m.Get()->GetAnnotType();
  }
}

}  // namespace
