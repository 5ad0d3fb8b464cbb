// New form fields of every kind, saved and read by the reference tools:
// mutool lists each with its type, flags and name; the saved appearance
// streams are the ones made; pdftotext reads a text field's value; a
// signature field added with a PFX is signed on saving (pdfsig) and shows
// its reason.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"
#include "tests/pdf/annotations/sign_test_util.h"

namespace {

namespace fs = std::filesystem;
using signtest::Have;
using signtest::Shell;

// Builds a one-page 612 by 792 document in memory with no AcroForm and no Annots, so every widget
// the tests find afterwards is one that AddFormField put there.
std::unique_ptr<TvnPDDocument> Blank() {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}))));
  return doc;
}

// Anything that is not a stream gives an empty string, so a missing or odd /N entry still yields a
// map entry that can be compared; Reset comes before the read so that each call starts from the
// stream's beginning.
std::string Data(TvnPDBaseObject* AStream) {
  auto* s = dynamic_cast<TvnPDStream*>(AStream);
  if (!s) return {};
  s->Reset();
  return s->ReadAllData();
}

// Every normal appearance of the page's widgets, "name/state" -> content.
std::map<std::string, std::string> Appearances(TvnPDDocument& ADoc) {
  std::map<std::string, std::string> out;
  // Only page 1 is walked; a missing or non-array Annots makes the loop run zero times and the map
  // comes back empty.
  auto* annots = dynamic_cast<TvnPDArray*>(ADoc.GetPage(1)->GetDict()->LookUp("Annots"));
  for (size_t i = 0; annots && i < annots->GetLength(); ++i) {
    auto* w = dynamic_cast<TvnPDDictionary*>(annots->Get(i));
    auto* ap = w ? dynamic_cast<TvnPDDictionary*>(w->LookUp("AP")) : nullptr;
    if (!ap) continue;
    // Widgets without /T, such as the radio group's kid widgets, are keyed by their place in
    // Annots, e.g. "#2/Off".
    std::string name = "#" + std::to_string(i);
    if (auto* t = dynamic_cast<TvnPDString*>(w->LookUp("T"))) name = t->GetString();
    TvnPDBaseObject* n = ap->LookUp("N");
    // A state dictionary (check box or radio) gives one entry per state, e.g. "chk/Off" and
    // "chk/Yes"; a stream would also pass the dictionary cast, so it is excluded and goes to the
    // single-entry branch.
    if (auto* states = dynamic_cast<TvnPDDictionary*>(n); states && !dynamic_cast<TvnPDStream*>(n)) {
      for (size_t k = 0; k < states->GetLength(); ++k) out[name + "/" + states->GetKey(k)] = Data(states->GetValue(k));
    } else {
      out[name] = Data(n);
    }
  }
  return out;
}

class PageFormFieldsTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrently running test binaries from sharing one directory; TearDown
    // removes it with everything saved in it.
    FDir = fs::temp_directory_path() / ("sv_fields_tools_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  fs::path FDir;
};

TEST_F(PageFormFieldsTools, EveryKindAsTheToolsSeeIt) {
  if (!Have("mutool") || !Have("pdftotext") || !Have("qpdf")) GTEST_SKIP() << "mutool, pdftotext or qpdf missing";
  auto doc = Blank();
  TvnPDFormTextField text;
  text.SetFieldName("name");
  text.SetRect(TvnPDRect(100, 100, 250, 120));
  text.SetValue(u"Hello (world)");
  text.SetIsMultiLine(true);
  TvnPDFormCheckBox check;
  check.SetFieldName("chk");
  check.SetRect(TvnPDRect(100, 130, 112, 142));
  check.SetIsChecked(true);
  check.SetIsReadOnly(true);
  TvnPDFormRadioButton radio;
  radio.SetFieldName("grp");
  // Item A sits at x 100 to 112 and B at 120 to 132, picked by the item's first character.
  for (const char16_t* v : {u"A", u"B"}) {
    auto item = std::make_unique<TvnPDRadioItem>();
    item->SetValue(v);
    item->SetRect(TvnPDRect(v[0] == u'A' ? 100 : 120, 150, v[0] == u'A' ? 112 : 132, 162));
    radio.AddRadioItem(std::move(item));
  }
  // Index 1 selects B; the at-least-one setting is what mutool reports as noToggleToOff.
  radio.SetSelectedItemIndex(1);
  radio.SetAtleastOneSelectedItem(true);
  TvnPDFormComboBox combo;
  combo.SetFieldName("cmb");
  combo.SetRect(TvnPDRect(100, 170, 200, 190));
  TvnPDFormListBox list;
  list.SetFieldName("lst");
  list.SetRect(TvnPDRect(100, 200, 200, 240));
  list.SetIsMultiSelect(true);
  TvnPDFormPushButton button;
  button.SetFieldName("btn");
  button.SetRect(TvnPDRect(100, 250, 160, 270));
  button.SetNormalCaption("Go");
  TvnPDSignatureField signature;
  signature.SetFieldName("sig");
  signature.SetRect(TvnPDRect(100, 280, 250, 320));
  for (TvnPDFormField* f : std::vector<TvnPDFormField*>{&text, &check, &radio, &combo, &list, &button, &signature})
    doc->AddFormField(f, 1);
  // Taken before saving, so the comparison after reloading shows that saving wrote these streams
  // unchanged.
  const std::map<std::string, std::string> made = Appearances(*doc);
  const fs::path out = FDir / "fields.pdf";
  doc->SaveDocument(out, sfFull);

  EXPECT_NE(Shell("qpdf --check " + out.string()).find("No syntax or stream encoding errors"), std::string::npos);
  // mutool's form listing: one record per field, with its type, flags and
  // name (radio widgets listed under their group).
  const std::string form = Shell("mutool show " + out.string() + " form");
  struct TExpect {
    const char* Name;
    const char* Type;
    const char* Flags;  // "" when mutool prints none
  } expect[] = {{"name", "Tx", "multiline"}, {"chk", "Btn", "readonly"},   {"grp", "Btn", "noToggleToOff radio"},
                {"cmb", "Ch", "combo"},     {"lst", "Ch", "multiSelect"}, {"btn", "Btn", "pushButton"},
                {"sig", "Sig", ""}};
  for (const TExpect& e : expect) {
    SCOPED_TRACE(e.Name);
    // The record is the text from the last "field " before the Name line up to that line, so the
    // Type and Flags lines are found only when mutool prints them before Name.
    const size_t at = form.find("    Name: (" + std::string(e.Name) + ")");
    ASSERT_NE(at, std::string::npos) << form;
    const size_t start = form.rfind("field ", at);
    const std::string record = form.substr(start, at - start);
    EXPECT_NE(record.find("Type: " + std::string(e.Type)), std::string::npos) << record;
    // An empty Flags string, as for the signature, skips the flags check.
    if (*e.Flags) EXPECT_NE(record.find("Flags: " + std::string(e.Flags)), std::string::npos) << record;
  }
  // The saved appearance streams are the ones made.
  TvnPDDocument back;
  back.LoadDocument(out);
  EXPECT_EQ(Appearances(back), made);
  // 1 text + 2 check box states + 2 radio widgets x 2 states + combo + list + button + signature =
  // 11.
  EXPECT_EQ(made.size(), 11u);  // text, 2 check box states, 2 x 2 radio, combo, list, button, signature
  // The text field's value as a reader draws it.
  EXPECT_NE(Shell("pdftotext " + out.string() + " -").find("Hello (world)"), std::string::npos);
}

TEST_F(PageFormFieldsTools, SignatureFieldSignedOnSaving) {
  if (!Have("openssl") || !Have("pdfsig") || !Have("pdftotext")) GTEST_SKIP() << "openssl, pdfsig or pdftotext missing";
  signtest::TSigner signer("fields");
  ASSERT_TRUE(signer.Ok) << signer.Output;
  // Runs once with a visible 300 by 80 rectangle and once with an empty one and Visible off.
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    auto doc = Blank();
    TvnPDSignatureField signature;
    signature.SetFieldName("sig");
    signature.SetRect(visible ? TvnPDRect(100, 100, 400, 180) : TvnPDRect(0, 0, 0, 0));
    // No signing call is made here; the signature is made by SaveDocument from these settings.
    signature.Settings().PFXFileName = signer.Pfx().string();
    signature.Settings().PFXPassWord = signer.Password;
    signature.Settings().Reason = "Approved (final)";
    signature.Settings().Location = "Munich";
    signature.Settings().Visible = visible;
    doc->AddFormField(&signature, 1);
    const fs::path out = FDir / (visible ? "visible.pdf" : "invisible.pdf");
    doc->SaveDocument(out, sfFull);
    ASSERT_TRUE(fs::exists(out));
    const std::string sig = Shell("pdfsig " + out.string());
    EXPECT_NE(sig.find("Signature is Valid"), std::string::npos) << sig;
    EXPECT_NE(sig.find("Test Signer"), std::string::npos) << sig;
    // The password reaches neither the file nor the tools' view of it.
    EXPECT_EQ(signtest::Read(out).find(signer.Password), std::string::npos);
    // Only the visible signature draws its reason on the page; the invisible one has no text for
    // pdftotext.
    if (visible) EXPECT_NE(Shell("pdftotext " + out.string() + " -").find("Reason: "), std::string::npos);
  }
}

}  // namespace
