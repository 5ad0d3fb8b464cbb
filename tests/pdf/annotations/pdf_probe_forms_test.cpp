// The form commands of pdf_probe through the binary.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "pdf/objects/test_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kProbe = fs::path(SV_BINARY_DIR) / "bin" / "pdf_probe";

int Probe(const std::string& AArgs, std::string& AOut) {
  FILE* p = popen((kProbe.string() + " " + AArgs + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  AOut.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) AOut.append(buf, n);
  const int st = pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The standard output of a shell command.
std::string Shell(const std::string& ACommand) {
  FILE* p = popen(ACommand.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class ProbeForms : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProbe)) GTEST_SKIP() << "pdf_probe is not built";
    FIn = fs::temp_directory_path() / ("sv_probe_forms_" + std::to_string(::getpid()) + ".pdf");
    // Page 1 lists the widgets 7, 8, 10 and 12; page 2 the signed field.
    std::ofstream(FIn, std::ios::binary) << pdftest::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [7 0 R 8 0 R 10 0 R 12 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [13 0 R] >>",
        "<< /Fields [6 0 R 9 0 R 11 0 R 12 0 R 13 0 R 15 0 R] >>",
        // 6: a parent with a text kid and a widget kid of its own.
        "<< /T (form) /Kids [7 0 R] >>",
        "<< /FT /Tx /T (name) /Parent 6 0 R /V (a\\tb\\\\c) /Subtype /Widget /Rect [0 0 1 1] >>",
        "<< /Subtype /Widget /Parent 9 0 R /Rect [0 0 1 1] >>",
        "<< /FT /Ch /T (list) /V [(one) <FEFF00E9>] /Kids [8 0 R] >>",
        "<< /Subtype /Widget /Parent 11 0 R /Rect [0 0 1 1] /AS /On >>",
        "<< /FT /Btn /Ff 32768 /T (radio) /V /On /Kids [10 0 R] >>",
        "<< /FT /Sig /T (sig1) /Subtype /Widget /Rect [0 0 1 1] >>",
        "<< /FT /Sig /T (sig2) /V 14 0 R /Subtype /Widget /Rect [0 0 1 1] >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite >>",
        "<< /FT /Btn /Ff 65536 /T (nowhere) >>",
    });
  }
  void TearDown() override { fs::remove(FIn); }
  fs::path FIn;
};

}  // namespace

TEST_F(ProbeForms, FieldsListsTerminalFieldsWithValueAndPage) {
  std::string out;
  ASSERT_EQ(Probe("fields " + FIn.string(), out), 0) << out;
  // Through the component: a field no page lists is not reached.
  EXPECT_EQ(out,
            "form.name\ttext\ta\\tb\\\\c\t1\t\t\t\t0\t0\t0\t0\t0 0 1 1\n"
            "list\tlist\tone\\n\xC3\xA9\t1\t\t\t\t0\t0\t0\t0\t0 0 1 1\n"
            "radio\tradio\tOn\t1\t\t\t\t0\t0\t0\t0\t0 0 1 1\n"
            "sig1\tsignature\t\t1\t\t\t\t0\t0\t0\t0\t0 0 1 1\n"
            "sig2\tsignature\tsigned\t2\t\t\t\t0\t0\t0\t0\t0 0 1 1\n");
}

TEST_F(ProbeForms, FieldsRefusesWrongArguments) {
  std::string out;
  EXPECT_EQ(Probe("fields", out), 2);
  EXPECT_EQ(Probe("fields " + FIn.string() + " extra", out), 2);
  EXPECT_EQ(Probe("fields /nonexistent/x.pdf", out), 1);
  EXPECT_EQ(out.rfind("error: ", 0), 0u) << out;
}

TEST_F(ProbeForms, FillSetsValuesAndStatesAndKeepsNeedAppearances) {
  const fs::path in = fs::temp_directory_path() / ("sv_probe_fill_" + std::to_string(::getpid()) + ".pdf");
  const fs::path out = fs::temp_directory_path() / ("sv_probe_fill_out_" + std::to_string(::getpid()) + ".pdf");
  // A text field, and a radio group whose two widgets are its kids.
  std::ofstream(in, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [5 0 R 7 0 R 8 0 R] >>",
      "<< /Fields [5 0 R 6 0 R] /DA (/Helv 10 Tf 0 g) >>",
      "<< /FT /Tx /T (name) /Subtype /Widget /Rect [10 10 110 30] /P 3 0 R >>",
      "<< /FT /Btn /Ff 49152 /T (r) /V /A /Kids [7 0 R 8 0 R] >>",
      "<< /Subtype /Widget /Parent 6 0 R /P 3 0 R /Rect [0 0 9 9] /AS /A /AP << /N << /A 9 0 R /Off 9 0 R >> >> >>",
      "<< /Subtype /Widget /Parent 6 0 R /P 3 0 R /Rect [20 0 29 9] /AS /Off /AP << /N << /B 9 0 R /Off 9 0 R >> >> "
      ">>",
      "<< /Length 0 >> stream\nendstream",
  });
  std::string s;
  ASSERT_EQ(Probe("fill " + in.string() + " " + out.string() + " 'name=a (b)' r=B", s), 0) << s;
  ASSERT_EQ(Probe("fields " + out.string(), s), 0) << s;
  EXPECT_EQ(s.rfind("name\ttext\ta (b)\t1\t", 0), 0u) << s;
  EXPECT_NE(s.find("\nr\tradio\tB\t1\t"), std::string::npos) << s;
  std::ifstream f(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("NeedAppearances"), std::string::npos);
  if (std::system("command -v qpdf >/dev/null 2>&1") == 0) {
    // Clean, the text drawn with its parentheses escaped, and the chosen
    // radio widget showing its state.
    EXPECT_EQ(Shell("qpdf --check " + out.string() + " >/dev/null"), "");
    EXPECT_NE(Shell("qpdf --qdf --object-streams=disable " + out.string() + " - | grep -a -c 'Td (a \\\\(b\\\\)) Tj'"),
              "0\n");
    EXPECT_EQ(Shell("qpdf --json --json-key=acroform " + out.string() + " | grep -c '\"appearancestate\": \"/B\"'"),
              "1\n");
  }
  EXPECT_EQ(Probe("fill " + in.string() + " " + out.string() + " nosuch=1", s), 1);
  EXPECT_NE(s.find("error: "), std::string::npos);
  EXPECT_EQ(Probe("fill " + in.string() + " " + out.string() + " novalue", s), 2);
  fs::remove(in);
  fs::remove(out);
}

namespace {

// A file of the test's own beside the fixture's, removed at the end.
struct TTempPdf {
  explicit TTempPdf(const std::string& ATag)
      : Path(fs::temp_directory_path() / ("sv_probe_forms_" + ATag + "_" + std::to_string(::getpid()) + ".pdf")) {}
  ~TTempPdf() { fs::remove(Path); }
  std::string operator()() const { return Path.string(); }
  fs::path Path;
};

}  // namespace

TEST_F(ProbeForms, UnmarkedNamesAndValuesArePDFDocEncoding) {
  // Bytes other readers take as PDFDocEncoding: 85 is an en dash, A0 the
  // euro sign, 8D and 8E curly quotes (as Windows-1252 they would read as
  // an ellipsis, a blank, nothing and a Z with caron).
  TTempPdf in("pdfdoc"), out("pdfdoc_out");
  std::ofstream(in.Path, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [5 0 R 6 0 R] >>",
      "<< /Fields [5 0 R 6 0 R] /DA (/Helv 10 Tf 0 g) >>",
      "<< /FT /Tx /T (f\\205) /TU (\\215a\\216) /V (5\\240) /DV <85> /Subtype /Widget /Rect [0 0 1 1] /P 3 0 R >>",
      "<< /FT /Ch /Ff 131072 /T <6385> /Opt [(\\240) (x)] /V (\\240) /Subtype /Widget /Rect [0 0 1 1] /P 3 0 R >>",
  });
  std::string s;
  ASSERT_EQ(Probe("fields " + in(), s), 0) << s;
  EXPECT_EQ(s,
            "f\xE2\x80\x93\ttext\t5\xE2\x82\xAC\t1\t\xE2\x80\x9C" "a\xE2\x80\x9D\t\xE2\x80\x93\t\t0\t0\t0\t0\t0 0 1 1\n"
            "c\xE2\x80\x93\tcombo\t\xE2\x82\xAC\t1\t\t\t\xE2\x82\xAC\\nx\t0\t0\t0\t0\t0 0 1 1\n");
  // The names as read reach the fields.
  ASSERT_EQ(Probe("fill " + in() + " " + out() + " 'f\xE2\x80\x93=new' 'c\xE2\x80\x93=x'", s), 0) << s;
  ASSERT_EQ(Probe("fields " + out(), s), 0) << s;
  EXPECT_EQ(s.rfind("f\xE2\x80\x93\ttext\tnew\t1\t", 0), 0u) << s;
  EXPECT_NE(s.find("\nc\xE2\x80\x93\tcombo\tx\t1\t"), std::string::npos) << s;
}

TEST_F(ProbeForms, FieldsTheFormListsByTheirWidgetsAreFound) {
  // The form lists the widgets 5, 6 and 8 in place of their fields: the
  // radio group 7 and the text field 9, reached through /Parent.
  TTempPdf in("widgets"), out("widgets_out");
  std::ofstream(in.Path, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [5 0 R 6 0 R 8 0 R] >>",
      "<< /Fields [5 0 R 6 0 R 8 0 R] /DA (/Helv 10 Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /P 3 0 R /Rect [0 0 9 9] /AS /A "
      "/AP << /N << /A 10 0 R /Off 10 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /P 3 0 R /Rect [20 0 29 9] /AS /Off "
      "/AP << /N << /B 10 0 R /Off 10 0 R >> >> >>",
      "<< /FT /Btn /Ff 49152 /T (grp) /V /A /Kids [5 0 R 6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 9 0 R /P 3 0 R /Rect [10 100 110 120] >>",
      "<< /FT /Tx /T (txt) /V (hello) /Kids [8 0 R] >>",
      "<< /Length 0 >> stream\nendstream",
  });
  std::string s;
  ASSERT_EQ(Probe("fields " + in(), s), 0) << s;
  EXPECT_EQ(s.rfind("grp\tradio\tA\t1\t", 0), 0u) << s;
  EXPECT_NE(s.find("\ntxt\ttext\thello\t1\t"), std::string::npos) << s;

  ASSERT_EQ(Probe("fill " + in() + " " + out() + " txt=bye grp=B", s), 0) << s;
  ASSERT_EQ(Probe("fields " + out(), s), 0) << s;
  EXPECT_EQ(s.rfind("grp\tradio\tB\t1\t", 0), 0u) << s;
  EXPECT_NE(s.find("\ntxt\ttext\tbye\t1\t"), std::string::npos) << s;

  // Flattened, the widgets leave the page and the form.
  ASSERT_EQ(Probe("flatten " + in() + " " + out(), s), 0) << s;
  ASSERT_EQ(Probe("fields " + out(), s), 0) << s;
  EXPECT_EQ(s, "");
  ASSERT_EQ(Probe("annots " + out(), s), 0) << s;
  EXPECT_EQ(s, "");
  // Removed, the field's widgets leave the form's list too.
  ASSERT_EQ(Probe("edit " + in() + " " + out() + " removefield=txt", s), 0) << s;
  if (std::system("command -v mutool >/dev/null 2>&1") == 0) {
    // The two radio widgets stay listed, the text widget does not.
    const std::string list = Shell("mutool show " + out() + " trailer/Root/AcroForm/Fields");
    size_t refs = 0;
    for (size_t at = list.find(" R"); at != std::string::npos; at = list.find(" R", at + 1)) ++refs;
    EXPECT_EQ(refs, 2u) << list;
  }
  ASSERT_EQ(Probe("fields " + out(), s), 0) << s;
  EXPECT_EQ(s.find("txt"), std::string::npos) << s;
}

TEST_F(ProbeForms, RemoveFieldNamesAFieldTheFormHas) {
  const struct {
    const char* Step;
    int Exit;
    const char* Gone;  // the listing's name of the field removed
  } cases[] = {
      {"removefield=nosuch", 1, nullptr},
      {"removefield=#99", 1, nullptr},
      {"removefield=", 1, nullptr},
      {"removefield=form.name", 0, "form.name"},  // the fully qualified name
      {"removefield=name", 0, "form.name"},       // the field's own name
      {"removefield=#1", 0, "form.name"},
  };
  TTempPdf out("remove_out");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step);
    fs::remove(out.Path);
    std::string s;
    ASSERT_EQ(Probe("edit " + FIn.string() + " " + out() + " '" + c.Step + "'", s), c.Exit) << s;
    if (!c.Gone) {
      // As fill words it.
      EXPECT_EQ(s, "error: std::exception: no field " + std::string(c.Step).substr(12) + "\n");
      EXPECT_FALSE(fs::exists(out.Path));
      continue;
    }
    ASSERT_EQ(Probe("fields " + out(), s), 0) << s;
    EXPECT_EQ(s.find(c.Gone), std::string::npos) << s;
    EXPECT_NE(s.find("list\tlist\t"), std::string::npos) << s;
  }
}

// A field step names fields as removefield does: by their own name (every
// field of that name) or their fully qualified name (that field only); a
// name no field has fails and writes nothing.
TEST_F(ProbeForms, FieldStepNamesFieldsTheFormHas) {
  TTempPdf in("field_step"), out("field_step_out");
  // Two fields "x" under the parents "p1" and "p2".
  std::ofstream(in.Path, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R] >>",
      "<< /T (p1) /Kids [6 0 R] >>",
      "<< /T (p2) /Kids [7 0 R] >>",
      "<< /FT /Tx /T (x) /Parent 4 0 R /V (old) /Subtype /Widget /Rect [0 0 10 10] >>",
      "<< /FT /Tx /T (x) /Parent 5 0 R /V (old) /Subtype /Widget /Rect [0 20 10 30] >>",
  });
  const struct {
    const char* Step;
    int Exit;
    const char* P1;  // the values afterwards; null: nothing written
    const char* P2;
  } cases[] = {
      {"field=nosuch=1", 1, nullptr, nullptr},
      {"field=p1=1", 1, nullptr, nullptr},  // a parent holds no value of its own
      {"field==1", 1, nullptr, nullptr},
      {"field=p1.x=new", 0, "new", "old"},  // the fully qualified name: that field
      {"field=x=new", 0, "new", "new"},     // the field's own name: every field of it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step);
    fs::remove(out.Path);
    std::string s;
    ASSERT_EQ(Probe("edit " + in() + " " + out() + " '" + c.Step + "'", s), c.Exit) << s;
    if (!c.P1) {
      const std::string step = c.Step;
      EXPECT_EQ(s, "error: std::exception: no field " + step.substr(6, step.rfind('=') - 6) + "\n");
      EXPECT_FALSE(fs::exists(out.Path));
      continue;
    }
    ASSERT_EQ(Probe("fields " + out(), s), 0) << s;
    EXPECT_NE(s.find("p1.x\ttext\t" + std::string(c.P1) + "\t"), std::string::npos) << s;
    EXPECT_NE(s.find("p2.x\ttext\t" + std::string(c.P2) + "\t"), std::string::npos) << s;
  }
}

TEST_F(ProbeForms, XfaThatDoesNotParseLeavesWithTheFields) {
  // The datasets packet holds a bare "&": the model cannot read the XFA
  // form, so cannot take the field out of it.
  auto stream = [](const std::string& AData) {
    return "<< /Length " + std::to_string(AData.size()) + " >> stream\n" + AData + "\nendstream";
  };
  TTempPdf in("xfa"), out("xfa_out");
  std::ofstream(in.Path, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [5 0 R 6 0 R] >>",
      "<< /Fields [5 0 R 6 0 R] /DA (/Helv 10 Tf 0 g) /XFA [(template) 7 0 R (datasets) 8 0 R] >>",
      "<< /FT /Tx /T (a) /V (one) /Type /Annot /Subtype /Widget /Rect [10 10 100 30] /P 3 0 R >>",
      "<< /FT /Tx /T (b) /V (two) /Type /Annot /Subtype /Widget /Rect [10 50 100 70] /P 3 0 R >>",
      stream("<template><subform name=\"form1\"><field name=\"a\"/><field name=\"b\"/></subform></template>"),
      stream("<datasets><data><form1><a>one & two</a><b>two</b></form1></data></datasets>"),
  });
  const struct {
    std::string Command;
    std::string Said;
  } cases[] = {
      {"edit " + in() + " " + out() + " removefield=a", "removed XFA\n"},
      {"flatten " + in() + " " + out(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    std::string s;
    ASSERT_EQ(Probe(c.Command, s), 0) << s;
    EXPECT_EQ(s.rfind(c.Said + "saved ", 0), 0u) << s;
    ASSERT_EQ(Probe("xfa " + out(), s), 0) << s;
    EXPECT_EQ(s, "");
  }
  // A readable XFA form stays with a removed field (the field's nodes
  // leave it), and goes when the form is flattened: nothing is left for
  // it to describe.
  std::ofstream(in.Path, std::ios::binary) << pdftest::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Annots [5 0 R 6 0 R] >>",
      "<< /Fields [5 0 R 6 0 R] /DA (/Helv 10 Tf 0 g) /XFA [(template) 7 0 R (datasets) 8 0 R] >>",
      "<< /FT /Tx /T (a) /V (one) /Type /Annot /Subtype /Widget /Rect [10 10 100 30] /P 3 0 R >>",
      "<< /FT /Tx /T (b) /V (two) /Type /Annot /Subtype /Widget /Rect [10 50 100 70] /P 3 0 R >>",
      stream("<template><subform name=\"form1\"><field name=\"a\"/><field name=\"b\"/></subform></template>"),
      stream("<datasets><data><form1><a>one and two</a><b>two</b></form1></data></datasets>"),
  });
  std::string s;
  ASSERT_EQ(Probe("edit " + in() + " " + out() + " removefield=a", s), 0) << s;
  EXPECT_EQ(s.rfind("saved ", 0), 0u) << s;
  ASSERT_EQ(Probe("xfa " + out(), s), 0) << s;
  EXPECT_NE(s.find("template\t"), std::string::npos) << s;
  ASSERT_EQ(Probe("flatten " + in() + " " + out(), s), 0) << s;
  ASSERT_EQ(Probe("xfa " + out(), s), 0) << s;
  EXPECT_EQ(s, "");
}
