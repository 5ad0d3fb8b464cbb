// The field model's read side: kinds, names, values, flags, colours, the
// catalog's walk of the field tree and its default-appearance parse.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/objects/test_support.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "tests/pdf/annotations/form_test_util.h"

using namespace formtest;
using namespace std::string_literals;

namespace {

// Joins each field's full qualified name from the catalog's list with a ";" after every one, so
// one string shows both the order and the count of the walk; an empty list gives "".
std::string Names(TvnPDCatalog& ACatalog) {
  std::string out;
  for (TvnPDFormField* f : ACatalog.GetFormFieldList()) out += f->GetFullQualifiedName() + ";";
  return out;
}

}  // namespace

// Each case builds a one-field document. "FT" picks the family, and the "Ff" bits pick within Btn
// and Ch: 65536 is the push-button bit, 32768 the radio bit and 131072 the combo bit, so 98304 is
// 65536 + 32768 and 49152 is 32768 + 16384.
TEST(FormField, KindByTypeAndFlags) {
  struct Case {
    std::string Entries;
    bool Made;
    TvnFormFieldType Kind;
    bool ReadOnly;
  };
  const std::vector<Case> cases = {
      {"/FT /Btn", true, TvnFormFieldType::ftCheckBox, false},
      // -1 has the push-button and radio bits, yet is a check box (and
      // not read only).
      {"/FT /Btn /Ff -1", true, TvnFormFieldType::ftCheckBox, false},
      {"/FT /Btn /Ff 65536", true, TvnFormFieldType::ftButton, false},
      {"/FT /Btn /Ff 98304", true, TvnFormFieldType::ftButton, false},  // push wins over radio
      {"/FT /Btn /Ff 49152", true, TvnFormFieldType::ftRadio, false},
      {"/FT /Tx /Ff 1", true, TvnFormFieldType::ftText, true},
      {"/FT /Ch /Ff 131072", true, TvnFormFieldType::ftComboBox, false},
      {"/FT /Ch", true, TvnFormFieldType::ftListBox, false},
      {"/FT /Sig", true, TvnFormFieldType::ftSignature, false},
      {"/FT /Foo", false, {}, false},
      {"/FT (Tx)", false, {}, false},
      {"", false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Entries);
    // The field dictionary is looked up through object number 5 below, so every case reads the
    // field made from this dictionary.
    auto doc = OneField("<< " + c.Entries + " /T (f) /Type /Annot /Subtype /Widget /Rect [0 0 10 10] >>");
    TvnPDFormField* f = FieldOf(*doc, 5);
    // ASSERT returns from the whole test, not just this case, so a wrongly made field stops the
    // remaining cases before f is dereferenced.
    ASSERT_EQ(f != nullptr, c.Made);
    if (!f) continue;
    EXPECT_EQ(f->GetFormFieldType(), c.Kind);
    EXPECT_EQ(f->GetIsReadOnly(), c.ReadOnly);
    // Whatever "FT" says, each made field also answers annotWidget as its annotation type.
    EXPECT_EQ(f->GetAnnotType(), TvnPDAnnotType::annotWidget);
  }
}

TEST(FormField, ValueReadsNamesStringsAndArrays) {
  struct Case {
    std::string V;
    std::u16string Want;
  };
  // The std::string literal suffix keeps the embedded NUL bytes of the first case. Hex without a
  // mark reads as plain bytes ("ABC"), and 0xE9 is widened from Windows-1252 to U+00E9. In the
  // array each string gets a trailing carriage return and the name does not, giving "a\rbc\r". A
  // number or a missing "V" reads empty.
  const std::vector<Case> cases = {
      {"/V (\xFE\xFF\x00\x41\x00\x42)"s, u"AB"},
      {"/V <FEFF00410042>", u"AB"},
      {"/V <414243>", u"ABC"},
      {"/V /Yes", u"Yes"},
      {"/V (x\xE9y)", u"x\u00E9y"},  // Windows-1252
      {"/V [(a) /b (c)]", u"a\rbc\r"},
      {"/V 12", u""},
      {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.V);
    auto doc = OneField("<< /FT /Tx /T (f) " + c.V + " >>");
    EXPECT_EQ(FieldOf(*doc, 5)->GetValue(), c.Want);
  }
  // A field object without a dictionary reads empty, whatever was set.
  TvnPDFormTextField loose;
  // With no dictionary behind it, the set value has nowhere to go, so the read that follows still
  // answers empty.
  loose.SetValue(u"set");
  EXPECT_EQ(loose.GetValue(), u"");
}

TEST(FormField, WalkNamesKidsAndInheritsOnlyFromParents) {
  // The listed objects take numbers from 5 on. Object 5 "form" holds kids 6 and 7, 8 is a
  // top-level field, and 9 and 10 are the fonts named in the AcroForm's "DR".
  auto doc = Doc("<< /Fields [5 0 R 8 0 R] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 9 0 R /Cour 10 0 R >> >> >>",
                 "[6 0 R 7 0 R 8 0 R]",
                 {"<< /T (form) /Kids [6 0 R 7 0 R] >>",
                  "<< /FT /Tx /T (name) /Parent 5 0 R /DA (/Cour 14 Tf 1 0 0 rg) /TU (\\376\\377\\000N\\000\\351) "
                  "/DV <FEFF0035> >>",
                  "<< /FT /Tx /T <FEFF006100E9> /Parent 5 0 R /TU (plain) /DV (d\\351f) >>",
                  "<< /FT /Tx /T (top) >>",
                  "<< /Type /Font /BaseFont /Helvetica-Bold >>",
                  "<< /Type /Font /BaseFont /Courier >>"});
  // Object 5 has no "FT" and only contributes the "form." prefix. The kid's hex title FEFF 0061
  // 00E9 decodes to "a" plus 0xE9 in the model's code page, and "top" follows as the second entry
  // of "Fields".
  EXPECT_EQ(Names(*doc->GetCatalog()), "form.name;form.a\xE9;top;");
  TvnPDFormField* name = FieldOf(*doc, 6);
  // "/Cour" is resolved through "DR" to object 10, whose BaseFont gives "Courier".
  EXPECT_EQ(name->Font().GetName(), "Courier");
  EXPECT_EQ(name->Font().GetSize(), 14);
  // "1 0 0 rg" puts red into the lowest byte: 1.0 scales to 0xFF, and green and blue stay 0.
  EXPECT_EQ(name->Font().GetColor(), 0xFFu);
  // The sibling after "name" has no DA: it takes the AcroForm's, not
  // its sibling's.
  for (uint32_t n : {7u, 8u}) {
    SCOPED_TRACE(n);
    TvnPDFormField* f = FieldOf(*doc, n);
    // The BaseFont "Helvetica-Bold" splits into the name "Helvetica" and the bold style.
    EXPECT_EQ(f->Font().GetName(), "Helvetica");
    EXPECT_EQ(f->Font().GetStyle(), vnFont::fsBold);
    EXPECT_EQ(f->Font().GetSize(), 10);
    EXPECT_EQ(f->Font().GetColor(), 0u);
  }
  EXPECT_EQ(FieldOf(*doc, 6)->GetFieldName(), "name");
  // The alternate name and the default value read as the names do: UTF-16
  // with its byte-order mark, literal or hex, decoded; other bytes as they are.
  EXPECT_EQ(FieldOf(*doc, 6)->GetAltFieldName(), "N\xE9");
  EXPECT_EQ(FieldOf(*doc, 6)->GetDefaultValue(), "5");
  EXPECT_EQ(FieldOf(*doc, 7)->GetAltFieldName(), "plain");
  // The literal is split in two so that the hex escape stops after E9; "\xE9f" would be read as a
  // single escape.
  EXPECT_EQ(FieldOf(*doc, 7)->GetDefaultValue(), "d\xE9" "f");
}

TEST(FormField, WalkSurvivesCyclesRepeatsAndDepth) {
  // 5 -> 6 -> 5 (a cycle), 6 listed twice, and a chain 200 fields deep.
  std::vector<std::string> objects = {"<< /T (a) /Kids [6 0 R 6 0 R] >>",
                                      "<< /FT /Tx /T (b) /Kids [5 0 R] >>"};
  // 200 is more than the depth limit the walk keeps, so the chain has to be cut short.
  const int kChain = 200;
  for (int i = 0; i < kChain; ++i) {
    const int self = 7 + i;
    // The chain starts at object 7 (after the cycle's 5 and 6). Each link lists the next object as
    // its only kid, and the last link has no "Kids".
    objects.push_back("<< /FT /Tx /T (d) " +
                      (i + 1 < kChain ? "/Kids [" + std::to_string(self + 1) + " 0 R]" : std::string()) + " >>");
  }
  auto doc = Doc("<< /Fields [5 0 R 7 0 R] >>", "[]", objects);
  const std::vector<TvnPDFormField*>& fields = doc->GetCatalog()->GetFormFieldList();
  ASSERT_FALSE(fields.empty());
  // Object 6 is reached through 5 and named "a.b". Neither the second listing of 6 nor 6's kid
  // pointing back to 5 may hang the walk.
  EXPECT_EQ(fields[0]->GetFullQualifiedName(), "a.b");
  // The chain stops at the depth limit: its first fields are there, its
  // last is not.
  EXPECT_GT(fields.size(), 30u);
  EXPECT_LT(fields.size(), static_cast<size_t>(kChain));
}

TEST(FormField, WidgetKidsFindTheirField) {
  auto doc = Doc("<< /Fields [5 0 R 8 0 R] >>", "[6 0 R 7 0 R 9 0 R]",
                 {"<< /FT /Tx /T (parent) /Kids [6 0 R 7 0 R] /V (shared) >>",
                  "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 0 10 10] >>",
                  "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 20 10 30] >>",
                  "<< /FT /Btn /Ff 49152 /T (group) /Kids [9 0 R] >>",
                  "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [0 0 10 10] >>"});
  // Objects 6 and 7 are widgets with no "FT" or "T" of their own; they take their name and value
  // from parent 5.
  TvnPDFormField* parent = FieldOf(*doc, 5);
  TvnPDFormField* widget = FieldOf(*doc, 6);
  ASSERT_NE(widget, nullptr);
  EXPECT_NE(widget, parent);
  EXPECT_EQ(widget->GetGroupParent(), parent);
  EXPECT_EQ(widget->GetFieldName(), "parent");
  EXPECT_EQ(widget->GetFullQualifiedName(), "parent");
  EXPECT_EQ(widget->GetValue(), u"shared");  // the group parent's value
  // A second lookup returns the same pointer, so the widget's field object is cached, not rebuilt.
  EXPECT_EQ(FieldOf(*doc, 6), widget);      // made once
  // A radio group's widget is the group itself.
  EXPECT_EQ(FieldOf(*doc, 9), FieldOf(*doc, 8));
  // The page lists each field once, in "Annots" order.
  TvnPDPage* page = doc->GetPage(1);
  // The page's "Annots" is [6 7 9], so there are three fields. Indexes are 1-based: 1 is widget 6
  // and 3 is group 8 reached through widget 9, while 0 and 4 fall outside and give nullptr.
  ASSERT_EQ(page->GetFormFieldCount(), 3);
  EXPECT_EQ(page->GetFormField(1), widget);
  EXPECT_EQ(page->GetFormField(3), FieldOf(*doc, 8));
  EXPECT_EQ(page->GetFormField(0), nullptr);
  EXPECT_EQ(page->GetFormField(4), nullptr);
  // The lookup by name is exact and case-sensitive, which is why "GROUP" finds nothing.
  EXPECT_EQ(page->GetFormField(std::string("group")), FieldOf(*doc, 8));
  EXPECT_EQ(page->GetFormField(std::string("GROUP")), nullptr);
}

// Colours pack red into the low byte and blue into the high byte, so "0 0 1 rg" gives 0xFF0000. In
// "1 0.5 0 rg", 0.5 scales to 127.5 and is stored as 0x80, giving 0x0080FF.
TEST(FormField, DefaultAppearanceParse) {
  struct Case {
    std::string DA;
    std::string Name;
    int32_t Size;
    bool Auto;
    vnFont::TColor Color;
    vnFont::TFontStyles Style;
  };
  // A size of 0 turns on auto size and reports 8. An empty string also reports 8 with an empty
  // name. With "x" in place of a size, the name comes out as "0" with auto size on.
  const std::vector<Case> cases = {
      {"/Helv 12 Tf 0 0 1 rg", "Helv", 12, false, 0xFF0000, 0},
      {"/Helv 0 Tf 0 g", "Helv", 8, true, 0, 0},
      {"/Arial,BoldItalic 9.5 Tf", "Arial", 10, false, 0, vnFont::fsBold | vnFont::fsItalic},
      {"/Arial 10.5 Tf 1 0.5 0 rg", "Arial", 10, false, 0x0080FF, 0},  // halves to even
      {"/F1 12 Tf", "Courier", 12, false, 0, 0},                      // the resource's BaseFont
      {"", "", 8, false, 0, 0},
      {"0 g /Helv x Tf", "0", 8, true, 0, 0},
  };
  // The fonts dictionary maps only "F1", to the BaseFont Courier, so "/F1" takes that name. "Helv"
  // and "Arial" are not in it and keep the names written in the string.
  TvnPDBaseDoc base;
  auto fonts = std::make_unique<TvnPDDictionary>(&base);
  auto f1 = std::make_unique<TvnPDDictionary>(&base);
  f1->Add("BaseFont", std::make_unique<TvnPDName>("Courier"));
  fonts->Add("F1", std::move(f1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DA);
    auto font = TvnPDCatalog::ParseDefaultAppearance(c.DA, fonts.get());
    EXPECT_EQ(font->GetName(), c.Name);
    EXPECT_EQ(font->GetSize(), c.Size);
    EXPECT_EQ(font->GetAutoSize(), c.Auto);
    EXPECT_EQ(font->GetColor(), c.Color);
    EXPECT_EQ(font->GetStyle(), c.Style);
  }
}

TEST(FormField, ChoiceOptions) {
  // "Opt" mixes an [export display] pair with a bare string. The bare string serves as both the
  // display text and the export value.
  auto doc = OneField("<< /FT /Ch /T (c) /Opt [[(e1) (Apple)] (Pear)] >>");
  auto* c = dynamic_cast<TvnPDFormChoiceBox*>(FieldOf(*doc, 5));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->OptionCount(), 2);
  EXPECT_EQ(c->GetOptions(0), "Apple");
  EXPECT_EQ(c->GetOptions(1), "Pear");
  EXPECT_EQ(c->GetExportOptions(0), "e1");
  EXPECT_EQ(c->GetExportOptions(1), "Pear");
  // An index past the end leaves the out parameter as it was.
  std::string kept = "kept";
  c->GetOptions(2, kept);
  EXPECT_EQ(kept, "kept");
  // The new item is written as a pair holding the same text twice.
  EXPECT_EQ(c->AddItem("Kiwi"), 1);
  // Index 3 is one past the last option once Kiwi is added, and it is written as a bare string at
  // the end.
  c->SetOptions(3, "Plum");
  EXPECT_EQ(Entry(*doc, 5, "Opt"), "[ [ (e1) (Apple) ] (Pear) [ (Kiwi) (Kiwi) ] (Plum) ]");
  EXPECT_EQ(c->OptionCount(), 4);
  // A hex display text reads as its bytes, not as UTF-16.
  auto hex = OneField("<< /FT /Ch /T (c) /Opt [<FEFF0041>] >>");
  EXPECT_EQ(dynamic_cast<TvnPDFormChoiceBox*>(FieldOf(*hex, 5))->GetOptions(0), "\xFE\xFF\x00\x41"s);
}

TEST(FormField, CheckBoxStatesAndSymbol) {
  auto doc = OneField("<< /FT /Btn /T (cb) /V /Off /AS /Yes /AP << /N << /Off 6 0 R /Yes 6 0 R >> >> "
                      "/MK << /CA (8) >> >>",
                      {"<< /Length 0 >> stream\nendstream"});
  // The options come from the keys of the "N" appearance dictionary, and "Off" is first. The
  // caption "8" in "MK" is answered as csCross.
  auto* cb = dynamic_cast<TvnPDFormCheckBox*>(FieldOf(*doc, 5));
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->OptionCount(), 2);
  EXPECT_EQ(cb->GetOption(0), "Off");
  EXPECT_FALSE(cb->GetIsChecked());  // "V" wins over "AS"
  EXPECT_EQ(cb->GetSymbol(), TvnSelectionSymbol::csCross);
}

TEST(FormField, RadioItemsNeedAPage) {
  auto doc = Doc("<< /Fields [5 0 R] >>", "[6 0 R 7 0 R]",
                 {"<< /FT /Btn /Ff 49152 /T (r) /V /B /Kids [6 0 R 7 0 R 8 0 R] >>",
                  "<< /Parent 5 0 R /P 3 0 R /AS /Off /AP << /N << /A 9 0 R /Off 9 0 R >> >> >>",
                  "<< /Parent 5 0 R /P 3 0 R /AS /B /AP << /N << /Off 9 0 R /B 9 0 R >> >> >>",
                  "<< /Parent 5 0 R /AS /Off /AP << /N << /C 9 0 R >> >> >>",
                  "<< /Length 0 >> stream\nendstream"});
  // Kid 8 has no "P", so only kids 6 and 7 become items. Each option is the kid's non-Off
  // appearance key, A and B, and "V /B" selects index 1.
  auto* r = dynamic_cast<TvnPDFormRadioButton*>(FieldOf(*doc, 5));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetItemCount(), 2);
  EXPECT_EQ(r->OptionCount(), 2);
  EXPECT_EQ(r->GetOptions(0), "A");
  EXPECT_EQ(r->GetOptions(1), "B");
  EXPECT_EQ(r->GetSelectedItemIndex(), 1);
  EXPECT_TRUE(r->GetAtleastOneSelectedItem());
  EXPECT_EQ(r->GetSymbol(), TvnSelectionSymbol::csCircle);
  // Indexes outside 0..1 give nullptr rather than failing.
  EXPECT_EQ(r->GetRadioItem(2), nullptr);
  EXPECT_EQ(r->GetRadioItem(-1), nullptr);
}

TEST(FormField, KeysOutsideTheirRangeKeepTheCachedValue) {
  // Each value lies outside what its key accepts. "Q 5" is past centred and right, so
  // justification stays left. "R 45" is no multiple of 90, so orientation stays ffo0 while the
  // angle still reads 45. A two-element "BG" leaves the colour transparent, and a one-element "BC"
  // reads as gray. 16777216 is bit 25, the comb bit.
  auto doc = OneField("<< /FT /Tx /T (t) /Q 5 /MK << /R 45 /BG [0.5 0.5] /BC [1] >> /Ff 16777216 >>");
  auto* t = dynamic_cast<TvnPDFormTextField*>(FieldOf(*doc, 5));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetJustification(), TvnFieldJustification::fjLeftJustified);
  EXPECT_EQ(t->GetOrientation(), TvnPDFormFieldOrientation::ffo0);
  EXPECT_EQ(t->GetRotationAngle(), 45);
  EXPECT_EQ(t->GetBackGroundColor().ColorSpace, TvnPDColorSpaceType::Transparent);  // two elements
  TvnPDColorValue bc = t->GetBorderColor();
  EXPECT_EQ(bc.ColorSpace, TvnPDColorSpaceType::DeviceGray);
  EXPECT_EQ(bc.Value[0], 1);
  EXPECT_FALSE(t->GetIsComb());  // bit 25 without MaxLen
  EXPECT_EQ(t->GetHighlightMode(), TvnFormHighlightMode::fmNone);

  // A three-element "BG" reads as RGB, which also makes the field non-transparent.
  auto turned = OneField("<< /FT /Tx /T (t) /Q 1 /MK << /R 270 /BG [0 0 1] >> >>");
  TvnPDFormField* f = FieldOf(*turned, 5);
  EXPECT_EQ(f->GetJustification(), TvnFieldJustification::fjCentered);
  EXPECT_EQ(f->GetOrientation(), TvnPDFormFieldOrientation::ffo270);
  EXPECT_EQ(f->GetBackGroundColor().ColorSpace, TvnPDColorSpaceType::DeviceRGB);
  EXPECT_FALSE(f->GetTransparent());
}

TEST(FormField, StripIndexSuffix) {
  // The name is cut at the first '[', dropping ".name[0]" as well, and a name without the
  // separator comes back whole.
  EXPECT_EQ(TvnPDFormField::StripIndexSuffix("form1[0].name[0]", '['), "form1");
  EXPECT_EQ(TvnPDFormField::StripIndexSuffix("plain.name", '['), "plain.name");
}

TEST(FormField, PushButtonCaptionsAndSubmitAction) {
  // A push button with no dictionary has fixed captions, and a submit URL set on it does not read
  // back.
  TvnPDFormPushButton fresh;
  EXPECT_EQ(fresh.GetNormalCaption(), "Button");
  EXPECT_EQ(fresh.GetDownCaption(), "Button");
  EXPECT_EQ(fresh.GetRollOverCaption(), "");
  fresh.SetSubmitURL(u"http://x");
  EXPECT_EQ(fresh.GetSubmitURL(), u"");

  auto doc = OneField("<< /FT /Btn /Ff 65536 /T (b) /MK << /CA <FEFF004F004B> >> /A << /S /SubmitForm /F (x) >> >>");
  auto* b = dynamic_cast<TvnPDFormPushButton*>(FieldOf(*doc, 5));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetNormalCaption(), "OK");
  // With no "RC" in "MK", the rollover caption falls back to "Button", unlike the fresh object's
  // "".
  EXPECT_EQ(b->GetRollOverCaption(), "Button");
  bool submit = false;
  // The test looks for a submit-form action among all the actions read from "A", without relying
  // on its position in the list.
  for (auto& a : b->GetActions()) submit |= dynamic_cast<TvnPDSubmitFormAction*>(a.get()) != nullptr;
  EXPECT_TRUE(submit);

  // Captions without a mark are PDFDocEncoding ("\240" the euro sign,
  // "\205" an en dash), answered in the model's code page, and a caption
  // set reads back as set.
  auto pdfDoc = OneField("<< /FT /Btn /Ff 65536 /T (b) /MK << /CA (\\240) /AC (x\\205) >> >>");
  auto* p = dynamic_cast<TvnPDFormPushButton*>(FieldOf(*pdfDoc, 5));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetNormalCaption(), "\x80");
  EXPECT_EQ(p->GetDownCaption(), "x\x96");
  p->SetRollOverCaption("\x80\x96");
  EXPECT_EQ(p->GetRollOverCaption(), "\x80\x96");
}
