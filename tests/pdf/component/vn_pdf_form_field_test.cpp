// The component's form-field descriptions over fresh model fields: kinds,
// rectangle in pixels and the unit conversion, colours, preferences, the
// action and trigger lists, and the push button's actions.
#include "pdf/component/vn_pdf_form_field.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_level_action.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "tests/pdf/annotations/form_test_util.h"

using namespace vnExPDFDoc;

namespace {

vnPDFUtils::TvnRect R(double l, double t, double r, double b) {
  vnPDFUtils::TvnRect x;
  x.Left = l, x.Top = t, x.Right = r, x.Bottom = b;
  return x;
}

}  // namespace

TEST(PDFFormField, KindsMakeTheirModelFields) {
  // The component's numbering: ftChoice (5) stands before the list box (6)
  // and the combo box (7), unlike the model's.
  struct TCase {
    std::unique_ptr<TvnPDFFormField> Field;
    TvnPDFFormFieldType Type;
    int Ordinal;
  };
  TCase cases[] = {
      {std::make_unique<TvnPDFFormTextField>(), ftText, 0},
      {std::make_unique<TvnPDFFormCheckBox>(), ftCheckBox, 1},
      {std::make_unique<TvnPDFFormRadioButton>(), ftRadio, 2},
      // A radio item reports the base kind.
      {std::make_unique<TvnPDFFormRadioItem>(), ftText, 0},
      {std::make_unique<TvnPDFFormPushButton>(), ftButton, 3},
      {std::make_unique<TvnPDFFormSignature>(), ftSignature, 4},
      {std::make_unique<TvnPDFFormListBox>(), ftListBox, 6},
      {std::make_unique<TvnPDFFormComboBox>(), ftComboBox, 7},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Ordinal);
    ASSERT_NE(nullptr, c.Field->FormField());
    EXPECT_EQ(c.Type, c.Field->GetFieldType());
    EXPECT_EQ(c.Ordinal, static_cast<int>(c.Field->GetFieldType()));
    c.Field->SetFieldName(u"name");
    EXPECT_EQ(u"name", c.Field->GetFieldName());
    c.Field->SetAltFieldName(u"caf\u00E9");
    EXPECT_EQ(u"caf\u00E9", c.Field->GetAltFieldName());
  }
  // A bare description has nothing to read or write.
  TvnPDFFormField bare;
  bare.SetFieldName(u"x");
  EXPECT_EQ(u"", bare.GetFieldName());
  EXPECT_EQ(0, bare.GetRect().Right);
  EXPECT_THROW(bare.GetAction(), EListError);
}

TEST(PDFFormField, RectIsPixelsAndTheUnitWriteConvertsIt) {
  TvnPDFFormTextField f;
  f.SetRect(R(96, 96, 192, 192));
  TvnPDRect* stored = f.FormField()->GetRect();
  ASSERT_NE(nullptr, stored);
  EXPECT_DOUBLE_EQ(72, stored->Left());
  EXPECT_DOUBLE_EQ(144, stored->Right());
  EXPECT_DOUBLE_EQ(96, f.GetRect().Left);
  EXPECT_DOUBLE_EQ(192, f.GetRect().Bottom);

  struct TCase {
    TvnMeasurementUnit Unit;
    double Stored;  // the left side once converted (written as 1 pixel, stored 0.75 pt)
    double Border;  // a border width of 2 once converted
  };
  const TCase kCases[] = {
      {muPoints, 0.75, 2}, {muInches, 54, 144}, {muTwips, 0.0375, 0.1}, {muMM, 0.75 * 2.83464, 2 * 2.83464}};
  for (const TCase& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.Unit));
    TvnPDFFormCheckBox box;
    box.SetRect(R(1, 1, 2, 2));
    box.GetBorderAttribute()->SetBorderWidth(2);
    EXPECT_FALSE(box.GetIsSetMeasurementUnit());
    box.SetMeasurementUnit(c.Unit);
    EXPECT_TRUE(box.GetIsSetMeasurementUnit());
    EXPECT_EQ(c.Unit, box.GetMeasurementUnit());
    EXPECT_NEAR(c.Stored, box.FormField()->GetRect()->Left(), 1e-9);
    EXPECT_NEAR(2 * c.Stored, box.FormField()->GetRect()->Right(), 1e-9);
    EXPECT_NEAR(c.Border, box.FormField()->GetBorderWidth(), 1e-9);
  }
}

TEST(PDFFormField, ColoursAndPreferences) {
  struct TCase {
    TColor Written;
    TColor Read;
  };
  // Field colours resolve system colours to the Windows defaults.
  const TCase kColors[] = {{0x0080FF, 0x0080FF}, {0xFF00000F, 0xF0F0F0}, {0xFF000005, 0xFFFFFF},
                           {0xFF000008, 0x000000}, {0x12345678, 0x345678}};
  TvnPDFFormTextField f;
  for (const TCase& c : kColors) {
    SCOPED_TRACE(c.Written);
    f.SetBorderColor(c.Written);
    EXPECT_EQ(c.Read, f.GetBorderColor());
    f.SetBackgroundColor(c.Written);
    EXPECT_EQ(c.Read, f.GetBackgroundColor());
  }
  const TvnPDColorValue stored = f.FormField()->GetBackGroundColor();
  EXPECT_EQ(TvnPDColorSpaceType::DeviceRGB, stored.ColorSpace);
  // A gray background reads white.
  f.FormField()->SetBackGroundColor({TvnPDColorSpaceType::DeviceGray, {0.2, 0, 0, 0}});
  EXPECT_EQ(TColor(0xFFFFFF), f.GetBackgroundColor());
  // The push button starts on the button face, the list box on white.
  EXPECT_EQ(TColor(0xF0F0F0), TvnPDFFormPushButton().GetBackgroundColor());
  EXPECT_EQ(TColor(0xFFFFFF), TvnPDFFormListBox().GetBackgroundColor());

  struct TPrefCase {
    TvnAdditionalPreferences Written;
    TvnPDAnnotFlags Flags;
    TvnAdditionalPreferences Read;
  };
  const TPrefCase kPrefs[] = {
      {Pref(afpLocked), {TvnPDAnnotFlag::afLocked, TvnPDAnnotFlag::afLockedContents},
       static_cast<TvnAdditionalPreferences>(Pref(afpLocked) | Pref(afpNoPrint))},
      {Pref(afpPrint), {TvnPDAnnotFlag::afPrint}, Pref(afpPrint)},
      // afpNoPrint is never written.
      {Pref(afpNoPrint), {}, Pref(afpNoPrint)},
      {static_cast<TvnAdditionalPreferences>(Pref(afpHidden) | Pref(afpPrint) | Pref(afpReadOnlyAnnots) |
                                             Pref(afpToggleNoView)),
       {TvnPDAnnotFlag::afHidden, TvnPDAnnotFlag::afPrint, TvnPDAnnotFlag::afReadOnly,
        TvnPDAnnotFlag::afToggleNoView},
       static_cast<TvnAdditionalPreferences>(Pref(afpHidden) | Pref(afpPrint) | Pref(afpReadOnlyAnnots) |
                                             Pref(afpToggleNoView))},
  };
  for (const TPrefCase& c : kPrefs) {
    SCOPED_TRACE(c.Written);
    f.SetAdditionalPreferences(Pref(afpInvisible) | Pref(afpNoZoom));  // replaced by the next write
    f.SetAdditionalPreferences(c.Written);
    EXPECT_EQ(c.Flags, f.FormField()->GetFlags());
    EXPECT_EQ(c.Read, f.GetAdditionalPreferences());
  }
  // Locked contents alone reads as locked.
  f.FormField()->SetFlags({TvnPDAnnotFlag::afPrint, TvnPDAnnotFlag::afLockedContents});
  EXPECT_EQ(Pref(afpPrint) | Pref(afpLocked), f.GetAdditionalPreferences());

  f.SetJustification(TvnFieldJustification::fjRightJustified);
  EXPECT_EQ(TvnFieldJustification::fjRightJustified, f.GetJustification());
  f.SetJustification(static_cast<TvnFieldJustification>(7));
  EXPECT_EQ(TvnFieldJustification::fjRightJustified, f.GetJustification());
}

TEST(PDFFormField, BorderAttributeIsCopied) {
  TvnPDFFormTextField f;
  auto attribute = std::make_unique<TvnBorderAttribute>();
  EXPECT_EQ(1.0, attribute->GetBorderWidth());
  attribute->SetBorderWidth(3);
  attribute->SetBorderStyle(bsDashed);
  f.SetBorderAttribute(*attribute);
  attribute.reset();  // the caller's object may go
  EXPECT_EQ(3, f.FormField()->GetBorderWidth());
  EXPECT_EQ(::TvnAnnotBorderStyle::absDashed, f.FormField()->GetBorderStyle());
  EXPECT_EQ(3, f.GetBorderAttribute()->GetBorderWidth());
  // A bound attribute reads and writes the model.
  TvnPDFFormCheckBox box;
  box.GetBorderAttribute()->SetBorderStyle(bsInset);
  EXPECT_EQ(::TvnAnnotBorderStyle::absInset, box.FormField()->GetBorderStyle());
  box.GetBorderAttribute()->SetBorderStyle(static_cast<vnExPDFDoc::TvnAnnotBorderStyle>(9));
  EXPECT_EQ(bsInset, box.GetBorderAttribute()->GetBorderStyle());
}

TEST(PDFFormField, ActionsPairWithTriggers) {
  TvnPDFFormTextField f;
  // Empty lists: the index error, nothing indexed.
  try {
    f.GetAction();
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ("List index out of bounds (0)", e.what());
  }
  TvnPDFURIAction uri;
  EXPECT_THROW(f.SetAction(&uri), EListError);
  EXPECT_THROW(f.SetTrigger(fftOnExit), EListError);
  EXPECT_THROW(f.GetTrigger(), EListError);

  TvnPDFJavaScriptAction js;
  f.AddAction(&uri, fftMouseUp);
  f.AddAction(&js, fftFormat);
  ASSERT_EQ(2u, f.FormField()->GetActions().size());
  EXPECT_EQ(actionURI, f.FormField()->GetActions()[0]->GetActionType());
  EXPECT_EQ(actionJavaScript, f.FormField()->GetActions()[1]->GetActionType());
  EXPECT_EQ((std::vector<int32_t>{fftMouseUp, fftFormat}), f.FormField()->Triggers());
  EXPECT_EQ(&js, f.GetAction());  // the action last added
  EXPECT_EQ(fftMouseUp, f.GetTrigger());
  f.SetTrigger(fftCalculate);
  EXPECT_EQ(fftCalculate, f.GetTrigger());
  f.SetTrigger(static_cast<TvnFormFieldActionTriggers>(12));
  EXPECT_EQ(fftCalculate, f.GetTrigger());

  // The first action replaced; the wrapper read over the document's list
  // never frees the model action.
  TvnPDFLaunchAction launch;
  f.SetAction(&launch);
  EXPECT_EQ(actionLaunch, f.FormField()->GetActions()[0]->GetActionType());
  TvnPDFFormTextField over(f.FormField());
  TvnPDFAction* read = over.GetAction();
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(f.FormField()->GetActions()[0].get(), read->ModelAction());
}

TEST(PDFFormField, PushButtonActions) {
  {
    TvnPDFFormPushButton b;
    EXPECT_EQ(pbaNone, b.GetButtonAction());
    // A URL on a button without actions makes none.
    b.SetSubmitURL(u"https://example.org/submit");
    EXPECT_TRUE(b.FormField()->GetActions().empty());
    EXPECT_EQ(u"", b.GetSubmitURL());
    EXPECT_EQ(vnExPDFDoc::fsfHTML, b.GetFormSubmitFormat());
    // The format makes a submit action, which the URL then reaches.
    b.SetFormSubmitFormat(vnExPDFDoc::fsfXML);
    ASSERT_EQ(1u, b.FormField()->GetActions().size());
    EXPECT_EQ(actionSubmitForm, b.FormField()->GetActions()[0]->GetActionType());
    EXPECT_EQ(vnExPDFDoc::fsfXML, b.GetFormSubmitFormat());
    b.SetSubmitURL(u"https://example.org/submit");
    EXPECT_EQ(u"https://example.org/submit", b.GetSubmitURL());
    EXPECT_EQ(pbaSubmit, b.GetButtonAction());
    // Each action write appends.
    b.SetButtonAction(pbaReset);
    b.SetButtonAction(pbaJavaScript);
    b.SetButtonAction(pbaNone);
    ASSERT_EQ(3u, b.FormField()->GetActions().size());
    EXPECT_EQ(actionResetForm, b.FormField()->GetActions()[1]->GetActionType());
    EXPECT_EQ(actionJavaScript, b.FormField()->GetActions()[2]->GetActionType());
    EXPECT_EQ(pbaJavaScript, b.GetButtonAction());
    // The script goes to the first action: a submit action takes none.
    b.SetJavaScript(u"app.alert(1)");
    EXPECT_EQ(u"", b.GetJavaScript());
  }
  TvnPDFFormPushButton script;
  script.SetJavaScript(u"app.alert(2)");
  ASSERT_EQ(1u, script.FormField()->GetActions().size());
  EXPECT_EQ(u"app.alert(2)", script.GetJavaScript());
  EXPECT_EQ(pbaJavaScript, script.GetButtonAction());
  script.SetNormalCaption(u"OK");
  EXPECT_EQ(u"OK", script.GetNormalCaption());
  script.SetCaptionPosition(apbpCaptionBelowIcon);
  EXPECT_EQ(apbpCaptionBelowIcon, script.GetCaptionPosition());
}

TEST(PDFFormField, ChoicesRadiosAndCheckBoxes) {
  // A list box of a document: the selection is the value.
  auto doc = formtest::OneField(
      "<< /FT /Ch /T (pick) /Opt [(one) (two) (three)] /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R >>");
  TvnPDFormField* model = formtest::FieldOf(*doc, 5);
  ASSERT_NE(nullptr, model);
  TvnPDFFormListBox list(model);
  EXPECT_EQ(3, list.GetOptionCount());
  EXPECT_EQ("three", list.GetOptions(2));
  EXPECT_EQ("", list.GetOptions(-1));
  list.SetSelectedItemIndex(2);
  EXPECT_EQ(u"three", list.GetValue());
  EXPECT_EQ(2, list.GetSelectedItemIndex());
  // No option has index -1: a list box writes only a value one of its
  // options shows, so the selection stays.
  list.SetSelectedItemIndex(-1);
  EXPECT_EQ(u"three", list.GetValue());
  EXPECT_EQ(2, list.GetSelectedItemIndex());

  TvnPDFFormListBox fresh;
  fresh.AddItem(u"x");
  fresh.AddItem(u"y");
  EXPECT_EQ(2, fresh.GetOptionCount());
  EXPECT_EQ("y", fresh.GetOptions(1));

  TvnPDFFormComboBox combo;
  combo.AddItem(u"a");
  combo.AddItem(u"b");
  EXPECT_EQ(2, combo.GetOptionCount());
  combo.SetIsEditable(true);
  EXPECT_TRUE(combo.GetIsEditable());
  combo.SetSelectedItemIndex(1);
  EXPECT_EQ(1, combo.GetSelectedItemIndex());

  TvnPDFFormRadioButton group;
  TvnPDFFormRadioItem first, second;
  first.SetValue(u"A");
  EXPECT_EQ(0, group.AddItem(&first));
  EXPECT_EQ(1, group.AddItem(&second));
  EXPECT_EQ(2, group.GetItemCount());
  // The item keeps describing its button, now the group's.
  EXPECT_EQ(first.FormField(), static_cast<TvnPDFormRadioButton*>(group.FormField())->GetRadioItem(0));
  // An item joins once: its button is no longer its own to give.
  EXPECT_EQ(-1, group.AddItem(&first));

  TvnPDFFormCheckBox box;
  box.SetSymbol(pfcsDiamond);
  EXPECT_EQ(pfcsDiamond, box.GetSymbol());
  box.SetSymbol(static_cast<TvnPDFFormCheckboxSymbol>(6));
  EXPECT_EQ(pfcsDiamond, box.GetSymbol());
  box.SetChecked(true);
  EXPECT_TRUE(box.GetChecked());
}

TEST(PDFFormField, SwappedInFieldIsNeverFreed) {
  auto documentField = std::make_unique<TvnPDFormTextField>();
  {
    TvnPDFFormTextField f;
    f.SetFormField(documentField.get());  // the fresh field goes now
    f.SetFieldName(u"doc");
    f.SetIsMultiline(true);
  }
  EXPECT_EQ("doc", documentField->GetFieldName());
  EXPECT_TRUE(documentField->GetIsMultiLine());
}

TEST(PDFFormSignature, SignatureDescriptions) {
  // A fresh signature field has no signature: none every time.
  TvnPDFFormSignature fresh;
  EXPECT_EQ(nullptr, fresh.GetSignature());
  EXPECT_EQ(nullptr, fresh.GetSignature());

  // A signed field whose contents do not verify: the values are copied,
  // the signature is not valid and the certificate stays empty.
  auto doc = formtest::OneField(
      "<< /FT /Sig /T (sig) /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R /V 6 0 R >>",
      {"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (Ann Author) /Reason (ok) "
       "/Location (here) /ContactInfo (me@example.org) /M (D:20240102030405Z) /ByteRange [0 10 20 10] "
       "/Contents <30820000> >>"});
  TvnPDFormField* model = formtest::FieldOf(*doc, 5);
  ASSERT_NE(nullptr, model);
  TvnPDFFormSignature desc(model);
  TvnPDFSignature* sig = desc.GetSignature();
  ASSERT_NE(nullptr, sig);
  EXPECT_EQ(sig, desc.GetSignature());  // made once and kept
  EXPECT_EQ("Ann Author", sig->GetAuthor());
  EXPECT_EQ("ok", sig->GetReason());
  EXPECT_EQ("here", sig->GetLocation());
  EXPECT_EQ("me@example.org", sig->GetContactInfo());
  EXPECT_EQ("Adobe.PPKLite", sig->GetHandler());
  EXPECT_EQ(sfPkcs7Detached, sig->GetSubFilter());
  EXPECT_GT(sig->GetDateTime(), 45000);  // 2024
  EXPECT_EQ(model, static_cast<TvnPDFormField*>(sig->GetField()));
  EXPECT_FALSE(sig->GetIsValid());
  TvnPDFSigCertificate* cert = sig->GetCertificate();
  ASSERT_NE(nullptr, cert);
  EXPECT_EQ(u"", cert->GetSigner());
  EXPECT_EQ(0, cert->GetValidFrom());
}
