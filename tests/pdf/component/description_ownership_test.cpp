// Ownership of the component's descriptions: every kind made and freed
// without a document, handed to a document, and made over a document's own
// objects. Run in the sanitizer build with LeakSanitizer, a leak or a
// double free of any of them fails the run.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_annotation.h"
#include "pdf/component/vn_pdf_file_attachment.h"
#include "pdf/component/vn_pdf_font_object.h"
#include "pdf/component/vn_pdf_form_field.h"
#include "pdf/component/vn_pdf_level_action.h"
#include "tests/pdf/annotations/form_test_util.h"

namespace {

using namespace vnExPDFDoc;

// One description of each form-field kind, with the values that make them
// allocate (items, actions, a border).
std::vector<std::unique_ptr<TvnPDFFormField>> FieldKinds() {
  // Seven kinds in a fixed order: text, check box, radio, combo, list, push button, signature. The
  // first test counts them.
  std::vector<std::unique_ptr<TvnPDFFormField>> all;
  auto text = std::make_unique<TvnPDFFormTextField>();
  text->SetMaxLength(5);
  all.push_back(std::move(text));
  all.push_back(std::make_unique<TvnPDFFormCheckBox>());
  auto radio = std::make_unique<TvnPDFFormRadioButton>();
  // a and b end with this function while the radio is returned, so under the sanitizer any later
  // use of them through the radio would fail the run.
  TvnPDFFormRadioItem a, b;
  a.SetFieldName(u"a");
  b.SetFieldName(u"b");
  radio->AddItem(&a);
  radio->AddItem(&b);
  all.push_back(std::move(radio));
  auto combo = std::make_unique<TvnPDFFormComboBox>();
  for (const char16_t* s : {u"x", u"y", u"z"}) combo->AddItem(s);
  all.push_back(std::move(combo));
  auto list = std::make_unique<TvnPDFFormListBox>();
  for (const char16_t* s : {u"x", u"y", u"z"}) list->AddItem(s);
  all.push_back(std::move(list));
  auto button = std::make_unique<TvnPDFFormPushButton>();
  button->SetJavaScript(u"app.alert(1)");
  button->SetSubmitURL(u"http://example.org/");
  all.push_back(std::move(button));
  all.push_back(std::make_unique<TvnPDFFormSignature>());
  int n = 0;
  for (auto& f : all) {
    // Names f0 to f6 come from the counter; for example, the third field gets "f2".
    f->SetFieldName(u"f" + std::u16string(1, char16_t(u'0' + n++)));
    f->SetRect({96, 96, 192, 192});
    TvnBorderAttribute border;
    border.SetBorderWidth(2);
    f->SetBorderAttribute(border);
    f->SetMeasurementUnit(muInches);
    // Actions given to AddAction belong to the model list from then on.
    auto js = std::make_unique<TvnPDFJavaScriptAction>();
    f->AddAction(js.get(), fftMouseUp);
    // Two reads of the action: a wrapper left unfreed, or freed twice, across repeated reads shows
    // as a leak or double free in the sanitizer run.
    f->GetAction();
    f->GetAction();
  }
  return all;
}

// Thirteen kinds; the link must stay fourth, because index 3 is cast to it below.
std::vector<std::unique_ptr<TvnPDFAnnotation>> AnnotationKinds() {
  std::vector<std::unique_ptr<TvnPDFAnnotation>> all;
  all.push_back(std::make_unique<TvnPDFLineAnnotation>());
  all.push_back(std::make_unique<TvnPDFCircleAnnotation>());
  all.push_back(std::make_unique<TvnPDFSquareAnnotation>());
  all.push_back(std::make_unique<TvnPDFLinkAnnotation>());
  all.push_back(std::make_unique<TvnPDFPolygonAnnotation>());
  all.push_back(std::make_unique<TvnPDFPolylineAnnotation>());
  all.push_back(std::make_unique<TvnPDFCaretAnnotation>());
  all.push_back(std::make_unique<TvnPDFStampAnnotation>());
  all.push_back(std::make_unique<TvnPDFTextAnnotation>());
  all.push_back(std::make_unique<TvnPDFFreeTextAnnotation>());
  all.push_back(std::make_unique<TvnPDFInkAnnotation>());
  all.push_back(std::make_unique<TvnPDFMarkUpAnnotation>());
  all.push_back(std::make_unique<TvnPDFFileAttachment>());
  for (auto& a : all) {
    a->SetBounds(10, 20, 110, 120);
    a->SetContents(u"c");
    a->SetMeasurementUnit(muMM);
  }
  // The static_cast depends on the order of the pushes above; moving the link breaks it.
  auto* link = static_cast<TvnPDFLinkAnnotation*>(all[3].get());
  auto uri = std::make_unique<TvnPDFURIAction>();
  link->SetAction(uri.get());
  link->GetAction();
  link->GetAction();
  return all;
}

TEST(DescriptionOwnership, EveryKindMadeAndFreedUninserted) {
  // Each vector is built and destroyed inside its EXPECT, so every description is freed without
  // ever having been inserted.
  EXPECT_EQ(7u, FieldKinds().size());
  EXPECT_EQ(13u, AnnotationKinds().size());
  // The value holders and the plain descriptions.
  TvnCustomPDFInfo info(scDublinCore);
  info.SetName(u"n");
  info.SetValue(u"v");
  TvnFontInfo font;
  font.SetFont(vnFont::TvnFont("Arial", 12, 0, 0));
  // Setting a second font replaces the first, so the replaced one has to be freed exactly once.
  font.SetFont(vnFont::TvnFont("Courier", 10, 0, 0));
  TvnPDFFontObject noFont;
  // A font object made without a model font reports this type name, spelled as the code returns
  // it.
  EXPECT_EQ("UnknowType", noFont.GetFontType());
  std::vector<std::unique_ptr<TvnPDFAction>> actions;
  actions.push_back(std::make_unique<TvnPDFURIAction>());
  actions.push_back(std::make_unique<TvnPDFGoToAction>());
  actions.push_back(std::make_unique<TvnPDFGoToRAction>());
  actions.push_back(std::make_unique<TvnPDFLaunchAction>());
  actions.push_back(std::make_unique<TvnPDFJavaScriptAction>());
  TvnPDFDocumentLevelAction level;
  // The level holders get raw pointers to actions the vector owns. Locals are destroyed in reverse
  // order, so pageLevel and level go before `actions` frees them.
  level.SetOpenAction(actions[1].get());
  level.SetAdditionalAction(actions[4].get());
  TvnPDFPageLevelAction pageLevel;
  pageLevel.SetAdditionalAction(actions[0].get());
  // A signature without a field drops its certificate at the first read.
  TvnPDFSignature signature;
  EXPECT_FALSE(signature.GetIsValid());
  EXPECT_EQ(nullptr, signature.GetCertificate());
  // The second read after the drop must again give null, not a freed pointer.
  EXPECT_EQ(nullptr, signature.GetCertificate());
}

TEST(DescriptionOwnership, EveryKindInsertedIntoADocument) {
  auto doc = formtest::Doc("<< /Fields [] >>", "[]", {});
  TvnPDPage* page = doc->GetPage(1);
  ASSERT_NE(nullptr, page);
  // The page makes objects of its own from the descriptions' fresh model
  // objects; both sides free what they own.
  for (auto& f : FieldKinds()) doc->AddFormField(f->FormField(), 1);
  // The attachment embeds a file of its own.
  const std::filesystem::path attached =
      std::filesystem::temp_directory_path() / ("sv_owned_" + std::to_string(::getpid()) + ".txt");
  // The attached file must exist while the annotations are inserted; it is removed right after the
  // loop.
  std::ofstream(attached) << "attached";
  for (auto& a : AnnotationKinds()) {
    if (auto* file = dynamic_cast<TvnPDFFileAttachment*>(a.get())) file->SetFileName(attached.u16string());
    // The description is destroyed at the end of each iteration, after the page has taken its
    // model object.
    page->InsertAnnotation(a->Annot());
  }
  std::filesystem::remove(attached);
  // Only the seven fields count; the thirteen annotations add none.
  EXPECT_EQ(7, page->GetFormFieldCount());
  // A signature field through the component, without a certificate file.
  TvnExPDFDocument component;
  ASSERT_TRUE(component.LoadFromStream(pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}),
                                       ""));
  vnFont::TvnFont f("Arial", 10, 0, 0);
  // With the first two arguments empty, no signing takes place, which the next line confirms.
  component.AddSignature("", "", "r", "l", "c", 1, "S", {1, 1, 50, 50}, 0x1F, 0xFF, &f);
  EXPECT_FALSE(component.IsDocumentSigned());
}

TEST(DescriptionOwnership, DescriptionsOverDocumentObjects) {
  // Per the references, 7 is a radio group (flags 49152 include the radio bit 32768) whose only
  // widget, 8, is listed among the annotations but not in Fields. Field 12's /V names the
  // signature dictionary 13. Flag 65536 marks 9 as a push button, and 131072 marks 10 as a combo
  // box.
  auto doc = formtest::Doc(
      "<< /Fields [5 0 R 6 0 R 7 0 R 9 0 R 10 0 R 11 0 R 12 0 R] >>",
      "[5 0 R 6 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 14 0 R 15 0 R]",
      {
          "<< /FT /Tx /T (t) /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /V (x) /P 3 0 R >>",
          "<< /FT /Btn /T (c) /Type /Annot /Subtype /Widget /Rect [0 20 10 30] /V /Yes /AS /Yes /P 3 0 R >>",
          "<< /FT /Btn /Ff 49152 /T (r) /Kids [8 0 R] /V /Off >>",
          "<< /Parent 7 0 R /Type /Annot /Subtype /Widget /Rect [0 40 10 50] /AS /Off /P 3 0 R >>",
          "<< /FT /Btn /Ff 65536 /T (p) /Type /Annot /Subtype /Widget /Rect [0 60 10 70] "
          "/A << /S /JavaScript /JS (x) >> /P 3 0 R >>",
          "<< /FT /Ch /Ff 131072 /T (co) /Opt [(a) (b)] /Type /Annot /Subtype /Widget /Rect [0 80 10 90] >>",
          "<< /FT /Ch /T (li) /Opt [(a) (b)] /Type /Annot /Subtype /Widget /Rect [0 100 10 110] >>",
          "<< /FT /Sig /T (s) /Type /Annot /Subtype /Widget /Rect [0 120 10 130] /V 13 0 R >>",
          "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.sha1 /ByteRange [0 10 20 10] "
          "/Contents <30820000> /M (D:20240102030405Z) >>",
          "<< /Type /Annot /Subtype /Link /Rect [20 0 30 10] /A << /S /URI /URI (http://example.org/) >> >>",
          "<< /Type /Annot /Subtype /Text /Rect [20 20 30 30] /Contents (note) >>",
      });
  TvnPDPage* page = doc->GetPage(1);
  ASSERT_NE(nullptr, page);
  int kinds = 0;
  // Field numbers run from 1 to the count, inclusive.
  for (int32_t i = 1; i <= page->GetFormFieldCount(); ++i) {
    TvnPDFormField* model = page->GetFormField(i);
    std::unique_ptr<TvnPDFFormField> d;
    switch (model->GetFormFieldType()) {
      case TvnFormFieldType::ftText: d = std::make_unique<TvnPDFFormTextField>(model); break;
      case TvnFormFieldType::ftCheckBox: d = std::make_unique<TvnPDFFormCheckBox>(model); break;
      case TvnFormFieldType::ftRadio: d = std::make_unique<TvnPDFFormRadioButton>(model); break;
      case TvnFormFieldType::ftButton: d = std::make_unique<TvnPDFFormPushButton>(model); break;
      case TvnFormFieldType::ftComboBox: d = std::make_unique<TvnPDFFormComboBox>(model); break;
      case TvnFormFieldType::ftListBox: d = std::make_unique<TvnPDFFormListBox>(model); break;
      case TvnFormFieldType::ftSignature: {
        auto s = std::make_unique<TvnPDFFormSignature>(model);
        ASSERT_NE(nullptr, s->GetSignature());
        // Equal pointers from two reads show the signature wrapper is made once and kept.
        EXPECT_EQ(s->GetSignature(), s->GetSignature());
        d = std::move(s);
        break;
      }
    }
    ++kinds;
    d->GetValue();
    d->GetBorderAttribute();
    d->SetMeasurementUnit(muPoints);
    if (d->GetFieldType() == vnExPDFDoc::ftButton) {
      // Only the push button in the fixture carries an /A action, so only it is checked for one.
      EXPECT_NE(nullptr, d->GetAction());
      EXPECT_EQ(d->GetAction(), d->GetAction());
    }
  }
  // Each of the seven fixture fields reached exactly one case.
  EXPECT_EQ(7, kinds);
  // Annotations of the page: the link's action wrapper is made once and
  // never frees the model action.
  const std::vector<TvnPDAnnot*>* annots = page->GetAnnots();
  ASSERT_NE(nullptr, annots);
  for (TvnPDAnnot* a : *annots) {
    if (a->GetAnnotType() == ::TvnPDAnnotType::annotLink) {
      // These descriptions sit on the stack over the page's own objects and end with each
      // iteration; the field read again below checks that this freed nothing of the page's.
      TvnPDFLinkAnnotation link(a);
      TvnPDFAction* action = link.GetAction();
      ASSERT_NE(nullptr, action);
      EXPECT_EQ(action, link.GetAction());
    } else if (a->GetAnnotType() == ::TvnPDAnnotType::annotText) {
      TvnPDFTextAnnotation text(a);
      EXPECT_EQ(u"note", text.GetContents());
    }
  }
  // A second pass over the same objects: nothing was freed by the first.
  TvnPDFFormTextField again(page->GetFormField(1));
  EXPECT_EQ(u"x", again.GetValue());
  // The document's fonts.
  for (TvnPDFont* f : doc->GetFontList()) TvnPDFFontObject(f).GetFontType();
}

}  // namespace
