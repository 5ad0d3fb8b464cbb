// The XFA packets of an AcroForm as XML documents.
#include <libxml/tree.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_xfa_document.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_stream.h"
#include "tests/pdf/annotations/form_test_util.h"

using namespace formtest;

namespace {

// Builds a stream body whose /Length is the exact size of the data.
std::string Stream(const std::string& AData) {
  return "<< /Length " + std::to_string(AData.size()) + " >> stream\n" + AData + "\nendstream";
}

// The template holds field "b" inside subform "s" and an exclGroup "g"; "a" and "g" are renamed or
// removed below.
const std::string kTemplate =
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.0/\"><subform name=\"form1\">"
    "<subform name=\"s\"><field name=\"a\"/><field name=\"b\"><ui/></field></subform>"
    "<exclGroup name=\"g\"/></subform></template>";
// "b" appears twice in the data, under "s" and under "t", so the tests can tell which match is
// taken.
const std::string kData =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
    "<s><a>1</a><b>2</b></s><t><b>3</b></t></form1></xfa:data></xfa:datasets>";

// The XFA entry is an array of name and stream pairs, with the streams as objects 5 to 8, so the
// template stream sits at array index 3 and the datasets stream at index 5.
std::unique_ptr<TvnPDDocument> XfaDoc(const std::string& ATemplate, const std::string& AData) {
  return Doc("<< /Fields [] /XFA [(preamble) 5 0 R (template) 6 0 R (datasets) 7 0 R (postamble) 8 0 R] >>", "[]",
             {Stream("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"),
              Stream(ATemplate), Stream(AData), Stream("</xdp:xdp>")});
}

// Reads the stream at position AIndex of object 4's XFA array; the position must hold a stream.
std::string Packet(TvnPDDocument& ADoc, size_t AIndex) {
  auto* xfa = static_cast<TvnPDArray*>(DictOf(ADoc, 4)->LookUp("XFA"));
  auto* s = static_cast<TvnPDStream*>(xfa->Get(AIndex));
  return s->ReadAllData();
}

}  // namespace

TEST(XfaDocument, NodeOperationsAndUpdateOfChangedPacketsOnly) {
  auto doc = XfaDoc(kTemplate, kData);
  TvnPDXFADocument* x = doc->GetCatalog()->GetPDXFADoc();
  ASSERT_NE(x, nullptr);
  // First in document order: s/b (2), not t/b (3).
  EXPECT_EQ(x->GetNodeValue(x->DataRootNode(), "b"), "2");
  EXPECT_EQ(x->GetNodeValue(x->DataRootNode(), "nothing"), "");
  x->Update();  // nothing changed: the packets stay the stored ones
  EXPECT_EQ(Packet(*doc, 3), kTemplate);
  EXPECT_EQ(Packet(*doc, 5), kData);

  // The "<" is escaped when written and read back as the plain character.
  x->SetNodeValue(x->DataRootNode(), "a", "x<y");
  EXPECT_EQ(x->GetNodeValue(x->DataRootNode(), "a"), "x<y");
  // Every "b" in the data is renamed to "c" and set to 9, the one under "t" as well as the one
  // under "s".
  x->UpdateNodeAt(x->DataRootNode(), "b", "c", "9");
  // DeleteField removes "a" from both the data and the template packets.
  x->DeleteField("a");
  x->SetNodeName(x->TempRootNode(), "g", "h");
  x->Update();
  // Written without the declaration, starting at the element.
  EXPECT_EQ(Packet(*doc, 5),
            "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
            "<s><c>9</c></s><t><c>9</c></t></form1></xfa:data></xfa:datasets>");
  EXPECT_EQ(Packet(*doc, 3),
            "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.0/\"><subform name=\"form1\">"
            "<subform name=\"s\"><field name=\"b\"><ui/></field></subform><exclGroup name=\"h\"/></subform>"
            "</template>");
}

TEST(XfaDocument, NoDocumentForBrokenOrMissingPackets) {
  auto broken = XfaDoc(kTemplate, "<xfa:datasets><unclosed>");
  EXPECT_EQ(broken->GetCatalog()->GetPDXFADoc(), nullptr);
  // An external entity is not fetched: the packet does not parse.
  auto entity = XfaDoc(kTemplate, "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><d>&e;</d>");
  TvnPDXFADocument* x = entity->GetCatalog()->GetPDXFADoc();
  if (x) EXPECT_EQ(x->GetNodeValue(x->DataRootNode(), "d").find("root"), std::string::npos);
  // A single stream instead of an array of packets gives no XFA document.
  auto single = Doc("<< /Fields [] /XFA 5 0 R >>", "[]", {Stream(kTemplate)});
  EXPECT_EQ(single->GetCatalog()->GetPDXFADoc(), nullptr);
}

// A template field node makes the field object its "ui" names.
TEST(XfaDocument, FieldObjectsFromTemplateNodes) {
  const std::string tmpl =
      "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.0/\"><subform name=\"form1\">"
      "<field name=\"button\"><ui><button/></ui></field>"
      "<field name=\"square\"><ui><checkButton shape=\"square\"/></ui></field>"
      "<field name=\"round\"><ui><checkButton shape=\"round\"/></ui></field>"
      "<field name=\"other\"><ui><checkButton shape=\"star\"/></ui></field>"
      "<field name=\"combo\"><ui><choiceList open=\"onEntry\"/></ui></field>"
      "<field name=\"list\"><ui><choiceList open=\"always\"/></ui></field>"
      "<field name=\"closed\"><ui><choiceList open=\"userControl\"/></ui></field>"
      "<field name=\"text\"><ui><textEdit/></ui></field>"
      "<field name=\"password\"><ui><passwordEdit/></ui></field>"
      "<field name=\"later\"><ui><textEdit/><button/><checkButton shape=\"star\"/></ui></field>"
      "<field name=\"noui\"><caption/></field>"
      "<field name=\"image\"><ui><imageEdit/></ui></field>"
      "</subform></template>";
  // The document is built straight from the data and template strings, with no PDF objects behind
  // it.
  TvnPDXFADocument x(nullptr, nullptr, kData, tmpl);
  struct TCase {
    const char* Name;
    bool Made;
    TvnFormFieldType Type;
  } cases[] = {
      {"button", true, TvnFormFieldType::ftButton},   {"square", true, TvnFormFieldType::ftCheckBox},
      {"round", true, TvnFormFieldType::ftRadio},     {"other", false, {}},
      {"combo", true, TvnFormFieldType::ftComboBox},  {"list", true, TvnFormFieldType::ftListBox},
      {"closed", false, {}},                          {"text", true, TvnFormFieldType::ftText},
      {"password", true, TvnFormFieldType::ftText},   {"later", true, TvnFormFieldType::ftButton},
      {"noui", false, {}},                            {"image", false, {}},
  };
  // The field elements are walked in document order, in step with the cases.
  xmlNode* subform = xmlFirstElementChild(x.TempRootNode());
  ASSERT_NE(subform, nullptr);
  xmlNode* node = xmlFirstElementChild(subform);
  TvnFormFieldVals rec;
  rec.FieldName = "parent.child";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(node, nullptr);
    std::unique_ptr<TvnPDFormField> f = TvnPDFormField::MakeFormField(node, rec);
    // A checkButton shape other than square or round, a choiceList that is open by user control, a
    // field without a ui element and an imageEdit make no field; "later", with several ui
    // children, is expected to become a button.
    ASSERT_EQ(f != nullptr, c.Made);
    if (f) {
      EXPECT_EQ(f->GetFormFieldType(), c.Type);
      // A field made from an XML node has no PDF object, and it keeps the record it was given.
      EXPECT_EQ(f->BaseObject(), nullptr);
      EXPECT_EQ(f->GetFieldRec().FieldName, "parent.child");
    }
    node = xmlNextElementSibling(node);
  }
  // A null node makes no field.
  EXPECT_EQ(TvnPDFormField::MakeFormField(static_cast<TvnXMLNode*>(nullptr), rec), nullptr);
}
