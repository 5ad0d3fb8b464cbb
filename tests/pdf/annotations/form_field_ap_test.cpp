// Appearance generation of changed fields: the contents byte for byte, the
// form XObject frame, and when PrepareAP acts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_stream.h"
#include "tests/pdf/annotations/form_test_util.h"

using namespace formtest;

namespace {

// The XObject under "AP" AKey of object ANumber.
TvnPDStream* Appearance(TvnPDDocument& ADoc, uint32_t ANumber, const char* AKey = "N") {
  // The static_cast treats /AP as a dictionary; when the widget has no /AP the answer is null.
  auto* ap = static_cast<TvnPDDictionary*>(DictOf(ADoc, ANumber)->LookUp("AP"));
  if (!ap) return nullptr;
  TvnPDBaseObject* s = ap->LookUp(AKey);
  // Only a stream counts, so a key that holds a dictionary of states, as a check box's /N does,
  // gives nullptr.
  return s && s->IsStream() ? static_cast<TvnPDStream*>(s) : nullptr;
}

// The content with the generated font name written as TAG.
std::string Content(TvnPDStream* AStream) {
  if (!AStream) return "<none>";
  // Reset rewinds the stream, so ReadAllData reads from its start even after an earlier read.
  AStream->Reset();
  std::string data = AStream->ReadAllData();
  auto* res = static_cast<TvnPDDictionary*>(AStream->GetDict()->LookUp("Resources"));
  auto* fonts = res ? static_cast<TvnPDDictionary*>(res->LookUp("Font")) : nullptr;
  // The generated font's resource name is not fixed, so with exactly one font its "/name " is
  // replaced by "/TAG "; the trailing space keeps the replacement from matching only the start of
  // a longer name.
  if (fonts && fonts->GetLength() == 1) data = vnMethods::ReplaceAll(data, "/" + fonts->GetKey(0) + " ", "/TAG ");
  return data;
}

std::string Written(TvnPDStream* AStream, const char* AKey) {
  TvnPDBaseObject* o = AStream ? AStream->GetDict()->LookUp(AKey) : nullptr;
  // Gives the written form of the key in the stream's dictionary, or empty when the stream or the
  // key is missing.
  return o ? pdftest::Written(*o) : std::string();
}

}  // namespace

TEST(FormFieldAP, ContentsFollowTheTemplates) {
  struct Case {
    std::string Name;
    std::string Field;  // entries of field 5 (a widget of page 1)
    std::u16string Value;
    std::string Want;
  };
  // A 100 by 20 box with Helv 12: the expected contents clip to "1 1 98 18", an inset of 1, write
  // size 9, and place the text at 2 6.
  const std::string kText = "/FT /Tx /T (t) /Rect [100 100 200 120] /DA (/Helv 12 Tf 0 g) ";
  // The combo-box cases clip at an inset of 2 ("2 2 76 16" for an 80 by 20 box) and place the text
  // with Tm at 4 4.59; a background fill comes first only when /MK has /BG.
  const std::vector<Case> cases = {
      {"single line, no colours: the short head", kText, u"Ab",
       "/Tx BMC q 1 1 98 18 re W n BT /TAG 9 Tf 0.0000 0.0000 0.0000 rg 2 6  Td (Ab) Tj ET Q EMC"},
      {"right justified is placed like left", kText + "/Q 2 /MK << /BG [0 0 0] >>", u"Ab",
       "/Tx BMC q 1 1 98 18 re W n BT /TAG 9 Tf 0.0000 0.0000 0.0000 rg 2 6  Td (Ab) Tj ET Q EMC"},
      {"a blue background and a red text", "/FT /Tx /T (t) /Rect [0 0 100 20] /DA (/Helv 12 Tf 1 0 0 rg) "
                                           "/MK << /BG [0 0 1] /BC [0 0.5 0] >>",
       u"x",
       "0 0 1 rg 0 0 100 20 re f 0 0.5 0 RG 0.5 0.5 99 19 re S /Tx BMC q 1 1 98 18 re W n BT /TAG 9 Tf "
       "1.0000 0.0000 0.0000 rg 2 6  Td (x) Tj ET Q EMC"},
      {"parentheses and backslashes are escaped", kText, u"a)b(\\c",
       "/Tx BMC q 1 1 98 18 re W n BT /TAG 9 Tf 0.0000 0.0000 0.0000 rg 2 6  Td (a\\)b\\(\\\\c) Tj ET Q EMC"},
      {"text outside Windows-1252 becomes ?", kText, u"\u0416\u00E9",
       "/Tx BMC q 1 1 98 18 re W n BT /TAG 9 Tf 0.0000 0.0000 0.0000 rg 2 6  Td (?\xE9) Tj ET Q EMC"},
      {"multi-line: lines at carriage returns, cut where the box ends",
       "/FT /Tx /Ff 4096 /T (t) /Rect [0 0 100 30] /DA (/Helv 12 Tf 0 g) ", u"a\rb\rc",
       "/Tx BMC q 1 1 98 28 re W n BT /TAG 9 Tf 0.0000 0.0000 0.0000 rg  2 18 TD (a) Tj 0 -12 TD (b) Tj "
       "0 -12 TD ET Q EMC"},
      // No /MK background: no fill, or the black text would sit on black.
      {"combo box: size 10 writes 8", "/FT /Ch /Ff 131072 /T (c) /Opt [(v)] /Rect [0 0 80 20] /DA (/Helv 10 Tf 0 g)",
       u"v",
       "/Tx BMC q 2 2 76 16 re W n BT /TAG 8 Tf 0.0000 0.0000 0.0000 rg  1 0 0 1 4 4.59 Tm (v) Tj ET Q EMC"},
      {"combo box: /MK without /BG", "/FT /Ch /Ff 131072 /T (c) /Opt [(v)] /Rect [0 0 80 20] /DA (/Helv 10 Tf 0 g) "
                                     "/MK << /BC [1 0 0] >>",
       u"v",
       "/Tx BMC q 2 2 76 16 re W n BT /TAG 8 Tf 0.0000 0.0000 0.0000 rg  1 0 0 1 4 4.59 Tm (v) Tj ET Q EMC"},
      {"combo box: a black /BG is drawn", "/FT /Ch /Ff 131072 /T (c) /Opt [(v)] /Rect [0 0 80 20] "
                                          "/DA (/Helv 10 Tf 0 g) /MK << /BG [0] >>",
       u"v",
       "0 0 0 rg 0 0 80 20 re f /Tx BMC q 2 2 76 16 re W n BT /TAG 8 Tf 0.0000 0.0000 0.0000 rg  1 0 0 1 4 4.59 Tm "
       "(v) Tj ET Q EMC"},
      {"combo box: size 14 writes 10 (halves to even)",
       "/FT /Ch /Ff 131072 /T (c) /Opt [(v)] /Rect [0 0 80 20] /DA (/Helv 14 Tf 0 g) /MK << /BG [1 1 0.5] >>", u"v",
       "1 1 0.5 rg 0 0 80 20 re f /Tx BMC q 2 2 76 16 re W n BT /TAG 10 Tf 0.0000 0.0000 0.0000 rg  1 0 0 1 4 "
       "4.59 Tm (v) Tj ET Q EMC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = OneField("<< /Type /Annot /Subtype /Widget /P 3 0 R " + c.Field + " >>");
    TvnPDFormField* f = FieldOf(*doc, 5);
    ASSERT_NE(f, nullptr);
    // SetValue followed by PrepareAP makes the normal appearance from the new value.
    f->SetValue(c.Value);
    f->PrepareAP();
    TvnPDStream* n = Appearance(*doc, 5);
    EXPECT_EQ(Content(n), c.Want);
    // The generated stream must be a form XObject, and its /Length must equal the number of bytes
    // read back.
    EXPECT_EQ(Written(n, "Subtype"), "/Form");
    // Content has already read the stream, so it is rewound before the length is counted.
    n->Reset();
    EXPECT_EQ(Written(n, "Length"), std::to_string(n->ReadAllData().size()));
  }
}

TEST(FormFieldAP, PushButtonBevelCaptionsAndTurn) {
  // The rect is 20 wide and 100 high, and /MK /R 90 turns the button, so it is drawn in a 100 by
  // 20 box.
  auto doc = OneField("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Btn /Ff 65536 /T (b) /Rect [0 0 20 100] "
                      "/DA (/Helv 12 Tf 0 g) /MK << /R 90 /BG [0.75 0.75 0.75] /BC [0 0 0] /CA (Go) /AC (Down) "
                      "/RC (Over) >> >>");
  TvnPDFormField* f = FieldOf(*doc, 5);
  ASSERT_NE(f, nullptr);
  // No value is set, so SetChanged(true) is what marks the button for PrepareAP to draw.
  f->SetChanged(true);
  f->PrepareAP();
  TvnPDStream* n = Appearance(*doc, 5, "N");
  ASSERT_NE(n, nullptr);
  // Turned by 90 degrees: the box is 100 wide and 20 high.
  EXPECT_EQ(Written(n, "BBox"), "[ 0 0 100 20 ]");
  // The matrix takes a point (x, y) to (20 - y, x), so the 100 by 20 box fills the 20 by 100 rect.
  EXPECT_EQ(Written(n, "Matrix"), "[ 0 1 -1 0 20 0 ]");
  const std::string normal = Content(n);
  // In order: grey background, black border of width 0 at inset 1, white bevel on the top and
  // left, 0.502 grey bevel on the bottom and right, then a clip at inset 4 (4 4 92 12).
  const std::string head =
      "0.75 0.75 0.75 rg 0 0 100 20 re f 0 0 0 RG 0 w 1 1 98 18 re s 1 g 2 2 m 2 18 l 98 18 l 96 16 l 4 16 l 4 4 l f "
      "0.502 g 98 18 m 98 2 l 2 2 l 4 4 l 96 4 l 96 16 l f q 4 4 92 12 re W n BT /TAG 9 Tf 0.0000 0.0000 0.0000 rg "
      " 1 0 0 1 ";
  ASSERT_EQ(normal.substr(0, head.size()), head);
  // y = 20 - (Floor(|20 - 12| / 2) + 9) = 7; x centres the caption.
  EXPECT_NE(normal.find(" 7 Tm (Go) Tj ET Q"), std::string::npos) << normal;
  // The caption's x and y are cut out of the normal appearance, so the down and rollover
  // appearances can be checked for the same placement.
  const std::string position = normal.substr(head.size(), normal.find(" Tm ") - head.size());
  // The /AC and /RC captions give the D and R appearances, which differ from N only in their text.
  EXPECT_EQ(Content(Appearance(*doc, 5, "D")), head + position + " Tm (Down) Tj ET Q");
  EXPECT_EQ(Content(Appearance(*doc, 5, "R")), head + position + " Tm (Over) Tj ET Q");

  // Without /MK colours the box gets no background: the bevel and the
  // caption on what lies beneath.
  auto bare = OneField("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Btn /Ff 65536 /T (b) /Rect [0 0 100 20] "
                       "/DA (/Helv 12 Tf 0 g) /MK << /CA (Go) >> >>");
  TvnPDFormField* b = FieldOf(*bare, 5);
  ASSERT_NE(b, nullptr);
  b->SetChanged(true);
  b->PrepareAP();
  const std::string plain = Content(Appearance(*bare, 5, "N"));
  // Everything before the white bevel is the border alone, with no "rg ... re f" background fill.
  EXPECT_EQ(plain.substr(0, plain.find(" 1 g ")), "0 0 0 RG 0 w 1 1 98 18 re s") << plain;
}

TEST(FormFieldAP, WhenPrepareAPActs) {
  // A text field with a value read and no AP is drawn although unchanged;
  // once drawn, Changed is clear and another PrepareAP adds nothing.
  auto doc = OneField("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (t) /V (v) /Rect [0 0 50 20] >>");
  TvnPDFormField* t = FieldOf(*doc, 5);
  // Reading /V through GetValue does not mark the field as changed.
  t->GetValue();
  EXPECT_FALSE(t->Changed());
  t->PrepareAP();
  TvnPDBaseObject* first = DictOf(*doc, 5)->LookUp("AP");
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(t->Changed());
  // Drawing also sets NeedAppearances to true in object 4.
  EXPECT_EQ(Entry(*doc, 4, "NeedAppearances"), "true");
  // Each call to NewObjectNumber takes the next number, so with no objects made between the two
  // calls the second one answers before + 1.
  const uint32_t before = doc->GetBaseDoc()->NewObjectNumber();
  t->PrepareAP();
  // The same /AP object is still in place: the second PrepareAP did not replace it.
  EXPECT_EQ(DictOf(*doc, 5)->LookUp("AP"), first);
  EXPECT_EQ(doc->GetBaseDoc()->NewObjectNumber(), before + 1);  // no objects made in between

  // Same value again: not changed, nothing drawn.
  auto same = OneField("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (t) /V (v) /Rect [0 0 50 20] "
                       "/AP << /N 6 0 R >> >>",
                       {"<< /Length 0 >> stream\nendstream"});
  TvnPDFormField* s = FieldOf(*same, 5);
  // Setting the value that was just read compares equal to it, so Changed stays false.
  s->SetValue(s->GetValue());
  EXPECT_FALSE(s->Changed());

  // A check box keeps its appearances; the signature gets an empty AP; both
  // ask viewers for appearances and drop the XFA.
  for (const std::string& entries : {std::string("/FT /Btn /AP << /N << /Yes 6 0 R /Off 6 0 R >> >>"),
                                     std::string("/FT /Sig /AP << /N 6 0 R >>")}) {
    SCOPED_TRACE(entries);
    // The AcroForm has /XFA, which PrepareAP must remove; object 6, an empty stream, serves as the
    // appearance that the widget's states point at.
    auto d = Doc("<< /Fields [5 0 R] /XFA [(template) 6 0 R] >>", "[5 0 R]",
                 {"<< /Type /Annot /Subtype /Widget /P 3 0 R /T (f) /Rect [0 0 10 10] " + entries + " >>",
                  "<< /Length 0 >> stream\nendstream"});
    TvnPDFormField* f = FieldOf(*d, 5);
    f->SetChanged(true);
    f->PrepareAP();
    // The field's type comes from /FT, so only the /Sig entries take the signature branch.
    const bool sig = f->GetFormFieldType() == TvnFormFieldType::ftSignature;
    auto* ap = static_cast<TvnPDDictionary*>(DictOf(*d, 5)->LookUp("AP"));
    ASSERT_NE(ap, nullptr);
    if (sig) {
      EXPECT_EQ(ap->GetLength(), 0u);
    } else {
      auto* n = static_cast<TvnPDDictionary*>(ap->LookUp("N"));
      // For the check box /N is still a dictionary of states and not a stream, and "Yes" is still
      // its first key.
      ASSERT_TRUE(n && n->IsDict() && !n->IsStream());
      EXPECT_EQ(n->GetKey(0), "Yes");
    }
    EXPECT_EQ(Entry(*d, 4, "NeedAppearances"), "true");
    EXPECT_EQ(Entry(*d, 4, "XFA"), "");
  }
}

TEST(FormFieldAP, ValueWritesByKind) {
  struct Case {
    std::string Field;
    std::u16string Value;
    std::string V, I, AS;
  };
  // The first option is an [export display] pair and the others are plain strings; /I counts
  // options from 0, so e1 is 0, Pear 1 and Plum 2.
  const std::string opts = "/Opt [[(e1) (Apple)] (Pear) (Plum)]";
  // Flag 131072 marks a combo box and 393216 an editable one; a text field's value is written as
  // UTF-16BE hex, an option as a literal string; "Plum\rKiwi" on a list box keeps only Plum, as a
  // one-element array.
  const std::vector<Case> cases = {
      {"/FT /Tx", u"Ab", "<FEFF00410062>", "", ""},
      {"/FT /Ch /Ff 131072 " + opts, u"Pear", "(Pear)", "1", ""},
      {"/FT /Ch /Ff 131072 " + opts, u"e1", "(e1)", "0", ""},
      // Text that is no option: an editable combo box keeps it (the PDF rule
      // lets it hold any text), a closed one writes nothing.
      {"/FT /Ch /Ff 393216 " + opts, u"Kiwi", "(Kiwi)", "", ""},
      {"/FT /Ch /Ff 131072 " + opts, u"Kiwi", "", "", ""},
      // An index kept from an earlier choice goes with it, or it would
      // select Pear; a closed combo box keeps both.
      {"/FT /Ch /Ff 393216 /V (Pear) /I [1] " + opts, u"Kiwi", "(Kiwi)", "", ""},
      {"/FT /Ch /Ff 131072 /V (Pear) /I [1] " + opts, u"Kiwi", "(Pear)", "[ 1 ]", ""},
      {"/FT /Ch " + opts, u"Plum", "(Plum)", "2", ""},
      {"/FT /Ch " + opts, u"Plum\rKiwi", "[ <FEFF0050006C0075006D> ]", "[ 2 ]", ""},
      {"/FT /Ch " + opts, u"Kiwi", "", "", ""},
      {"/FT /Btn /Ff 49152", u"B", "/B", "", ""},
      {"/FT /Btn /AS /Off /AP << /N << /Off 6 0 R /Yes 6 0 R >> >>", u"yes", "/Yes", "", "/Yes"},
      {"/FT /Btn /AS /Yes /AP << /N << /Off 6 0 R /Yes 6 0 R >> >>", u"Off", "/Off", "", "/Off"},
      {"/FT /Btn /AS /Yes /AP << /N << /Off 6 0 R /Yes 6 0 R >> >>", u"Maybe", "/", "", "/Yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field + " := " + vnMethods::WideToAnsi(c.Value));
    // The extra body, an empty stream, is object 6, which the check-box /AP states point at.
    auto doc = OneField("<< /T (f) " + c.Field + " >>", {"<< /Length 0 >> stream\nendstream"});
    TvnPDFormField* f = FieldOf(*doc, 5);
    ASSERT_NE(f, nullptr);
    f->SetValue(c.Value);
    // Every case counts as changed, even one that writes nothing, such as Kiwi on a closed combo
    // box.
    EXPECT_TRUE(f->Changed());
    // Entry answers empty where the key is absent, which is how "writes nothing" is checked.
    EXPECT_EQ(Entry(*doc, 5, "V"), c.V);
    EXPECT_EQ(Entry(*doc, 5, "I"), c.I);
    EXPECT_EQ(Entry(*doc, 5, "AS"), c.AS);
  }
}
