// The page's form-field API: new fields written into the document, their
// appearances, and removal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_writer.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "tests/pdf/annotations/form_test_util.h"

namespace {

// A page without an AcroForm (objects 1 to 3 only).
std::unique_ptr<TvnPDDocument> Blank(int ARotate = 0) {
  // The page is 612 by 792, takes its /Rotate from ARotate and has no /Annots, so the /Annots
  // array checked later is made by AddFormField.
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(ARotate) + " >>"}))));
  return doc;
}

// This gives null while the catalog has no /AcroForm, as in Blank before any field is added.
TvnPDDictionary* Form(TvnPDDocument& ADoc) {
  return static_cast<TvnPDDictionary*>(ADoc.GetBaseDoc()->GetDocRoot()->LookUp("AcroForm"));
}

std::string W(TvnPDBaseObject* AObject) { return AObject ? pdftest::Written(*AObject) : std::string(); }

// This assumes /Fields exists and is non-empty. The tests rely on AddFormField appending, so the
// last element is the field just added.
TvnPDDictionary* LastField(TvnPDDocument& ADoc) {
  auto* fields = static_cast<TvnPDArray*>(Form(ADoc)->LookUp("Fields"));
  return static_cast<TvnPDDictionary*>(fields->Get(fields->GetLength() - 1));
}

// Reset rewinds the stream, so each call reads the whole data from the start, even after an
// earlier read.
std::string Data(TvnPDBaseObject* AStream) {
  auto* s = static_cast<TvnPDStream*>(AStream);
  s->Reset();
  return s->ReadAllData();
}

}  // namespace

// AddFormField on a page without an AcroForm creates one, with NeedAppearances true for a text
// field.
TEST(PageFormFields, TextFieldWithItsAcroForm) {
  auto doc = Blank();
  TvnPDFormTextField t;
  t.SetFieldName("name");
  t.SetRect(TvnPDRect(100, 100, 200, 120));
  t.Font().SetSize(12);
  t.SetValue(u"Hi)");
  doc->AddFormField(&t, 1);
  TvnPDDictionary* form = Form(*doc);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(W(form->LookUp("NeedAppearances")), "true");
  TvnPDDictionary* f = LastField(*doc);
  // The rectangle is flipped against the 792 page height: y 100 becomes 692 and 120 becomes 672,
  // so the order of top and bottom swaps.
  EXPECT_EQ(W(f->LookUp("Rect")), "[ 100 692 200 672 ]");
  EXPECT_EQ(W(f->LookUp("FT")), "/Tx");
  // The closing parenthesis in the value is escaped with a backslash inside the literal string.
  EXPECT_EQ(W(f->LookUp("V")), "(Hi\\))");
  const std::string da = static_cast<TvnPDString*>(f->LookUp("DA"))->GetString();
  // After its font resource name, the /DA sets size 9, not the 12 given to Font(), followed by a
  // black fill colour.
  EXPECT_EQ(da.substr(da.find(' ')), " 9 Tf 0.0000 0.0000 0.0000 rg");
  // The DR names the same font the page's resources hold.
  auto* dr = static_cast<TvnPDDictionary*>(form->LookUp("DR"));
  auto* drFonts = static_cast<TvnPDDictionary*>(dr->LookUp("Font"));
  ASSERT_EQ(drFonts->GetLength(), 1u);
  // The resource name is the text between the leading slash and the first space of /DA.
  EXPECT_EQ(da.substr(1, da.find(' ') - 1), drFonts->GetKey(0));
  auto* ap = static_cast<TvnPDDictionary*>(f->LookUp("AP"));
  // The normal appearance's text line repeats the size and colour of /DA.
  const std::string n = Data(ap->LookUp("N"));
  // Single-line, 20 high, size 12: (20 - 12) / 2 + 1.8.
  EXPECT_NE(n.find(" 9 Tf 0.0000 0.0000 0.0000 rg 2 5.8 Td (Hi\\)) Tj ET Q EMC"), std::string::npos) << n;
  // No background was given: none is drawn.
  EXPECT_EQ(n.substr(0, 31), "0 0 0 RG 0.5 0.5 99 19 re S /Tx");
  // The page lists the new field, and the catalog knows it.
  TvnPDPage* page = doc->GetPage(1);
  // Form fields on the page are indexed from 1. Lookup by name returns the value as set, without
  // the escape.
  ASSERT_EQ(page->GetFormFieldCount(), 1);
  EXPECT_EQ(page->GetFormField(1)->GetFieldName(), "name");
  EXPECT_EQ(page->GetFormField(std::string("name"))->GetValue(), u"Hi)");
}

TEST(PageFormFields, BoxesGivenNoBackgroundDrawNone) {
  // Fields whose background was never set: /MK names none and the
  // appearance fills nothing (black would hide the black text); one given
  // a colour is filled with it.
  enum Kind { kCombo, kButton, kText };
  struct Case {
    const char* Name;
    Kind Field;
    bool Coloured;
    std::string Head;  // the appearance up to its border colour
  };
  const std::vector<Case> cases = {
      {"combo box", kCombo, false, "0 0 0 RG"},
      {"push button", kButton, false, "0 0 0 RG"},
      {"text field", kText, false, "0 0 0 RG"},
      {"combo box, yellow", kCombo, true, "1 1 0 rg 0 0 80 20 re f 0 0 0 RG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Blank();
    TvnPDFormComboBox combo;
    TvnPDFormPushButton button;
    TvnPDFormTextField text;
    // One of the three stack objects is picked by reference, so the same steps run for each kind.
    TvnPDFormField& f = c.Field == kButton ? static_cast<TvnPDFormField&>(button)
                        : c.Field == kText ? static_cast<TvnPDFormField&>(text)
                                           : combo;
    f.SetFieldName("f");
    f.SetRect(TvnPDRect(100, 100, 180, 120));
    f.Font().SetSize(12);
    // A push button takes a caption instead of a value.
    if (c.Field == kButton) button.SetNormalCaption("Go");
    else f.SetValue(u"v");
    // Only the coloured case sets a background. Its expected head then starts by filling the whole
    // 80 by 20 box.
    if (c.Coloured) f.SetBackGroundColor({TvnPDColorSpaceType::DeviceRGB, {1, 1, 0, 0}});
    doc->AddFormField(&f, 1);
    TvnPDDictionary* d = LastField(*doc);
    auto* mk = static_cast<TvnPDDictionary*>(d->LookUp("MK"));
    ASSERT_NE(mk, nullptr);
    // /BG is absent, which gives empty text, unless a colour was set.
    EXPECT_EQ(W(mk->LookUp("BG")), c.Coloured ? "[ 1 1 0 ]" : "");
    const std::string n = Data(static_cast<TvnPDDictionary*>(d->LookUp("AP"))->LookUp("N"));
    EXPECT_EQ(n.substr(0, c.Head.size()), c.Head) << n;
  }
}

TEST(PageFormFields, RadioGroupCheckBoxAndTurnedPage) {
  // On this page turned by 90, the three radio items share one rectangle and have the values A, B
  // and C.
  auto doc = Blank(90);
  TvnPDFormRadioButton r;
  r.SetFieldName("r");
  for (const char16_t* v : {u"A", u"B", u"C"}) {
    auto item = std::make_unique<TvnPDRadioItem>();
    item->SetValue(v);
    item->SetRect(TvnPDRect(10, 10, 22, 22));
    r.AddRadioItem(std::move(item));
  }
  // Index 1 is zero-based, so /V names the second item, B.
  r.SetSelectedItemIndex(1);
  r.SetAtleastOneSelectedItem(true);
  doc->AddFormField(&r, 1);
  TvnPDDictionary* g = LastField(*doc);
  EXPECT_EQ(W(g->LookUp("V")), "/B");
  EXPECT_EQ(W(g->LookUp("Ff")), "49152");
  auto* kids = static_cast<TvnPDArray*>(g->LookUp("Kids"));
  ASSERT_EQ(kids->GetLength(), 3u);
  // Only the selected widget's /AS names its value, and the others are /Off. The widgets carry no
  // /T of their own.
  const std::vector<std::string> states = {"/Off", "/B", "/Off"};
  for (size_t i = 0; i < 3; ++i) {
    auto* w = static_cast<TvnPDDictionary*>(kids->Get(i));
    EXPECT_EQ(W(w->LookUp("AS")), states[i]);
    EXPECT_EQ(w->LookUp("T"), nullptr);
    // Off has no font in its resources.
    auto* n = static_cast<TvnPDDictionary*>(static_cast<TvnPDDictionary*>(w->LookUp("AP"))->LookUp("N"));
    auto* off = static_cast<TvnPDStream*>(n->LookUp("Off"));
    EXPECT_EQ(static_cast<TvnPDDictionary*>(off->GetDict()->LookUp("Resources"))->LookUp("Font"), nullptr);
  }
  auto* annots = static_cast<TvnPDArray*>(doc->GetPage(1)->GetDict()->LookUp("Annots"));
  EXPECT_EQ(annots->GetLength(), 3u);  // the widgets, not the group

  // A checked check box writes /Yes as its value, appearance state and default value.
  TvnPDFormCheckBox c;
  c.SetFieldName("c");
  c.SetRect(TvnPDRect(100, 100, 112, 112));
  c.Font().SetSize(12);
  c.SetIsChecked(true);
  doc->AddFormField(&c, 1);
  TvnPDDictionary* f = LastField(*doc);
  for (const char* key : {"V", "AS", "DV"}) EXPECT_EQ(W(f->LookUp(key)), "/Yes") << key;
  // Rotate 90: no y flip; box and matrix turned.
  EXPECT_EQ(W(f->LookUp("Rect")), "[ 100 112 112 100 ]");
  auto* n = static_cast<TvnPDDictionary*>(static_cast<TvnPDDictionary*>(f->LookUp("AP"))->LookUp("N"));
  auto* yes = static_cast<TvnPDStream*>(n->LookUp("Yes"));
  // The Matrix turns the appearance a quarter turn and shifts it by the 12-unit box width so it
  // lands back inside the box.
  EXPECT_EQ(W(yes->GetDict()->LookUp("Matrix")), "[ 0 1 -1 0 12 0 ]");
  const std::string on = Data(yes);
  // The border is stroked 11 by 11 inside the 12 by 12 box and closed with s.
  EXPECT_EQ(on.substr(0, 35), "0 0 0 RG 1 w 0.5 0.5 11 11 re s q 1");
  // The check mark is shown as the character 4 at size 12 from a fixed text offset.
  const std::string tail = " 12 Tf 0.0000 0.0000 0.0000 rg  1 0 0 1 0.77 1.405 Tm (4) Tj ET Q";
  ASSERT_GT(on.size(), tail.size());
  EXPECT_EQ(on.substr(on.size() - tail.size()), tail);
  // The down appearance exists but has no content.
  EXPECT_EQ(Data(static_cast<TvnPDDictionary*>(f->LookUp("AP"))->LookUp("D")), "");
}

TEST(PageFormFields, SignaturePlaceholderAndRemoval) {
  auto doc = Blank();
  // This signature field has a certificate file name and a reason, which is the case that writes a
  // /V.
  TvnPDSignatureField s;
  s.SetFieldName("sig");
  s.SetRect(TvnPDRect(10, 10, 200, 60));
  s.Settings().PFXFileName = "cert.pfx";
  s.Settings().Reason = "ok";
  doc->AddFormField(&s, 1);
  TvnPDDictionary* form = Form(*doc);
  // SigFlags becomes 3, and NeedAppearances stays false while the only field is a signature.
  EXPECT_EQ(W(form->LookUp("SigFlags")), "3");
  EXPECT_EQ(W(form->LookUp("NeedAppearances")), "false");
  auto* v = static_cast<TvnPDDictionary*>(LastField(*doc)->LookUp("V"));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->GetLength(), 1u);
  // /V holds a single entry under the writer's placeholder key, whose name value is 15500 spaces.
  EXPECT_EQ(v->GetKey(0), TvnPDWriter::kPlaceholderKey);
  EXPECT_EQ(static_cast<TvnPDName*>(v->GetValue(0))->GetValue(), std::string(15500, ' '));
  // The signing settings reach the base document, which is then flagged to sign.
  EXPECT_EQ(doc->GetBaseDoc()->GetSignature().Reason, "ok");
  EXPECT_TRUE(doc->GetBaseDoc()->GetSignDoc());
  const std::string content = Data(static_cast<TvnPDDictionary*>(LastField(*doc)->LookUp("AP"))->LookUp("N"));
  // The appearance starts with q and shows the reason as text.
  EXPECT_EQ(content.substr(0, 2), "q ");
  EXPECT_NE(content.find("(Reason: ok) Tj"), std::string::npos) << content;

  TvnPDFormTextField t;
  t.SetFieldName("t");
  t.SetRect(TvnPDRect(10, 100, 100, 120));
  doc->AddFormField(&t, 1);
  // Adding a text field switches NeedAppearances to true on the same AcroForm.
  EXPECT_EQ(W(form->LookUp("NeedAppearances")), "true");
  TvnPDPage* page = doc->GetPage(1);
  ASSERT_EQ(page->GetFormFieldCount(), 2);
  // Removal by name drops the field from the page, from the AcroForm's /Fields and from the page's
  // /Annots.
  page->RemoveFormField(std::string("sig"));
  EXPECT_EQ(page->GetFormFieldCount(), 1);
  EXPECT_EQ(static_cast<TvnPDArray*>(form->LookUp("Fields"))->GetLength(), 1u);
  EXPECT_EQ(static_cast<TvnPDArray*>(page->GetDict()->LookUp("Annots"))->GetLength(), 1u);
  page->RemoveFormField(5);  // out of range: nothing
  EXPECT_EQ(page->GetFormFieldCount(), 1);

  // Without a certificate file: no "V".
  TvnPDSignatureField bare;
  bare.SetFieldName("bare");
  bare.SetRect(TvnPDRect(10, 200, 100, 220));
  doc->AddFormField(&bare, 1);
  EXPECT_EQ(LastField(*doc)->LookUp("V"), nullptr);
}

namespace {

// Wraps the text in a new JavaScript action.
std::unique_ptr<TvnPDAction> Script(const std::string& AText) {
  auto a = std::make_unique<TvnPDJavaScriptAction>();
  a->SetJavaScript(AText);
  return a;
}

// The field's actions with their triggers (-1: none listed).
template <class TField>
void Act(TField& AField, const std::vector<std::pair<std::string, int32_t>>& AActions) {
  // Triggers are pushed only for entries with trigger >= 0, so the action and trigger lists can
  // differ in length.
  std::vector<std::unique_ptr<TvnPDAction>> list;
  for (const auto& [text, trigger] : AActions) {
    list.push_back(Script(text));
    if (trigger >= 0) AField.Triggers().push_back(trigger);
  }
  AField.SetActions(std::move(list));
}

// The keys of a dictionary in order.
std::string Keys(TvnPDDictionary* ADict) {
  std::string out;
  // Keys are joined by single spaces, and a null dictionary gives empty text.
  for (size_t i = 0; ADict && i < ADict->GetLength(); ++i) out += (out.empty() ? "" : " ") + ADict->GetKey(i);
  return out;
}

}  // namespace

TEST(PageFormFields, FieldActionsAndCalculationOrder) {
  auto doc = Blank();
  struct TCase {
    std::vector<std::pair<std::string, int32_t>> Actions;
    std::string Keys;  // the keys of "AA"; "-" for no "AA"
  } cases[] = {
      {{}, "-"},
      {{{"a", -1}}, "E"},                         // no trigger listed: on enter
      {{{"f", 7}, {"k", 6}, {"x", 12}}, "F K"},  // a trigger outside the ten writes nothing
      {{{"one", 0}, {"two", 0}}, "E"},           // the later action of a trigger wins
      {{{"c", 9}}, "C"},
  };
  int calculated = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    TvnPDFormTextField t;
    t.SetFieldName("t" + std::to_string(calculated));
    t.SetRect(TvnPDRect(10, 10, 100, 30));
    Act(t, c.Actions);
    doc->AddFormField(&t, 1);
    TvnPDDictionary* f = LastField(*doc);
    // dynamic_cast gives null both when /AA is absent and when it is of another kind.
    auto* aa = dynamic_cast<TvnPDDictionary*>(f->LookUp("AA"));
    EXPECT_EQ(aa ? Keys(aa) : "-", c.Keys);
    // Only "AA": an "A" would run a format or calculate script on a click.
    EXPECT_EQ(f->LookUp("A"), nullptr);
    if (aa) {
      // "AA" follows "Q", before "MK".
      const std::string keys = Keys(f);
      EXPECT_NE(keys.find(" Q AA MK "), std::string::npos) << keys;
    }
    if (c.Keys == "C") ++calculated;
  }
  // The last text field had trigger 9, so its /C is a JavaScript action dictionary, and /CO is
  // created in the AcroForm holding that same field object.
  TvnPDDictionary* last = LastField(*doc);
  EXPECT_EQ(W(static_cast<TvnPDDictionary*>(last->LookUp("AA"))->LookUp("C")), "<</Type /Action /S /JavaScript /JS (c) >>");
  auto* co = dynamic_cast<TvnPDArray*>(Form(*doc)->LookUp("CO"));
  ASSERT_NE(co, nullptr);
  ASSERT_EQ(co->GetLength(), 1u);
  EXPECT_EQ(co->Get(0), last);

  // A calculate action of another kind joins no calculation order, and
  // does not make the next text field join it.
  TvnPDFormComboBox combo;
  combo.SetFieldName("combo");
  combo.SetRect(TvnPDRect(10, 40, 100, 60));
  Act(combo, {{"c", 9}});
  doc->AddFormField(&combo, 1);
  // The combo box still writes /AA with /C, but /CO keeps a single entry, both after it and after
  // a text field without actions.
  EXPECT_EQ(Keys(static_cast<TvnPDDictionary*>(LastField(*doc)->LookUp("AA"))), "C");
  EXPECT_EQ(LastField(*doc)->LookUp("A"), nullptr);
  TvnPDFormTextField plain;
  plain.SetFieldName("plain");
  plain.SetRect(TvnPDRect(10, 70, 100, 90));
  doc->AddFormField(&plain, 1);
  EXPECT_EQ(static_cast<TvnPDArray*>(Form(*doc)->LookUp("CO"))->GetLength(), 1u);

  // A push button takes its first action as "A", the others chained under
  // its "Next" (none is lost); a check box lists "AA" after "FT"; each
  // radio widget gets the group's.
  TvnPDFormPushButton b;
  b.SetFieldName("b");
  b.SetRect(TvnPDRect(10, 100, 60, 120));
  // The push button ignores triggers 3 and 2: the list order alone decides which action becomes /A
  // and which goes under /Next.
  Act(b, {{"first", 3}, {"second", 2}});
  doc->AddFormField(&b, 1);
  EXPECT_EQ(W(LastField(*doc)->LookUp("A")),
            "<</Type /Action /S /JavaScript /JS (first) /Next [ <</Type /Action /S /JavaScript /JS (second) >> ] >>");
  EXPECT_EQ(LastField(*doc)->LookUp("AA"), nullptr);
  TvnPDFormCheckBox box;
  box.SetFieldName("box");
  box.SetRect(TvnPDRect(10, 130, 22, 142));
  Act(box, {{"u", 3}});
  doc->AddFormField(&box, 1);
  // The check box's trigger 3 writes an /AA placed between /FT and /H, and no /A.
  EXPECT_NE(Keys(LastField(*doc)).find(" FT AA H "), std::string::npos) << Keys(LastField(*doc));
  EXPECT_EQ(LastField(*doc)->LookUp("A"), nullptr);
  // A signature field writes neither.
  TvnPDSignatureField sig;
  sig.SetFieldName("sig");
  sig.SetRect(TvnPDRect(30, 130, 60, 142));
  Act(sig, {{"s", 3}});
  doc->AddFormField(&sig, 1);
  EXPECT_EQ(LastField(*doc)->LookUp("A"), nullptr);
  EXPECT_EQ(LastField(*doc)->LookUp("AA"), nullptr);
  TvnPDFormRadioButton r;
  r.SetFieldName("r");
  for (const char16_t* v : {u"A", u"B"}) {
    auto item = std::make_unique<TvnPDRadioItem>();
    item->SetValue(v);
    item->SetRect(TvnPDRect(10, 150, 22, 162));
    r.AddRadioItem(std::move(item));
  }
  // Trigger 2 writes /D into each radio widget's /AA, and the group dictionary gets neither /AA
  // nor /A.
  Act(r, {{"d", 2}});
  doc->AddFormField(&r, 1);
  auto* kids = static_cast<TvnPDArray*>(LastField(*doc)->LookUp("Kids"));
  ASSERT_EQ(kids->GetLength(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(Keys(static_cast<TvnPDDictionary*>(static_cast<TvnPDDictionary*>(kids->Get(i))->LookUp("AA"))), "D");
  EXPECT_EQ(LastField(*doc)->LookUp("AA"), nullptr);
  EXPECT_EQ(LastField(*doc)->LookUp("A"), nullptr);
}

TEST(PageFormFields, CalculationOrderThatIsNoArrayIsLeftAlone) {
  // The AcroForm is direct in the catalog, and its /CO is the integer 5.
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /CO 5 >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}))));
  TvnPDFormTextField t;
  t.SetFieldName("t");
  t.SetRect(TvnPDRect(10, 10, 100, 30));
  Act(t, {{"c", 9}});
  doc->AddFormField(&t, 1);
  // The integer /CO is neither replaced nor wrapped in an array, while the field still gets its
  // /AA with /C.
  EXPECT_EQ(W(Form(*doc)->LookUp("CO")), "5");
  EXPECT_EQ(Keys(static_cast<TvnPDDictionary*>(LastField(*doc)->LookUp("AA"))), "C");
}

TEST(PageFormFields, SignatureFieldSetsIsSignedFromTheEarlierSignatures) {
  // A page whose signature field "old" is signed (its signature has contents).
  const auto signedDoc = [](bool ASigned) {
    auto doc = std::make_unique<TvnPDDocument>();
    doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /FT /Sig /T (old) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /V 5 0 R >>",
        std::string("<< /Type /Sig /Contents <") + (ASigned ? "0102" : "") + "> >>"}))));
    return doc;
  };
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "signed before" : "not signed before");
    auto doc = signedDoc(before);
    // IsSigned is first set to the opposite of the loaded state, so the later check shows that
    // AddFormField set it again from the earlier signatures.
    doc->GetBaseDoc()->SetIsSigned(!before);
    // The loaded document lists the one signature field, old, before the new one is added.
    ASSERT_EQ(doc->GetSignatureFields()->GetCount(), 1u);
    // Without a certificate file the field is not signed at the save, yet
    // IsSigned still follows the earlier signatures.
    TvnPDSignatureField s;
    s.SetFieldName("new");
    s.SetRect(TvnPDRect(10, 10, 200, 60));
    doc->AddFormField(&s, 1);
    EXPECT_EQ(doc->GetBaseDoc()->GetIsSigned(), before);
    EXPECT_FALSE(doc->GetBaseDoc()->GetSignDoc());
    // The list made before the field was added is made again.
    EXPECT_EQ(doc->GetSignatureFields()->GetCount(), 2u);
  }
}
