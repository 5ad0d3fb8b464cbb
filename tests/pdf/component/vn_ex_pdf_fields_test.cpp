// The extended component's form-field records, look-ups and flattening on
// a built form: five fields on page 1, none on page 2, three on page 3.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

namespace fs = std::filesystem;

namespace {

// Field numbers: Name 1, Right 2, Box 3, Sig 4, Hidden 5 (page 1);
// grp.Child 6, Twin 7, Twin 8 (page 3).
std::string Form(const std::string& ANameValue = "(hello)", const std::string& ANameSize = "12") {
  // The references assume BuildPdf numbers its entries from 1 in order: catalog 1, page tree 2,
  // pages 3 to 5, fields from 6. The form's field list holds the group parent 11 but not its kid
  // 12, which only page 3's annotation list names. ANameValue and ANameSize are spliced into
  // Name's /V and /DA, so tests can give it a hex string or a font size of 0.
  return pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 13 0 R 14 0 R] "
      "/DA (/Helv 12 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 300] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R /Annots [12 0 R 13 0 R 14 0 R] >>",
      "<< /FT /Tx /T (Name) /TU (Your name) /V " + ANameValue + " /DA (/Helv " + ANameSize +
          " Tf 0 g) /Q 0 /F 4 /Type /Annot /Subtype /Widget /Rect [20 200 180 230] /P 3 0 R >>",
      "<< /FT /Tx /T (Right) /V (right) /DA (/Helv 10 Tf 0 g) /Q 2 /Ff 2 /F 4 /Type /Annot /Subtype /Widget "
      "/Rect [20 150 180 180] /P 3 0 R >>",
      "<< /FT /Btn /T (Box) /V /Yes /AS /Yes /MK << /CA (8) >> /F 4 /Type /Annot /Subtype /Widget "
      "/Rect [20 100 40 120] /P 3 0 R >>",
      "<< /FT /Sig /T (Sig) /F 4 /Type /Annot /Subtype /Widget /Rect [50 100 90 120] /P 3 0 R >>",
      "<< /FT /Tx /T (Hidden) /V (secret) /F 2 /Type /Annot /Subtype /Widget /Rect [100 100 180 120] /P 3 0 R >>",
      "<< /T (grp) /Kids [12 0 R] >>",
      "<< /FT /Tx /T (Child) /Parent 11 0 R /V (kid) /Type /Annot /Subtype /Widget /Rect [20 200 180 230] "
      "/P 5 0 R >>",
      "<< /FT /Ch /Ff 131072 /T (Twin) /Opt [(a) (b) (c)] /V (b) /Type /Annot /Subtype /Widget "
      "/Rect [20 150 180 180] /P 5 0 R >>",
      "<< /FT /Ch /T (Twin) /Opt [(x) (y)] /Type /Annot /Subtype /Widget /Rect [20 100 180 130] /P 5 0 R >>",
  });
}

// Serialises the document into memory and returns the bytes, which tests reload or hand to
// pdftotext.
std::string Saved(TvnCustomPDFDocument& ADoc) {
  RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
  ADoc.SaveToStream(RefPtr<TvnBaseStream>(out), false);
  return out->GetMemStore()->Data();
}

// command -v exits with 0 only when the program is found; the tests that need pdftotext skip or
// stop early otherwise.
bool HavePdftotext() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// One word's box as pdftotext -bbox reports it, in xMin, yMin, xMax, yMax order.
struct TWord {
  double X0, Y0, X1, Y1;
  std::string Text;
};

// The words pdftotext finds on page APage (points, y downwards).
std::vector<TWord> Words(const std::string& APdf, int APage) {
  const fs::path in = fs::temp_directory_path() / ("sv_exfields_" + std::to_string(::getpid()) + ".pdf");
  // The process id in both temporary names keeps test processes that run at the same time from
  // overwriting each other's files.
  const fs::path out = fs::temp_directory_path() / ("sv_exfields_" + std::to_string(::getpid()) + ".html");
  // The temporary ofstream is flushed and closed at the end of this statement, before pdftotext
  // reads the file.
  std::ofstream(in, std::ios::binary) << APdf;
  // Giving the same page to -f and -l limits the output to that one page; stderr is discarded.
  const std::string cmd = "pdftotext -bbox -f " + std::to_string(APage) + " -l " + std::to_string(APage) + " " +
                          in.string() + " " + out.string() + " 2>/dev/null";
  std::vector<TWord> words;
  // If the command fails the vector stays empty, so Find returns null and the caller's assertion
  // fails instead of reading a missing file.
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream f(out);
    const std::string html((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Captures the four coordinates and the raw text up to the next tag; the text is not
    // unescaped, so an entity such as &amp; stays as written. Being static, the regex is compiled
    // once per process.
    static const std::regex kWord(
        R"re(xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)<)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), kWord); it != std::sregex_iterator(); ++it)
      words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  }
  // Both files are removed whether or not pdftotext succeeded.
  fs::remove(in);
  fs::remove(out);
  return words;
}

// Returns the first word whose text matches exactly, case included, or null.
const TWord* Find(const std::vector<TWord>& AWords, const std::string& AText) {
  for (const TWord& w : AWords)
    if (w.Text == AText) return &w;
  return nullptr;
}

}  // namespace

// Numbers count fields in page order, so page 2 adds none and Child, the sixth field, sits on page
// 3. Out-of-range numbers give null rather than an error.
TEST(ExFormFields, NumbersRunAcrossPagesWithoutFields) {
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  struct Case {
    int32_t Number;
    const char* Name;
    int32_t Page;
  };
  // Number 8 is the second of the two fields named Twin.
  for (const Case& c : {Case{1, "Name", 1}, Case{5, "Hidden", 1}, Case{6, "Child", 3}, Case{8, "Twin", 3}}) {
    std::unique_ptr<TvnFormField> r = doc.GetFormField(c.Number);
    ASSERT_TRUE(r) << c.Number;
    EXPECT_EQ(c.Name, r->GetFieldName());
    EXPECT_EQ(c.Page, r->PageNum());
    std::unique_ptr<TvnPDFFormField> d = doc.GetPDFFormField(c.Number);
    ASSERT_TRUE(d) << c.Number;
    EXPECT_EQ(c.Page, d->GetPageNum());
  }
  // 9 is one past the eighth and last field.
  for (int32_t n : {0, -1, 9, 1000}) {
    EXPECT_EQ(nullptr, doc.GetFormField(n)) << n;
    EXPECT_EQ(nullptr, doc.GetPDFFormField(n)) << n;
  }
  // With no document loaded, every look-up by number or name returns null instead of throwing.
  TvnExPDFDocument none;
  EXPECT_EQ(nullptr, none.GetFormField(1));
  EXPECT_EQ(nullptr, none.GetFormField("Name"));
  EXPECT_EQ(nullptr, none.GetPDFFormField("Name"));
  EXPECT_EQ(nullptr, none.GetPDFFormFieldsByName("Name"));
}

// A field is numbered once per page that lists one of its widgets: a text
// field's widgets on two pages give two numbers, a radio group's two
// widgets on one page give one (the page's annotation list holds the group
// once), and a field that no page lists has no number at all.
TEST(ExFormFields, MultiWidgetFieldsAreNumberedOncePerPage) {
  TvnExPDFDocument doc;
  // Page 1 lists widgets 6, 9 and 10; page 2 lists widget 7. The form lists fields 5, 8 and 11,
  // but no page lists 11.
  ASSERT_TRUE(doc.LoadFromStream(
      pdftest::BuildPdf({
          "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 8 0 R 11 0 R] /DA (/Helv 12 Tf 0 g) >> >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 300] >>",
          "<< /Type /Page /Parent 2 0 R /Annots [6 0 R 9 0 R 10 0 R] >>",
          "<< /Type /Page /Parent 2 0 R /Annots [7 0 R] >>",
          "<< /FT /Tx /T (Text) /V (both) /Kids [6 0 R 7 0 R] >>",
          "<< /Parent 5 0 R /Type /Annot /Subtype /Widget /Rect [20 200 180 230] /P 3 0 R >>",
          "<< /Parent 5 0 R /Type /Annot /Subtype /Widget /Rect [20 200 180 230] /P 4 0 R >>",
          "<< /FT /Btn /Ff 49152 /T (Group) /V /A /Kids [9 0 R 10 0 R] >>",
          "<< /Parent 8 0 R /Type /Annot /Subtype /Widget /Rect [20 100 40 120] /AS /A /P 3 0 R "
          "/AP << /N << /A 12 0 R /Off 12 0 R >> >> >>",
          "<< /Parent 8 0 R /Type /Annot /Subtype /Widget /Rect [60 100 80 120] /AS /Off /P 3 0 R "
          "/AP << /N << /B 12 0 R /Off 12 0 R >> >> >>",
          "<< /FT /Tx /T (Unlisted) /V (x) /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R >>",
          "<< /Length 0 >> stream\nendstream",
      }),
      ""));
  struct Case {
    int32_t Number;
    const char* Name;
    vnExPDFDoc::TvnPDFFormFieldType Type;
    int32_t Page;
  };
  // Text gets numbers 1 and 3, one for each page, and Group gets number 2. That gives three
  // numbers in all, which the count and the null for 4 confirm.
  for (const Case& c : {Case{1, "Text", vnExPDFDoc::ftText, 1}, Case{2, "Group", vnExPDFDoc::ftRadio, 1},
                        Case{3, "Text", vnExPDFDoc::ftText, 2}}) {
    std::unique_ptr<TvnFormField> r = doc.GetFormField(c.Number);
    ASSERT_TRUE(r) << c.Number;
    EXPECT_EQ(c.Name, r->GetFieldName()) << c.Number;
    EXPECT_EQ(c.Type, r->GetFieldType()) << c.Number;
    EXPECT_EQ(c.Page, r->PageNum()) << c.Number;
  }
  EXPECT_EQ(3, doc.GetFormFieldCount());
  EXPECT_EQ(nullptr, doc.GetFormField(4));
  // The radio group reports two options; its two widgets have the on-states A and B besides Off.
  EXPECT_EQ(2, doc.GetFormField(2)->GetOptionCount());
  // The name look-up ignores case and returns one description for each widget of Text, so two.
  EXPECT_EQ(2u, doc.GetPDFFormFieldsByName("text")->size());
  // Unlisted is in the form's field list but on no page's annotation list, so it has no record and
  // the name look-up throws.
  EXPECT_THROW(doc.GetFormField("Unlisted"), EFieldNotFound);
}

TEST(ExFormFields, ExportFDFDataWritesTheFieldValues) {
  // A directory of its own, keyed by the process id, is removed as a whole at the end.
  const fs::path dir = fs::temp_directory_path() / ("sv_fdf_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TvnExPDFDocument none;
  // A component without a document writes no file at all.
  none.ExportFDFDataTo(dir / "none.fdf");
  EXPECT_FALSE(fs::exists(dir / "none.fdf"));
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  doc.ExportFDFDataTo(dir / "form.fdf");
  std::ifstream in(dir / "form.fdf", std::ios::binary);
  const std::string fdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind with position 0 can only match at the start, so this tests that the header is a prefix.
  EXPECT_EQ(0u, fdf.rfind("%FDF-1.2", 0)) << fdf.substr(0, 40);
  EXPECT_NE(std::string::npos, fdf.find("(hello)")) << fdf;
  fs::remove_all(dir);
}

TEST(ExFormFields, NameLookUpsIgnoreCaseAndTheDescriptionsMatchQualifiedNames) {
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  // Right is field 2, which sits on page 1.
  EXPECT_EQ(1, doc.GetFormField("rIGHT")->PageNum());  // case ignored
  EXPECT_EQ("Child", doc.GetFormField("child")->GetFieldName());
  EXPECT_EQ("grp.Child", doc.GetFormField("child")->GetQualifiedName());
  // The record compares the plain name only; the description the qualified one too.
  EXPECT_THROW(doc.GetFormField("grp.child"), EFieldNotFound);
  // The description look-up accepts the qualified name in any case, and it returns the plain name
  // as a UTF-16 string.
  EXPECT_EQ(u"Child", doc.GetPDFFormField("GRP.CHILD")->GetFieldName());
  // The two Twin fields come back in page order. The first carries /Ff 131072, the combo flag of
  // the PDF format, so the casts below follow from each field's flags.
  auto twins = doc.GetPDFFormFieldsByName("twin");
  ASSERT_EQ(2u, twins->size());
  EXPECT_EQ(3, (*twins)[0]->GetPageNum());
  EXPECT_EQ("a", static_cast<TvnPDFFormComboBox*>((*twins)[0].get())->GetOptions(0));
  EXPECT_EQ("x", static_cast<TvnPDFFormListBox*>((*twins)[1].get())->GetOptions(0));
  // The error is caught by hand so that both its message and its class name can be checked.
  try {
    doc.GetFormField("Nope");
    FAIL() << "no error";
  } catch (const EFieldNotFound& e) {
    EXPECT_STREQ("Field (Nope) does not exist", e.what());
    EXPECT_STREQ("EFieldNotFound", e.ClassName());
  }
  // The description look-up raises an EAcroFormError, while the list look-up raises
  // EFieldNotFound.
  EXPECT_THROW(doc.GetPDFFormField("Nope"), EAcroFormError);
  EXPECT_THROW(doc.GetPDFFormFieldsByName("Nope"), EFieldNotFound);
}

TEST(ExFormFields, RecordReadsAndWritesTheModelField) {
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  std::unique_ptr<TvnFormField> name = doc.GetFormField("Name");
  EXPECT_EQ(u"hello", name->GetFieldValue());
  EXPECT_EQ("Your name", name->GetFieldDescription());
  EXPECT_EQ(vnExPDFDoc::ftText, name->GetFieldType());
  // The size 12 comes from Name's own /DA, not the form's default.
  EXPECT_EQ(12, name->GetDefaultFont().GetActualSize());
  // /F 4 is the print flag of a PDF annotation and the hidden flag 2 is absent. Name has no /Ff,
  // so it is not required.
  EXPECT_TRUE(name->GetPrintable());
  EXPECT_TRUE(name->GetVisible());
  EXPECT_FALSE(name->GetRequired());
  EXPECT_EQ(nullptr, name->GetAllowedValues());
  EXPECT_EQ(0, name->GetOptionCount());
  // The record's rectangle is the model's: points from the page's top.
  const vnPDFUtils::TvnRect r = name->GetFieldRect();
  EXPECT_DOUBLE_EQ(20, r.Left);
  EXPECT_DOUBLE_EQ(180, r.Right);
  EXPECT_DOUBLE_EQ(70, std::fmin(r.Top, r.Bottom));
  EXPECT_DOUBLE_EQ(100, std::fmax(r.Top, r.Bottom));

  name->SetPrintable(false);
  EXPECT_TRUE(name->GetAdditionalPreferences() & vnExPDFDoc::Pref(vnExPDFDoc::afpNoPrint));
  // Adding afpLocked keeps the afpNoPrint set by SetPrintable(false); the expected value holds
  // both.
  name->SetAdditionalPreferences(vnExPDFDoc::Pref(vnExPDFDoc::afpLocked));
  EXPECT_EQ(vnExPDFDoc::Pref(vnExPDFDoc::afpLocked) | vnExPDFDoc::Pref(vnExPDFDoc::afpNoPrint),
            name->GetAdditionalPreferences());
  name->SetVisible(false);
  EXPECT_FALSE(name->GetVisible());
  EXPECT_TRUE(name->GetAdditionalPreferences() & vnExPDFDoc::Pref(vnExPDFDoc::afpHidden));
  name->SetRequired(true);
  name->SetReadOnly(true);
  EXPECT_TRUE(name->GetRequired());
  EXPECT_TRUE(name->GetReadOnly());
  name->SetBackgroundColor(0x00FF8000);  // blue 255, green 128, red 0
  EXPECT_EQ(0x00FF8000u, name->GetBackgroundColor());
  name->SetFieldValue(u"changed");
  // A fresh record fetched by number sees the new value, so the setters write into the document's
  // field.
  EXPECT_EQ(u"changed", doc.GetFormField(1)->GetFieldValue());

  std::unique_ptr<TvnFormField> right = doc.GetFormField(2);
  // Right's /Ff 2 is the required flag and its /Q 2 is right quadding.
  EXPECT_TRUE(right->GetRequired());
  EXPECT_EQ(TvnFieldJustification::fjRightJustified, right->GetJustification());
  EXPECT_FALSE(right->GetIsChecked());

  std::unique_ptr<TvnFormField> combo = doc.GetFormField(7), list = doc.GetFormField(8);
  EXPECT_EQ(vnExPDFDoc::ftComboBox, combo->GetFieldType());
  EXPECT_EQ(7, static_cast<int>(combo->GetFieldType()));
  EXPECT_EQ(6, static_cast<int>(list->GetFieldType()));
  // A list read from the record may be written back: its values stay.
  const std::vector<std::string>* values = combo->GetAllowedValues();
  ASSERT_TRUE(values);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), *values);
  // values points into the record's own list, so this call passes the list to itself.
  combo->SetAllowedValues(*values);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), *combo->GetAllowedValues());
  combo->SetAllowedValues({"p", "q", "r"});
  EXPECT_EQ((std::vector<std::string>{"p", "q", "r"}), *combo->GetAllowedValues());

  // Box has /V and /AS both /Yes.
  EXPECT_TRUE(doc.GetFormField("Box")->GetIsChecked());
  EXPECT_EQ(vnExPDFDoc::ftSignature, doc.GetFormField("Sig")->GetFieldType());
  // Only a signature field signs.
  EXPECT_THROW(name->Fill("x.pfx", "pw", "r", "l", "c"), EAcroFormError);
  // The overload taking a double also refuses a field that is not a signature field.
  EXPECT_THROW(right->Fill("x.pfx", "pw", 0.0, "r", "l", "c"), EAcroFormError);
  // A default-constructed record has no field behind it: its value is empty and signing throws.
  TvnFormField empty;
  EXPECT_EQ(u"", empty.GetFieldValue());
  EXPECT_THROW(empty.Fill("x.pfx", "pw", "r", "l", "c"), EAcroFormError);
}

TEST(ExFormFields, AddFormFieldStoresThePixelRectangleInPoints) {
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  doc.SetMeasurementUnit(muMM);  // the component's unit does not matter
  TvnPDFFormTextField field;
  field.SetFieldName(u"New");
  // The rectangle is in pixels. At 96 per inch, 96 pixels are 72 points and 192 are 144, which the
  // checks below expect.
  field.SetRect({96, 96, 192, 192});
  // Page 2 had no fields before this call.
  doc.AddFormField(&field, 2);
  std::unique_ptr<TvnFormField> added = doc.GetFormField("New");
  ASSERT_TRUE(added);
  EXPECT_EQ(2, added->PageNum());
  const vnPDFUtils::TvnRect r = added->GetFieldRect();
  EXPECT_DOUBLE_EQ(72, r.Left);
  EXPECT_DOUBLE_EQ(144, r.Right);
  TvnExPDFDocument none;
  // With no document this does nothing and does not throw.
  none.AddFormField(&field, 1);  // nothing without a document
}

TEST(ExFormFields, FlattenDrawsValuesAndRemovesEveryField) {
  if (!HavePdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
  // An empty page range flattens every page.
  doc.FlattenFormFieldsOnPage("");
  EXPECT_EQ(0, doc.GetFormFieldCount());
  const std::string pdf = Saved(doc);
  TvnExPDFDocument back;
  // Reloading the saved bytes shows that the removal of the fields lasts past saving.
  ASSERT_TRUE(back.LoadFromStream(pdf, ""));
  EXPECT_EQ(0, back.GetFormFieldCount());
  EXPECT_EQ(nullptr, back.GetFormField(1));

  const std::vector<TWord> page1 = Words(pdf, 1), page3 = Words(pdf, 3);
  // Left-justified: 2 points inside the left edge; right-justified: ends 2
  // points inside the right edge; each inside its box grown by the size.
  const TWord* hello = Find(page1, "hello");
  ASSERT_TRUE(hello);
  // 20 plus the 2-point inset gives 22, within one point.
  EXPECT_NEAR(22, hello->X0, 1.0);
  // The box 70 to 100 from the top, grown by the font size 12, gives 58 to 112.
  EXPECT_GE(hello->Y0, 70 - 12);
  EXPECT_LE(hello->Y1, 100 + 12);
  const TWord* right = Find(page1, "right");
  ASSERT_TRUE(right);
  // Measured with the installed font, drawn with the page's 8-bit font.
  EXPECT_LE(right->X1, 180);
  // Right's box ends at 180; the 2-point inset puts the text end at 178, and the lower bound
  // allows for differences in glyph width.
  EXPECT_GE(right->X1, 174);
  // A hidden field and an unsigned signature draw nothing.
  EXPECT_EQ(nullptr, Find(page1, "secret"));
  // The checked box is drawn as the cross of ZapfDingbats.
  EXPECT_NE(std::string::npos, pdf.find("ZapfDingbats"));
  // The group's kid draws its value, and the combo box draws its selected value b.
  EXPECT_TRUE(Find(page3, "kid"));
  EXPECT_TRUE(Find(page3, "b"));
}

TEST(ExFormFields, FlattenByNumberAndNameAndItsErrors) {
  if (!HavePdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  {
    TvnExPDFDocument doc;
    ASSERT_TRUE(doc.LoadFromStream(Form(), ""));
    // Field 2 is Right, so eight fields become seven.
    doc.FlattenFormFields(2);
    EXPECT_EQ(7, doc.GetFormFieldCount());
    EXPECT_THROW(doc.GetFormField("Right"), EFieldNotFound);
    doc.FlattenFormFields("NAME");  // case ignored
    EXPECT_EQ(6, doc.GetFormFieldCount());
    // 99 is past the last field, "Nope" names none, and page 4 does not exist in a three-page
    // document.
    EXPECT_THROW(doc.FlattenFormFields(99), EFieldNotFound);
    EXPECT_THROW(doc.FlattenFormFields("Nope"), EFieldNotFound);
    EXPECT_THROW(doc.FlattenFormFieldsOnPage("4"), EInvalidPageError);
    // The three failed calls leave the count at six.
    EXPECT_EQ(6, doc.GetFormFieldCount());
    const std::vector<TWord> words = Words(Saved(doc), 1);
    // Both flattened values are now page text.
    EXPECT_TRUE(Find(words, "right"));
    EXPECT_TRUE(Find(words, "hello"));
  }
  {
    // A value the 8-bit font cannot show raises and keeps every field.
    TvnExPDFDocument doc;
    // Name's value is passed as a hex string.
    ASSERT_TRUE(doc.LoadFromStream(Form("<FEFF03A9>"), ""));
    EXPECT_THROW(doc.FlattenFormFieldsOnPage("1-3"), EAcroFormError);
    EXPECT_THROW(doc.FlattenFormFields(1), EAcroFormError);
    // All eight fields remain after both failures.
    EXPECT_EQ(8, doc.GetFormFieldCount());
  }
  {
    // An auto-sized field (size 0) is drawn inside its box.
    TvnExPDFDocument doc;
    // Name's /DA gets size 0, so the flattening has to choose the size itself.
    ASSERT_TRUE(doc.LoadFromStream(Form("(auto)", "0"), ""));
    doc.FlattenFormFields("Name");
    const std::vector<TWord> words = Words(Saved(doc), 1);
    const TWord* w = Find(words, "auto");
    ASSERT_TRUE(w);
    EXPECT_GE(w->Y0, 70 - 12);
    EXPECT_LE(w->Y1, 100 + 12);
  }
  TvnExPDFDocument none;
  // Without a document nothing happens, but a number names no field.
  none.FlattenFormFieldsOnPage("");
  none.FlattenFormFields("Name");
  EXPECT_THROW(none.FlattenFormFields(1), EFieldNotFound);
}

namespace {

// The using-declaration makes the protected PDDoc public, so the test can inspect the saved
// model's pages and catalog.
class TModelDocument : public TvnExPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

}  // namespace

TEST(ExFormFields, FlattenDrawsThePageFieldsInOneLayerAndTakesEveryWidget) {
  // 60 text fields in three colours on one page, a second page with
  // another.
  constexpr int kFields = 60;
  // Entries 0 and 2 are placeholders, filled after the loop once the reference lists are built.
  std::vector<std::string> objects = {"", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 600 600] >>",
                                      "", "<< /Type /Page /Parent 2 0 R /Annots [5 0 R] >>",
                                      "<< /FT /Tx /T (other) /V (elsewhere) /DA (/Helv 10 Tf 0 g) /F 4 /Type /Annot "
                                      "/Subtype /Widget /Rect [20 20 200 40] /P 4 0 R >>"};
  std::string fields = "5 0 R ", annots;
  const char* colours[] = {"0 g", "1 0 0 rg", "0 0 1 rg"};
  for (int i = 0; i < kFields; ++i) {
    // Field objects start at 6 because five objects come first. The grid has four columns 140
    // apart and rows 36 apart: i = 59 gives x 440 to 570 and y 56 to 76, inside the 600-point
    // page.
    const int number = 6 + i, x = 20 + (i % 4) * 140, y = 560 - (i / 4) * 36;
    objects.push_back("<< /FT /Tx /T (f" + std::to_string(i) + ") /V (value" + std::to_string(i) +
                      ") /DA (/Helv 10 Tf " + colours[i % 3] + ") /F 4 /Type /Annot /Subtype /Widget /Rect [" +
                      std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 130) + " " +
                      std::to_string(y + 20) + "] /P 3 0 R >>");
    // The form's field list starts with 5, the field on page 2.
    fields += std::to_string(number) + " 0 R ";
    annots += std::to_string(number) + " 0 R ";
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] /DA (/Helv 12 Tf 0 g) >> >>";
  objects[2] = "<< /Type /Page /Parent 2 0 R /Annots [" + annots + "] >>";
  TvnExPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromStream(pdftest::BuildPdf(objects), ""));
  // 60 generated fields plus the one on page 2 make 61.
  ASSERT_EQ(kFields + 1, doc.GetFormFieldCount());
  doc.FlattenFormFieldsOnPage("");
  EXPECT_EQ(0, doc.GetFormFieldCount());
  const std::string pdf = Saved(doc);

  TModelDocument back;
  ASSERT_TRUE(back.LoadFromStream(pdf, ""));
  EXPECT_EQ(0, back.GetFormFieldCount());
  for (int32_t n : {1, 2}) {
    TvnPDDictionary* page = back.PDDoc()->GetPage(n)->GetDict();
    // One layer: the opening q, the closing Q before the drawing, the
    // drawing's q, the drawing and its Q; not five streams per field.
    auto* contents = dynamic_cast<TvnPDArray*>(page->LookUp("Contents"));
    ASSERT_TRUE(contents) << "page " << n;
    // Five entries whatever the number of fields on the page.
    EXPECT_EQ(5u, contents->GetLength()) << "page " << n;
    auto* annotations = dynamic_cast<TvnPDArray*>(page->LookUp("Annots"));
    // After flattening a page may have no annotation list or an empty one.
    EXPECT_TRUE(!annotations || annotations->GetLength() == 0) << "page " << n;
  }
  // Each step tolerates a missing object, so the check passes when the catalog has no form, no
  // field list or an empty list.
  auto* root = dynamic_cast<TvnPDDictionary*>(back.PDDoc()->GetCatalog()->BaseObject());
  auto* form = root ? dynamic_cast<TvnPDDictionary*>(root->LookUp("AcroForm")) : nullptr;
  auto* list = form ? dynamic_cast<TvnPDArray*>(form->LookUp("Fields")) : nullptr;
  EXPECT_TRUE(!list || list->GetLength() == 0);

  // The test returns instead of skipping, so the structural checks above still count when
  // pdftotext is missing.
  if (!HavePdftotext()) return;
  const std::vector<TWord> page1 = Words(pdf, 1);
  for (int i = 0; i < kFields; ++i) EXPECT_TRUE(Find(page1, "value" + std::to_string(i))) << i;
  EXPECT_TRUE(Find(Words(pdf, 2), "elsewhere"));
}
